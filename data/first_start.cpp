/*
 * Decides at start whether the settings point at a usable data folder, and carries out the three
 * ways of getting one: making a new folder, pointing at an existing one, or restoring one from a
 * backup. Local folders are judged by the files on disk, and server folders by opening their
 * directory. Typed folders pass through normalFolder before they are checked or written. Each way
 * ends by writing the folder into Db_Ayar.ini; creation and restore record what they make in
 * MadePaths and keep it only once the settings are written.
 */
#include "data/first_start.h"

#include "platform/made_paths.h"

#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/app_error.h"
#include "platform/app_paths.h"
#include "platform/made_paths.h"
#include "platform/password_hash.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace FirstStart {

namespace {

// What kept a server from opening the directory.
Reason serverReason(const DbError& e)
{
    // A network failure is tested before a refused login; any other error is taken as the
    // directory being absent on the server.
    if (e.isNetworkFailure())
        return Reason::ServerUnreachable;
    if (e.isLoginRefused())
        return Reason::ServerLoginRefused;
    return Reason::NoDirectoryOnServer;
}

// The reason as the end of a sentence.
QString serverProblem(Reason reason)
{
    switch (reason) {
    case Reason::ServerUnreachable:
        return QStringLiteral("sunucuya ulaşılamadı");
    case Reason::ServerLoginRefused:
        return QStringLiteral("sunucu Db_Ayar.ini dosyasındaki kullanıcı adını ya da şifreyi kabul etmedi");
    // Every reason other than the two server ones lands here, so the wording always speaks of a
    // missing directory.
    default:
        return QStringLiteral("sunucuda şirket dizini (FIRMA.FDB) yok");
    }
}

// Opens the directory of a server's folder and closes it again.
void openOnServer(const QString& folder, const DbAyar& settings)
{
    // Only proves that the directory opens with these credentials; nothing is read from it.
    Connection c;
    c.setCredentials(settings.kullanici, settings.sifre);
    c.open(VeriKlasoru::directoryDatabase(folder));
    c.close();
}

// Db_Ayar.ini names the new folder; the login shows the first company and user filled in.
void pointSettingsAt(const QString& folder, const QString& company, const QString& user, const QString& password)
{
    // A failed Db_Ayar.ini write throws, because check() reads the folder from that file.
    const QString settingsFile = AppPaths::dbSettingsFile();
    QString error;
    if (!DbAyar::writeDataFolder(settingsFile, folder, &error))
        throw AppError(QStringLiteral("Veri klasörü hazırlandı ama ayar dosyası yazılamadı: %1")
                           .arg(QDir::toNativeSeparators(settingsFile)),
            error);
    SecretBox box;
    if (!RememberedLogin::write(AppPaths::loginSettingsFile(), true, company, user, password, box, &error))
        // The folder is ready all the same; the login just starts empty.
        qWarning("Acilis.ini could not be written: %s", qUtf8Printable(error));
}

void refuseExistingDirectory(const QString& folder)
{
    // Used before a restore, so that a folder which already has a directory is left untouched.
    const QString directory = VeriKlasoru::directoryDatabase(folder);
    if (QFileInfo::exists(directory))
        throw AppError(QStringLiteral("Bu klasörde zaten bir şirket dizini var, üzerine yazılmadı: %1")
                           .arg(QDir::toNativeSeparators(directory)));
}

} // namespace

Check check()
{
    Check out;
    const DbAyar settings = DbAyar::read(AppPaths::dbSettingsFile());
    out.folder = settings.veriYolu.trimmed();
    if (out.folder.isEmpty()) {
        out.reason = Reason::NoFolderChosen;
        out.sentence = QStringLiteral("Henüz bir veri klasörü seçilmemiş.");
        return out;
    }
    // For a server, success leaves reason and sentence as they are in a new Check; only a failure
    // fills them in.
    if (Connection::isRemoteName(out.folder)) {
        try {
            openOnServer(out.folder, settings);
        } catch (const DbError& e) {
            out.reason = serverReason(e);
            out.sentence
                = QStringLiteral("Veri klasörü \"%1\" açılamadı: %2.").arg(out.folder, serverProblem(out.reason));
        }
        return out;
    }
    // A missing folder and a folder without FIRMA.FDB are told apart by looking at the files;
    // neither file is opened.
    if (!QFileInfo(out.folder).isDir()) {
        out.reason = Reason::FolderMissing;
        out.sentence = QStringLiteral("Veri klasörü \"%1\" bulunamadı.").arg(out.folder);
    } else if (!QFileInfo::exists(VeriKlasoru::directoryDatabase(out.folder))) {
        out.reason = Reason::NoDirectory;
        out.sentence = QStringLiteral("Veri klasöründe \"%1\" şirket dizini (FIRMA.FDB) bulunamadı.").arg(out.folder);
    }
    return out;
}

QString defaultDataFolder()
{
    // Lies under the user's generic data location, for example ~/.local/share/korvan-velunta/veri
    // on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/korvan-velunta/veri");
}

// Server names are only trimmed. Example: " ./veri/ " with the working directory /home/u becomes
// "/home/u/veri".
QString normalFolder(const QString& typed)
{
    const QString folder = typed.trimmed();
    if (folder.isEmpty() || Connection::isRemoteName(folder))
        return folder;
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath());
}

// Makes the same checks as check(), but throws them as AppError; a server failure also carries the
// engine's text.
void verifyDataFolder(const QString& folder, const DbAyar& settings)
{
    if (folder.isEmpty())
        throw AppError(QStringLiteral("Veri klasörünü yazın ya da seçin."));
    if (Connection::isRemoteName(folder)) {
        try {
            openOnServer(folder, settings);
        } catch (const DbError& e) {
            throw AppError(
                QStringLiteral("Veri klasörü \"%1\" açılamadı: %2.").arg(folder, serverProblem(serverReason(e))),
                e.engineText());
        }
        return;
    }
    if (!QFileInfo(folder).isDir())
        throw AppError(QStringLiteral("Klasör bulunamadı: %1").arg(QDir::toNativeSeparators(folder)));
    if (!QFileInfo::exists(VeriKlasoru::directoryDatabase(folder)))
        throw AppError(QStringLiteral("Bu klasör bir veri klasörü değil: içinde şirket dizini (FIRMA.FDB) yok.\n%1")
                           .arg(QDir::toNativeSeparators(folder)));
}

// made is kept only after pointSettingsAt succeeds, so a failure writing Db_Ayar.ini also removes
// the folder that was just built.
InitResult createDataFolder(const InitOptions& options)
{
    InitOptions o = options;
    o.folder = normalFolder(options.folder);
    MadePaths made;
    const InitResult r
        = initDataFolder(o, DbAyar::read(AppPaths::dbSettingsFile()), QDateTime::currentDateTime(), &made);
    pointSettingsAt(o.folder, o.companyCode.trimmed(), o.user.trimmed(), r.password);
    made.keep();
    return r;
}

void useDataFolder(const QString& folder)
{
    const QString settingsFile = AppPaths::dbSettingsFile();
    const QString f = normalFolder(folder);
    // The folder is verified before the settings change, so a rejected choice leaves the old
    // folder in place.
    verifyDataFolder(f, DbAyar::read(settingsFile));
    QString error;
    if (!DbAyar::writeDataFolder(settingsFile, f, &error))
        throw AppError(
            QStringLiteral("Ayar dosyası yazılamadı: %1").arg(QDir::toNativeSeparators(settingsFile)), error);
}

QString restoreDataFolder(const Restorer& restorer, const QString& folder, const QString& backupFile)
{
    // restorer is tested as a callable. It returns the company code, which is then given to the
    // login.
    if (!restorer)
        throw AppError(QStringLiteral("Bu kurulumda yedekten geri yükleme yok."));
    if (backupFile.trimmed().isEmpty())
        throw AppError(QStringLiteral("Geri yüklenecek yedek dosyasını seçin."));
    const QString f = normalFolder(folder);
    if (f.isEmpty())
        throw AppError(QStringLiteral("Veri klasörü belirtilmemiş."));
    refuseExistingDirectory(f);
    const DbAyar settings = DbAyar::read(AppPaths::dbSettingsFile());
    // A restore that fails (a damaged backup, a full disk) takes the folder it made with it.
    MadePaths made;
    made.folder(f);
    const QString code = restorer(f, backupFile.trimmed(), settings);
    // The users are the backup's own: the login is given the company, and each user types
    // the password they always had.
    pointSettingsAt(f, code, QString(), QString());
    made.keep();
    return code;
}

} // namespace FirstStart
