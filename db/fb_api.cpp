#include "db/fb_api.h"

#include "db/db_error.h"

#include <QStringList>

#include <ibase.h>

#include <clocale>
#include <cstring>

namespace fb {

namespace {

// The engine reads its configuration files (firebird.conf, databases.conf) with the C
// library's character classes. The Turkish ones upper-case 'i' to the dotted 'İ', so the
// engine no longer knows its own keywords ("illegal line <security.db = ...>") and nothing
// opens. The engine gets the C classes, still in UTF-8; dates, numbers, sorting and case of
// what the user reads come from QLocale, which follows the user's locale settings.
void useEngineCharacterClasses()
{
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    if (current && (std::strcmp(current, "C.UTF-8") == 0 || std::strcmp(current, "C") == 0))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C");
}

} // namespace

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = [] {
        useEngineCharacterClasses();
        return Firebird::fb_get_master_interface();
    }();
    return m;
}

Firebird::IProvider* dispatcher()
{
    // Again at every attachment: QCoreApplication sets the process's locale from the
    // environment when it is made, which may be after the engine was first used.
    useEngineCharacterClasses();
    return master()->getDispatcher();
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
    // The database's own refusals (a trigger's exception) are written for the user: the text
    // reads "exception N", "-NAME", "-message", then where it was raised.
    if (sentence.isEmpty() && code == isc_except) {
        const QStringList lines = text.split(u'\n');
        if (lines.size() > 2 && lines[2].startsWith(u'-'))
            throw DbError(lines[2].mid(1).trimmed(), code, text);
    }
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
