#pragma once

#include <QString>
#include <QStringList>

// What a command makes on disk, removed again unless the command got to its end: a command
// that fails half way (a full disk, an engine that refuses, a settings file it cannot write)
// leaves nothing behind, and never removes what was there before it started.
class MadePaths {
public:
    MadePaths() = default;
    ~MadePaths();
    MadePaths(const MadePaths&) = delete;
    MadePaths& operator=(const MadePaths&) = delete;

    // A folder about to be made with its missing parents: the first of them that is not there
    // yet goes, with all that was made in it. Nothing when the folder is there already.
    void folder(const QString& path);
    // A file about to be made: removed again if it was not there before.
    void file(const QString& path);
    // The command finished: everything stays.
    void keep();

private:
    QStringList m_folders;
    QStringList m_files;
    bool m_kept = false;
};
