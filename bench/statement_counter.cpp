// Counts the data layer's calls that reach the engine, for the benchmarks' statement figures.
// The benchmark targets link with --wrap for each of these symbols (see CMakeLists.txt).

#include "statement_counter.h"

#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <atomic>

namespace {
std::atomic<long> g_statements { 0 };
}

long statementsSent()
{
    return g_statements.load();
}

extern "C" {
void __real__ZN9Statement7executeEv(Statement* self);
void __wrap__ZN9Statement7executeEv(Statement* self)
{
    ++g_statements;
    __real__ZN9Statement7executeEv(self);
}
void __real__ZN9Statement4openEv(Statement* self);
void __wrap__ZN9Statement4openEv(Statement* self)
{
    ++g_statements;
    __real__ZN9Statement4openEv(self);
}
QVariant __real__ZN9Statement11singleValueEP10ConnectionP11TransactionRK7QStringRK5QHashIS4_8QVariantE(
    Connection* connection, Transaction* transaction, const QString& sql, const QVariantHash& params);
QVariant __wrap__ZN9Statement11singleValueEP10ConnectionP11TransactionRK7QStringRK5QHashIS4_8QVariantE(
    Connection* connection, Transaction* transaction, const QString& sql, const QVariantHash& params)
{
    ++g_statements;
    return __real__ZN9Statement11singleValueEP10ConnectionP11TransactionRK7QStringRK5QHashIS4_8QVariantE(
        connection, transaction, sql, params);
}
void __real__ZN11Transaction16executeImmediateERK7QString(Transaction* self, const QString& sql);
void __wrap__ZN11Transaction16executeImmediateERK7QString(Transaction* self, const QString& sql)
{
    ++g_statements;
    __real__ZN11Transaction16executeImmediateERK7QString(self, sql);
}
// A savepoint guard sends SAVEPOINT when made and RELEASE SAVEPOINT when released.
void __real__ZN9SavepointC1ER11Transaction(Savepoint* self, Transaction& transaction);
void __wrap__ZN9SavepointC1ER11Transaction(Savepoint* self, Transaction& transaction)
{
    ++g_statements;
    __real__ZN9SavepointC1ER11Transaction(self, transaction);
}
void __real__ZN9Savepoint7releaseEv(Savepoint* self);
void __wrap__ZN9Savepoint7releaseEv(Savepoint* self)
{
    ++g_statements;
    __real__ZN9Savepoint7releaseEv(self);
}
}
