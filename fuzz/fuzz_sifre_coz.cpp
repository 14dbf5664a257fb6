// The remembered password comes back from Acilis.ini, a file anyone with the account can edit:
// the decoder and the decryption behind it must take any text.

#include "platform/remembered_login.h"
#include "platform/secret_box.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

SecretBox* g_box = nullptr;

[[noreturn]] void fault(const char* what, const QString& input, const QString& got)
{
    std::fprintf(stderr, "fuzz_sifre_coz: %s\ninput: %s\ngot:   %s\n", what, input.toUtf8().toHex().constData(),
        got.toUtf8().toHex().constData());
    std::abort();
}

QString latin1Masked(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += QChar(ushort(c.unicode() & 0xFF));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A fixed key, so the seeds sealed with it (see fuzz/README.md) reach the decryption's
    // success path.
    static QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("anahtar.key"));
    QFile key(keyPath);
    if (!key.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray bytes(32, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x4B + 7 * i);
    key.write(bytes);
    key.close();
    g_box = new SecretBox(keyPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The settings file is read as UTF-8.
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString plain = Sifre_Coz(stored);
    // Six bits per character, one output character per whole byte, each a byte.
    if (plain.size() * 8 > stored.size() * 6)
        fault("more characters out than the input carries", stored, plain);
    for (const QChar c : plain)
        if (c.unicode() > 0xFF)
            fault("a decoded character is not a byte", stored, plain);
    // Whatever was decoded encodes to a canonical form that decodes to the same bytes.
    const QString canonical = Sifre_Kodla(plain);
    if (Sifre_Coz(canonical) != plain)
        fault("decoding an encoded text changes it", canonical, Sifre_Coz(canonical));
    if (!stored.startsWith(canonical.left(canonical.size() - 1)))
        fault("the canonical encoding is not a prefix of the input", stored, canonical);
    // Encoding takes the low byte of each character; decoding gives exactly those bytes back.
    const QString masked = latin1Masked(stored);
    if (Sifre_Coz(Sifre_Kodla(stored)) != masked)
        fault("encoding then decoding loses bytes", stored, Sifre_Coz(Sifre_Kodla(stored)));

    // The login's own path: damaged or foreign text gives an empty password, never a crash.
    const QString password = RememberedLogin::decode(stored, *g_box);
    if (!password.isEmpty() && stored.isEmpty())
        fault("a password out of nothing", stored, password);
    // A password the login remembers comes back as it was.
    if (!stored.isEmpty() && size <= 256) {
        const QString sealed = RememberedLogin::encode(stored, *g_box);
        if (sealed.isEmpty())
            fault("encode failed", stored, g_box->errorString());
        const QString back = RememberedLogin::decode(sealed, *g_box);
        if (back != stored)
            fault("a remembered password does not come back", stored, back);
    }
    return 0;
}
