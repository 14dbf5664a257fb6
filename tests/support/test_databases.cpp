/*
 * Builds one company template and one directory template the first time any test asks for a
 * database, then gives each test its own file copy inside its TestFolder. restoredDatabase does
 * not use the templates: it streams a backup file through the services manager into a new database
 * in the folder.
 */
#include "tests/support/test_databases.h"

#include "data/data_folder.h"
#include "db/services.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <memory>
#include <stdexcept>

namespace {

// The cached templates. dir owns both files and deletes them when this object goes away with the
// static pointer at program exit.
struct Templates {
    QTemporaryDir dir;
    QString company;
    QString directory;
};

// The mutex makes sure that when several threads make their first call at once, the schema scripts
// still run only once; later calls just return the cached object.
Templates& templates()
{
    static QMutex mutex;
    static std::unique_ptr<Templates> t;
    QMutexLocker lock(&mutex);
    if (!t) {
        t = std::make_unique<Templates>();
        t->company = t->dir.filePath(QStringLiteral("template-company.fdb"));
        t->directory = t->dir.filePath(QStringLiteral("template-directory.fdb"));
        Schema::createCompanyDatabase(t->company, DbAyar());
        Schema::createDirectoryDatabase(t->directory, DbAyar());
    }
    return *t;
}

// The old target is removed first because QFile::copy does not overwrite an existing file. The
// permissions are then set so the copy is readable and writable by its owner, whatever the
// template's own permissions are.
QString copyTo(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("could not copy the test template");
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

} // namespace

TestFolder::TestFolder() = default;

QString TestFolder::newCompanyDatabase(const QString& name) const
{
    return copyTo(templates().company, m_dir.filePath(name));
}

QString TestFolder::newDirectoryDatabase(const QString& name) const
{
    return copyTo(templates().directory, m_dir.filePath(name));
}

QString TestFolder::restoredDatabase(const QString& backupFile) const
{
    // completeBaseName drops only the last suffix, so "old/company_v1.fbk" becomes
    // "company_v1.fdb" and "a.b.fbk" becomes "a.b.fdb", both in this folder.
    const QString target = m_dir.filePath(QFileInfo(backupFile).completeBaseName() + QStringLiteral(".fdb"));
    // Through the embedded engine's services manager, as the program restores its backups.
    QFile file(backupFile);
    // An unreadable backup or a failed restore stops the whole test program with qFatal, not just
    // the current test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("could not read %s: %s", qPrintable(backupFile), qPrintable(file.errorString()));
    try {
        const DbAyar settings;
        // The reader lambda hands back up to max bytes per call, and its return value is
        // QFile::read's result: 0 at end of file, -1 on a read error.
        DbServices::streamRestore(
            QString(), settings.kullanici, settings.sifre,
            [&file](char* buffer, qsizetype max) { return qsizetype(file.read(buffer, max)); }, target);
    } catch (const std::exception& e) {
        qFatal("could not restore %s: %s", qPrintable(backupFile), e.what());
    }
    return target;
}
