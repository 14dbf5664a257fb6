/*
 * Sums a document's lines per VAT rate: each line's rate, base and VAT are read as Decimal, and a
 * map keyed by the rate keeps the totals in ascending order of rate.
 */
#include "data/vat_summary.h"

#include "db/dataset.h"

#include <QVariant>

#include <map>

namespace {

// A stored Decimal is used as is; a null or invalid value gives zero, and text that does not parse
// as a decimal also counts as zero.
Decimal decimalOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    if (value.isNull() || !value.isValid())
        return Decimal();
    return Decimal::fromString(value.toString()).value_or(Decimal());
}

} // namespace

QList<VatRate> vatByRate(const DataSet& lines)
{
    const int rate = lines.fieldIndex(QStringLiteral("KDV_ORANI"));
    const int base = lines.fieldIndex(QStringLiteral("MATRAH"));
    const int vat = lines.fieldIndex(QStringLiteral("KDV_TUTARI"));
    std::map<Decimal, VatRate> byRate;
    // An inactive set or a missing column gives an empty list rather than partial sums.
    if (!lines.isActive() || rate < 0 || base < 0 || vat < 0)
        return {};
    for (int row = 0; row < lines.recordCount(); ++row) {
        const Decimal r = decimalOf(lines.value(row, rate)).normalized();
        VatRate& sum = byRate.try_emplace(r, VatRate { r, Decimal(), Decimal() }).first->second;
        sum.base = sum.base + decimalOf(lines.value(row, base));
        sum.vat = sum.vat + decimalOf(lines.value(row, vat));
    }
    QList<VatRate> out;
    for (const auto& entry : byRate)
        out << entry.second;
    return out;
}
