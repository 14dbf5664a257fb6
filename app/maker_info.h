#pragma once

#include <QString>

// The maker's particulars shown on the login form, the main window and the about box.
namespace MakerInfo {

inline QString name()
{
    return QStringLiteral("KORVAN YAZILIM");
}
inline QString web()
{
    return QStringLiteral("www.korvanyazilim.example");
}
inline QString webUrl()
{
    return QStringLiteral("https://www.korvanyazilim.example");
}
inline QString email()
{
    return QStringLiteral("destek@korvanyazilim.example");
}
inline QString telephone()
{
    return QStringLiteral("0 (212) 555 00 00");
}
inline QString mobile()
{
    return QStringLiteral("0 (555) 555 00 00");
}
inline QString mailSubject()
{
    return QStringLiteral("KORVAN VELUNTA Fatura ve İrsaliye");
}

} // namespace MakerInfo
