/*
 * Tests SecretBox, which encrypts byte arrays with a 32-byte key kept in a file and refuses to
 * decrypt anything altered. encrypt creates the key file on first use, mode 0600 in a 0700 folder,
 * and later instances given the same path reuse it; decrypt never creates a key. Sealed output is
 * 40 bytes longer than the input, and the tampering rows place a 24-byte nonce first, then the
 * tag, then the text. Each test gets a new temporary directory, with m_keyPath naming a key file
 * in a subfolder that does not yet exist.
 */
#include "platform/secret_box.h"

#include "file_mode.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestSecretBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void freshNonceEachTime();
    void keyFileIsPrivate();
    void keyReusedByLaterInstances();
    void otherKeyCannotOpen();
    void tamperedDataRefused_data();
    void tamperedDataRefused();
    void decryptWithoutKeyFile();
    void damagedKeyFileKept();
    void defaultKeyPath();

private:
    QByteArray readRaw(const QString& file);

    // New for each test, so no key file carries over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_keyPath;
};

void TestSecretBox::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Neither the subfolder nor the file exists yet, so tests see SecretBox create both.
    m_keyPath = m_dir->filePath(u"korvan-velunta/anahtar.key"_s);
}

void TestSecretBox::cleanup()
{
    m_dir.reset();
}

QByteArray TestSecretBox::readRaw(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

void TestSecretBox::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");

    // 256 bytes, each value exactly once.
    QByteArray binary(256, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("password") << QByteArray("gizli123");
    QTest::newRow("turkish utf-8") << u"Şifre: ığüşöç"_s.toUtf8();
    QTest::newRow("all byte values") << binary;
    QTest::newRow("large") << QByteArray(100000, 'x');
}

void TestSecretBox::roundTrip()
{
    QFETCH(QByteArray, plain);

    SecretBox box(m_keyPath);
    const QByteArray sealed = box.encrypt(plain);
    QVERIFY2(!sealed.isEmpty(), qPrintable(box.errorString()));
    // For example, the 8-byte "gizli123" seals to 48 bytes.
    QCOMPARE(sealed.size(), plain.size() + 40); // nonce and authentication tag
    // Only inputs of 8 bytes or more are checked, since a very short input could appear in random
    // output by chance.
    if (plain.size() >= 8)
        QVERIFY(!sealed.contains(plain));
    const std::optional<QByteArray> opened = box.decrypt(sealed);
    QVERIFY(opened.has_value());
    QCOMPARE(*opened, plain);
}

void TestSecretBox::freshNonceEachTime()
{
    SecretBox box(m_keyPath);
    const QByteArray first = box.encrypt("aynı metin");
    const QByteArray second = box.encrypt("aynı metin");
    QVERIFY(!first.isEmpty());
    // The first 24 bytes are the nonce, which must differ between two calls even for the same
    // text.
    QVERIFY(first.left(24) != second.left(24));
    QVERIFY(first != second);
    QCOMPARE(box.decrypt(first).value_or("yok"), QByteArray("aynı metin"));
    QCOMPARE(box.decrypt(second).value_or("yok"), QByteArray("aynı metin"));
}

void TestSecretBox::keyFileIsPrivate()
{
    SecretBox box(m_keyPath);
    QCOMPARE(box.keyFilePath(), m_keyPath);
    // Constructing the box does not create the key; the first encrypt does.
    QVERIFY(!QFile::exists(m_keyPath));
    QVERIFY(!box.encrypt("x").isEmpty());
    QCOMPARE(QFileInfo(m_keyPath).size(), 32);
    QCOMPARE(fileMode(m_keyPath), 0600);
    QCOMPARE(fileMode(QFileInfo(m_keyPath).absolutePath()), 0700);
}

void TestSecretBox::keyReusedByLaterInstances()
{
    QByteArray sealed;
    {
        SecretBox first(m_keyPath);
        sealed = first.encrypt("kalıcı");
        QVERIFY(!sealed.isEmpty());
    }
    // Read after the first instance is destroyed, so the key is shown to persist on disk.
    const QByteArray key = readRaw(m_keyPath);
    QCOMPARE(key.size(), 32);

    SecretBox second(m_keyPath);
    QCOMPARE(second.decrypt(sealed).value_or("yok"), QByteArray("kalıcı"));
    const QByteArray again = second.encrypt("yeni");
    QVERIFY(!again.isEmpty());
    // Encrypting with a later instance must not replace the existing key.
    QCOMPARE(readRaw(m_keyPath), key);

    SecretBox third(m_keyPath);
    QCOMPARE(third.decrypt(again).value_or("yok"), QByteArray("yeni"));
}

void TestSecretBox::otherKeyCannotOpen()
{
    SecretBox mine(m_keyPath);
    SecretBox theirs(m_dir->filePath(u"baska/anahtar.key"_s));
    const QByteArray sealed = mine.encrypt("benim");
    // theirs encrypts first so its own key exists; the decrypt then fails because the key is
    // different, not because it is missing.
    QVERIFY(!theirs.encrypt("onların").isEmpty());
    QVERIFY(!theirs.decrypt(sealed).has_value());
}

void TestSecretBox::tamperedDataRefused_data()
{
    QTest::addColumn<int>("flipAt"); // byte to change, -1 for none
    QTest::addColumn<int>("newSize"); // -1 to keep the size

    // For the 10-byte input, byte 3 lies in the nonce (0–23), byte 30 in the tag (24–39) and byte
    // 45 in the text (40–49).
    QTest::newRow("nonce changed") << 3 << -1;
    QTest::newRow("tag changed") << 30 << -1;
    QTest::newRow("text changed") << 45 << -1;
    QTest::newRow("last byte cut") << -1 << 49;
    QTest::newRow("byte appended") << -1 << 51;
    QTest::newRow("shorter than overhead") << -1 << 39;
    QTest::newRow("nonce only") << -1 << 24;
    QTest::newRow("empty") << -1 << 0;
}

void TestSecretBox::tamperedDataRefused()
{
    QFETCH(int, flipAt);
    QFETCH(int, newSize);

    SecretBox box(m_keyPath);
    QByteArray sealed = box.encrypt("0123456789");
    // 10 input bytes plus 40 bytes of overhead.
    QCOMPARE(sealed.size(), 50);
    QVERIFY(box.decrypt(sealed).has_value());
    if (flipAt >= 0)
        sealed[flipAt] = char(sealed.at(flipAt) ^ 0x01);
    if (newSize >= 0)
        sealed.resize(newSize, '\0');
    QVERIFY(!box.decrypt(sealed).has_value());
}

void TestSecretBox::decryptWithoutKeyFile()
{
    SecretBox writer(m_dir->filePath(u"yazan/anahtar.key"_s));
    const QByteArray sealed = writer.encrypt("veri");

    SecretBox reader(m_keyPath);
    // The reader's key file does not exist, so decryption fails.
    QVERIFY(!reader.decrypt(sealed).has_value());
    QVERIFY(!QFile::exists(m_keyPath)); // reading never invents a key
}

// A 4-byte key file is not a usable 32-byte key: encrypt must fail with an error text and leave
// the file as it was, not overwrite it.
void TestSecretBox::damagedKeyFileKept()
{
    QVERIFY(QDir().mkpath(QFileInfo(m_keyPath).absolutePath()));
    {
        QFile key(m_keyPath);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("kisa");
    }
    SecretBox box(m_keyPath);
    QVERIFY(box.encrypt("veri").isEmpty());
    QVERIFY(!box.errorString().isEmpty());
    QCOMPARE(readRaw(m_keyPath), QByteArray("kisa"));
}

void TestSecretBox::defaultKeyPath()
{
    // Test mode points standard locations at a separate test area, so the computed path does not
    // touch the real user configuration.
    QStandardPaths::setTestModeEnabled(true);
    const QString path = SecretBox::defaultKeyPath();
    QCOMPARE(path,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/korvan-velunta/anahtar.key"_s);
    QStandardPaths::setTestModeEnabled(false);
}

QTEST_GUILESS_MAIN(TestSecretBox)
#include "test_secret_box.moc"
