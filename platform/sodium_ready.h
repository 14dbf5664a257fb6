#pragma once

namespace KorvanPlatformDetail {

// Initialises libsodium exactly once per process; false if it could not be
// initialised, in which case no cryptographic call may be made.
bool sodiumReady();

} // namespace KorvanPlatformDetail
