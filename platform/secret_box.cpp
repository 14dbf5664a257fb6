/*
 * Seals and opens small byte strings with libsodium's secretbox, using a 32-byte key loaded once
 * per object from a key file. ensureKey fills m_key and m_haveKey on first need and stores a
 * Turkish message in m_error on failure. encrypt may create the key file but decrypt never does,
 * so reading before any secret was saved fails without leaving a file. The key is wiped when the
 * object is destroyed.
 */
#include "platform/secret_box.h"

#include "platform/sodium_ready.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// Ties the std::array size of m_key to libsodium's key length.
static_assert(crypto_secretbox_KEYBYTES == 32, "key size changed");

SecretBox::SecretBox(const QString& keyFilePath)
    : m_keyFilePath(keyFilePath)
{
}

SecretBox::~SecretBox()
{
    sodium_memzero(m_key.data(), m_key.size());
}

QString SecretBox::defaultKeyPath()
{
    // The generic location, not the per-application one: every program of the
    // suite must find the same key whatever application name it runs under.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + u"/.config"_s;
    return base + u"/korvan-velunta/anahtar.key"_s;
}

bool SecretBox::ensureKey(bool create)
{
    // A loaded key is reused; a failure leaves m_haveKey false, so the next call tries the file
    // again.
    if (m_haveKey)
        return true;
    if (!KorvanPlatformDetail::sodiumReady()) {
        m_error = u"Şifreleme kitaplığı başlatılamadı."_s;
        return false;
    }
    const QString shownPath = QDir::toNativeSeparators(m_keyFilePath);

    QFile file(m_keyFilePath);
    if (!file.exists()) {
        if (!create) {
            m_error = u"Anahtar dosyası yok: %1"_s.arg(shownPath);
            return false;
        }
        const QString folder = QFileInfo(m_keyFilePath).absolutePath();
        // The folder is made owner-only before the key is written into it.
        if (!QDir().mkpath(folder)
            || !QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            m_error = u"Anahtar klasörü hazırlanamadı: %1"_s.arg(QDir::toNativeSeparators(folder));
            return false;
        }
        // NewOnly: if another program creates the key at the same moment, use its key.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            std::array<unsigned char, 32> key;
            randombytes_buf(key.data(), key.size());
            // The key is written, flushed and, on Unix, fsynced before it is trusted; any failure
            // removes the partial file, so a later call does not find a wrong-sized file and
            // report it as damaged.
            bool written
                = file.write(reinterpret_cast<const char*>(key.data()), qint64(key.size())) == qint64(key.size())
                && file.flush();
#ifdef Q_OS_UNIX
            written = written && ::fsync(file.handle()) == 0;
#endif
            file.close();
            written = written && file.error() == QFileDevice::NoError;
            if (!written) {
                sodium_memzero(key.data(), key.size());
                file.remove();
                m_error = u"Anahtar dosyası yazılamadı: %1"_s.arg(shownPath);
                return false;
            }
            m_key = key;
            // The local copy is wiped once the key is in m_key.
            sodium_memzero(key.data(), key.size());
            m_haveKey = true;
            m_error.clear();
            return true;
        }
        // The exclusive open failed: if the file is there now, another program made it first and
        // its key is read below; otherwise the creation error is reported.
        if (!file.exists()) {
            m_error = u"Anahtar dosyası oluşturulamadı: %1 (%2)"_s.arg(shownPath, file.errorString());
            return false;
        }
    }

    if (!file.open(QIODevice::ReadOnly)) {
        m_error = u"Anahtar dosyası okunamadı: %1 (%2)"_s.arg(shownPath, file.errorString());
        return false;
    }
    // One byte more than the key is asked for, so a longer file is caught too: a 33-byte file
    // reads 33 bytes and is rejected, as a 31-byte one is.
    QByteArray bytes = file.read(qint64(m_key.size()) + 1);
    const bool rightSize = bytes.size() == qsizetype(m_key.size());
    if (rightSize)
        std::copy(bytes.cbegin(), bytes.cend(), m_key.begin());
    // The buffer is wiped whether or not it was used.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (!rightSize) {
        // Never replaced automatically: whatever was sealed with it would be lost for good.
        m_error = u"Anahtar dosyası bozuk: %1"_s.arg(shownPath);
        return false;
    }
    m_haveKey = true;
    m_error.clear();
    return true;
}

QByteArray SecretBox::encrypt(const QByteArray& plain)
{
    if (!ensureKey(true))
        return {};
    // Layout: nonce, then MAC, then ciphertext as long as plain; a 5-byte secret gives 24 + 16 + 5
    // = 45 bytes.
    QByteArray sealed(
        qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce on each call, so sealing the same text twice gives different bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<unsigned long long>(plain.size()), nonce,
        m_key.data());
    return sealed;
}

std::optional<QByteArray> SecretBox::decrypt(const QByteArray& sealed)
{
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Length is checked before the key, so short data fails without touching the key file;
    // ensureKey(false) never creates a key.
    if (sealed.size() < overhead || !ensureKey(false))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, Qt::Uninitialized);
    // The MAC and ciphertext start after the nonce; a wrong key or any changed byte fails the MAC
    // check.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(sealed.size() - qsizetype(crypto_secretbox_NONCEBYTES)), nonce,
            m_key.data())
        != 0)
        return std::nullopt;
    return plain;
}
