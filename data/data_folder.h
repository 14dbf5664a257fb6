#pragma once

#include "data/schema_upgrade.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Connection;

// Connection settings of Ayarlar/Db_Ayar.ini: the data folder, and the database user and
// password (kept as settings rather than built into the program).
struct DbAyar {
    QString veriYolu;
    QString kullanici = QStringLiteral("SYSDBA");
    QString sifre = QStringLiteral("brivulonc");

    static DbAyar read(const QString& iniPath);
    // Points the file at a data folder, keeping whatever else it holds. A file that holds
    // the password ("Şifre") is written readable by its owner alone (mode 0600).
    static bool writeDataFolder(const QString& iniPath, const QString& folder, QString* error = nullptr);
    // Whether the file holds the password and users other than its owner may read it.
    static bool passwordReadableByOthers(const QString& iniPath);
};

// Where the files of a data folder lie. The folder may be local ("/srv/korvan") or on a
// database server ("host:/srv/korvan").
namespace VeriKlasoru {

// The data folder of this run, set once by the login from Db_Ayar.ini.
QString current();
void setCurrent(const QString& folder);

QString directoryDatabase(const QString& folder);
// Refuses, in words, a database opened as the company directory that is not one (a company's
// database copied over FIRMA.FDB, say), before its missing tables puzzle the user.
void checkIsDirectory(Connection& connection);
QString templateDatabase(const QString& folder);
// A company's database file; a DATA_YOL that would lead outside the folder is refused.
QString companyDatabase(const QString& folder, const QString& dataYol);
bool isSafeDataYol(const QString& dataYol);
// The base name of a new company's database: year and time of day ("2016_22_15_03"),
// with a suffix when a file of that name is already there, so none is ever replaced.
QString Yeni_Data_Yol(const QString& folder, const QDateTime& now);

} // namespace VeriKlasoru

namespace Schema {

constexpr int companyVersion = SchemaUpgrade::companyLatest;
constexpr int directoryVersion = SchemaUpgrade::directoryLatest;

QString companyScript();
QString directoryScript();
// A new database: the first script and then every upgrade step, so it starts at the newest version.
void createCompanyDatabase(const QString& path, const DbAyar& settings);
void createDirectoryDatabase(const QString& path, const DbAyar& settings);
// The version the database is at, 0 when it is none of ours.
int version(Connection& connection);
// Opens the database at path, brings it to the newest version and closes it.
SchemaUpgrade::Result upgradeDatabase(const QString& path, const DbAyar& settings, SchemaUpgrade::Kind kind);

// Every database of a data folder brought to the newest version: the directory, the
// empty template and each company the directory lists. What was done, a line each.
struct FolderUpgrade {
    QStringList lines;
    QStringList failures;
};
FolderUpgrade upgradeDataFolder(const QString& folder, const DbAyar& settings);

} // namespace Schema

// What `korvan-cli init` makes: a new data folder with its directory, the empty template,
// a first company (a copy of the template) and a first user.
class MadePaths;

struct InitOptions {
    QString folder;
    QString companyCode = QStringLiteral("FIRMA1");
    QString companyTitle = QStringLiteral("Firmam");
    QString user = QStringLiteral("YONETICI");
    QString password; // empty: a random one is made
    bool demo = false;
};

struct InitResult {
    QString dataYol;
    QString password;
    bool passwordGenerated = false;
};

// What it makes is recorded in `made` when given (the caller keeps it when its own steps after
// this one succeed); otherwise a failure removes what it made before it is reported.
InitResult initDataFolder(const InitOptions& options, const DbAyar& settings,
    const QDateTime& now = QDateTime::currentDateTime(), MadePaths* made = nullptr);
// A few customers, products and standing lists, so a new user sees a working day at once.
void fillDemoData(Connection& company);
