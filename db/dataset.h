#pragma once

#include "db/column.h"
#include "db/row_store.h"
#include "platform/decimal.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Connection;
class Statement;
class Transaction;
class DataSet;

// A handle on one column of a data set's current row.
class Field {
public:
    Field(DataSet* dataSet, int column)
        : m_dataSet(dataSet)
        , m_column(column)
    {
    }

    QString name() const;
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    Decimal asDecimal() const;
    QDate asDate() const;
    QTime asTime() const;
    QString displayText() const;
    void setValue(const QVariant& value);

private:
    DataSet* m_dataSet;
    int m_column;
};

// The program's data set: a select with its refresh, insert, update and delete statements,
// an optional generator for its key and an optional master. Rows are kept in memory; a post
// or a delete goes to the database at once inside the data set's transaction (no cached
// updates) and the row is re-read afterwards, so values the database supplies show at once.
class DataSet : public QObject {
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class FilterMode { BeginsWith, Contains, Equals, Like };
    struct FilterCondition {
        QString field;
        QString text;
        FilterMode mode = FilterMode::BeginsWith;
    };

    explicit DataSet(const QString& name = {}, QObject* parent = nullptr);
    ~DataSet() override;

    // --- set-up
    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }
    void setTransaction(Transaction* transaction);
    Transaction* transaction() const { return m_transaction; }

    void setSelectSql(const QString& sql);
    QString selectSql() const { return m_selectSql; }
    void setRefreshSql(const QString& sql) { m_refreshSql = sql; }
    QString refreshSql() const { return m_refreshSql; }
    void setInsertSql(const QString& sql) { m_insertSql = sql; }
    QString insertSql() const { return m_insertSql; }
    void setUpdateSql(const QString& sql) { m_updateSql = sql; }
    QString updateSql() const { return m_updateSql; }
    void setDeleteSql(const QString& sql) { m_deleteSql = sql; }
    QString deleteSql() const { return m_deleteSql; }

    // Table written by the modify statements, its key and the generator drawn on insert.
    void setAutoUpdate(const QString& table, const QString& keyField, const QString& generator);
    QString updateTable() const { return m_updateTable; }
    QString keyField() const { return m_keyField; }
    QString generator() const { return m_generator; }

    // Parameters of the select that name a column of the master are filled from the master's
    // current row; the data set re-runs its select whenever that row changes. With
    // rereadMaster, the master's current row is re-read after each post, delete or refresh.
    void setMaster(DataSet* master, bool rereadMaster = false);
    DataSet* master() const { return m_master; }
    bool rereadsMaster() const { return m_rereadMaster; }

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // A display format for a column: a time or date pattern ("HH:mm ") or a number pattern
    // (",0.00 ;-,0.00 ").
    void setDisplayFormat(const QString& field, const QString& format);
    QString displayFormat(const QString& field) const;

    // --- open and close
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // --- columns and values of the current row
    int fieldCount() const { return int(m_columns.size()); }
    int fieldIndex(const QString& name) const;
    QString fieldName(int column) const;
    QStringList fieldNames() const;
    const ColumnInfo& column(int column) const { return m_columns[size_t(column)]; }
    Field field(const QString& name);
    Field field(int column) { return Field(this, column); }

    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    void setValue(int column, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);
    // Any visible row, for grids.
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;
    QString displayText(const QString& name) const;

    // --- navigation over the visible (filtered) rows
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current; }
    void setRecNo(int row);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    // The first row whose column equals the value exactly (case-sensitive); it becomes current.
    bool locate(const QString& name, const QVariant& value);

    // --- editing
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove();
    void refresh();
    void fullRefresh();
    // Every row read again in place, the current one and the order kept: for values the
    // database changed in other rows than the one written (a row deleted meanwhile stays
    // until the next full read).
    void refreshRows();
    void applyUpdates();
    void cancelUpdates();
    bool isModified() const { return m_modified; }

    // --- filter over navigation, locate and the grids; text compared without regard to
    // case the Turkish way (i/İ, ı/I)
    void setFilter(const QList<FilterCondition>& conditions);
    void clearFilter() { setFilter({}); }
    QList<FilterCondition> filter() const { return m_filter; }
    bool isFiltered() const { return !m_filter.isEmpty(); }
    // The distinct texts of a column over the rows that pass the given conditions (not the
    // data set's own filter), once per spelling that the filter tells apart, in Turkish
    // order, blanks left out: what a filter on that column can choose from.
    QStringList distinctTexts(const QString& field, const QList<FilterCondition>& conditions) const;

    // Orders the rows held in memory by a column (text in Turkish order); the current row
    // stays current. An empty field name leaves the order as it is.
    void sortBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);

    static QString foldCase(const QString& text);

    // Bytes held for the rows (packed values and the row index), for measuring.
    size_t memoryUsage() const;

    // Batch work: while disabled, the grids and models showing the data set (and details
    // following it) hear nothing of its changes; the last enableControls() resets them once.
    // The changes themselves are made and written as usual.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

Q_SIGNALS:
    void stateChanged();
    void currentChanged();
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void afterPost();
    void afterDelete();
    // Before the current row changes or the rows go: details post their pending edit here,
    // while the caller can still handle a failure and nothing has moved yet.
    void beforeScroll();
    // A new row is being abandoned: details abandon theirs too rather than write orphans.
    void insertCancelling();

private:
    int dataIndex(int row) const { return m_filtered ? m_view[size_t(row)] : row; }
    const char* rowData(int row) const { return m_rows.row(dataIndex(row)); }
    // Tells the views showing the data set (grids, models, details following it) of a
    // change, unless batch work holds them still (disableControls).
    template <typename... Params, typename... Args> void notifyViews(void (DataSet::*signal)(Params...), Args... args)
    {
        if (m_controlsDisabled == 0)
            (this->*signal)(args...);
    }
    QVariant decodeValue(int row, int column) const;
    QString formatValue(const QVariant& value, int column) const;
    void requireActive(const char* operation) const;
    void requireColumn(int column, const QString& name) const;
    void checkBrowseMode();
    void setState(State state);
    void moveTo(int row);

    void fetchAll(bool notify);
    Statement& statement(std::unique_ptr<Statement>& slot, const QString& sql, const char* what);
    void bindParams(
        Statement& statement, const QVariantList* values, const QVariantList* oldValues, bool preferMaster = false);
    bool rereadRow(const QVariantList* values, const QVariantList& keyValues, std::vector<char>& packed);
    bool returnsSelectRow(const Statement& statement) const;
    void insertAt(int row);
    void removeCurrentRow();
    void applyDefaults();
    QVariant nextGeneratorValue();
    bool rowPassesFilter(const char* row) const;
    bool rowMatches(const char* row, const QList<FilterCondition>& conditions,
        const std::vector<QRegularExpression>& patterns) const;
    void rebuildView();
    void afterWrite();
    void onMasterChanged();
    void onConnectionClosing();
    QVariantList masterLinkValues() const;

    Connection* m_connection = nullptr;
    Transaction* m_transaction = nullptr;
    QString m_selectSql, m_refreshSql, m_insertSql, m_updateSql, m_deleteSql;
    QString m_updateTable, m_keyField = QStringLiteral("ID"), m_generator;
    DataSet* m_master = nullptr;
    bool m_rereadMaster = false;
    QList<QMetaObject::Connection> m_masterConnections;
    QMetaObject::Connection m_connectionClosing;
    QStringList m_masterParams; // select parameters taken from the master
    QVariantList m_masterLinkUsed;
    QHash<QString, QVariant> m_params;
    QHash<QString, QString> m_displayFormats;

    std::unique_ptr<Statement> m_select, m_refresh, m_insert, m_update, m_delete, m_defaults, m_generatorValue;
    bool m_defaultsLoaded = false;
    QList<int> m_defaultColumns;

    std::vector<ColumnInfo> m_columns;
    QHash<QString, int> m_columnIndex;

    RowStore m_rows;
    bool m_filtered = false;
    int m_controlsDisabled = 0;
    std::vector<int> m_view;
    QList<FilterCondition> m_filter;
    std::vector<QRegularExpression> m_filterPatterns; // compiled Like conditions, one per condition

    State m_state = State::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVariantList m_buffer; // values of the row being edited or inserted
    QVariantList m_original; // the row as read, for :OLD_ parameters
    bool m_modified = false;
};

// Holds a data set's views still for a block of batch work (see DataSet::disableControls).
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet* dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet->disableControls();
    }
    ~ControlsDisabled() { m_dataSet->enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSet* m_dataSet;
};
