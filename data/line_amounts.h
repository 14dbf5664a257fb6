#pragma once

#include "platform/decimal.h"

#include <QList>

// A document's line amounts exactly as the database's line triggers store them
// (schema/document_triggers.sql), for code that shows or checks them and must agree to the
// kuruş. A NULL column counts as a zero Decimal. Amounts that leave NUMERIC(18,2) throw
// std::overflow_error (the database refuses such a line too).
namespace LineAmounts {

struct Amounts {
    Decimal amount; // TUTAR = quantity × price, rounded once to the kuruş
    Decimal discount; // INDIRIM_TUTARI = TUTAR × discount rate / 100, rounded
    Decimal base; // MATRAH = TUTAR - INDIRIM_TUTARI
    Decimal vat; // KDV_TUTARI: the line's share of its rate's VAT
    Decimal total; // KDVLI_MATRAH = MATRAH + KDV_TUTARI
};

// One line on its own: its VAT is its own rounded VAT, as if it were its rate's only line.
Amounts ofLine(const Decimal& quantity, const Decimal& unitPrice, const Decimal& discountRate, const Decimal& vatRate);

// A rate's VAT on a document: the sum of its lines' bases × rate / 100, rounded once (half
// away from zero).
Decimal rateVat(const Decimal& base, const Decimal& rate);

struct VatLine {
    int id = 0; // the line's ID: among equal remainders the lower one gets the kuruş first
    Decimal base;
    Decimal vatRate;
};
// The VAT of each rate spread over its lines, in the order given: each line its exact VAT
// cut to the kuruş toward zero, and the kuruşes by which that falls short of the rate's VAT
// (or exceeds it, for a negative total) one each to the lines whose remainder is largest in
// that direction. The lines of a rate add up to rateVat().
QList<Decimal> spreadVat(const QList<VatLine>& lines);

struct Line {
    int id = 0;
    Decimal quantity;
    Decimal unitPrice;
    Decimal discountRate;
    Decimal vatRate;
};
// Every line of one document, in the order given, with the VAT spread per rate.
QList<Amounts> ofDocument(const QList<Line>& lines);

// The same over any line type with those members (a stored document's lines).
template <class Lines> QList<Amounts> ofLines(const Lines& lines)
{
    QList<Line> in;
    for (const auto& l : lines)
        in.append({ l.id, l.quantity, l.unitPrice, l.discountRate, l.vatRate });
    return ofDocument(in);
}

} // namespace LineAmounts
