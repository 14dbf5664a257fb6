/*
 * Exercises XlsReader on files built with XlsWriter and CompoundFile. Texts, empty files, noise, a
 * zip, a compound file without a workbook and a truncated workbook are refused with one fixed
 * message, and a missing path or a folder is refused too. Sheets are listed and selected, cells
 * outside the used range come back Empty, and one reader can be reopened and closed. init gives
 * every test function a fresh temporary folder and cleanup deletes it, so files never pass from
 * one test to the next. After any failed open the reader must report no sheets, no rows and Empty
 * cells.
 */
#include "xls/compound_file.h"
#include "xls/xls_reader.h"
#include "xls/xls_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestXlsReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void refusesNonWorkbook_data();
    void refusesNonWorkbook();
    void missingFile();
    void sheetsAndSelection();
    void cellsOutsideTheSheet_data();
    void cellsOutsideTheSheet();
    void reopenAndClose();

private:
    // Only usable between init and cleanup, while m_dir holds a folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString writeWorkbook(const QString& name, const QString& firstCell);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXlsReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestXlsReader::cleanup()
{
    m_dir.reset();
}

// Puts firstCell at A1 and 1.5 at row 2, column 3, so the used range is 3 rows by 4 columns. A
// failed save only warns and the path is still returned, leaving the caller's open to fail.
QString TestXlsReader::writeWorkbook(const QString& name, const QString& firstCell)
{
    XlsWriter writer;
    writer.writeString(0, 0, firstCell);
    writer.writeNumber(2, 3, 1.5);
    QString error;
    if (!writer.save(path(name), &error))
        qWarning() << error;
    return path(name);
}

void TestXlsReader::refusesNonWorkbook_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("text file") << QByteArray("Stok Kodu;Stok Adı\n1;Çay\n");
    QTest::newRow("empty file") << QByteArray();
    // Each byte is (i * 131 + 17) & 0xFF, so the noise is the same on every run: byte 0 is 17,
    // byte 1 is 148.
    QByteArray noise(8192, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 17) & 0xFF);
    QTest::newRow("random bytes") << noise;
    // The eight bytes start like a zip archive, then filler, so the file looks like an .xlsx given
    // an .xls name.
    QTest::newRow("zip (an .xlsx renamed)") << QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(600, 'x');

    // A compound file that holds some other stream.
    QBuffer other;
    other.open(QIODevice::WriteOnly);
    // A well-formed compound file whose only stream is not named Workbook, so the container parses
    // but holds no workbook.
    CompoundFile::write(other, QStringLiteral("WordDocument"), QByteArray(4096, '\x01'), nullptr);
    QTest::newRow("compound file without a workbook") << other.data();

    // A real workbook cut short.
    XlsWriter writer;
    // 2000 text rows make the full file far longer than the 1024 bytes kept below, so the cut
    // falls inside the workbook data.
    for (int r = 0; r < 2000; ++r)
        writer.writeString(r, 0, QStringLiteral("Ürün %1").arg(r));
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    CompoundFile::write(whole, QStringLiteral("Workbook"), writer.workbookStream(), nullptr);
    QTest::newRow("workbook cut short") << whole.data().left(1024);
}

void TestXlsReader::refusesNonWorkbook()
{
    QFETCH(QByteArray, content);
    const QString file = path(QStringLiteral("urunler.xls"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    XlsReader reader;
    QString error;
    QVERIFY(!reader.open(file, &error));
    // Every row of the data table expects this same message, so none of the bad inputs may surface
    // a different error.
    QCOMPARE(error, QStringLiteral("Bu dosya bir Excel çalışma kitabı değil: ") + QDir::toNativeSeparators(file));
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.sheetCount(), 0);
    QCOMPARE(reader.rowCount(), 0);
    QCOMPARE(reader.cell(0, 0).type, XlsReader::Cell::Empty);
}

void TestXlsReader::missingFile()
{
    XlsReader reader;
    QString error;
    const QString file = path(QStringLiteral("yok.xls"));
    QVERIFY(!reader.open(file, &error));
    QCOMPARE(error, QStringLiteral("Dosya bulunamadı: ") + QDir::toNativeSeparators(file));
    // A folder path must fail as well; its message is not checked here.
    QVERIFY(!reader.open(m_dir->path(), &error)); // a folder
    QVERIFY(!reader.isOpen());
}

void TestXlsReader::sheetsAndSelection()
{
    XlsWriter writer;
    writer.setSheetName(QStringLiteral("Ürün Listesi"));
    writer.writeString(0, 0, QStringLiteral("ilk sayfa"));
    // Row MaxSheetRows + 2 lies past the first sheet, so the writer starts a second one where it
    // becomes row 2, column 4, giving 3 rows by 5 columns there.
    writer.writeString(XlsWriter::MaxSheetRows + 2, 4, QStringLiteral("ikinci sayfa"));
    QString error;
    const QString file = path(QStringLiteral("iki.xls"));
    QVERIFY2(writer.save(file, &error), qPrintable(error));

    XlsReader reader;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    QCOMPARE(reader.sheetCount(), 2);
    QCOMPARE(reader.sheetName(0), QStringLiteral("Ürün Listesi"));
    QCOMPARE(reader.sheetName(1), QStringLiteral("Ürün Listesi (2)"));
    // An index past the last sheet gives a null string rather than failing.
    QCOMPARE(reader.sheetName(2), QString());
    QCOMPARE(reader.currentSheet(), 0);
    // Counts belong to the selected sheet: sheet 0 holds only A1, so it is 1 by 1 while sheet 1 is
    // larger.
    QCOMPARE(reader.rowCount(), 1);
    QCOMPARE(reader.columnCount(), 1);
    QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("ilk sayfa"));

    QVERIFY(reader.selectSheet(1));
    QCOMPARE(reader.currentSheet(), 1);
    QCOMPARE(reader.rowCount(), 3);
    QCOMPARE(reader.columnCount(), 5);
    QCOMPARE(reader.cell(2, 4).type, XlsReader::Cell::Text);
    QCOMPARE(reader.cell(2, 4).value.toString(), QStringLiteral("ikinci sayfa"));
    // No repeated rows were set, so row 0 of the second sheet does not copy the first sheet's
    // text.
    QCOMPARE(reader.cell(0, 0).type, XlsReader::Cell::Empty);

    // A sheet that does not exist leaves the current one selected.
    QVERIFY(!reader.selectSheet(2));
    QVERIFY(!reader.selectSheet(-1));
    QCOMPARE(reader.currentSheet(), 1);
    QCOMPARE(reader.cell(2, 4).value.toString(), QStringLiteral("ikinci sayfa"));

    QVERIFY(reader.selectSheet(0));
    QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("ilk sayfa"));
}

void TestXlsReader::cellsOutsideTheSheet_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("negative row") << -1 << 0;
    QTest::newRow("negative column") << 0 << -1;
    QTest::newRow("row past the end") << 3 << 0;
    QTest::newRow("column past the end") << 0 << 4;
    // Far past both limits of the 3 by 4 used range.
    QTest::newRow("far away") << 100000 << 300;
}

void TestXlsReader::cellsOutsideTheSheet()
{
    QFETCH(int, row);
    QFETCH(int, column);
    XlsReader reader;
    QString error;
    QVERIFY2(reader.open(writeWorkbook(QStringLiteral("a.xls"), QStringLiteral("A1")), &error), qPrintable(error));
    QCOMPARE(reader.rowCount(), 3);
    QCOMPARE(reader.columnCount(), 4);
    // Checked in every row so that the Empty result below cannot come from a workbook that read
    // back with nothing in it.
    QCOMPARE(reader.cell(2, 3).type, XlsReader::Cell::Double); // the far corner is inside
    const XlsReader::Cell cell = reader.cell(row, column);
    QCOMPARE(cell.type, XlsReader::Cell::Empty);
    QVERIFY(!cell.value.isValid());
}

void TestXlsReader::reopenAndClose()
{
    const QString a = writeWorkbook(QStringLiteral("a.xls"), QStringLiteral("birinci"));
    const QString b = writeWorkbook(QStringLiteral("b.xls"), QStringLiteral("ikinci"));
    XlsReader reader;
    QString error;
    QVERIFY2(reader.open(a, &error), qPrintable(error));
    // A second open without close replaces the first workbook; A1 now holds the second file's
    // text.
    QVERIFY2(reader.open(b, &error), qPrintable(error));
    QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("ikinci"));

    // A failed open leaves nothing of the workbook open before.
    QVERIFY(!reader.open(path(QStringLiteral("yok.xls")), &error));
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.cell(0, 0).type, XlsReader::Cell::Empty);

    QVERIFY2(reader.open(a, &error), qPrintable(error));
    reader.close();
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.sheetCount(), 0);
    QCOMPARE(reader.rowCount(), 0);
    // With nothing open the current sheet is -1, not 0.
    QCOMPARE(reader.currentSheet(), -1);
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "test_xls_reader.moc"
