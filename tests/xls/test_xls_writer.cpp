/*
 * Tests XlsWriter by reading its workbooks back through XlsReader, through FreeXL's own C calls
 * and, where python3 has xlrd, through xlrd. It also parses the BIFF8 Workbook stream from
 * workbookStream() directly. records splits that stream into id, header position and body.
 * sharedStrings rebuilds the shared string table from the SST and CONTINUE records under stricter
 * splitting rules than the readers keep, so a split that a lenient reader would forgive still
 * fails. init gives every test function a fresh temporary folder, and cleanup removes it.
 */
#include "platform/decimal.h"
#include "xls/xls_reader.h"
#include "xls/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <freexl.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

using CellType = XlsReader::Cell::Type;
// Registered so the cell type enum can be a QTest data column and be compared by QCOMPARE.
Q_DECLARE_METATYPE(XlsReader::Cell::Type)

namespace {

// Exact equality: a money amount that comes back one ulp off is a fault here.
bool sameDouble(double a, double b)
{
    // Compares bit patterns, so 0.0 and -0.0 differ and a NaN equals an identical NaN, unlike ==.
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// Records of a Workbook stream, in order, up to the last EOF.
struct Record {
    // Record type from the first two header bytes, e.g. 0x000A for EOF and 0x00FC for SST as used
    // below.
    quint16 id;
    qsizetype at; // position of the record header
    // Body only, without the 4-byte header.
    QByteArray data;
};

// Reads a 2-byte little-endian id and a 2-byte length, takes that many body bytes and moves on,
// stopping at a zero id with zero length or when fewer than 4 bytes remain. A length running past
// the stream gives a short body from mid rather than an error. end, when given, receives the
// offset just past the last EOF, or 0 if there is none.
QList<Record> records(const QByteArray& stream, qsizetype* end = nullptr)
{
    QList<Record> list;
    qsizetype pos = 0;
    qsizetype lastEof = 0;
    while (pos + 4 <= stream.size()) {
        const quint16 id = qFromLittleEndian<quint16>(stream.constData() + pos);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        if (id == 0 && length == 0)
            break; // padding
        list.append({ id, pos, stream.mid(pos + 4, length) });
        pos += 4 + length;
        // Overwritten at each EOF, so after the loop it marks the end of the last sheet, not of
        // the globals.
        if (id == 0x000A)
            lastEof = pos;
    }
    if (end)
        *end = lastEof;
    return list;
}

// The shared strings read back by the BIFF8 rules, stricter than the readers: a string's length
// and flags are never cut from its first character, a character is never cut, and a string
// continued in a CONTINUE record starts it with a flags byte.
QStringList sharedStrings(const QByteArray& stream, QString* fault)
{
    const QList<Record> list = records(stream);
    auto it = std::find_if(list.begin(), list.end(), [](const Record& r) { return r.id == 0x00FC; });
    if (it == list.end()) {
        *fault = QStringLiteral("no SST");
        return {};
    }
    // The SST body holds two 4-byte counts; the second, read here, is the number of unique
    // strings, and the strings start at byte 8.
    const quint32 unique = qFromLittleEndian<quint32>(it->data.constData() + 4);
    QList<QByteArray> parts = { it->data.mid(8) };
    // Only CONTINUE records directly after the SST belong to it; the first record of another type
    // ends the table.
    for (++it; it != list.end() && it->id == 0x003C; ++it)
        parts << it->data;

    QStringList out;
    int part = 0;
    qsizetype pos = 0;
    for (quint32 i = 0; i < unique; ++i) {
        // A string that starts exactly at a record end is read from the start of the next record,
        // with no flags byte in front, since only a string cut in two repeats its flags.
        if (pos == parts.at(part).size() && part + 1 < parts.size()) {
            ++part;
            pos = 0;
        }
        const QByteArray* data = &parts.at(part);
        // A string header is a 2-byte character count and a 1-byte flags field; fewer than 3 bytes
        // left means the header itself was cut.
        if (pos + 3 > data->size()) {
            *fault = QStringLiteral("string %1: length and flags cut by a record end").arg(i);
            return {};
        }
        int left = qFromLittleEndian<quint16>(data->constData() + pos);
        bool wide = data->at(pos + 2) & 1;
        // Only bit 0, the two-byte flag, may be set; any other flag bit is reported as a fault.
        if (data->at(pos + 2) & ~1) {
            *fault = QStringLiteral("string %1: unexpected flags").arg(i);
            return {};
        }
        pos += 3;
        // A header may not end a record when characters follow it, so a string's first character
        // always shares the record with its length.
        if (left > 0 && pos == data->size()) {
            *fault = QStringLiteral("string %1: no character after its header").arg(i);
            return {};
        }
        QString text;
        while (left > 0) {
            if (pos == data->size()) {
                if (++part == parts.size()) {
                    *fault = QStringLiteral("string %1: runs past the last record").arg(i);
                    return {};
                }
                data = &parts.at(part);
                // The continued part must open with a flags byte of 0 or 1, and its bit 0 may
                // switch between one- and two-byte characters in mid string.
                if (quint8(data->at(0)) > 1) {
                    *fault = QStringLiteral("string %1: no flags byte after the record end").arg(i);
                    return {};
                }
                wide = data->at(0) & 1;
                pos = 1;
            }
            // Takes only whole characters: 5 bytes left in a two-byte part give 2 characters, and
            // the odd byte is left over.
            const int take = int(std::min<qsizetype>(left, (data->size() - pos) / (wide ? 2 : 1)));
            // With bytes left but none whole, a two-byte part has one odd byte, so a character was
            // cut by the record end.
            if (take == 0) {
                *fault = QStringLiteral("string %1: a character cut by a record end").arg(i);
                return {};
            }
            if (wide)
                text += QString::fromUtf16(reinterpret_cast<const char16_t*>(data->constData() + pos), take);
            else
                text += QString::fromLatin1(data->constData() + pos, take);
            pos += take * (wide ? 2 : 1);
            left -= take;
        }
        out << text;
    }
    return out;
}

} // namespace

class TestXlsWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void cellRoundTrip_data();
    void cellRoundTrip();
    void rawFreeXl();
    void sharedStringsSplit_data();
    void sharedStringsSplit();
    void streamStructure();
    void extSstPointsAtBucketStrings();
    void captionRowOnly();
    void cellsInAnyOrder();
    void numberFormats();
    void moreRowsThanOneSheet_data();
    void moreRowsThanOneSheet();
    void sheetNames_data();
    void sheetNames();
    void tooManyCellsForAWorkbook();
    void replacesExistingFile();
    void unwritablePath_data();
    void unwritablePath();
    void independentReader();

private:
    // Every test that takes the default saves to liste.xls, so saving twice overwrites one file.
    QString path(const QString& name = QStringLiteral("liste.xls")) const { return m_dir->filePath(name); }
    XlsReader::Cell readBack(XlsWriter& writer, int row, int column);
    static bool haveXlrd();
    static QJsonObject readWithXlrd(const QString& file, const QString& script);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestXlsWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestXlsWriter::cleanup()
{
    m_dir.reset();
}

// Saves to the default path and opens a new XlsReader there. On a failed save or open it warns and
// returns a default-constructed Cell, which the caller's type check then rejects.
XlsReader::Cell TestXlsWriter::readBack(XlsWriter& writer, int row, int column)
{
    QString error;
    if (!writer.save(path(), &error)) {
        qWarning() << error;
        return {};
    }
    XlsReader reader;
    if (!reader.open(path(), &error)) {
        qWarning() << error;
        return {};
    }
    return reader.cell(row, column);
}

// Runs /usr/bin/python3 to import xlrd; only exit code 0 counts as present, so a missing
// interpreter also gives false.
bool TestXlsWriter::haveXlrd()
{
    return QProcess::execute(
               QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import xlrd") })
        == 0;
}

// Runs a Python script with xlrd on the file; the script prints one JSON object.
QJsonObject TestXlsWriter::readWithXlrd(const QString& file, const QString& script)
{
    // The file path follows the script on the command line, so the script finds it in sys.argv[1].
    // It waits up to 300000 ms; a timeout or a non-zero exit logs stderr and gives an empty
    // object.
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, file });
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return {};
    }
    // Output that is not one JSON object also gives an empty object.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

void TestXlsWriter::cellRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<CellType>("type");
    QTest::addColumn<QVariant>("expected");

    const auto text = [](const QString& s) { return QVariant(s); };
    QTest::newRow("text") << text(QStringLiteral("Fatura")) << CellType::Text << text(QStringLiteral("Fatura"));
    QTest::newRow("Turkish capitals") << text(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA")) << CellType::Text
                                      << text(QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
    QTest::newRow("Turkish letters") << text(QStringLiteral("ığüşöçİĞÜŞÖÇ")) << CellType::Text
                                     << text(QStringLiteral("ığüşöçİĞÜŞÖÇ"));
    // All below 256: the one-byte form.
    QTest::newRow("Latin-1 letters") << text(QStringLiteral("Üçgen Ölçü")) << CellType::Text
                                     << text(QStringLiteral("Üçgen Ölçü"));
    QTest::newRow("outside the BMP") << text(QStringLiteral("Koli 📦 ş")) << CellType::Text
                                     << text(QStringLiteral("Koli 📦 ş"));
    QTest::newRow("blanks and a line break")
        << text(QStringLiteral("  iki\nsatır  ")) << CellType::Text << text(QStringLiteral("  iki\nsatır  "));
    // Empty text, null and NaN below all read back as Empty with an invalid value.
    QTest::newRow("empty text") << text(QStringLiteral("")) << CellType::Empty << QVariant();
    QTest::newRow("null") << QVariant() << CellType::Empty << QVariant();

    // Small whole numbers come back as Integer holding qint64. 1234567890 is past 2^30 =
    // 1073741824 and must come back as a Double of the same value.
    QTest::newRow("integer") << QVariant(42) << CellType::Integer << QVariant(qint64(42));
    QTest::newRow("negative integer") << QVariant(-7) << CellType::Integer << QVariant(qint64(-7));
    QTest::newRow("integer beyond 30 bits")
        << QVariant(qint64(1234567890)) << CellType::Double << QVariant(1234567890.0);
    QTest::newRow("tenth") << QVariant(0.1) << CellType::Double << QVariant(0.1);
    QTest::newRow("hundredths") << QVariant(12.34) << CellType::Double << QVariant(12.34);
    QTest::newRow("negative hundredths") << QVariant(-1234.5) << CellType::Double << QVariant(-1234.5);
    // 1e15 + 0.5 uses the full mantissa, so any shortened form of the double would lose the .5.
    QTest::newRow("needs all 64 bits") << QVariant(1e15 + 0.5) << CellType::Double << QVariant(1e15 + 0.5);
    QTest::newRow("tiny") << QVariant(1e-300) << CellType::Double << QVariant(1e-300);
    QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << CellType::Empty
                                  << QVariant();

    // Decimal(m, s) is m scaled by 10^-s, as the expected values show: Decimal(123456, 2) is
    // 1234.56.
    const auto dec = [](qint64 m, int s) { return QVariant::fromValue(Decimal(m, s)); };
    QTest::newRow("money") << dec(123456, 2) << CellType::Double << QVariant(1234.56);
    QTest::newRow("price, 6 decimals") << dec(1234567, 6) << CellType::Double << QVariant(1.234567);
    QTest::newRow("quantity, 4 decimals") << dec(-25000, 4) << CellType::Double << QVariant(-2.5);
    QTest::newRow("one kuruş") << dec(1, 2) << CellType::Double << QVariant(0.01);
    // 1000 at scale 2 is 10.00, a whole amount, so it comes back as Integer 10 like a plain int.
    QTest::newRow("whole money") << dec(1000, 2) << CellType::Integer << QVariant(qint64(10));
    // The mantissa is past 2^53, so the expected double is the nearest one to 9999999999999999.99
    // and must match bit for bit.
    QTest::newRow("mantissa past 2^53") << dec(999999999999999999, 2) << CellType::Double
                                        << QVariant(9999999999999999.99);

    QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << CellType::Date << QVariant(QDate(2024, 2, 29));
    // 1900-03-01 still round-trips as a Date, while 1899-01-01 below becomes text in dd.mm.yyyy
    // form.
    QTest::newRow("first date after the 1900 leap day")
        << QVariant(QDate(1900, 3, 1)) << CellType::Date << QVariant(QDate(1900, 3, 1));
    QTest::newRow("date before March 1900 as text")
        << QVariant(QDate(1899, 1, 1)) << CellType::Text << text(QStringLiteral("01.01.1899"));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))) << CellType::DateTime
                                   << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    QTest::newRow("time") << QVariant(QTime(13, 45, 7)) << CellType::Time << QVariant(QTime(13, 45, 7));
    // true is written as the text Evet, not as a boolean cell.
    QTest::newRow("boolean") << QVariant(true) << CellType::Text << text(QStringLiteral("Evet"));
}

void TestXlsWriter::cellRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(CellType, type);
    QFETCH(QVariant, expected);

    XlsWriter writer;
    // A bold caption at A1 puts a second style in the workbook beside the value at row 1, column
    // 2.
    writer.writeHeader(0, 0, QStringLiteral("Değer"));
    writer.writeValue(1, 2, value);
    const XlsReader::Cell cell = readBack(writer, 1, 2);
    QCOMPARE(cell.type, type);
    // Doubles are compared by bits; on failure they print with 17 significant digits, enough to
    // show a one-ulp difference.
    if (type == CellType::Double)
        QVERIFY2(sameDouble(cell.value.toDouble(), expected.toDouble()),
            qPrintable(QString::number(cell.value.toDouble(), 'g', 17)));
    else
        QCOMPARE(cell.value, expected);
}

// Once through FreeXL's own calls, not through XlsReader.
void TestXlsWriter::rawFreeXl()
{
    XlsWriter writer;
    writer.writeHeader(0, 0, QStringLiteral("Ürün Adı"));
    writer.writeHeader(0, 1, QStringLiteral("Birim Fiyat"));
    writer.writeHeader(0, 2, QStringLiteral("Tarih"));
    writer.writeString(1, 0, QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
    writer.writeDecimal(1, 1, Decimal(1250, 2));
    writer.writeDate(1, 2, QDate(2024, 1, 15));
    writer.writeString(2, 0, QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA")); // shared with row 1
    writer.writeNumber(2, 1, 7);
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    // The scope guard closes the FreeXL handle on every later exit, including a failed QCOMPARE
    // that returns early.
    const void* handle = nullptr;
    QCOMPARE(freexl_open(QFile::encodeName(path()).constData(), &handle), FREEXL_OK);
    const auto closer = qScopeGuard([&] { freexl_close(handle); });
    unsigned int info = 0;
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_VERSION, &info), FREEXL_OK);
    // The file must declare BIFF8, UTF-16LE text and the 1900 date system.
    QCOMPARE(info, unsigned(FREEXL_BIFF_VER_8));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_CODEPAGE, &info), FREEXL_OK);
    QCOMPARE(info, unsigned(FREEXL_BIFF_UTF16LE));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info), FREEXL_OK);
    QCOMPARE(info, unsigned(FREEXL_BIFF_DATEMODE_1900));
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_STRING_COUNT, &info), FREEXL_OK);
    QCOMPARE(info, 4u); // three captions and one shared name
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info), FREEXL_OK);
    QCOMPARE(info, 1u);
    const char* name = nullptr;
    QCOMPARE(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    // With no setSheetName the first sheet is named Sayfa1.
    QCOMPARE(QString::fromUtf8(name), QStringLiteral("Sayfa1"));

    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short columns = 0;
    QCOMPARE(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
    // Rows 0 to 2 and columns 0 to 2 are used, so both counts are 3.
    QCOMPARE(rows, 3u);
    QCOMPARE(columns, quint16(3));

    FreeXL_CellValue v;
    QCOMPARE(freexl_get_cell_value(handle, 1, 0, &v), FREEXL_OK);
    QCOMPARE(int(v.type), FREEXL_CELL_SST_TEXT);
    QCOMPARE(QString::fromUtf8(v.value.text_value), QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"));
    QCOMPARE(freexl_get_cell_value(handle, 1, 1, &v), FREEXL_OK);
    QCOMPARE(int(v.type), FREEXL_CELL_DOUBLE);
    // Decimal(1250, 2) must reach FreeXL as exactly 12.5.
    QVERIFY(sameDouble(v.value.double_value, 12.5));
    QCOMPARE(freexl_get_cell_value(handle, 1, 2, &v), FREEXL_OK);
    QCOMPARE(int(v.type), FREEXL_CELL_DATE);
    // FreeXL gives a date cell as ISO text.
    QCOMPARE(QByteArray(v.value.text_value), QByteArray("2024-01-15"));
    QCOMPARE(freexl_get_cell_value(handle, 2, 1, &v), FREEXL_OK);
    QCOMPARE(int(v.type), FREEXL_CELL_INT);
    // writeNumber with the whole value 7 must reach FreeXL as an integer cell.
    QCOMPARE(v.value.int_value, 7);
    QCOMPARE(freexl_get_cell_value(handle, 2, 2, &v), FREEXL_OK);
    // Row 2, column 2 was never written, so it is null although it lies inside the dimensions.
    QCOMPARE(int(v.type), FREEXL_CELL_NULL);
}

// The shared string table is cut into CONTINUE records of at most 8224 bytes; a string cut in
// two repeats its flags byte, and a string's length and flags never end a record.
void TestXlsWriter::sharedStringsSplit_data()
{
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<QStringList>("expected");
    // FreeXL 1.0.6 cannot read a string spread over more than two records (more than about
    // 8,200 two-byte or 16,400 one-byte characters); those are read back with xlrd.
    QTest::addColumn<bool>("byFreeXl");

    // Repeats piece and cuts to exactly length characters: ("abc", 7) gives "abcabca".
    const auto repeat = [](const QString& piece, int length) {
        QString s;
        while (s.size() < length)
            s += piece;
        return s.left(length);
    };
    // turkish holds ğ, ş and ı, which are past 255, so its strings take two bytes a character;
    // latin stays within Latin-1 and takes one.
    const QString turkish = QStringLiteral("ğüşıöçĞÜŞİÖÇ ");
    const QString latin = QStringLiteral("abcçöü ");

    // 8000 two-byte characters are 16000 bytes, more than one 8224-byte record holds but less than
    // two.
    QStringList one = { repeat(turkish, 8000) };
    QTest::newRow("one two-byte string over two records") << one << one << true;
    // 16000 one-byte characters likewise need the SST and one CONTINUE.
    one = { repeat(latin, 16000) };
    QTest::newRow("one one-byte string over two records") << one << one << true;
    // 10000 two-byte characters are 20000 bytes, which reaches a third record.
    one = { repeat(turkish, 10000) };
    QTest::newRow("one two-byte string over three records") << one << one << false;
    one = { repeat(latin, 20000) };
    QTest::newRow("one one-byte string over three records") << one << one << false;
    // The longest string is followed by another, so the record holding its end is checked too.
    one = { repeat(turkish, XlsWriter::MaxTextLength), QStringLiteral("sonraki") };
    QTest::newRow("longest string") << one << one << false;
    // 40000 characters are cut to MaxTextLength when written.
    QTest::newRow("longer string is cut")
        << QStringList { repeat(turkish, 40000) } << QStringList { repeat(turkish, XlsWriter::MaxTextLength) } << false;

    // The SST record body starts with 8 bytes of counts; each string adds 3 bytes of header.
    QStringList exact = { repeat(latin, 8224 - 8 - 3), QStringLiteral("sonraki") };
    // 8224 - 8 - 3 = 8213 one-byte characters end the first string exactly at the SST's end, so
    // sonraki opens the first CONTINUE with its header.
    QTest::newRow("first string fills the record") << exact << exact << true;
    // One character less leaves 1 byte in the SST, too little for a 3-byte header, so the next
    // string must move whole to the CONTINUE.
    exact = { repeat(latin, 8224 - 8 - 3 - 1), QStringLiteral("sonraki") };
    QTest::newRow("one byte left, too little for a header") << exact << exact << true;
    // 4 bytes remain: the header fits, but ş needs 2 bytes after it and only 1 is left, so the
    // whole string has to move on.
    exact = { repeat(latin, 8224 - 8 - 3 - 4), QStringLiteral("ş") };
    QTest::newRow("room for a header but not a two-byte character") << exact << exact << true;
    // 6 bytes remain: header and one two-byte character fit, leaving 1 byte, so the SST must end
    // one byte short and the string go on after its first character.
    exact = { repeat(latin, 8224 - 8 - 3 - 6), repeat(turkish, 50) };
    QTest::newRow("two-byte string split after an odd byte count") << exact << exact << true;
    // 5 bytes remain after the first string: room for the next string's 3-byte header and 2
    // one-byte characters before the split.
    exact = { repeat(latin, 8224 - 8 - 3 - 5), repeat(latin, 5000) };
    QTest::newRow("one-byte string split after its first character") << exact << exact << true;

    // 6000 strings of 11 to 107 characters, alternating one- and two-byte, cross many record ends
    // at shifting points.
    QStringList many;
    for (int i = 0; i < 6000; ++i)
        many << QStringLiteral("Ürün %1 %2")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(repeat(i % 2 ? turkish : latin, i % 97));
    QTest::newRow("many strings") << many << many << true;
}

void TestXlsWriter::sharedStringsSplit()
{
    QFETCH(QStringList, strings);
    QFETCH(QStringList, expected);
    QFETCH(bool, byFreeXl);

    // Each string goes in its own row with its row number in column 1, so a lost or shifted string
    // shows as a wrong pairing.
    XlsWriter writer;
    for (int i = 0; i < strings.size(); ++i) {
        writer.writeString(i, 0, strings.at(i));
        writer.writeNumber(i, 1, i);
    }
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    // No record is longer than BIFF8 allows, and the strings follow the splitting rules.
    const QByteArray stream = writer.workbookStream();
    for (const Record& r : records(stream))
        QVERIFY2(r.data.size() <= 8224, qPrintable(QString::number(r.id, 16)));
    QString fault;
    const QStringList table = sharedStrings(stream, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(table == expected);

    // Rows marked false are read with xlrd only; the others go on to XlsReader below.
    if (!byFreeXl) {
        if (!haveXlrd())
            QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");
        // The script returns column 0 as text and column 1 as numbers for every row.
        const QJsonObject out = readWithXlrd(path(), QStringLiteral(R"(
import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps({"text": [sheet.cell_value(r, 0) for r in range(sheet.nrows)],
                  "numbers": [sheet.cell_value(r, 1) for r in range(sheet.nrows)]}))
)"));
        QStringList text;
        for (const QJsonValue v : out.value(u"text").toArray())
            text << v.toString();
        QCOMPARE(text.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(text.at(i) == expected.at(i),
                qPrintable(QStringLiteral("row %1: %2 characters read, %3 written")
                               .arg(i)
                               .arg(text.at(i).size())
                               .arg(expected.at(i).size())));
        const QJsonArray numbers = out.value(u"numbers").toArray();
        // The last number equals the last row index only if no row was lost.
        QCOMPARE(numbers.last().toDouble(), double(expected.size() - 1));
        return;
    }

    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    // One string a row, so the row count equals the string count.
    QCOMPARE(reader.rowCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const XlsReader::Cell cell = reader.cell(i, 0);
        QCOMPARE(cell.type, CellType::Text);
        // On a mismatch only the lengths are printed, not the long strings.
        if (cell.value.toString() != expected.at(i))
            QFAIL(qPrintable(QStringLiteral("row %1: %2 characters read, %3 written")
                                 .arg(i)
                                 .arg(cell.value.toString().size())
                                 .arg(expected.at(i).size())));
        QCOMPARE(reader.cell(i, 1).value.toLongLong(), qint64(i));
    }
}

void TestXlsWriter::streamStructure()
{
    XlsWriter writer;
    // One repeated row: the caption from row 0 is copied to the top of the second sheet.
    writer.setRepeatedRows(1);
    writer.writeHeader(0, 0, QStringLiteral("Sıra"));
    writer.writeNumber(1, 0, 1);
    writer.writeNumber(XlsWriter::MaxSheetRows - 1, 0, 2); // the last row of the first sheet
    writer.writeNumber(XlsWriter::MaxSheetRows, 0, 3); // the first row of the second sheet
    const QByteArray stream = writer.workbookStream();

    qsizetype end = 0;
    const QList<Record> list = records(stream, &end);
    QVERIFY(list.size() > 10);
    // Globals: BOF of type workbook first, EOF before the first sheet.
    QCOMPARE(list.first().id, quint16(0x0809));
    // BOF body: version 0x0600, then substream type 0x0005 for the workbook globals.
    QCOMPARE(qFromLittleEndian<quint16>(list.first().data.constData()), quint16(0x0600));
    QCOMPARE(qFromLittleEndian<quint16>(list.first().data.constData() + 2), quint16(0x0005));

    QList<quint32> sheetOffsets;
    int fonts = 0, xfs = 0;
    for (const Record& r : list) {
        // Each BOUNDSHEET body starts with the stream offset of its sheet's BOF.
        if (r.id == 0x0085)
            sheetOffsets << qFromLittleEndian<quint32>(r.data.constData());
        // FONT and XF records are counted across the whole stream.
        fonts += r.id == 0x0031;
        xfs += r.id == 0x00E0;
        // The CODEPAGE record must give 1200, UTF-16.
        if (r.id == 0x0042)
            QCOMPARE(qFromLittleEndian<quint16>(r.data.constData()), quint16(1200));
    }
    // Six FONT records; numberFormats finds the caption font at index 6.
    QCOMPARE(fonts, 6);
    QCOMPARE(xfs, 22); // 21 built in and the caption style
    QCOMPARE(sheetOffsets.size(), 2);
    // Each offset must land exactly on a BOF header whose type is 0x0010, a worksheet.
    for (const quint32 offset : sheetOffsets) {
        const auto it
            = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.at == qsizetype(offset); });
        QVERIFY2(it != list.end(), "a sheet offset that is no record");
        QCOMPARE(it->id, quint16(0x0809));
        QCOMPARE(qFromLittleEndian<quint16>(it->data.constData() + 2), quint16(0x0010));
    }
    // Each sheet: DIMENSIONS with its own rows, the caption row repeated on the second.
    QList<QByteArray> dimensions;
    for (const Record& r : list)
        if (r.id == 0x0200)
            dimensions << r.data;
    QCOMPARE(dimensions.size(), 2);
    // DIMENSIONS body: first row, then one past the last row, each 4 bytes; the first sheet runs
    // to row 65535, so it ends at 65536.
    QCOMPARE(qFromLittleEndian<quint32>(dimensions[0].constData() + 4), 65536u);
    // The second sheet starts at row 0 and ends before row 2: the repeated caption and the value
    // 3.
    QCOMPARE(qFromLittleEndian<quint32>(dimensions[1].constData()), 0u);
    QCOMPARE(qFromLittleEndian<quint32>(dimensions[1].constData() + 4), 2u);

    // After the last EOF only the zeros that keep the stream out of the mini stream.
    QVERIFY(stream.size() >= 4096);
    // Every byte from end to the stream's end must be zero, so nothing but padding follows the
    // last EOF.
    QCOMPARE(stream.mid(end).count('\0'), stream.size() - end);
}

void TestXlsWriter::extSstPointsAtBucketStrings()
{
    XlsWriter writer;
    QStringList strings;
    // Each string carries 0 to 49 copies of ş, so all are two-byte and their lengths vary, moving
    // bucket starts across record ends.
    for (int i = 0; i < 3000; ++i)
        strings << QStringLiteral("Müşteri %1 %2").arg(i).arg(QString(i % 50, u'ş'));
    for (int i = 0; i < strings.size(); ++i)
        writer.writeString(i, 0, strings.at(i));
    const QByteArray stream = writer.workbookStream();
    const QList<Record> list = records(stream);

    const auto extsst = std::find_if(list.begin(), list.end(), [](const Record& r) { return r.id == 0x00FF; });
    QVERIFY(extsst != list.end());
    // EXTSST body: 2 bytes of strings per bucket, then 8 bytes a bucket: a 4-byte stream position
    // of its first string, a 2-byte offset within its record, and 2 more.
    const quint16 perBucket = qFromLittleEndian<quint16>(extsst->data.constData());
    const int buckets = int((extsst->data.size() - 2) / 8);
    QVERIFY(perBucket >= 8);
    // One bucket per perBucket strings, rounded up: 3000 strings at 24 a bucket give (3000 + 23) /
    // 24 = 125.
    QCOMPARE(buckets, int((strings.size() + perBucket - 1) / perBucket));
    // The writer must keep the bucket count within 128, so perBucket grows with the string count.
    QVERIFY(buckets <= 128);
    for (int b = 0; b < buckets; ++b) {
        const char* p = extsst->data.constData() + 2 + 8 * b;
        const quint32 position = qFromLittleEndian<quint32>(p);
        const quint16 offset = qFromLittleEndian<quint16>(p + 4);
        // The offset counts from the header of the SST or CONTINUE record holding the string.
        const auto holder = std::find_if(
            list.begin(), list.end(), [&](const Record& r) { return r.at == qsizetype(position) - offset; });
        // The holder is found by stepping offset back from position, which must land on some
        // record's header.
        QVERIFY2(holder != list.end(), qPrintable(QStringLiteral("bucket %1").arg(b)));
        QVERIFY(holder->id == 0x00FC || holder->id == 0x003C);
        // The string's 3-byte header must lie wholly inside that record's body.
        QVERIFY(qsizetype(position) + 3 <= holder->at + 4 + holder->data.size());
        const QString& first = strings.at(b * perBucket);
        QCOMPARE(qFromLittleEndian<quint16>(stream.constData() + position), quint16(first.size()));
        QCOMPARE(quint8(stream.at(position + 2)), quint8(1)); // these all hold 'ü' or 'ş'
        // Characters of the first string within the holder record, in 2-byte units after the
        // header; only those are compared, since the rest may sit in a later CONTINURE record.
        const qsizetype inRecord = (holder->at + 4 + holder->data.size() - position - 3) / 2;
        const QString start = QString::fromUtf16(reinterpret_cast<const char16_t*>(stream.constData() + position + 3),
            std::min<qsizetype>(inRecord, first.size()));
        QVERIFY(first.startsWith(start));
    }
}

// A list with no rows still gives a workbook with its caption row.
void TestXlsWriter::captionRowOnly()
{
    XlsWriter writer;
    const QStringList captions = { QStringLiteral("Seri"), QStringLiteral("Seri No"), QStringLiteral("Evrak Tarihi"),
        QStringLiteral("Saat"), QStringLiteral("Müşteri Adı/Ünvanı") };
    for (int c = 0; c < captions.size(); ++c)
        writer.writeHeader(0, c, captions.at(c));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));
    // Even this small list gives a file over 4096 bytes, because the stream is padded to that size
    // as streamStructure checks.
    QVERIFY(QFileInfo(path()).size() > 4096);

    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    QCOMPARE(reader.sheetCount(), 1);
    QCOMPARE(reader.rowCount(), 1);
    QCOMPARE(reader.columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(reader.cell(0, c).value.toString(), captions.at(c));

    // And with nothing at all.
    XlsWriter empty;
    // A writer with no cells still saves a readable workbook with a 0 by 0 used range.
    QVERIFY2(empty.save(path(QStringLiteral("bos.xls")), &error), qPrintable(error));
    QVERIFY2(reader.open(path(QStringLiteral("bos.xls")), &error), qPrintable(error));
    QCOMPARE(reader.rowCount(), 0);
    QCOMPARE(reader.columnCount(), 0);
}

void TestXlsWriter::cellsInAnyOrder()
{
    XlsWriter writer;
    writer.writeString(3, 2, QStringLiteral("son"));
    writer.writeNumber(0, 1, 1);
    writer.writeString(2, 0, QStringLiteral("ilk yazılan"));
    writer.writeNumber(0, 0, 5);
    writer.writeString(2, 0, QStringLiteral("sonra yazılan")); // the same cell again
    writer.writeBlank(3, 2); // and a text turned blank
    writer.writeNumber(1, 1, 2.5);
    // One past the highest row written, even though that row's only cell was made blank.
    QCOMPARE(writer.rowCount(), 4);

    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));
    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    QCOMPARE(reader.rowCount(), 4);
    QCOMPARE(reader.columnCount(), 3);
    // The blank at row 3, column 2 still counts toward the used range, giving 4 rows and 3
    // columns; whole numbers read back as qint64.
    QCOMPARE(reader.cell(0, 0).value, QVariant(qint64(5)));
    QCOMPARE(reader.cell(0, 1).value, QVariant(qint64(1)));
    QCOMPARE(reader.cell(1, 1).value, QVariant(2.5));
    QCOMPARE(reader.cell(2, 0).value, QVariant(QStringLiteral("sonra yazılan")));
    QCOMPARE(reader.cell(3, 2).type, CellType::Empty);

    // A LABELSST count of 1: only one text cell is left.
    const QList<Record> list = records(writer.workbookStream());
    const auto sst = std::find_if(list.begin(), list.end(), [](const Record& r) { return r.id == 0x00FC; });
    QVERIFY(sst != list.end());
    // The SST's first count is the number of text cell uses; the replaced ilk yazılan and the
    // blanked son must not be counted.
    QCOMPARE(qFromLittleEndian<quint32>(sst->data.constData()), 1u);
    QCOMPARE(std::count_if(list.begin(), list.end(), [](const Record& r) { return r.id == 0x00FD; }), 1);
}

// Styles are shared, and the formats that they name are the ones a spreadsheet shows with.
void TestXlsWriter::numberFormats()
{
    XlsWriter writer;
    // An empty format and General both map to DefaultStyle.
    QCOMPARE(writer.style(QString()), XlsWriter::DefaultStyle);
    QCOMPARE(writer.style(QStringLiteral("General")), XlsWriter::DefaultStyle);
    const int bold = writer.headerStyle();
    // With bold set and no format, style gives the same handle as headerStyle.
    QCOMPARE(writer.style(QString(), true), bold);
    const int money = writer.numberStyle(2);
    // Equal formats share one style: numberStyle(2) and the string #,##0.00 give the same handle.
    QCOMPARE(writer.style(QStringLiteral("#,##0.00")), money);
    const int six = writer.numberStyle(6);
    // Asking twice gives the same handle, so no second XF is added.
    QCOMPARE(writer.numberStyle(6), six);
    QVERIFY(writer.numberStyle(0) != money);
    QCOMPARE(writer.dateStyle(), writer.style(QStringLiteral("dd.mm.yyyy")));
    QVERIFY(writer.dateTimeStyle() != writer.dateStyle());
    QVERIFY(writer.timeStyle() != writer.dateTimeStyle());
    // An unknown handle falls back to the default style instead of pointing at a style XF.
    writer.writeNumber(0, 0, 1.5, 3);

    QHash<int, QString> formats;
    int xfCount = 0;
    QList<QByteArray> xfs;
    for (const Record& r : records(writer.workbookStream())) {
        // FORMAT body: 2-byte index, 2-byte length, a flags byte, then the characters, read here
        // one byte each.
        if (r.id == 0x041E) {
            const quint16 index = qFromLittleEndian<quint16>(r.data.constData());
            const quint16 length = qFromLittleEndian<quint16>(r.data.constData() + 2);
            formats.insert(index, QString::fromLatin1(r.data.mid(5, length)));
        }
        if (r.id == 0x00E0) {
            ++xfCount;
            xfs << r.data;
        }
        // RK and NUMBER cells carry their XF index at byte 4; the number written with handle 3
        // must use DefaultStyle.
        if (r.id == 0x027E || r.id == 0x0203)
            QCOMPARE(qFromLittleEndian<quint16>(r.data.constData() + 4), quint16(XlsWriter::DefaultStyle));
    }
    // XF body: font index at byte 0, format index at byte 2; a style handle indexes the XF records
    // in stream order.
    const auto formatOf = [&](int style) { return qFromLittleEndian<quint16>(xfs.at(style).constData() + 2); };
    const auto fontOf = [&](int style) { return qFromLittleEndian<quint16>(xfs.at(style).constData()); };
    QCOMPARE(formatOf(money), quint16(4)); // built-in "#,##0.00"
    QCOMPARE(formats.value(formatOf(six)), QStringLiteral("#,##0.000000"));
    // numberStyle(0) uses built-in format 3.
    QCOMPARE(formatOf(writer.numberStyle(0)), quint16(3));
    QCOMPARE(formats.value(formatOf(writer.dateStyle())), QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(formats.value(formatOf(writer.timeStyle())), QStringLiteral("hh:mm:ss"));
    // Formats the writer adds get indexes from 164 up, past the built-in ones.
    QVERIFY(formatOf(six) >= 164);
    // The caption style uses font 6, while number styles keep font 0.
    QCOMPARE(fontOf(bold), quint16(6));
    QCOMPARE(fontOf(money), quint16(0));
}

// 65,536 rows fit one sheet; the rest goes on in further sheets, each starting with the
// repeated caption rows.
void TestXlsWriter::moreRowsThanOneSheet_data()
{
    QTest::addColumn<int>("dataRows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<QList<int>>("sheetRows");

    // 65535 data rows and 1 caption fill 65536 rows exactly; one more data row starts a second
    // sheet of caption plus that row.
    QTest::newRow("exactly one sheet") << 65535 << 1 << 1 << QList<int> { 65536 };
    QTest::newRow("one row more") << 65536 << 1 << 1 << QList<int> { 65536, 2 };
    // 70000 data rows: 65535 fit the first sheet, and the 4465 left plus the caption give 4466.
    QTest::newRow("70,000 rows of 10 columns") << 70000 << 10 << 1 << QList<int> { 65536, 4466 };
    // Without repeated rows 65536 go on the first sheet and 4464 on the second.
    QTest::newRow("no repeated rows") << 70000 << 2 << 0 << QList<int> { 65536, 4464 };
    // Two captions leave 65534 data rows a sheet: 140000 - 2 * 65534 = 8932, plus 2 captions gives
    // 8934.
    QTest::newRow("two caption rows, three sheets") << 140000 << 1 << 2 << QList<int> { 65536, 65536, 8934 };
}

void TestXlsWriter::moreRowsThanOneSheet()
{
    QFETCH(int, dataRows);
    QFETCH(int, columns);
    QFETCH(int, repeated);
    QFETCH(QList<int>, sheetRows);

    XlsWriter writer;
    writer.setRepeatedRows(repeated);
    for (int r = 0; r < repeated; ++r)
        for (int c = 0; c < columns; ++c)
            writer.writeHeader(r, c, QStringLiteral("Başlık %1.%2").arg(r).arg(c));
    // Column 0 numbers the data rows; the others hold text and numbers.
    for (int i = 0; i < dataRows; ++i) {
        const int row = repeated + i;
        writer.writeNumber(row, 0, i);
        for (int c = 1; c < columns; ++c) {
            // Odd columns hold text, even columns two-place Decimal values.
            if (c % 2)
                writer.writeString(row, c, QStringLiteral("Ürün %1").arg(i % 1000));
            else
                writer.writeDecimal(row, c, Decimal(qint64(i) * 100 + c, 2));
        }
    }
    // The writer already knows the sheet count before save.
    QCOMPARE(writer.sheetCount(), sheetRows.size());
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    QCOMPARE(reader.sheetCount(), sheetRows.size());
    int next = 0; // the data row expected next
    for (int s = 0; s < sheetRows.size(); ++s) {
        QVERIFY(reader.selectSheet(s));
        // Without setSheetName the sheets are named Sayfa1, Sayfa2 and so on.
        QCOMPARE(reader.sheetName(s), QStringLiteral("Sayfa%1").arg(s + 1));
        QCOMPARE(reader.rowCount(), sheetRows.at(s));
        QCOMPARE(reader.columnCount(), columns);
        const int firstDataRow = repeated;
        // The repeated captions are checked in the last column on every sheet.
        for (int r = 0; r < firstDataRow; ++r)
            QCOMPARE(
                reader.cell(r, columns - 1).value.toString(), QStringLiteral("Başlık %1.%2").arg(r).arg(columns - 1));
        // Every row is checked in its first column, the first and last rows of a sheet fully.
        for (int r = firstDataRow; r < reader.rowCount(); ++r, ++next) {
            const XlsReader::Cell first = reader.cell(r, 0);
            // Column 0 counts 0, 1, 2 and on across all sheets, so a dropped or doubled row shows
            // here.
            if (first.type != CellType::Integer || first.value.toInt() != next)
                QFAIL(qPrintable(QStringLiteral("sheet %1 row %2: %3, expected %4")
                                     .arg(s)
                                     .arg(r)
                                     .arg(first.value.toString())
                                     .arg(next)));
            if (r != firstDataRow && r != reader.rowCount() - 1)
                continue;
            for (int c = 1; c < columns; ++c) {
                if (c % 2)
                    QCOMPARE(reader.cell(r, c).value.toString(), QStringLiteral("Ürün %1").arg(next % 1000));
                else
                    QVERIFY(
                        sameDouble(reader.cell(r, c).value.toDouble(), Decimal(qint64(next) * 100 + c, 2).toDouble()));
            }
        }
    }
    QCOMPARE(next, dataRows);

    if (columns == 10) {
        // Big enough for more FAT sectors than the header lists: the DIFAT chain was read.
        const void* handle = nullptr;
        QCOMPARE(freexl_open_info(QFile::encodeName(path()).constData(), &handle), FREEXL_OK);
        unsigned int fatEntries = 0;
        QCOMPARE(freexl_get_info(handle, FREEXL_CFBF_FAT_COUNT, &fatEntries), FREEXL_OK);
        freexl_close(handle);
        // The compound-file header lists 109 FAT sectors and a 512-byte FAT sector holds 128
        // entries, so more than 13952 entries can only be reached through the DIFAT chain.
        QVERIFY2(fatEntries > 109 * 128, qPrintable(QString::number(fatEntries)));
    }
}

void TestXlsWriter::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("default") << QString() << QStringList { QStringLiteral("Sayfa1"), QStringLiteral("Sayfa2") };
    QTest::newRow("Turkish") << QStringLiteral("Kesilen İrsaliyeler")
                             << QStringList { QStringLiteral("Kesilen İrsaliyeler"),
                                    QStringLiteral("Kesilen İrsaliyeler (2)") };
    // [, ], /, :, * and ? each become _, keeping the length.
    QTest::newRow("forbidden characters")
        << QStringLiteral("Fatura [2024/01]: *?")
        << QStringList { QStringLiteral("Fatura _2024_01__ __"), QStringLiteral("Fatura _2024_01__ __ (2)") };
    // Names are held to 31 characters: the first is cut at 31 and loses its trailing blank, giving
    // 30; the second keeps 27 so that " (2)" brings it to 31.
    QTest::newRow("too long") << QStringLiteral("Faturalandırılacak İrsaliyeler Listesi")
                              << QStringList { QStringLiteral("Faturalandırılacak İrsaliyeler"),
                                     QStringLiteral("Faturalandırılacak İrsaliye (2)") };
}

void TestXlsWriter::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);

    XlsWriter writer;
    // A null name skips setSheetName to test the default names.
    if (!name.isNull())
        writer.setSheetName(name);
    writer.writeString(0, 0, QStringLiteral("a"));
    // Row MaxSheetRows is the first row of a second sheet, so each case yields two names.
    writer.writeString(XlsWriter::MaxSheetRows, 0, QStringLiteral("b"));
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));
    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    QCOMPARE(reader.sheetCount(), expected.size());
    for (int s = 0; s < expected.size(); ++s) {
        // The writer's own names must match what the reader finds.
        QCOMPARE(writer.sheetName(s), expected.at(s));
        QCOMPARE(reader.sheetName(s), expected.at(s));
    }
}

void TestXlsWriter::tooManyCellsForAWorkbook()
{
    // A file with known content must come through a failed save unchanged.
    QFile old(path());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski içerik");
    old.close();

    XlsWriter writer;
    // Columns 0 to MaxColumns inclusive are one more than a sheet allows.
    for (int c = 0; c <= XlsWriter::MaxColumns; ++c)
        writer.writeString(0, c, QStringLiteral("Sütun %1").arg(c));
    QString error;
    QVERIFY(!writer.save(path(), &error));
    QCOMPARE(error, QStringLiteral("Liste bir .xls sayfasına sığmıyor (en çok 256 sütun)."));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("eski içerik"));
    old.close();
    // No temporary file is left beside it after the failed save.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("liste.xls") });

    // A row so far down that the list would need more sheets than a workbook is given.
    XlsWriter far;
    far.writeString(0, 0, QStringLiteral("Sıra"));
    // With no repeated rows this row would fall on sheet index MaxSheets, one sheet more than
    // allowed.
    far.writeNumber(XlsWriter::MaxSheetRows * XlsWriter::MaxSheets, 0, 1);
    QVERIFY(!far.save(path(), &error));
    QCOMPARE(error, QStringLiteral("Liste bir .xls dosyasına sığmıyor (en çok 1000 sayfa)."));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("eski içerik"));
}

void TestXlsWriter::replacesExistingFile()
{
    XlsWriter first;
    for (int r = 0; r < 50; ++r)
        first.writeString(r, 0, QStringLiteral("eski %1").arg(r));
    QString error;
    // The first file has 50 rows; the read-back must show only the second file's single row.
    QVERIFY2(first.save(path(), &error), qPrintable(error));

    XlsWriter second;
    second.writeString(0, 0, QStringLiteral("yeni"));
    QVERIFY2(second.save(path(), &error), qPrintable(error));

    XlsReader reader;
    QVERIFY2(reader.open(path(), &error), qPrintable(error));
    QCOMPARE(reader.rowCount(), 1);
    QCOMPARE(reader.cell(0, 0).value.toString(), QStringLiteral("yeni"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("liste.xls") });
}

void TestXlsWriter::unwritablePath_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << QStringLiteral("yok/liste.xls");
    // dosya.txt is created as a regular file below, so no path under it can be made.
    QTest::newRow("folder is a file") << QStringLiteral("dosya.txt/liste.xls");
    // klasor is created as a folder below, so a file of that name cannot be written.
    QTest::newRow("name of a folder") << QStringLiteral("klasor");
}

void TestXlsWriter::unwritablePath()
{
    QFETCH(QString, relative);
    QFile file(path(QStringLiteral("dosya.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("klasor")));
    // The listing, hidden entries included, must be the same after the failed save: no partial or
    // temporary file.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    XlsWriter writer;
    writer.writeString(0, 0, QStringLiteral("Fatura"));
    QString error;
    const QString target = path(relative);
    QVERIFY(!writer.save(target, &error));
    QVERIFY2(
        error.startsWith(QStringLiteral("Dosya yazılamadı: ") + QDir::toNativeSeparators(target)), qPrintable(error));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QDir(path(QStringLiteral("klasor"))).isEmpty());
    QVERIFY(!QFileInfo(target).isFile());
}

// Python's xlrd reads the file with its own compound-file and BIFF code, and checks the
// formats: a second opinion on what FreeXL accepts.
void TestXlsWriter::independentReader()
{
    if (!haveXlrd())
        QSKIP("python3-xlrd is not installed (scripts/install-deps.sh installs it)");

    XlsWriter writer;
    writer.setSheetName(QStringLiteral("Ürünler"));
    writer.setRepeatedRows(1);
    // Width 30 is reported by xlrd in 1/256 character units, 30 * 256 = 7680.
    writer.setColumnWidth(1, 30);
    const QStringList captions = { QStringLiteral("Kod"), QStringLiteral("Ürün Adı"), QStringLiteral("Fiyat"),
        QStringLiteral("Tarih"), QStringLiteral("Saat"), QStringLiteral("Adet") };
    for (int c = 0; c < captions.size(); ++c)
        writer.writeHeader(0, c, captions.at(c));
    // 9000 two-byte characters are 18000 bytes.
    const QString longName = QString(9000, u'ğ'); // over two records
    // Ten rows past one sheet force a second sheet.
    const int rows = XlsWriter::MaxSheetRows + 10;
    for (int r = 1; r < rows; ++r) {
        writer.writeString(r, 0, QStringLiteral("STK-%1").arg(r));
        writer.writeString(r, 1, r == 2 ? longName : QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA %1").arg(r % 300));
        writer.writeDecimal(r, 2, Decimal(qint64(r) * 7 + 5, 2));
        writer.writeDate(r, 3, QDate(2024, 1, 1).addDays(r % 365));
        writer.writeTime(r, 4, QTime(8, 30));
        writer.writeNumber(r, 5, r);
    }
    QString error;
    QVERIFY2(writer.save(path(), &error), qPrintable(error));

    // formatting_info makes xlrd load XF, format and font lists, and its log goes to a string
    // checked for warnings; rows 0, 1, 2 and the last of each sheet are returned as type, value,
    // format and font weight.
    const QString script = QStringLiteral(R"(
import io, json, sys, xlrd
log = io.StringIO()
book = xlrd.open_workbook(sys.argv[1], formatting_info=True, logfile=log)
out = {"log": log.getvalue(), "sheets": []}
for sheet in book.sheets():
    def cell(r, c):
        x = sheet.cell(r, c)
        fmt = book.format_map[book.xf_list[x.xf_index].format_key].format_str
        return [x.ctype, x.value, fmt, book.font_list[book.xf_list[x.xf_index].font_index].weight]
    rows = [0, 1, 2, sheet.nrows - 1]
    out["sheets"].append({"name": sheet.name, "rows": sheet.nrows, "cols": sheet.ncols,
                          "cells": {str(r): [cell(r, c) for c in range(sheet.ncols)] for r in rows},
                          "width": sheet.colinfo_map[1].width if 1 in sheet.colinfo_map else 0})
print(json.dumps(out))
)");
    const QJsonObject out = readWithXlrd(path(), script);
    QVERIFY(!out.isEmpty());
    // Any xlrd warning fails the test, even if the values read correctly.
    QVERIFY2(!out.value(u"log").toString().contains(u"WARNING"), qPrintable(out.value(u"log").toString()));

    const QJsonArray sheets = out.value(u"sheets").toArray();
    QCOMPARE(sheets.size(), 2);
    const QJsonObject first = sheets.at(0).toObject();
    const QJsonObject second = sheets.at(1).toObject();
    QCOMPARE(first.value(u"name").toString(), QStringLiteral("Ürünler"));
    QCOMPARE(second.value(u"name").toString(), QStringLiteral("Ürünler (2)"));
    QCOMPARE(first.value(u"rows").toInt(), XlsWriter::MaxSheetRows);
    // The second sheet holds the repeated caption and the 10 remaining data rows.
    QCOMPARE(second.value(u"rows").toInt(), 1 + rows - XlsWriter::MaxSheetRows);
    QCOMPARE(first.value(u"cols").toInt(), captions.size());
    QCOMPARE(first.value(u"width").toInt(), 30 * 256);

    // xlrd cell types: 1 text, 2 number, 3 date.
    const QJsonObject cells = first.value(u"cells").toObject();
    const QJsonArray caption = cells.value(u"0").toArray();
    QCOMPARE(caption.at(1).toArray().at(1).toString(), QStringLiteral("Ürün Adı"));
    QCOMPARE(caption.at(1).toArray().at(3).toInt(), 700); // bold
    const QJsonArray row1 = cells.value(u"1").toArray();
    QCOMPARE(row1.at(0).toArray().at(1).toString(), QStringLiteral("STK-1"));
    QCOMPARE(row1.at(1).toArray().at(1).toString(), QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA 1"));
    // Plain text uses the normal weight 400.
    QCOMPARE(row1.at(1).toArray().at(3).toInt(), 400);
    QCOMPARE(row1.at(2).toArray().at(0).toInt(), 2);
    // Row 1 price is Decimal(1 * 7 + 5, 2) = 0.12.
    QVERIFY(sameDouble(row1.at(2).toArray().at(1).toDouble(), 0.12));
    QCOMPARE(row1.at(2).toArray().at(2).toString(), QStringLiteral("#,##0.00"));
    QCOMPARE(row1.at(3).toArray().at(0).toInt(), 3);
    // Dates are day counts from 1899-12-30; row 1 is 2024-01-01 plus 1 day.
    QCOMPARE(row1.at(3).toArray().at(1).toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 1, 2))));
    QCOMPARE(row1.at(3).toArray().at(2).toString(), QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(row1.at(4).toArray().at(0).toInt(), 3);
    // 08:30 is 8.5 hours, stored as a fraction of a day.
    QCOMPARE(row1.at(4).toArray().at(1).toDouble(), 8.5 / 24);
    QCOMPARE(row1.at(5).toArray().at(1).toDouble(), 1.0);
    QCOMPARE(cells.value(u"2").toArray().at(1).toArray().at(1).toString(), longName);

    const QJsonObject later = second.value(u"cells").toObject();
    QCOMPARE(later.value(u"0").toArray().at(2).toArray().at(1).toString(), QStringLiteral("Fiyat"));
    // The first data row of the second sheet is the writer's row MaxSheetRows, so its count column
    // holds that number.
    QCOMPARE(later.value(u"1").toArray().at(5).toArray().at(1).toDouble(), double(XlsWriter::MaxSheetRows));
    const QJsonArray last = later.value(QString::number(second.value(u"rows").toInt() - 1)).toArray();
    // The last row of the second sheet is the last one written, rows - 1.
    QCOMPARE(last.at(0).toArray().at(1).toString(), QStringLiteral("STK-%1").arg(rows - 1));
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "test_xls_writer.moc"
