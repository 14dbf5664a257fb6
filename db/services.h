#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Work on a Firebird server's files through its services manager, for data folders written
// "host:/path". The program cannot reach the server's disk itself, so a new company's
// database is made there by the server: a backup of the template streamed to this program
// and restored from it under the new name. No backup file is left on the server.
namespace DbServices {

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
