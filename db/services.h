#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Work on a Firebird server's files through its services manager, for data folders written
// "host:/path". The program cannot reach the server's disk itself, so a new company's
// database is made there by the server: a backup of the template streamed to this program
// and restored from it under the new name. No backup file is left on the server.
// Backups of a local data folder go through the embedded engine's services manager the same way.
namespace DbServices {

// Receives a backup piece by piece; it may throw to stop the backup.
using BackupSink = std::function<void(const char* data, qsizetype size)>;
// Hands out the next at most `max` bytes of a backup into `buffer`; 0 at its end. It may throw
// to stop the restore.
using BackupSource = std::function<qsizetype(char* buffer, qsizetype max)>;

// A backup (gbak format) of `path` streamed to `sink`, made by the services manager of
// `server` ("host", "host/port"), or of the embedded engine when `server` is empty; `path`
// is the database as that engine names it. Other attachments keep working meanwhile.
// Throws DbError.
void streamBackup(
    const QString& server, const QString& user, const QString& password, const QString& path, const BackupSink& sink);
// A new database at `path` restored from the backup `source` hands out. An existing file is
// never replaced; a restore that fails midway leaves no half-made database behind. Throws
// DbError (the source's own exception passes through as it is).
void streamRestore(const QString& server, const QString& user, const QString& password, const BackupSource& source,
    const QString& path);

// A database name on a server split into the server ("host" or "host/port") and the path
// on that server; nothing for a local path.
struct ServerPath {
    QString server;
    QString path;
};
std::optional<ServerPath> splitServerName(const QString& name);

// Makes targetPath on the server a copy of sourcePath (both paths on that server). An
// existing file at targetPath is never replaced: the copy is refused and the file stays as
// it was. A copy that fails midway leaves no half-made database behind. Throws DbError.
void copyDatabaseOnServer(const QString& server, const QString& user, const QString& password,
    const QString& sourcePath, const QString& targetPath);

// The two halves of the copy. The backup comes back whole in memory (a template or a
// company database is small).
QByteArray backupDatabaseOnServer(
    const QString& server, const QString& user, const QString& password, const QString& sourcePath);
void restoreDatabaseOnServer(const QString& server, const QString& user, const QString& password,
    const QByteArray& backup, const QString& targetPath);

} // namespace DbServices
