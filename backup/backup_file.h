#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class QFile;
class QIODevice;

// A backup as the program writes it: one file that holds the company's database and the
// company directory, each as the engine's own backup stream, and a description of both. A
// SHA-256 of everything before it closes the file, so a file cut short or damaged is told
// before anything is restored from it.
//
//   "KRVYEDEK" version(u32)
//   sections: tag(4 bytes) chunks (u32 size, bytes) ... a chunk of size 0 ends the section
//   "SONU" sha256(32 bytes)
//
// Numbers are little-endian. A section is written as it streams in, so its size is never
// needed up front.
namespace BackupFile {

inline constexpr char kCompanyTag[] = "FIRM";
inline constexpr char kDirectoryTag[] = "DIZN";
inline constexpr char kDescriptionTag[] = "META";
inline constexpr char kExtension[] = ".kvyedek";

// The file dialogs' filter that shows backups first.
QString dialogFilter();

struct Section {
    QByteArray tag;
    qint64 offset = 0; // of its first chunk
    qint64 size = 0; // of its data, chunk headers left out
};

class Writer {
public:
    // Writes the file's opening; every write error throws AppError naming the file.
    explicit Writer(QFile& out);

    void beginSection(const char* tag);
    void write(const char* data, qsizetype size);
    void endSection();
    // Writes the closing hash, flushes and makes the file reach the disk.
    void finish();

    qint64 bytesWritten() const { return m_written; }
    // The sections ended so far, where a SectionReader finds them.
    const QList<Section>& sections() const { return m_sections; }

private:
    void put(const char* data, qsizetype size);

    QFile& m_out;
    QCryptographicHash m_hash;
    qint64 m_written = 0;
    bool m_inSection = false;
    QList<Section> m_sections;
};

struct Contents {
    QList<Section> sections;
    QJsonObject description;
    const Section* section(const char* tag) const;
};

// Reads the whole file and checks its opening, its structure and its hash. A file that is
// not a backup, or one cut short or damaged, throws AppError in the user's words.
Contents inspect(const QString& path);

// Hands out one section's data in pieces, for a restore to read from.
class SectionReader {
public:
    SectionReader(QIODevice& in, const Section& section);
    // Up to `max` bytes into `buffer`; 0 at the end of the section.
    qsizetype read(char* buffer, qsizetype max);
    qint64 done() const { return m_done; }

private:
    QIODevice& m_in;
    quint32 m_left = 0; // of the current chunk
    bool m_end = false;
    qint64 m_done = 0;
};

} // namespace BackupFile
