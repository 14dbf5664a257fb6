#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// Encrypts small secrets (saved passwords) with a key kept in a per-user file.
// The key is created on the first encrypt(), readable by its owner only, and
// reused by every later instance and program of the suite.
class SecretBox {
public:
    explicit SecretBox(const QString& keyFilePath = defaultKeyPath());
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // ~/.config/korvan-velunta/anahtar.key on Linux.
    static QString defaultKeyPath();

    QString keyFilePath() const { return m_keyFilePath; }

    // Random nonce followed by the sealed text; empty if no key could be had
    // (see errorString()).
    QByteArray encrypt(const QByteArray& plain);
    // nullopt for short, damaged or foreign data, or when there is no key file yet.
    std::optional<QByteArray> decrypt(const QByteArray& sealed);

    QString errorString() const { return m_error; }

private:
    bool ensureKey(bool create);

    QString m_keyFilePath;
    std::array<unsigned char, 32> m_key {};
    bool m_haveKey = false;
    QString m_error;
};
