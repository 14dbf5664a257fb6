/*
 * Keeps the engine's error code beside the message and the engine's text. It sorts codes into lock
 * conflicts, unreachable servers and refused logins, so callers can react to each case.
 */
#include "db/db_error.h"

#include <ibase.h>

DbError::DbError(const QString& message, long gdsCode, const QString& engineText)
    : AppError(message, engineText)
    , m_gdsCode(gdsCode)
{
}

bool DbError::isLockConflict() const
{
    // Any of these four codes counts as another transaction holding the row.
    return m_gdsCode == isc_lock_conflict || m_gdsCode == isc_update_conflict || m_gdsCode == isc_deadlock
        || m_gdsCode == isc_lock_timeout;
}

bool DbError::isNetworkFailure() const
{
    return m_gdsCode == isc_network_error || m_gdsCode == isc_net_connect_err || m_gdsCode == isc_net_connect_listen_err
        || m_gdsCode == isc_net_read_err || m_gdsCode == isc_net_write_err || m_gdsCode == isc_unavailable;
}

bool DbError::isLoginRefused() const
{
    return m_gdsCode == isc_login;
}

// This is the sentence fb::rethrow puts in front of a lock conflict's engine text.
QString DbError::rowHeldText()
{
    return QStringLiteral("Bu kayıt şu anda başka bir kullanıcı tarafından değiştiriliyor; değişiklik yazılamadı. "
                          "O kullanıcı işini kaydedince ya da iptal edince yeniden deneyin.");
}
