#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

// The container of a .xls file: a Compound File (version 3, 512-byte sectors) whose root
// storage holds exactly one stream. Streams shorter than the mini-stream cut-off would have to
// live in the mini stream; the workbook writer pads its stream to that size instead, so a
// stream handed in here must be at least MinStreamSize bytes.
namespace CompoundFile {

inline constexpr qsizetype SectorSize = 512;
inline constexpr qsizetype MinStreamSize = 4096;

// How the sectors are laid out for a stream of the given size: the stream first, then the
// FAT sectors, the DIFAT sectors (only when more than 109 FAT sectors are needed) and one
// directory sector.
struct Layout {
    quint32 streamSectors = 0;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    quint32 totalSectors() const { return streamSectors + fatSectors + difatSectors + 1; }
    qint64 fileSize() const { return qint64(totalSectors() + 1) * SectorSize; }
};

Layout layoutFor(qsizetype streamSize);

// Writes the whole file to out. Returns false with the device's error text in *error.
bool write(QIODevice& out, const QString& streamName, QByteArrayView stream, QString* error);

} // namespace CompoundFile
