/*
 * Checks that XlsReader hands each workbook to an outside checker process before reading it.
 * Workbooks that would crash or hang the reader become an error message within a time bound, good
 * files still open, and a file that is no workbook gets the checker's own message. A checker that
 * cannot be started is reported too. init points the checker at the command-line tool beside the
 * test binary before each test, and cleanup clears it with an empty program and argument list.
 */
#include "xls/xls_reader.h"
#include "xls/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Workbooks that bring the reader down (a crash, an endless loop in the library) are read
// first by korvan-cli in a process of its own: the program is told, it does not go down.
class TestXlsChecker : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Test workbooks come from the folder the build passes in the test data macro; name is
    // appended after a slash.
    static QString data(const QString& name) { return QStringLiteral(KORVAN_XLS_TEST_DATA "/") + name; }
    static QString cli() { return QCoreApplication::applicationDirPath() + QStringLiteral("/korvan-cli"); }

private Q_SLOTS:
    // Runs before every test function, so each data row goes through the checker with the
    // check-xls argument and the third argument 3000.
    void init() { XlsReader::setChecker(cli(), { QStringLiteral("check-xls") }, 3000); }
    void cleanup() { XlsReader::setChecker(QString(), {}); }

    void damagedFilesAreToldNotFatal_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("reader crashes") << data(QStringLiteral("bozuk-cokertir.xls"))
                                        << QStringLiteral("Çalışma kitabı okunamadı; dosya bozuk görünüyor: ");
        QTest::newRow("reader never returns") << data(QStringLiteral("bozuk-takilir.xls"))
                                              << QStringLiteral("Çalışma kitabı okunamadı; dosya bozuk görünüyor: ");
    }

    void damagedFilesAreToldNotFatal()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QElapsedTimer timer;
        timer.start();
        XlsReader reader;
        QString error;
        // Both rows expect the same message prefix, so a file that crashes the reader and one that
        // never returns are reported alike.
        QVERIFY(!reader.open(file, &error));
        QVERIFY(!reader.isOpen());
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // The message ends with the path in native separators, so on Windows the forward slashes
        // of file become backslashes.
        QVERIFY(error.endsWith(QDir::toNativeSeparators(file)));
        QVERIFY(timer.elapsed() < 8000); // the time limit holds
    }

    void goodAndPlainBadFiles()
    {
        XlsWriter w;
        w.writeString(0, 0, QStringLiteral("Şeker"));
        w.writeNumber(0, 1, 12.5);
        const QString good = m_dir.filePath(QStringLiteral("iyi.xls"));
        QVERIFY(w.save(good));
        XlsReader reader;
        QString error;
        QVERIFY2(reader.open(good, &error), qPrintable(error));
        QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("Şeker"));
        QCOMPARE(reader.cell(0, 1).value.toDouble(), 12.5);

        // Not a workbook at all: the checker's own message comes through.
        const QString text = m_dir.filePath(QStringLiteral("metin.xls"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Stok Kodu;Stok Adı\n");
        f.close();
        // The same reader that just opened the good file is reused, so a failed open must not be
        // masked by what it held before.
        QVERIFY(!reader.open(text, &error));
        QCOMPARE(
            error, QStringLiteral("Bu dosya bir Excel çalışma kitabı değil: %1").arg(QDir::toNativeSeparators(text)));
    }

    void aMissingCheckerIsToldToo()
    {
        // This program path lies in the temporary folder and is never created, so the checker
        // cannot start and even a good workbook must fail with the checking message instead of
        // being read unchecked.
        XlsReader::setChecker(m_dir.filePath(QStringLiteral("yok")), {}, 1000);
        XlsWriter w;
        w.writeString(0, 0, QStringLiteral("A"));
        const QString good = m_dir.filePath(QStringLiteral("iyi.xls"));
        QVERIFY(w.save(good));
        XlsReader reader;
        QString error;
        QVERIFY(!reader.open(good, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Çalışma kitabı denetlenemedi")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestXlsChecker)
#include "test_xls_checker.moc"
