/*
 * Resolves every file location from one program folder and one layout: either the pair given to
 * setProgramFolder, or the running executable's folder with its layout read from disk. The layout
 * decides whether settings and editable files stay beside the program or are split between the
 * user's config and data folders and the installation's shared folder. The functions ending in For
 * take every folder as an argument, so their choice depends on nothing else, and the plain
 * versions feed them the live folders. prepareFirebirdLock only sets an environment variable, so
 * it must run before the first attachment.
 */
#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The installation's shared files seen from its bin/ folder (set by the build from its install layout).
#ifndef KORVAN_DATA_FROM_BIN
#define KORVAN_DATA_FROM_BIN "../share/korvan-velunta"
#endif

using namespace Qt::StringLiterals;

namespace AppPaths {

namespace {
const QString kFolderName = u"korvan-velunta"_s;

// Set by setProgramFolder; an empty folder means no override is in force.
struct Override {
    QString folder;
    Layout layout = Layout::Portable;
};

// A function-local static, so the override exists on first use whatever the static initialisation
// order.
Override& programFolderOverride()
{
    static Override o;
    return o;
}
} // namespace

QString programFolder()
{
    if (!programFolderOverride().folder.isEmpty())
        return programFolderOverride().folder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder, Layout layout)
{
    // An empty folder clears the override, and layout() then ignores the layout stored with it.
    programFolderOverride() = { folder, layout };
}

Layout layout()
{
    const Override& o = programFolderOverride();
    if (!o.folder.isEmpty())
        return o.layout;
    // With an override, its layout stands even before an Ayarlar folder exists; only without one
    // is the disk checked.
    return layoutOf(programFolder());
}

Layout layoutOf(const QString& programFolder)
{
    return QFileInfo(programFolder + u"/Ayarlar"_s).isDir() ? Layout::Portable : Layout::Installed;
}

QString settingsFolderFor(Layout layout, const QString& programFolder, const QString& configHome)
{
    if (layout == Layout::Portable)
        return programFolder + u"/Ayarlar"_s;
    return configHome + u'/' + kFolderName + u"/Ayarlar"_s;
}

QString settingsFolder()
{
    return settingsFolderFor(
        layout(), programFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString dbSettingsFile()
{
    return settingsFolder() + u"/Db_Ayar.ini"_s;
}

QString loginSettingsFile()
{
    return settingsFolder() + u"/Acilis.ini"_s;
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + kFolderName;
}

QString installedDataFolder()
{
    // <prefix>/bin/../share/korvan-velunta, as the build's install layout has it.
    return QDir::cleanPath(programFolder() + u'/' + QStringLiteral(KORVAN_DATA_FROM_BIN));
}

QString shippedFolder(const QString& name)
{
    // The program's own folder is looked at before the installation's shared one, so a copy beside
    // the program wins.
    for (const QString& base : { programFolder(), installedDataFolder() }) {
        const QString folder = base + u'/' + name;
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

EditableFile editableFileFor(const QString& relative, Layout layout, const QString& programFolder,
    const QString& userFolder, const QString& installedFolder)
{
    if (layout == Layout::Portable) {
        const QString own = programFolder + u'/' + relative;
        return { own, own };
    }
    const QString user = userFolder + u'/' + relative;
    const QString installed = installedFolder + u'/' + relative;
    // The installation's copy is read only until the user has saved one. Writes always go to the
    // user's copy, and when neither file exists both paths point there.
    if (!QFileInfo::exists(user) && QFileInfo::exists(installed))
        return { installed, user };
    return { user, user };
}

EditableFile editableFile(const QString& relative)
{
    return editableFileFor(relative, layout(), programFolder(), userDataFolder(), installedDataFolder());
}

void prepareFirebirdLock()
{
    // A value already in the environment is left as it is.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The default lock folder is shared by all users; a private one keeps
    // another account from reading or blocking our lock files.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR the generic cache folder is the base; if that is empty too, nothing
    // is prepared.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString appFolder = base + u"/korvan-velunta"_s;
    const QString lockFolder = appFolder + u"/firebird-lock"_s;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Any failed step leaves FIREBIRD_LOCK unset, so the client keeps its own default rather than
    // a half-prepared folder.
    if (base.isEmpty() || !QDir().mkpath(lockFolder) || !QFile::setPermissions(appFolder, ownerOnly)
        || !QFile::setPermissions(lockFolder, ownerOnly)) {
        qWarning(
            "Firebird lock folder could not be prepared: %s; the client default is used", qUtf8Printable(lockFolder));
        return;
    }
    // The path is converted to native separators and the file-name encoding before it is put into
    // the environment.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(QDir::toNativeSeparators(lockFolder)));
}

} // namespace AppPaths
