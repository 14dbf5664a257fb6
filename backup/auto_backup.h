#pragma once

#include "backup/backup.h"

#include <QDate>
#include <QString>

// The backups taken by themselves when the program ends, and the folder the "Yedekle" command
// writes to, kept in Ayarlar/Yedek.ini of this desktop.
namespace AutoBackup {

enum class Mode { Off = 0, EveryEnd = 1, Daily = 2 };

struct Settings {
    Mode mode = Mode::Off;
    QString folder;
    int keep = 7; // backups of a company kept in the folder

    static QString file(); // Ayarlar/Yedek.ini
    static Settings read(const QString& iniPath);
    // Keeps whatever else the file holds. False, with `error` set, when it cannot be written.
    bool write(const QString& iniPath, QString* error = nullptr) const;
};

// The day the last automatic backup of the company was verified; invalid when never.
QDate lastDone(const QString& iniPath, const QString& companyCode);

// Whether the program's end should back the company up: at every end, or at the first end of a
// day on which no automatic backup was made yet.
bool isDue(const Settings& settings, const QDate& lastDone, const QDate& today);

struct Outcome {
    bool ran = false;
    Backup::Made made;
    QStringList removed; // older backups that went after the new one was verified
};

// At the program's end: when due, backs the company up into the folder of the settings, and
// only after the new backup was verified removes the oldest beyond the number kept and notes
// the day. A backup that fails throws AppError and removes nothing; the day stays unnoted, so
// the next end tries again.
Outcome runAtEnd(const QString& iniPath, const QString& dataFolder, const DbAyar& settings, const QString& companyCode,
    const QDateTime& now = QDateTime::currentDateTime(), const Backup::ProgressFn& progress = {});

} // namespace AutoBackup
