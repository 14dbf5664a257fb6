#include "xls/compound_file.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace CompoundFile {

namespace {

constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

constexpr int EntriesPerSector = SectorSize / 4; // 128 FAT entries a sector
constexpr int HeaderDifatEntries = 109;
constexpr int DifatEntriesPerSector = EntriesPerSector - 1; // the last one links to the next

void put16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
}
void put64(char* p, quint64 v)
{
    qToLittleEndian(v, p);
}

quint32 ceilDiv(quint64 a, quint64 b)
{
    return quint32((a + b - 1) / b);
}

// One 128-byte directory entry.
void putEntry(
    char* p, const QString& name, quint8 type, quint32 child, quint32 start, quint64 size, const quint8* clsid)
{
    std::memset(p, 0, 128);
    const int chars = int(qMin<qsizetype>(name.size(), 31));
    for (int i = 0; i < chars; ++i)
        put16(p + 2 * i, name.at(i).unicode());
    put16(p + 64, quint16((chars + 1) * 2)); // length in bytes with the terminating zero
    p[66] = char(type);
    p[67] = 1; // black: a single child needs no balancing
    put32(p + 68, NoStream);
    put32(p + 72, NoStream);
    put32(p + 76, child);
    if (clsid)
        std::memcpy(p + 80, clsid, 16);
    put32(p + 116, start);
    put64(p + 120, size);
}

void putUnusedEntry(char* p)
{
    std::memset(p, 0, 128);
    put32(p + 68, NoStream);
    put32(p + 72, NoStream);
    put32(p + 76, NoStream);
}

bool writeAll(QIODevice& out, const char* data, qint64 size, QString* error)
{
    while (size > 0) {
        const qint64 n = out.write(data, size);
        if (n <= 0) {
            if (error)
                *error = out.errorString();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

Layout layoutFor(qsizetype streamSize)
{
    Layout l;
    l.streamSectors = ceilDiv(quint64(streamSize), SectorSize);
    // The FAT must map its own sectors and the DIFAT sectors too; grow both until they agree.
    for (;;) {
        const quint32 fat = ceilDiv(quint64(l.streamSectors) + l.fatSectors + l.difatSectors + 1, EntriesPerSector);
        const quint32 difat = fat > HeaderDifatEntries ? ceilDiv(fat - HeaderDifatEntries, DifatEntriesPerSector) : 0;
        if (fat == l.fatSectors && difat == l.difatSectors)
            return l;
        l.fatSectors = fat;
        l.difatSectors = difat;
    }
}

bool write(QIODevice& out, const QString& streamName, QByteArrayView stream, QString* error)
{
    Q_ASSERT(stream.size() >= MinStreamSize);
    const Layout l = layoutFor(stream.size());
    const quint32 firstFat = l.streamSectors;
    const quint32 firstDifat = firstFat + l.fatSectors;
    const quint32 directory = firstDifat + l.difatSectors;

    // Header.
    char header[SectorSize];
    std::memset(header, 0, sizeof header);
    static const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(header, signature, 8);
    put16(header + 24, 0x003E); // minor version
    put16(header + 26, 0x0003); // major version 3: 512-byte sectors
    put16(header + 28, 0xFFFE); // little-endian
    put16(header + 30, 9); // sector size 2^9
    put16(header + 32, 6); // mini sector size 2^6
    put32(header + 44, l.fatSectors);
    put32(header + 48, directory);
    put32(header + 56, quint32(MinStreamSize)); // mini stream cut-off
    put32(header + 60, EndOfChain); // no mini FAT
    put32(header + 68, l.difatSectors ? firstDifat : EndOfChain);
    put32(header + 72, l.difatSectors);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(header + 76 + 4 * i, quint32(i) < l.fatSectors ? firstFat + quint32(i) : FreeSect);
    if (!writeAll(out, header, SectorSize, error))
        return false;

    // The stream, padded to whole sectors.
    if (!writeAll(out, stream.data(), stream.size(), error))
        return false;
    const qsizetype tail = qsizetype(l.streamSectors) * SectorSize - stream.size();
    if (tail > 0) {
        const QByteArray zeros(tail, '\0');
        if (!writeAll(out, zeros.constData(), zeros.size(), error))
            return false;
    }

    // FAT: the stream is one chain in sector order, then the FAT, DIFAT and directory sectors.
    QByteArray fat(qsizetype(l.fatSectors) * SectorSize, '\xFF'); // FreeSect everywhere
    char* f = fat.data();
    for (quint32 s = 0; s < l.streamSectors; ++s)
        put32(f + 4 * qsizetype(s), s + 1 == l.streamSectors ? EndOfChain : s + 1);
    for (quint32 s = 0; s < l.fatSectors; ++s)
        put32(f + 4 * qsizetype(firstFat + s), FatSect);
    for (quint32 s = 0; s < l.difatSectors; ++s)
        put32(f + 4 * qsizetype(firstDifat + s), DifSect);
    put32(f + 4 * qsizetype(directory), EndOfChain);
    if (!writeAll(out, fat.constData(), fat.size(), error))
        return false;

    // DIFAT sectors list the FAT sectors that did not fit into the header.
    if (l.difatSectors) {
        QByteArray difat(qsizetype(l.difatSectors) * SectorSize, '\xFF');
        char* d = difat.data();
        quint32 fatIndex = HeaderDifatEntries;
        for (quint32 s = 0; s < l.difatSectors; ++s) {
            char* sector = d + qsizetype(s) * SectorSize;
            for (int i = 0; i < DifatEntriesPerSector && fatIndex < l.fatSectors; ++i, ++fatIndex)
                put32(sector + 4 * i, firstFat + fatIndex);
            put32(sector + 4 * DifatEntriesPerSector, s + 1 == l.difatSectors ? EndOfChain : firstDifat + s + 1);
        }
        if (!writeAll(out, difat.constData(), difat.size(), error))
            return false;
    }

    // Directory: the root storage with the stream as its only child.
    // The root carries the class id of an Excel 97-2003 workbook.
    static const quint8 excelClsid[16]
        = { 0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
    char dir[SectorSize];
    putEntry(dir, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0, excelClsid);
    putEntry(dir + 128, streamName, 2, NoStream, 0, quint64(stream.size()), nullptr);
    putUnusedEntry(dir + 256);
    putUnusedEntry(dir + 384);
    return writeAll(out, dir, SectorSize, error);
}

} // namespace CompoundFile
