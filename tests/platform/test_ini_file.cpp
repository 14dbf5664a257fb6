/*
 * Exercises IniFile, a reader and writer of section/key text files, against files in a new
 * temporary directory for each test function. Tests either plant exact bytes with writeRaw or
 * build entries with setValue, then call load, value or save and compare looked-up values, or the
 * exact bytes read back with readRaw. The cases cover case-insensitive lookup, keeping untouched
 * lines and line endings on save, tolerance of damaged input, refusal of names that cannot be
 * written, and file permissions. initTestCase fixes the umask so the modes of newly created files
 * are predictable.
 */
#include "platform/ini_file.h"

#include "file_mode.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Qt Test calls init before and cleanup after every test function, so no test sees files left by
// another.
class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void missingFile();
    void readValue_data();
    void readValue();
    void turkishKeysWrittenExactly();
    void saveKeepsEverythingElse();
    void newFileLayout();
    void damagedFileLoads_data();
    void damagedFileLoads();
    void unwritableNamesIgnored_data();
    void unwritableNamesIgnored();
    void lineBreaksInValue();
    void permissions_data();
    void permissions();
    void saveFailsWithoutFolder();

private:
    // Only valid between init and cleanup, because m_dir is null outside them.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void writeRaw(const QString& file, const QByteArray& bytes);
    QByteArray readRaw(const QString& file);

    // Destroying the QTemporaryDir in cleanup removes the directory and every file a test wrote
    // into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFile::initTestCase()
{
    ::umask(022);
}

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a valid directory every path() result would point nowhere, so the test stops here.
    QVERIFY(m_dir->isValid());
}

void TestIniFile::cleanup()
{
    m_dir.reset();
}

// Writes the bytes unchanged, so tests can plant a BOM, CR characters or invalid UTF-8 that
// IniFile itself would never produce.
void TestIniFile::writeRaw(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

// An unopenable or missing file gives an empty array, which compares unequal to any expected
// non-empty content.
QByteArray TestIniFile::readRaw(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

// The file and both of its parent folders are missing: load reports false, lookups fall back to
// the given default, and save must create the folders.
void TestIniFile::missingFile()
{
    const QString file = path(u"yeni/alt/Db_Ayar.ini"_s);
    IniFile ini(file);
    QVERIFY(!ini.load());
    QCOMPARE(ini.value(u"DB_YOL"_s, u"Veri Tabanı Yol"_s, u"yok"_s), u"yok"_s);

    ini.setValue(u"DB_YOL"_s, u"Veri Tabanı Yol"_s, u"/srv/firma.fdb"_s);
    // Pre-filled so the check after save shows that a successful save clears the error text
    // instead of leaving it as it was.
    QString error = u"eski hata"_s;
    QVERIFY2(ini.save(&error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(QFile::exists(file));
}

// Every row is looked up with the default "varsayılan", so rows that should miss expect exactly
// that string.
void TestIniFile::readValue_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray plain = "[DB_YOL]\nVeri Tabanı Yol=/srv/firma.fdb\n";
    QTest::newRow("plain") << plain << u"DB_YOL"_s << u"Veri Tabanı Yol"_s << u"/srv/firma.fdb"_s;
    QTest::newRow("section case") << plain << u"db_yol"_s << u"Veri Tabanı Yol"_s << u"/srv/firma.fdb"_s;
    // Only the ASCII letters change case between the two spellings; the dotless ı is written the
    // same in both.
    QTest::newRow("key case") << plain << u"DB_YOL"_s << u"VERI TABANı YOL"_s << u"/srv/firma.fdb"_s;
    QTest::newRow("missing key") << plain << u"DB_YOL"_s << u"Yok"_s << u"varsayılan"_s;
    QTest::newRow("missing section") << plain << u"ACILIS"_s << u"FIRMA"_s << u"varsayılan"_s;
    // The BOM and the CR characters must be stripped, or the section name and the value would
    // carry stray characters and the lookup would miss.
    QTest::newRow("bom and crlf") << QByteArray("\xEF\xBB\xBF[ACILIS]\r\nFIRMA=Örnek Ltd.\r\n") << u"ACILIS"_s
                                  << u"FIRMA"_s << u"Örnek Ltd."_s;
    // Blanks around and inside the brackets, around the key and after the value, tab included, are
    // all dropped.
    QTest::newRow("blanks trimmed") << QByteArray("  [ ACILIS ]  \n  KULLANICI   =   ayşe  \t\n") << u"ACILIS"_s
                                    << u"KULLANICI"_s << u"ayşe"_s;
    // Only the first '=' splits key from value, and ';' or '#' inside a value do not start a
    // comment.
    QTest::newRow("equals inside value") << QByteArray("[ACILIS]\nSIFRE=a=b;c#d\n") << u"ACILIS"_s << u"SIFRE"_s
                                         << u"a=b;c#d"_s;
    // A present but empty entry returns an empty string, not the default.
    QTest::newRow("empty value is not the default")
        << QByteArray("[ACILIS]\nSIFRE=\n") << u"ACILIS"_s << u"SIFRE"_s << QString();
    // ";FIRMA=yorum" sits inside the section but is still a comment, so the later line supplies
    // the value.
    QTest::newRow("comments and blank lines")
        << QByteArray("; yorum\n# yorum\n\n[ACILIS]\n;FIRMA=yorum\n\nFIRMA=gerçek\n") << u"ACILIS"_s << u"FIRMA"_s
        << u"gerçek"_s;
    // A later key differing only in case, and a repeated header differing only in case, both fail
    // to override the first entry.
    QTest::newRow("first duplicate wins")
        << QByteArray("[ACILIS]\nFIRMA=bir\nfirma=iki\n[acilis]\nFIRMA=üç\n") << u"ACILIS"_s << u"FIRMA"_s << u"bir"_s;
    // An entry above every header belongs to no section, so even an empty section name does not
    // find it.
    QTest::newRow("key before any section ignored")
        << QByteArray("FIRMA=dışarıda\n[ACILIS]\n") << u""_s << u"FIRMA"_s << u"varsayılan"_s;
    // A line with no '=' and a line with an empty key are skipped without ending the current
    // section.
    QTest::newRow("garbage lines skipped")
        << QByteArray("[ACILIS]\nbu satır anlamsız\n=değer\nFIRMA=iyi\n") << u"ACILIS"_s << u"FIRMA"_s << u"iyi"_s;
    // A header with no closing bracket is skipped, so FIRMA still belongs to ACILIS.
    QTest::newRow("damaged header does not start a section")
        << QByteArray("[ACILIS]\n[KIRIK\nFIRMA=iyi\n") << u"ACILIS"_s << u"FIRMA"_s << u"iyi"_s;
    QTest::newRow("no final line break") << QByteArray("[ACILIS]\nANIMSA=1") << u"ACILIS"_s << u"ANIMSA"_s << u"1"_s;
}

// load must report success for every row, including those with lines it skips.
void TestIniFile::readValue()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    writeRaw(path(u"a.ini"_s), content);
    IniFile ini(path(u"a.ini"_s));
    QVERIFY(ini.load());
    QCOMPARE(ini.value(section, key, u"varsayılan"_s), expected);
}

// On a file built from scratch, sections appear in the order first set, separated by one blank
// line, with keys in insertion order and non-ASCII text written as UTF-8; save also creates the
// missing folder.
void TestIniFile::turkishKeysWrittenExactly()
{
    const QString file = path(u"Ayarlar/Acilis.ini"_s);
    IniFile ini(file);
    ini.setValue(u"DB_YOL"_s, u"Veri Tabanı Yol"_s, u"/srv/Şirket Verisi/firma.fdb"_s);
    ini.setValue(u"ACILIS"_s, u"ANIMSA"_s, u"1"_s);
    ini.setValue(u"ACILIS"_s, u"FIRMA"_s, u"Çağrı Gıda"_s);
    ini.setValue(u"ACILIS"_s, u"KULLANICI"_s, u"İlker"_s);
    ini.setValue(u"ACILIS"_s, u"SIFRE"_s, u"c2lmcmU="_s);
    QVERIFY(ini.save());

    const QByteArray expected = u"[DB_YOL]\n"
                                "Veri Tabanı Yol=/srv/Şirket Verisi/firma.fdb\n"
                                "\n"
                                "[ACILIS]\n"
                                "ANIMSA=1\n"
                                "FIRMA=Çağrı Gıda\n"
                                "KULLANICI=İlker\n"
                                "SIFRE=c2lmcmU=\n"_s.toUtf8();
    const QByteArray raw = readRaw(file);
    // A narrower check of the key spelling alone, ahead of the whole-file comparison.
    QVERIFY(raw.contains(u"Veri Tabanı Yol="_s.toUtf8()));
    QCOMPARE(raw, expected);

    // A fresh instance reads the file back using lowercase names, so the spelling written to disk
    // does not stop case-insensitive lookup.
    IniFile again(file);
    QVERIFY(again.load());
    QCOMPARE(again.value(u"db_yol"_s, u"veri tabanı yol"_s), u"/srv/Şirket Verisi/firma.fdb"_s);
    QCOMPARE(again.value(u"ACILIS"_s, u"KULLANICI"_s), u"İlker"_s);
}

// After load and save, every untouched byte must survive: the BOM, CRLF endings, comments, the
// blank line and the odd spacing of "Dil = tr ".
void TestIniFile::saveKeepsEverythingElse()
{
    const QString file = path(u"Db_Ayar.ini"_s);
    writeRaw(file,
        "\xEF\xBB\xBF; ayarlar\r\n"
        "[Genel]\r\n"
        "Dil = tr \r\n"
        "Tema=açık\r\n"
        "; son\r\n"
        "\r\n"
        "[DB_YOL]\r\n"
        "Veri Tabanı Yol=eski\r\n"
        "Sunucu=localhost\r\n");
    IniFile ini(file);
    QVERIFY(ini.load());
    // Another spelling updates the existing entry, which keeps its own spelling.
    ini.setValue(u"db_yol"_s, u"veri tabanı YOL"_s, u"yeni"_s);
    // GENEL matches the existing [Genel], so the new key is placed after that section's last
    // entry, ahead of the "; son" comment, rather than in a new header.
    ini.setValue(u"GENEL"_s, u"Yazıcı"_s, u"PDF"_s);
    ini.setValue(u"Genel"_s, u"Tema"_s, u"açık"_s); // unchanged value leaves the line alone
    // ACILIS does not exist yet, so a new section is appended at the end after one blank line,
    // using the file's CRLF endings.
    ini.setValue(u"ACILIS"_s, u"ANIMSA"_s, u"0"_s);
    QVERIFY(ini.save());

    const QByteArray expected = "\xEF\xBB\xBF; ayarlar\r\n"
                                "[Genel]\r\n"
                                "Dil = tr \r\n"
                                "Tema=a\xC3\xA7\xC4\xB1k\r\n"
                                "Yaz\xC4\xB1\x63\xC4\xB1=PDF\r\n"
                                "; son\r\n"
                                "\r\n"
                                "[DB_YOL]\r\n"
                                "Veri Taban\xC4\xB1 Yol=yeni\r\n"
                                "Sunucu=localhost\r\n"
                                "\r\n"
                                "[ACILIS]\r\n"
                                "ANIMSA=0\r\n";
    QCOMPARE(readRaw(file), expected);
}

void TestIniFile::newFileLayout()
{
    // No BOM and LF line ends unless the file on disk had them.
    const QString file = path(u"b.ini"_s);
    // "a" matches section "A" case-insensitively, so z lands under [A] after x, and [B] follows
    // after a single blank line.
    IniFile ini(file);
    ini.setValue(u"A"_s, u"x"_s, u"1"_s);
    ini.setValue(u"B"_s, u"y"_s, u"2"_s);
    ini.setValue(u"a"_s, u"z"_s, u"3"_s);
    QVERIFY(ini.save());
    QCOMPARE(readRaw(file), QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n"));
}

void TestIniFile::damagedFileLoads_data()
{
    QTest::addColumn<QByteArray>("junk");

    // 4096 bytes built by arithmetic rather than as text, including zero bytes.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    QTest::newRow("binary with zero bytes") << binary;
    QTest::newRow("invalid utf-8") << QByteArray("\xFF\xFE[\xC3\n\xED\xA0\x80=\x80\x80\n");
    QTest::newRow("only brackets and equals") << QByteArray("[[[\n]]]\n===\n[\n]\n");
    // Bare CR characters with no LF; the "\n" that damagedFileLoads adds after the junk is what
    // puts the good section on a line of its own.
    QTest::newRow("lone carriage returns") << QByteArray("\r\r\r[X\rY]=\r");
}

void TestIniFile::damagedFileLoads()
{
    QFETCH(QByteArray, junk);
    // A readable section after the junk must still be found.
    writeRaw(path(u"bozuk.ini"_s), junk + "\n[ACILIS]\nFIRMA=sağlam\n");
    IniFile ini(path(u"bozuk.ini"_s));
    QVERIFY(ini.load());
    QCOMPARE(ini.value(u"ACILIS"_s, u"FIRMA"_s), u"sağlam"_s);
    // Saving and reloading whatever load kept of the junk must still leave the ACILIS section
    // findable.
    QVERIFY(ini.save());
    QVERIFY(ini.load());
    QCOMPARE(ini.value(u"ACILIS"_s, u"FIRMA"_s), u"sağlam"_s);
}

// Each row names a section or key that could not be written as a line that reads back as the same
// name.
void TestIniFile::unwritableNamesIgnored_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    // An '=' in the key would move the key/value split when the file is read back.
    QTest::newRow("equals in key") << u"ACILIS"_s << u"A=B"_s;
    // A key of only blanks becomes empty once trimmed.
    QTest::newRow("empty key") << u"ACILIS"_s << u"  "_s;
    // A leading ';' would turn the saved line into a comment.
    QTest::newRow("comment key") << u"ACILIS"_s << u";FIRMA"_s;
    // A ']' would close the header early.
    QTest::newRow("bracket in section") << u"A]B"_s << u"FIRMA"_s;
    QTest::newRow("empty section") << QString() << u"FIRMA"_s;
}

void TestIniFile::unwritableNamesIgnored()
{
    QFETCH(QString, section);
    QFETCH(QString, key);

    const QString file = path(u"c.ini"_s);
    IniFile ini(file);
    ini.setValue(u"ACILIS"_s, u"ANIMSA"_s, u"1"_s);
    // Registered before the call; the test fails if no warning matching "unwritable" is emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"unwritable"_s));
    ini.setValue(section, key, u"değer"_s);
    QVERIFY(ini.save());
    // Only the valid entry set beforehand reaches the file.
    QCOMPARE(readRaw(file), QByteArray("[ACILIS]\nANIMSA=1\n"));
}

void TestIniFile::lineBreaksInValue()
{
    const QString file = path(u"d.ini"_s);
    IniFile ini(file);
    // Each CR and each LF becomes one space, so "\r\n" gives two spaces and "\n" one, and the
    // value stays on a single line: "bir  iki üç".
    ini.setValue(u"ACILIS"_s, u"FIRMA"_s, u"bir\r\niki\nüç"_s);
    QVERIFY(ini.save());
    QCOMPARE(readRaw(file), u"[ACILIS]\nFIRMA=bir  iki üç\n"_s.toUtf8());
}

void TestIniFile::permissions_data()
{
    // privateFile is passed as the second argument of save.
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::addColumn<bool>("privateFile");
    QTest::addColumn<int>("expectedMode");

    QTest::newRow("new private") << -1 << true << 0600;
    // With umask 022 from initTestCase, a new file saved without the private flag gets 0644.
    QTest::newRow("new ordinary") << -1 << false << 0644;
    // Asking for a private file tightens an existing 0644 file.
    QTest::newRow("open file made private") << 0644 << true << 0600;
    // Saving without the private flag does not loosen a file that is already 0600.
    QTest::newRow("private file stays private") << 0600 << false << 0600;
}

void TestIniFile::permissions()
{
    QFETCH(int, existingMode);
    QFETCH(bool, privateFile);
    QFETCH(int, expectedMode);

    const QString file = path(u"Acilis.ini"_s);
    if (existingMode >= 0) {
        writeRaw(file, "[ACILIS]\nFIRMA=x\n");
        // chmod sets the mode exactly, independent of the umask.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(existingMode)) == 0);
    }
    IniFile ini(file);
    // The result is ignored because in the new-file rows there is nothing to load.
    ini.load();
    ini.setValue(u"ACILIS"_s, u"SIFRE"_s, u"gizli"_s);
    QVERIFY(ini.save(nullptr, privateFile));
    QCOMPARE(fileMode(file), expectedMode);
}

void TestIniFile::saveFailsWithoutFolder()
{
    // A plain file where the folder should be.
    writeRaw(path(u"engel"_s), "x");
    // "engel" is a plain file, so the folder it would need cannot be created and save must return
    // false with a non-empty error.
    IniFile ini(path(u"engel/Acilis.ini"_s));
    ini.setValue(u"ACILIS"_s, u"FIRMA"_s, u"x"_s);
    QString error;
    QVERIFY(!ini.save(&error));
    QVERIFY(!error.isEmpty());
}

// Builds main with a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
