/*
 * Writes and reads the backup file format. Writer sends every byte through put, which writes it
 * and feeds one SHA-256 at once, and records where each section's data begins. inspect reads the
 * whole file once, feeding the same hash, checks the tags, the chunk sizes and the closing digest,
 * and gathers the description section's JSON. SectionReader then seeks to a section's recorded
 * offset and returns its bytes chunk by chunk without hashing them, so it relies on offsets from
 * inspect or from Writer::sections.
 */
#include "backup/backup_file.h"

#include "platform/app_error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include <cstring>
#include <unistd.h>

namespace BackupFile {

namespace {

constexpr char kMagic[] = "KRVYEDEK";
// The array carries a terminating zero; only these 8 bytes are written and compared.
constexpr qsizetype kMagicSize = 8;
constexpr quint32 kVersion = 1;
constexpr char kEndTag[] = "SONU";
constexpr qsizetype kHashSize = 32;
// A section chunk never exceeds this; a larger size is damage, not data.
constexpr quint32 kMaxChunk = 64 * 1024 * 1024;

QString notABackup(const QString& path)
{
    return QStringLiteral("Bu dosya bir Korvan Velunta yedeği değil: %1").arg(QFileInfo(path).fileName());
}

QString damaged(const QString& path)
{
    return QStringLiteral("Yedek dosyası eksik ya da bozuk, geri yüklenemez: %1").arg(QFileInfo(path).fileName());
}

} // namespace

QString dialogFilter()
{
    return QStringLiteral("Korvan Velunta yedeği (*%1);;Tüm dosyalar (*)").arg(QLatin1String(kExtension));
}

Writer::Writer(QFile& out)
    : m_out(out)
    , m_hash(QCryptographicHash::Sha256)
{
    // Goes through put so the opening is part of the hash, as inspect also hashes it.
    put(kMagic, kMagicSize);
    char version[4];
    qToLittleEndian(kVersion, version);
    put(version, 4);
}

void Writer::put(const char* data, qsizetype size)
{
    if (size == 0)
        return;
    if (m_out.write(data, size) != size) {
        throw AppError(QStringLiteral("Yedek dosyası yazılamadı (disk dolu olabilir): %1").arg(m_out.fileName()),
            m_out.errorString());
    }
    m_hash.addData(QByteArrayView(data, size));
    m_written += size;
}

void Writer::beginSection(const char* tag)
{
    Q_ASSERT(!m_inSection && std::strlen(tag) == 4);
    put(tag, 4);
    m_inSection = true;
    // m_written now points just past the tag, at the first chunk header, which is the same
    // position inspect records with in.pos().
    m_sections.append({ QByteArray(tag, 4), m_written, 0 });
}

void Writer::write(const char* data, qsizetype size)
{
    Q_ASSERT(m_inSection);
    while (size > 0) {
        // Large writes are split, e.g. 150 MiB becomes chunks of 64, 64 and 22 MiB. A size of 0
        // writes no chunk at all, because a zero-size chunk would end the section.
        const quint32 n = quint32(qMin<qsizetype>(size, kMaxChunk));
        char header[4];
        qToLittleEndian(n, header);
        put(header, 4);
        put(data, n);
        m_sections.last().size += n;
        data += n;
        size -= n;
    }
}

void Writer::endSection()
{
    Q_ASSERT(m_inSection);
    const char end[4] = { 0, 0, 0, 0 };
    put(end, 4);
    m_inSection = false;
}

void Writer::finish()
{
    Q_ASSERT(!m_inSection);
    // The digest is taken before the end tag is put, so the tag is left out of the hash; inspect
    // likewise stops before hashing it.
    const QByteArray digest = m_hash.result();
    put(kEndTag, 4);
    put(digest.constData(), digest.size());
    // Only a file that reached the disk may be called a backup.
    if (!m_out.flush() || ::fsync(m_out.handle()) != 0) {
        throw AppError(QStringLiteral("Yedek dosyası diske yazılamadı: %1").arg(m_out.fileName()), m_out.errorString());
    }
}

const Section* Contents::section(const char* tag) const
{
    for (const Section& s : sections) {
        if (s.tag == tag)
            return &s;
    }
    return nullptr;
}

Contents inspect(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Yedek dosyası açılamadı: %1").arg(path), in.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Any short read here means the file was cut short, so it is reported as damaged rather than
    // as not a backup.
    const auto take = [&](qsizetype n) {
        QByteArray bytes = in.read(n);
        if (bytes.size() != n)
            throw AppError(damaged(path), QStringLiteral("dosya %1. baytta bitiyor").arg(in.pos()));
        return bytes;
    };
    const QByteArray opening = in.read(kMagicSize + 4);
    // A file shorter than the opening, or one with other leading bytes, is reported as not a
    // backup.
    if (opening.size() < kMagicSize + 4 || std::memcmp(opening.constData(), kMagic, kMagicSize) != 0)
        throw AppError(notABackup(path));
    const quint32 version = qFromLittleEndian<quint32>(opening.constData() + kMagicSize);
    if (version != kVersion) {
        throw AppError(QStringLiteral("Bu yedek programın başka bir sürümüyle alınmış (biçim %1), bu sürüm "
                                      "okuyamaz: %2")
                           .arg(version)
                           .arg(QFileInfo(path).fileName()));
    }
    hash.addData(opening);

    Contents contents;
    QByteArray description;
    QByteArray chunk;
    for (;;) {
        const QByteArray tag = take(4);
        // The end tag is checked first, because "SONU" would also pass the letter check below.
        if (tag == kEndTag)
            break;
        for (char c : tag) {
            if (c < 'A' || c > 'Z')
                throw AppError(damaged(path), QStringLiteral("bölüm adı okunamadı (%1. bayt)").arg(in.pos() - 4));
        }
        hash.addData(tag);
        Section section { tag, in.pos(), 0 };
        for (;;) {
            const QByteArray header = take(4);
            hash.addData(header);
            const quint32 n = qFromLittleEndian<quint32>(header.constData());
            if (n == 0)
                break;
            // Checked before take, so a damaged size field never makes the reader ask for
            // gigabytes.
            if (n > kMaxChunk)
                throw AppError(
                    damaged(path), QStringLiteral("bölüm %1: parça boyu %2").arg(QString::fromLatin1(tag)).arg(n));
            chunk = take(n);
            hash.addData(chunk);
            section.size += n;
            // The description may span several chunks; they are joined before parsing.
            if (tag == kDescriptionTag)
                description += chunk;
        }
        contents.sections.append(section);
    }
    const QByteArray digest = take(kHashSize);
    // Bytes left over after the digest also count as damage.
    if (digest != hash.result() || !in.atEnd())
        throw AppError(damaged(path), QStringLiteral("SHA-256 tutmuyor"));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(description, &error);
    // A file without a company section is refused even if its hash matches.
    if (!doc.isObject() || !contents.section(kCompanyTag))
        throw AppError(damaged(path), QStringLiteral("yedeğin tanımı okunamadı"));
    contents.description = doc.object();
    return contents;
}

SectionReader::SectionReader(QIODevice& in, const Section& section)
    : m_in(in)
{
    if (!m_in.seek(section.offset))
        throw AppError(QStringLiteral("Yedek dosyası okunamadı."), m_in.errorString());
}

qsizetype SectionReader::read(char* buffer, qsizetype max)
{
    qsizetype filled = 0;
    // Keeps going across chunk boundaries. With a 10-byte chunk and max 4, calls return 4, 4, then
    // 2 plus the next chunk's bytes; fewer than max come back only at the section's end, and 0
    // after that.
    while (!m_end && filled < max) {
        if (m_left == 0) {
            char header[4];
            if (m_in.read(header, 4) != 4)
                throw AppError(QStringLiteral("Yedek dosyası okunamadı."), m_in.errorString());
            m_left = qFromLittleEndian<quint32>(header);
            if (m_left == 0) {
                m_end = true;
                break;
            }
        }
        const qsizetype n = qMin<qsizetype>(max - filled, m_left);
        if (m_in.read(buffer + filled, n) != n)
            throw AppError(QStringLiteral("Yedek dosyası okunamadı."), m_in.errorString());
        filled += n;
        m_left -= quint32(n);
    }
    m_done += filled;
    return filled;
}

} // namespace BackupFile
