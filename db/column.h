#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

// What a data set or statement knows about one column of its result.
struct ColumnInfo {
    enum class Kind : std::uint8_t { Integer, Decimal, Double, Text, Date, Time, Timestamp, Boolean, Blob, TextBlob };

    QString name; // the alias, upper case for select *
    QString relation; // table it comes from, when there is one
    QString field; // column of that table
    Kind kind = Kind::Text;
    int scale = 0; // decimals of an exact numeric
    bool fixedText = false; // CHAR: trailing blanks are dropped when read
    // What a user may put into the column. A CHAR or VARCHAR's characters (0: no limit). An
    // exact number's mantissa bounds (both 0: none): a whole number the full range of its
    // SMALLINT, INTEGER or BIGINT, a NUMERIC(p,s) the 4, 9 or 18 digits its storage always
    // holds, so NUMERIC(18,4) ends at 99 999 999 999 999.9999.
    int characters = 0;
    std::int64_t minMantissa = 0;
    std::int64_t maxMantissa = 0;
    // Position in the engine's message buffer.
    unsigned type = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// Rows are kept packed: an offset table followed by the values, text as UTF-8 and
// numbers in their binary form. A null value has an empty span. Decoding happens only
// when a value is read, so a large result costs little more than its text.
namespace RowCodec {

// Builds a packed row from the engine's message buffer. Blob values must already be
// resolved into `blobs` (one entry per column, used only for blob columns).
void packMessage(const std::vector<ColumnInfo>& columns, const unsigned char* message,
    const std::vector<QByteArray>& blobs, std::vector<char>& out);
// Builds a packed row from values (used after an edit that could not be re-read).
void packValues(const std::vector<ColumnInfo>& columns, const QVariantList& values, std::vector<char>& out);

QVariant decode(const std::vector<ColumnInfo>& columns, const char* row, int column);
// One column straight from the engine's message buffer, the value decode() gives for it
// after packMessage(), without packing the rest of the row.
QVariant decodeMessage(const std::vector<ColumnInfo>& columns, const unsigned char* message,
    const std::vector<QByteArray>& blobs, int column);
bool isNull(const char* row, int column);
QByteArrayView span(const char* row, int column);

} // namespace RowCodec
