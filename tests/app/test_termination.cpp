#include "data/data_folder.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/desktop_process.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

// A logout, a shutdown, Ctrl+C or a closed terminal ends the program as its normal close does:
// a real desktop process with work it has not saved gets the signal.
class TestTermination : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programFolder;
    QString m_companyDatabase;

    qlonglong count(const QString& sql, qlonglong id)
    {
        Connection c;
        c.open(m_companyDatabase);
        Transaction tr(&c);
        const qlonglong n = Statement::singleValue(&c, &tr, sql.arg(id)).toLongLong();
        tr.commit();
        return n;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_programFolder = m_dir->filePath(QStringLiteral("bin"));
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        InitOptions o;
        o.folder = data;
        o.companyCode = QStringLiteral("KV");
        o.user = QStringLiteral("AHMET");
        o.password = QStringLiteral("Gizli1");
        o.demo = true;
        const InitResult made = initDataFolder(o, DbAyar());
        QVERIFY(DbAyar::writeDataFolder(m_programFolder + QStringLiteral("/Ayarlar/Db_Ayar.ini"), data));
        m_companyDatabase = VeriKlasoru::companyDatabase(data, made.dataYol);
    }

    void signalEndsTheProgramAsItsCloseDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalEndsTheProgramAsItsCloseDoes()
    {
        QFETCH(int, signalNumber);
        DesktopProcess desktop;
        QVERIFY2(
            desktop.launch(m_programFolder, QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"))
                && desktop.waitReady(),
            qPrintable(desktop.errorString()));
        // A waybill of the customer's standing list, written but not saved; the form stays open.
        const QString pending = desktop.command(QStringLiteral("add-waybill 1 --keep"));
        QVERIFY2(pending.startsWith(QStringLiteral("PENDING ")), qPrintable(pending + desktop.errorString()));
        const qlonglong id = pending.section(u' ', 2, 2).toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(desktop.command(QStringLiteral("idle")), QStringLiteral("IDLE"));

        QElapsedTimer clock;
        clock.start();
        QVERIFY2(desktop.signalAndWait(signalNumber, 5000), "the program did not end within 5 seconds");
        QVERIFY(desktop.exitedNormally());
        QCOMPARE(desktop.exitCode(), 0);
        QVERIFY(clock.elapsed() < 5000);

        // The close committed it, and the engine let go of the file: another process opens it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE ID = %1"), id), 1);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_ALT WHERE IRSALIYE_ID = %1"), id), 2);
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
