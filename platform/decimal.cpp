/*
 * Decimal arithmetic on 128-bit intermediates: each operation widens the 64-bit mantissas, works
 * exactly, and narrows back only through checked(), which throws std::overflow_error when the
 * result does not fit. Addition, subtraction and comparison first bring both operands to the
 * larger scale. Multiplication adds the scales and drops decimals, with rounding, until the
 * product fits. Parsing refuses input rather than rounding it.
 */
#include "platform/decimal.h"

#include <stdexcept>

namespace {

using int128 = __int128;

int128 pow10(int n)
{
    int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

std::int64_t checked(int128 v)
{
    if (v > INT64_MAX || v < INT64_MIN)
        throw std::overflow_error("decimal overflow");
    return static_cast<std::int64_t>(v);
}

// Brings both mantissas to the larger scale without losing anything.
int alignScales(const Decimal& a, const Decimal& b, int128& ma, int128& mb)
{
    const int s = std::max(a.scale(), b.scale());
    ma = int128(a.mantissa()) * pow10(s - a.scale());
    mb = int128(b.mantissa()) * pow10(s - b.scale());
    return s;
}

} // namespace

std::optional<Decimal> Decimal::fromString(QStringView plain)
{
    plain = plain.trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    // A lone sign such as "-" has no digits and is refused by the digit count below.
    if (plain[0] == u'-' || plain[0] == u'+') {
        negative = plain[0] == u'-';
        ++i;
    }
    int128 mantissa = 0;
    int scale = 0;
    bool seenPoint = false;
    int digits = 0;
    for (; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        // QChar::isDigit also accepts digits from other scripts; the code-point check keeps only
        // '0' to '9'.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        mantissa = mantissa * 10 + (c.unicode() - '0');
        ++digits;
        if (seenPoint)
            ++scale;
        // Checked after every digit, so the mantissa cannot run far past INT64_MAX. For example,
        // "-9223372036854775808" is refused because its magnitude exceeds INT64_MAX. More than
        // maxScale decimals are refused, not rounded.
        if (mantissa > int128(INT64_MAX) || scale > maxScale)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return Decimal(static_cast<std::int64_t>(negative ? -mantissa : mantissa), scale);
}

Decimal Decimal::rescaled(int scale) const
{
    if (scale < 0 || scale > maxScale)
        throw std::out_of_range("decimal scale");
    if (scale >= m_scale)
        return Decimal(checked(int128(m_mantissa) * pow10(scale - m_scale)), scale);
    const int128 div = pow10(m_scale - scale);
    int128 q = int128(m_mantissa) / div;
    const int128 r = int128(m_mantissa) % div;
    // Half away from zero.
    if (r * 2 >= div)
        ++q;
    else if (r * 2 <= -div)
        --q;
    return Decimal(checked(q), scale);
}

Decimal Decimal::normalized() const
{
    Decimal d = *this;
    // For example, 1.500 becomes 1.5, and a zero with scale 3 becomes 0 with scale 0.
    while (d.m_scale > 0 && d.m_mantissa % 10 == 0) {
        d.m_mantissa /= 10;
        --d.m_scale;
    }
    return d;
}

QString Decimal::toString() const
{
    const bool negative = m_mantissa < 0;
    // Work on the magnitude as unsigned so INT64_MIN is safe.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(m_mantissa) : std::uint64_t(m_mantissa);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        // For example, mantissa 5 with scale 3: "5" is padded to "0005" and then becomes "0.005".
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - m_scale, u'.');
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

double Decimal::toDouble() const
{
    return toString().toDouble();
}

Decimal Decimal::operator+(const Decimal& other) const
{
    int128 a, b;
    const int s = alignScales(*this, other, a, b);
    return Decimal(checked(a + b), s);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    int128 a, b;
    const int s = alignScales(*this, other, a, b);
    return Decimal(checked(a - b), s);
}

Decimal Decimal::operator*(const Decimal& other) const
{
    const int128 exact = int128(m_mantissa) * int128(other.m_mantissa);
    int scale = m_scale + other.m_scale;
    // Give up decimals (rounding half away from zero) until the product fits; only an
    // integer part that does not fit is an overflow.
    int drop = 0;
    auto fits = [](int128 v) { return v <= INT64_MAX && v >= INT64_MIN; };
    // For example, two factors with 12 decimals each give scale 24, so at least 6 decimals are
    // dropped. The product is an overflow only when it still does not fit after every decimal is
    // gone.
    while (scale - drop > maxScale || !fits(exact / pow10(drop))) {
        if (scale - drop == 0)
            throw std::overflow_error("decimal overflow");
        ++drop;
    }
    if (drop == 0)
        return Decimal(static_cast<std::int64_t>(exact), scale);
    const int128 div = pow10(drop);
    int128 q = exact / div;
    const int128 r = exact % div;
    // Same half-away-from-zero rounding as rescaled(), applied to the dropped digits.
    if (r * 2 >= div)
        ++q;
    else if (r * 2 <= -div)
        --q;
    return Decimal(checked(q), scale - drop);
}

int Decimal::compare(const Decimal& other) const
{
    int128 a, b;
    alignScales(*this, other, a, b);
    return a < b ? -1 : (a > b ? 1 : 0);
}
