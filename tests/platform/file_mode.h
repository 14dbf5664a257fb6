#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Permission bits as the operating system reports them; -1 if the path is missing.
inline int fileMode(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
