/*
 * Wraps one Firebird transaction that starts on first use. A Transaction either owns a handle,
 * started by handle() with a parameter buffer chosen by its settings, or runs in a shared handle
 * it never starts or ends. Commit and rollback emit signals. When the connection closes, owned
 * work is committed, or rolled back if the commit fails. Savepoint marks a point with a name
 * unique in the process and rolls back to it unless released.
 */
#include "db/transaction.h"

#include "db/connection.h"
#include "db/fb_api.h"

#include <ibase.h>

#include <atomic>

using namespace Firebird;

namespace {
// The default mode, used when there is neither a snapshot nor a lock timeout.
const unsigned char kTpb[]
    = { isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed, isc_tpb_rec_version };
}

Transaction::Transaction(Connection* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    connect(connection, &Connection::aboutToClose, this, &Transaction::onConnectionClosing);
}

Transaction::Transaction(Connection* connection, Firebird::ITransaction* shared, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_shared(shared)
{
    connect(connection, &Connection::aboutToClose, this, &Transaction::onConnectionClosing);
}

Transaction::~Transaction()
{
    // Ends owned work just as a closing connection does.
    onConnectionClosing();
}

void Transaction::start()
{
    // Once a handle exists, or a shared one is used, nothing is started.
    if (m_handle || m_shared)
        return;
    IAttachment* att = m_connection->attachment();
    fb::Status st;
    if (m_snapshot) {
        const unsigned char tpb[] = { isc_tpb_version3, isc_tpb_read, isc_tpb_nowait, isc_tpb_concurrency };
        m_handle.reset(fb::call([&] { return att->startTransaction(&st, sizeof(tpb), tpb); }));
        return;
    }
    if (m_lockTimeout <= 0) {
        m_handle.reset(fb::call([&] { return att->startTransaction(&st, sizeof(kTpb), kTpb); }));
        return;
    }
    // The timeout is capped at 0x7fff and written as two bytes, low byte first. 300 seconds is
    // written as 2, 44, 1.
    const int seconds = qMin(m_lockTimeout, 0x7fff);
    const unsigned char tpb[] = { isc_tpb_version3, isc_tpb_write, isc_tpb_wait, isc_tpb_read_committed,
        isc_tpb_rec_version, isc_tpb_lock_timeout, 2, static_cast<unsigned char>(seconds & 0xff),
        static_cast<unsigned char>(seconds >> 8) };
    m_handle.reset(fb::call([&] { return att->startTransaction(&st, sizeof(tpb), tpb); }));
}

ITransaction* Transaction::handle()
{
    // The shared handle is returned as it is, without starting anything.
    if (m_shared)
        return m_shared;
    start();
    return m_handle.get();
}

void Transaction::commitRetaining()
{
    refuseIfShared();
    // With no handle, nothing was started, so there is nothing to end and no signal is sent.
    if (!m_handle)
        return;
    fb::Status st;
    fb::call([&] { m_handle->commitRetaining(&st); });
    Q_EMIT committed();
}

void Transaction::rollbackRetaining()
{
    refuseIfShared();
    if (!m_handle)
        return;
    fb::Status st;
    fb::call([&] { m_handle->rollbackRetaining(&st); });
    Q_EMIT rolledBack();
}

void Transaction::commit()
{
    refuseIfShared();
    if (!m_handle)
        return;
    fb::Status st;
    fb::call([&] { m_handle->commit(&st); });
    // The handle is gone after this, so the next handle() starts a new transaction.
    m_handle.ended();
    Q_EMIT committed();
}

void Transaction::rollback()
{
    refuseIfShared();
    if (!m_handle)
        return;
    fb::Status st;
    fb::call([&] { m_handle->rollback(&st); });
    m_handle.ended();
    Q_EMIT rolledBack();
}

void Transaction::executeImmediate(const QString& sql)
{
    // handle() starts the transaction if needed.
    ITransaction* tr = handle();
    const QByteArray text = sql.toUtf8();
    fb::Status st;
    fb::call([&] {
        m_connection->attachment()->execute(&st, tr, 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    });
}

void Transaction::refuseIfShared() const
{
    // Ending one database's part alone would break the all-or-nothing of the whole.
    if (m_shared)
        throw DbError(QStringLiteral("İki veri tabanına yayılan işlemin bir parçası tek başına bitirilemez."));
}

void Transaction::onConnectionClosing()
{
    // A shared transaction is its owner's to end; this part only lets go of it.
    m_shared = nullptr;
    if (!m_handle)
        return;
    // Pending work is kept when the connection goes away.
    try {
        commit();
    } catch (const DbError&) {
        try {
            rollback();
        } catch (const DbError&) {
            // If both commit and rollback fail, the handle is simply dropped.
            m_handle.reset();
        }
    }
}

Savepoint::Savepoint(Transaction& transaction)
    : m_transaction(transaction)
{
    static std::atomic<quint64> counter { 0 };
    // One counter serves every Savepoint in the process, and it is atomic. So nested guards, or
    // guards on different threads, never share a name.
    m_name = QStringLiteral("KORVAN_SP_%1").arg(++counter);
    m_transaction.executeImmediate(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    // A guard that was neither released nor rolled back undoes its work when it goes away.
    if (m_done)
        return;
    try {
        rollback();
    } catch (const DbError&) {
        // The transaction itself may be gone; nothing of ours is left to undo then.
    }
}

void Savepoint::release()
{
    if (m_done)
        return;
    // Marking the guard done before running the statement means a failure here is not retried by
    // the destructor.
    m_done = true;
    m_transaction.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + m_name + QStringLiteral(" ONLY"));
}

void Savepoint::rollback()
{
    if (m_done)
        return;
    m_done = true;
    m_transaction.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    // The savepoint still exists after ROLLBACK TO, so it is released as well.
    m_transaction.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + m_name + QStringLiteral(" ONLY"));
}
