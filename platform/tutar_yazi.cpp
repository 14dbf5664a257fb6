/*
 * Turns an amount into the Turkish words an invoice prints, by one path for both overloads. Each
 * overload checks the range and builds a plain number text with the current decimal separator.
 * words() then splits that text into lira and kuruş, reads the lira as six three-digit groups and
 * joins the parts. The Decimal overload hands an amount with more than 15 digits and a fraction to
 * the double overload, so both round alike.
 */
#include "platform/tutar_yazi.h"

#include "platform/format_settings.h"

#include <QStringList>

#include <cmath>

namespace {

// Indexed by a digit; index 0 is empty, so a zero digit adds nothing.
const QStringList kOnes { QString(), QStringLiteral("BİR"), QStringLiteral("İKİ"), QStringLiteral("ÜÇ"),
    QStringLiteral("DÖRT"), QStringLiteral("BEŞ"), QStringLiteral("ALTI"), QStringLiteral("YEDİ"),
    QStringLiteral("SEKİZ"), QStringLiteral("DOKUZ") };
const QStringList kTens { QString(), QStringLiteral("ON"), QStringLiteral("YİRMİ"), QStringLiteral("OTUZ"),
    QStringLiteral("KIRK"), QStringLiteral("ELLİ"), QStringLiteral("ALTMIŞ"), QStringLiteral("YETMİŞ"),
    QStringLiteral("SEKSEN"), QStringLiteral("DOKSAN") };
// One name for each three-digit group of the 18-digit padded lira text, highest first; the last
// group, the units, has no name.
const QStringList kGroups { QStringLiteral("KATRİLYON"), QStringLiteral("TRİLYON"), QStringLiteral("MİLYAR"),
    QStringLiteral("MİLYON"), QStringLiteral("BİN"), QString() };

int digit(QChar c)
{
    return c.unicode() - u'0';
}

// Steps from the number text on: split, pad, read the groups, join.
QString words(bool negative, const QString& numberText, QChar separator)
{
    QString text = numberText;
    if (!text.contains(separator))
        text += separator + QStringLiteral("00");
    const qsizetype cut = text.indexOf(separator);
    QString lira = text.left(cut);
    QString kurus = text.mid(cut + 1, 2);
    if (lira.size() > 18)
        return QString();
    // Example: "2005,7" gives lira "000000000000002005" and kuruş "70". Only group 4 ("002",
    // İKİBİN) and group 5 ("005", BEŞ) say anything, so the result is "İKİBİNBEŞ.TL / YETMİŞ.Kr ".
    // Kuruş digits past the second are dropped, not rounded.
    lira = QString(18 - lira.size(), u'0') + lira;
    kurus += QString(2 - kurus.size(), u'0');

    QString liraWords;
    for (int g = 0; g < 6; ++g) {
        const int h = digit(lira[g * 3]);
        const int t = digit(lira[g * 3 + 1]);
        const int u = digit(lira[g * 3 + 2]);
        QString w;
        // A hundred is "YÜZ" alone; higher hundreds put the digit's word in front.
        if (h == 1)
            w += QStringLiteral("YÜZ");
        else if (h > 1)
            w += kOnes[h] + QStringLiteral("YÜZ");
        if (t > 0)
            w += kTens[t];
        if (u > 0)
            w += kOnes[u];
        if (!w.isEmpty())
            w += kGroups[g];
        // "One thousand" is said "BİN", never "BİRBİN".
        if (g == 4 && w == u"BİRBİN")
            w = QStringLiteral("BİN");
        liraWords += w;
    }

    QString kurusWords;
    if (digit(kurus[0]) > 0)
        kurusWords += kTens[digit(kurus[0])];
    if (digit(kurus[1]) > 0)
        kurusWords += kOnes[digit(kurus[1])];

    // A zero lira or kuruş part leaves its words empty, so 0,05 gives ".TL / BEŞ.Kr ".
    return (negative ? QStringLiteral("EKSİ ") : QString()) + liraWords + QStringLiteral(".TL / ") + kurusWords
        + QStringLiteral(".Kr ");
}

bool plainDigits(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit() && c != u'.')
            return false;
    return true;
}

} // namespace

QString Tutar_Yazi(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    const bool negative = amount < 0;
    const double value = std::fabs(amount);
    if (value >= 1e15 || (value > 0 && value < 0.0001))
        return QString();
    // The general format with 15 significant digits: plain notation in the range above.
    QString text = QString::number(value, 'g', 15);
    // Anything but digits and the point, such as an exponent, gives the empty text.
    if (!plainDigits(text))
        return QString();
    const QChar separator = FormatSettings::global().decimalSeparator();
    text.replace(u'.', separator);
    return words(negative, text, separator);
}

QString Tutar_Yazi(const Decimal& amount)
{
    const Decimal value = amount.isNegative() ? -amount : amount;
    const Decimal normal = value.normalized();
    QString text = normal.toString();
    // Counts the digits of the normalized text without its point; 1234.5678901234567 has 17 and a
    // fraction, so it goes through double.
    const int digits = int(QString(text).remove(u'.').size());
    // More significant digits than the floating-point form keeps: round the way it would.
    if (digits > 15 && normal.scale() > 0)
        return Tutar_Yazi(amount.toDouble());
    // Checked after the fallback, so a large amount that has a fraction is refused by the double
    // overload instead.
    if (value >= Decimal(1000000000000000LL, 0) || (!value.isZero() && value < Decimal(1, 4)))
        return QString();
    const QChar separator = FormatSettings::global().decimalSeparator();
    text.replace(u'.', separator);
    return words(amount.isNegative(), text, separator);
}
