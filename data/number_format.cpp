/*
 * Holds one named decimals setting and the display and edit format strings derived from it,
 * rebuilding both whenever the count is set; formatting goes through the process-wide
 * FormatSettings, and listeners learn of a new count through changed().
 */
#include "data/number_format.h"

#include "platform/format_settings.h"

NumberFormatItem::NumberFormatItem(const QString& name, int maxDecimals, int decimals, QObject* parent)
    : QObject(parent)
    , m_maxDecimals(maxDecimals)
{
    setObjectName(name);
    m_decimals = decimals;
    m_displayFormat = displayFormatFor(decimals);
    m_editFormat = editFormatFor(decimals);
}

QString NumberFormatItem::displayFormatFor(int decimals)
{
    // With 2 decimals the body is ",0.00" and the display format ",0.00 ;-,0.00 "; with 0 it is
    // ",0 ;-,0 ".
    const QString body = decimals == 0 ? QStringLiteral(",0") : QStringLiteral(",0.") + QString(decimals, u'0');
    return body + QStringLiteral(" ;-") + body + QStringLiteral(" ");
}

QString NumberFormatItem::editFormatFor(int decimals)
{
    // Only with no decimals does the edit format differ: it has no trailing blanks.
    return decimals == 0 ? QStringLiteral(",0;-,0") : displayFormatFor(decimals);
}

bool NumberFormatItem::applySetting(int decimals)
{
    if (decimals < 0 || decimals > m_maxDecimals)
        return false;
    const bool different = decimals != m_decimals;
    m_decimals = decimals;
    m_displayFormat = displayFormatFor(decimals);
    m_editFormat = editFormatFor(decimals);
    // The formats are rebuilt even for the same value, but changed() fires only when the count
    // actually moved.
    if (different)
        Q_EMIT changed();
    return true;
}

QString NumberFormatItem::format(const Decimal& value) const
{
    return FormatSettings::global().formatDecimal(value.toString(), m_displayFormat);
}

QString NumberFormatItem::formatForEdit(const Decimal& value) const
{
    return FormatSettings::global().formatDecimal(value.toString(), m_editFormat);
}
