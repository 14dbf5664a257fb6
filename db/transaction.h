#pragma once

#include "db/fb_handle.h"

#include <QObject>
#include <QString>

namespace Firebird {
class ITransaction;
}

class Connection;

// A read-write, no-wait, read-committed (record versions) transaction. It starts when a
// statement first needs it and is normally ended only with commitRetaining() or
// rollbackRetaining(), so it stays open for the whole run. When its connection closes,
// pending work is committed.
class Transaction : public QObject {
    Q_OBJECT

public:
    explicit Transaction(Connection* connection, QObject* parent = nullptr);
    // One database's part of a transaction over several (TwoPhaseTransaction): statements
    // run in the shared handle, which this object never starts, ends or gives back.
    Transaction(Connection* connection, Firebird::ITransaction* shared, QObject* parent = nullptr);
    ~Transaction() override;

    Connection* connection() const { return m_connection; }

    // Wait up to this long for a row another transaction holds instead of failing at once;
    // 0 (the default) keeps the no-wait mode. Takes effect at the next start.
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }
    // A read-only snapshot: every statement sees the database as it was when the transaction
    // started (counting the rows of several tables at one moment). Takes effect at the next start.
    void setReadOnlySnapshot(bool on) { m_snapshot = on; }

    void start();
    bool isActive() const { return bool(m_handle) || m_shared; }
    // Starts the transaction when needed and returns its handle.
    Firebird::ITransaction* handle();

    void commitRetaining();
    void rollbackRetaining();
    // Hard ends: the transaction is gone afterwards (the next use starts a new one).
    // Ending a part of a shared transaction throws DbError: only its owner ends it.
    void commit();
    void rollback();

    // Runs a statement without parameters inside this transaction.
    void executeImmediate(const QString& sql);

Q_SIGNALS:
    void committed();
    void rolledBack();

private:
    void onConnectionClosing();
    void refuseIfShared() const;

    Connection* m_connection;
    fb::Handle<Firebird::ITransaction> m_handle;
    Firebird::ITransaction* m_shared = nullptr;
    int m_lockTimeout = 0;
    bool m_snapshot = false;
};

// Rolls the transaction back to a savepoint unless released: a command that fails midway
// undoes its own writes and leaves earlier pending work alone.
class Savepoint {
public:
    // Each guard gets a name of its own, so guards can nest.
    explicit Savepoint(Transaction& transaction);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();
    void rollback();

private:
    Transaction& m_transaction;
    QString m_name;
    bool m_done = false;
};
