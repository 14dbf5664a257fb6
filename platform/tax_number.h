#pragma once

#include <QString>

// Turkish tax numbers: a company's VKN (10 digits, the last a check digit) or a person's TCKN
// (11 digits, not starting with 0, the last two check digits). Which one a number is follows
// from its length, as on an invoice.
namespace TaxNumber {

enum class Kind { Empty, Vkn, Tckn, Unknown };

// By length, after surrounding blanks: 10 digits a VKN, 11 a TCKN, nothing Empty.
Kind kindOf(const QString& number);

bool isValidVkn(const QString& number);
bool isValidTckn(const QString& number);

// What a user is warned of, in Turkish; empty for a good number and for no number at all.
QString warning(const QString& number);

} // namespace TaxNumber
