#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace AppPaths {

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString programFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

QString settingsFolder()
{
    return programFolder() + u"/Ayarlar"_s;
}

QString dbSettingsFile()
{
    return settingsFolder() + u"/Db_Ayar.ini"_s;
}

QString loginSettingsFile()
{
    return settingsFolder() + u"/Acilis.ini"_s;
}

void prepareFirebirdLock()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The default lock folder is shared by all users; a private one keeps
    // another account from reading or blocking our lock files.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString appFolder = base + u"/korvan-velunta"_s;
    const QString lockFolder = appFolder + u"/firebird-lock"_s;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (base.isEmpty() || !QDir().mkpath(lockFolder) || !QFile::setPermissions(appFolder, ownerOnly)
        || !QFile::setPermissions(lockFolder, ownerOnly)) {
        qWarning(
            "Firebird lock folder could not be prepared: %s; the client default is used", qUtf8Printable(lockFolder));
        return;
    }
    qputenv("FIREBIRD_LOCK", QFile::encodeName(QDir::toNativeSeparators(lockFolder)));
}

} // namespace AppPaths
