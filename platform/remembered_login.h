#pragma once

#include <QString>

class SecretBox;

// The storage encoding of the remembered password: a 64-character table with the bit
// grouping of Base64 (most significant bits first, no padding). Characters are taken as
// codes 0..255; decoding stops at the first character outside the table.
QString Sifre_Kodla(const QString& text);
QString Sifre_Coz(const QString& text);

// The remembered password is encrypted with the user's own key before it is encoded, so
// the settings file never holds it in the clear.
namespace RememberedLogin {

QString encode(const QString& password, SecretBox& box);
// The password back, or empty when it cannot be read with this user's key.
QString decode(const QString& stored, SecretBox& box);

// Writes Acilis.ini as a successful login leaves it (mode 0600).
bool write(const QString& iniPath, bool remember, const QString& company, const QString& user, const QString& password,
    SecretBox& box, QString* error = nullptr);

} // namespace RememberedLogin
