#pragma once

#include <QString>
#include <QTemporaryDir>

// Real Firebird databases for tests. The schema scripts are run once per test program into
// a cached template; each test then gets its own copy in its own temporary folder, the way a
// new company's database is made from the empty one.
class TestFolder {
public:
    TestFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // A fresh company database (copy of the template) and a fresh directory database.
    QString newCompanyDatabase(const QString& name = QStringLiteral("COMPANY.FDB")) const;
    QString newDirectoryDatabase(const QString& name = QStringLiteral("FIRMA.FDB")) const;
    // A database restored from a gbak backup (an old database kept as test data); stops the
    // test program when gbak fails.
    QString restoredDatabase(const QString& backupFile) const;

private:
    QTemporaryDir m_dir;
};
