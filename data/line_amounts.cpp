#include "data/line_amounts.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace LineAmounts {

namespace {

using int128 = __int128;

int128 pow10(int n)
{
    int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// A kuruş amount that NUMERIC(18,2) holds.
Decimal money(int128 kurus)
{
    if (kurus > INT64_MAX || kurus < INT64_MIN)
        throw std::overflow_error("amount out of range");
    return Decimal(static_cast<std::int64_t>(kurus), 2);
}

// The exact value mantissa × 10^-scale in kuruş, half away from zero: ROUND(x, 2). The
// product is exact in 128 bits, so nothing is rounded twice (a 64-bit product of a large
// quantity and a six-decimal price would have to give up digits first).
int128 roundedKurus(int128 mantissa, int scale)
{
    if (scale <= 2)
        return mantissa * pow10(2 - scale);
    const int128 div = pow10(scale - 2);
    int128 q = mantissa / div;
    const int128 r = mantissa % div;
    if (r * 2 >= div)
        ++q;
    else if (r * 2 <= -div)
        --q;
    return q;
}

// The exact VAT of a base: base × rate / 100, as a mantissa of the scale returned.
struct Exact {
    int128 mantissa;
    int scale;
};
Exact exactVat(const Decimal& base, const Decimal& rate)
{
    return { int128(base.mantissa()) * int128(rate.mantissa()), base.scale() + rate.scale() + 2 };
}

} // namespace

Amounts ofLine(const Decimal& quantity, const Decimal& unitPrice, const Decimal& discountRate, const Decimal& vatRate)
{
    Amounts a;
    a.amount = money(
        roundedKurus(int128(quantity.mantissa()) * int128(unitPrice.mantissa()), quantity.scale() + unitPrice.scale()));
    a.discount = money(roundedKurus(
        int128(a.amount.mantissa()) * int128(discountRate.mantissa()), a.amount.scale() + discountRate.scale() + 2));
    a.base = a.amount - a.discount;
    a.vat = rateVat(a.base, vatRate);
    a.total = a.base + a.vat;
    return a;
}

Decimal rateVat(const Decimal& base, const Decimal& rate)
{
    const Exact e = exactVat(base, rate);
    return money(roundedKurus(e.mantissa, e.scale));
}

QList<Decimal> spreadVat(const QList<VatLine>& lines)
{
    QList<Decimal> out(lines.size());
    // Lines by rate; 18 and 18.00 are one rate.
    std::map<Decimal, std::vector<qsizetype>> byRate;
    for (qsizetype i = 0; i < lines.size(); ++i)
        byRate[lines[i].vatRate.normalized()].push_back(i);
    for (const auto& [rate, members] : byRate) {
        Decimal baseSum;
        for (const qsizetype i : members)
            baseSum += lines[i].base;
        const Exact total = exactVat(baseSum, rate);
        const int128 rateKurus = roundedKurus(total.mantissa, total.scale);

        // Each line's exact VAT cut toward zero to the kuruş, and what the cutting left.
        struct Share {
            qsizetype index;
            int128 kurus;
            int128 remainder; // in units of the exact scale, with the sign of the VAT
        };
        std::vector<Share> shares;
        int128 cutSum = 0;
        for (const qsizetype i : members) {
            const Decimal base = lines[i].base.rescaled(2);
            const Exact e = exactVat(base, rate);
            const int128 div = pow10(e.scale - 2);
            shares.push_back({ i, e.mantissa / div, e.mantissa % div });
            cutSum += e.mantissa / div;
        }
        int128 difference = rateKurus - cutSum;
        const int direction = difference > 0 ? 1 : (difference < 0 ? -1 : 0);
        std::stable_sort(shares.begin(), shares.end(), [&](const Share& a, const Share& b) {
            if (a.remainder * direction != b.remainder * direction)
                return a.remainder * direction > b.remainder * direction;
            return lines[a.index].id < lines[b.index].id;
        });
        for (Share& s : shares) {
            if (difference != 0) {
                s.kurus += direction;
                difference -= direction;
            }
            out[s.index] = money(s.kurus);
        }
    }
    return out;
}

QList<Amounts> ofDocument(const QList<Line>& lines)
{
    QList<Amounts> out;
    QList<VatLine> vatLines;
    for (const Line& l : lines) {
        out.append(ofLine(l.quantity, l.unitPrice, l.discountRate, l.vatRate));
        vatLines.append({ l.id, out.last().base, l.vatRate });
    }
    const QList<Decimal> vats = spreadVat(vatLines);
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i].vat = vats[i];
        out[i].total = out[i].base + vats[i];
    }
    return out;
}

} // namespace LineAmounts
