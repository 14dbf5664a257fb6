/*
 * Runs the program's login, companies form and command-line tool against a Firebird server started
 * privately for this run. The data folder is made on the server's side, and the desktop's settings
 * name it through the server's address. initTestCase starts one server that every test shares.
 * init builds a fresh temporary tree for each test: a server-side program folder whose copy of the
 * tool creates a demo data folder, and a desktop program folder whose Db_Ayar.ini points at that
 * folder through the server. Helpers open their own connections to read rows, while the program
 * reaches the databases through ProgramModules; its messages are captured by a responder that
 * records them and answers Ok.
 */
#include "admin/frm_firma_tanimlari.h"
#include "app/frm_anaform.h"
#include "app/frm_giris.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "data/frm_datamodule_firma.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "printing/frm_datamodule_rapor.h"
#include "tests/app/app_fixture.h"
#include "tests/support/firebird_server.h"
#include "ui/message_service.h"
#include "ui/vertical_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// An office on a Firebird server, set up as the README says: the data folder made with
// korvan-cli on the server's machine, each desktop's Ayarlar/Db_Ayar.ini naming it
// "server:/path". The login, the companies form and the command line then work through the
// server (a private one on a loopback port).
class TestServerMode : public QObject {
    Q_OBJECT

private:
    // Shared by every test in this class: started once in initTestCase and destroyed in
    // cleanupTestCase.
    std::unique_ptr<FirebirdServer> m_server;
    // Recreated by init for each test; resetting it in cleanup deletes the data folder and both
    // program folders along with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A path local to the server's machine; onServer turns it into the address the desktop uses.
    QString m_data; // the data folder, by its path on the server's machine
    QString m_desktop; // a desktop's program folder, with korvan-cli beside its Ayarlar/
    // Filled by the responder set in init, in the order the program showed the messages; cleared
    // for each test.
    QList<MessageService::Message> m_messages;
    // Created only after AppPaths points at the desktop's folder, and rebuilt for every test.
    std::unique_ptr<ProgramModules> m_modules;
    // A fixed time handed to the companies form through setClock, so whatever the form derives
    // from the time is the same on every run.
    QDateTime m_now = QDateTime(QDate(2016, 3, 4), QTime(9, 5, 7));

    // The result of one command-line run: the exit code and both output streams, decoded as UTF-8.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    // korvan-cli of the given program folder, as a user runs it there.
    Run cli(const QString& programFolder, const QStringList& args) const
    {
        QProcess p;
        // The working directory is the temporary root, not the program folder itself.
        p.setWorkingDirectory(m_dir->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME points into the temporary tree and XDG_CONFIG_HOME is dropped, so the tool cannot
        // read or write the per-user settings of whoever runs the tests.
        env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
        p.start(programFolder + QStringLiteral("/korvan-cli"), args);
        // Waits up to two minutes. A hang returns exit code -1 with "timed out" as the error text,
        // which fails any exit-code check.
        if (!p.waitForFinished(120000))
            return { -1, {}, QStringLiteral("timed out") };
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()) };
    }

    // A portable copy: its settings in the Ayarlar/ beside it.
    bool installCli(const QString& programFolder) const
    {
        // QFile::copy does not overwrite an existing file, so this returns false if the tool is
        // already there; each init starts in a new temporary directory.
        return QDir().mkpath(programFolder + QStringLiteral("/Ayarlar"))
            && QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/korvan-cli"),
                programFolder + QStringLiteral("/korvan-cli"));
    }

    // Db_Ayar.ini of a desktop, as the office writes it.
    bool pointDesktopAt(const QString& folder, const QString& password) const
    {
        // Ayarlar is made first so the ini file has a folder to be saved in.
        QDir().mkpath(m_desktop + QStringLiteral("/Ayarlar"));
        IniFile ini(m_desktop + QStringLiteral("/Ayarlar/Db_Ayar.ini"));
        const QString section = QStringLiteral("DB_YOL");
        // Holds the server-address form of the data folder, or, in one login case, an address
        // whose port nobody answers.
        ini.setValue(section, QStringLiteral("Veri Tabanı Yol"), folder);
        ini.setValue(section, QStringLiteral("Kullanıcı"), m_server->user());
        // Only this password and the folder value are changed to make a login fail; the user name
        // always comes from the server.
        ini.setValue(section, QStringLiteral("Şifre"), password);
        // Holding the password, it is readable by its owner alone.
        return ini.save(nullptr, true);
    }

    // connect and the desktop settings both use this, so they reach the databases through the
    // server rather than by opening the files directly.
    QString onServer(const QString& path) const { return m_server->address(path); }

    // A connection owned by the test and separate from the program's modules, using the server's
    // credentials; the caller owns it.
    std::unique_ptr<Connection> connect(const QString& path) const
    {
        auto c = std::make_unique<Connection>();
        c->setCredentials(m_server->user(), m_server->password());
        c->open(onServer(path));
        return c;
    }

    // Opens a fresh connection and transaction, collects the first column of every row, then
    // commits. Running on its own connection keeps it apart from any transaction the program holds
    // open.
    QStringList committed(const QString& path, const QString& sql) const
    {
        auto c = connect(path);
        Transaction t(c.get());
        Statement s(c.get(), &t);
        s.setSql(sql);
        s.open();
        QStringList out;
        while (s.fetch())
            out << s.value(0).toString().trimmed();
        s.close();
        t.commit();
        return out;
    }

    QString companyFile(const QString& code) const
    {
        // Works in two steps: the directory database maps the company code to its DATA_YOL, then
        // VeriKlasoru turns that into the file's path inside the local data folder.
        const QString dataYol = committed(VeriKlasoru::directoryDatabase(m_data),
            QStringLiteral("SELECT DATA_YOL FROM FIRMA_TANIM WHERE FIRMA_KODU = '%1'").arg(code))
                                    .value(0);
        return VeriKlasoru::companyDatabase(m_data, dataYol);
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty, so callers can compare a file's bytes
        // before and after without checking first whether it exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The login of this desktop, OK pressed with the given company.
    std::unique_ptr<TFrm_Giris> logIn(const QString& company)
    {
        // Built on this test's company module, so a successful login leaves that module connected,
        // and the tests inspect it afterwards.
        auto login = std::make_unique<TFrm_Giris>(m_modules->company);
        login->show();
        // show() comes first because the form fills its company list, and reports any connection
        // failure, when it is shown.
        login->companyBox()->setCurrentText(company);
        login->userEdit()->setText(QStringLiteral("AHMET"));
        login->passwordEdit()->setText(QStringLiteral("Gizli1"));
        login->rememberBox()->setChecked(false);
        // Presses OK; any failure reaches the test as a recorded message in m_messages.
        login->logIn();
        return login;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends QStandardPaths locations to test-only folders, so the user's own
        // configuration is left alone.
        QStandardPaths::setTestModeEnabled(true);
        m_server = std::make_unique<FirebirdServer>();
        // A failure here stops the whole run and shows the server's error text.
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // On the server's machine: the data folder made by its local path.
        const QString serverProgram = m_dir->filePath(QStringLiteral("sunucu"));
        // The server-side copy of the tool is made first, because the data folder has to be
        // created by its local path on the server's machine.
        QVERIFY(installCli(serverProgram));
        m_data = m_dir->filePath(QStringLiteral("veri"));
        // Creates a demo data folder with company KV and one user. The demo data supply the four
        // customers that later checks count.
        const Run r = cli(serverProgram,
            { QStringLiteral("init"), m_data, QStringLiteral("--demo"), QStringLiteral("--code"), QStringLiteral("KV"),
                QStringLiteral("--user"), QStringLiteral("AHMET"), QStringLiteral("--password"),
                QStringLiteral("Gizli1") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A desktop: its settings name the folder on the server.
        m_desktop = m_dir->filePath(QStringLiteral("masa"));
        QVERIFY(installCli(m_desktop));
        // The desktop names the folder by its server address and stores the server's password, as
        // the office's own setup writes it.
        QVERIFY(pointDesktopAt(onServer(m_data), m_server->password()));
        // This setting is global to the process: the program's modules and
        // AppPaths::dbSettingsFile now resolve to the desktop's folder until cleanup resets it.
        AppPaths::setProgramFolder(m_desktop);
        m_messages.clear();
        m_modules = std::make_unique<ProgramModules>();
        // Every message the program shows is recorded and answered Ok, so no dialog blocks the
        // test.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m;
            return MessageService::Answer::Ok;
        });
    }
    void cleanup()
    {
        // Undoes init in reverse order: the responder first, then the modules, then the global
        // folders, and the temporary tree last, once nothing uses its files.
        MessageService::setResponder(nullptr);
        m_modules.reset();
        AppPaths::setProgramFolder(QString());
        // A successful login sets the current data folder; it must not carry over into the next
        // test.
        VeriKlasoru::setCurrent(QString());
        m_dir.reset();
    }

    void loginThroughTheServer_data()
    {
        QTest::addColumn<QString>("settings"); // what is wrong in the desktop's Db_Ayar.ini
        QTest::addColumn<QString>("message"); // the start of what the login shows; empty: none
        QTest::addColumn<QString>("engine"); // some of the engine's words shown with it
        // An empty message column means the login must succeed without showing any message.
        QTest::newRow("as the office writes it") << ""
                                                 << ""
                                                 << "";
        QTest::newRow("wrong database password") << "password"
                                                 << "Veri tabanına bağlanılamadı"
                                                 << "Your user name and password are not defined";
        // The folder address uses a port where nothing listens, so the client's network request
        // cannot complete.
        QTest::newRow("no server there") << "port"
                                         << "Veri tabanına bağlanılamadı"
                                         << "Unable to complete network request";
    }
    void loginThroughTheServer()
    {
        QFETCH(QString, settings);
        QFETCH(QString, message);
        QFETCH(QString, engine);
        // Keeps the right folder but adds one character to the password.
        if (settings == u"password")
            QVERIFY(pointDesktopAt(onServer(m_data), m_server->password() + QStringLiteral("x")));
        // A port held here without listening: nobody answers there.
        std::optional<SilentPort> silent;
        if (settings == u"port") {
            // The optional keeps the port held until the function returns, so it stays unanswered
            // for the whole login.
            silent.emplace();
            QVERIFY(silent->port() > 0);
            QVERIFY(pointDesktopAt(
                QStringLiteral("127.0.0.1/%1:%2").arg(silent->port()).arg(m_data), m_server->password()));
        }
        // Another desktop already works on the company: the embedded engine would refuse the
        // second one, the server takes both.
        auto other = connect(companyFile(QStringLiteral("KV")));

        const auto login = logIn(QStringLiteral("KV"));
        if (!message.isEmpty()) {
            // Shown when the form shows; OK then stops at its first step with an error too.
            QCOMPARE(m_messages.size(), 2);
            QVERIFY2(m_messages[0].text.startsWith(message), qPrintable(m_messages[0].text));
            QVERIFY2(m_messages[0].text.contains(engine), qPrintable(m_messages[0].text));
            // The directory as the desktop's settings name it.
            const QString named = VeriKlasoru::directoryDatabase(DbAyar::read(AppPaths::dbSettingsFile()).veriYolu);
            QVERIFY2(m_messages[0].text.contains(named), qPrintable(m_messages[0].text));
            // No companies are listed and no main window opens: the failed login stops before
            // opening anything.
            QCOMPARE(login->companyBox()->count(), 0);
            QVERIFY(!mainWindow());
            return;
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QCOMPARE(login->companyBox()->itemText(0), QStringLiteral("KV"));
        QVERIFY(mainWindow());
        // After login, the program's current folder is the server address, not the local path.
        QCOMPARE(VeriKlasoru::current(), onServer(m_data));
        QVERIFY(m_modules->company.data().Database->isRemote());
        QCOMPARE(m_modules->company.data().Database->databaseName(), onServer(companyFile(QStringLiteral("KV"))));
        Transaction t(other.get());
        // MON$SYSTEM_FLAG = 0 counts only user attachments. Here that means the test's other
        // connection plus the program's company connection, 2 in all.
        QCOMPARE(Statement::singleValue(
                     other.get(), &t, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"))
                     .toInt(),
            2);
        // The company's data come through it: the demo customers in the invoice form's list.
        m_modules->company.data().Tbl_Cari_Left->open();
        // The four demo customers, read through the company module's server connection.
        QCOMPARE(m_modules->company.data().Tbl_Cari_Left->recordCount(), 4);
    }

    void initRefusesAFolderNamedOnAServer()
    {
        // The server program folder has its own Ayarlar. Its Db_Ayar.ini is read before the run
        // and compared afterwards, to show that the refused init wrote nothing.
        const QString serverProgram = m_dir->filePath(QStringLiteral("sunucu"));
        const QString target = m_dir->filePath(QStringLiteral("yeni"));
        const QString settingsBefore
            = QString::fromUtf8(bytesOf(serverProgram + QStringLiteral("/Ayarlar/Db_Ayar.ini")));
        // init is given a server address instead of a local path and must refuse it with exit code
        // 1.
        const Run r = cli(serverProgram,
            { QStringLiteral("init"), onServer(target), QStringLiteral("--password"), QStringLiteral("x") });
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Veri klasörü bu bilgisayarda olmalı: ") + onServer(target)),
            qPrintable(r.err));
        // The error also shows the settings line a desktop should use instead.
        QVERIFY2(r.err.contains(QStringLiteral("Veri Tabanı Yol=sunucu:/yol")), qPrintable(r.err));
        // Nothing made, neither at the path nor under a folder named like the server.
        QVERIFY(!QFileInfo::exists(target));
        // The host part of the address must not have been taken as a relative folder name under
        // the working directory, which is the temporary root.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("127.0.0.1"))));
        QCOMPARE(QString::fromUtf8(bytesOf(serverProgram + QStringLiteral("/Ayarlar/Db_Ayar.ini"))), settingsBefore);
    }

    void addingACompanyOnAServerFolder_data()
    {
        QTest::addColumn<QString>("inTheWay"); // what keeps the copy from being made
        QTest::addColumn<QString>("why"); // in the message shown
        // Empty means nothing is in the way: the server creates the company file and the save goes
        // through.
        QTest::newRow("copied by the server") << ""
                                              << "";
        QTest::newRow("a database of that name") << "database"
                                                 << "zaten var; üzerine yazılmadı";
        QTest::newRow("a file of that name") << "file"
                                             << "File exists";
        QTest::newRow("template missing") << "template"
                                          << "No such file or directory";
    }
    void addingACompanyOnAServerFolder()
    {
        QFETCH(QString, inTheWay);
        QFETCH(QString, why);
        const QString directory = VeriKlasoru::directoryDatabase(m_data);
        // The file the new company is expected to get, inside the data folder next to the
        // directory database.
        const QString target = VeriKlasoru::companyDatabase(m_data, QStringLiteral("2016_09_05_07"));
        // A copy of KV's own database, already holding its four customers, sits at that name.
        if (inTheWay == u"database")
            QVERIFY(QFile::copy(companyFile(QStringLiteral("KV")), target));
        else if (inTheWay == u"file") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A plain text file, not a database, sits at that name.
            f.write("bir not, veri tabanı değil\n");
        } else if (inTheWay == u"template")
            QVERIFY(QFile::remove(VeriKlasoru::templateDatabase(m_data)));
        // The bytes of whatever is at the target now, or empty if nothing is there, kept for the
        // unchanged check below.
        const QByteArray before = bytesOf(target);

        // No login has run in this test, so the directory module is opened through the server
        // here.
        m_modules->directory.IBDatabase->setCredentials(m_server->user(), m_server->password());
        m_modules->directory.IBDatabase->open(onServer(directory));
        TFrm_Firma_Tanimlari form(m_modules->directory);
        // Pins the form's clock to m_now, so the name it gives the new company file is the same on
        // every run.
        form.setClock([this] { return m_now; });
        form.show();
        // The form reports the data folder as the server address it read from the desktop
        // settings.
        QCOMPARE(form.dataFolder(), onServer(m_data));
        form.addCompany();
        auto* code = qobject_cast<QLineEdit*>(form.detail()->editor(QStringLiteral("FIRMA_KODU")));
        QVERIFY(code);
        code->setText(QStringLiteral("ŞUBE2"));
        // Saving should create the company file as well as the directory row; a problem arrives as
        // exactly one warning message.
        form.save();

        if (!inTheWay.isEmpty()) {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("Şirketin veri tabanı oluşturulamadı")),
                qPrintable(m_messages[0].text));
            QVERIFY2(
                m_messages[0].text.contains(QStringLiteral("Şirket kaydedilmedi.")), qPrintable(m_messages[0].text));
            QVERIFY2(m_messages[0].text.contains(why), qPrintable(m_messages[0].text));
            QCOMPARE(m_messages[0].icon, MessageService::Icon::Warning);
            // Not saved, and what was in the way is as it was.
            QCOMPARE(form.mode(), RecordPagesForm::Mode::Add);
            QCOMPARE(committed(directory, QStringLiteral("SELECT FIRMA_KODU FROM FIRMA_TANIM")), QStringList { "KV" });
            // Only the template case leaves nothing at the target; in the other two cases, what
            // was put there remains.
            QCOMPARE(QFileInfo::exists(target), inTheWay != u"template");
            if (inTheWay == u"database")
                QCOMPARE(committed(target, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")), QStringList { "4" });
            else
                QCOMPARE(bytesOf(target), before);
            return;
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        // Rows come in ID order: KV keeps its file's base name as DATA_YOL, and the new company
        // gets the name the form chose.
        QCOMPARE(
            committed(directory, QStringLiteral("SELECT FIRMA_KODU || '|' || DATA_YOL FROM FIRMA_TANIM ORDER BY ID")),
            (QStringList { QStringLiteral("KV|") + QFileInfo(companyFile(QStringLiteral("KV"))).completeBaseName(),
                QStringLiteral("ŞUBE2|2016_09_05_07") }));
        QVERIFY(QFileInfo::exists(target));
        // A company database like the template: the schema's version, no customers.
        {
            auto c = connect(target);
            // The new file carries the company schema version, just like the template.
            QCOMPARE(Schema::version(*c), Schema::companyVersion);
        }
        QCOMPARE(committed(target, QStringLiteral("SELECT COUNT(*) FROM CARI_KART")), QStringList { "0" });
        // And the login opens it through the server.
        const auto login = logIn(QStringLiteral("ŞUBE2"));
        QVERIFY2(mainWindow(), qPrintable(m_messages.value(0).text));
        QCOMPARE(m_modules->company.data().Database->databaseName(), onServer(target));
    }

    void commandLinePrintsFromAServerFolder()
    {
        // The waybill is written straight into KV's database over the test's own connection and
        // committed before the tool runs, so the printing process can see it.
        const QString company = companyFile(QStringLiteral("KV"));
        int waybill = 0;
        {
            auto c = connect(company);
            Transaction t(c.get());
            // The header ID is taken from the generator, so the new header does not collide with
            // the demo waybills.
            waybill = Statement::singleValue(
                c.get(), &t, QStringLiteral("SELECT NEXT VALUE FOR GEN_IRSALIYE_UST_ID FROM RDB$DATABASE"))
                          .toInt();
            // A header for customer 1, then one line under it for 30 units of product 2.
            t.executeImmediate(
                QStringLiteral("INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (%1, 1)").arg(waybill));
            t.executeImmediate(QStringLiteral("INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID, MIKTAR) "
                                              "VALUES (NEXT VALUE FOR GEN_IRSALIYE_ALT_ID, %1, 2, 30)")
                                   .arg(waybill));
            t.commit();
        }
        // The report definition is copied into the desktop folder's Rapor folder for the print
        // command to use.
        QVERIFY(QDir().mkpath(m_desktop + QStringLiteral("/Rapor")));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/Rapor/Irsaliye_Text.fr3"),
            m_desktop + QStringLiteral("/Rapor/Irsaliye_Text.fr3")));
        const QString pdf = m_dir->filePath(QStringLiteral("irsaliye.pdf"));
        // Runs the desktop folder's tool, whose settings reach the data through the server. On
        // success it prints the PDF path on standard output.
        const Run r
            = cli(m_desktop, { QStringLiteral("print"), QStringLiteral("irsaliye"), QString::number(waybill), pdf });
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), pdf);
        QProcess text;
        // pdftotext with -layout writes the PDF's text to standard output ("-") and keeps the line
        // layout, so names stay whole.
        text.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // The demo's first customer and the line's product, read through the server.
        QVERIFY2(printed.contains(QStringLiteral("ÇAĞLAR LOKANTASI")) && printed.contains(QStringLiteral("SİMİT")),
            qPrintable(printed));
    }
};

QTEST_MAIN(TestServerMode)
#include "test_server_mode.moc"
