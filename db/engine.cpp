/*
 * Sets up the process-wide Firebird client: it registers a shutdown callback that refuses
 * signal-driven shutdowns, and it shuts the client down with the program's own reason.
 */
#include "db/engine.h"

#include "db/db_error.h"

#include <ibase.h>

namespace {

int refuseSignalShutdown(const int reason, const int, void*)
{
    // A nonzero answer refuses a shutdown the engine confirms with this callback; other reasons go
    // ahead.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// Ours, as a caller's own reason must be positive.
constexpr int kProgramEnds = 1;

} // namespace

namespace Engine {

void keepAttachmentsOnSignals()
{
    static bool done = false;
    if (done)
        return;
    ISC_STATUS_ARRAY status = {};
    if (fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr) != 0)
        throw DbError(QStringLiteral("Veri tabanı istemcisinin kapanma ayarı yapılamadı."), long(status[1]));
    // This is set only after success, so a failed registration is tried again on the next call.
    done = true;
}

bool shutdown(int timeoutMs)
{
    return fb_shutdown(unsigned(timeoutMs), kProgramEnds) == 0;
}

} // namespace Engine
