#pragma once

#include "db/column.h"
#include "platform/decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

class QLineEdit;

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
QString editText(
    const QVariant& value, ColumnInfo::Kind kind, const QString& numberPattern = {}, const QString& timePattern = {});

// Typed text read as a value of the kind; empty text means null. nullopt when the text is
// not a value of the kind (not a number, an impossible date, a fraction for an integer).
std::optional<QVariant> parse(const QString& text, ColumnInfo::Kind kind);

// The message for text that a column of the given kind cannot take.
QString invalidInputMessage(const QString& caption, const QString& text, ColumnInfo::Kind kind);

// What an editor lets a user put into a column.
struct Limits {
    int characters = 0; // a text's length, 0: any
    int decimals = -1; // digits after the decimal comma, -1: any
    std::optional<Decimal> minimum;
    std::optional<Decimal> maximum;
};

// A column's limits: its characters and range, and as decimals the fewer of an exact
// column's own and shownDecimals (those of the number pattern it is shown with, -1: none).
// Whole-number columns have none: a fraction there is refused as no whole number.
Limits limitsOf(const ColumnInfo& column, int shownDecimals = -1);

// Digits after the decimal comma in typed text.
int typedDecimals(const QString& text);

// Whether a key's text typed into the editor would leave more decimals than it may hold:
// such a key is not taken, so the user sees at once that the number cannot be entered.
bool exceedsDecimals(const QLineEdit* editor, const QString& typed, int decimals);

// A number with a pattern, its own decimals kept where it has more than the pattern shows: a
// stored 2,5 under a pattern without decimals shows "2,5", never a rounded "3".
QString formatNumber(const QVariant& value, const QString& pattern);

// The words for a key refused because the column holds fewer decimals: its caption, how many
// it holds and, when a company setting decides them (settingCaption), where to change them.
QString decimalsMessage(const QString& caption, int decimals, const QString& settingCaption);

// The caption in "Genel Ayarlar" of the setting behind a number format item, empty for none.
QString decimalsSettingCaption(const QString& formatItemName);

// Typed text read as parse() does, then held to the limits.
struct Reading {
    std::optional<QVariant> value; // nullopt: refused
    // Why a refused text cannot be stored, naming the caption and the limit ("Miktar en çok
    // 99.999.999.999.999,9999 olabilir."). Empty for text that is no value of the column
    // (too many decimals included): the form words that itself.
    QString message;
};
Reading read(const QString& text, ColumnInfo::Kind kind, const Limits& limits, const QString& caption);

// "Miktar en çok 99.999.999.999.999,9999 olabilir." / "İrsaliye No en az 1 olabilir."
QString rangeMessage(const QString& caption, const Decimal& limit, bool upper);
QString lengthMessage(const QString& caption, int characters);

} // namespace CellValues
