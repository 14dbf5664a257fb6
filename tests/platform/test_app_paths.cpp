#include "platform/app_paths.h"

#include "file_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const char* const kVariables[] = { "FIREBIRD_LOCK", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME" };
}

class TestAppPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void settingsFiles();
    void firebirdLock_data();
    void firebirdLock();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<std::optional<QByteArray>> m_saved;
};

void TestAppPaths::initTestCase()
{
    for (const char* name : kVariables)
        m_saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
}

void TestAppPaths::cleanupTestCase()
{
    for (int i = 0; i < m_saved.size(); ++i) {
        if (m_saved.at(i))
            qputenv(kVariables[i], *m_saved.at(i));
        else
            qunsetenv(kVariables[i]);
    }
}

void TestAppPaths::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    for (const char* name : kVariables)
        qunsetenv(name);
}

void TestAppPaths::cleanup()
{
    m_dir.reset();
}

void TestAppPaths::settingsFiles()
{
    const QString program = QCoreApplication::applicationDirPath();
    QCOMPARE(AppPaths::programFolder(), program);
    QCOMPARE(AppPaths::settingsFolder(), program + u"/Ayarlar"_s);
    QCOMPARE(AppPaths::dbSettingsFile(), program + u"/Ayarlar/Db_Ayar.ini"_s);
    QCOMPARE(AppPaths::loginSettingsFile(), program + u"/Ayarlar/Acilis.ini"_s);
}

void TestAppPaths::firebirdLock_data()
{
    QTest::addColumn<QString>("runtimeDir"); // relative to the temporary folder; empty: unset
    QTest::addColumn<QString>("cacheDir");
    QTest::addColumn<QString>("presetLock");
    QTest::addColumn<QString>("expectedLock");

    QTest::newRow("runtime folder") << u"run"_s << u"cache"_s << QString() << u"run/korvan-velunta/firebird-lock"_s;
    QTest::newRow("cache without runtime folder")
        << QString() << u"cache"_s << QString() << u"cache/korvan-velunta/firebird-lock"_s;
    QTest::newRow("already set") << u"run"_s << u"cache"_s << u"kendi-kilidim"_s << u"kendi-kilidim"_s;
}

void TestAppPaths::firebirdLock()
{
    QFETCH(QString, runtimeDir);
    QFETCH(QString, cacheDir);
    QFETCH(QString, presetLock);
    QFETCH(QString, expectedLock);

    const QString base = m_dir->path() + u'/';
    if (!runtimeDir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + runtimeDir));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + cacheDir));
    if (!presetLock.isEmpty())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(base + presetLock));

    AppPaths::prepareFirebirdLock();
    const QString lock = base + expectedLock;
    QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
    if (presetLock.isEmpty()) {
        QCOMPARE(fileMode(lock), 0700);
        QCOMPARE(fileMode(QFileInfo(lock).absolutePath()), 0700);
        // A second call keeps what the first one chose.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + u"başka"_s));
        AppPaths::prepareFirebirdLock();
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
    } else {
        QVERIFY(!QFile::exists(lock));
        QVERIFY(!QFile::exists(base + runtimeDir + u"/korvan-velunta"_s));
    }
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
