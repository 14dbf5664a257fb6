#pragma once

#include <QString>
#include <QStringList>

// Columns of the company tables in their insert order, and the modify statements that
// every data set over them carries.
namespace CompanyTables {

QStringList columns(const QString& table);

// Columns that only the e-document export writes (a document's e-document identity and its
// changed-after-export mark): no data set's insert or update carries them, so a form holding
// an older row never writes them back.
QStringList exportOnlyColumns(const QString& table);

struct ModifySql {
    QString refresh;
    QString insert;
    QString update;
    QString remove;
};

// selectSql is the data set's select; masterCondition its "where" part (without "where")
// for detail data sets. Columns in `excluded`, and the table's export-only columns, are left
// out of insert and update.
ModifySql modifySql(const QString& table, const QStringList& columns, const QString& selectSql,
    const QString& masterCondition = {}, const QStringList& excluded = {});

} // namespace CompanyTables
