#pragma once

#include <QString>

// Where the program keeps its files. Settings live beside the executable, as
// the installed program has always kept them.
namespace AppPaths {

QString programFolder(); // requires a QCoreApplication
// Tests put the program's settings into a folder of their own; empty restores the default.
void setProgramFolder(const QString& folder);
QString settingsFolder(); // programFolder()/Ayarlar
QString dbSettingsFile(); // settingsFolder()/Db_Ayar.ini
QString loginSettingsFile(); // settingsFolder()/Acilis.ini

// Gives the embedded Firebird client a lock folder of this user's own, unless
// FIREBIRD_LOCK is already set. Must run before the first database attachment.
void prepareFirebirdLock();

} // namespace AppPaths
