#pragma once

#include "platform/decimal.h"

#include <QString>

// An amount of money in Turkish words, lira and kuruş apart, as an invoice prints its total:
// 1234,50 gives "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ". Amounts of 10^15 and more, and amounts above
// 0 and below 0,0001, have no plain number text to read and give the empty text.
QString Tutar_Yazi(double amount);
// The same for an exact amount; it is written with at most 15 significant digits like the
// floating-point form, without passing through binary floating point when it fits.
QString Tutar_Yazi(const Decimal& amount);
