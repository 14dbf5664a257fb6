/*
 * Classifies a trimmed number by its length and checks the check digits of a VKN or a TCKN;
 * warning combines the two into the Turkish message a user sees.
 */
#include "platform/tax_number.h"

namespace TaxNumber {

namespace {

bool allDigits(const QString& s, qsizetype length)
{
    // The length must match exactly, and only ASCII 0 to 9 count as digits.
    if (s.size() != length)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

int digit(const QString& s, qsizetype i)
{
    // Meaningful only after allDigits has accepted s.
    return s[i].unicode() - u'0';
}

} // namespace

Kind kindOf(const QString& number)
{
    const QString s = number.trimmed();
    if (s.isEmpty())
        return Kind::Empty;
    if (allDigits(s, 10))
        return Kind::Vkn;
    if (allDigits(s, 11))
        return Kind::Tckn;
    return Kind::Unknown;
}

bool isValidVkn(const QString& number)
{
    const QString s = number.trimmed();
    if (!allDigits(s, 10))
        return false;
    // Each of the first nine digits, weighted by its place counted from the ninth.
    int sum = 0;
    // For 1234567890 each c1 is (10 - place + place) % 10 = 0, so every place is skipped, the sum
    // is 0 and the check digit must be 0.
    for (int place = 1; place <= 9; ++place) {
        const int c1 = (digit(s, 9 - place) + place) % 10;
        if (c1 == 0)
            continue;
        const int c2 = (c1 * (1 << place)) % 9;
        // A nonzero product divisible by 9 counts as 9, not 0.
        sum += c2 == 0 ? 9 : c2;
    }
    return (10 - sum % 10) % 10 == digit(s, 9);
}

bool isValidTckn(const QString& number)
{
    const QString s = number.trimmed();
    if (!allDigits(s, 11) || s[0] == u'0')
        return false;
    // odd sums the 1st, 3rd, 5th, 7th and 9th digits, and even sums the 2nd, 4th, 6th and 8th;
    // with odd 1 and even 9, -2 % 10 is -2 in C++, and adding 10 gives 8.
    const int odd = digit(s, 0) + digit(s, 2) + digit(s, 4) + digit(s, 6) + digit(s, 8);
    const int even = digit(s, 1) + digit(s, 3) + digit(s, 5) + digit(s, 7);
    // The tenth digit; the remainder is taken of a possibly negative number.
    if (((odd * 7 - even) % 10 + 10) % 10 != digit(s, 9))
        return false;
    // The eleventh digit is the last digit of the sum of the first ten: for 10000000078, odd 1
    // gives a tenth digit of 7, the sum is 8 and the last digit must be 8.
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += digit(s, i);
    return sum % 10 == digit(s, 10);
}

QString warning(const QString& number)
{
    switch (kindOf(number)) {
    case Kind::Empty:
        return {};
    case Kind::Vkn:
        return isValidVkn(number)
            ? QString()
            : QStringLiteral("%1 geçerli bir vergi kimlik numarası (VKN) değil: kontrol hanesi tutmuyor.")
                  .arg(number.trimmed());
    case Kind::Tckn:
        return isValidTckn(number)
            ? QString()
            : QStringLiteral("%1 geçerli bir T.C. kimlik numarası (TCKN) değil: kontrol haneleri tutmuyor.")
                  .arg(number.trimmed());
    case Kind::Unknown:
        break;
    }
    // Any text that is neither 10 nor 11 digits gets this message, with the trimmed text quoted.
    return QStringLiteral("\"%1\" bir vergi numarası değil: 10 haneli vergi kimlik numarası (VKN) ya da 11 haneli "
                          "T.C. kimlik numarası (TCKN) olmalı.")
        .arg(number.trimmed());
}

} // namespace TaxNumber
