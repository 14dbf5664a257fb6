#pragma once

#include <QString>

// Where the program keeps its files. A program with an Ayarlar/ folder beside it is a portable
// copy (the build tree is one): its settings and report templates stay beside it. An installed
// program keeps the user's settings in ~/.config/korvan-velunta/Ayarlar/, the templates the
// user changes in ~/.local/share/korvan-velunta/, and reads what it ships from
// <prefix>/share/korvan-velunta/; it never writes into the installation.
namespace AppPaths {

enum class Layout { Portable, Installed };

QString programFolder(); // requires a QCoreApplication
// Tests run the program from a folder of their own: a portable one (its Ayarlar/ made on the
// first write) or the bin/ of an installed tree. Empty restores the real one.
void setProgramFolder(const QString& folder, Layout layout = Layout::Portable);
Layout layout(); // of the program folder set, else layoutOf(programFolder())
// Portable when an Ayarlar/ folder is beside the program.
Layout layoutOf(const QString& programFolder);

// Portable: programFolder/Ayarlar; installed: configHome/korvan-velunta/Ayarlar (made on the
// first write).
QString settingsFolderFor(Layout layout, const QString& programFolder, const QString& configHome);
QString settingsFolder();
QString dbSettingsFile(); // settingsFolder()/Db_Ayar.ini
QString loginSettingsFile(); // settingsFolder()/Acilis.ini

// The user's own files (GenericDataLocation/korvan-velunta) and the installation's shared files
// (<bin>/../share/korvan-velunta).
QString userDataFolder();
QString installedDataFolder();

// A folder the program ships (Rapor, xsdrt): beside the program, else in the installation's
// shared files; empty when neither has it.
QString shippedFolder(const QString& name);

// A file the program ships and the user may change (a report template): the copy read and
// where a changed one is saved. A portable program reads and saves its own copy; an installed
// one reads the user's copy, else the installation's, and saves to the user's.
struct EditableFile {
    QString read; // exists, unless no copy does (then the file save would write)
    QString write;
};
EditableFile editableFileFor(const QString& relative, Layout layout, const QString& programFolder,
    const QString& userFolder, const QString& installedFolder);
EditableFile editableFile(const QString& relative);

// Gives the embedded Firebird client a lock folder of this user's own, unless
// FIREBIRD_LOCK is already set. Must run before the first database attachment.
void prepareFirebirdLock();

} // namespace AppPaths
