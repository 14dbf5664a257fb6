#pragma once

#include "data/data_folder.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Backups of a company: its database and the company directory, taken through the engine's
// services manager (the same for a local folder and one on a server, while other desktops
// keep working), written to one file and read back before the file is called a backup.
namespace Backup {

struct Progress {
    enum class Stage { Backup, Verify, Restore };
    Stage stage = Stage::Backup;
    qint64 bytes = 0; // done in this stage
    qint64 total = 0; // 0 when not known
};
// Told as the work goes on; it may throw (AppError) to stop it, which leaves no backup and no
// new company behind.
using ProgressFn = std::function<void(const Progress&)>;

// Rows of every table of a database, as one snapshot sees them.
using RowCounts = QMap<QString, qint64>;
RowCounts countRows(const QString& database, const DbAyar& settings);

// "KOD_2026-12-13_18-30-00.kvyedek"; characters of the code a file name cannot carry as they
// are go as %XX, so two codes never share a name.
QString fileName(const QString& companyCode, const QDateTime& when);
// Whether `name` is a finished backup of that company by the name fileName gives.
bool isBackupOf(const QString& name, const QString& companyCode);

struct Made {
    QString file;
    qint64 size = 0;
    QString companyCode;
    RowCounts companyRows;
    RowCounts directoryRows;
};

// Backs the company `companyCode` of the data folder up into `outFolder` (made when missing);
// an empty code takes the directory's first company. The file gets its name only after it
// was restored into a temporary database whose row counts agreed with the company's: a backup
// that fails or cannot be verified leaves no file by that name. Throws AppError.
Made backupCompany(const QString& dataFolder, const DbAyar& settings, const QString& companyCode,
    const QString& outFolder, const QDateTime& now = QDateTime::currentDateTime(), const ProgressFn& progress = {});

// Removes the oldest backups of the company in `folder` so that `keep` remain; other files
// are never touched. The names removed.
QStringList rotate(const QString& folder, const QString& companyCode, int keep);

struct Restored {
    QString code;
    QString title;
    QString dataYol;
};

// The first of `wanted`, "wanted_2", "wanted_3", ... that `taken` does not hold.
QString freeCode(const QStringList& taken, const QString& wanted);

// Restores the company of a backup file as a new company of the data folder's directory: a
// new database (never over an existing one) and a new directory row with the backed-up
// company's details under `code` (empty: the backup's own code, or the next free one). A file
// that is not a backup, one cut short, or a backup of a newer schema is refused. Throws AppError.
Restored restoreAsNewCompany(const QString& dataFolder, const DbAyar& settings, const QString& file,
    const QString& code = {}, const QDateTime& now = QDateTime::currentDateTime(), const ProgressFn& progress = {});

// A new local data folder made from a backup, for a machine that lost its own: the backed-up
// directory (its users and their passwords, this company's details; the other companies'
// rows go, their databases are not in this backup), the company, and an empty template. The
// folder must not hold a directory yet; on failure what this call made is removed.
Restored restoreIntoNewFolder(
    const QString& folder, const DbAyar& settings, const QString& file, const ProgressFn& progress = {});

} // namespace Backup
