/*
 * Packs one row of column values into a single byte string and reads single columns back out of
 * it. Values come from the engine's message buffer, with blob contents passed in separately, or
 * from a QVariantList. Either way, the values are gathered into a scratch buffer while each
 * column's start is recorded, and writeRow then puts the width flag and offset table in front. A
 * reader finds a column with span, where an empty span means null, and decodeValue turns its bytes
 * into a QVariant by the column's kind.
 */
#include "db/column.h"

#include "db/fb_api.h"
#include "platform/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

// Packed row layout:
//   byte 0       : 0 = 16-bit offsets, 1 = 32-bit offsets
//   offsets[n+1] : start of each value relative to the row start; value i is [off[i], off[i+1])
//   values
namespace {

// Adding this to an ISC_DATE day count gives the Julian day QDate uses; for example, ISC day 1
// becomes Julian day 2400002.
constexpr qint64 kJulianOfIscEpoch = 2400001; // 17 Nov 1858, day 0 of ISC_DATE

// Appends v's raw bytes in host byte order; memcpy avoids any alignment requirement on the
// vector's storage.
template <typename T> void put(std::vector<char>& out, T v)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

// Reads a T from an address that may be unaligned; the counterpart of put.
template <typename T> T get(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Writes the header (width flag and offset table) followed by the values.
void writeRow(std::vector<char>& out, const std::vector<std::uint32_t>& starts, const std::vector<char>& values)
{
    // starts holds one entry per column plus the end, so it must have at least one entry.
    const size_t columns = starts.size() - 1;
    // Narrow offsets are used only if the whole row with a 16-bit table fits in 0xFFFF bytes, so
    // every offset fits a uint16; for example, 3 columns and 100 value bytes give 1 + 8 + 100 =
    // 109, which is narrow.
    const bool wide = 1 + 2 * (columns + 1) + values.size() > 0xFFFF;
    const size_t header = 1 + (wide ? 4 : 2) * (columns + 1);
    out.resize(header + values.size());
    out[0] = wide ? 1 : 0;
    char* p = out.data() + 1;
    for (std::uint32_t s : starts) {
        if (wide) {
            // Stored offsets are relative to the row start, so the header size is added to each
            // value start.
            const std::uint32_t v = std::uint32_t(header + s);
            std::memcpy(p, &v, 4);
            p += 4;
        } else {
            const std::uint16_t v = std::uint16_t(header + s);
            std::memcpy(p, &v, 2);
            p += 2;
        }
    }
    // Skips the copy for an empty value area, whose data() may be null.
    if (!values.empty())
        std::memcpy(out.data() + header, values.data(), values.size());
}

// Collects values column by column, then writes the row.
class RowWriter {
public:
    // After the constructor empties out, the caller calls begin() before each column, appends that
    // column's bytes through values(), and calls finish() once at the end.
    RowWriter(std::vector<char>& out, size_t columns)
        : m_out(out)
    {
        m_out.clear();
        m_starts.clear();
        m_starts.reserve(columns + 1);
    }
    // Records the current end of the values as the next column's start; a column that gets no
    // bytes before the next begin() reads as null.
    void begin() { m_starts.push_back(std::uint32_t(m_values.size())); }
    std::vector<char>& values() { return m_values; }
    void finish()
    {
        // The final entry marks the end of the last value, giving columns + 1 starts.
        m_starts.push_back(std::uint32_t(m_values.size()));
        writeRow(m_out, m_starts, m_values);
    }

private:
    // Referenced, not owned: the output vector must outlive the writer.
    std::vector<char>& m_out;
    std::vector<std::uint32_t> m_starts;
    std::vector<char> m_values;
};

// Per-thread scratch buffer shared by packMessage and decodeMessage so that it keeps its capacity;
// its contents last only until the next such call on the same thread.
thread_local std::vector<char> t_values;

} // namespace

namespace RowCodec {

// Reads the offsets of column and column + 1 from the table, whose entry width byte 0 selects; the
// value is the bytes between them.
QByteArrayView span(const char* row, int column)
{
    if (row[0] == 0) {
        const std::uint16_t a = get<std::uint16_t>(row + 1 + 2 * column);
        const std::uint16_t b = get<std::uint16_t>(row + 1 + 2 * (column + 1));
        return QByteArrayView(row + a, b - a);
    }
    const std::uint32_t a = get<std::uint32_t>(row + 1 + 4 * column);
    const std::uint32_t b = get<std::uint32_t>(row + 1 + 4 * (column + 1));
    return QByteArrayView(row + a, qsizetype(b - a));
}

// Null and empty are the same in this format, which is why binary blobs carry a marker byte.
bool isNull(const char* row, int column)
{
    return span(row, column).isEmpty();
}

namespace {

// Appends one column's value from the engine's message buffer in its packed form; a null
// value appends nothing.
void appendMessageValue(const ColumnInfo& c, const unsigned char* message, const QByteArray& blob, std::vector<char>& v)
{
    // A nonzero null indicator means the column is null; appending nothing leaves its span empty.
    if (get<short>(reinterpret_cast<const char*>(message + c.nullOffset)) != 0)
        return;
    const char* p = reinterpret_cast<const char*>(message + c.offset);
    switch (c.type) {
    case SQL_VARYING: {
        // A VARYING value is a 2-byte length followed by that many bytes.
        const std::uint16_t len = get<std::uint16_t>(p);
        v.insert(v.end(), p + 2, p + 2 + len);
        break;
    }
    case SQL_TEXT: {
        // CHAR values are padded with spaces to c.length; trailing spaces are dropped, so a value
        // of only spaces packs to nothing and reads as null.
        unsigned len = c.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        v.insert(v.end(), p, p + len);
        break;
    }
    case SQL_SHORT:
        // Every integer width is widened to int64, so decodeValue reads eight bytes whatever the
        // source type.
        put<std::int64_t>(v, get<std::int16_t>(p));
        break;
    case SQL_LONG:
        put<std::int64_t>(v, get<std::int32_t>(p));
        break;
    case SQL_INT64:
        put<std::int64_t>(v, get<std::int64_t>(p));
        break;
    case SQL_FLOAT:
        // Floats are widened to double for the same reason.
        put<double>(v, get<float>(p));
        break;
    case SQL_DOUBLE:
        put<double>(v, get<double>(p));
        break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        // Dates and times keep the engine's own 4-byte encoding; a timestamp is the date followed
        // by the time.
        v.insert(v.end(), p, p + 4);
        break;
    case SQL_TIMESTAMP:
        v.insert(v.end(), p, p + 8);
        break;
    case SQL_BOOLEAN:
        v.push_back(*p ? 1 : 0);
        break;
    case SQL_BLOB:
        // Binary blobs carry a marker byte so that an empty one is not read as null.
        if (c.kind == ColumnInfo::Kind::Blob)
            v.push_back(1);
        // Blob contents are not in the message; they come from the blob passed in for this column.
        v.insert(v.end(), blob.constData(), blob.constData() + blob.size());
        break;
    // Other types pack nothing and so read as null.
    default:
        break;
    }
}

// A packed value (never empty: an empty span is a null) as its column's kind.
QVariant decodeValue(const ColumnInfo& c, QByteArrayView s)
{
    // s must be non-empty and at least as long as the kind's fixed size.
    const char* p = s.data();
    switch (c.kind) {
    case ColumnInfo::Kind::Integer: {
        const std::int64_t x = get<std::int64_t>(p);
        // Only INT64 columns come back as qlonglong; shorter integer types come back as int.
        if (c.type == SQL_INT64)
            return QVariant(qlonglong(x));
        return QVariant(int(x));
    }
    case ColumnInfo::Kind::Decimal:
        // The stored int64 is the unscaled value, which Decimal pairs with the column's scale.
        return QVariant::fromValue(Decimal(get<std::int64_t>(p), c.scale));
    case ColumnInfo::Kind::Double:
        return QVariant(get<double>(p));
    case ColumnInfo::Kind::Text:
    case ColumnInfo::Kind::TextBlob:
        return QVariant(QString::fromUtf8(p, s.size()));
    case ColumnInfo::Kind::Date:
        return QVariant(QDate::fromJulianDay(get<std::int32_t>(p) + kJulianOfIscEpoch));
    case ColumnInfo::Kind::Time:
        // ISC_TIME counts tenths of a millisecond, so dividing by 10 gives milliseconds; for
        // example, 36000000 becomes 3600000 ms, which is 01:00:00.
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(get<std::uint32_t>(p) / 10)));
    case ColumnInfo::Kind::Timestamp:
        // The day number is in the first 4 bytes and the time of day in the next 4.
        return QVariant(QDateTime(QDate::fromJulianDay(get<std::int32_t>(p) + kJulianOfIscEpoch),
            QTime::fromMSecsSinceStartOfDay(int(get<std::uint32_t>(p + 4) / 10))));
    case ColumnInfo::Kind::Boolean:
        return QVariant(bool(*p));
    case ColumnInfo::Kind::Blob:
        // Drops the marker byte that packing adds to binary blobs.
        return QVariant(s.sliced(1).toByteArray());
    }
    return QVariant();
}

} // namespace

// Produces the same layout as RowWriter; blobs must hold one entry per column, giving that
// column's blob contents.
void packMessage(const std::vector<ColumnInfo>& columns, const unsigned char* message,
    const std::vector<QByteArray>& blobs, std::vector<char>& out)
{
    // Values are collected first, then written after the header.
    const size_t n = columns.size();
    std::vector<std::uint32_t> starts;
    starts.reserve(n + 1);
    std::vector<char>& v = t_values;
    v.clear();
    for (size_t i = 0; i < n; ++i) {
        // Each start is taken before the value is appended, so a null column gets two equal
        // offsets and an empty span.
        starts.push_back(std::uint32_t(v.size()));
        appendMessageValue(columns[i], message, blobs[i], v);
    }
    starts.push_back(std::uint32_t(v.size()));
    writeRow(out, starts, v);
}

// Decodes one column straight from the message without building a packed row; reusing
// appendMessageValue keeps both paths on one encoding.
QVariant decodeMessage(const std::vector<ColumnInfo>& columns, const unsigned char* message,
    const std::vector<QByteArray>& blobs, int column)
{
    std::vector<char>& v = t_values;
    v.clear();
    const ColumnInfo& c = columns[size_t(column)];
    appendMessageValue(c, message, blobs[size_t(column)], v);
    // Nothing appended means the column is null or of a type that packs nothing.
    if (v.empty())
        return QVariant();
    return decodeValue(c, QByteArrayView(v.data(), qsizetype(v.size())));
}

// Columns beyond the end of values pack as null, and values beyond the columns are ignored.
void packValues(const std::vector<ColumnInfo>& columns, const QVariantList& values, std::vector<char>& out)
{
    RowWriter w(out, columns.size());
    std::vector<char>& v = w.values();
    for (size_t i = 0; i < columns.size(); ++i) {
        w.begin();
        const QVariant& val = i < size_t(values.size()) ? values[qsizetype(i)] : QVariant();
        // Invalid and null variants both pack as null.
        if (!val.isValid() || val.isNull())
            continue;
        const ColumnInfo& c = columns[i];
        switch (c.kind) {
        case ColumnInfo::Kind::Integer:
            put<std::int64_t>(v, val.toLongLong());
            break;
        case ColumnInfo::Kind::Decimal: {
            // Takes the value as a Decimal only when it already holds one; otherwise it parses the
            // text, and text that does not parse becomes a default Decimal.
            Decimal d = val.canConvert<Decimal>() && val.metaType() == QMetaType::fromType<Decimal>()
                ? val.value<Decimal>()
                : Decimal::fromString(val.toString()).value_or(Decimal());
            // Rescaling to the column's scale makes the stored mantissa match the scale
            // decodeValue pairs it with.
            put<std::int64_t>(v, d.rescaled(c.scale).mantissa());
            break;
        }
        case ColumnInfo::Kind::Double:
            put<double>(v, val.toDouble());
            break;
        case ColumnInfo::Kind::Date: {
            // The inverse of decoding: the Julian day minus the epoch gives the ISC day count.
            const qint64 days = val.toDate().toJulianDay() - kJulianOfIscEpoch;
            put<std::int32_t>(v, std::int32_t(days));
            break;
        }
        case ColumnInfo::Kind::Time:
            // Milliseconds times 10 gives tenths of a millisecond, the unit decodeValue divides
            // back out.
            put<std::uint32_t>(v, std::uint32_t(val.toTime().msecsSinceStartOfDay()) * 10u);
            break;
        case ColumnInfo::Kind::Timestamp: {
            const QDateTime dt = val.toDateTime();
            put<std::int32_t>(v, std::int32_t(dt.date().toJulianDay() - kJulianOfIscEpoch));
            put<std::uint32_t>(v, std::uint32_t(dt.time().msecsSinceStartOfDay()) * 10u);
            break;
        }
        case ColumnInfo::Kind::Boolean:
            v.push_back(val.toBool() ? 1 : 0);
            break;
        case ColumnInfo::Kind::Blob: {
            const QByteArray b = val.toByteArray();
            // The marker byte keeps an empty byte array distinct from null; decodeValue strips it.
            v.push_back(1);
            v.insert(v.end(), b.constData(), b.constData() + b.size());
            break;
        }
        case ColumnInfo::Kind::Text:
        case ColumnInfo::Kind::TextBlob: {
            // Text is stored as UTF-8 without a marker, so an empty string packs as null.
            const QByteArray b = val.toString().toUtf8();
            v.insert(v.end(), b.constData(), b.constData() + b.size());
            break;
        }
        }
    }
    w.finish();
}

// row must be a non-null packed row, and columns must describe the columns it was packed with.
QVariant decode(const std::vector<ColumnInfo>& columns, const char* row, int column)
{
    const QByteArrayView s = span(row, column);
    if (s.isEmpty())
        return QVariant();
    return decodeValue(columns[size_t(column)], s);
}

} // namespace RowCodec
