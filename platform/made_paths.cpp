/*
 * Records paths a command is about to create and deletes them when the object is destroyed, unless
 * keep() was called first; only paths that are absent at the moment of recording are noted, each
 * once.
 */
#include "platform/made_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

MadePaths::~MadePaths()
{
    if (m_kept)
        return;
    // Files go before folders, and each list is walked newest first, so what was added later is
    // removed before whatever it sits in.
    for (auto it = m_files.crbegin(); it != m_files.crend(); ++it)
        QFile::remove(*it);
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
        QDir(*it).removeRecursively();
}

void MadePaths::folder(const QString& path)
{
    QString first;
    // Climbs from the cleaned absolute path while the path is missing, so first ends as the
    // topmost missing ancestor: with /a present, /a/b/c records /a/b.
    for (QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(p);) {
        first = p;
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    if (!first.isEmpty() && !m_folders.contains(first))
        m_folders << first;
}

void MadePaths::file(const QString& path)
{
    if (!QFileInfo::exists(path) && !m_files.contains(path))
        m_files << path;
}

void MadePaths::keep()
{
    m_kept = true;
}
