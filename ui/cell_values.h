#pragma once

#include "column.h"
#include "decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

// What the editors of both grids share: turning a stored value into the text a user edits
// and reading typed text back into a value of the column's kind, with the company's
// separators ("1.234,5", "31.12.2016", "14:30").
namespace CellValues {

bool isNull(const QVariant& value);
bool isNumberKind(ColumnInfo::Kind kind);
bool isDateTimeKind(ColumnInfo::Kind kind);

// An exact number for any numeric value (Decimal, integers); nullopt for anything else.
// A double is read from its shortest exact text, never used for arithmetic.
std::optional<Decimal> toDecimal(const QVariant& value);

// The plain text ("-1234.5") FormatSettings::formatDecimal takes.
QString plainNumber(const QVariant& value);

// Equal as stored values: a visit that changes nothing must not put the row into edit.
bool sameValue(const QVariant& a, const QVariant& b);

// A key as text, so that 5, 5LL and Decimal 5.00 find the same lookup entry.
QString keyText(const QVariant& value);

// Text for an editor. numberPattern is a Delphi number pattern (empty: plain value);
// timePattern a time pattern (empty: the long time format).
QString editText(const QVariant& value, ColumnInfo::Kind kind, const QString& numberPattern = {},
                 const QString& timePattern = {});

// Typed text read as a value of the kind; empty text means null. nullopt when the text is
// not a value of the kind (not a number, an impossible date, a fraction for an integer).
std::optional<QVariant> parse(const QString& text, ColumnInfo::Kind kind);

// The message for text that a column of the given kind cannot take.
QString invalidInputMessage(const QString& caption, const QString& text, ColumnInfo::Kind kind);

} // namespace CellValues
