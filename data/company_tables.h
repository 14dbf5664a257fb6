#pragma once

#include <QString>
#include <QStringList>

// Columns of the company tables in their insert order, and the modify statements that
// every data set over them carries.
namespace CompanyTables {

QStringList columns(const QString& table);

struct ModifySql {
    QString refresh;
    QString insert;
    QString update;
    QString remove;
};

// selectSql is the data set's select; masterCondition its "where" part (without "where")
// for detail data sets. Columns in `excluded` are left out of insert and update.
ModifySql modifySql(const QString& table, const QStringList& columns, const QString& selectSql,
    const QString& masterCondition = {}, const QStringList& excluded = {});

} // namespace CompanyTables
