/*
 * Wraps a prepared Firebird statement that uses ":NAME" parameters. setSql rewrites each parameter
 * to "?" and records its name once per occurrence. prepare, called lazily from execute and open,
 * reads the output metadata into ColumnInfo records and sizes one output buffer. Each run builds
 * an input message typed after the values given, not after the declared parameters. Fetched rows
 * land in that buffer, blob columns are read into m_blobs, and value and packRow decode through
 * RowCodec. Changing the SQL, or the connection's aboutToClose signal, drops the prepared state.
 */
#include "db/statement.h"
#include "platform/whole_number.h"

#include "db/connection.h"
#include "db/fb_api.h"
#include "db/transaction.h"
#include "platform/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>
#include <limits>

using namespace Firebird;

namespace {

// The engine's character set number for UTF-8. It is given to every text parameter built here, and
// it is counted at four bytes per character.
constexpr unsigned kUtf8 = 4;
// Julian day number that ISC date 0 stands for. Subtracting it turns a QDate's Julian day into the
// engine's day count: Julian day 2400011 is stored as 10.
constexpr qint64 kJulianOfIscEpoch = 2400001;

// After ':' a name must start with a letter or underscore, so "::" or ":1" stays plain text. It
// then runs on over letters, digits, '_' and '$'.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// scale here is the engine's own sign: with scale -2 an integer type becomes Decimal, and with
// scale 0 it becomes Integer. BLOB subtype 1 is text, and any type not listed, such as CHAR and
// VARCHAR, falls back to Text.
ColumnInfo::Kind kindOf(unsigned type, int scale, unsigned subType)
{
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scale < 0 ? ColumnInfo::Kind::Decimal : ColumnInfo::Kind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnInfo::Kind::Double;
    case SQL_TYPE_DATE:
        return ColumnInfo::Kind::Date;
    case SQL_TYPE_TIME:
        return ColumnInfo::Kind::Time;
    case SQL_TIMESTAMP:
        return ColumnInfo::Kind::Timestamp;
    case SQL_BOOLEAN:
        return ColumnInfo::Kind::Boolean;
    case SQL_BLOB:
        return subType == 1 ? ColumnInfo::Kind::TextBlob : ColumnInfo::Kind::Blob;
    default:
        return ColumnInfo::Kind::Text;
    }
}

// Bytes one character takes at most in a character set, by the engine's numbers.
unsigned bytesPerCharacter(unsigned charSet)
{
    // Only the low byte of the character set value is compared.
    switch (charSet & 0xFFu) {
    case 3:
        return 3; // UNICODE_FSS
    case kUtf8:
    case 69:
        return 4; // GB18030
    case 5: // SJIS_0208
    case 6: // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68:
        return 2; // CP943C
    default:
        return 1;
    }
}

// length is in bytes, so a 40-byte VARCHAR in set 4 allows 40 / 4 = 10 characters. prepare has
// already flipped the sign of the scale, so scale > 0 means digits after the point. Such columns
// get all-nines mantissa bounds, and integer columns get the full range of their storage type.
// Other types leave the limits untouched.
void describeLimits(ColumnInfo& c, unsigned charSet)
{
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        c.characters = int(c.length / bytesPerCharacter(charSet));
        break;
    case SQL_SHORT:
        c.maxMantissa = c.scale > 0 ? 9'999 : std::numeric_limits<std::int16_t>::max();
        c.minMantissa = c.scale > 0 ? -9'999 : std::numeric_limits<std::int16_t>::min();
        break;
    case SQL_LONG:
        c.maxMantissa = c.scale > 0 ? 999'999'999 : std::numeric_limits<std::int32_t>::max();
        c.minMantissa = c.scale > 0 ? -999'999'999 : std::numeric_limits<std::int32_t>::min();
        break;
    case SQL_INT64:
        c.maxMantissa = c.scale > 0 ? 999'999'999'999'999'999 : std::numeric_limits<std::int64_t>::max();
        c.minMantissa = c.scale > 0 ? -999'999'999'999'999'999 : std::numeric_limits<std::int64_t>::min();
        break;
    default:
        break;
    }
}

// memcpy lets values sit at any offset in the message, aligned or not. The offsets come from the
// same metadata that sized the buffer.
template <typename T> void store(std::vector<unsigned char>& buf, unsigned offset, T v)
{
    std::memcpy(buf.data() + offset, &v, sizeof(T));
}

} // namespace

Statement::Statement(Connection* connection, Transaction* transaction)
    : m_connection(connection)
    , m_transaction(transaction)
{
    // Prepared handles belong to the attachment and must go before it does.
    m_closeConnection = QObject::connect(connection, &Connection::aboutToClose, [this] { unprepare(); });
}

Statement::~Statement()
{
    // The lambda captures this, so it is cut before anything is torn down.
    QObject::disconnect(m_closeConnection);
    // A destructor must not throw, so any failure while freeing is dropped.
    try {
        unprepare();
    } catch (...) {
    }
}

void Statement::setTransaction(Transaction* transaction)
{
    // A cursor opened in the old transaction is closed. The prepared statement itself is kept.
    if (transaction == m_transaction)
        return;
    close();
    m_transaction = transaction;
}

// Quoted text and both kinds of comment are copied unchanged, because the engine still parses
// them. Each name is upper-cased once per occurrence. For example, "a = :id OR b = :Id" becomes "a
// = ? OR b = ?" with occurrences ID, ID. Each branch sets i one short of where it stops, because
// the loop adds one.
QString Statement::parseParams(const QString& sql, QStringList* occurrences)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            // The stop falls before the newline, so the newline is copied as an ordinary character
            // on the next pass.
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u':' && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            if (occurrences)
                occurrences->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += u'?';
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

void Statement::setSql(const QString& sql)
{
    // Setting the same text keeps the prepared handle. A new text unprepares, but m_params is
    // kept, so values set for names that still appear are sent again.
    if (sql == m_sql)
        return;
    unprepare();
    m_sql = sql;
    m_occurrences.clear();
    m_engineSql = parseParams(sql, &m_occurrences);
    m_paramNames.clear();
    // Duplicates are skipped, so names keep the order of their first appearance.
    for (const QString& name : std::as_const(m_occurrences))
        if (!m_paramNames.contains(name))
            m_paramNames.append(name);
}

bool Statement::hasParam(const QString& name) const
{
    return m_paramNames.contains(name.toUpper());
}

void Statement::setParam(const QString& name, const QVariant& value)
{
    // The name is upper-cased to match parseParams. A name the SQL does not use is stored but
    // never sent.
    m_params.insert(name.toUpper(), value);
}

QVariant Statement::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

void Statement::clearParams()
{
    m_params.clear();
}

void Statement::prepare()
{
    // prepare does nothing while a handle exists, so execute and open can call it every time.
    if (m_statement)
        return;
    if (m_sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("Çalıştırılacak bir SQL cümlesi yok."));
    IAttachment* att = m_connection->attachment();
    ITransaction* tr = m_transaction->handle();
    const QByteArray text = m_engineSql.toUtf8();
    fb::Status st;
    fb::call([&] {
        // PREPARE_PREFETCH_METADATA asks for the metadata read below to come with the prepare
        // call.
        m_statement.reset(att->prepare(&st, tr, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
        m_statementType = m_statement->getType(&st);
        m_outMeta.reset(m_statement->getOutputMetadata(&st));
        const unsigned count = m_outMeta->getCount(&st);
        m_columns.clear();
        m_columns.reserve(count);
        m_hasBlobColumns = false;
        for (unsigned i = 0; i < count; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(m_outMeta->getAlias(&st, i));
            // An empty alias falls back to the field name.
            if (c.name.isEmpty())
                c.name = QString::fromUtf8(m_outMeta->getField(&st, i));
            c.relation = QString::fromUtf8(m_outMeta->getRelation(&st, i));
            c.field = QString::fromUtf8(m_outMeta->getField(&st, i));
            // Clearing the low bit, which marks a nullable column, lets the type compare with the
            // SQL_* constants.
            c.type = m_outMeta->getType(&st, i) & ~1u;
            // The engine gives digits after the point as a negative scale. It is stored here as a
            // positive count, and negated back for kindOf.
            c.scale = -m_outMeta->getScale(&st, i);
            c.length = m_outMeta->getLength(&st, i);
            c.offset = m_outMeta->getOffset(&st, i);
            c.nullOffset = m_outMeta->getNullOffset(&st, i);
            c.kind = kindOf(c.type, -c.scale, unsigned(m_outMeta->getSubType(&st, i)));
            c.fixedText = c.type == SQL_TEXT;
            describeLimits(c, m_outMeta->getCharSet(&st, i));
            m_hasBlobColumns |= c.type == SQL_BLOB;
            m_columns.push_back(c);
        }
        // One output buffer per prepare receives every row; it holds one blob slot per column.
        m_outBuffer.assign(m_outMeta->getMessageLength(&st), 0);
        m_blobs.assign(count, QByteArray());
    });
}

void Statement::unprepare()
{
    // The cursor is closed before the statement that opened it is freed. Clearing m_hasRow makes
    // value() return invalid values.
    close();
    m_outMeta.reset();
    m_statement.endQuietly([](IStatement* statement) {
        fb::Status st;
        statement->free(&st);
    });
    m_hasRow = false;
}

// Returns an empty handle when the SQL has no parameters, and the callers then pass no buffer.
// Otherwise it makes two passes. The first picks a type and length for each occurrence and builds
// metadata. The second fills the buffer at that metadata's offsets. texts carries the UTF-8 or raw
// bytes between the two passes.
fb::Handle<IMessageMetadata> Statement::buildInput(std::vector<unsigned char>& buffer)
{
    fb::Handle<IMessageMetadata> meta;
    const unsigned count = unsigned(m_occurrences.size());
    if (count == 0)
        return meta;
    fb::Status st;
    fb::Handle<IMessageMetadata> declared(fb::call([&] { return m_statement->getInputMetadata(&st); }));
    std::vector<QByteArray> texts(count);
    try {
        fb::Handle<IMetadataBuilder> builder(fb::master()->getMetadataBuilder(&st, count));
        for (unsigned i = 0; i < count; ++i) {
            // Values are looked up per occurrence, so a name used twice is sent twice. An unset
            // name gives an invalid QVariant and goes as NULL.
            const QVariant v = m_params.value(m_occurrences[qsizetype(i)]);
            const unsigned declaredType = declared->getType(&st, i) & ~1u;
            unsigned type = SQL_VARYING;
            int scale = 0;
            unsigned length = 1;
            unsigned charSet = kUtf8;
            int subType = 0;
            const bool isNull
                = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            // A NULL takes the declared type, scale, length and character set; only its null
            // indicator is written later.
            if (isNull) {
                type = declaredType;
                scale = declared->getScale(&st, i);
                length = declared->getLength(&st, i);
                charSet = declared->getCharSet(&st, i);
                subType = declared->getSubType(&st, i);
            } else if (declaredType == SQL_BLOB) {
                type = SQL_BLOB;
                length = sizeof(ISC_QUAD);
                subType = declared->getSubType(&st, i);
                charSet = declared->getCharSet(&st, i);
                texts[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
            } else if (v.metaType() == QMetaType::fromType<Decimal>()) {
                type = SQL_INT64;
                scale = -v.value<Decimal>().scale();
                length = 8;
            } else if (isWholeNumberType(v.typeId())) {
                type = SQL_INT64;
                length = 8;
            } else {
                switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                    type = SQL_DOUBLE;
                    length = 8;
                    break;
                case QMetaType::Bool:
                    type = SQL_BOOLEAN;
                    length = 1;
                    break;
                case QMetaType::QDate:
                    type = SQL_TYPE_DATE;
                    length = 4;
                    break;
                case QMetaType::QTime:
                    type = SQL_TYPE_TIME;
                    length = 4;
                    break;
                case QMetaType::QDateTime:
                    type = SQL_TIMESTAMP;
                    length = 8;
                    break;
                default:
                    // Text goes as VARYING UTF-8 whose length is the byte count, never below 1. So
                    // "Ğ" has length 2.
                    texts[i] = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                    length = unsigned(std::max<qsizetype>(1, texts[i].size()));
                    break;
                }
            }
            // Every parameter is marked nullable, so the null indicator written below is honoured.
            builder->setType(&st, i, type | 1u);
            builder->setLength(&st, i, length);
            builder->setScale(&st, i, scale);
            builder->setCharSet(&st, i, charSet);
            builder->setSubType(&st, i, subType);
        }
        meta.reset(builder->getMetadata(&st));
        // The builder and the declared metadata are not needed once the final metadata exists.
        builder.reset();
        declared.reset();

        IMessageMetadata* m = meta.get();
        buffer.assign(m->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const QVariant v = m_params.value(m_occurrences[qsizetype(i)]);
            const unsigned off = m->getOffset(&st, i);
            const unsigned nullOff = m->getNullOffset(&st, i);
            const unsigned type = m->getType(&st, i) & ~1u;
            const bool isNull
                = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            // -1 marks NULL and 0 marks a present value. Every parameter gets one of the two.
            store<short>(buffer, nullOff, isNull ? -1 : 0);
            if (isNull)
                continue;
            switch (type) {
            case SQL_INT64:
                if (v.metaType() == QMetaType::fromType<Decimal>())
                    store<std::int64_t>(buffer, off, v.value<Decimal>().mantissa());
                else
                    store<std::int64_t>(buffer, off, v.toLongLong());
                break;
            case SQL_DOUBLE:
                store<double>(buffer, off, v.toDouble());
                break;
            case SQL_BOOLEAN:
                buffer[off] = v.toBool() ? 1 : 0;
                break;
            case SQL_TYPE_DATE:
                store<ISC_DATE>(buffer, off, ISC_DATE(v.toDate().toJulianDay() - kJulianOfIscEpoch));
                break;
            case SQL_TYPE_TIME:
                // Milliseconds times ten: 1,500 ms is stored as 15,000.
                store<ISC_TIME>(buffer, off, ISC_TIME(v.toTime().msecsSinceStartOfDay()) * 10u);
                break;
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianOfIscEpoch);
                ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10u;
                store<ISC_TIMESTAMP>(buffer, off, ts);
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id {};
                fb::Handle<IBlob> blob(
                    m_connection->attachment()->createBlob(&st, m_transaction->handle(), &id, 0, nullptr));
                const QByteArray& data = texts[i];
                // Data goes in segments of at most 32000 bytes, so 70000 bytes go as 32000, 32000
                // and 6000. Empty data writes no segment but still makes a blob, not a NULL.
                for (qsizetype pos = 0; pos < data.size(); pos += 32000) {
                    const qsizetype chunk = std::min<qsizetype>(32000, data.size() - pos);
                    blob->putSegment(&st, unsigned(chunk), data.constData() + pos);
                }
                blob->close(&st);
                blob.ended();
                store<ISC_QUAD>(buffer, off, id);
                break;
            }
            default: {
                const QByteArray& data = texts[i];
                // VARYING layout: a 2-byte length, then the bytes themselves.
                store<std::uint16_t>(buffer, off, std::uint16_t(data.size()));
                std::memcpy(buffer.data() + off + 2, data.constData(), size_t(data.size()));
                break;
            }
            }
        }
    } catch (const FbException& e) {
        fb::rethrow(e);
    }
    return meta;
}

// For a statement with a cursor, only the first row is fetched, and the cursor is closed at once.
// Use open and fetch to read more rows. Without a cursor, any output columns are written straight
// into the output buffer, and m_hasRow is set whenever there are output columns.
void Statement::execute()
{
    prepare();
    close();
    fb::Status st;
    std::vector<unsigned char> input;
    const fb::Handle<IMessageMetadata> inMeta = buildInput(input);
    // A null pointer tells the engine there is no input message.
    unsigned char* in = inMeta ? input.data() : nullptr;
    ITransaction* tr = m_transaction->handle();
    const bool hasCursor = fb::call([&] { return (m_statement->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0; });
    try {
        if (hasCursor) {
            m_cursor.reset(m_statement->openCursor(&st, tr, inMeta.get(), in, m_outMeta.get(), 0));
            m_hasRow = m_cursor->fetchNext(&st, m_outBuffer.data()) == IStatus::RESULT_OK;
            if (m_hasRow && m_hasBlobColumns)
                readBlobs();
            m_cursor->close(&st);
            m_cursor.ended();
        } else {
            const bool hasOutput = !m_columns.empty();
            m_statement->execute(&st, tr, inMeta.get(), in, hasOutput ? m_outMeta.get() : nullptr,
                hasOutput ? m_outBuffer.data() : nullptr);
            m_hasRow = hasOutput;
            if (m_hasRow && m_hasBlobColumns)
                readBlobs();
        }
    } catch (...) {
        // On any failure the cursor and row are dropped. An FbException is rethrown through
        // fb::rethrow, and any other exception propagates unchanged.
        m_cursor.reset();
        m_hasRow = false;
        try {
            throw;
        } catch (const FbException& e) {
            fb::rethrow(e);
        }
    }
}

void Statement::open()
{
    prepare();
    close();
    fb::Status st;
    std::vector<unsigned char> input;
    const fb::Handle<IMessageMetadata> inMeta = buildInput(input);
    ITransaction* tr = m_transaction->handle();
    fb::call([&] {
        m_cursor.reset(
            m_statement->openCursor(&st, tr, inMeta.get(), inMeta ? input.data() : nullptr, m_outMeta.get(), 0));
    });
    m_hasRow = false;
}

bool Statement::fetch()
{
    // Without an open cursor, fetch returns false. At the end of the data it also returns false,
    // but the cursor stays open until close().
    if (!m_cursor)
        return false;
    fb::Status st;
    m_hasRow = fb::call([&] { return m_cursor->fetchNext(&st, m_outBuffer.data()) == IStatus::RESULT_OK; });
    if (m_hasRow && m_hasBlobColumns) {
        try {
            readBlobs();
        } catch (...) {
            // If the blobs fail to load, the row is cleared so that no half-read row can be seen.
            m_hasRow = false;
            throw;
        }
    }
    return m_hasRow;
}

void Statement::close()
{
    // Doing nothing without a cursor lets execute, open and unprepare call it freely.
    m_cursor.endQuietly([](IResultSet* cursor) {
        fb::Status st;
        cursor->close(&st);
    });
}

// Runs for every fetched row, in the statement's transaction. Each blob slot is cleared first, so
// a NULL blob reads as an empty QByteArray. The rest is read in 16384-byte pieces until getSegment
// returns neither OK nor SEGMENT.
void Statement::readBlobs()
{
    fb::Status st;
    IAttachment* att = m_connection->attachment();
    ITransaction* tr = m_transaction->handle();
    fb::call([&] {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const ColumnInfo& c = m_columns[i];
            if (c.type != SQL_BLOB)
                continue;
            m_blobs[i].clear();
            // A non-zero null indicator means the column is NULL for this row.
            if (*reinterpret_cast<const short*>(m_outBuffer.data() + c.nullOffset) != 0)
                continue;
            ISC_QUAD id;
            std::memcpy(&id, m_outBuffer.data() + c.offset, sizeof(id));
            fb::Handle<IBlob> blob(att->openBlob(&st, tr, &id, 0, nullptr));
            char chunk[16384];
            for (;;) {
                unsigned got = 0;
                const int rc = blob->getSegment(&st, sizeof(chunk), chunk, &got);
                if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                    m_blobs[i].append(chunk, qsizetype(got));
                else
                    break;
            }
            blob->close(&st);
            blob.ended();
        }
    });
}

int Statement::columnIndex(const QString& name) const
{
    // The first match wins, ignoring case. With no match it returns -1, which value() turns into
    // an invalid QVariant.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant Statement::value(int column) const
{
    // With no current row, or a column out of range, value() gives an invalid QVariant.
    if (!m_hasRow || column < 0 || column >= int(m_columns.size()))
        return QVariant();
    return RowCodec::decodeMessage(m_columns, m_outBuffer.data(), m_blobs, column);
}

QVariant Statement::value(const QString& name) const
{
    return value(columnIndex(name));
}

void Statement::packRow(std::vector<char>& out)
{
    RowCodec::packMessage(m_columns, m_outBuffer.data(), m_blobs, out);
}

int Statement::rowsAffected() const
{
    // Before prepare, there is nothing to count.
    if (!m_statement)
        return 0;
    fb::Status st;
    return int(fb::call([&] { return m_statement->getAffectedRecords(&st); }));
}

QVariant Statement::singleValue(
    Connection* connection, Transaction* transaction, const QString& sql, const QVariantHash& params)
{
    // A throwaway statement: prepared, run once and freed when the call returns. Only the first
    // row's first column is read.
    Statement s(connection, transaction);
    s.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        s.setParam(it.key(), it.value());
    s.execute();
    return s.hasRow() ? s.value(0) : QVariant();
}
