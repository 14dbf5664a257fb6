#include "db/fb_api.h"

#include "db/db_error.h"

#include <ibase.h>

namespace fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

QString statusText(const Firebird::IStatus* status)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof(buffer), const_cast<Firebird::IStatus*>(status));
    return QString::fromUtf8(buffer).trimmed();
}

long statusCode(const Firebird::IStatus* status)
{
    const intptr_t* v = const_cast<Firebird::IStatus*>(status)->getErrors();
    // The vector reads isc_arg_gds, code, ...; the first code is the main one.
    if (v && v[0] == isc_arg_gds)
        return long(v[1]);
    return 0;
}

void rethrow(const Firebird::FbException& e, const QString& prefix)
{
    const QString text = statusText(e.getStatus());
    const long code = statusCode(e.getStatus());
    QString sentence = prefix;
    // A row another desktop holds: the engine's words alone ("deadlock", "update conflicts")
    // would puzzle a user, so ours come first wherever the error is shown.
    if (sentence.isEmpty() && DbError(QString(), code).isLockConflict())
        sentence = DbError::rowHeldText();
    throw DbError(sentence.isEmpty() ? text : sentence + QStringLiteral("\n\n") + text, code, text);
}

Status::Status()
    : m_status(master()->getStatus())
    , m_wrapper(m_status)
{
}

Status::~Status()
{
    m_status->dispose();
}

} // namespace fb
