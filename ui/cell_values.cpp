/*
 * Converts between stored column values and the text the grid editors show and take, using the
 * separators and patterns of FormatSettings. toDecimal is the common path for numbers: comparison,
 * lookup keys, edit text and formatting all go through an exact Decimal. parse reads text back by
 * column kind. read adds the length, decimal and range limits that limitsOf derives, and
 * exceedsDecimals checks single keystrokes against the same decimal count. The message functions
 * build the Turkish texts shown for refused input.
 */
#include "ui/cell_values.h"
#include "platform/whole_number.h"

#include "platform/format_settings.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QStringList>
#include <QTime>

#include <algorithm>

namespace CellValues {

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

bool isNumberKind(ColumnInfo::Kind kind)
{
    return kind == ColumnInfo::Kind::Integer || kind == ColumnInfo::Kind::Decimal || kind == ColumnInfo::Kind::Double;
}

bool isDateTimeKind(ColumnInfo::Kind kind)
{
    return kind == ColumnInfo::Kind::Date || kind == ColumnInfo::Kind::Time || kind == ColumnInfo::Kind::Timestamp;
}

std::optional<Decimal> toDecimal(const QVariant& value)
{
    if (isNull(value))
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    if (isWholeNumberType(value.typeId()))
        return Decimal::fromInt(value.toLongLong());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // A double is printed with ten fixed places, so QString::number rounds away any digit
        // beyond the tenth.
        const auto d = Decimal::fromString(QString::number(value.toDouble(), 'f', 10));
        return d ? std::optional<Decimal>(d->normalized()) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString plainNumber(const QVariant& value)
{
    const auto d = toDecimal(value);
    return d ? d->toString() : QString();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal, and a null never equals a non-null.
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    const auto x = toDecimal(a);
    const auto y = toDecimal(b);
    // If either side is a number, both must be numbers, so 5 and the string "5" differ.
    if (x || y)
        return x && y && *x == *y;
    // Text compares as text, so a value equals its own string form.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

QString keyText(const QVariant& value)
{
    if (isNull(value))
        return QString();
    if (const auto d = toDecimal(value))
        return d->normalized().toString();
    return value.toString();
}

QString editText(const QVariant& value, ColumnInfo::Kind kind, const QString& numberPattern, const QString& timePattern)
{
    if (isNull(value))
        return QString();
    const FormatSettings& fs = FormatSettings::global();
    if (const auto d = toDecimal(value)) {
        // A pattern takes precedence. Without one, an Integer keeps its own text, other kinds use
        // the normalized text, and the point is swapped for the company separator, with no
        // grouping.
        if (!numberPattern.isEmpty())
            return fs.formatDecimal(d->toString(), numberPattern);
        QString s = (kind == ColumnInfo::Kind::Integer ? *d : d->normalized()).toString();
        return s.replace(u'.', fs.decimalSeparator());
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return fs.dateToText(value.toDate());
    case QMetaType::QTime:
        return fs.timeToText(value.toTime(), timePattern).trimmed();
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Date and time are joined by one blank, which the Timestamp case of parse splits on.
        return fs.dateToText(dt.date()) + u' ' + fs.timeToText(dt.time(), timePattern).trimmed();
    }
    default:
        return value.toString();
    }
}

std::optional<QVariant> parse(const QString& text, ColumnInfo::Kind kind)
{
    const FormatSettings& fs = FormatSettings::global();
    const QString trimmed = text.trimmed();
    switch (kind) {
    case ColumnInfo::Kind::Text:
    case ColumnInfo::Kind::TextBlob:
        // Text keeps blanks as typed: only a wholly empty text is null, so "  " is stored as two
        // spaces. For Boolean, blank text is null, and any other text is kept untrimmed.
        return text.isEmpty() ? QVariant() : QVariant(text);
    case ColumnInfo::Kind::Blob:
        // A blob cannot be typed, so any text is refused.
        return std::nullopt;
    case ColumnInfo::Kind::Boolean:
        return trimmed.isEmpty() ? QVariant() : QVariant(text);
    default:
        break;
    }
    if (trimmed.isEmpty())
        return QVariant();

    if (isNumberKind(kind)) {
        QString plain;
        if (!fs.parseDecimal(trimmed, &plain))
            return std::nullopt;
        const auto d = Decimal::fromString(plain);
        if (!d)
            return std::nullopt;
        if (kind == ColumnInfo::Kind::Integer) {
            // "12,00" normalizes to scale 0 and is taken as 12. "12,5" keeps scale 1 and is
            // refused, which keeps the mantissa equal to the whole value.
            const Decimal whole = d->normalized();
            if (whole.scale() != 0)
                return std::nullopt;
            return QVariant(qlonglong(whole.mantissa()));
        }
        return QVariant::fromValue(*d);
    }

    bool ok = false;
    switch (kind) {
    case ColumnInfo::Kind::Date: {
        const QDate date = fs.textToDate(trimmed, &ok);
        return ok && date.isValid() ? std::optional<QVariant>(QVariant(date)) : std::nullopt;
    }
    case ColumnInfo::Kind::Time: {
        const QTime time = fs.textToTime(trimmed, &ok);
        return ok && time.isValid() ? std::optional<QVariant>(QVariant(time)) : std::nullopt;
    }
    case ColumnInfo::Kind::Timestamp: {
        // A date alone means midnight.
        const qsizetype blank = trimmed.indexOf(u' ');
        // Only the first blank splits: "31.12.2016 14:30" gives the date "31.12.2016" and the time
        // "14:30".
        const QDate date = fs.textToDate(blank < 0 ? trimmed : trimmed.left(blank), &ok);
        if (!ok || !date.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (blank >= 0) {
            time = fs.textToTime(trimmed.mid(blank + 1), &ok);
            if (!ok || !time.isValid())
                return std::nullopt;
        }
        return QVariant(QDateTime(date, time));
    }
    default:
        return std::nullopt;
    }
}

QString invalidInputMessage(const QString& caption, const QString& text, ColumnInfo::Kind kind)
{
    switch (kind) {
    case ColumnInfo::Kind::Integer:
        return QStringLiteral("%1 için \"%2\" geçerli bir tam sayı değil.").arg(caption, text);
    case ColumnInfo::Kind::Decimal:
    case ColumnInfo::Kind::Double:
        return QStringLiteral("%1 için \"%2\" geçerli bir sayı değil.").arg(caption, text);
    case ColumnInfo::Kind::Date:
        return QStringLiteral("%1 için \"%2\" geçerli bir tarih değil.").arg(caption, text);
    case ColumnInfo::Kind::Time:
        return QStringLiteral("%1 için \"%2\" geçerli bir saat değil.").arg(caption, text);
    default:
        return QStringLiteral("%1 için \"%2\" geçerli bir değer değil.").arg(caption, text);
    }
}

Limits limitsOf(const ColumnInfo& column, int shownDecimals)
{
    Limits limits;
    // Only Text columns get a length limit. Other kinds keep 0, meaning any length.
    if (column.kind == ColumnInfo::Kind::Text)
        limits.characters = column.characters;
    // A range is set only when either bound is nonzero. Two zero mantissas mean no range.
    if (column.minMantissa != 0 || column.maxMantissa != 0) {
        limits.minimum = Decimal(column.minMantissa, column.scale);
        limits.maximum = Decimal(column.maxMantissa, column.scale);
    }
    // For a Decimal column, shownDecimals 2 with scale 4 gives 2, and shownDecimals -1 gives 4. A
    // Double takes shownDecimals alone. Every other kind keeps -1.
    if (column.kind == ColumnInfo::Kind::Decimal)
        limits.decimals = shownDecimals >= 0 ? std::min(shownDecimals, column.scale) : column.scale;
    else if (column.kind == ColumnInfo::Kind::Double)
        limits.decimals = shownDecimals;
    return limits;
}

int typedDecimals(const QString& text)
{
    const qsizetype point = text.indexOf(FormatSettings::global().decimalSeparator());
    if (point < 0)
        return 0;
    // Counts the digits after the first separator only. With a comma separator, "1.234,567" gives
    // 3.
    return int(std::count_if(text.begin() + point + 1, text.end(), [](QChar c) { return c.isDigit(); }));
}

namespace {

// How far text goes beyond the decimals allowed: a comma where none may be counts too.
int excessDecimals(const QString& text, int decimals)
{
    if (!text.contains(FormatSettings::global().decimalSeparator()))
        return 0;
    // With decimals 0, "5," gives 1 and "5,12" gives 3. With decimals 2, "5,123" gives 1 and "5,1"
    // gives -1.
    return decimals == 0 ? 1 + typedDecimals(text) : typedDecimals(text) - decimals;
}

QString numberText(const Decimal& value)
{
    const int scale = std::max(0, value.scale());
    // Scale 4 gives the pattern ",0.0000", so a limit is shown grouped and with all its own
    // decimals.
    const QString pattern = scale > 0 ? QStringLiteral(",0.") + QString(scale, u'0') : QStringLiteral(",0");
    return FormatSettings::global().formatDecimal(value.toString(), pattern);
}

// Digits after the point of a pattern's first section.
int patternDecimals(const QString& pattern)
{
    const QString section = pattern.section(u';', 0, 0);
    const qsizetype point = section.indexOf(u'.');
    if (point < 0)
        return 0;
    int decimals = 0;
    // Only the 0 and # places right after the point count: "#,##0.00;-#,##0.00" gives 2.
    for (qsizetype i = point + 1; i < section.size() && (section[i] == u'0' || section[i] == u'#'); ++i)
        ++decimals;
    return decimals;
}

// The pattern with optional places ('#') added to each section up to `decimals`.
QString widened(const QString& pattern, int decimals)
{
    // With decimals 3, "#,##0.0" becomes "#,##0.0##" and "#,##0" becomes "#,##0.###". Empty
    // sections are left as they are.
    QStringList sections = pattern.split(u';');
    for (QString& section : sections) {
        if (section.isEmpty())
            continue;
        const qsizetype point = section.indexOf(u'.');
        qsizetype end = -1;
        int has = 0;
        if (point >= 0) {
            end = point + 1;
            while (end < section.size() && (section[end] == u'0' || section[end] == u'#')) {
                ++end;
                ++has;
            }
        } else {
            // After the last digit place; a section with none (a literal zero text) stays.
            for (qsizetype i = section.size() - 1; i >= 0 && end < 0; --i)
                if (section[i] == u'0' || section[i] == u'#')
                    end = i + 1;
            if (end < 0)
                continue;
            section.insert(end, u'.');
            ++end;
        }
        if (decimals > has)
            section.insert(end, QString(decimals - has, u'#'));
    }
    return sections.join(u';');
}

} // namespace

QString formatNumber(const QVariant& value, const QString& pattern)
{
    const auto d = toDecimal(value);
    if (!d)
        return QString();
    const FormatSettings& fs = FormatSettings::global();
    if (pattern.isEmpty())
        return fs.formatDecimal(d->toString(), pattern);
    const int own = std::max(0, d->normalized().scale());
    // Widening happens only when the value has more decimals than the pattern: 1.125 under "0.00"
    // uses "0.00#".
    return fs.formatDecimal(d->toString(), own > patternDecimals(pattern) ? widened(pattern, own) : pattern);
}

QString decimalsMessage(const QString& caption, int decimals, const QString& settingCaption)
{
    QString text = decimals == 0
        ? QStringLiteral("%1 ondalık hane almaz (0 ondalık hane); ondalık kısım alınmadı.").arg(caption)
        : QStringLiteral("%1 en çok %2 ondalık hane alır; fazlası alınmadı.").arg(caption).arg(decimals);
    // The hint about where to change the setting is added only when a setting caption is given.
    if (!settingCaption.isEmpty())
        text += QStringLiteral(" Ondalık hane sayısı \"Genel Ayarlar\" penceresindeki \"%1\" ayarından değiştirilir.")
                    .arg(settingCaption);
    return text;
}

QString decimalsSettingCaption(const QString& formatItemName)
{
    if (formatItemName == QLatin1String("miktar_ondalik_format"))
        return QStringLiteral("Miktar Ondalık Hane");
    if (formatItemName == QLatin1String("para_ondalik_format"))
        return QStringLiteral("Fiyat Ondalık Hane");
    return QString();
}

bool exceedsDecimals(const QLineEdit* editor, const QString& typed, int decimals)
{
    // A negative limit means any number of decimals, and empty typed text is never refused.
    if (decimals < 0 || typed.isEmpty())
        return false;
    const QString before = editor->text();
    QString after = before;
    // Simulates the edit: typed text replaces a selection, or goes in at the cursor when nothing
    // is selected.
    qsizetype at = editor->cursorPosition();
    if (editor->hasSelectedText()) {
        at = editor->selectionStart();
        after.remove(at, editor->selectedText().size());
    }
    after.insert(at, typed);
    // Keys that do not add to an excess already there (a pasted "0,125" being corrected) pass.
    const int excess = excessDecimals(after, decimals);
    return excess > 0 && excess > excessDecimals(before, decimals);
}

Reading read(const QString& text, ColumnInfo::Kind kind, const Limits& limits, const QString& caption)
{
    Reading reading;
    // Length is checked on the untrimmed text, before any parsing.
    if (limits.characters > 0 && text.size() > limits.characters) {
        reading.message = lengthMessage(caption, limits.characters);
        return reading;
    }
    reading.value = parse(text, kind);
    QString plain;
    // Non-number kinds, and text that is not a number, return with the result of parse and an
    // empty message.
    if (!isNumberKind(kind) || !FormatSettings::global().parseDecimal(text.trimmed(), &plain))
        return reading;
    const qsizetype point = plain.indexOf(u'.');
    // Decimals are counted in the plain form, so "1.234,50" gives 2, trailing zero included. Too
    // many decimals refuses with an empty message.
    const int decimals = point < 0 ? 0 : int(plain.size() - point - 1);
    if (limits.decimals >= 0 && decimals > limits.decimals) {
        reading.value.reset();
        return reading;
    }
    const bool negative = plain.startsWith(u'-');
    const std::optional<Decimal> number = Decimal::fromString(plain);
    // Text with more decimals than Decimal can hold fails in parse as well, so it returns refused
    // with no range message.
    if (!number && decimals > Decimal::maxScale)
        return reading;
    // A number too long even for the program's decimals lies beyond any column's range.
    const bool above = number ? limits.maximum && *number > *limits.maximum : !negative && limits.maximum;
    // When the text is too long for Decimal, its sign decides: a negative text falls below any
    // minimum.
    const bool below = number ? limits.minimum && *number < *limits.minimum : negative && limits.minimum;
    if (above || below) {
        reading.value.reset();
        reading.message
            = above ? rangeMessage(caption, *limits.maximum, true) : rangeMessage(caption, *limits.minimum, false);
    }
    return reading;
}

QString rangeMessage(const QString& caption, const Decimal& limit, bool upper)
{
    return (upper ? QStringLiteral("%1 en çok %2 olabilir.") : QStringLiteral("%1 en az %2 olabilir."))
        .arg(caption, numberText(limit));
}

QString lengthMessage(const QString& caption, int characters)
{
    return QStringLiteral("%1 en çok %2 karakter olabilir.").arg(caption).arg(characters);
}

} // namespace CellValues
