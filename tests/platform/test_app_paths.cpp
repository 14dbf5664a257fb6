/*
 * Checks where the program finds its settings files, shipped folders, editable templates and the
 * Firebird lock, for a portable copy and an installed one. Each test gets a fresh temporary folder
 * and starts with every variable in kVariables unset; initTestCase saves their values and
 * cleanupTestCase puts them back, so tests may set them freely. cleanup resets the program folder
 * chosen with setProgramFolder. Folder choices are tested twice: through functions taking every
 * folder as an argument, and through the global getters after setProgramFolder and the XDG
 * variables point into the temporary folder.
 */
#include "platform/app_paths.h"

#include "file_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lets Layout values be columns of the editableFile data table.
Q_DECLARE_METATYPE(AppPaths::Layout)

namespace {
// Every variable the tests set; m_saved keeps their values by index in this same order.
const char* const kVariables[]
    = { "FIREBIRD_LOCK", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };

// Makes the files and folders named relative to base ("a/b/" a folder, "a/b" a file).
bool makeAll(const QString& base, const QStringList& entries)
{
    // Each file holds its own relative name, enough for it to exist; the first folder or file that
    // cannot be made stops with false.
    for (const QString& e : entries) {
        const QString path = base + u'/' + e;
        if (e.endsWith(u'/')) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        // Makes the parent folders of a file, e.g. bin/Ayarlar for bin/Ayarlar/Db_Ayar.ini.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(e.toUtf8());
    }
    return true;
}

QString relativeTo(const QString& base, const QString& path)
{
    // E.g. base /t and path /t/bin/Ayarlar give bin/Ayarlar; a path outside base comes back whole,
    // so a wrong folder fails the compare showing its full path.
    return path.startsWith(base + u'/') ? path.mid(base.size() + 1) : path;
}
} // namespace

class TestAppPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void settingsFiles();
    void settingsFolderChoice_data();
    void settingsFolderChoice();
    void installedProgramFolders_data();
    void installedProgramFolders();
    void editableFile_data();
    void editableFile();
    void firebirdLock_data();
    void firebirdLock();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // One entry per kVariables name: its value, or nullopt when unset, so cleanupTestCase unsets
    // it rather than setting it empty.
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
    // Deleting the temporary folder removes everything the test made.
    m_dir.reset();
    AppPaths::setProgramFolder(QString());
}

void TestAppPaths::settingsFiles()
{
    const QString program = QCoreApplication::applicationDirPath();
    // With no program folder set, settings sit in Ayarlar beside the test binary itself.
    QCOMPARE(AppPaths::programFolder(), program);
    QCOMPARE(AppPaths::settingsFolder(), program + u"/Ayarlar"_s);
    QCOMPARE(AppPaths::dbSettingsFile(), program + u"/Ayarlar/Db_Ayar.ini"_s);
    QCOMPARE(AppPaths::loginSettingsFile(), program + u"/Ayarlar/Acilis.ini"_s);
}

// A portable copy (an Ayarlar/ folder beside the program) keeps its settings there; any other
// program the user's configuration folder.
void TestAppPaths::settingsFolderChoice_data()
{
    QTest::addColumn<QStringList>("programFiles"); // in bin/
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("settings"); // relative to the temporary folder

    // An Ayarlar folder, empty or holding settings, makes a copy portable; a file named Ayarlar or
    // another folder does not, and settings then go under the config folder.
    QTest::newRow("Ayarlar beside the program") << QStringList { "Ayarlar/" } << true << u"bin/Ayarlar"_s;
    QTest::newRow("Ayarlar holding settings") << QStringList { "Ayarlar/Db_Ayar.ini" } << true << u"bin/Ayarlar"_s;
    QTest::newRow("nothing beside the program")
        << QStringList { "korvan" } << false << u"config/korvan-velunta/Ayarlar"_s;
    QTest::newRow("a file named Ayarlar") << QStringList { "Ayarlar" } << false << u"config/korvan-velunta/Ayarlar"_s;
    QTest::newRow("another folder") << QStringList { "Rapor/" } << false << u"config/korvan-velunta/Ayarlar"_s;
}

void TestAppPaths::settingsFolderChoice()
{
    QFETCH(QStringList, programFiles);
    QFETCH(bool, portable);
    QFETCH(QString, settings);

    const QString base = m_dir->path();
    const QString program = base + u"/bin"_s;
    QVERIFY(QDir().mkpath(program));
    QVERIFY(makeAll(program, programFiles));
    // The layout is judged only from what lies in bin.
    const AppPaths::Layout layout = AppPaths::layoutOf(program);
    QCOMPARE(layout == AppPaths::Layout::Portable, portable);
    QCOMPARE(relativeTo(base, AppPaths::settingsFolderFor(layout, program, base + u"/config"_s)), settings);

    // The program's own files follow the choice, honouring XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + u"/config"_s));
    // From here the global getters use this layout, with the config folder taken from
    // XDG_CONFIG_HOME set just above.
    AppPaths::setProgramFolder(program, layout);
    QCOMPARE(relativeTo(base, AppPaths::settingsFolder()), settings);
    QCOMPARE(relativeTo(base, AppPaths::dbSettingsFile()), settings + u"/Db_Ayar.ini"_s);
    QCOMPARE(relativeTo(base, AppPaths::loginSettingsFile()), settings + u"/Acilis.ini"_s);
    // Nothing is made by asking.
    QCOMPARE(QFileInfo::exists(base + u"/config"_s), false);
}

// An installed program (<prefix>/bin) reads what it ships from <prefix>/share/korvan-velunta,
// a folder beside the program first.
void TestAppPaths::installedProgramFolders_data()
{
    QTest::addColumn<QStringList>("files"); // relative to the prefix
    QTest::addColumn<QString>("xsdrt"); // relative to the prefix; empty: none found

    // A folder beside the program wins over the share folder; another program's share folder or a
    // plain file gives an empty result.
    QTest::newRow("installed") << QStringList { "share/korvan-velunta/xsdrt/maindoc/" }
                               << u"share/korvan-velunta/xsdrt"_s;
    QTest::newRow("beside the program first")
        << QStringList { "share/korvan-velunta/xsdrt/", "bin/xsdrt/" } << u"bin/xsdrt"_s;
    QTest::newRow("another program's share folder") << QStringList { "share/baska-program/xsdrt/" } << QString();
    QTest::newRow("a file, not a folder") << QStringList { "share/korvan-velunta/xsdrt" } << QString();
    QTest::newRow("none") << QStringList {} << QString();
}

void TestAppPaths::installedProgramFolders()
{
    QFETCH(QStringList, files);
    QFETCH(QString, xsdrt);

    const QString prefix = m_dir->path();
    // bin/ is always made, so the program folder exists in every row.
    QVERIFY(makeAll(prefix, files + QStringList { u"bin/"_s }));
    qputenv("XDG_DATA_HOME", QFile::encodeName(prefix + u"/home-data"_s));
    AppPaths::setProgramFolder(prefix + u"/bin"_s, AppPaths::Layout::Installed);
    // The installed folder follows from the prefix above bin, the user's from XDG_DATA_HOME.
    QCOMPARE(AppPaths::installedDataFolder(), prefix + u"/share/korvan-velunta"_s);
    QCOMPARE(AppPaths::userDataFolder(), prefix + u"/home-data/korvan-velunta"_s);
    const QString found = AppPaths::shippedFolder(u"xsdrt"_s);
    // An empty result stays empty; otherwise it is compared relative to the prefix.
    QCOMPARE(found.isEmpty() ? QString() : relativeTo(prefix, found), xsdrt);
}

// A template: a portable program reads and saves its own; an installed one reads the user's
// changed copy, else the installation's, and saves to the user's.
void TestAppPaths::editableFile_data()
{
    QTest::addColumn<AppPaths::Layout>("layout");
    QTest::addColumn<QStringList>("files"); // under program/, user/ and installed/
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");

    const auto installed = AppPaths::Layout::Installed;
    const auto portable = AppPaths::Layout::Portable;
    const QString t = u"Rapor/Fatura_Text.fr3"_s;
    // Installed: reads the user's copy, else the installation's, else the user's path, and always
    // writes the user's; a portable copy reads and writes only its own.
    QTest::newRow("installed: the user's copy first")
        << installed << QStringList { "user/" + t, "installed/" + t } << "user/" + t << "user/" + t;
    QTest::newRow("installed: the installation's next")
        << installed << QStringList { "installed/" + t, "program/" + t } << "installed/" + t << "user/" + t;
    QTest::newRow("installed: the user's alone")
        << installed << QStringList { "user/" + t } << "user/" + t << "user/" + t;
    QTest::newRow("installed: none") << installed << QStringList {} << "user/" + t << "user/" + t;
    QTest::newRow("portable: its own") << portable << QStringList { "program/" + t, "user/" + t, "installed/" + t }
                                       << "program/" + t << "program/" + t;
    QTest::newRow("portable: none of its own")
        << portable << QStringList { "user/" + t, "installed/" + t } << "program/" + t << "program/" + t;
}

void TestAppPaths::editableFile()
{
    QFETCH(AppPaths::Layout, layout);
    QFETCH(QStringList, files);
    QFETCH(QString, read);
    QFETCH(QString, write);

    const QString base = m_dir->path();
    QVERIFY(makeAll(base, files));
    // All three folders passed explicitly: program, user and installed under base.
    const AppPaths::EditableFile f = AppPaths::editableFileFor(
        u"Rapor/Fatura_Text.fr3"_s, layout, base + u"/program"_s, base + u"/user"_s, base + u"/installed"_s);
    QCOMPARE(relativeTo(base, f.read), read);
    QCOMPARE(relativeTo(base, f.write), write);

    // The same through the program's own folders: <prefix>/bin, its share folder, XDG_DATA_HOME.
    const QString prefix = base + u"/prefix"_s;
    const QString bin = prefix + u"/bin"_s;
    QVERIFY(QDir().mkpath(prefix + u"/share"_s));
    // The same folders moved to where the program looks; a folder makeAll never created cannot be
    // renamed, so its absence is accepted instead.
    QVERIFY(QDir().rename(base + u"/program"_s, bin) || QDir().mkpath(bin));
    QVERIFY(QDir().rename(base + u"/installed"_s, prefix + u"/share/korvan-velunta"_s)
        || !QFileInfo::exists(base + u"/installed"_s));
    QVERIFY(QDir().mkpath(base + u"/data"_s));
    QVERIFY(
        QDir().rename(base + u"/user"_s, base + u"/data/korvan-velunta"_s) || !QFileInfo::exists(base + u"/user"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + u"/data"_s));
    AppPaths::setProgramFolder(bin, layout);
    // The cuts keep the slash, e.g. mid(7) turns program/Rapor/Fatura_Text.fr3 into
    // /Rapor/Fatura_Text.fr3 under bin; mid(9) and mid(4) do the same for installed/ and user/.
    const auto placed = [&](const QString& relative) -> QString {
        if (relative.startsWith(u"program/"))
            return bin + relative.mid(7);
        if (relative.startsWith(u"installed/"))
            return prefix + u"/share/korvan-velunta"_s + relative.mid(9);
        return base + u"/data/korvan-velunta"_s + relative.mid(4);
    };
    const AppPaths::EditableFile own = AppPaths::editableFile(u"Rapor/Fatura_Text.fr3"_s);
    QCOMPARE(own.read, placed(read));
    QCOMPARE(own.write, placed(write));
}

void TestAppPaths::firebirdLock_data()
{
    QTest::addColumn<QString>("runtimeDir"); // relative to the temporary folder; empty: unset
    QTest::addColumn<QString>("cacheDir");
    QTest::addColumn<QString>("presetLock");
    QTest::addColumn<QString>("expectedLock");

    // The lock goes under XDG_RUNTIME_DIR when set, else under XDG_CACHE_HOME; a FIREBIRD_LOCK
    // already set is kept.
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

    // Ends with a slash, so the relative names from the data table append directly.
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
        // The lock and its folder are made readable only by their owner.
        QCOMPARE(fileMode(lock), 0700);
        QCOMPARE(fileMode(QFileInfo(lock).absolutePath()), 0700);
        // A second call keeps what the first one chose.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + u"başka"_s));
        // Even with another runtime folder, the variable set by the first call is kept.
        AppPaths::prepareFirebirdLock();
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
    } else {
        // With a preset lock nothing is made, neither the lock nor the program's folder under the
        // runtime folder.
        QVERIFY(!QFile::exists(lock));
        QVERIFY(!QFile::exists(base + runtimeDir + u"/korvan-velunta"_s));
    }
}

// No QApplication is needed: these tests touch only files and the environment.
QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
