/*
 * Collects cells in memory as 16-byte records and turns them into a BIFF8 workbook stream inside a
 * compound file on save. Each write call maps a value to a kind (text, number or blank) and an XF
 * index; text is interned into a shared string table, and number formats and boldness into format
 * and XF tables made on demand. build() sorts the cells once, keeping the last write of a cell,
 * and spreads rows beyond MaxSheetRows over further sheets that repeat the first repeatedRows
 * rows. It writes the globals (fonts, formats, XFs, styles, sheet list, strings), then each sheet,
 * and patches each sheet's stream offset into its sheet record. save() refuses when a write failed
 * its cell check or too many sheets result, and writes through QSaveFile, so the target is
 * replaced only after the whole file was written.
 */
#include "xls/xls_writer.h"
#include "platform/whole_number.h"

#include "platform/decimal.h"
#include "xls/biff_buffer.h"
#include "xls/compound_file.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using Biff::Buffer;
using Biff::store16;
using Biff::store32;

namespace {

// Every record is a 16-bit id, a 16-bit data length and then the data.
enum Record : quint16 {
    RecBof = 0x0809,
    RecEof = 0x000A,
    RecCodepage = 0x0042,
    RecWindow1 = 0x003D,
    RecDateMode = 0x0022,
    RecPrecision = 0x000E,
    RecBookBool = 0x00DA,
    RecFont = 0x0031,
    RecFormat = 0x041E,
    RecXf = 0x00E0,
    RecStyle = 0x0293,
    RecUseSelfs = 0x0160,
    RecBoundSheet = 0x0085,
    RecSst = 0x00FC,
    RecContinue = 0x003C,
    RecExtSst = 0x00FF,
    RecDefColWidth = 0x0055,
    RecColInfo = 0x007D,
    RecDimensions = 0x0200,
    RecWindow2 = 0x023E,
    RecLabelSst = 0x00FD,
    RecNumber = 0x0203,
    RecRk = 0x027E,
    RecBlank = 0x0201,
};

// The largest data part of one record; the string table is split into CONTINUE records at this
// size.
constexpr int MaxRecordData = 8224;
constexpr quint16 RegularFont = 0;
constexpr quint16 BoldFont = 6; // fonts 0-3 and 5 are the defaults; index 4 does not exist
constexpr int FirstCustomFormat = 164;
constexpr int FirstCellXf = 21; // 0-14 and 16-20 are style XFs, 15 the default cell XF
// style() hands out DefaultStyle once the next XF index would reach this, leaving 3979 cell XFs.
constexpr int MaxXfCount = 4000;

// A cell as kept until save(): 16 bytes, no allocation of its own.
enum Kind : quint16 { KindBlank = 0, KindText = 1u << 14, KindNumber = 2u << 14 };
// xfKind keeps the kind in its top two bits and the XF index in the low 12 bits, so an index must
// stay below 4096, which MaxXfCount keeps.
constexpr quint16 XfMask = 0x0FFF;
constexpr quint16 KindMask = 0xC000;

// The union holds the double for a number and the string table index for text; a blank sets sst to
// 0.
struct Cell {
    quint32 row;
    quint16 column;
    quint16 xfKind;
    union {
        double number;
        quint32 sst;
    };
    // Orders cells by row, then column, as long as columns stay below 256.
    quint64 key() const { return (quint64(row) << 8) | column; }
};
static_assert(sizeof(Cell) == 16);

// Gives nullopt for dates the format cannot place, and writeDate then writes text. Example:
// 01.03.1900 is 61 days after the epoch, so serial 61; at 12:00 it becomes 61.5.
std::optional<double> serialNumber(QDate date, QTime time)
{
    // Excel counts 1900 as a leap year, so only from 01.03.1900 on does this epoch agree with it.
    static const QDate epoch(1899, 12, 30);
    if (!date.isValid() || date < QDate(1900, 3, 1) || date > QDate(9999, 12, 31))
        return std::nullopt;
    double serial = double(epoch.daysTo(date));
    if (time.isValid())
        serial += time.msecsSinceStartOfDay() / 86400000.0;
    return serial;
}

// Example: mantissa 12345 at scale 2 gives 12345 / 100 = 123.45, correctly rounded. Mantissas
// beyond 2^53 or scales outside 0 to 22 fall back to Decimal's own conversion.
double decimalToDouble(const Decimal& value)
{
    // Both operands exact, so one IEEE division gives the correctly rounded nearest double.
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
        1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    constexpr qint64 exactLimit = qint64(1) << 53;
    const qint64 m = value.mantissa();
    const int s = value.scale();
    if (s >= 0 && s <= 22 && m <= exactLimit && m >= -exactLimit)
        return double(m) / powers[s];
    return value.toDouble();
}

// RK holds a 30-bit integer, the top 30 bits of a double, or either divided by 100.
bool toRk(double v, quint32* rk)
{
    // The signed 30-bit range, -2^29 to 2^29-1. Example: 5 fits and encodes as (5 << 2) | 2 = 22.
    // Negative zero is refused here because the integer form would turn it into plain zero.
    constexpr double rkMin = -536870912.0;
    constexpr double rkMax = 536870911.0;
    if (std::signbit(v) && v == 0.0)
        return false;
    if (v >= rkMin && v <= rkMax) {
        const qint32 i = qint32(v);
        if (double(i) == v) {
            *rk = (quint32(i) << 2) | 2;
            return true;
        }
    }
    // The low 34 bits must be zero, so the top 30 bits carry the whole double and the two flag
    // bits come out zero. Example: 0.5 is 0x3FE0000000000000, giving 0x3FE00000.
    const quint64 bits = std::bit_cast<quint64>(v);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        *rk = quint32(bits >> 32);
        return true;
    }
    // Example: 1.23 gives 123.0, and 123 / 100.0 equals 1.23, so it encodes as (123 << 2) | 3. The
    // equality test ensures the value reads back as the same double.
    const double hundred = v * 100.0;
    if (hundred >= rkMin && hundred <= rkMax) {
        const qint32 i = qint32(std::llround(hundred));
        if (double(i) / 100.0 == v) {
            *rk = (quint32(i) << 2) | 3;
            return true;
        }
    }
    return false;
}

// Replaces characters sheet names may not hold with underscores, strips leading and trailing
// apostrophes, cuts to 31 characters and trims; an empty result gets the default name.
QString cleanSheetName(const QString& name)
{
    QString n = name;
    for (QChar& c : n)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    // A name may not start or end with an apostrophe.
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    while (n.endsWith(u'\''))
        n.chop(1);
    n = n.left(31).trimmed();
    return n.isEmpty() ? QStringLiteral("Sayfa1") : n;
}

// Called with type 0x0005 for the globals and 0x0010 for each worksheet.
void writeBof(Buffer& b, quint16 type)
{
    const qsizetype at = b.begin(RecBof);
    b.put16(0x0600); // BIFF8
    b.put16(type);
    b.put16(0x0DBB); // build
    b.put16(0x07CC); // year
    b.put32(0); // file history
    b.put32(6); // lowest BIFF version that can read all records
    b.end(at);
}

// A record whose whole data is one 16-bit value.
void writeSimple(Buffer& b, quint16 id, quint16 value)
{
    b.put16(id);
    b.put16(2);
    b.put16(value);
}

void writeEof(Buffer& b)
{
    b.put16(RecEof);
    b.put16(0);
}

void writeFont(Buffer& b, bool bold)
{
    const qsizetype at = b.begin(RecFont);
    b.put16(200); // 10 pt in twips
    b.put16(0); // not italic, not struck out
    b.put16(0x7FFF); // automatic colour
    b.put16(bold ? 700 : 400); // weight
    b.put16(0); // no super/subscript
    b.put8(0); // no underline
    b.put8(0); // family
    b.put8(0); // character set
    b.put8(0);
    const QString name = QStringLiteral("Arial");
    b.put8(quint8(name.size()));
    b.put8(0);
    b.putChars(name, true);
    b.end(at);
}

void writeFormat(Buffer& b, int index, const QString& code)
{
    const bool compressed = Biff::fitsOneByte(code);
    const qsizetype at = b.begin(RecFormat);
    b.put16(quint16(index));
    b.put16(quint16(code.size()));
    b.put8(compressed ? 0 : 1);
    b.putChars(code, compressed);
    b.end(at);
}

// usedAttributes: which groups (number format 0x04, font 0x08, alignment 0x10, border 0x20,
// pattern 0x40, protection 0x80) a cell XF sets itself, or a style XF leaves to its parent.
void writeXf(Buffer& b, quint16 font, quint16 format, bool isStyle, quint8 usedAttributes)
{
    const qsizetype at = b.begin(RecXf);
    b.put16(font);
    b.put16(format);
    b.put16(isStyle ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the Normal style
    b.put8(0x20); // bottom aligned
    b.put8(0); // no rotation
    b.put8(0); // no indent
    b.put8(usedAttributes);
    b.put32(0); // no borders
    b.put32(0);
    b.put16(0x20C0); // pattern colours: system window text and background
    b.end(at);
}

void writeBuiltinStyle(Buffer& b, quint16 xf, quint8 builtinId)
{
    const qsizetype at = b.begin(RecStyle);
    b.put16(0x8000 | xf);
    b.put8(builtinId);
    b.put8(0xFF);
    b.end(at);
}

} // namespace

// Everything written so far; nothing is serialized until build().
struct XlsWriter::Private {
    QString sheetName = QStringLiteral("Sayfa1");
    int repeatedRows = 0;
    QMap<int, double> columnWidths;

    // formatIndex maps a code to its index, so a code used again reuses its FORMAT record.
    QStringList customFormats; // format index 164 + i
    QHash<QString, int> formatIndex;
    struct CellXf {
        quint16 font;
        quint16 format;
    };
    QList<CellXf> cellXfs; // XF index 21 + i
    // Example: format 164, bold, gives key (164 << 1) | 1 = 329.
    QHash<quint32, int> xfIndex; // (format << 1 | bold) -> XF index
    int dateXf = -1, dateTimeXf = -1, timeXf = -1, headerXf = -1;
    // One XF per decimal count, made on first use by numberStyle; -1 means not yet made.
    int numberXf[Decimal::maxScale + 1];

    QList<QString> strings; // the shared string table in order
    // Stores index + 1, so the zero that operator[] gives a new key means "not yet in the table".
    QHash<QString, quint32> stringIndex; // string -> index + 1

    std::vector<Cell> cells;
    // sorted stays true while every key is greater than the one before, so cells written in order
    // skip the sort in normalize.
    quint64 lastKey = 0;
    bool sorted = true;
    // -1 while nothing is written, so rowCount reports 0 and sheetCount 1.
    qint64 maxRow = -1;
    QString error;

    Private() { std::fill(std::begin(numberXf), std::end(numberXf), -1); }

    // Only the first problem is kept and later reported by save(); the offending cell is dropped,
    // the rest are kept.
    bool checkCell(int row, int column)
    {
        if (row >= 0 && column >= 0 && column < MaxColumns)
            return true;
        if (error.isEmpty()) {
            error = column >= MaxColumns ? QStringLiteral("Liste bir .xls sayfasına sığmıyor (en çok 256 sütun).")
                                         : QStringLiteral("Geçersiz hücre: satır %1, sütun %2.").arg(row).arg(column);
        }
        return false;
    }

    // Any index style() did not hand out falls back to DefaultStyle, so a bad style never reaches
    // the file.
    quint16 validXf(int style) const
    {
        if (style == DefaultStyle || (style >= FirstCellXf && style < FirstCellXf + cellXfs.size()))
            return quint16(style);
        return DefaultStyle;
    }

    // An equal key counts as out of order too, so a cell written twice makes normalize run and
    // keep the later write.
    void add(int row, int column, quint16 xfKind, Cell payload)
    {
        payload.row = quint32(row);
        payload.column = quint16(column);
        payload.xfKind = xfKind;
        const quint64 key = payload.key();
        if (!cells.empty() && key <= lastKey)
            sorted = false;
        lastKey = std::max(lastKey, key);
        maxRow = std::max<qint64>(maxRow, row);
        cells.push_back(payload);
    }

    // Built-in codes map to their fixed indices without a FORMAT record; any other code gets 164,
    // 165, … in order of first use, stored cut to 255 characters but looked up by its full text.
    int formatFor(const QString& code)
    {
        static const QHash<QString, int> builtins = {
            { QString(), 0 },
            { QStringLiteral("General"), 0 },
            { QStringLiteral("0"), 1 },
            { QStringLiteral("0.00"), 2 },
            { QStringLiteral("#,##0"), 3 },
            { QStringLiteral("#,##0.00"), 4 },
            { QStringLiteral("0%"), 9 },
            { QStringLiteral("0.00%"), 10 },
        };
        if (const auto it = builtins.constFind(code); it != builtins.cend())
            return *it;
        if (const auto it = formatIndex.constFind(code); it != formatIndex.cend())
            return *it;
        const int index = FirstCustomFormat + int(customFormats.size());
        customFormats.append(code.left(255));
        formatIndex.insert(code, index);
        return index;
    }

    // Sorts the cells by row and column once, keeping the last of cells written twice.
    void normalize()
    {
        if (sorted)
            return;
        // stable_sort keeps write order among equal keys, so the last of each run of equal keys is
        // the latest write, which is what the loop keeps.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.key() < b.key(); });
        auto out = cells.begin();
        for (auto it = cells.begin(); it != cells.end();) {
            auto next = it + 1;
            while (next != cells.end() && next->key() == it->key())
                ++next;
            *out++ = *(next - 1);
            it = next;
        }
        cells.erase(out, cells.end());
        sorted = true;
    }

    // setRepeatedRows keeps this at least 1.
    int rowsPerFurtherSheet() const { return MaxSheetRows - repeatedRows; }

    int sheetOf(quint32 row) const
    {
        if (row < quint32(MaxSheetRows))
            return 0;
        // With R = MaxSheetRows and h = repeatedRows: rows up to R-1 stay on sheet 0, rows R to
        // 2R-h-1 go to sheet 1, and row 2R-h starts sheet 2.
        return 1 + int((row - MaxSheetRows) / quint32(rowsPerFurtherSheet()));
    }

    quint32 localRow(quint32 row, int sheet) const
    {
        // Repeated header rows keep their number on every sheet; other rows come after them, so
        // row R lands on row h of sheet 1.
        if (sheet == 0 || row < quint32(repeatedRows))
            return row;
        return quint32(repeatedRows) + (row - MaxSheetRows) % quint32(rowsPerFurtherSheet());
    }

    // Always at least one sheet, even with no cells.
    int sheetCount() const { return maxRow < 0 ? 1 : sheetOf(quint32(maxRow)) + 1; }

    QString sheetNameAt(int index) const
    {
        const QString base = cleanSheetName(sheetName);
        if (index <= 0)
            return base;
        // "Sayfa1" goes on as "Sayfa2", "Sayfa3"; any other name as "Name (2)", "Name (3)".
        static const QRegularExpression numbered(QStringLiteral("^(Sayfa)(\\d{1,6})$"));
        // Example: "Sayfa1" at index 2 gives "Sayfa3"; "Liste" at index 1 gives "Liste (2)", with
        // the base cut so the whole name stays within 31 characters.
        if (const QRegularExpressionMatch m = numbered.match(base); m.hasMatch())
            return m.captured(1) + QString::number(m.captured(2).toInt() + index);
        const QString suffix = QStringLiteral(" (%1)").arg(index + 1);
        return base.left(31 - suffix.size()).trimmed() + suffix;
    }

    void writeGlobals(Buffer& b, int sheets, quint32 textCellRefs, QList<qsizetype>& sheetOffsetAt);
    void writeSst(Buffer& b, quint32 textCellRefs);
    void writeSheet(Buffer& b, int sheet, const Cell* begin, const Cell* end, const Cell* headerEnd);
    QByteArray build();
};

// sheetOffsetAt receives where each sheet record's offset field lies, for build() to fill in once
// the sheet's position is known.
void XlsWriter::Private::writeGlobals(Buffer& b, int sheets, quint32 textCellRefs, QList<qsizetype>& sheetOffsetAt)
{
    writeBof(b, 0x0005);
    writeSimple(b, RecCodepage, 1200); // UTF-16

    {
        const qsizetype at = b.begin(RecWindow1);
        b.put16(0); // position
        b.put16(0);
        b.put16(0x25BC); // size
        b.put16(0x1572);
        b.put16(0x0038); // scroll bars and sheet tabs shown
        b.put16(0); // active sheet
        b.put16(0); // first visible tab
        b.put16(1); // selected sheets
        b.put16(0x0258); // tab bar width ratio
        b.end(at);
    }
    writeSimple(b, RecDateMode, 0); // 1900 date system
    writeSimple(b, RecPrecision, 1); // full precision
    writeSimple(b, RecBookBool, 0);

    // Six records give font indices 0-3, 5 and 6, the last one bold, matching BoldFont.
    for (int i = 0; i < 5; ++i)
        writeFont(b, false);
    writeFont(b, true);

    for (qsizetype i = 0; i < customFormats.size(); ++i)
        writeFormat(b, FirstCustomFormat + int(i), customFormats.at(i));

    // The style XFs every workbook has, then the cell XFs.
    writeXf(b, RegularFont, 0, true, 0x00);
    for (int i = 1; i <= 14; ++i)
        writeXf(b, i <= 2 ? 1 : (i <= 4 ? 2 : 0), 0, true, 0xF4);
    // XF 15, the default cell XF; the five style XFs after it, 16-20, are the ones the STYLE
    // records below point at, and cell XFs start at 21.
    writeXf(b, RegularFont, 0, false, 0x00);
    for (const quint16 format : { 0x2B, 0x29, 0x2C, 0x2A, 0x09 })
        writeXf(b, 1, format, true, 0xF8);
    // A cell XF marks the number format as its own only when it is not General, and the font only
    // when it is bold.
    for (const CellXf& xf : cellXfs)
        writeXf(b, xf.font, xf.format, false, quint8((xf.format ? 0x04 : 0) | (xf.font != RegularFont ? 0x08 : 0)));

    writeBuiltinStyle(b, 0, 0); // Normal
    writeBuiltinStyle(b, 16, 3); // Comma
    writeBuiltinStyle(b, 17, 6); // Comma [0]
    writeBuiltinStyle(b, 18, 4); // Currency
    writeBuiltinStyle(b, 19, 7); // Currency [0]
    writeBuiltinStyle(b, 20, 5); // Percent
    writeSimple(b, RecUseSelfs, 1);

    for (int s = 0; s < sheets; ++s) {
        const QString sheet = sheetNameAt(s);
        const bool compressed = Biff::fitsOneByte(sheet);
        const qsizetype at = b.begin(RecBoundSheet);
        sheetOffsetAt.append(b.size());
        b.put32(0); // stream offset of the sheet's BOF, filled in later
        b.put8(0); // visible
        b.put8(0); // worksheet
        b.put8(quint8(sheet.size()));
        b.put8(compressed ? 0 : 1);
        b.putChars(sheet, compressed);
        b.end(at);
    }

    writeSst(b, textCellRefs);
    writeEof(b);
}

void XlsWriter::Private::writeSst(Buffer& b, quint32 textCellRefs)
{
    // Only the strings' first characters matter for the record splits; the count of text cell
    // references is written before them.
    const quint32 unique = quint32(strings.size());
    // At most 128 buckets in the index that follows.
    const quint32 perBucket = std::min<quint32>(0xFFFF, std::max<quint32>(8, unique / 128 + 1));
    QList<std::pair<quint32, quint16>> buckets;

    qsizetype recordAt = b.begin(RecSst);
    b.put32(textCellRefs);
    b.put32(unique);
    // Bytes still free in the data of the current SST or CONTINUE record.
    const auto room = [&] { return MaxRecordData - (b.size() - recordAt - 4); };
    const auto nextRecord = [&] {
        b.end(recordAt);
        recordAt = b.begin(RecContinue);
    };

    for (quint32 i = 0; i < unique; ++i) {
        const QString& text = strings.at(i);
        const bool compressed = Biff::fitsOneByte(text);
        const int charSize = compressed ? 1 : 2;
        // A string's length and flags stay in one record with its first character.
        if (room() < 3 + charSize)
            nextRecord();
        // Each bucket records the string's position in the whole stream and its offset within the
        // current record.
        if (i % perBucket == 0)
            buckets.append({ quint32(b.size()), quint16(b.size() - recordAt) });
        b.put16(quint16(text.size()));
        b.put8(compressed ? 0 : 1);
        QStringView rest(text);
        while (!rest.isEmpty()) {
            // Example: an uncompressed string with 3 bytes left takes 1 character here and carries
            // the rest over.
            const qsizetype fit = std::min<qsizetype>(room() / charSize, rest.size());
            if (fit == 0) {
                // The rest goes into a CONTINUE record that starts with the flags again.
                nextRecord();
                b.put8(compressed ? 0 : 1);
                continue;
            }
            b.putChars(rest.first(fit), compressed);
            rest = rest.sliced(fit);
        }
    }
    b.end(recordAt);

    const qsizetype at = b.begin(RecExtSst);
    b.put16(quint16(perBucket));
    for (const auto& [position, offset] : buckets) {
        b.put32(position);
        b.put16(offset);
        b.put16(0);
    }
    b.end(at);
}

// headerEnd marks the end of the repeated-row cells at the front of the list; they are written
// again at the top of each further sheet.
void XlsWriter::Private::writeSheet(Buffer& b, int sheet, const Cell* first, const Cell* last, const Cell* headerEnd)
{
    // Further sheets start with the repeated rows, which are the first cells of the list.
    const Cell* headerBegin = cells.data();
    // Sheet 0 holds the repeated rows among its own cells already, so it gets no extra copy.
    if (sheet == 0)
        headerEnd = headerBegin;

    writeBof(b, 0x0010);
    writeSimple(b, RecDefColWidth, 8);
    for (auto it = columnWidths.cbegin(); it != columnWidths.cend(); ++it) {
        const qsizetype at = b.begin(RecColInfo);
        b.put16(quint16(it.key()));
        b.put16(quint16(it.key()));
        // Widths are in 1/256 of a character: 12.5 gives 3200.
        b.put16(quint16(std::lround(it.value() * 256)));
        b.put16(DefaultStyle);
        b.put16(0);
        b.put16(0);
        b.end(at);
    }

    quint32 rowMin = 0xFFFFFFFF, rowMax = 0;
    quint16 columnMin = 0xFFFF, columnMax = 0;
    const auto measure = [&](const Cell* from, const Cell* to) {
        for (const Cell* c = from; c != to; ++c) {
            const quint32 row = localRow(c->row, sheet);
            rowMin = std::min(rowMin, row);
            rowMax = std::max(rowMax, row);
            columnMin = std::min(columnMin, c->column);
            columnMax = std::max(columnMax, c->column);
        }
    };
    measure(headerBegin, headerEnd);
    measure(first, last);
    // A sheet with no cells gets all-zero dimensions instead of the initial sentinels.
    const bool empty = headerBegin == headerEnd && first == last;
    {
        const qsizetype at = b.begin(RecDimensions);
        b.put32(empty ? 0 : rowMin);
        b.put32(empty ? 0 : rowMax + 1);
        b.put16(empty ? 0 : columnMin);
        b.put16(empty ? 0 : quint16(columnMax + 1));
        b.put16(0);
        b.end(at);
    }

    // Each record is assembled in one grow(): the id and length first, then the row, column and XF
    // that all three kinds share at the same offsets.
    const auto emitCells = [&](const Cell* from, const Cell* to) {
        for (const Cell* c = from; c != to; ++c) {
            const quint16 row = quint16(localRow(c->row, sheet));
            const quint16 xf = c->xfKind & XfMask;
            char* p;
            switch (c->xfKind & KindMask) {
            case KindText:
                p = b.grow(14);
                store16(p, RecLabelSst);
                store16(p + 2, 10);
                store32(p + 10, c->sst);
                break;
            case KindNumber:
                // An RK record when the number has an exact RK form, otherwise a NUMBER record
                // carrying the full double.
                if (quint32 rk; toRk(c->number, &rk)) {
                    p = b.grow(14);
                    store16(p, RecRk);
                    store16(p + 2, 10);
                    store32(p + 10, rk);
                } else {
                    p = b.grow(18);
                    store16(p, RecNumber);
                    store16(p + 2, 14);
                    qToLittleEndian(std::bit_cast<quint64>(c->number), p + 10);
                }
                break;
            default:
                p = b.grow(10);
                store16(p, RecBlank);
                store16(p + 2, 6);
                break;
            }
            store16(p + 4, row);
            store16(p + 6, c->column);
            store16(p + 8, xf);
        }
    };
    emitCells(headerBegin, headerEnd);
    emitCells(first, last);

    {
        const qsizetype at = b.begin(RecWindow2);
        // Grid, headings, zeros, outline symbols; the first sheet is the selected one.
        b.put16(sheet == 0 ? 0x06B6 : 0x00B6);
        b.put16(0); // top row
        b.put16(0); // left column
        b.put32(0x40); // heading and grid line colour: automatic
        b.put16(0); // zoom in page break preview: default
        b.put16(0); // zoom in normal view: default
        b.put32(0);
        b.end(at);
    }
    writeEof(b);
}

QByteArray XlsWriter::Private::build()
{
    // Splitting cells into sheets and finding the repeated rows both rely on the cells being
    // sorted.
    normalize();
    const int sheets = sheetCount();
    const Cell* all = cells.data();
    const Cell* allEnd = all + cells.size();
    const Cell* headerEnd = all;
    // The cells are sorted, so the repeated rows are the leading run of cells.
    while (headerEnd != allEnd && headerEnd->row < quint32(repeatedRows))
        ++headerEnd;
    const auto textCells = [](const Cell* from, const Cell* to) {
        return quint32(std::count_if(from, to, [](const Cell& c) { return (c.xfKind & KindMask) == KindText; }));
    };
    // Header text appears again on every further sheet. Example: 10 text cells, 3 of them in the
    // header, over 3 sheets give 10 + 3 * 2 = 16 references.
    const quint32 refs = textCells(all, allEnd) + textCells(all, headerEnd) * quint32(sheets - 1);

    qsizetype textBytes = 0;
    for (const QString& s : strings)
        textBytes += 3 + 2 * s.size();
    Buffer b;
    // Only an estimate of the size, to avoid most reallocations; grow() still enlarges the buffer
    // when it falls short.
    b.reserve(qsizetype(cells.size()) * 15 + textBytes + textBytes / MaxRecordData * 5 + 16384);

    QList<qsizetype> sheetOffsetAt;
    writeGlobals(b, sheets, refs, sheetOffsetAt);
    const Cell* from = all;
    for (int s = 0; s < sheets; ++s) {
        // The sheet's BOF starts at the current size, which goes into its sheet record.
        b.patch32(sheetOffsetAt.at(s), quint32(b.size()));
        const Cell* to = from;
        // Sorted cells make each sheet's cells one contiguous range.
        while (to != allEnd && sheetOf(to->row) == s)
            ++to;
        writeSheet(b, s, from, to, headerEnd);
        from = to;
    }
    // Long enough to stay out of the compound file's mini stream; readers stop at the EOF above.
    if (b.size() < CompoundFile::MinStreamSize)
        b.putZeros(CompoundFile::MinStreamSize - b.size());
    return b.take();
}

XlsWriter::XlsWriter()
    : d(std::make_unique<Private>())
{
}

XlsWriter::~XlsWriter() = default;

void XlsWriter::setSheetName(const QString& name)
{
    d->sheetName = name;
}

QString XlsWriter::sheetName(int index) const
{
    return d->sheetNameAt(index);
}

void XlsWriter::setRepeatedRows(int count)
{
    // Leaves at least one row for new data on every further sheet, so rowsPerFurtherSheet never
    // reaches zero.
    d->repeatedRows = std::clamp(count, 0, MaxSheetRows - 1);
}

void XlsWriter::setColumnWidth(int column, double characters)
{
    if (column < 0 || column >= MaxColumns)
        return;
    d->columnWidths.insert(column, std::clamp(characters, 0.0, 255.0));
}

int XlsWriter::style(const QString& numberFormat, bool bold)
{
    const int format = d->formatFor(numberFormat);
    // General without bold is the default XF and uses none of the limited XF slots.
    if (format == 0 && !bold)
        return DefaultStyle;
    const quint32 key = (quint32(format) << 1) | (bold ? 1u : 0u);
    if (const auto it = d->xfIndex.constFind(key); it != d->xfIndex.cend())
        return *it;
    const int index = FirstCellXf + int(d->cellXfs.size());
    if (index >= MaxXfCount)
        return DefaultStyle;
    d->cellXfs.append({ bold ? BoldFont : RegularFont, quint16(format) });
    d->xfIndex.insert(key, index);
    return index;
}

int XlsWriter::headerStyle()
{
    if (d->headerXf < 0)
        d->headerXf = style(QString(), true);
    return d->headerXf;
}

int XlsWriter::numberStyle(int decimals)
{
    // Example: 2 decimals give "#,##0.00", a built-in format; 3 give "#,##0.000", which becomes a
    // custom format.
    decimals = std::clamp(decimals, 0, int(Decimal::maxScale));
    int& xf = d->numberXf[decimals];
    if (xf < 0)
        xf = style(decimals == 0 ? QStringLiteral("#,##0") : QStringLiteral("#,##0.") + QString(decimals, u'0'));
    return xf;
}

int XlsWriter::dateStyle()
{
    if (d->dateXf < 0)
        d->dateXf = style(QStringLiteral("dd.mm.yyyy"));
    return d->dateXf;
}

int XlsWriter::dateTimeStyle()
{
    if (d->dateTimeXf < 0)
        d->dateTimeXf = style(QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    return d->dateTimeXf;
}

int XlsWriter::timeStyle()
{
    if (d->timeXf < 0)
        d->timeXf = style(QStringLiteral("hh:mm:ss"));
    return d->timeXf;
}

void XlsWriter::writeString(int row, int column, const QString& text, int style)
{
    // An empty string becomes a blank cell that keeps the style instead of a shared string entry.
    if (text.isEmpty()) {
        writeBlank(row, column, style);
        return;
    }
    if (!d->checkCell(row, column))
        return;
    QString cut;
    const QString* value = &text;
    if (text.size() > MaxTextLength) {
        cut = text.left(MaxTextLength);
        // Drops a high surrogate left at the cut so no half of a surrogate pair is stored.
        if (cut.back().isHighSurrogate())
            cut.chop(1);
        value = &cut;
    }
    // One hash look-up: a new string gets the next index.
    quint32& slot = d->stringIndex[*value];
    if (slot == 0) {
        d->strings.append(*value);
        slot = quint32(d->strings.size());
    }
    Cell c;
    c.sst = slot - 1;
    d->add(row, column, KindText | d->validXf(style), c);
}

void XlsWriter::writeHeader(int row, int column, const QString& text)
{
    writeString(row, column, text, headerStyle());
}

void XlsWriter::writeNumber(int row, int column, double value, int style)
{
    // NaN and infinities become blank cells, as the format has no value for them.
    if (!std::isfinite(value)) {
        writeBlank(row, column, style);
        return;
    }
    if (!d->checkCell(row, column))
        return;
    Cell c;
    c.number = value;
    d->add(row, column, KindNumber | d->validXf(style), c);
}

void XlsWriter::writeDecimal(int row, int column, const Decimal& value, int decimals)
{
    // A negative decimals takes the value's own scale for the format.
    writeNumber(row, column, decimalToDouble(value), numberStyle(decimals < 0 ? value.scale() : decimals));
}

void XlsWriter::writeDate(int row, int column, QDate date)
{
    // Dates before 01.03.1900 or after 9999 are written as text in dd.MM.yyyy form instead of as a
    // date number.
    if (!date.isValid())
        writeBlank(row, column, dateStyle());
    else if (const std::optional<double> serial = serialNumber(date, QTime()))
        writeNumber(row, column, *serial, dateStyle());
    else
        writeString(row, column, date.toString(QStringLiteral("dd.MM.yyyy")));
}

void XlsWriter::writeDateTime(int row, int column, const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        writeBlank(row, column, dateTimeStyle());
    else if (const std::optional<double> serial = serialNumber(dateTime.date(), dateTime.time()))
        writeNumber(row, column, *serial, dateTimeStyle());
    else
        writeString(row, column, dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
}

void XlsWriter::writeTime(int row, int column, QTime time)
{
    if (!time.isValid())
        writeBlank(row, column, timeStyle());
    else
        writeNumber(row, column, time.msecsSinceStartOfDay() / 86400000.0, timeStyle());
}

void XlsWriter::writeBlank(int row, int column, int style)
{
    if (!d->checkCell(row, column))
        return;
    Cell c;
    c.sst = 0;
    d->add(row, column, KindBlank | d->validXf(style), c);
}

void XlsWriter::writeValue(int row, int column, const QVariant& value)
{
    // A null value writes nothing, leaving the cell out entirely, unlike an empty string, which
    // writes a blank.
    if (!value.isValid() || value.isNull())
        return;
    const int type = value.typeId();
    if (type == qMetaTypeId<Decimal>()) {
        writeDecimal(row, column, value.value<Decimal>());
        return;
    }
    if (isWholeNumberType(type)) {
        writeNumber(row, column, value.toDouble());
        return;
    }
    switch (type) {
    case QMetaType::QString:
        writeString(row, column, value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        writeNumber(row, column, value.toDouble());
        break;
    case QMetaType::QDate:
        writeDate(row, column, value.toDate());
        break;
    case QMetaType::QDateTime:
        writeDateTime(row, column, value.toDateTime());
        break;
    case QMetaType::QTime:
        writeTime(row, column, value.toTime());
        break;
    case QMetaType::Bool:
        writeString(row, column, value.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır"));
        break;
    default:
        writeString(row, column, value.toString());
        break;
    }
}

int XlsWriter::rowCount() const
{
    // maxRow is -1 with no cells, so this gives 0.
    return int(d->maxRow + 1);
}

int XlsWriter::sheetCount() const
{
    return d->sheetCount();
}

// Builds the stream without the error and sheet count checks that save() makes.
QByteArray XlsWriter::workbookStream()
{
    return d->build();
}

bool XlsWriter::save(const QString& path, QString* error)
{
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // An invalid cell was dropped when written; save() refuses the whole file rather than writing
    // without it.
    if (!d->error.isEmpty())
        return fail(d->error);
    if (d->sheetCount() > MaxSheets)
        return fail(QStringLiteral("Liste bir .xls dosyasına sığmıyor (en çok %1 sayfa).").arg(MaxSheets));
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray stream = d->build();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Dosya yazılamadı: %1\n%2").arg(shown, file.errorString()));
    QString reason;
    // cancelWriting discards the temporary file, so the previous file at the path stays as it was.
    if (!CompoundFile::write(file, QStringLiteral("Workbook"), stream, &reason)) {
        file.cancelWriting();
        return fail(QStringLiteral("Dosya yazılamadı: %1\n%2").arg(shown, reason));
    }
    if (!file.commit())
        return fail(QStringLiteral("Dosya yazılamadı: %1\n%2").arg(shown, file.errorString()));
    return true;
}
