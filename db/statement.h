#pragma once

#include "db/column.h"
#include "db/fb_handle.h"

#include <QHash>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

class Connection;
class Transaction;

// A statement with named parameters (":NAME"); the same name may appear several times.
// Parameter values are sent in the type of the value given (text, Decimal, integer,
// date, ...) and the engine converts them to the column's type, so a wrong value is
// refused by the engine with its own message.
class Statement {
public:
    Statement(Connection* connection, Transaction* transaction);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Connection* connection() const { return m_connection; }
    Transaction* transaction() const { return m_transaction; }
    void setTransaction(Transaction* transaction);

    void setSql(const QString& sql);
    QString sql() const { return m_sql; }

    // Distinct parameter names in upper case, in order of first appearance.
    QStringList paramNames() const { return m_paramNames; }
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    void prepare();
    bool isPrepared() const { return bool(m_statement); }
    void unprepare();

    // Runs the statement. A select leaves its first row (if any) readable through value().
    void execute();
    // Runs a select and keeps its cursor open for fetch().
    void open();
    bool fetch();
    void close();
    bool isOpen() const { return bool(m_cursor); }
    // After execute() of a select: whether it returned a row.
    bool hasRow() const { return m_hasRow; }

    int columnCount() const { return int(m_columns.size()); }
    const std::vector<ColumnInfo>& columns() const { return m_columns; }
    int columnIndex(const QString& name) const;
    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    // Packs the current row into the data set's row format.
    void packRow(std::vector<char>& out);

    // Rows touched by the last insert, update or delete.
    int rowsAffected() const;

    // Splits ":NAME" parameters out of a statement text (quotes and comments respected).
    static QString parseParams(const QString& sql, QStringList* occurrences);

    // Convenience for one value: the first column of the first row, or an invalid variant.
    static QVariant singleValue(
        Connection* connection, Transaction* transaction, const QString& sql, const QVariantHash& params = {});

private:
    fb::Handle<Firebird::IMessageMetadata> buildInput(std::vector<unsigned char>& buffer);
    void readBlobs();
    void ensureOutput();

    Connection* m_connection;
    Transaction* m_transaction;
    QMetaObject::Connection m_closeConnection;
    QString m_sql;
    QString m_engineSql;
    QStringList m_occurrences; // parameter name for each '?', in order
    QStringList m_paramNames;
    QHash<QString, QVariant> m_params;

    fb::Handle<Firebird::IStatement> m_statement;
    fb::Handle<Firebird::IMessageMetadata> m_outMeta;
    fb::Handle<Firebird::IResultSet> m_cursor;
    unsigned m_statementType = 0;
    std::vector<ColumnInfo> m_columns;
    std::vector<unsigned char> m_outBuffer;
    std::vector<QByteArray> m_blobs;
    bool m_hasRow = false;
    bool m_hasBlobColumns = false;
};
