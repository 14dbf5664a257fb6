#include "cell_values.h"

#include "format_settings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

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
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Decimal::fromInt(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const auto d = Decimal::fromString(QString::number(value.toDouble(), 'f', 10));
        return d ? std::optional<Decimal>(d->normalized()) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

QString plainNumber(const QVariant& value)
{
    const auto d = toDecimal(value);
    return d ? d->toString() : QString();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    const auto x = toDecimal(a);
    const auto y = toDecimal(b);
    if (x || y)
        return x && y && *x == *y;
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

QString editText(const QVariant& value, ColumnInfo::Kind kind, const QString& numberPattern,
                 const QString& timePattern)
{
    if (isNull(value))
        return QString();
    const FormatSettings& fs = FormatSettings::global();
    if (const auto d = toDecimal(value)) {
        if (!numberPattern.isEmpty())
            return fs.formatDecimal(d->toString(), numberPattern);
        QString s = (kind == ColumnInfo::Kind::Integer ? *d : d->normalized()).toString();
        return s.replace(u'.', fs.decimalSeparator());
    }
    switch (value.typeId()) {
    case QMetaType::QDate: return fs.dateToText(value.toDate());
    case QMetaType::QTime: return fs.timeToText(value.toTime(), timePattern).trimmed();
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return fs.dateToText(dt.date()) + u' ' + fs.timeToText(dt.time(), timePattern).trimmed();
    }
    default: return value.toString();
    }
}

std::optional<QVariant> parse(const QString& text, ColumnInfo::Kind kind)
{
    const FormatSettings& fs = FormatSettings::global();
    const QString trimmed = text.trimmed();
    switch (kind) {
    case ColumnInfo::Kind::Text:
    case ColumnInfo::Kind::TextBlob: return text.isEmpty() ? QVariant() : QVariant(text);
    case ColumnInfo::Kind::Blob: return std::nullopt;
    case ColumnInfo::Kind::Boolean: return trimmed.isEmpty() ? QVariant() : QVariant(text);
    default: break;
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
    default: return std::nullopt;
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
    default: return QStringLiteral("%1 için \"%2\" geçerli bir değer değil.").arg(caption, text);
    }
}

} // namespace CellValues
