#include "platform/sodium_ready.h"

#include <QtGlobal>

#include <sodium.h>

namespace KorvanPlatformDetail {

bool sodiumReady()
{
    // A function-local static is initialised once even under concurrent first calls.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            qWarning("libsodium could not be initialised");
            return false;
        }
        return true;
    }();
    return ready;
}

} // namespace KorvanPlatformDetail
