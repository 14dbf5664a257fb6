/*
 * Tests how a remembered login is stored. Sifre_Kodla and Sifre_Coz map text to and from a
 * 64-symbol printable encoding at 6 bits per symbol; RememberedLogin::encode and decode seal the
 * password with a SecretBox before storing it as text; RememberedLogin::write records the login
 * choice in an INI file that is read back with IniFile. Each test gets its own temporary
 * directory, so key files and the INI file start absent.
 */
#include "file_mode.h"
#include "platform/ini_file.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The storage encoding of the remembered password, and the encrypted form kept in Acilis.ini.
class TestRememberedLogin : public QObject {
    Q_OBJECT

private:
    // Recreated by init for every test and freed in cleanup, which deletes the key and INI files.
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // Each character counts as 8 bits and each output symbol holds 6, rounded up with no padding:
    // four characters are 32 bits, which need six symbols.
    void encodedLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one") << "a" << 2;
        QTest::newRow("two") << "ab" << 3;
        QTest::newRow("three") << "abc" << 4;
        QTest::newRow("four") << "abcd" << 6;
        QTest::newRow("turkish letters") << "şifre" << 7;
    }
    void encodedLength()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        const QString encoded = Sifre_Kodla(text);
        QCOMPARE(encoded.size(), length);
        QCOMPARE(Sifre_Coz(encoded).size(), text.size());
    }

    // All 256 codes must come back both in one long string and one at a time.
    void everyCodeRoundTrips()
    {
        QString all;
        for (int c = 0; c < 256; ++c)
            all += QChar(c);
        QCOMPARE(Sifre_Coz(Sifre_Kodla(all)), all);
        // And each code alone, where the padding bits matter most.
        for (int c = 0; c < 256; ++c)
            QCOMPARE(Sifre_Coz(Sifre_Kodla(QString(QChar(c)))), QString(QChar(c)));
    }

    void tableHasSixtyFourDistinctPrintableCharacters()
    {
        // Encoding 48 bytes that walk every 6-bit value shows the whole table.
        QString bytes;
        for (int i = 0; i < 64; i += 4) {
            // Packs the four 6-bit values i..i+3 into 24 bits and splits them into three 8-bit
            // characters; for i = 0 the group is 0x001083, giving codes 0x00, 0x10 and 0x83.
            const quint32 group = (quint32(i) << 18) | (quint32(i + 1) << 12) | (quint32(i + 2) << 6) | quint32(i + 3);
            bytes += QChar(ushort(group >> 16)) + QChar(ushort((group >> 8) & 0xFF)) + QChar(ushort(group & 0xFF));
        }
        const QString table = Sifre_Kodla(bytes);
        // 16 groups of three characters are 48 characters, or 384 bits, which is exactly 64
        // symbols with no partial group.
        QCOMPARE(table.size(), 64);
        QSet<QChar> distinct(table.begin(), table.end());
        QCOMPARE(distinct.size(), 64);
        for (const QChar c : table)
            QVERIFY(c.isPrint() && c.unicode() < 128);
    }

    void decodingStopsAtAForeignCharacter()
    {
        // "gizli" encodes to 7 symbols; a '*' after the fourth leaves 24 decodable bits, exactly
        // three characters, so decoding yields "giz".
        const QString encoded = Sifre_Kodla(QStringLiteral("gizli"));
        QCOMPARE(Sifre_Coz(encoded.left(4) + u'*' + encoded.mid(4)), QStringLiteral("giz"));
        // With the foreign character first, nothing is decoded at all.
        QCOMPARE(Sifre_Coz(QStringLiteral("*") + encoded), QString());
        QCOMPARE(Sifre_Coz(QString()), QString());
    }

    void rememberedPasswordIsEncrypted()
    {
        SecretBox box(m_dir->filePath(QStringLiteral("key")));
        const QString password = QStringLiteral("Gizli-Şifre ğüı 123");
        const QString stored = RememberedLogin::encode(password, box);
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(QStringLiteral("Gizli")));
        // Running Sifre_Coz alone on the stored text does not recover the password.
        QVERIFY(Sifre_Coz(stored) != password);
        QCOMPARE(RememberedLogin::decode(stored, box), password);
        // Another user's key cannot read it; a damaged value gives nothing, not garbage.
        SecretBox other(m_dir->filePath(QStringLiteral("other")));
        QCOMPARE(RememberedLogin::decode(stored, other), QString());
        // Dropping three characters damages the sealed bytes, so decoding yields an empty string.
        QCOMPARE(RememberedLogin::decode(stored.left(stored.size() - 3), box), QString());
        // A value encoded with Sifre_Kodla but never sealed by a box decodes to empty.
        QCOMPARE(RememberedLogin::decode(Sifre_Kodla(QStringLiteral("eski düz")), box), QString());
    }

    void acilisIniAfterALogin_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    // write must create the missing folder; with the box unticked the name and password entries
    // are still written, but empty.
    void acilisIniAfterALogin()
    {
        QFETCH(bool, remember);
        SecretBox box(m_dir->filePath(QStringLiteral("key")));
        const QString path = m_dir->filePath(QStringLiteral("Ayarlar/Acilis.ini"));
        QVERIFY(RememberedLogin::write(
            path, remember, QStringLiteral("ŞUBE"), QStringLiteral("AYŞE"), QStringLiteral("p"), box));
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(QStringLiteral("ACILIS"), QStringLiteral("ANIMSA")),
            remember ? QStringLiteral("True") : QStringLiteral("False"));
        QCOMPARE(ini.value(QStringLiteral("ACILIS"), QStringLiteral("FIRMA")),
            remember ? QStringLiteral("ŞUBE") : QString());
        // Looked up with "-" as default, so an empty result shows the key was written with an
        // empty value rather than left out.
        QCOMPARE(ini.value(QStringLiteral("ACILIS"), QStringLiteral("KULLANICI"), QStringLiteral("-")),
            remember ? QStringLiteral("AYŞE") : QString());
        QCOMPARE(RememberedLogin::decode(ini.value(QStringLiteral("ACILIS"), QStringLiteral("SIFRE")), box),
            remember ? QStringLiteral("p") : QString());
        // The file is private whether or not the box was ticked.
        QCOMPARE(fileMode(path), 0600);
    }
};

QTEST_GUILESS_MAIN(TestRememberedLogin)
#include "test_remembered_login.moc"
