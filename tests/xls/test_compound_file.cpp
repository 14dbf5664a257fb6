/*
 * Tests a compound-file writer that stores one named stream in 512-byte sectors. layout checks the
 * sector counts layoutFor gives where the FAT and DIFAT grow. readsBack writes a patterned stream
 * to a buffer and walks the result as a reader of the format would. writeError checks that a
 * failing device makes write return false with a message. readsBack relies on write and layoutFor
 * agreeing, since it compares the written size and header counts with layoutFor for the same
 * stream size.
 */
#include "xls/compound_file.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

namespace {

// Special FAT values: a sector holding the DIFAT, a sector holding the FAT, the end of a chain,
// and an unused entry (also used below for an absent sibling).
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;

quint32 u32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Sector numbers count from the first sector after the 512-byte header, so sector 2 starts at byte
// 1536.
QByteArray sector(const QByteArray& file, quint32 index)
{
    return file.mid(512 + qsizetype(index) * 512, 512);
}

// Distinct bytes everywhere, so a sector out of place shows.
QByteArray pattern(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 512) & 0xFF);
    return b;
}

} // namespace

class TestCompoundFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void readsBack_data();
    void readsBack();
    void writeError();
};

// Sector counts around the points where the FAT and DIFAT grow: the FAT maps itself, the
// DIFAT sectors and the directory as well as the stream; the header lists 109 FAT sectors and
// each DIFAT sector 127 more.
void TestCompoundFile::layout_data()
{
    QTest::addColumn<qint64>("streamSize");
    QTest::addColumn<quint32>("streamSectors");
    QTest::addColumn<quint32>("fatSectors");
    QTest::addColumn<quint32>("difatSectors");

    QTest::newRow("smallest") << qint64(4096) << 8u << 1u << 0u;
    QTest::newRow("part of a sector") << qint64(4097) << 9u << 1u << 0u;
    // 126 stream sectors, 1 FAT sector and 1 directory sector fill the 128 entries exactly, so one
    // more stream sector in the next row needs a second FAT sector.
    QTest::newRow("one FAT sector full") << qint64(126 * 512) << 126u << 1u << 0u;
    QTest::newRow("second FAT sector") << qint64(127 * 512) << 127u << 2u << 0u;
    QTest::newRow("109 FAT sectors full") << qint64(13842) * 512 << 13842u << 109u << 0u;
    // 13843 stream + 1 directory + 110 FAT + 1 DIFAT = 13955 sectors, within 110 * 128 = 14080
    // entries; 110 FAT sectors overflow the 109 header slots, so one DIFAT sector is needed.
    QTest::newRow("first DIFAT sector") << qint64(13842) * 512 + 1 << 13843u << 110u << 1u;
    QTest::newRow("first DIFAT sector full") << qint64(29970) * 512 << 29970u << 236u << 1u;
    QTest::newRow("second DIFAT sector") << qint64(29970) * 512 + 1 << 29971u << 237u << 2u;
}

void TestCompoundFile::layout()
{
    QFETCH(qint64, streamSize);
    QFETCH(quint32, streamSectors);
    QFETCH(quint32, fatSectors);
    QFETCH(quint32, difatSectors);

    const CompoundFile::Layout l = CompoundFile::layoutFor(streamSize);
    QCOMPARE(l.streamSectors, streamSectors);
    QCOMPARE(l.fatSectors, fatSectors);
    QCOMPARE(l.difatSectors, difatSectors);
    // Each FAT sector holds 128 four-byte entries and every sector needs one; the 109 header slots
    // plus 127 per DIFAT sector must be enough to list every FAT sector.
    QVERIFY(quint64(l.fatSectors) * 128 >= l.totalSectors());
    QVERIFY(l.fatSectors <= 109 + l.difatSectors * 127);
}

void TestCompoundFile::readsBack_data()
{
    QTest::addColumn<qint64>("streamSize");
    QTest::newRow("smallest") << qint64(4096);
    QTest::newRow("odd size") << qint64(100001);
    QTest::newRow("109 FAT sectors full") << qint64(13842) * 512;
    QTest::newRow("first DIFAT sector") << qint64(13842) * 512 + 1;
    QTest::newRow("second DIFAT sector") << qint64(29970) * 512 + 300;
}

// Reads the file back by the rules of the format: header, FAT sectors from the header and the
// DIFAT chain, the directory, and the stream's sector chain.
void TestCompoundFile::readsBack()
{
    QFETCH(qint64, streamSize);
    const QByteArray stream = pattern(streamSize);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QString error;
    QVERIFY2(CompoundFile::write(out, QStringLiteral("Workbook"), stream, &error), qPrintable(error));
    const QByteArray file = out.data();
    const CompoundFile::Layout l = CompoundFile::layoutFor(streamSize);
    // The file is the header plus whole sectors, even when the stream ends part way through one.
    QCOMPARE(file.size(), l.fileSize());
    QCOMPARE((file.size() - 512) % 512, 0);

    QCOMPARE(file.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
    // Header fields: major version 3, byte order mark, sector shift 9 (2^9 = 512 bytes),
    // mini-stream cutoff 4096 and no mini FAT; streams of 4096 bytes or more go in ordinary
    // sectors.
    QCOMPARE(u16(file, 26), quint16(3));
    QCOMPARE(u16(file, 28), quint16(0xFFFE));
    QCOMPARE(u16(file, 30), quint16(9));
    QCOMPARE(u32(file, 56), 4096u);
    QCOMPARE(u32(file, 60), EndOfChain);
    const quint32 fatCount = u32(file, 44);
    const quint32 difatCount = u32(file, 72);
    QCOMPARE(fatCount, l.fatSectors);
    QCOMPARE(difatCount, l.difatSectors);

    // FAT sector numbers: 109 in the header, then along the DIFAT chain.
    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const quint32 s = u32(file, 76 + 4 * i);
        // Header slots past the FAT count must hold FreeSect.
        if (quint32(i) < fatCount)
            fatSectors << s;
        else
            QCOMPARE(s, FreeSect);
    }
    QList<quint32> difatSectors;
    quint32 next = u32(file, 68);
    if (difatCount == 0)
        QCOMPARE(next, EndOfChain);
    while (next != EndOfChain) {
        // Stops a looping chain from running forever.
        QVERIFY2(difatSectors.size() < int(difatCount), "DIFAT chain longer than its count");
        difatSectors << next;
        const QByteArray d = sector(file, next);
        // Each DIFAT sector lists 127 FAT sector numbers and holds the next DIFAT sector's number
        // at byte 508.
        for (int i = 0; i < 127; ++i) {
            const quint32 s = u32(d, 4 * i);
            if (quint32(fatSectors.size()) < fatCount)
                fatSectors << s;
            else
                QCOMPARE(s, FreeSect);
        }
        next = u32(d, 508);
    }
    QCOMPARE(quint32(difatSectors.size()), difatCount);
    QCOMPARE(quint32(fatSectors.size()), fatCount);

    QByteArray fat;
    for (const quint32 s : fatSectors)
        fat += sector(file, s);
    // The FAT sectors joined in DIFAT order form one table, so the entry for sector s sits at byte
    // 4 * s.
    const auto entry = [&](quint32 s) { return u32(fat, 4 * qsizetype(s)); };
    for (const quint32 s : fatSectors)
        QCOMPARE(entry(s), FatSect);
    for (const quint32 s : difatSectors)
        QCOMPARE(entry(s), DifSect);
    // Sectors past the end of the file are free.
    const quint32 sectorsInFile = quint32((file.size() - 512) / 512);
    // The table has 128 entries per FAT sector, usually more than the file has sectors.
    for (quint32 s = sectorsInFile; s < quint32(fat.size() / 4); ++s)
        QCOMPARE(entry(s), FreeSect);

    // Directory: Root Entry with the stream as its child.
    const quint32 dirStart = u32(file, 48);
    // EndOfChain here means the directory fits in a single sector of four 128-byte entries.
    QCOMPARE(entry(dirStart), EndOfChain);
    const QByteArray dir = sector(file, dirStart);
    // The name length at byte 64 counts bytes including the terminating null: "Root Entry" gives
    // 22, and 22 / 2 - 1 = 10 characters.
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData()), u16(dir, 64) / 2 - 1),
        QStringLiteral("Root Entry"));
    // Type 5 is the root storage; its child at byte 76 is directory entry 1.
    QCOMPARE(quint8(dir.at(66)), quint8(5));
    QCOMPARE(u32(dir, 76), 1u);
    QCOMPARE(u32(dir, 116), EndOfChain); // no mini stream
    const QByteArray e = dir.mid(128, 128);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(e.constData()), u16(e, 64) / 2 - 1),
        QStringLiteral("Workbook"));
    QCOMPARE(quint8(e.at(66)), quint8(2));
    // The stream has no siblings, so both sibling fields hold FreeSect.
    QCOMPARE(u32(e, 68), FreeSect);
    QCOMPARE(u32(e, 72), FreeSect);
    QCOMPARE(qFromLittleEndian<quint64>(e.constData() + 120), quint64(streamSize));

    QByteArray read;
    quint32 s = u32(e, 116);
    while (s != EndOfChain) {
        // Stops a looping chain from running forever.
        QVERIFY2(read.size() < streamSize, "stream chain longer than the stream");
        read += sector(file, s);
        s = entry(s);
    }
    // The last sector is padded, so the read is cut to the stream size before comparing.
    read.truncate(streamSize);
    QVERIFY(read == stream);
}

void TestCompoundFile::writeError()
{
    QByteArray target;
    QBuffer readOnly(&target);
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    QString error;
    // ignoreMessage also fails the test if the warning never comes, so it shows write really tried
    // to write to the device.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QVERIFY(!CompoundFile::write(readOnly, QStringLiteral("Workbook"), pattern(4096), &error));
    QVERIFY(!error.isEmpty());
}

// Runs the tests with a non-GUI application object; the moc include supplies the Q_OBJECT code for
// a class declared in this source file.
QTEST_GUILESS_MAIN(TestCompoundFile)
#include "test_compound_file.moc"
