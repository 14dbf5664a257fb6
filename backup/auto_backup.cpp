/*
 * Reads and writes the automatic-backup settings in an INI file, keeps for each company the day of
 * its last automatic backup, and runs that backup when the program ends. runAtEnd reads the
 * settings and the noted day and asks isDue whether to act. It then leaves the backup and its
 * verification to Backup::backupCompany, prunes old files with Backup::rotate, and writes the day
 * under the company's trimmed code as its last step. Settings::read and write use the same section
 * and key names, so what one writes the other reads back.
 */
#include "backup/auto_backup.h"

#include "platform/app_error.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"

namespace AutoBackup {

namespace {

// Holds the mode, folder and number kept; kDoneSection maps each trimmed company code to an ISO
// date.
const QString kSection = QStringLiteral("YEDEK");
const QString kDoneSection = QStringLiteral("SON_OTOMATIK_YEDEK");

} // namespace

QString Settings::file()
{
    return AppPaths::settingsFolder() + QStringLiteral("/Yedek.ini");
}

Settings Settings::read(const QString& iniPath)
{
    IniFile ini(iniPath);
    ini.load();
    Settings s;
    const int mode = ini.value(kSection, QStringLiteral("Otomatik"), QStringLiteral("0")).toInt();
    // Any stored mode other than 1 or 2 leaves the default Off, including text that toInt turns
    // into 0.
    if (mode == int(Mode::EveryEnd) || mode == int(Mode::Daily))
        s.mode = Mode(mode);
    s.folder = ini.value(kSection, QStringLiteral("Klasör"));
    bool ok = false;
    const int keep = ini.value(kSection, QStringLiteral("Saklanacak"), QStringLiteral("7")).toInt(&ok);
    // A missing, non-numeric, zero or negative count falls back to 7; for example "0" gives 7 and
    // "3" gives 3.
    s.keep = ok && keep >= 1 ? keep : 7;
    return s;
}

bool Settings::write(const QString& iniPath, QString* error) const
{
    IniFile ini(iniPath);
    // Loading first keeps the file's other sections, such as the noted days, when it is saved.
    ini.load();
    ini.setValue(kSection, QStringLiteral("Otomatik"), QString::number(int(mode)));
    ini.setValue(kSection, QStringLiteral("Klasör"), folder);
    ini.setValue(kSection, QStringLiteral("Saklanacak"), QString::number(qMax(1, keep)));
    return ini.save(error);
}

QDate lastDone(const QString& iniPath, const QString& companyCode)
{
    IniFile ini(iniPath);
    ini.load();
    return QDate::fromString(ini.value(kDoneSection, companyCode.trimmed()), Qt::ISODate);
}

bool isDue(const Settings& settings, const QDate& lastDone, const QDate& today)
{
    switch (settings.mode) {
    case Mode::Off:
        return false;
    case Mode::EveryEnd:
        return true;
    case Mode::Daily:
        // A missing or unparsable noted day counts as due; a day noted yesterday is due, one noted
        // today is not.
        return !lastDone.isValid() || lastDone < today;
    }
    return false;
}

Outcome runAtEnd(const QString& iniPath, const QString& dataFolder, const DbAyar& settings, const QString& companyCode,
    const QDateTime& now, const Backup::ProgressFn& progress)
{
    const Settings s = Settings::read(iniPath);
    Outcome outcome;
    if (!isDue(s, lastDone(iniPath, companyCode), now.date()))
        return outcome;
    // Checked only once a backup is due, so an empty folder raises nothing while the mode is Off.
    if (s.folder.trimmed().isEmpty())
        throw AppError(QStringLiteral("Otomatik yedek alınamadı: yedek klasörü seçilmemiş."));
    try {
        outcome.made = Backup::backupCompany(dataFolder, settings, companyCode, s.folder, now, progress);
    } catch (const AppError& e) {
        // The engine's detail is passed on unchanged beneath the added heading.
        throw AppError(QStringLiteral("Otomatik yedek alınamadı.\n\n%1").arg(e.message()), e.detail());
    }
    outcome.ran = true;
    // Rotation runs only after backupCompany has returned, that is after its verification. It uses
    // the code read from the directory, which for an empty companyCode is the first company's.
    outcome.removed = Backup::rotate(s.folder, outcome.made.companyCode, s.keep);
    IniFile ini(iniPath);
    ini.load();
    // The day is noted under the code the backup actually used, so lastDone with that code finds
    // it.
    ini.setValue(kDoneSection, outcome.made.companyCode.trimmed(), now.date().toString(Qt::ISODate));
    ini.save();
    return outcome;
}

} // namespace AutoBackup
