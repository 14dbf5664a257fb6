#pragma once

#include <QString>

// The program's one name. Every window's title carries it after what the window is, so that a
// window on the task bar tells which program it belongs to.
namespace ProgramName {

inline QString name()
{
    return QStringLiteral("Korvan Velunta");
}

inline QString windowTitle(const QString& window)
{
    return window + QStringLiteral(" - ") + name();
}

} // namespace ProgramName
