/*
 * Hashes and checks passwords with libsodium's Argon2id string API and makes random passwords.
 * Every entry point returns empty or false when libsodium could not be initialised. The UTF-8 copy
 * of a password is wiped when it goes out of scope.
 */
#include "platform/password_hash.h"

#include "platform/sodium_ready.h"

#include <QByteArray>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

// Wipes the UTF-8 copy of a password once it is no longer needed.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text)
        : m_bytes(text.toUtf8())
    {
    }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

namespace PasswordHash {

QString hash(const QString& plain)
{
    if (!KorvanPlatformDetail::sodiumReady())
        return {};
    const SecretBytes password(plain);
    char out[crypto_pwhash_STRBYTES];
    // Uses the interactive Argon2id limits; out receives a zero-terminated ASCII string, which
    // fromLatin1 reads up to its terminator.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& plain)
{
    // The prefix test comes first, so a legacy plain value is rejected without any libsodium call.
    if (!isHash(stored) || !KorvanPlatformDetail::sodiumReady())
        return false;
    const QByteArray encoded = stored.toLatin1();
    // libsodium reads at most STRBYTES including the terminating zero.
    if (encoded.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const SecretBytes password(plain);
    return crypto_pwhash_str_verify(encoded.constData(), password.data(), password.size()) == 0;
}

bool isHash(const QString& stored)
{
    // Only the argon2id prefix counts; a hash of any other algorithm is treated as not a hash.
    return stored.startsWith(u"$argon2id$"_s);
}

QString randomPassword(int length)
{
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    if (length <= 0 || !KorvanPlatformDetail::sodiumReady())
        return {};
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(sizeof(alphabet) - 1)]);
    return out;
}

} // namespace PasswordHash
