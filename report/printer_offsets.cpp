/*
 * Stores each printer's offset in millimetres in an INI file in the settings folder, with one
 * section per printer and keys X and Y. offset reloads the file on every call and gives (0, 0)
 * when the file does not load. Each value that is missing or not a number reads as 0. setOffset
 * carries on when loading fails, writes both keys, and reports only whether the save worked.
 */
#include "report/printer_offsets.h"

#include "platform/app_paths.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QLocale>

namespace report::PrinterOffsets {

namespace {

QString sectionFor(const QString& printerName)
{
    // A section name cannot hold ']' readably; an unnamed printer is the default one.
    QString s = printerName.trimmed();
    // For example, "Form ]A" becomes the section "Form )A".
    s.replace(QLatin1Char(']'), QLatin1Char(')'));
    // A blank or all-space name maps to the same default section.
    return s.isEmpty() ? QStringLiteral("Varsayılan") : s;
}

double readMm(const IniFile& ini, const QString& section, const QString& key)
{
    bool ok = false;
    const double v = ini.value(section, key).toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

QString settingsFile()
{
    return QDir(AppPaths::settingsFolder()).filePath(QStringLiteral("Yazici.ini"));
}

QPointF offset(const QString& printerName)
{
    IniFile ini(settingsFile());
    if (!ini.load())
        return {};
    const QString section = sectionFor(printerName);
    return { readMm(ini, section, QStringLiteral("X")), readMm(ini, section, QStringLiteral("Y")) };
}

bool setOffset(const QString& printerName, QPointF offsetMm, QString* error)
{
    IniFile ini(settingsFile());
    ini.load();
    const QString section = sectionFor(printerName);
    // The shortest form with a point, such as 1.5 written as "1.5", reads back as the same double.
    ini.setValue(section, QStringLiteral("X"), QString::number(offsetMm.x(), 'g', QLocale::FloatingPointShortest));
    ini.setValue(section, QStringLiteral("Y"), QString::number(offsetMm.y(), 'g', QLocale::FloatingPointShortest));
    return ini.save(error);
}

} // namespace report::PrinterOffsets
