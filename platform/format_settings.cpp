/*
 * Formats and parses numbers, dates and times for display using one shared set of separators and
 * patterns held in a FormatSettings object, usually the process-wide one from global(). Date and
 * time output runs through formatDateTime, which walks a pattern one letter run at a time.
 * dateToText and timeToText only choose the pattern, and textToDate and textToTime read text back
 * with the same separators. Numbers travel as exact plain decimal text: parseDecimal turns typed
 * text into it, and formatDecimal splits a pattern into sections, scans one into a token layout,
 * rounds the digits as strings and lays them out. valueToText sends a QVariant to these by its
 * type.
 */
#include "platform/format_settings.h"
#include "platform/whole_number.h"

#include "platform/decimal.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Returns true for an empty view as well, so callers that need at least one digit check for
// emptiness themselves.
bool isAsciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Pads with zeros on the left to at least width digits and never cuts a longer number: padded(7,
// 3) gives "007", padded(2024, 2) gives "2024".
QString padded(int number, int width)
{
    return QString::number(number).rightJustified(width, u'0');
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// An exact decimal as digits: intDigits has no leading zeros (empty when the integer part is zero).
struct DecimalText {
    bool negative = false;
    QString intDigits;
    QString fracDigits;
};

// Accepts an optional sign, at least one integer digit and, after a point, at least one fraction
// digit. "-0012.50" gives negative, intDigits "12" and fracDigits "50", while ".5", "5." and "1e3"
// are refused. A negative zero keeps its sign here; callers decide with isZero.
bool parsePlain(const QString& text, DecimalText* value)
{
    QStringView rest = QStringView(text).trimmed();
    value->negative = rest.startsWith(u'-');
    if (value->negative || rest.startsWith(u'+'))
        rest = rest.mid(1);
    const qsizetype point = rest.indexOf(u'.');
    QStringView intPart = point < 0 ? rest : rest.left(point);
    const QStringView fracPart = point < 0 ? QStringView() : rest.mid(point + 1);
    if (intPart.isEmpty() || !isAsciiDigits(intPart) || !isAsciiDigits(fracPart) || (point >= 0 && fracPart.isEmpty()))
        return false;
    while (!intPart.isEmpty() && intPart.front() == u'0')
        intPart = intPart.mid(1);
    value->intDigits = intPart.toString();
    value->fracDigits = fracPart.toString();
    return true;
}

// Empty digit strings count as zero.
bool isZero(const DecimalText& value)
{
    const auto zero = [](QChar c) { return c == u'0'; };
    return std::all_of(value.intDigits.begin(), value.intDigits.end(), zero)
        && std::all_of(value.fracDigits.begin(), value.fracDigits.end(), zero);
}

// Exactly `decimals` fraction digits, rounding half away from zero.
DecimalText rounded(const DecimalText& value, int decimals)
{
    DecimalText result = value;
    // With no more fraction digits than wanted, the value is only padded with zeros and nothing is
    // rounded.
    if (result.fracDigits.size() <= decimals) {
        result.fracDigits = result.fracDigits.leftJustified(decimals, u'0');
        return result;
    }
    // Only the first dropped digit decides, and since the sign is held apart from the digits this
    // rounds half away from zero.
    const bool up = result.fracDigits.at(decimals) >= u'5';
    // Integer and kept fraction digits form one string so that a carry can run from the fraction
    // into the integer part: 12.995 at 2 decimals gives "1299", the carry makes it "1300", and the
    // split gives 13 and "00".
    QString digits = result.intDigits + result.fracDigits.left(decimals);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] != u'9') {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
            digits[i] = u'0';
        }
        // Every digit was a 9, or there were none, so the carry adds a new leading digit: 0.96 at
        // 1 decimal turns "9" into "10", giving 1.0, and 0.5 at 0 decimals turns "" into "1".
        if (i < 0)
            digits.prepend(u'1');
    }
    result.intDigits = digits.left(digits.size() - decimals);
    result.fracDigits = digits.right(decimals);
    while (result.intDigits.startsWith(u'0'))
        result.intDigits.remove(0, 1);
    return result;
}

// ';' inside quoted text does not end a section.
QList<QString> splitSections(const QString& pattern)
{
    // Quote characters stay in the section text so that scanSection still sees them. An
    // unterminated quote makes the rest of the pattern a single section, and "a;;b" gives three
    // sections with an empty middle one.
    QList<QString> sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

// One piece of a scanned section, kept in pattern order; only Literal carries text.
struct Token {
    enum Kind { IntDigit, FracDigit, Point, Literal };
    Kind kind;
    QString text;
};

struct Layout {
    QList<Token> tokens;
    bool grouping = false;
    // These count the placeholders on each side of the point; forcedInt and forcedFrac never
    // exceed them.
    int intPlaceholders = 0;
    int fracPlaceholders = 0;
    int forcedInt = 0; // integer digits always shown, from the leftmost '0' on
    int forcedFrac = 0; // fraction digits always shown, up to the rightmost '0'
};

// "#,##0.00" gives four IntDigit tokens, a Point and two FracDigit tokens, with grouping on,
// forcedInt 1 and forcedFrac 2. A ',' leaves no token, and a second '.' is ignored.
Layout scanSection(const QString& section)
{
    Layout layout;
    bool afterPoint = false;
    int firstIntZero = -1;
    // Adjacent literal characters merge into one token, so the output loop appends them as one
    // string.
    auto literal = [&layout](const QString& text) {
        if (!layout.tokens.isEmpty() && layout.tokens.last().kind == Token::Literal)
            layout.tokens.last().text += text;
        else
            layout.tokens.append(Token { Token::Literal, text });
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype close = section.indexOf(c, i + 1);
            if (close < 0)
                close = section.size();
            literal(section.mid(i + 1, close - i - 1));
            // Jumping to the closing quote lets the loop's increment step past it; with no closing
            // quote, the rest of the section becomes literal text.
            i = close;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++layout.fracPlaceholders;
                if (c == u'0')
                    layout.forcedFrac = layout.fracPlaceholders;
                layout.tokens.append(Token { Token::FracDigit, {} });
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = layout.intPlaceholders;
                ++layout.intPlaceholders;
                layout.tokens.append(Token { Token::IntDigit, {} });
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                layout.tokens.append(Token { Token::Point, {} });
            }
        } else if (c == u',') {
            if (!afterPoint)
                layout.grouping = true;
        } else {
            literal(QString(c));
        }
    }
    // Every integer placeholder from the leftmost '0' to the units is forced. "#0#" has
    // firstIntZero 1 and three placeholders, so two integer digits always show.
    if (firstIntZero >= 0)
        layout.forcedInt = layout.intPlaceholders - firstIntZero;
    return layout;
}

const QLocale& turkishLocale()
{
    // Built once on first use; only its day and month names are read.
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

} // namespace

FormatSettings::FormatSettings()
{
    // Starts with the main window values, so global() can be used before any setter runs.
    applyMainWindowFormats();
}

FormatSettings& FormatSettings::global()
{
    // Created on the first call and shared by every later caller.
    static FormatSettings settings;
    return settings;
}

void FormatSettings::applyMainWindowFormats()
{
    m_thousandSeparator = u'.';
    m_decimalSeparator = u',';
    // Its '/' characters are written as m_dateSeparator, so dates come out like "05.03.2024".
    m_shortDateFormat = u"dd/mm/yyyy"_s;
    m_dateSeparator = u'.';
    m_longTimeFormat = u"HH:mm:ss"_s;
    m_timeSeparator = u':';
}

QString FormatSettings::formatDateTime(QDate date, QTime time, const QString& delphiFormat) const
{
    const QLocale& names = turkishLocale();
    const bool haveDate = date.isValid();
    const bool haveTime = time.isValid();
    QString out;
    // Holds the previous letter token and is not reset by separators or quoted text, so "hh:mm"
    // still reads mm as minutes.
    QChar lastToken;
    const qsizetype size = delphiFormat.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = delphiFormat.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype close = delphiFormat.indexOf(c, i + 1);
            if (close < 0)
                close = size;
            out += delphiFormat.mid(i + 1, close - i - 1);
            // Skips the closing quote; an unterminated quote copies the rest of the pattern.
            i = close + 1;
            continue;
        }
        if (!isAsciiLetter(c)) {
            if (c == u'/')
                out += m_dateSeparator;
            else if (c == u':')
                out += m_timeSeparator;
            else
                out += c;
            ++i;
            continue;
        }
        // A run of one letter in either case forms one token, so "dD" counts as "dd".
        QChar token = c.toUpper();
        int count = 0;
        while (i < size && delphiFormat.at(i).toUpper() == token) {
            ++count;
            ++i;
        }
        // As in Delphi, "m" right after an hour token means minutes.
        if (token == u'M' && lastToken == u'H')
            token = u'N';
        lastToken = token;
        switch (token.unicode()) {
        case 'D':
            if (haveDate) {
                // One or two letters give the day number unpadded or with two digits, three give
                // the short day name, and four or more give the long name; months follow the same
                // scheme.
                if (count <= 2)
                    out += padded(date.day(), count);
                else
                    out += names.dayName(date.dayOfWeek(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            break;
        case 'M':
            if (haveDate) {
                if (count <= 2)
                    out += padded(date.month(), count);
                else
                    out += names.monthName(date.month(), count == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            break;
        case 'Y':
            if (haveDate)
                out += count <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'H':
            if (haveTime)
                out += padded(time.hour(), std::min(count, 2));
            break;
        case 'N':
            if (haveTime)
                out += padded(time.minute(), std::min(count, 2));
            break;
        case 'S':
            if (haveTime)
                out += padded(time.second(), std::min(count, 2));
            break;
        case 'Z':
            if (haveTime)
                out += padded(time.msec(), count == 1 ? 1 : 3);
            break;
        default:
            // A letter with no meaning is copied as written, keeping its case.
            out += delphiFormat.mid(i - count, count);
            break;
        }
    }
    return out;
}

QString FormatSettings::dateToText(QDate date) const
{
    if (!date.isValid())
        return {};
    // The invalid QTime makes formatDateTime leave any time tokens in the short date format empty.
    return formatDateTime(date, QTime(), m_shortDateFormat);
}

QDate FormatSettings::textToDate(const QString& text, bool* ok) const
{
    if (ok)
        *ok = false;

    // Field order follows the first d, m and y of the short date format.
    QString order;
    QChar quote;
    for (const QChar c : std::as_const(m_shortDateFormat)) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        const QChar upper = c.toUpper();
        if ((upper == u'D' || upper == u'M' || upper == u'Y') && !order.contains(upper))
            order += upper;
    }
    // If the format lacks any of the three letters, the order falls back to day, month, year.
    if (order.size() != 3)
        order = u"DMY"_s;

    // Only the date separator splits the fields, so text typed with another separator fails the
    // three-part check.
    const QList<QString> parts = text.trimmed().split(m_dateSeparator);
    if (parts.size() != 3)
        return {};
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty() || !isAsciiDigits(part))
            return {};
        const int number = part.toInt();
        switch (order.at(i).unicode()) {
        case 'D':
            if (part.size() > 2)
                return {};
            day = number;
            break;
        case 'M':
            if (part.size() > 2)
                return {};
            month = number;
            break;
        default:
            // A two-digit year always lands in 2000-2099, so "5.3.24" gives 5 March 2024; one- and
            // three-digit years are refused.
            if (part.size() == 2)
                year = 2000 + number;
            else if (part.size() == 4)
                year = number;
            else
                return {};
            break;
        }
    }
    // Range checks are left to QDate: day 0 or 31.02 makes it invalid, and the function returns an
    // empty date with ok false.
    const QDate date(year, month, day);
    if (!date.isValid())
        return {};
    if (ok)
        *ok = true;
    return date;
}

QString FormatSettings::timeToText(QTime time, const QString& delphiFormat) const
{
    if (!time.isValid())
        return {};
    return formatDateTime(QDate(), time, delphiFormat.isEmpty() ? m_longTimeFormat : delphiFormat);
}

QTime FormatSettings::textToTime(const QString& text, bool* ok) const
{
    if (ok)
        *ok = false;
    const QList<QString> parts = text.trimmed().split(m_timeSeparator);
    // Two parts give hours and minutes with seconds at 0, so "9:05" gives 09:05:00.
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int fields[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty() || part.size() > 2 || !isAsciiDigits(part))
            return {};
        fields[i] = part.toInt();
    }
    // fields[2] stays 0 when only two parts were given, so the seconds check passes.
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return {};
    if (ok)
        *ok = true;
    return QTime(fields[0], fields[1], fields[2]);
}

// With "#,##0.00", "-1234.5" uses the only section, rounds to "1234" and "50", writes '-', lets
// the first placeholder put '1' and a thousands separator and the others "234", then adds ",50",
// giving "-1.234,50" with the default separators.
QString FormatSettings::formatDecimal(const QString& plainDecimal, const QString& pattern) const
{
    DecimalText value;
    if (!parsePlain(plainDecimal, &value))
        return {};

    // Without a pattern, trailing fraction zeros are dropped and nothing is grouped: "-1234.500"
    // gives "-1234,5", and "-0.0" gives "0".
    if (pattern.isEmpty()) {
        QString frac = value.fracDigits;
        while (frac.endsWith(u'0'))
            frac.chop(1);
        QString out = value.intDigits.isEmpty() ? u"0"_s : value.intDigits;
        if (!frac.isEmpty())
            out += m_decimalSeparator + frac;
        if (value.negative && !isZero(value))
            out.prepend(u'-');
        return out;
    }

    const QList<QString> sections = splitSections(pattern);
    // Picks a section by index, falling back to the first when the pattern has fewer sections or
    // the chosen one is empty.
    const auto usable
        = [&sections](qsizetype index) { return index < sections.size() && !sections.at(index).isEmpty() ? index : 0; };
    qsizetype chosen = value.negative ? usable(1) : 0;
    Layout layout = scanSection(sections.at(chosen));
    // Rounding uses the chosen section's own fraction count, so whether a value counts as zero
    // depends on that section.
    DecimalText shown = rounded(value, layout.fracPlaceholders);
    const bool zero = isZero(shown);
    if (zero) {
        // What shows as zero is zero: no sign, and the zero section applies.
        chosen = usable(2);
        layout = scanSection(sections.at(chosen));
        // The zero section is laid out from a fresh unsigned zero with as many fraction digits as
        // it has placeholders.
        shown = DecimalText { false, {}, QString(layout.fracPlaceholders, u'0') };
    }
    // A minus is written only when the first section serves a negative value; a separate negative
    // section supplies its own sign as literal text.
    const bool leadingMinus = value.negative && !zero && chosen == 0;

    const QString& intDigits = shown.intDigits;
    // Forced integer zeros pad on the left, so 5 under "000" shows "005". A value with no integer
    // digits and no forced integer digit has width 0 and shows none.
    const qsizetype width = std::max<qsizetype>(intDigits.size(), layout.forcedInt);
    const QString shownInt = QString(width - intDigits.size(), u'0') + intDigits;
    qsizetype shownFrac = shown.fracDigits.size();
    // Fraction zeros past the last forced placeholder are dropped: 1.50 under "0.##" shows "1,5",
    // and 1 shows "1" with no separator.
    while (shownFrac > layout.forcedFrac && shown.fracDigits.at(shownFrac - 1) == u'0')
        --shownFrac;
    const bool grouping = layout.grouping && !m_thousandSeparator.isNull();

    QString out;
    if (leadingMinus)
        out += u'-';
    // Digits are numbered from the right: 0 is the units digit.
    const auto putIntDigit = [&](qsizetype fromRight) {
        out += shownInt.at(width - 1 - fromRight);
        // A separator follows each digit whose position from the right is a positive multiple of
        // three, so 1234567 under "#,##0" gives "1.234.567".
        if (grouping && fromRight > 0 && fromRight % 3 == 0)
            out += m_thousandSeparator;
    };
    const auto putIntDigitsDownTo = [&](qsizetype lowest) {
        for (qsizetype r = width - 1; r >= lowest; --r)
            putIntDigit(r);
    };
    int intIndex = 0;
    int fracIndex = 0;
    for (const Token& token : std::as_const(layout.tokens)) {
        switch (token.kind) {
        case Token::IntDigit: {
            // Positions count from the units end, so the last integer placeholder in the pattern
            // maps to the units digit.
            const qsizetype fromRight = layout.intPlaceholders - 1 - intIndex;
            // The first placeholder also takes the digits the pattern has no room for.
            if (intIndex == 0)
                putIntDigitsDownTo(fromRight);
            else if (fromRight < width)
                putIntDigit(fromRight);
            ++intIndex;
            break;
        }
        case Token::Point:
            // With no integer placeholders, the integer digits go where the point stands, so 3.25
            // under ".00" gives "3,25".
            if (layout.intPlaceholders == 0)
                putIntDigitsDownTo(0);
            // The separator appears only when at least one fraction digit follows it.
            if (shownFrac > 0)
                out += m_decimalSeparator;
            break;
        case Token::FracDigit:
            if (fracIndex < shownFrac)
                out += shown.fracDigits.at(fracIndex);
            ++fracIndex;
            break;
        case Token::Literal:
            out += token.text;
            break;
        }
    }
    return out;
}

bool FormatSettings::parseDecimal(const QString& userText, QString* plainDecimal) const
{
    // Only '-' counts as a sign; a leading '+' fails the digit checks.
    QStringView rest = QStringView(userText).trimmed();
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest = rest.mid(1);
    if (rest.isEmpty())
        return false;

    // For "1.234,50" the decimal separator is found at index 5, so the integer text is "1.234" and
    // the fraction text is "50".
    const qsizetype point = rest.indexOf(m_decimalSeparator);
    if (point >= 0 && rest.indexOf(m_decimalSeparator, point + 1) >= 0)
        return false;
    const QStringView intText = point < 0 ? rest : rest.left(point);
    const QStringView fracText = point < 0 ? QStringView() : rest.mid(point + 1);
    if (!isAsciiDigits(fracText))
        return false;

    QString intDigits;
    // Grouping is considered only when the two separators differ and the text holds a thousands
    // separator; otherwise that separator fails the plain digit check.
    const bool grouped = !m_thousandSeparator.isNull() && m_thousandSeparator != m_decimalSeparator
        && intText.contains(m_thousandSeparator);
    if (grouped) {
        const QList<QStringView> groups = intText.split(m_thousandSeparator);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QStringView group = groups.at(i);
            // The first group takes one to three digits and every later group exactly three, so
            // "12.345.678" passes while "3.5" and "1." fail.
            const bool rightSize = i == 0 ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
            if (!rightSize || !isAsciiDigits(group))
                return false;
            intDigits += group;
        }
    } else {
        // An empty integer text passes here, so ",5" reads as "0.5".
        if (!isAsciiDigits(intText))
            return false;
        intDigits = intText.toString();
    }
    // A lone decimal separator, with no digits on either side, is refused.
    if (intDigits.isEmpty() && fracText.isEmpty())
        return false;

    while (intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    if (intDigits.isEmpty())
        intDigits = u"0"_s;
    QString result = intDigits;
    if (!fracText.isEmpty())
        result += u'.' + fracText;
    // Only zeros and the point remain for a zero value, so "-0,00" gives "0.00" with no sign.
    const bool zero = std::all_of(result.begin(), result.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    if (negative && !zero)
        result.prepend(u'-');
    if (plainDecimal)
        *plainDecimal = result;
    return true;
}

QString FormatSettings::valueToText(
    const QVariant& value, const QString& pattern, PatternFor patternFor, ValueStyle style) const
{
    if (!value.isValid() || value.isNull())
        return {};
    // A pattern applies only when it is not empty and is declared either for any value or for this
    // kind of value.
    const auto patternIsFor
        = [&](PatternFor kind) { return !pattern.isEmpty() && (patternFor == PatternFor::Any || patternFor == kind); };
    // Replaces the '.' in Qt's number text with the decimal separator and adds no grouping.
    const auto withSeparator = [this](QString plain) { return plain.replace(u'.', m_decimalSeparator); };
    // Decimal is matched by its meta type before the whole-number and floating cases are tried.
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        if (patternIsFor(PatternFor::Numbers))
            return formatDecimal(d.toString(), pattern);
        return withSeparator(style == ValueStyle::Field ? d.normalized().toString() : d.toString());
    }
    if (isWholeNumberType(value.typeId()))
        return patternIsFor(PatternFor::Numbers) ? formatDecimal(value.toString(), pattern) : value.toString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (style == ValueStyle::Report && patternIsFor(PatternFor::Numbers))
            return formatDecimal(QString::number(d, 'f', 10), pattern);
        // Uses up to fifteen significant digits in the form Qt picks; in Field style, floats never
        // use a pattern.
        return withSeparator(QString::number(d, 'g', 15));
    }
    case QMetaType::QDate:
        return patternIsFor(PatternFor::Dates) ? formatDateTime(value.toDate(), QTime(), pattern)
                                               : dateToText(value.toDate());
    case QMetaType::QTime:
        // A pattern is used for a time only when it is declared for times or for any value;
        // otherwise the long time format applies.
        return timeToText(value.toTime(), patternIsFor(PatternFor::Times) ? pattern : QString());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (patternIsFor(PatternFor::Dates))
            return formatDateTime(dt.date(), dt.time(), pattern);
        // Without a date pattern, the short date and the long time are joined by a blank; an
        // invalid part leaves its side empty.
        return dateToText(dt.date()) + u' ' + timeToText(dt.time());
    }
    case QMetaType::Bool:
        if (style == ValueStyle::Field)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // Report style uses Qt's own text for a bool.
        return value.toString();
    default:
        return value.toString();
    }
}
