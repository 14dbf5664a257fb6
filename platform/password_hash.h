#pragma once

#include <QString>

// User passwords are stored as Argon2id hashes in libsodium's string format.
// Older databases hold plain passwords; isHash() tells the two apart so a
// caller can compare a legacy value itself and replace it with hash().
namespace PasswordHash {

// Empty only if hashing failed (out of memory).
QString hash(const QString& plain);
// False for anything that is not a hash, a legacy plain value included.
bool verify(const QString& stored, const QString& plain);
bool isHash(const QString& stored);
// Letters and digits without look-alikes (0/O, 1/l/I); empty for length <= 0.
QString randomPassword(int length = 12);

} // namespace PasswordHash
