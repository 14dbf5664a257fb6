/*
 * Runs the command-line program as a separate process for every check and asserts on its exit
 * code, its standard output and error, and the files it leaves behind. init() gives each test
 * function a new temporary folder holding a copy of the program, and cleanup() deletes that
 * folder. run() starts the copy there with a home folder of its own, so no settings, key or data
 * folder carries over from one test to the next. Tests that need documents first call
 * folderWithDocuments, which runs init and then writes rows straight into the company database.
 * Throughout, the checks expect exit status 0 on success, 1 for a refused action and 2 for a bad
 * command line.
 */
#include "data/schema_upgrade.h"
#include "db/connection.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "platform/ini_file.h"
#include "platform/password_hash.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// korvan-cli as a user runs it. The program is copied into a temporary folder first, so the
// settings file it writes beside itself lands there and not in the build.
class TestCli : public QObject {
    Q_OBJECT

private:
    // Made anew in init() for every test function; resetting it deletes the copied program, its
    // settings, the home folder and every data folder the test made.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the program's copy inside m_dir; run() always starts this copy, never the build's
    // own.
    QString m_cli;

    // exitCode is -1, with "timed out" in err, when the program has not finished within run()'s
    // time limit.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // input goes to the program's standard input, which is then closed; passwordVariable, when
    // not null, is the password left in the environment for init.
    Run run(const QStringList& args, const QByteArray& input = {}, const QString& passwordVariable = {})
    {
        // The working directory is the test folder, so relative paths such as "a.pdf" in the
        // arguments land in m_dir, where printRefusals looks for them.
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        // The user's key for the remembered password goes into a home of the test's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME is removed so the program's config folder follows this HOME, where the
        // tests later read anahtar.key. KORVAN_PASSWORD is removed so the caller's own environment
        // can never supply a password.
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("KORVAN_PASSWORD"));
        // isNull rather than isEmpty: a default QString leaves the variable unset, while a
        // non-null empty string would set it to an empty value.
        if (!passwordVariable.isNull())
            env.insert(QStringLiteral("KORVAN_PASSWORD"), passwordVariable);
        p.setProcessEnvironment(env);
        p.start(m_cli, args);
        // Input is written only once the program has started. Closing the write channel then gives
        // it end of file, so a read of standard input ends even when input is empty. A program
        // that never starts makes waitForFinished return false as well, so it also ends up as the
        // -1 result.
        if (p.waitForStarted(30000)) {
            p.write(input);
            p.closeWriteChannel();
        }
        if (!p.waitForFinished(120000))
            return { -1, {}, QStringLiteral("timed out") };
        // Both streams are read only after the process has ended and are decoded as UTF-8, because
        // the messages checked below contain Turkish letters.
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }

private Q_SLOTS:
    void init()
    {
        // Every test function starts from an empty folder, so the "second init" and "settings
        // cannot be written" cases depend only on what the test itself creates.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // A portable copy of the program: its settings in the Ayarlar/ beside it.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin/Ayarlar"))));
        m_cli = m_dir->filePath(QStringLiteral("bin/korvan-cli"));
        // The built program is expected beside this test binary, in the same build directory.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvan-cli"), m_cli));
    }
    // Destroying the QTemporaryDir removes the folder recursively, including the databases and
    // backups the program wrote.
    void cleanup() { m_dir.reset(); }

    void initWithoutPasswordPrintsOneOnce()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri klasörü"));
        const Run r = run({ QStringLiteral("init"), data, QStringLiteral("--demo"), QStringLiteral("--code"),
            QStringLiteral("ŞUBE1"), QStringLiteral("--user"), QStringLiteral("ADMİN") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // When no password is given the program makes one up, and "Şifre: " must appear exactly
        // once in standard output.
        QCOMPARE(r.out.count(QStringLiteral("Şifre: ")), 1);
        QVERIFY(r.out.contains(QStringLiteral("ŞUBE1")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/FIRMA.FDB")));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/Bos_Data/DATA.FDB")));
        // entryList does not descend into subfolders, so Bos_Data/DATA.FDB is not counted; the two
        // files are FIRMA.FDB and the one company file.
        QCOMPARE(QDir(data).entryList({ QStringLiteral("*.FDB") }, QDir::Files).size(), 2); // directory + company

        IniFile ini(m_dir->filePath(QStringLiteral("bin/Ayarlar/Db_Ayar.ini")));
        QVERIFY(ini.load());
        // The data folder's path must be recorded in Db_Ayar.ini, under the key and section named
        // here, inside the portable Ayarlar folder.
        QCOMPARE(ini.value(QStringLiteral("DB_YOL"), QStringLiteral("Veri Tabanı Yol")), data);

        // The first start finds the login filled in, the password stored as the login stores it.
        IniFile acilis(m_dir->filePath(QStringLiteral("bin/Ayarlar/Acilis.ini")));
        QVERIFY(acilis.load());
        const QString s = QStringLiteral("ACILIS");
        QCOMPARE(acilis.value(s, QStringLiteral("ANIMSA")), QStringLiteral("True"));
        QCOMPARE(acilis.value(s, QStringLiteral("FIRMA")), QStringLiteral("ŞUBE1"));
        QCOMPARE(acilis.value(s, QStringLiteral("KULLANICI")), QStringLiteral("ADMİN"));
        // Takes the text after the first "Şifre: " up to the next space. For example, "Şifre: abc
        // def" gives "abc"; trimmed() removes a line end when the password is the last word on its
        // line.
        const QString printed = r.out.section(QStringLiteral("Şifre: "), 1).section(u' ', 0, 0).trimmed();
        // The key file is looked up under the test's own HOME. Decoding the stored SIFRE value
        // with it must give back exactly the password that was printed.
        SecretBox box(m_dir->filePath(QStringLiteral("home/.config/korvan-velunta/anahtar.key")));
        QCOMPARE(RememberedLogin::decode(acilis.value(s, QStringLiteral("SIFRE")), box), printed);
    }

    // Where the settings file cannot be written, init says so before it makes anything, so that
    // no data folder is left with a password printed to no one.
    void initRefusesWhenTheSettingsCannotBeWritten_data()
    {
        // Both rows make the settings file impossible to write, but in different ways, one for
        // each place the program keeps its settings.
        QTest::addColumn<bool>("portable");
        QTest::newRow("portable: the settings file is a folder") << true;
        QTest::newRow("installed: the config folder lies under a file") << false;
    }
    void initRefusesWhenTheSettingsCannotBeWritten()
    {
        QFETCH(bool, portable);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("KORVAN_PASSWORD"));
        // Portable row: a folder named Db_Ayar.ini stands where the file would be written.
        // Installed row: removing bin/Ayarlar means the copy is no longer the portable kind, and
        // the config home is pointed below an ordinary file, "dosya", so no folder can be made
        // there.
        if (portable) {
            QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("bin/Ayarlar/Db_Ayar.ini"))));
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        } else {
            QVERIFY(QDir(m_dir->filePath(QStringLiteral("bin/Ayarlar"))).removeRecursively());
            QFile file(m_dir->filePath(QStringLiteral("dosya")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("dosya/config")));
        }
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        // A QProcess of its own rather than run(), because run() always removes XDG_CONFIG_HOME,
        // which the installed row needs set. No standard input is written here.
        QProcess p;
        p.setWorkingDirectory(m_dir->path());
        p.setProcessEnvironment(env);
        p.start(m_cli, { QStringLiteral("init"), data });
        QVERIFY(p.waitForFinished(120000));
        const QString text = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(text.startsWith(QStringLiteral("Ayar dosyası yazılamıyor: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("veri klasörü hazırlanmadı")), qPrintable(text));
        // The refusal must come before anything is made: no data folder exists, and no password
        // appears in standard output.
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Şifre")));
    }

    // A company's database where the directory belongs (copied over FIRMA.FDB) is named in
    // words, not as the engine's "Table unknown FIRMA_TANIM".
    void aCompanyDatabaseInPlaceOfTheDirectoryIsNamed_data()
    {
        // Each row names a command that needs the directory database. Its other arguments only
        // have to get past the command-line checks.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("backup") << QStringList { QStringLiteral("backup"), QStringLiteral("yedek") };
        QTest::newRow("ebelge") << QStringList { QStringLiteral("ebelge"), QStringLiteral("fatura"),
            QStringLiteral("1"), QStringLiteral("cikti") };
        QTest::newRow("print") << QStringList { QStringLiteral("print"), QStringLiteral("fatura"), QStringLiteral("1"),
            QStringLiteral("cikti.pdf") };
    }
    void aCompanyDatabaseInPlaceOfTheDirectoryIsNamed()
    {
        QFETCH(QStringList, command);
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        // An explicit password, so init prints none; the company file is then found as the one
        // .FDB that is not FIRMA.FDB.
        Run r = run({ QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("gizli-1") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString directory = data + QStringLiteral("/FIRMA.FDB");
        QString company;
        for (const QString& f : QDir(data).entryList({ QStringLiteral("*.FDB") }, QDir::Files))
            if (f != u"FIRMA.FDB")
                company = data + u'/' + f;
        QVERIFY(!company.isEmpty());
        // FIRMA.FDB is removed before the copy because QFile::copy will not overwrite it.
        QVERIFY(QFile::remove(directory));
        QVERIFY(QFile::copy(company, directory));
        // The commands name no data folder, so they use the one init recorded in the settings. The
        // error has to be the one about the directory, whatever the rest of the arguments are.
        r = run(command);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("şirket dizini değil (bir şirketin veri tabanı)")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("FIRMA_TANIM")), qPrintable(r.err));
    }

    void initWithPasswordDoesNotPrintIt()
    {
        const Run r = run({ QStringLiteral("init"), m_dir->filePath(QStringLiteral("veri")),
            QStringLiteral("--password"), QStringLiteral("çok-gizli") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A password given on the command line is neither echoed back nor announced with the
        // "Şifre: " prefix.
        QVERIFY(!r.out.contains(QStringLiteral("çok-gizli")));
        QVERIFY(!r.out.contains(QStringLiteral("Şifre: ")));
    }

    // The first user's password from standard input or the environment, kept out of the
    // process list: the directory keeps its hash, the login (and the remembered login) takes it.
    void initTakesThePasswordOffTheCommandLine_data()
    {
        // Per row: extra init options, the bytes sent to standard input, the KORVAN_PASSWORD value
        // (null means unset), and the password that must end up stored.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("password");
        // Only the first line of standard input counts, with its LF or CR LF removed, and a last
        // line without a line end is still taken. --password-stdin and --password both take
        // priority over the environment variable.
        QTest::newRow("standard input") << QStringList { "--password-stdin" } << QByteArray("gizli şifre 1\n")
                                        << QString() << QStringLiteral("gizli şifre 1");
        QTest::newRow("standard input, CR LF")
            << QStringList { "--password-stdin" } << QByteArray("Gizli2\r\n") << QString() << QStringLiteral("Gizli2");
        QTest::newRow("standard input, one line of two")
            << QStringList { "--password-stdin" } << QByteArray("ilk\nikinci\n") << QString() << QStringLiteral("ilk");
        QTest::newRow("standard input without a line end")
            << QStringList { "--password-stdin" } << QByteArray("son") << QString() << QStringLiteral("son");
        QTest::newRow("environment") << QStringList {} << QByteArray() << QStringLiteral("çevre-şifresi")
                                     << QStringLiteral("çevre-şifresi");
        QTest::newRow("standard input over environment") << QStringList { "--password-stdin" } << QByteArray("girdi\n")
                                                         << QStringLiteral("çevre") << QStringLiteral("girdi");
        QTest::newRow("argument over environment") << QStringList { "--password", "komut" } << QByteArray()
                                                   << QStringLiteral("çevre") << QStringLiteral("komut");
    }
    void initTakesThePasswordOffTheCommandLine()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QString, variable);
        QFETCH(QString, password);
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        const Run r = run(
            QStringList { QStringLiteral("init"), data, QStringLiteral("--user"), QStringLiteral("AYŞE") } + options,
            input, variable);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(!r.out.contains(QStringLiteral("Şifre: ")), qPrintable(r.out)); // not made up, so not printed
        QVERIFY(!r.out.contains(password));

        // The directory database is opened directly with Connection's default credentials to read
        // the stored value for AYŞE.
        Connection c;
        c.open(data + QStringLiteral("/FIRMA.FDB"));
        Transaction t(&c);
        const QString stored
            = Statement::singleValue(&c, &t, QStringLiteral("SELECT SIFRE FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'"))
                  .toString();
        t.commit();
        c.close();
        // What is stored must be a hash, not the password itself, and it must verify against the
        // expected password.
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, password));
        // Only when an environment value was given and lost to another source. For example, in the
        // "standard input over environment" row the hash verifies "girdi" and must reject "çevre".
        if (!variable.isEmpty() && variable != password)
            QVERIFY(!PasswordHash::verify(stored, variable));

        IniFile acilis(m_dir->filePath(QStringLiteral("bin/Ayarlar/Acilis.ini")));
        QVERIFY(acilis.load());
        SecretBox box(m_dir->filePath(QStringLiteral("home/.config/korvan-velunta/anahtar.key")));
        QCOMPARE(
            RememberedLogin::decode(acilis.value(QStringLiteral("ACILIS"), QStringLiteral("SIFRE")), box), password);
    }

    // An empty standard input, or an empty first line, is a refused action (status 1). Giving both
    // --password and --password-stdin, in either order, is a usage error (status 2).
    void initPasswordRefusals_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString unread = QStringLiteral("Standart girdiden şifre okunamadı");
        QTest::newRow("nothing on standard input") << QStringList { "--password-stdin" } << QByteArray() << 1 << unread;
        // The first line is empty, so the refusal shows that the program does not go on to the
        // second line, "ikinci".
        QTest::newRow("an empty line") << QStringList { "--password-stdin" } << QByteArray("\nikinci\n") << 1 << unread;
        QTest::newRow("argument and standard input") << QStringList { "--password", "a", "--password-stdin" }
                                                     << QByteArray("b\n") << 2 << QStringLiteral("Kullanım");
        QTest::newRow("standard input and argument") << QStringList { "--password-stdin", "--password", "a" }
                                                     << QByteArray("b\n") << 2 << QStringLiteral("Kullanım");
    }
    void initPasswordRefusals()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        // Whatever the reason, a refused init leaves neither a data folder nor a settings file
        // behind.
        const Run r = run(QStringList { QStringLiteral("init"), data } + options, input);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("bin/Ayarlar/Db_Ayar.ini"))));
    }

    void secondInitIsRefused()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        // The first init must succeed. The second, on the same folder, must fail with the "üzerine
        // yazılmadı" message and leave exactly the same two .FDB files.
        QCOMPARE(run({ QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("a") }).exitCode, 0);
        const Run r = run({ QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("b") });
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("üzerine yazılmadı")), qPrintable(r.err));
        QCOMPARE(QDir(data).entryList({ QStringLiteral("*.FDB") }, QDir::Files).size(), 2);
    }

    void upgradeBringsEveryDatabaseOfAFolderUpToDate()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        QCOMPARE(run({ QStringLiteral("init"), data, QStringLiteral("--password"), QStringLiteral("a") }).exitCode, 0);
        Run r = run({ QStringLiteral("upgrade"), data });
        QCOMPARE(r.exitCode, 0);
        // Right after init nothing needs upgrading, and "güncel" appears three times in the
        // output.
        QCOMPARE(r.out.count(QStringLiteral("güncel")), 3);

        // The company becomes a database an older program left: the first schema, with rows.
        const QStringList companies = QDir(data).entryList({ QStringLiteral("2*.FDB") }, QDir::Files);
        QCOMPARE(companies.size(), 1);
        const QString company = data + u'/' + companies[0];
        QVERIFY(QFile::remove(company));
        {
            // KORVAN_OLD_DATABASES is a path set at build time. The block scope closes the backup
            // file before the upgrade runs, and the restore writes the first-schema database where
            // the company file was.
            QFile backup(QStringLiteral(KORVAN_OLD_DATABASES "/company_v1.fbk"));
            QVERIFY(backup.open(QIODevice::ReadOnly));
            DbServices::streamRestore(
                QString(), QStringLiteral("SYSDBA"), QStringLiteral("brivulonc"),
                [&backup](char* buffer, qsizetype max) { return qsizetype(backup.read(buffer, max)); }, company);
        }

        // Now one database reports moving from version 1 to companyLatest, and the other two still
        // report "güncel".
        r = run({ QStringLiteral("upgrade"), data });
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("1 sürümünden %1 sürümüne getirildi").arg(SchemaUpgrade::companyLatest)),
            qPrintable(r.out));
        QCOMPARE(r.out.count(QStringLiteral("güncel")), 2);
        {
            Connection c;
            c.setCredentials(QStringLiteral("SYSDBA"), QStringLiteral("brivulonc"));
            c.open(company);
            Transaction tr(&c);
            // The version table must hold companyLatest, and the two IRSALIYE_ALT rows from the
            // backup must have survived the upgrade.
            QCOMPARE(Statement::singleValue(&c, &tr, QStringLiteral("SELECT SURUM FROM SEMA_SURUMU")).toInt(),
                SchemaUpgrade::companyLatest);
            // The old company's documents are still there.
            QCOMPARE(Statement::singleValue(&c, &tr, QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_ALT")).toInt(), 2);
            tr.commit();
        }

        // A folder without a directory is told, and the exit status says so.
        r = run({ QStringLiteral("upgrade"), m_dir->filePath(QStringLiteral("yok")) });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Şirket dizini: ")), qPrintable(r.err));
    }

    void words_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("printed");
        // A decimal comma, a decimal point, and a point used as thousands separator all read as
        // the same amount, 1234.50.
        QTest::newRow("comma") << "1234,50"
                               << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("point") << "1234.50"
                               << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("grouped") << "1.234,50"
                                 << "BİNİKİYÜZOTUZDÖRT.TL / ELLİ.Kr ";
        QTest::newRow("negative") << "-15,05"
                                  << "EKSİ ONBEŞ.TL / BEŞ.Kr ";
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, printed);
        const Run r = run({ QStringLiteral("words"), amount });
        QCOMPARE(r.exitCode, 0);
        // The comparison is exact, including the space after "Kr" and the single trailing newline.
        QCOMPARE(r.out, printed + u'\n');
    }

    void wordsRefusesWhatIsNotAnAmount()
    {
        // Text that is not a number is refused with status 1 and the "Geçerli bir tutar değil"
        // message.
        const Run r = run({ QStringLiteral("words"), QStringLiteral("on lira") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("Geçerli bir tutar değil")));
    }

    // A data folder with invoices and waybills under the numbers a user knows, the company
    // database closed again so the command line can open it. Invoice A 5000 has two lines,
    // B 5000 shares its number, A 5001 has a number of its own; waybills A 7000 and B 7000 share
    // one. The internal IDs are small numbers unlike these. Returns the ID of invoice A 5000.
    int folderWithDocuments()
    {
        const QString data = m_dir->filePath(QStringLiteral("veri"));
        const Run r = run({ QStringLiteral("init"), data, QStringLiteral("--demo"), QStringLiteral("--password"),
            QStringLiteral("x") });
        // A failed init is only reported as a warning; the steps below then fail on a missing
        // company file.
        if (r.exitCode != 0)
            qWarning("init failed: %s", qPrintable(r.err));
        QStringList companies = QDir(data).entryList({ QStringLiteral("*.FDB") }, QDir::Files);
        companies.removeAll(QStringLiteral("FIRMA.FDB"));
        Connection c;
        // The company file is whichever .FDB remains once FIRMA.FDB is removed from the list.
        // value(0) gives an empty name if none is left.
        c.open(QDir(data).filePath(companies.value(0)));
        Transaction t(&c);
        auto exec = [&](const QString& sql) {
            Statement s(&c, &t);
            s.setSql(sql);
            s.execute();
        };
        auto value = [&](const QString& sql) { return Statement::singleValue(&c, &t, sql).toInt(); };
        // Every document is written for the demo customer with the lowest ID.
        const int customer = value(QStringLiteral("SELECT MIN(ID) FROM CARI_KART"));
        // Header (series, number) and its lines (product, quantity).
        auto document = [&](bool invoice, const char* seri, int number, const QList<QPair<int, int>>& lines) {
            const int id
                = value(invoice ? QStringLiteral("SELECT NEXT VALUE FOR GEN_SATIS_FATURASI_UST_ID FROM RDB$DATABASE")
                                : QStringLiteral("SELECT NEXT VALUE FOR GEN_IRSALIYE_UST_ID FROM RDB$DATABASE"));
            exec(QStringLiteral("INSERT INTO %1 (ID, CARI_KART_ID, SERI, EVRAK_NO) VALUES (%2, %3, '%4', %5)")
                     .arg(invoice ? QStringLiteral("SATIS_FATURASI_UST") : QStringLiteral("IRSALIYE_UST"))
                     .arg(id)
                     .arg(customer)
                     .arg(QLatin1String(seri))
                     .arg(number));
            // Each line takes its own ID from the line generator and points back at the header
            // through FATURA_ID or IRSALIYE_ID.
            for (const auto& [product, quantity] : lines)
                exec(invoice ? QStringLiteral("INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR) "
                                              "VALUES (NEXT VALUE FOR GEN_SATIS_FATURASI_ALT_ID, %1, %2, %3)")
                                   .arg(id)
                                   .arg(product)
                                   .arg(quantity)
                             : QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR) "
                                              "VALUES (NEXT VALUE FOR GEN_IRSALIYE_ALT_ID, %1, %2, %3)")
                                   .arg(id)
                                   .arg(product)
                                   .arg(quantity));
            return id;
        };
        // The print tests depend on which product IDs each document holds, because they look for
        // the matching product names on the printed pages.
        const int invoice = document(true, "A", 5000, { { 1, 100 }, { 2, 100 } });
        document(true, "B", 5000, { { 4, 3 } });
        document(true, "A", 5001, { { 3, 2 } });
        document(false, "A", 7000, { { 4, 3 } });
        document(false, "B", 7000, { { 5, 1 } });
        // Everything is committed in one transaction before the file is closed. A test that then
        // runs the program sees all five documents.
        t.commit();
        c.close();
        // The templates lie beside the program.
        QDir().mkpath(m_dir->filePath(QStringLiteral("bin/Rapor")));
        for (const QString& name : { QStringLiteral("Fatura_Text.fr3"), QStringLiteral("Irsaliye_Text.fr3") })
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Rapor/") + name,
                m_dir->filePath(QStringLiteral("bin/Rapor/") + name));
        return invoice;
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        // -layout keeps each printed line together, so a label and its value stay on one text
        // line. "-" sends the text to standard output. When pdftotext cannot run, the result is an
        // empty string and the contains checks fail.
        p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    void printDocumentsToFiles()
    {
        folderWithDocuments();
        const QString pdf = m_dir->filePath(QStringLiteral("çıktı/fatura.pdf"));
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        // The output path goes through a folder whose name has non-ASCII letters. On success,
        // standard output holds only that path.
        Run r = run({ QStringLiteral("print"), QStringLiteral("fatura"), QStringLiteral("5000"), pdf,
            QStringLiteral("--seri"), QStringLiteral("A") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), pdf);
        const QString text = pdfText(pdf);
        // The demo's first customer, its two products at 100 pieces, and the total in words:
        // 100 x 7,50 + 100 x 10,00 at 1 % VAT = 1.767,50.
        QVERIFY2(
            text.contains(QStringLiteral("EKMEK 250 GR")) && text.contains(QStringLiteral("SİMİT")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1.767,50")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("BİNYEDİYÜZALTMIŞYEDİ.TL / ELLİ.Kr")), qPrintable(text));

        const QString png = m_dir->filePath(QStringLiteral("irsaliye.png"));
        // The waybill is printed to an image instead, with an explicit company code. The expected
        // size works out as 210 mm / 25.4 × 150 ≈ 1240 and 297 mm / 25.4 × 150 ≈ 1754 pixels.
        r = run({ QStringLiteral("print"), QStringLiteral("irsaliye"), QStringLiteral("7000"), png,
            QStringLiteral("--seri"), QStringLiteral("B"), QStringLiteral("--company"), QStringLiteral("FIRMA1") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QImage image(png);
        QCOMPARE(image.size(), QSize(1240, 1754)); // A4 at 150 dpi
    }

    // The number is the one printed on the document; the series picks among documents that
    // share it.
    void printFindsTheDocumentByItsNumber_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown"); // on the printed page: series and number
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("missing"); // a product of the other document of that number
        // Each row names the product that must appear and a product from the other document with
        // the same number that must not, so printing the wrong document is caught.
        QTest::newRow("invoice in series A") << QStringList { "fatura", "5000", "--seri", "A" } << "A 5000"
                                             << "SİMİT"
                                             << "POĞAÇA";
        QTest::newRow("invoice in series B") << QStringList { "fatura", "5000", "--seri", "B" } << "B 5000"
                                             << "POĞAÇA"
                                             << "SİMİT";
        // The --seri option may come before the number.
        QTest::newRow("series given first") << QStringList { "fatura", "--seri", "B", "5000" } << "B 5000"
                                            << "POĞAÇA"
                                            << "SİMİT";
        // A number used in only one series needs no --seri.
        QTest::newRow("a number of one series") << QStringList { "fatura", "5001" } << "A 5001"
                                                << "AÇMA"
                                                << "POĞAÇA";
        QTest::newRow("its series given too") << QStringList { "fatura", "5001", "--seri", "A" } << "A 5001"
                                              << "AÇMA"
                                              << "POĞAÇA";
        QTest::newRow("waybill in series A") << QStringList { "irsaliye", "7000", "--seri", "A" } << "A 7000"
                                             << "POĞAÇA"
                                             << "KURU PASTA";
        QTest::newRow("waybill in series B") << QStringList { "irsaliye", "7000", "--seri", "B" } << "B 7000"
                                             << "KURU PASTA"
                                             << "POĞAÇA";
    }
    void printFindsTheDocumentByItsNumber()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QFETCH(QString, product);
        QFETCH(QString, missing);
        folderWithDocuments();
        const QString pdf = m_dir->filePath(QStringLiteral("belge.pdf"));
        // The output file is always the last argument, after any options in args.
        const Run r = run(QStringList { QStringLiteral("print") } + args + QStringList { pdf });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString text = pdfText(pdf);
        // The number may follow the label after any amount of whitespace. The expected text is
        // escaped so it matches literally.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Seri / No\\s+") + QRegularExpression::escape(shown))),
            qPrintable(text));
        QVERIFY2(text.contains(product), qPrintable(text));
        QVERIFY2(!text.contains(missing), qPrintable(text));
    }

    void printRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such invoice") << QStringList { "print", "fatura", "999", "a.pdf" }
                                         << QStringLiteral("Fatura bulunamadı: 999");
        // 5001 is an invoice number only, so no waybill is found under it.
        QTest::newRow("no such waybill") << QStringList { "print", "irsaliye", "5001", "a.pdf" }
                                         << QStringLiteral("İrsaliye bulunamadı: 5001");
        // The internal ID of invoice A 5000 is no invoice's number.
        QTest::newRow("the internal ID") << QStringList { "print", "fatura", "INVOICE_ID", "a.pdf" }
                                         << QStringLiteral("Fatura bulunamadı: INVOICE_ID");
        // When a number is shared, the message lists every series that has it and asks for --seri.
        QTest::newRow("shared invoice number") << QStringList { "print", "fatura", "5000", "a.pdf" }
                                               << QStringLiteral("5000 numaralı birden çok fatura var (seriler: A, B); "
                                                                 "--seri ile birini seçin.");
        QTest::newRow("shared waybill number") << QStringList { "print", "irsaliye", "7000",
            "a.pdf" } << QStringLiteral("7000 numaralı birden çok irsaliye var (seriler: A, B)");
        // A series that lacks the number gets a message listing the series that do have it.
        QTest::newRow("number not in that series") << QStringList { "print", "fatura", "5001", "a.pdf", "--seri", "B" }
                                                   << QStringLiteral("Fatura bulunamadı: seri B, no 5001. "
                                                                     "Bu numara şu serilerde var: A");
        QTest::newRow("no such series") << QStringList { "print", "fatura", "5000", "a.pdf", "--seri", "C" }
                                        << QStringLiteral("Bu numara şu serilerde var: A, B");
        QTest::newRow("no such company") << QStringList { "print", "fatura", "5001", "a.pdf", "--company", "YOK" }
                                         << QStringLiteral("Şirket bulunamadı: YOK");
        QTest::newRow("unknown file type") << QStringList { "print", "irsaliye", "7000", "a.doc", "--seri", "A" }
                                           << QStringLiteral("Bu dosya türüne yazılamaz");
        // NO_TEMPLATE is a marker, not a program argument. printRefusals takes it out of args and
        // deletes the waybill template.
        QTest::newRow("template removed") << QStringList { "print", "irsaliye", "7000", "a.pdf", "--seri", "A",
            "NO_TEMPLATE" } << QStringLiteral("Rapor şablonu yok");
    }

    void printRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const int invoice = folderWithDocuments();
        // The internal ID must differ from the printed numbers, or the "internal ID" row would
        // find a real invoice.
        QVERIFY(invoice != 5000 && invoice != 5001);
        // removeAll returns how many items it removed, so the template is deleted only for the row
        // that carries the marker.
        if (args.removeAll(QStringLiteral("NO_TEMPLATE")))
            QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("bin/Rapor/Irsaliye_Text.fr3"))));
        args.replaceInStrings(QStringLiteral("INVOICE_ID"), QString::number(invoice));
        message.replace(QStringLiteral("INVOICE_ID"), QString::number(invoice));
        const Run r = run(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // No refusal may leave an output file. The relative names land in m_dir because run() sets
        // it as the working directory.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("a.pdf"))));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("a.doc"))));
    }

    // A scheduled job's backup and a restore as a new company, without a desktop.
    void backupAndRestore()
    {
        const QString folder = m_dir->filePath(QStringLiteral("veri"));
        // The password comes through the environment, so init prints none.
        QCOMPARE(run({ "init", folder, "--demo" }, {}, QStringLiteral("gizli-1")).exitCode, 0);
        const QString out = m_dir->filePath(QStringLiteral("yedek"));

        // With only a folder given, the backup is made for FIRMA1. Standard output holds the
        // backup file's path, named after the company code with the .kvyedek extension.
        const Run first = run({ "backup", out });
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QString file = first.out.trimmed();
        QVERIFY2(QFileInfo(file).fileName().startsWith(QStringLiteral("FIRMA1_")), qPrintable(file));
        QVERIFY(file.endsWith(QStringLiteral(".kvyedek")));
        QVERIFY(QFileInfo::exists(file));

        // With --keep 1, the new backup's path is the first output line, and the older file is
        // reported as deleted. Afterwards only the new file is left in the folder.
        const Run second = run({ "backup", out, "--company", "FIRMA1", "--keep", "1" });
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QVERIFY2(second.out.contains(QStringLiteral("Eski yedek silindi: %1").arg(QFileInfo(file).fileName())),
            qPrintable(second.out));
        const QString kept = second.out.section(u'\n', 0, 0).trimmed();
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList { QFileInfo(kept).fileName() });

        // Without --code, the restore takes a new code, FIRMA1_2, because FIRMA1 is already in
        // use. With --code ŞUBE it uses that code. With a code that is taken, FIRMA1, it is
        // refused.
        const Run restored = run({ "restore", kept });
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
        QVERIFY2(restored.out.startsWith(QStringLiteral("Yeni firma: FIRMA1_2 (Firmam)")), qPrintable(restored.out));
        const Run named = run({ "restore", kept, "--code", "ŞUBE" });
        QVERIFY2(named.exitCode == 0, qPrintable(named.err));
        QVERIFY2(named.out.startsWith(QStringLiteral("Yeni firma: ŞUBE")), qPrintable(named.out));

        const Run taken = run({ "restore", kept, "--code", "FIRMA1" });
        QCOMPARE(taken.exitCode, 1);
        QVERIFY2(taken.err.contains(QStringLiteral("zaten kullanılıyor")), qPrintable(taken.err));
        const Run unknown = run({ "backup", out, "--company", "YOK" });
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.err.contains(QStringLiteral("bu kodla bir firma yok")), qPrintable(unknown.err));
        // --keep 0 is a usage error (status 2), and no backup is made: the folder still holds one
        // file.
        const Run keepNone = run({ "backup", out, "--keep", "0" });
        QCOMPARE(keepNone.exitCode, 2);
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);

        // A file with the backup extension but 2048 bytes of filler is refused for its content.
        QFile noise(m_dir->filePath(QStringLiteral("gurultu.kvyedek")));
        QVERIFY(noise.open(QIODevice::WriteOnly));
        noise.write(QByteArray(2048, 'k'));
        noise.close();
        const Run refused = run({ "restore", noise.fileName() });
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("yedeği değil")), qPrintable(refused.err));
    }

    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        // Every row must end with status 2 and the usage text. Several rows name "x" as a folder
        // or output file, and it must never be created.
        QTest::newRow("nothing") << QStringList {};
        QTest::newRow("unknown command") << QStringList { "yap" };
        QTest::newRow("init without folder") << QStringList { "init" };
        QTest::newRow("option without value") << QStringList { "init", "x", "--user" };
        QTest::newRow("unknown option") << QStringList { "init", "x", "--renk", "mavi" };
        QTest::newRow("words without amount") << QStringList { "words" };
        QTest::newRow("print without file") << QStringList { "print", "fatura", "1" };
        QTest::newRow("print of another kind") << QStringList { "print", "teklif", "1", "x" };
        QTest::newRow("print of no number") << QStringList { "print", "fatura", "bir", "x" };
        QTest::newRow("upgrade without folder") << QStringList { "upgrade" };
        QTest::newRow("upgrade of two folders") << QStringList { "upgrade", "a", "b" };
        QTest::newRow("series without a value") << QStringList { "print", "fatura", "1", "x", "--seri" };
        QTest::newRow("backup without folder") << QStringList { "backup" };
        QTest::newRow("backup into two folders") << QStringList { "backup", "x", "y" };
        QTest::newRow("backup with an unknown option") << QStringList { "backup", "x", "--hepsi" };
        QTest::newRow("restore without file") << QStringList { "restore" };
        QTest::newRow("restore with code without a value") << QStringList { "restore", "x", "--code" };
    }
    void badCommandLines()
    {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QStringLiteral("Kullanım")));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("x"))));
    }
};

// The test_cli.moc include after this line is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestCli)
#include "test_cli.moc"
