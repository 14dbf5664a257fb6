/*
 * Keeps the rows of one select in memory as packed byte rows, with each column decoded on demand
 * through RowCodec and the column list m_columns. A filter builds m_view, a list of data-row
 * indexes, and whenever a filter is set every row number means a position in that view. Editing
 * happens in a value buffer (m_buffer, with m_original for the "OLD_" parameters) while in Edit or
 * Insert state. post() writes it through the insert or update statement and then stores the row
 * from RETURNING output, from a refresh re-read, or from the buffer as typed. Any move first posts
 * a pending edit through checkBrowseMode and emits beforeScroll, which detail sets linked by
 * setMaster also use to post. A Field is only a dataset pointer and a column index, so it always
 * reads the dataset's current row.
 */
#include "db/dataset.h"

#include <optional>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/format_settings.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// An invalid QVariant and a valid but null one are both treated as null, so callers need not tell
// "no value" apart from a database NULL.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Integer types convert exactly through fromInt. A double goes through its text with ten decimals,
// so 0.1 is parsed from "0.1000000000" and not from its binary expansion. Strings are parsed, and
// every other type gives nullopt.
std::optional<Decimal> toDecimal(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return Decimal::fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromString(QString::number(v.toDouble(), 'f', 10));
    case QMetaType::QString:
        return Decimal::fromString(v.toString());
    default:
        return std::nullopt;
    }
}

// Two nulls are equal, and a null never equals a non-null. Only a's type picks the comparison: a
// numeric a compares both sides as Decimal and is false when b does not convert, a text a compares
// b's text, and anything else uses QVariant equality.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    const bool aNumber = a.metaType() == QMetaType::fromType<Decimal>() || a.typeId() == QMetaType::Int
        || a.typeId() == QMetaType::LongLong || a.typeId() == QMetaType::Double;
    if (aNumber) {
        const auto x = toDecimal(a);
        const auto y = toDecimal(b);
        return x && y && *x == *y;
    }
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// Table and generator names are spliced into SQL text (see nextGeneratorValue), so only a letter
// followed by letters, digits, '_' or '$' is accepted.
bool validIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

} // namespace

// ---------------------------------------------------------------- Field

QString Field::name() const
{
    // The name is looked up again on each call, so it follows the dataset's current column list.
    return m_dataSet->fieldName(m_column);
}

QVariant Field::value() const
{
    // Reads the dataset's current row, which in Edit or Insert state is the pending buffer.
    return m_dataSet->value(m_column);
}

bool Field::isNull() const
{
    return isNullValue(value());
}

QString Field::asString() const
{
    // Uses the global formatting without the column's display format; displayText() applies that
    // format.
    return FormatSettings::global().valueToText(value());
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

qint64 Field::asLargeInt() const
{
    // A null gives 0. A Decimal is rescaled to scale 0 and its mantissa taken. Text is trimmed and
    // must parse as a whole integer, otherwise a DbError names the field and the value.
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().rescaled(0).mantissa();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(
                QStringLiteral("\"%1\" alanındaki \"%2\" değeri bir tam sayı değil.").arg(name(), v.toString()));
        return n;
    }
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0.0;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    return v.toDouble();
}

Decimal Field::asDecimal() const
{
    // A null gives a default Decimal, and a value that toDecimal cannot convert throws a DbError
    // naming the field.
    const QVariant v = value();
    if (isNullValue(v))
        return Decimal();
    if (const auto d = toDecimal(v))
        return *d;
    throw DbError(QStringLiteral("\"%1\" alanındaki \"%2\" değeri bir sayı değil.").arg(name(), v.toString()));
}

QDate Field::asDate() const
{
    const QVariant v = value();
    // A date-time column yields its date part; any other type goes through QVariant's own
    // conversion.
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QTime Field::asTime() const
{
    const QVariant v = value();
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
}

QString Field::displayText() const
{
    // Uses the dataset's display format for this column, at the dataset's current row.
    return m_dataSet->displayText(m_dataSet->recNo(), m_column);
}

void Field::setValue(const QVariant& value)
{
    // Goes through the dataset, so a set in Browse state switches to Edit first.
    m_dataSet->setValue(m_column, value);
}

// ---------------------------------------------------------------- DataSet: set-up

DataSet::DataSet(const QString& name, QObject* parent)
    : QObject(parent)
{
    // The object name appears in every error message this class throws.
    setObjectName(name);
}

DataSet::~DataSet() = default;

void DataSet::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    // Rows read through the old connection are dropped before the switch.
    close();
    disconnect(m_connectionClosing);
    if (connection)
        m_connectionClosing = connect(connection, &Connection::beforeClose, this, &DataSet::onConnectionClosing);
    // Every cached statement was made for the old connection, so all are discarded and recreated
    // lazily by statement(); the defaults are reloaded for the same reason.
    m_select.reset();
    m_refresh.reset();
    m_insert.reset();
    m_update.reset();
    m_delete.reset();
    m_defaults.reset();
    m_generatorValue.reset();
    m_defaultsLoaded = false;
    m_connection = connection;
}

void DataSet::setTransaction(Transaction* transaction)
{
    m_transaction = transaction;
    // Statements already made keep working, now under the new transaction.
    for (auto* slot : { &m_select, &m_refresh, &m_insert, &m_update, &m_delete, &m_defaults, &m_generatorValue })
        if (*slot)
            (*slot)->setTransaction(transaction);
    // With no connection yet, the transaction's own connection is adopted. setConnection then
    // resets slots that were only just updated.
    if (!m_connection && transaction)
        setConnection(transaction->connection());
}

void DataSet::setSelectSql(const QString& sql)
{
    if (sql == m_selectSql)
        return;
    close();
    // Master parameter names are cleared so fetchAll rediscovers them from the new SQL.
    m_selectSql = sql;
    m_masterParams.clear();
    // Column positions of the defaults belong to the old select.
    m_defaultsLoaded = false;
    m_defaults.reset();
}

void DataSet::setAutoUpdate(const QString& table, const QString& keyField, const QString& generator)
{
    // An empty name is allowed and means no table or no generator.
    if ((!table.isEmpty() && !validIdentifier(table)) || (!generator.isEmpty() && !validIdentifier(generator)))
        throw DbError(QStringLiteral("Geçersiz tablo ya da üreteç adı."));
    // Uppercased so they match m_columnIndex keys and the names stored in the system tables.
    m_updateTable = table.toUpper();
    m_keyField = keyField.toUpper();
    m_generator = generator.toUpper();
    // Defaults are per table, so they are read again on the next insert.
    m_defaultsLoaded = false;
}

void DataSet::setMaster(DataSet* master, bool rereadMaster)
{
    // Drops every link to the previous master before linking the new one.
    for (const auto& c : std::as_const(m_masterConnections))
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
    m_rereadMaster = rereadMaster;
    m_masterParams.clear();
    if (!master)
        return;
    // Before the master moves, the detail posts its pending edit. When a master insert is
    // cancelled, the detail's pending edit is cancelled too. A change of the master's current row,
    // or a reset, refetches the detail. A row change counts only when it is the master's current
    // row, for example a post on the master.
    m_masterConnections << connect(master, &DataSet::beforeScroll, this, &DataSet::checkBrowseMode)
                        << connect(master, &DataSet::insertCancelling, this, &DataSet::cancelUpdates)
                        << connect(master, &DataSet::currentChanged, this, &DataSet::onMasterChanged)
                        << connect(master, &DataSet::reset, this, &DataSet::onMasterChanged)
                        << connect(master, &DataSet::rowChanged, this, [this](int row) {
                               if (row == m_master->recNo())
                                   onMasterChanged();
                           });
}

void DataSet::setParam(const QString& name, const QVariant& value)
{
    // Parameter names are stored uppercased, so setParam("id") and param("ID") meet.
    m_params.insert(name.toUpper(), value);
}

QVariant DataSet::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

void DataSet::setDisplayFormat(const QString& field, const QString& format)
{
    // Keyed by uppercased field name, as formatValue looks it up.
    m_displayFormats.insert(field.toUpper(), format);
}

QString DataSet::displayFormat(const QString& field) const
{
    return m_displayFormats.value(field.toUpper());
}

// ---------------------------------------------------------------- open and close

Statement& DataSet::statement(std::unique_ptr<Statement>& slot, const QString& sql, const char* what)
{
    // Throws when the SQL is blank or there is no connection or transaction. Each slot holds one
    // Statement made on first use and reused afterwards; its SQL is set again on every call.
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("%1 veri kümesinin %2 cümlesi yok.").arg(objectName(), QLatin1String(what)));
    if (!m_connection || !m_transaction)
        throw DbError(QStringLiteral("%1 veri kümesinin bağlantısı ya da işlemi yok.").arg(objectName()));
    if (!slot)
        slot = std::make_unique<Statement>(m_connection, m_transaction);
    slot->setSql(sql);
    return *slot;
}

// Gives one value per master parameter, in m_masterParams order. An entry is null when the master
// is inactive, has no current row, or lacks that field. onMasterChanged compares the result with
// the values used by the last fetch.
QVariantList DataSet::masterLinkValues() const
{
    QVariantList values;
    if (!m_master)
        return values;
    const bool hasRow = m_master->isActive() && m_master->recNo() >= 0;
    for (const QString& p : m_masterParams) {
        const int c = m_master->fieldIndex(p);
        values << (hasRow && c >= 0 ? m_master->value(c) : QVariant());
    }
    return values;
}

// A parameter gets its value from the first source that has it. With preferMaster that is the
// master's current row. Next come OLD_x from oldValues, then x from values (both by this set's
// column index), then the master, and finally explicit setParam values. An unknown name binds an
// invalid, that is null, QVariant. For example, in an update ":OLD_ID" takes the original ID and
// ":ID" the edited one.
void DataSet::bindParams(Statement& st, const QVariantList* values, const QVariantList* oldValues, bool preferMaster)
{
    st.clearParams();
    for (const QString& name : st.paramNames()) {
        QVariant v;
        bool found = false;
        // In a select or refresh, ":id" of a detail means the master's key, not the row's own.
        if (preferMaster && m_master && m_masterParams.contains(name)) {
            const int c = m_master->fieldIndex(name);
            v = c >= 0 && m_master->isActive() && m_master->recNo() >= 0 ? m_master->value(c) : QVariant();
            found = true;
        }
        if (!found && values) {
            // An "OLD_" name only resolves when the rest is a column of this set; otherwise the
            // full name is tried as a column below.
            if (name.startsWith(QLatin1String("OLD_"))) {
                const int c = fieldIndex(name.mid(4));
                if (c >= 0 && oldValues) {
                    v = (*oldValues)[c];
                    found = true;
                }
            }
            if (!found) {
                const int c = fieldIndex(name);
                if (c >= 0) {
                    v = (*values)[c];
                    found = true;
                }
            }
        }
        // Without preferMaster, a row column of the same name has already won over the master's
        // value.
        if (!found && m_master && m_masterParams.contains(name)) {
            const int c = m_master->fieldIndex(name);
            v = c >= 0 && m_master->isActive() && m_master->recNo() >= 0 ? m_master->value(c) : QVariant();
            found = true;
        }
        if (!found)
            v = m_params.value(name);
        st.setParam(name, v);
    }
}

void DataSet::fetchAll(bool notify)
{
    Statement& st = statement(m_select, m_selectSql, "select");
    st.prepare();
    // Discovery runs only once per select SQL. A parameter counts as a master link when the master
    // has a field of that name, or for every parameter while the master is inactive and its
    // columns are unknown, unless setParam gave it explicitly.
    if (m_master && m_masterParams.isEmpty()) {
        for (const QString& p : st.paramNames())
            if (m_master->fieldIndex(p) >= 0 || !m_master->isActive())
                if (!m_params.contains(p))
                    m_masterParams << p;
    }
    bindParams(st, nullptr, nullptr);
    // Records the link values actually bound, so a master move that keeps them the same causes no
    // refetch.
    m_masterLinkUsed = masterLinkValues();

    if (notify) {
        Q_EMIT beforeScroll();
        notifyViews(&DataSet::aboutToReset);
    }
    // Old rows go before the select runs, so a failed select leaves the set empty and inactive.
    m_rows.clear();
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    try {
        st.open();
        m_columns = st.columns();
        m_columnIndex.clear();
        // With two columns of one name, the name means the first, as the select lists them.
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (!m_columnIndex.contains(m_columns[i].name.toUpper()))
                m_columnIndex.insert(m_columns[i].name.toUpper(), int(i));
        // One buffer is reused for every fetched row and copied into m_rows on append.
        std::vector<char> packed;
        packed.reserve(1024);
        // Reads the whole result now, so later navigation never goes back to the server.
        while (st.fetch()) {
            st.packRow(packed);
            m_rows.append(packed);
        }
        st.close();
    } catch (const DbError&) {
        m_rows.clear();
        m_state = State::Inactive;
        m_current = -1;
        rebuildView();
        if (notify)
            notifyViews(&DataSet::reset);
        throw;
    }
    // The current filter is applied again to the new rows.
    rebuildView();
    m_current = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
    m_state = State::Browse;
    if (notify)
        notifyViews(&DataSet::reset);
}

void DataSet::open()
{
    // Opening an active set does nothing; use fullRefresh to reread it.
    if (isActive())
        return;
    fetchAll(true);
    notifyViews(&DataSet::stateChanged);
    notifyViews(&DataSet::currentChanged);
}

void DataSet::close()
{
    if (!isActive())
        return;
    // A pending edit buffer is discarded here, not posted. beforeScroll still lets detail sets
    // post theirs.
    Q_EMIT beforeScroll();
    notifyViews(&DataSet::aboutToReset);
    m_rows.clear();
    m_view.clear();
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    notifyViews(&DataSet::reset);
    notifyViews(&DataSet::stateChanged);
    notifyViews(&DataSet::currentChanged);
}

// ---------------------------------------------------------------- values

int DataSet::fieldIndex(const QString& name) const
{
    // Case-insensitive. Gives -1 for an unknown name, which requireColumn turns into an error.
    return m_columnIndex.value(name.toUpper(), -1);
}

QString DataSet::fieldName(int column) const
{
    return column >= 0 && column < fieldCount() ? m_columns[size_t(column)].name : QString();
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const ColumnInfo& c : m_columns)
        names << c.name;
    return names;
}

void DataSet::requireActive(const char* operation) const
{
    // Throws a DbError naming the set and the operation that needed it open.
    if (!isActive())
        throw DbError(QStringLiteral("%1 veri kümesi açık değil (%2).").arg(objectName(), QLatin1String(operation)));
}

void DataSet::requireColumn(int column, const QString& name) const
{
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("%1 veri kümesinde \"%2\" alanı yok.").arg(objectName(), name));
}

// Throws for an unknown name. The Field keeps only the column index, so it stays valid while the
// select's columns stay the same.
Field DataSet::field(const QString& name)
{
    const int c = fieldIndex(name);
    requireColumn(c, name);
    return Field(this, c);
}

QVariant DataSet::decodeValue(int row, int column) const
{
    // The row being edited or inserted reads from the buffer; every other row is decoded from its
    // packed bytes.
    if ((m_state == State::Edit || m_state == State::Insert) && row == m_current)
        return m_buffer.value(column);
    const char* data = rowData(row);
    return data ? RowCodec::decode(m_columns, data, column) : QVariant();
}

QVariant DataSet::value(int column) const
{
    // Unlike the name overloads, an out-of-range column or no current row gives an invalid
    // QVariant instead of throwing.
    if (!isActive() || m_current < 0)
        return QVariant();
    if (column < 0 || column >= fieldCount())
        return QVariant();
    return decodeValue(m_current, column);
}

QVariant DataSet::value(const QString& name) const
{
    const int c = fieldIndex(name);
    requireColumn(c, name);
    return value(c);
}

QVariant DataSet::value(int row, int column) const
{
    // Row is a view position when a filter is set.
    if (!isActive() || row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    return decodeValue(row, column);
}

QString DataSet::formatValue(const QVariant& v, int column) const
{
    // The display format is found by the column's uppercased name; an unset one gives an empty
    // format.
    return FormatSettings::global().valueToText(v, m_displayFormats.value(m_columns[size_t(column)].name.toUpper()));
}

QString DataSet::displayText(int row, int column) const
{
    return formatValue(value(row, column), column);
}

QString DataSet::displayText(const QString& name) const
{
    const int c = fieldIndex(name);
    requireColumn(c, name);
    return displayText(m_current, c);
}

void DataSet::setValue(int column, const QVariant& value)
{
    // Setting a value in Browse state starts an edit, and on an empty set edit() appends a new
    // row.
    requireActive("setValue");
    requireColumn(column, QString::number(column));
    if (m_state == State::Browse)
        edit();
    QVariant v = value;
    // Empty text is stored as null.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    m_buffer[column] = v;
    // Marks the buffer as changed, so post() runs the update statement.
    m_modified = true;
    notifyViews(&DataSet::rowChanged, m_current);
}

void DataSet::setValue(const QString& name, const QVariant& value)
{
    const int c = fieldIndex(name);
    requireColumn(c, name);
    setValue(c, value);
}

// ---------------------------------------------------------------- navigation

int DataSet::recordCount() const
{
    // With a filter, only the rows in the view count.
    return m_filtered ? int(m_view.size()) : m_rows.count();
}

void DataSet::checkBrowseMode()
{
    // Navigation calls this before moving, so a post that throws leaves the cursor where it was.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void DataSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    notifyViews(&DataSet::stateChanged);
}

void DataSet::moveTo(int row)
{
    // Moving to the current row emits nothing, so detail sets are not posted or refetched.
    if (row == m_current)
        return;
    Q_EMIT beforeScroll();
    m_current = row;
    notifyViews(&DataSet::currentChanged);
}

void DataSet::setRecNo(int row)
{
    requireActive("setRecNo");
    // Out-of-range rows and the current row are ignored silently.
    if (row < 0 || row >= recordCount() || row == m_current)
        return;
    checkBrowseMode();
    m_bof = m_eof = false;
    moveTo(row);
}

void DataSet::first()
{
    requireActive("first");
    checkBrowseMode();
    // On an empty set both flags end true and the current row is -1.
    m_bof = true;
    m_eof = recordCount() == 0;
    moveTo(recordCount() > 0 ? 0 : -1);
}

void DataSet::next()
{
    requireActive("next");
    checkBrowseMode();
    m_bof = false;
    // At the last row, next() sets eof without moving, which ends a "while (!eof()) { ...; next();
    // }" loop after the last row.
    if (m_current + 1 < recordCount())
        moveTo(m_current + 1);
    else
        m_eof = true;
}

void DataSet::prior()
{
    requireActive("prior");
    checkBrowseMode();
    m_eof = false;
    // At the first row, prior() sets bof without moving.
    if (m_current > 0)
        moveTo(m_current - 1);
    else
        m_bof = true;
}

void DataSet::last()
{
    requireActive("last");
    checkBrowseMode();
    m_eof = true;
    m_bof = recordCount() == 0;
    // An empty set moves to -1.
    moveTo(recordCount() - 1);
}

bool DataSet::eof() const
{
    // An inactive or empty set reports both eof and bof.
    return !isActive() || m_eof || recordCount() == 0;
}

bool DataSet::bof() const
{
    return !isActive() || m_bof || recordCount() == 0;
}

bool DataSet::locate(const QString& name, const QVariant& value)
{
    requireActive("locate");
    const int c = fieldIndex(name);
    requireColumn(c, name);
    checkBrowseMode();
    const int n = recordCount();
    for (int row = 0; row < n; ++row) {
        if (sameValue(RowCodec::decode(m_columns, rowData(row), c), value)) {
            m_bof = m_eof = false;
            moveTo(row);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- editing

QVariant DataSet::nextGeneratorValue()
{
    // Prepared once and kept: a batch of new rows draws many values.
    Statement& st = statement(
        m_generatorValue, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(m_generator), "generator");
    // GEN_ID increments the generator outside transaction control, so a value drawn for a row that
    // is later cancelled is not given back.
    st.execute();
    return st.value(0);
}

void DataSet::applyDefaults()
{
    // Only a set with an update table has defaults.
    if (m_updateTable.isEmpty())
        return;
    // Defaults are read once from the system tables, preferring a column's own default to its
    // domain's. Only columns present in the select are kept, and m_defaultColumns[i] pairs with
    // output column i of the combined statement.
    if (!m_defaultsLoaded) {
        m_defaultColumns.clear();
        m_defaults.reset();
        // The defaults come from the database's own declarations, never from user input.
        Statement meta(m_connection, m_transaction);
        meta.setSql(
            QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
                           "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                           "WHERE RF.RDB$RELATION_NAME = :T "
                           "AND COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) IS NOT NULL "
                           "ORDER BY RF.RDB$FIELD_POSITION"));
        meta.setParam(QStringLiteral("T"), m_updateTable);
        meta.open();
        QStringList expressions;
        while (meta.fetch()) {
            const int c = fieldIndex(meta.value(0).toString());
            if (c < 0)
                continue;
            QString source = meta.value(1).toString().trimmed();
            static const QRegularExpression prefix(
                QStringLiteral("^DEFAULT\\s+"), QRegularExpression::CaseInsensitiveOption);
            // The stored source begins with the DEFAULT keyword; only the expression after it goes
            // into the select list.
            source.remove(prefix);
            m_defaultColumns << c;
            expressions << source;
        }
        meta.close();
        if (!expressions.isEmpty()) {
            m_defaults = std::make_unique<Statement>(m_connection, m_transaction);
            // All expressions are evaluated in one select against the one-row RDB$DATABASE, so
            // defaults such as CURRENT_DATE take the server's values.
            m_defaults->setSql(QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", "))
                + QStringLiteral(" FROM RDB$DATABASE"));
        }
        m_defaultsLoaded = true;
    }
    if (!m_defaults)
        return;
    m_defaults->execute();
    for (int i = 0; i < m_defaultColumns.size(); ++i)
        m_buffer[m_defaultColumns[i]] = m_defaults->value(i);
}

void DataSet::insertAt(int row)
{
    requireActive("insert");
    checkBrowseMode();
    QVariantList buffer;
    // The new buffer starts with one null per column; defaults and the generated key then fill
    // their columns.
    for (int i = 0; i < fieldCount(); ++i)
        buffer << QVariant();
    m_buffer = buffer;
    applyDefaults();
    if (!m_generator.isEmpty()) {
        const int key = fieldIndex(m_keyField);
        if (key >= 0)
            m_buffer[key] = nextGeneratorValue();
    }
    // The original copy starts equal to the buffer, so "OLD_" parameters of the insert see the
    // initial values.
    m_original = m_buffer;
    m_modified = false;

    Q_EMIT beforeScroll();
    notifyViews(&DataSet::aboutToInsertRow, row);
    // Under a filter, the empty row goes into m_rows just before the data row shown at that view
    // position, or at the end. Later data indexes move up by one. For example, view [0,3,5] with
    // an insert at view row 1 gives dataRow 3 and the view [0,3,4,6]. The new row is shown
    // whatever the filter says.
    if (m_filtered) {
        const int dataRow = row < int(m_view.size()) ? m_view[size_t(row)] : m_rows.count();
        m_rows.insertEmpty(dataRow);
        for (int& v : m_view)
            if (v >= dataRow)
                ++v;
        m_view.insert(m_view.begin() + row, dataRow);
    } else {
        m_rows.insertEmpty(row);
    }
    m_current = row;
    m_bof = m_eof = false;
    m_state = State::Insert;
    notifyViews(&DataSet::rowInserted, row);
    notifyViews(&DataSet::stateChanged);
    notifyViews(&DataSet::currentChanged);
}

void DataSet::insert()
{
    requireActive("insert");
    checkBrowseMode();
    // Inserts at the current position, or at the top when there is no current row.
    insertAt(m_current < 0 ? 0 : m_current);
}

void DataSet::append()
{
    requireActive("append");
    checkBrowseMode();
    insertAt(recordCount());
}

void DataSet::edit()
{
    requireActive("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Editing an empty set appends a new row instead.
    if (recordCount() == 0) {
        append();
        return;
    }
    m_buffer.clear();
    // The stored values are copied twice: as the buffer to edit and as the originals for "OLD_"
    // parameters.
    for (int c = 0; c < fieldCount(); ++c)
        m_buffer << RowCodec::decode(m_columns, rowData(m_current), c);
    m_original = m_buffer;
    m_modified = false;
    setState(State::Edit);
}

bool DataSet::rereadRow(const QVariantList* values, const QVariantList& keyValues, std::vector<char>& packed)
{
    // Gives false when there is no refresh SQL or the row is no longer found, and the caller
    // decides what that means.
    if (m_refreshSql.trimmed().isEmpty())
        return false;
    Statement& st = statement(m_refresh, m_refreshSql, "refresh");
    // Master values win for the refresh's parameters, and keyValues serve as the "OLD_" values.
    bindParams(st, values, &keyValues, true);
    st.execute();
    if (!st.hasRow())
        return false;
    // The packed layout must match m_columns, so a different column count is an error, not a
    // silent mismatch.
    if (st.columnCount() != fieldCount())
        throw DbError(
            QStringLiteral("%1 veri kümesinin yenileme cümlesi seçimle aynı alanları vermiyor.").arg(objectName()));
    st.packRow(packed);
    return true;
}

bool DataSet::returnsSelectRow(const Statement& st) const
{
    const auto& out = st.columns();
    if (out.size() != m_columns.size())
        return false;
    // Packed bytes are read with m_columns, so name (ignoring case), kind, scale and fixed-text
    // flag must all agree column by column.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].name.compare(m_columns[i].name, Qt::CaseInsensitive) != 0 || out[i].kind != m_columns[i].kind
            || out[i].scale != m_columns[i].scale || out[i].fixedText != m_columns[i].fixedText)
            return false;
    return true;
}

void DataSet::post()
{
    requireActive("post");
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;
    std::optional<std::vector<char>> returned;
    // An edit with no change runs no write, yet still rereads the row below.
    if (inserting || m_modified) {
        Statement& st
            = inserting ? statement(m_insert, m_insertSql, "insert") : statement(m_update, m_updateSql, "update");
        // An inserted row has no "old" values: its key as given is the one to find it by.
        bindParams(st, &m_buffer, inserting ? &m_buffer : &m_original);
        // A failing write throws before any state changes, so the set stays in Edit or Insert with
        // its buffer intact for another try or a cancel.
        st.execute();
        // An insert that returns the row as stored (INSERT ... RETURNING the select's columns)
        // saves the separate re-read.
        if (inserting && st.hasRow() && returnsSelectRow(st)) {
            returned.emplace();
            st.packRow(*returned);
        }
    }
    std::vector<char> packed;
    std::exception_ptr rereadError;
    // The stored row comes from the RETURNING output if there was one, else a refresh re-read,
    // else the buffer packed as typed.
    try {
        if (returned)
            packed = std::move(*returned);
        else if (!rereadRow(&m_buffer, m_buffer, packed))
            RowCodec::packValues(m_columns, m_buffer, packed);
    } catch (const DbError&) {
        // The row is written; it shows as typed and the failure is still reported.
        RowCodec::packValues(m_columns, m_buffer, packed);
        rereadError = std::current_exception();
    }
    // The current row is a view position; dataIndex maps it to its place in m_rows.
    m_rows.replace(dataIndex(m_current), packed);
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_state = State::Browse;
    notifyViews(&DataSet::rowChanged, m_current);
    notifyViews(&DataSet::stateChanged);
    // After a failed re-read the set is already back in Browse, and afterPost and afterWrite are
    // skipped.
    if (rereadError)
        std::rethrow_exception(rereadError);
    Q_EMIT afterPost();
    afterWrite();
}

void DataSet::removeCurrentRow()
{
    // Views are told before the row goes and after it is gone.
    const int row = m_current;
    notifyViews(&DataSet::aboutToRemoveRow, row);
    const int dataRow = dataIndex(row);
    m_rows.remove(dataRow);
    // Under a filter, the view entry is erased and later data indexes move down by one.
    if (m_filtered) {
        m_view.erase(m_view.begin() + row);
        for (int& v : m_view)
            if (v > dataRow)
                --v;
    }
    const int n = recordCount();
    // The position is kept and clamped to the last row: removing row 2 of 3 makes row 1 current,
    // and removing the only row leaves -1.
    m_current = n == 0 ? -1 : std::min(row, n - 1);
    m_eof = n == 0;
    notifyViews(&DataSet::rowRemoved, row);
    notifyViews(&DataSet::currentChanged);
}

void DataSet::cancel()
{
    if (m_state == State::Insert) {
        // Emitted while the placeholder row still exists, so detail sets cancel their own pending
        // rows first.
        Q_EMIT insertCancelling();
        m_buffer.clear();
        m_original.clear();
        m_modified = false;
        m_state = State::Browse;
        // The unsaved placeholder row is dropped from memory; nothing was written for it.
        removeCurrentRow();
        notifyViews(&DataSet::stateChanged);
    } else if (m_state == State::Edit) {
        m_buffer.clear();
        m_original.clear();
        m_modified = false;
        m_state = State::Browse;
        // The packed row was never touched, so showing it again restores the stored values.
        notifyViews(&DataSet::rowChanged, m_current);
        notifyViews(&DataSet::stateChanged);
    }
}

void DataSet::remove()
{
    requireActive("delete");
    // A row not yet inserted is only cancelled, with no delete statement.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Pending changes are discarded, so the delete binds the stored values.
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw DbError(QStringLiteral("%1 veri kümesinde silinecek kayıt yok.").arg(objectName()));
    Q_EMIT beforeScroll();
    QVariantList values;
    for (int c = 0; c < fieldCount(); ++c)
        values << RowCodec::decode(m_columns, rowData(m_current), c);
    Statement& st = statement(m_delete, m_deleteSql, "delete");
    // The stored values serve both as plain and as "OLD_" parameters.
    bindParams(st, &values, &values);
    st.execute();
    // The row leaves memory only after the delete statement succeeds.
    removeCurrentRow();
    Q_EMIT afterDelete();
    afterWrite();
}

void DataSet::refresh()
{
    requireActive("refresh");
    checkBrowseMode();
    if (m_current < 0)
        return;
    // Without refresh SQL, the whole select is read again.
    if (m_refreshSql.trimmed().isEmpty()) {
        fullRefresh();
        return;
    }
    QVariantList values;
    for (int c = 0; c < fieldCount(); ++c)
        values << RowCodec::decode(m_columns, rowData(m_current), c);
    std::vector<char> packed;
    // A row the refresh no longer finds has been deleted meanwhile and is dropped from the set.
    if (rereadRow(&values, values, packed)) {
        m_rows.replace(dataIndex(m_current), packed);
        notifyViews(&DataSet::rowChanged, m_current);
    } else {
        // Deleted meanwhile by someone else: it is no longer there to show.
        removeCurrentRow();
    }
    afterWrite();
}

void DataSet::refreshRows()
{
    requireActive("refreshRows");
    checkBrowseMode();
    if (m_refreshSql.trimmed().isEmpty()) {
        fullRefresh();
        return;
    }
    std::vector<char> packed;
    // Unlike refresh(), a row the refresh no longer finds is kept as it is, and afterWrite is not
    // called.
    for (int row = 0; row < recordCount(); ++row) {
        QVariantList values;
        for (int c = 0; c < fieldCount(); ++c)
            values << RowCodec::decode(m_columns, rowData(row), c);
        if (!rereadRow(&values, values, packed))
            continue;
        m_rows.replace(dataIndex(row), packed);
        notifyViews(&DataSet::rowChanged, row);
    }
}

void DataSet::fullRefresh()
{
    requireActive("fullRefresh");
    checkBrowseMode();
    // The current row's key is remembered, so the same record is found again after the reread.
    const int keyColumn = fieldIndex(m_keyField);
    const QVariant key = keyColumn >= 0 && m_current >= 0 ? value(keyColumn) : QVariant();
    const int oldRow = m_current;
    fetchAll(true);
    int row = -1;
    // With no key field or a null key, the old position is used instead: current row 7 with 5 rows
    // left becomes row 4.
    if (!isNullValue(key)) {
        for (int r = 0; r < recordCount(); ++r)
            if (sameValue(RowCodec::decode(m_columns, rowData(r), keyColumn), key)) {
                row = r;
                break;
            }
    }
    if (row < 0 && recordCount() > 0)
        row = std::clamp(oldRow, 0, recordCount() - 1);
    m_current = row;
    m_bof = m_eof = recordCount() == 0;
    notifyViews(&DataSet::currentChanged);
}

void DataSet::applyUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void DataSet::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
}

void DataSet::afterWrite()
{
    // Rereads the master's current row after a detail write, so the master shows what that write
    // changed in the database.
    if (m_rereadMaster && m_master && m_master->isActive() && m_master->recNo() >= 0)
        m_master->refresh();
}

// ---------------------------------------------------------------- master and filter

void DataSet::onConnectionClosing()
{
    // Rows read from this database must not be written into the next one the connection
    // opens; an edit still pending is kept rather than lost.
    try {
        // If the post fails, the edit is cancelled so the set still closes.
        applyUpdates();
    } catch (const DbError&) {
        cancelUpdates();
    }
    close();
}

void DataSet::onMasterChanged()
{
    if (!isActive())
        return;
    // A master change that leaves the link values the same, such as an edit to a non-key field,
    // causes no refetch.
    if (masterLinkValues() == m_masterLinkUsed)
        return;
    // The pending edit was posted before the master moved (beforeScroll); one that could
    // not be is abandoned rather than written under the wrong master.
    cancelUpdates();
    fetchAll(true);
    notifyViews(&DataSet::stateChanged);
    notifyViews(&DataSet::currentChanged);
}

void DataSet::sortBy(const QString& field, Qt::SortOrder order)
{
    requireActive("sort");
    if (field.isEmpty())
        return;
    // An empty field name does nothing, and an unknown one throws.
    const int c = fieldIndex(field);
    requireColumn(c, field);
    checkBrowseMode();
    // The current row is followed by its data pointer and found again after sorting; with no match
    // the first row becomes current.
    const char* currentRow = m_current >= 0 ? rowData(m_current) : nullptr;
    // Turkish collation in numeric mode, so "item2" sorts before "item10".
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setNumericMode(true);
    const ColumnInfo::Kind kind = m_columns[size_t(c)].kind;
    auto less = [&](const char* a, const char* b) {
        const QVariant x = RowCodec::decode(m_columns, a, c);
        const QVariant y = RowCodec::decode(m_columns, b, c);
        // Nulls first, as the database orders them.
        if (isNullValue(x) || isNullValue(y))
            return isNullValue(x) && !isNullValue(y);
        // Text compares by collation, numbers as Decimal, and everything else by QVariant
        // ordering.
        if (kind == ColumnInfo::Kind::Text || kind == ColumnInfo::Kind::TextBlob)
            return collator.compare(x.toString(), y.toString()) < 0;
        if (kind == ColumnInfo::Kind::Decimal || kind == ColumnInfo::Kind::Integer)
            return *toDecimal(x) < *toDecimal(y);
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    };
    Q_EMIT beforeScroll();
    notifyViews(&DataSet::aboutToReset);
    // Descending order swaps the comparator's arguments, so nulls then come last.
    if (order == Qt::AscendingOrder)
        m_rows.sort(less);
    else
        m_rows.sort([&](const char* a, const char* b) { return less(b, a); });
    // m_rows itself is reordered, so the view is rebuilt from the new data indexes.
    rebuildView();
    m_current = -1;
    for (int r = 0; r < recordCount() && currentRow; ++r)
        if (rowData(r) == currentRow) {
            m_current = r;
            break;
        }
    if (m_current < 0 && recordCount() > 0)
        m_current = 0;
    notifyViews(&DataSet::reset);
    notifyViews(&DataSet::currentChanged);
}

size_t DataSet::memoryUsage() const
{
    // Counts the packed rows plus the view's allocated capacity.
    return m_rows.memoryUsage() + m_view.capacity() * sizeof(int);
}

QString DataSet::foldCase(const QString& text)
{
    // Turkish lowercasing maps "I" to dotless "ı" and "İ" to "i". Filter text and values are
    // folded the same way, so they compare alike.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toLower(text);
}

namespace {

// '%' stands for any run of characters, '_' for one; one pattern per condition.
std::vector<QRegularExpression> likePatterns(const QList<DataSet::FilterCondition>& conditions)
{
    // One entry per condition, with an empty pattern for conditions that are not Like, so a
    // condition's position also indexes its pattern. For example, "a%b_" becomes "a.*b." anchored.
    std::vector<QRegularExpression> patterns;
    for (const DataSet::FilterCondition& f : conditions) {
        QString pattern;
        if (f.mode == DataSet::FilterMode::Like)
            for (const QChar ch : DataSet::foldCase(f.text)) {
                if (ch == u'%')
                    pattern += QStringLiteral(".*");
                else if (ch == u'_')
                    pattern += u'.';
                else
                    pattern += QRegularExpression::escape(QString(ch));
            }
        patterns.emplace_back(
            QRegularExpression::anchoredPattern(pattern), QRegularExpression::DotMatchesEverythingOption);
    }
    return patterns;
}

} // namespace

bool DataSet::rowPassesFilter(const char* row) const
{
    return rowMatches(row, m_filter, m_filterPatterns);
}

bool DataSet::rowMatches(
    const char* row, const QList<FilterCondition>& conditions, const std::vector<QRegularExpression>& patterns) const
{
    // A null row pointer passes every filter.
    if (!row)
        return true;
    // All conditions must hold. A condition on a field not in the select is ignored.
    for (const FilterCondition& f : conditions) {
        const int c = fieldIndex(f.field);
        if (c < 0)
            continue;
        // The formatted text is compared, as shown with the column's display format, so a filter
        // matches what the user sees.
        const QString text = foldCase(formatValue(RowCodec::decode(m_columns, row, c), c));
        const QString wanted = foldCase(f.text);
        switch (f.mode) {
        case FilterMode::BeginsWith:
            if (!text.startsWith(wanted))
                return false;
            break;
        case FilterMode::Contains:
            if (!text.contains(wanted))
                return false;
            break;
        case FilterMode::Equals:
            if (text != wanted)
                return false;
            break;
        case FilterMode::Like:
            // The condition's position within the list selects its pattern from the same list.
            if (!patterns[size_t(&f - conditions.constData())].match(text).hasMatch())
                return false;
            break;
        }
    }
    return true;
}

void DataSet::rebuildView()
{
    // With no filter, the view stays empty and row numbers are data indexes directly.
    m_filterPatterns = likePatterns(m_filter);
    m_view.clear();
    m_filtered = !m_filter.isEmpty();
    if (!m_filtered)
        return;
    for (int i = 0; i < m_rows.count(); ++i)
        if (rowPassesFilter(m_rows.row(i)))
            m_view.push_back(i);
}

QStringList DataSet::distinctTexts(const QString& field, const QList<FilterCondition>& conditions) const
{
    // An inactive set or unknown field gives an empty list.
    const int c = fieldIndex(field);
    if (!isActive() || c < 0)
        return {};
    // Conditions with empty text are dropped, as setFilter drops them.
    QList<FilterCondition> kept;
    for (const FilterCondition& f : conditions)
        if (!f.text.isEmpty())
            kept << f;
    const std::vector<QRegularExpression> patterns = likePatterns(kept);
    QSet<QString> seen;
    QStringList texts;
    // Every stored row is scanned in data order; the given conditions apply instead of the set's
    // own filter.
    for (const char* row : m_rows) {
        if (!rowMatches(row, kept, patterns))
            continue;
        const QString text = formatValue(RowCodec::decode(m_columns, row, c), c);
        // Empty texts are skipped, and duplicates are found by their case-folded text. The first
        // spelling seen is kept.
        if (text.isEmpty() || seen.contains(foldCase(text)))
            continue;
        seen.insert(foldCase(text));
        texts << text;
    }
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setNumericMode(true);
    std::sort(
        texts.begin(), texts.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return texts;
}

void DataSet::setFilter(const QList<FilterCondition>& conditions)
{
    // Conditions with empty text are dropped, so clearing every text removes the filter.
    QList<FilterCondition> kept;
    for (const FilterCondition& c : conditions)
        if (!c.text.isEmpty())
            kept << c;
    // On an inactive set the filter is only stored; fetchAll applies it when the set opens.
    if (!isActive()) {
        m_filter = kept;
        return;
    }
    checkBrowseMode();
    // The current row is kept by its data index and found again in the new view.
    const int oldData = m_current >= 0 ? dataIndex(m_current) : -1;
    Q_EMIT beforeScroll();
    notifyViews(&DataSet::aboutToReset);
    m_filter = kept;
    rebuildView();
    int row = -1;
    if (oldData >= 0) {
        if (!m_filtered)
            row = oldData;
        else
            for (size_t i = 0; i < m_view.size(); ++i)
                if (m_view[i] == oldData) {
                    row = int(i);
                    break;
                }
    }
    // When the old row is filtered out, the first remaining row becomes current.
    if (row < 0 && recordCount() > 0)
        row = 0;
    m_current = row;
    m_bof = m_eof = recordCount() == 0;
    notifyViews(&DataSet::reset);
    notifyViews(&DataSet::currentChanged);
}

void DataSet::disableControls()
{
    // The views start their reset now and hear nothing more until the last enableControls().
    if (m_controlsDisabled++ == 0)
        Q_EMIT aboutToReset();
}

void DataSet::enableControls()
{
    // Calls nest by count. An extra enableControls does nothing, and only the last one emits
    // reset, then currentChanged, then stateChanged.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    Q_EMIT reset();
    Q_EMIT currentChanged();
    Q_EMIT stateChanged();
}
