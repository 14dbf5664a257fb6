#pragma once

#include "db/fb_handle.h"

#include <memory>

namespace Firebird {
class ITransaction;
}

class Connection;
class Transaction;

// One unit of work over two databases (the company directory and a company's own database):
// committed in two phases, so either both databases keep the writes or neither does. Statements
// run in it through part(connection). A guard: unless commit() went through, it rolls back
// when it goes. Its transactions are read-write, no wait, read committed.
class TwoPhaseTransaction {
public:
    TwoPhaseTransaction(Connection& first, Connection& second);
    ~TwoPhaseTransaction();
    TwoPhaseTransaction(const TwoPhaseTransaction&) = delete;
    TwoPhaseTransaction& operator=(const TwoPhaseTransaction&) = delete;

    // The transaction statements on that connection use; it cannot be ended on its own.
    Transaction& part(const Connection& connection);

    // Prepares both databases, then commits both. Throws DbError; the work is then undone.
    void commit();
    void rollback();
    bool isActive() const { return bool(m_handle); }

private:
    fb::Handle<Firebird::ITransaction> m_handle;
    std::unique_ptr<Transaction> m_first;
    std::unique_ptr<Transaction> m_second;
};
