#pragma once

#include <QByteArray>
#include <QString>

// Writes a file so that a reader finds either nothing or the whole of it under its name: the
// bytes go to a new file beside the final name, are flushed to the disk and read back, and
// only then take the final name. A symlink at the final name is never followed.
namespace SafeFile {

// What to do when the final name is taken.
enum class Existing {
    Refuse, // leave it and fail
    Replace, // replace it (the caller has checked that it may)
};

struct Prepared {
    QString temporary; // the written and checked file, not yet under its final name
    QString final;
    bool sameAsExisting = false; // the final file already holds exactly these bytes
};

// Whether prepare() waits for the disk itself, or the caller syncs many files at once (sync()).
enum class Sync { Now, Later };

// Writes and checks the bytes beside `path`. Throws AppError with the reason in Turkish (disk
// dolu, salt okunur, izin yok, klasör yerine dosya, sembolik bağ ...) and leaves nothing behind.
Prepared prepare(const QString& path, const QByteArray& bytes, Sync sync = Sync::Now);
// Waits until the disk holds every prepared file (one flush of the file system where the
// system allows it, rather than one per file). Throws AppError with the reason.
void sync(const QList<Prepared>& prepared);
// Gives the prepared file its final name (replacing what is there when asked); throws AppError
// and removes the prepared file when it cannot. The folder's entry is synced unless the caller
// names many files and syncs the folder once (syncFolder()).
void commit(const Prepared& prepared, Existing existing, Sync sync = Sync::Now);
void syncFolder(const QString& folder);
// Removes a prepared file that is not to be used.
void discard(const Prepared& prepared);

// The reason of a failed file operation, in Turkish, from the system's error number.
QString reason(int error);

} // namespace SafeFile
