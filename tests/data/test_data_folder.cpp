/*
 * Tests the data-folder helpers. These name a new company database after the year and time, map a
 * name to a database path and refuse names that would leave the folder, and use initDataFolder to
 * create the directory database, template, first company and user. They also read and rewrite the
 * DbAyar settings file. Each test works in its own TestFolder, made in init and dropped in
 * cleanup. The initDataFolder tests check what a successful run leaves in the databases, and that
 * a failed run leaves existing files unchanged and removes what it made. The settings tests cover
 * missing, damaged and Windows-1254 files, and the file mode kept when a password is stored.
 */
#include "data/data_folder.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "file_mode.h"
#include "platform/decimal.h"
#include "platform/password_hash.h"
#include "platform/tax_number.h"
#include "tests/support/test_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTest>

#include <memory>

// A data folder: its files, the names of company databases, and the settings file.
class TestDataFolder : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;

    // The data folder for the init tests lies inside the test folder and does not exist until init
    // makes it.
    QString dataDir() const { return m_folder->filePath(QStringLiteral("veri")); }

    // Ayarlar/Db_Ayar.ini of the test's folder with the given text (none for null).
    QString writeSettingsFile(const QString& contents)
    {
        const QString path = m_folder->filePath(QStringLiteral("Ayarlar/Db_Ayar.ini"));
        // A null string returns the path without creating anything, so tests can use a file that
        // does not exist yet. An empty but non-null string writes an empty file.
        if (contents.isNull())
            return path;
        // Creates the Ayarlar directory first, since QFile does not create missing directories.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A short write stops the whole run, so no test goes on with partial contents.
        if (!f.open(QIODevice::WriteOnly) || f.write(contents.toUtf8()) != contents.toUtf8().size())
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void init() { m_folder = std::make_unique<TestFolder>(); }
    void cleanup() { m_folder.reset(); }

    void dataYolNamesAfterYearAndTime_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("name");
        // The name is the year followed by hour, minute and second, each two digits. Day and month
        // are left out, so the same clock time on two days of one year gives the same name.
        QTest::newRow("evening") << QDateTime(QDate(2016, 10, 29), QTime(22, 15, 3)) << "2016_22_15_03";
        QTest::newRow("morning") << QDateTime(QDate(2016, 1, 2), QTime(9, 5, 7)) << "2016_09_05_07";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0)) << "2026_00_00_00";
    }
    void dataYolNamesAfterYearAndTime()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, name);
        QCOMPARE(VeriKlasoru::Yeni_Data_Yol(m_folder->path(), when), name);
    }

    void anExistingFileIsNeverReplaced()
    {
        const QDateTime when(QDate(2016, 10, 29), QTime(22, 15, 3));
        // Both the plain name and its _2 form are taken by empty files, so Yeni_Data_Yol keeps
        // counting and returns _3.
        for (const QString& taken : { QStringLiteral("2016_22_15_03"), QStringLiteral("2016_22_15_03_2") }) {
            QFile f(VeriKlasoru::companyDatabase(m_folder->path(), taken));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(VeriKlasoru::Yeni_Data_Yol(m_folder->path(), when), QStringLiteral("2016_22_15_03_3"));
    }

    void companyDatabasePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("dataYol");
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("local") << "/srv/veri"
                               << "2016_22_15_03"
                               << "/srv/veri/2016_22_15_03.FDB";
        QTest::newRow("trailing slash") << "/srv/veri/"
                                        << "2016_22_15_03"
                                        << "/srv/veri/2016_22_15_03.FDB";
        // A server prefix before the folder is kept as written.
        QTest::newRow("server") << "sunucu:/srv/veri"
                                << "X"
                                << "sunucu:/srv/veri/X.FDB";
        // An empty name passes this check and yields a file named only by its extension.
        QTest::newRow("empty name still fails later") << "/srv/veri"
                                                      << ""
                                                      << "/srv/veri/.FDB";
        // Rows with an empty path expect refusal: a parent-folder step, either separator, a bare
        // "..", and a colon that would name a server.
        QTest::newRow("parent folder") << "/srv/veri"
                                       << "../etc/passwd"
                                       << "";
        QTest::newRow("separator") << "/srv/veri"
                                   << "a/b"
                                   << "";
        QTest::newRow("backslash") << "/srv/veri"
                                   << "a\\b"
                                   << "";
        QTest::newRow("dots") << "/srv/veri"
                              << ".."
                              << "";
        QTest::newRow("server name") << "/srv/veri"
                                     << "evil:/x"
                                     << "";
    }
    void companyDatabasePath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, dataYol);
        QFETCH(QString, path);
        // For a refusal, the DbError message must include the refused name.
        if (path.isEmpty()) {
            try {
                VeriKlasoru::companyDatabase(folder, dataYol);
                QFAIL("an unsafe name must be refused");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains(dataYol), qPrintable(e.message()));
            }
        } else {
            QCOMPARE(VeriKlasoru::companyDatabase(folder, dataYol), path);
        }
    }

    void initMakesAWorkingDataFolder_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("demo");
        // The second row leaves the password empty, so init generates one and reports it; demo
        // adds sample data.
        QTest::newRow("given password") << "gizli-Şifre" << false;
        QTest::newRow("random password, sample data") << "" << true;
    }
    void initMakesAWorkingDataFolder()
    {
        QFETCH(QString, password);
        QFETCH(bool, demo);
        InitOptions o;
        o.folder = dataDir();
        o.companyCode = QStringLiteral("KV");
        o.companyTitle = QStringLiteral("KORVAN GIDA");
        o.user = QStringLiteral("AHMET");
        o.password = password;
        o.demo = demo;
        const QDateTime when(QDate(2016, 10, 29), QTime(22, 15, 3));
        // With a fixed time, the company database's name is known beforehand.
        const InitResult r = initDataFolder(o, DbAyar(), when);
        QCOMPARE(r.dataYol, QStringLiteral("2016_22_15_03"));
        QCOMPARE(r.passwordGenerated, password.isEmpty());
        // A generated password has at least 10 characters; a given one comes back at least as long
        // as typed.
        QVERIFY(r.password.size() >= (password.isEmpty() ? 10 : password.size()));
        // Bos_Data/DATA.FDB is the template the company database is made from.
        QVERIFY(QFileInfo::exists(dataDir() + QStringLiteral("/Bos_Data/DATA.FDB")));

        Connection dir;
        dir.open(VeriKlasoru::directoryDatabase(dataDir()));
        Transaction t(&dir);
        Statement company(&dir, &t);
        company.setSql(QStringLiteral("SELECT FIRMA_KODU, UNVANI, DATA_YOL FROM FIRMA_TANIM"));
        company.execute();
        QCOMPARE(company.value(0).toString(), QStringLiteral("KV"));
        QCOMPARE(company.value(1).toString(), QStringLiteral("KORVAN GIDA"));
        QCOMPARE(company.value(2).toString(), r.dataYol);
        // Sample data gives the company a seller's whole details, its tax number a good one.
        Statement details(&dir, &t);
        details.setSql(QStringLiteral("SELECT VERGI_NO, VERGI_DAIRESI, ADRES_1, ILCE, IL FROM FIRMA_TANIM"));
        details.execute();
        // Without sample data, the tax number fails the VKN check and the other columns stay
        // empty; with it, all of them are filled.
        QCOMPARE(TaxNumber::isValidVkn(details.value(0).toString()), demo);
        for (int i = 1; i < details.columnCount(); ++i)
            QCOMPARE(details.value(i).toString().isEmpty(), !demo);
        Statement user(&dir, &t);
        user.setSql(QStringLiteral("SELECT KULLANICI_ADI, SIFRE FROM KULLANICI"));
        user.execute();
        QCOMPARE(user.value(0).toString(), QStringLiteral("AHMET"));
        // Stored as a hash, never as typed.
        QVERIFY(PasswordHash::isHash(user.value(1).toString()));
        QVERIFY(PasswordHash::verify(user.value(1).toString(), r.password));

        // The company's database is a usable copy of the template.
        Connection c;
        c.open(VeriKlasoru::companyDatabase(dataDir(), r.dataYol));
        Transaction ct(&c);
        // In both modes, SERI and IRSALIYE_NO joined together must give A1.
        QCOMPARE(Statement::singleValue(&c, &ct, QStringLiteral("SELECT SERI || IRSALIYE_NO FROM TANIMLAR")).toString(),
            QStringLiteral("A1"));
        // Customer cards and price lines exist only with sample data.
        QCOMPARE(Statement::singleValue(&c, &ct, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")).toInt() > 0, demo);
        QCOMPARE(
            Statement::singleValue(&c, &ct, QStringLiteral("SELECT COUNT(*) FROM CARI_STOK_FIYAT")).toInt() > 0, demo);
        // The quantity decimals fit the sample's quantities: a product sold by the kilogram has a
        // fractional standing quantity, and every standing quantity shows as it was written.
        const int quantityDecimals
            = Statement::singleValue(&c, &ct, QStringLiteral("SELECT MIKTAR_ONDALIK FROM TANIMLAR")).toInt();
        QCOMPARE(quantityDecimals, demo ? 2 : 0);
        Statement quantities(&c, &ct);
        quantities.setSql(QStringLiteral("SELECT CAST(L.MIKTAR AS VARCHAR(40)), S.BIRIM FROM CARI_STOK_FIYAT L "
                                         "JOIN STOK_KARTI S ON S.ID = L.STOK_KART_ID"));
        quantities.open();
        bool fractionalKilograms = false;
        while (quantities.fetch()) {
            // The quantity arrives as text, so Decimal parses it exactly.
            const Decimal quantity = *Decimal::fromString(quantities.value(0).toString());
            // Rescaling to the configured decimals must not change a quantity: with 2 decimals
            // 1.25 passes, while 1.255 would change and fail.
            QVERIFY2(quantity.rescaled(quantityDecimals) == quantity, qPrintable(quantity.toString()));
            // A KG line counts as fractional when dropping its decimals changes it, e.g. 2.5
            // rescaled to 0 differs from 2.5. With no sample lines the flag stays false.
            fractionalKilograms = fractionalKilograms
                || (quantities.value(1).toString() == QStringLiteral("KG") && quantity.rescaled(0) != quantity);
        }
        QCOMPARE(fractionalKilograms, demo);
        // The sample customers carry good tax numbers (one is a person's TC identity number) and
        // a whole address.
        Statement customers(&c, &ct);
        customers.setSql(QStringLiteral("SELECT VERGI_NO, IL, ILCE, POSTA_KODU, ULKE, TELEFON, EMAIL FROM CARI_KART"));
        customers.open();
        while (customers.fetch()) {
            // Each customer's number must pass the VKN or the TCKN check; every other column must
            // be non-empty, and the country column must equal Türkiye.
            QVERIFY2(TaxNumber::isValidVkn(customers.value(0).toString())
                    || TaxNumber::isValidTckn(customers.value(0).toString()),
                qPrintable(customers.value(0).toString()));
            for (int i = 1; i < customers.columnCount(); ++i)
                QVERIFY(!customers.value(i).toString().isEmpty());
            QCOMPARE(customers.value(4).toString(), QStringLiteral("Türkiye"));
        }
    }

    void initRefusesAnExistingDirectory()
    {
        InitOptions o;
        o.folder = dataDir();
        o.password = QStringLiteral("x");
        // The first init succeeds. The directory file's bytes are kept to show that the refused
        // second init leaves it untouched.
        initDataFolder(o, DbAyar());
        const QByteArray before = [&] {
            QFile f(VeriKlasoru::directoryDatabase(dataDir()));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        try {
            initDataFolder(o, DbAyar());
            QFAIL("a second init must be refused");
        } catch (const DbError& e) {
            // The message must say the file was not overwritten.
            QVERIFY2(e.message().contains(QStringLiteral("üzerine yazılmadı")), qPrintable(e.message()));
        }
        QFile f(VeriKlasoru::directoryDatabase(dataDir()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void initRefusesBadInput_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        // Each row pairs an input with a word its message must contain: no folder, a folder with a
        // server prefix where a local one is needed, a blank user name, and a place under /proc
        // where directories cannot be made.
        QTest::newRow("no folder") << ""
                                   << "A"
                                   << "belirtilmemiş";
        QTest::newRow("server folder") << "sunucu:/srv/veri"
                                       << "A"
                                       << "bu bilgisayarda";
        QTest::newRow("no user") << "veri"
                                 << " "
                                 << "Kullanıcı adı";
        QTest::newRow("unwritable place") << "/proc/korvan-veri"
                                          << "A"
                                          << "oluşturulamadı";
    }
    void initRefusesBadInput()
    {
        QFETCH(QString, folder);
        QFETCH(QString, user);
        QFETCH(QString, message);
        InitOptions o;
        // "veri" stands for the test's own data folder, so the check after the catch looks at a
        // real path.
        o.folder = folder == u"veri" ? dataDir() : folder;
        o.user = user;
        try {
            initDataFolder(o, DbAyar());
            QFAIL("init must refuse this");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Refused input must leave no directory database in the test's data folder.
        QVERIFY(!QFileInfo::exists(VeriKlasoru::directoryDatabase(dataDir())));
    }

    // A failure after files were made (here the directory refuses a code longer than its
    // column, the last step of all) takes back what init made and nothing else.
    void aFailedInitLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("folderWasThere");
        // The rows cover a folder init must create, one whose parent it must create too, and an
        // existing folder holding a user's file, which must survive.
        QTest::newRow("new folder") << "veri" << false;
        QTest::newRow("new folder in a new parent") << "yeni/veri" << false;
        QTest::newRow("an empty folder the user made") << "veri" << true;
    }
    void aFailedInitLeavesNothingBehind()
    {
        QFETCH(QString, folder);
        QFETCH(bool, folderWasThere);
        const QString path = m_folder->filePath(folder);
        const QString usersFile = path + QStringLiteral("/notlar.txt");
        if (folderWasThere) {
            QVERIFY(QDir().mkpath(path));
            QFile notes(usersFile);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("kullanıcının dosyası");
        }
        // The top level of the test folder is listed before init. For "yeni/veri", the new parent
        // yeni must be gone again afterwards.
        const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        InitOptions o;
        o.folder = path;
        o.password = QStringLiteral("x");
        o.demo = true;
        o.companyCode = QString(31, u'K');
        QVERIFY_THROWS_EXCEPTION(DbError, initDataFolder(o, DbAyar()));
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // An existing folder keeps only the user's file; a folder init created is removed
        // entirely.
        if (folderWasThere)
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "notlar.txt" });
        else
            QVERIFY(!QFileInfo::exists(path));
    }

    void settingsFile_data()
    {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // With a missing or damaged file, the folder is empty and the user and password fall back
        // to their defaults.
        QTest::newRow("missing file") << QString() << ""
                                      << "SYSDBA"
                                      << "brivulonc";
        QTest::newRow("folder only") << "[DB_YOL]\nVeri Tabanı Yol=/srv/veri\n"
                                     << "/srv/veri"
                                     << "SYSDBA"
                                     << "brivulonc";
        // The keys are read with CRLF line ends and Turkish letters in their names.
        QTest::newRow("all keys")
            << "[DB_YOL]\r\nVeri Tabanı Yol=sunucu:/srv/veri\r\nKullanıcı=KORVAN\r\nŞifre=p@ss\r\n"
            << "sunucu:/srv/veri"
            << "KORVAN"
            << "p@ss";
        // Control bytes and a broken section header do not stop reading; the result equals having
        // no file.
        QTest::newRow("damaged file") << QString::fromLatin1("\x01\x02garbage\n[DB_YOL\n=\n") << ""
                                      << "SYSDBA"
                                      << "brivulonc";
    }
    void settingsFile()
    {
        QFETCH(QString, contents);
        QFETCH(QString, folder);
        QFETCH(QString, user);
        QFETCH(QString, password);
        // read takes the path whether or not the file exists.
        const DbAyar a = DbAyar::read(writeSettingsFile(contents));
        QCOMPARE(a.veriYolu, folder);
        QCOMPARE(a.kullanici, user);
        QCOMPARE(a.sifre, password);
    }

    void writingTheFolderKeepsTheRestOfTheFile()
    {
        const QString path = writeSettingsFile(QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=/eski\nKullanıcı=KORVAN\n"));
        // Only the folder key changes: the user key stays, and the new value, space included, is
        // written unquoted in UTF-8.
        QVERIFY(DbAyar::writeDataFolder(path, QStringLiteral("/yeni veri")));
        const DbAyar a = DbAyar::read(path);
        QCOMPARE(a.veriYolu, QStringLiteral("/yeni veri"));
        QCOMPARE(a.kullanici, QStringLiteral("KORVAN"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Veri Tabanı Yol=/yeni veri")));
    }

    // Pointing the file at a data folder (korvan-cli init does) leaves a file that holds the
    // database password readable by its owner alone, whatever its mode was.
    void writingTheFolderKeepsThePasswordPrivate_data()
    {
        QTest::addColumn<QString>("contents"); // null: no file yet
        QTest::addColumn<int>("modeBefore");
        QTest::addColumn<int>("modeAfter"); // -1: a new file's usual mode
        const QString withPassword = QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=/eski\nŞifre=p@ss\n");
        // A file holding a non-empty password ends at 0600 whatever its mode was; a file without
        // one, or with an empty one, keeps its mode.
        QTest::newRow("password, everyone reads") << withPassword << 0644 << 0600;
        QTest::newRow("password, group reads") << withPassword << 0640 << 0600;
        QTest::newRow("password, owner alone") << withPassword << 0600 << 0600;
        QTest::newRow("no password") << QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=/eski\nKullanıcı=KORVAN\n") << 0644
                                     << 0644;
        QTest::newRow("empty password") << QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=/eski\nŞifre=\n") << 0644 << 0644;
        // A new file gets the mode the umask gives.
        QTest::newRow("new file") << QString() << -1 << -1;
    }
    void writingTheFolderKeepsThePasswordPrivate()
    {
        QFETCH(QString, contents);
        QFETCH(int, modeBefore);
        QFETCH(int, modeAfter);
        const QString path = writeSettingsFile(contents);
        if (!contents.isNull()) {
            // Sets the starting mode of an existing file; the new-file row has nothing to chmod.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(modeBefore)) == 0);
        }
        if (modeAfter < 0) {
            // umask can only be read by setting it, so the old mask is put back at once. 0666 with
            // the mask's bits cleared is a new file's usual mode, e.g. mask 022 gives 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            modeAfter = int(0666 & ~mask);
        }
        QVERIFY(DbAyar::writeDataFolder(path, QStringLiteral("/yeni")));
        QCOMPARE(fileMode(path), modeAfter);
        QCOMPARE(DbAyar::read(path).veriYolu, QStringLiteral("/yeni"));
        QCOMPARE(DbAyar::passwordReadableByOthers(path), false);
    }

    // Older Turkish tools wrote the settings in Windows-1254: read as such, rewritten as UTF-8 at
    // the next write, and kept private since it holds a password.
    void aWindows1254SettingsFileIsReadAndRewrittenAsUtf8()
    {
        // The helper creates the directory and the file, which is then overwritten with raw
        // single-byte text below.
        const QString path = writeSettingsFile(QStringLiteral("[DB_YOL]\n"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Non-ASCII letters are written as single bytes in both key names and values, with
            // CRLF line ends; the reads below check that the letters come back right.
            f.write("[DB_YOL]\r\nVeri Taban\xFD Yol=/srv/veri/\xDE"
                    "irket\r\nKullan\xFD"
                    "c\xFD=KORVAN\r\n\xDE"
                    "ifre=gizli\xFE\xE7\r\n");
        }
        // The file is readable by everyone before the write, so the 0600 afterwards comes from
        // writeDataFolder.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        DbAyar a = DbAyar::read(path);
        QCOMPARE(a.veriYolu, QStringLiteral("/srv/veri/Şirket"));
        QCOMPARE(a.kullanici, QStringLiteral("KORVAN"));
        QCOMPARE(a.sifre, QStringLiteral("gizlişç"));

        // The rewrite must convert the whole file, not just the changed line: the untouched
        // password line is checked below as UTF-8.
        QVERIFY(DbAyar::writeDataFolder(path, QStringLiteral("/yeni/Şirket")));
        QCOMPARE(fileMode(path), 0600);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // hasError after decode shows that every byte of the rewritten file is valid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        QVERIFY(!utf8.hasError());
        QVERIFY2(text.contains(QStringLiteral("Şifre=gizlişç")), qPrintable(text));
        // Reading the rewritten file back gives the new folder and the same password.
        a = DbAyar::read(path);
        QCOMPARE(a.veriYolu, QStringLiteral("/yeni/Şirket"));
        QCOMPARE(a.sifre, QStringLiteral("gizlişç"));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "test_data_folder.moc"
