/*
 * Starts one distributed transaction over two open connections and lets statements on either
 * connection run in it through a Transaction wrapper for each connection, both built on the one
 * shared handle. commit() prepares both sides before committing either, and any DbError on the way
 * rolls the work back and is rethrown. rollback() does nothing once the handle is gone. The
 * destructor calls it, so work that was not committed is undone.
 */
#include "db/two_phase_transaction.h"

#include "db/connection.h"
#include "db/fb_api.h"
#include "db/transaction.h"

#include <ibase.h>

using namespace Firebird;

namespace {
// Both databases join with this same parameter block, so their parts behave alike.
const unsigned char kTpb[]
    = { isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed, isc_tpb_rec_version };
}

TwoPhaseTransaction::TwoPhaseTransaction(Connection& first, Connection& second)
{
    if (!first.isOpen() || !second.isOpen())
        throw DbError(QStringLiteral("Veri tabanı bağlantısı açık değil."));
    fb::Status st;
    fb::Handle<IDtcStart> builder(fb::call([&] { return fb::master()->getDtc()->startBuilder(&st); }));
    fb::call([&] {
        builder->addWithTpb(&st, first.attachment(), sizeof(kTpb), kTpb);
        builder->addWithTpb(&st, second.attachment(), sizeof(kTpb), kTpb);
    });
    // A successful start disposes of the builder itself.
    m_handle.reset(fb::call([&] { return builder->start(&st); }));
    builder.ended();
    m_first = std::make_unique<Transaction>(&first, m_handle.get());
    m_second = std::make_unique<Transaction>(&second, m_handle.get());
}

TwoPhaseTransaction::~TwoPhaseTransaction()
{
    try {
        rollback();
    } catch (const DbError&) {
        // A database that went away has rolled its part back itself.
    }
    m_first.reset();
    m_second.reset();
}

// The connection is matched by its address, not by the database it points at.
Transaction& TwoPhaseTransaction::part(const Connection& connection)
{
    if (m_first && m_first->connection() == &connection)
        return *m_first;
    if (m_second && m_second->connection() == &connection)
        return *m_second;
    throw DbError(QStringLiteral("Bu bağlantı işlemin veri tabanlarından biri değil."));
}

void TwoPhaseTransaction::commit()
{
    if (!m_handle)
        throw DbError(QStringLiteral("İşlem bitmiş."));
    fb::Status st;
    // Prepare first: a database that cannot keep its part refuses here, before either commits.
    try {
        fb::call([&] { m_handle->prepare(&st, 0, nullptr); });
        fb::call([&] { m_handle->commit(&st); });
        m_handle.ended();
    } catch (const DbError&) {
        try {
            // The rollback's own error is dropped here, so the caller sees the error that stopped
            // the commit.
            rollback();
        } catch (const DbError&) {
        }
        throw;
    }
}

void TwoPhaseTransaction::rollback()
{
    if (!m_handle)
        return;
    fb::Status st;
    try {
        fb::call([&] { m_handle->rollback(&st); });
        m_handle.ended();
    } catch (const DbError&) {
        // A failed rollback still drops the handle, so isActive() turns false and the destructor
        // does not try again.
        m_handle.reset();
        throw;
    }
}
