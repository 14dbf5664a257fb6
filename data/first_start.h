#pragma once

#include "data/data_folder.h"

#include <QString>

#include <functional>

// Before the login: whether Db_Ayar.ini names a data folder that can be opened, and the three
// ways of giving the program one (a new folder, an existing one, a backup restored into a new
// folder). The settings are those of AppPaths: Db_Ayar.ini and, for a new folder, Acilis.ini.
namespace FirstStart {

enum class Reason {
    None, // the folder is there; the login opens it
    NoFolderChosen, // no Db_Ayar.ini, or no "Veri Tabanı Yol" in it
    FolderMissing, // a local folder that is not there
    NoDirectory, // a local folder without FIRMA.FDB
    ServerUnreachable,
    ServerLoginRefused, // the server refused the user or password of Db_Ayar.ini
    NoDirectoryOnServer,
};

struct Check {
    Reason reason = Reason::None;
    QString folder; // as Db_Ayar.ini names it
    QString sentence; // what is wrong, one sentence for the user
    bool needed() const { return reason != Reason::None; }
};

// Reads Db_Ayar.ini; a server's folder is tried by opening its directory.
Check check();

// Where a new data folder goes unless the user says otherwise (as ./run.sh makes it).
QString defaultDataFolder();
// A local folder absolute and clean, a server's "host:/path" as typed.
QString normalFolder(const QString& typed);

// Throws AppError saying why when the folder holds no company directory these settings open: a
// local folder must hold FIRMA.FDB, a server's directory is opened.
void verifyDataFolder(const QString& folder, const DbAyar& settings);

// What `korvan-cli init` does: the new folder made (an existing directory is never replaced),
// Db_Ayar.ini pointed at it and the first login remembered, so the login needs only Enter.
InitResult createDataFolder(const InitOptions& options);
// An existing data folder, checked, written into Db_Ayar.ini.
void useDataFolder(const QString& folder);

// Restores a backup file into the new local data folder `folder`: its company directory (the
// users and their passwords come back with it) and its company. Gives the company's code.
using Restorer = std::function<QString(const QString& folder, const QString& backupFile, const DbAyar& settings)>;
// The restorer run into a new folder (one holding a directory is refused first), then
// Db_Ayar.ini pointed at it and the login set to the restored company. Gives its code.
QString restoreDataFolder(const Restorer& restorer, const QString& folder, const QString& backupFile);

} // namespace FirstStart
