/*
 * Converts the remembered password to and from its settings-file form. encode seals the UTF-8
 * bytes with SecretBox, carries each byte as a character of code 0..255, and packs them six bits
 * per table character; decode runs the same steps backwards. write stores the login fields in the
 * ACILIS section of the INI file.
 */
#include "platform/remembered_login.h"

#include "platform/ini_file.h"
#include "platform/secret_box.h"

namespace {

// Our own order of the 64 characters; the same table encodes and decodes.
const QString kTable = QStringLiteral("KoRvAnVeLuTaBcDfGhIjMpQsWxYzEgHiJkNlOmPqSrUtXwZy0123456789+-bCdF");

} // namespace

QString Sifre_Kodla(const QString& text)
{
    QString result;
    quint32 accumulator = 0;
    int bits = 0;
    // Three characters give 24 bits and four table characters; a single character gives one full
    // group plus two leftover bits, which are padded with four zero bits into a second character.
    for (const QChar c : text) {
        // Only the low eight bits of each character code are kept.
        accumulator = accumulator * 256 + (c.unicode() & 0xFF);
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            result += kTable[int(accumulator >> bits)];
            accumulator &= (1u << bits) - 1;
        }
    }
    if (bits > 0)
        result += kTable[int(accumulator << (6 - bits))];
    return result;
}

QString Sifre_Coz(const QString& text)
{
    QString result;
    quint32 accumulator = 0;
    int bits = 0;
    for (const QChar c : text) {
        const qsizetype position = kTable.indexOf(c);
        if (position < 0)
            return result;
        accumulator = accumulator * 64 + quint32(position);
        bits += 6;
        // Leftover bits fewer than eight at the end are dropped, so the two characters made from
        // one input byte decode back to exactly that byte.
        if (bits >= 8) {
            bits -= 8;
            result += QChar(ushort((accumulator >> bits) & 0xFF));
            accumulator &= (1u << bits) - 1;
        }
    }
    return result;
}

namespace RememberedLogin {

QString encode(const QString& password, SecretBox& box)
{
    if (password.isEmpty())
        return QString();
    const QByteArray sealed = box.encrypt(password.toUtf8());
    if (sealed.isEmpty())
        return QString();
    // fromLatin1 maps each sealed byte to one character with the same code, so toLatin1 in decode
    // gets the bytes back unchanged.
    return Sifre_Kodla(QString::fromLatin1(sealed));
}

QString decode(const QString& stored, SecretBox& box)
{
    if (stored.isEmpty())
        return QString();
    // A damaged or foreign value fails decryption and gives an empty string, not garbage.
    const auto plain = box.decrypt(Sifre_Coz(stored).toLatin1());
    return plain ? QString::fromUtf8(*plain) : QString();
}

bool write(const QString& iniPath, bool remember, const QString& company, const QString& user, const QString& password,
    SecretBox& box, QString* error)
{
    IniFile ini(iniPath);
    // A missing file is not an error here: the object then starts empty and the section is written
    // anew.
    ini.load();
    const QString section = QStringLiteral("ACILIS");
    // When remember is off, company, user and password are written empty, so an earlier remembered
    // login is cleared.
    ini.setValue(section, QStringLiteral("ANIMSA"), remember ? QStringLiteral("True") : QStringLiteral("False"));
    ini.setValue(section, QStringLiteral("FIRMA"), remember ? company : QString());
    ini.setValue(section, QStringLiteral("KULLANICI"), remember ? user : QString());
    ini.setValue(section, QStringLiteral("SIFRE"), remember ? encode(password, box) : QString());
    // true asks IniFile::save for owner-only permissions.
    return ini.save(error, true);
}

} // namespace RememberedLogin
