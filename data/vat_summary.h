#pragma once

#include "platform/decimal.h"

#include <QList>

class DataSet;

// What a document's VAT comes to, rate by rate, as an invoice must show it.
struct VatRate {
    Decimal rate; // KDV_ORANI, in percent
    Decimal base; // the lines' MATRAH summed
    Decimal vat; // the lines' KDV_TUTARI summed: the rate's VAT
};

// One entry per VAT rate of the lines of an open data set (IRSALIYE_ALT or SATIS_FATURASI_ALT
// columns), rates ascending; a line without a rate counts as 0 %. The sums are of the lines'
// stored amounts, so they add up to the header's totals; a line's VAT being its share of its
// rate's VAT (line_amounts.h), each rate's sum is that VAT rounded once on the rate's base, as
// the e-document's TaxSubtotal carries it.
QList<VatRate> vatByRate(const DataSet& lines);
