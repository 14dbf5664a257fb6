/*
 * Writes a file through a hidden temporary file beside its target. prepare creates and fills that
 * file exclusively, reads it back and notes whether the target already holds the same bytes. sync
 * and syncFolder push data and folder entries to disk for many files at once, and commit renames
 * the temporary onto the final name, while discard drops it. Each failure throws AppError with a
 * Turkish reason built from the system error number and removes any temporary it made; the calls
 * go prepare, optionally sync, then commit or discard.
 */
#include "platform/safe_file.h"

#include "platform/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeFile {

QString reason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("disk dolu");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("disk kotası dolu");
#endif
    case EROFS:
        return QStringLiteral("disk salt okunur");
    case EACCES:
    case EPERM:
        return QStringLiteral("klasöre yazma izni yok (salt okunur)");
    case ENOTDIR:
        return QStringLiteral("klasör yolunda bir dosya var");
    case EISDIR:
        return QStringLiteral("dosyanın adında bir klasör var");
    case ENOENT:
        return QStringLiteral("klasör yok");
    case ELOOP:
        return QStringLiteral("dosyanın adında bir sembolik bağ var");
    case EFBIG:
        return QStringLiteral("dosya izin verilenden büyük");
    case EIO:
        return QStringLiteral("disk okunamadı ya da yazılamadı (donanım hatası)");
    case ENAMETOOLONG:
        return QStringLiteral("dosya adı çok uzun");
    default:
        // Any other number falls back to the system's own text, in the local 8-bit encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

[[noreturn]] void fail(const QString& path, const QString& why)
{
    throw AppError(QStringLiteral("Dosya yazılamadı: %1 (%2)").arg(QDir::toNativeSeparators(path), why));
}

bool isLink(const QString& path)
{
    const QFileInfo info(path);
    // Shortcuts and junctions count as links too, so a Windows link at the name is refused like a
    // symlink.
    return info.isSymLink() || info.isShortcut() || info.isJunction();
}

} // namespace

Prepared prepare(const QString& path, const QByteArray& bytes, Sync sync)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QFileInfo dir(folder);
    if (!dir.exists()) {
        // A folder name that exists in some other form, or is a dangling link, is reported as a
        // file in the path rather than as a missing folder.
        if (QFileInfo::exists(folder) || isLink(folder))
            fail(path, reason(ENOTDIR));
        fail(path, reason(ENOENT));
    }
    if (!dir.isDir())
        fail(path, reason(ENOTDIR));
    if (isLink(path))
        fail(path, reason(ELOOP));
    if (target.exists() && !target.isFile())
        fail(path, reason(EISDIR));

    Prepared p;
    p.final = target.absoluteFilePath();
    // The name is the target's name hidden with a leading dot, twelve hex characters of a fresh
    // UUID and a fixed suffix; it sits in the same folder so the later rename stays on one file
    // system.
    p.temporary = QDir(folder).filePath(
        QStringLiteral(".%1.%2.yaziliyor").arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(p.temporary);
    // O_EXCL never opens an existing file and O_NOFOLLOW never follows a symlink, so the temporary
    // is always new; the umask reduces 0644.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(path, reason(errno));
    qint64 done = 0;
    int error = 0;
    // write may store fewer bytes than asked or be interrupted, so the loop continues from done
    // and retries on EINTR.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += n;
    }
    if (error == 0 && sync == Sync::Now && ::fsync(fd) != 0)
        error = errno;
    // A close error is kept only when nothing failed before it, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        fail(path, reason(error));
    }
#else
    {
        QFile f(p.temporary);
        // NewOnly refuses an existing file, as O_EXCL does on Unix.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
            const QString why = f.errorString();
            f.remove();
            fail(path, why);
        }
        f.close();
    }
#endif
    // What the disk holds now, read back: a file cut short is never given the final name.
    QFile back(p.temporary);
    if (!back.open(QIODevice::ReadOnly) || back.size() != bytes.size() || back.readAll() != bytes) {
        back.close();
        QFile::remove(p.temporary);
        fail(path, QStringLiteral("yazılan dosya okunduğunda eksik ya da farklı çıktı"));
    }
    back.close();
    // sameAsExisting lets commit leave an identical file untouched instead of renaming over it.
    if (target.exists()) {
        QFile existing(p.final);
        p.sameAsExisting
            = existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes;
    }
    return p;
}

void sync(const QList<Prepared>& prepared)
{
#ifdef Q_OS_UNIX
    if (prepared.isEmpty())
        return;
#ifdef Q_OS_LINUX
    // One flush of the file system holds every file written into it.
    const int fd = ::open(QFile::encodeName(prepared.first().temporary).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(prepared.first().final, reason(errno));
    const int done = ::syncfs(fd);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    if (done != 0)
        fail(prepared.first().final, reason(error));
#else
    // Without syncfs each temporary is flushed on its own; the first failure throws, and the
    // remaining files are not flushed.
    for (const Prepared& p : prepared) {
        const int fd = ::open(QFile::encodeName(p.temporary).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            fail(p.final, reason(error));
        }
        ::close(fd);
    }
#endif
#else
    Q_UNUSED(prepared);
#endif
}

void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
    // Flushing the folder makes a rename durable; a folder that cannot be opened or flushed is
    // silently ignored.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#else
    Q_UNUSED(folder);
#endif
}

void commit(const Prepared& p, Existing existing, Sync sync)
{
    // When the bytes are the same, the temporary is dropped and the existing file keeps its
    // content and times.
    if (p.sameAsExisting) {
        QFile::remove(p.temporary);
        return;
    }
    // Checked again, because the final name may have changed since prepare.
    if (isLink(p.final)) {
        QFile::remove(p.temporary);
        fail(p.final, reason(ELOOP));
    }
    if (QFileInfo::exists(p.final) && existing == Existing::Refuse) {
        QFile::remove(p.temporary);
        fail(p.final, QStringLiteral("bu adda başka bir dosya var"));
    }
#ifdef Q_OS_UNIX
    // rename() puts the new file in place of an old one in one step.
    if (::rename(QFile::encodeName(p.temporary).constData(), QFile::encodeName(p.final).constData()) != 0) {
        const int error = errno;
        QFile::remove(p.temporary);
        fail(p.final, reason(error));
    }
    // Skipped for Sync::Later, where the caller syncs the folder once after naming many files.
    if (sync == Sync::Now)
        syncFolder(QFileInfo(p.final).absolutePath());
#else
    // QFile::rename does not overwrite an existing file, so that file is removed first.
    if (QFileInfo::exists(p.final))
        QFile::remove(p.final);
    if (!QFile::rename(p.temporary, p.final)) {
        QFile::remove(p.temporary);
        fail(p.final, QStringLiteral("dosyaya son adı verilemedi"));
    }
#endif
}

void discard(const Prepared& p)
{
    // No error is raised when the temporary is already gone.
    QFile::remove(p.temporary);
}

} // namespace SafeFile
