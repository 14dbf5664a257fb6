/*
 * Tests FirstStart::check, which decides from Db_Ayar.ini whether TFrm_Ilk_Acilis must come before
 * the login. It also runs that window's three routes: a new data folder, an existing one (local or
 * through a Firebird server) and a restore from a backup. initTestCase turns on QStandardPaths
 * test mode and points HOME at a temporary folder once. Before each test, init gives it a fresh
 * temporary folder whose bin is the program folder, responders that record messages and file
 * requests, and new ProgramModules. Each route is checked against the settings file, the files on
 * disk and, where accepted, a real login on the result.
 */
#include "app/frm_giris.h"
#include "app/frm_ilk_acilis.h"
#include "backup/backup.h"
#include "data/first_start.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/app/app_fixture.h"
#include "tests/support/firebird_server.h"
#include "ui/as_typed_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <optional>

using Route = TFrm_Ilk_Acilis::Route;
using FirstStart::Reason;

// The window before the login: when it is needed, and its routes run for real (data folders
// made in a temporary folder, Db_Ayar.ini and Acilis.ini of a program folder of the test's own,
// the login afterwards on what the route left).
class TestFirstStart : public QObject {
    Q_OBJECT

private:
    // Serves as HOME for the whole run; the window's default new folder lies under it, as
    // windowStartsOnTheLikelyRoute checks.
    QTemporaryDir m_home;
    // Replaced for each test; naming bin beneath it the program folder does not create bin, as
    // cancelLeavesNothing relies on.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Made per test and reset first in cleanup, so its windows and databases are gone before m_dir
    // is removed.
    std::unique_ptr<ProgramModules> m_modules;
    // Created on first use and kept until cleanupTestCase, so the server is started at most once
    // per run.
    std::unique_ptr<FirebirdServer> m_server;
    QList<MessageService::Message> m_messages;
    QList<MessageService::FileRequest> m_fileRequests;
    // Returned by the file responder; empty means the dialog was cancelled.
    QString m_fileAnswer;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString settingsFile() const { return AppPaths::dbSettingsFile(); }

    // Creates the settings folder first because the program folder under m_dir does not exist yet;
    // the text is written as UTF-8.
    void writeSettings(const QString& text) const
    {
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile f(settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // A missing or unreadable file yields an empty array, so the byte comparisons also cover
    // absence.
    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A data folder as korvan-cli init makes one: company KV, user AHMET / Gizli1.
    QString makeDataFolder(const QString& name, bool demo = false) const
    {
        InitOptions o;
        o.folder = path(name);
        o.companyCode = QStringLiteral("KV");
        o.user = QStringLiteral("AHMET");
        o.password = QStringLiteral("Gizli1");
        o.demo = demo;
        initDataFolder(o, DbAyar());
        return o.folder;
    }

    QString settingsFolderValue() const { return DbAyar::read(settingsFile()).veriYolu; }

    // The login on what Db_Ayar.ini and Acilis.ini now say, OK pressed; the main window it opened.
    TFRMANAFORM* logIn(const QString& user, const QString& password)
    {
        TFrm_Giris login(m_modules->company);
        login.show();
        login.companyBox()->setCurrentIndex(0);
        login.userEdit()->setText(user);
        login.passwordEdit()->setText(password);
        login.logIn();
        return mainWindow();
    }

    int customers() const
    {
        // Counts Tbl_Cari_Left records on the logged-in company: 4 after sample data and 0
        // otherwise in these tests.
        m_modules->company.data().Tbl_Cari_Left->open();
        return m_modules->company.data().Tbl_Cari_Left->recordCount();
    }

    // Builds the check for a machine with no folder chosen, without reading any file.
    static FirstStart::Check noFolder()
    {
        FirstStart::Check c;
        c.reason = Reason::NoFolderChosen;
        c.sentence = QStringLiteral("Henüz bir veri klasörü seçilmemiş.");
        return c;
    }

    void fillNewFolder(TFrm_Ilk_Acilis& w, const QString& folder, const QString& user, const QString& password,
        const QString& repeat) const
    {
        w.newFolderEdit()->setText(folder);
        w.userEdit()->setText(user);
        w.passwordEdit()->setText(password);
        w.repeatEdit()->setText(repeat);
    }

    // A private server, started by the first test that needs it.
    FirebirdServer* server()
    {
        // A failed start only gives a warning; m_server stays set, so later calls return null
        // without trying again.
        if (!m_server) {
            m_server = std::make_unique<FirebirdServer>();
            if (!m_server->start())
                qWarning("%s", qPrintable(m_server->errorString()));
        }
        return m_server->isRunning() ? m_server.get() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The user's own folders (the default data folder, the key of the remembered login)
        // lie in a folder of the test's own.
        QVERIFY(m_home.isValid());
        // Set before any test so the defaults that come from the home folder land inside m_home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Db_Ayar.ini and the remembered login resolve under this folder for the test.
        AppPaths::setProgramFolder(path(QStringLiteral("bin")));
        m_messages.clear();
        m_fileRequests.clear();
        m_fileAnswer.clear();
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m;
            // Answers every message with Ok and keeps it for the test to inspect.
            return MessageService::Answer::Ok;
        });
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_fileRequests << r;
            return m_fileAnswer;
        });
        m_modules = std::make_unique<ProgramModules>();
    }
    void cleanup()
    {
        // Order matters: the modules close their windows and databases before the restorer,
        // responders, program folder and current data folder are cleared and m_dir deletes the
        // files.
        m_modules.reset();
        // Clearing the restorer leaves the Restore route disabled for the next test, which
        // windowStartsOnTheLikelyRoute expects.
        TFrm_Ilk_Acilis::setRestorer(nullptr);
        MessageService::setResponder(nullptr);
        MessageService::setFileResponder(nullptr);
        AppPaths::setProgramFolder(QString());
        VeriKlasoru::setCurrent(QString());
        m_dir.reset();
    }

    void whenTheWindowIsNeeded_data()
    {
        QTest::addColumn<QString>("settings"); // Db_Ayar.ini; "-": no file
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("sentence"); // %1: the folder
        const QString none = QStringLiteral("Henüz bir veri klasörü seçilmemiş.");
        QTest::newRow("no settings file") << "-" << int(Reason::NoFolderChosen) << none;
        QTest::newRow("no folder key") << "[DB_YOL]\nKullanıcı=SYSDBA\n" << int(Reason::NoFolderChosen) << none;
        // A key holding only spaces counts as no folder.
        QTest::newRow("empty folder key") << "[DB_YOL]\nVeri Tabanı Yol=  \n" << int(Reason::NoFolderChosen) << none;
        QTest::newRow("folder gone") << "[DB_YOL]\nVeri Tabanı Yol=%1/yok\n"
                                     << int(Reason::FolderMissing) << "Veri klasörü \"%1/yok\" bulunamadı.";
        QTest::newRow("folder without directory")
            << "[DB_YOL]\nVeri Tabanı Yol=%1/bos\n"
            << int(Reason::NoDirectory) << "Veri klasöründe \"%1/bos\" şirket dizini (FIRMA.FDB) bulunamadı.";
        QTest::newRow("a data folder") << "[DB_YOL]\nVeri Tabanı Yol=%1/veri\n" << int(Reason::None) << "";
    }
    void whenTheWindowIsNeeded()
    {
        QFETCH(QString, settings);
        QFETCH(int, reason);
        QFETCH(QString, sentence);
        // An empty folder and a real data folder exist in every row, so the rows differ only in
        // the settings text, where %1 becomes m_dir's path.
        QVERIFY(QDir().mkpath(path(QStringLiteral("bos"))));
        makeDataFolder(QStringLiteral("veri"));
        if (settings != u"-")
            writeSettings(settings.arg(m_dir->path()));
        const FirstStart::Check c = FirstStart::check();
        QCOMPARE(int(c.reason), reason);
        QCOMPARE(c.needed(), reason != int(Reason::None));
        QCOMPARE(c.sentence, sentence.arg(m_dir->path()));
        // Only the None row goes on to log in, and it must do so without any message.
        if (reason == int(Reason::None)) {
            // The login then opens the folder as it always did.
            QVERIFY(logIn(QStringLiteral("AHMET"), QStringLiteral("Gizli1")));
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        }
    }

    void windowStartsOnTheLikelyRoute_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("no folder yet: a new one") << false;
        QTest::newRow("folder lost: choose it again") << true;
    }
    void windowStartsOnTheLikelyRoute()
    {
        QFETCH(bool, lost);
        // The lost row turns the check into a missing folder with its sentence, which the window
        // must show unchanged.
        FirstStart::Check c = noFolder();
        if (lost) {
            c.reason = Reason::FolderMissing;
            c.folder = path(QStringLiteral("yok"));
            c.sentence = QStringLiteral("Veri klasörü \"%1\" bulunamadı.").arg(c.folder);
        }
        TFrm_Ilk_Acilis w(c);
        w.show();
        QCOMPARE(w.sentenceLabel()->text(), c.sentence);
        // A missing folder opens on ExistingFolder with the old path filled in, and no folder
        // opens on NewFolder; either way the focus is on that route's button.
        QCOMPARE(w.route(), lost ? Route::ExistingFolder : Route::NewFolder);
        QCOMPARE(w.focusWidget(), w.routeButton(w.route()));
        QCOMPARE(w.existingFolderEdit()->text(), lost ? c.folder : QString());
        QCOMPARE(w.newFolderEdit()->text(), QDir::homePath() + QStringLiteral("/.qttest/share/korvan-velunta/veri"));
        QCOMPARE(w.userEdit()->text(), QStringLiteral("YONETICI"));
        QVERIFY(!w.sampleDataBox()->isChecked());
        // Sample data is offered only on the new-folder route.
        QCOMPARE(w.sampleDataBox()->isVisible(), !lost);
        QCOMPARE(w.existingFolderEdit()->isVisible(), lost);
        // Without a restore behind it the third route is shown, disabled, with the reason.
        QVERIFY(!w.routeButton(Route::Restore)->isEnabled());
        QVERIFY(!w.routeButton(Route::Restore)->toolTip().isEmpty());
        // Choosing the disabled route changes nothing.
        w.choose(Route::Restore);
        QCOMPARE(w.route(), lost ? Route::ExistingFolder : Route::NewFolder);
    }

    void newFolder_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("password"); // empty: made by the program
        QTest::newRow("empty, password typed") << false << "Gizli1";
        QTest::newRow("sample data, password typed") << true << "Çok Gizli";
        QTest::newRow("sample data, password made") << true << "";
    }
    void newFolder()
    {
        QFETCH(bool, sample);
        QFETCH(QString, password);
        // Settings the program had before keep what they hold beside the folder.
        writeSettings(QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=%1/yok\nKullanıcı=SYSDBA\n").arg(m_dir->path()));
        TFrm_Ilk_Acilis w(FirstStart::check());
        w.show();
        w.choose(Route::NewFolder);
        const QString folder = path(QStringLiteral("yeni/veri"));
        fillNewFolder(w, folder, QStringLiteral("MERVE"), password, password);
        w.sampleDataBox()->setChecked(sample);
        // Clicks OK, so these rows go through the button rather than proceed().
        QTest::mouseClick(w.okButton(), Qt::LeftButton);

        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo::exists(VeriKlasoru::directoryDatabase(folder)));
        QCOMPARE(settingsFolderValue(), folder);
        // The user name from the earlier settings survives; only the folder is replaced.
        QCOMPARE(DbAyar::read(settingsFile()).kullanici, QStringLiteral("SYSDBA"));
        QVERIFY(!FirstStart::check().needed());
        QString usedPassword = password;
        if (password.isEmpty()) {
            // The made password is shown once, with the user it belongs to.
            QCOMPARE(m_messages.size(), 1);
            const QString text = m_messages[0].text;
            QVERIFY2(text.contains(QStringLiteral("Kullanıcı: MERVE")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("yalnızca şimdi gösterilir")), qPrintable(text));
            // Reads the password back from the message: 7 is the length of the label searched for,
            // and section keeps the text up to the next line break.
            const qsizetype at = text.indexOf(QStringLiteral("Şifre: "));
            QVERIFY(at >= 0);
            usedPassword = text.mid(at + 7).section(u'\n', 0, 0);
            // A password made by the program is 12 characters long.
            QCOMPARE(usedPassword.size(), 12);
        } else {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        }

        // The login comes up filled in with the first company and user, as after korvan-cli init.
        {
            TFrm_Giris login(m_modules->company);
            login.show();
            QCOMPARE(login.companyBox()->count(), 1);
            // A company made by this route is listed as FIRMA1, with the new user and its password
            // filled in.
            QCOMPARE(login.companyBox()->currentText(), QStringLiteral("FIRMA1"));
            QCOMPARE(login.userEdit()->text(), QStringLiteral("MERVE"));
            QCOMPARE(login.passwordEdit()->text(), usedPassword);
        }
        QVERIFY(logIn(QStringLiteral("MERVE"), usedPassword));
        // Sample data gives 4 customers and an empty folder none.
        QCOMPARE(customers(), sample ? 4 : 0);
    }

    void newFolderNeverReplacesADirectory()
    {
        // A sample data folder is already in place; its directory bytes and its listing are kept
        // for comparison after the attempt.
        const QString folder = makeDataFolder(QStringLiteral("veri"), true);
        const QByteArray before = bytesOf(VeriKlasoru::directoryDatabase(folder));
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        TFrm_Ilk_Acilis w(noFolder());
        w.show();
        fillNewFolder(w, folder, QStringLiteral("YONETICI"), QStringLiteral("x"), QStringLiteral("x"));
        w.proceed();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.contains(QStringLiteral("zaten bir şirket dizini var, üzerine yazılmadı")),
            qPrintable(m_messages[0].text));
        QVERIFY(w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // The refusal touches nothing: same directory bytes and entries, and neither the settings
        // file nor the remembered login is written.
        QCOMPARE(bytesOf(VeriKlasoru::directoryDatabase(folder)), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), filesBefore);
        QVERIFY(!QFileInfo::exists(settingsFile()));
        QVERIFY(!QFileInfo::exists(AppPaths::loginSettingsFile()));
    }

    void newFolderFieldsChecked_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::newRow("passwords differ") << "veri"
                                          << "YONETICI"
                                          << "Gizli1"
                                          << "Gizli2"
                                          << "Şifre ile tekrarı aynı değil.";
        // An empty repeat counts as a mismatch.
        QTest::newRow("repeat left empty") << "veri"
                                           << "YONETICI"
                                           << "Gizli1"
                                           << ""
                                           << "Şifre ile tekrarı aynı değil.";
        // A user name of only spaces counts as none.
        QTest::newRow("no user") << "veri"
                                 << "  "
                                 << ""
                                 << ""
                                 << "İlk kullanıcının adını yazın.";
        QTest::newRow("no folder") << ""
                                   << "YONETICI"
                                   << ""
                                   << ""
                                   << "Yeni veri klasörünü yazın ya da seçin.";
    }
    void newFolderFieldsChecked()
    {
        QFETCH(QString, folder);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        TFrm_Ilk_Acilis w(noFolder());
        w.show();
        // An empty folder cell leaves the field empty; otherwise the field gets a path under m_dir
        // that is never created.
        fillNewFolder(w, folder.isEmpty() ? QString() : path(folder), user, password, repeat);
        w.proceed();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, message);
        QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
        QVERIFY(w.isVisible());
        // Each refusal is one error message with the window kept open and nothing written, neither
        // the folder nor the settings.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("veri"))));
        QVERIFY(!QFileInfo::exists(settingsFile()));
    }

    void existingFolder_data()
    {
        QTest::addColumn<QString>("typed"); // %1: the test's folder
        QTest::addColumn<QString>("message"); // empty: taken
        QTest::newRow("a data folder") << "%1/veri"
                                       << "";
        // Surrounding spaces and a trailing slash are accepted, and the saved folder is the plain
        // path, as the accepted branch compares.
        QTest::newRow("typed with a slash at the end") << "  %1/veri/ "
                                                       << "";
        QTest::newRow("a folder without directory")
            << "%1/bos"
            << "Bu klasör bir veri klasörü değil: içinde şirket dizini (FIRMA.FDB) yok.\n%1/bos";
        QTest::newRow("no such folder") << "%1/yok"
                                        << "Klasör bulunamadı: %1/yok";
        QTest::newRow("nothing typed") << ""
                                       << "Veri klasörünü yazın ya da seçin.";
    }
    void existingFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        makeDataFolder(QStringLiteral("veri"), true);
        QVERIFY(QDir().mkpath(path(QStringLiteral("bos"))));
        // The old settings point at a missing folder, so the window opens on ExistingFolder, and
        // the SYSDBA user they hold must survive.
        const QString before
            = QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=%1/eski\nKullanıcı=SYSDBA\n").arg(m_dir->path());
        writeSettings(before);
        TFrm_Ilk_Acilis w(FirstStart::check());
        w.show();
        QCOMPARE(w.route(), Route::ExistingFolder);
        w.existingFolderEdit()->setText(typed.arg(m_dir->path()));
        QTest::mouseClick(w.okButton(), Qt::LeftButton);
        if (!message.isEmpty()) {
            QCOMPARE(m_messages.size(), 1);
            QCOMPARE(m_messages[0].text, message.arg(m_dir->path()));
            QVERIFY(w.isVisible());
            // On refusal the settings file keeps its exact text.
            QCOMPARE(QString::fromUtf8(bytesOf(settingsFile())), before);
            return;
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(settingsFolderValue(), path(QStringLiteral("veri")));
        QCOMPARE(DbAyar::read(settingsFile()).kullanici, QStringLiteral("SYSDBA"));
        // The remembered login is the user's own business: an existing folder leaves it alone.
        QVERIFY(!QFileInfo::exists(AppPaths::loginSettingsFile()));
        QVERIFY(logIn(QStringLiteral("AHMET"), QStringLiteral("Gizli1")));
        // The accepted folder is the one with sample data, hence 4 customers.
        QCOMPARE(customers(), 4);
    }

    void existingFolderOnAServer_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("why");
        QTest::newRow("the office's folder") << "good" << int(Reason::None) << "";
        QTest::newRow("wrong database password")
            << "password" << int(Reason::ServerLoginRefused)
            << "sunucu Db_Ayar.ini dosyasındaki kullanıcı adını ya da şifreyi kabul etmedi";
        QTest::newRow("folder without directory")
            << "empty" << int(Reason::NoDirectoryOnServer) << "sunucuda şirket dizini (FIRMA.FDB) yok";
        QTest::newRow("nobody answers") << "port" << int(Reason::ServerUnreachable) << "sunucuya ulaşılamadı";
    }
    void existingFolderOnAServer()
    {
        QFETCH(QString, what);
        QFETCH(int, reason);
        QFETCH(QString, why);
        FirebirdServer* s = server();
        // A null server fails the test here with the reason the start gave.
        QVERIFY2(s, qPrintable(m_server->errorString()));
        const QString data = makeDataFolder(QStringLiteral("veri"), true);
        QVERIFY(QDir().mkpath(path(QStringLiteral("bos"))));
        // Takes the server's address for either the empty folder or the data folder, depending on
        // the row.
        QString folder = s->address(what == u"empty" ? path(QStringLiteral("bos")) : data);
        // A port held here without listening: nobody answers there.
        std::optional<SilentPort> silent;
        if (what == u"port") {
            silent.emplace();
            QVERIFY(silent->port() > 0);
            // Uses the host/port:path form with the silent port, so a connection is attempted and
            // nothing answers.
            folder = QStringLiteral("127.0.0.1/%1:%2").arg(silent->port()).arg(data);
        }
        // Makes a wrong password by appending one character to the server's own.
        const QString password = s->password() + (what == u"password" ? QStringLiteral("x") : QString());
        const QString before
            = QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=%1\nKullanıcı=%2\nŞifre=%3\n").arg(folder, s->user(), password);
        writeSettings(before);

        // Before the login: the settings' folder tried through the server.
        const FirstStart::Check c = FirstStart::check();
        QCOMPARE(int(c.reason), reason);
        QCOMPARE(c.folder, folder);
        // A failure is worded as the quoted folder followed by the row's reason; the good row has
        // no sentence.
        QCOMPARE(c.sentence,
            why.isEmpty() ? QString() : QStringLiteral("Veri klasörü \"%1\" açılamadı: %2.").arg(folder, why));

        // The same folder typed into the second route.
        TFrm_Ilk_Acilis w(c.needed() ? c : noFolder());
        w.show();
        w.choose(Route::ExistingFolder);
        w.existingFolderEdit()->setText(folder);
        w.proceed();
        // The settings text is the same in every row, whether the folder was refused or accepted.
        QCOMPARE(QString::fromUtf8(bytesOf(settingsFile())), before);
        if (!why.isEmpty()) {
            QCOMPARE(m_messages.size(), 1);
            // The window refuses with the same sentence the check produced.
            QCOMPARE(m_messages[0].text, c.sentence);
            QVERIFY(w.isVisible());
            return;
        }
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(logIn(QStringLiteral("AHMET"), QStringLiteral("Gizli1")));
        // The accepted folder is opened through the server, not as a local file.
        QVERIFY(m_modules->company.data().Database->isRemote());
        QCOMPARE(customers(), 4);
    }

    void browseButtonsAskThroughTheMessageService_data()
    {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("folder");
        QTest::newRow("new folder") << int(Route::NewFolder) << "btnYeniKlasorSec"
                                    << "edYeniKlasor" << true;
        QTest::newRow("existing folder") << int(Route::ExistingFolder) << "btnVarOlanSec"
                                         << "edVarOlanKlasor" << true;
        QTest::newRow("backup file") << int(Route::Restore) << "btnYedekSec"
                                     << "edYedekDosyasi" << false;
    }
    void browseButtonsAskThroughTheMessageService()
    {
        QFETCH(int, route);
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(bool, folder);
        // Installs a restorer so that the Restore route and its browse button are enabled.
        TFrm_Ilk_Acilis::setRestorer([](const QString& folder, const QString& file, const DbAyar& settings) {
            return Backup::restoreIntoNewFolder(folder, settings, file).code;
        });
        TFrm_Ilk_Acilis w(noFolder());
        w.show();
        w.choose(Route(route));
        // Finds the button and the field by object name, so renaming them breaks this test.
        auto* b = w.findChild<QPushButton*>(button);
        auto* e = w.findChild<QLineEdit*>(edit);
        QVERIFY(b && e);
        QVERIFY(b->isVisible() && e->isVisible());
        const QString kept = e->text();
        // Cancelled: the field keeps what it had.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(m_fileRequests.size(), 1);
        // The folder routes ask for a folder and the backup route for a file; none asks to save,
        // and each dialog starts in an existing directory.
        QCOMPARE(m_fileRequests[0].folder, folder);
        QCOMPARE(m_fileRequests[0].save, false);
        QVERIFY(QFileInfo(m_fileRequests[0].directory).isDir());
        QCOMPARE(e->text(), kept);
        m_fileAnswer = path(QStringLiteral("secilen"));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(e->text(), m_fileAnswer);
        QVERIFY(m_messages.isEmpty());
    }

    void keys_data()
    {
        QTest::addColumn<bool>("inField"); // else on the chosen route's button
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter on the chosen route") << false << int(Qt::Key_Return) << true;
        QTest::newRow("Enter of the keypad") << false << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter in its field") << true << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << false << int(Qt::Key_Escape) << false;
        QTest::newRow("Escape in a field") << true << int(Qt::Key_Escape) << false;
    }
    void keys()
    {
        QFETCH(bool, inField);
        QFETCH(int, key);
        QFETCH(bool, accepted);
        // Settings naming a missing folder open the window on ExistingFolder with focus on its
        // button; the typed path is a real data folder.
        const QString data = makeDataFolder(QStringLiteral("veri"));
        writeSettings(QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=%1/yok\n").arg(m_dir->path()));
        TFrm_Ilk_Acilis w(FirstStart::check());
        w.show();
        w.existingFolderEdit()->setText(data);
        QCOMPARE(w.focusWidget(), w.routeButton(Route::ExistingFolder));
        if (inField)
            w.existingFolderEdit()->setFocus();
        // The key goes to whatever has the focus: the route button, or the field when inField is
        // set.
        QTest::keyClick(w.focusWidget(), Qt::Key(key));
        QVERIFY(!w.isVisible());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(w.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Enter saves the typed folder; Escape leaves the settings naming the missing one.
        QCOMPARE(settingsFolderValue(), accepted ? data : path(QStringLiteral("yok")));
    }

    // Paths and server addresses are written as typed: those fields hold Caps Lock off while
    // they have the focus; the user's name and the passwords are not touched.
    void pathFieldsKeepTheirTextAsTyped()
    {
        TFrm_Ilk_Acilis w(FirstStart::check());
        const QList<QLineEdit*> paths { w.backupFileEdit(), w.newFolderEdit(), w.existingFolderEdit() };
        // Checks every line edit: typing as typed is installed exactly on the three path fields
        // and on no other.
        for (QLineEdit* edit : w.findChildren<QLineEdit*>())
            QVERIFY2(AsTypedField::isInstalled(edit) == paths.contains(edit), qPrintable(edit->objectName()));
        QCOMPARE(paths.size(), 3);
    }

    void cancelLeavesNothing()
    {
        TFrm_Ilk_Acilis w(FirstStart::check());
        w.show();
        QCOMPARE(w.route(), Route::NewFolder);
        // This is the default new folder under the test's HOME; cancelling must not create it.
        const QString folder = w.newFolderEdit()->text();
        fillNewFolder(w, folder, QStringLiteral("YONETICI"), QStringLiteral("x"), QStringLiteral("x"));
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(settingsFile()));
        QVERIFY(!QFileInfo::exists(AppPaths::loginSettingsFile()));
        // A cancelled window does not even create the program folder.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("bin"))));
    }

    // A machine that lost its data: a backup restored into a new folder, whose users log in with
    // the passwords they had. What is not a backup, or a folder that holds a directory, is refused
    // in Turkish and leaves the settings alone.
    void restoreRoute()
    {
        TFrm_Ilk_Acilis::setRestorer([](const QString& folder, const QString& file, const DbAyar& settings) {
            return Backup::restoreIntoNewFolder(folder, settings, file).code;
        });
        // The office's old folder, backed up.
        InitOptions o;
        o.folder = path(QStringLiteral("eski"));
        o.companyCode = QStringLiteral("KV");
        o.user = QStringLiteral("MERVE");
        o.password = QStringLiteral("Gizli1");
        o.demo = true;
        initDataFolder(o, DbAyar());
        // Makes a real backup of a sample folder and its user, written to yedek under m_dir.
        const QString backup
            = Backup::backupCompany(o.folder, DbAyar(), QStringLiteral("KV"), path(QStringLiteral("yedek"))).file;

        // Settings with a user but no folder make the check report no folder chosen, and the
        // installed restorer enables the Restore route.
        writeSettings(QStringLiteral("[DB_YOL]\nKullanıcı=SYSDBA\n"));
        TFrm_Ilk_Acilis w(FirstStart::check());
        w.show();
        QVERIFY(w.routeButton(Route::Restore)->isEnabled());
        w.choose(Route::Restore);
        // The restore route hides the sample-data box and the user field, shows the backup file
        // field and uses the new-folder field as its target.
        QVERIFY(!w.sampleDataBox()->isVisible());
        QVERIFY(!w.userEdit()->isVisible());
        QVERIFY(w.backupFileEdit()->isVisible());
        const QString folder = path(QStringLiteral("geri"));
        w.newFolderEdit()->setText(folder);

        // No backup chosen, then a file that is no backup: nothing is made.
        w.proceed();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Geri yüklenecek yedek dosyasını seçin."));
        // Named like a backup but holding plain text, so the refusal cannot rest on the extension.
        const QString noise = path(QStringLiteral("not.kvyedek"));
        {
            QFile f(noise);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("bu bir yedek değil");
        }
        w.backupFileEdit()->setText(noise);
        w.proceed();
        QCOMPARE(m_messages.size(), 2);
        // The refusal names only the file name; no directory is made and the settings still hold
        // no folder.
        QCOMPARE(m_messages[1].text, QStringLiteral("Bu dosya bir Korvan Velunta yedeği değil: not.kvyedek"));
        QVERIFY(!QFileInfo::exists(VeriKlasoru::directoryDatabase(folder)));
        QVERIFY(w.isVisible());
        QVERIFY(settingsFolderValue().isEmpty());
        m_messages.clear();

        w.backupFileEdit()->setText(backup);
        w.proceed();
        QCOMPARE(m_messages.size(), 0);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(settingsFolderValue(), folder);
        QVERIFY(!FirstStart::check().needed());
        {
            TFrm_Giris login(m_modules->company);
            login.show();
            // The login offers the backup's company code KV, not the FIRMA1 a new folder gets.
            QCOMPARE(login.companyBox()->currentText(), QStringLiteral("KV"));
        }
        // Users keep the passwords they had: a wrong one is refused and the old one accepted.
        QVERIFY(!logIn(QStringLiteral("MERVE"), QStringLiteral("yanlış")));
        QVERIFY(logIn(QStringLiteral("MERVE"), QStringLiteral("Gizli1")));
        QCOMPARE(customers(), 4);

        // A folder that already holds a directory is refused before any restore runs.
        m_modules->shutDown();
        m_messages.clear();
        TFrm_Ilk_Acilis again(noFolder());
        again.show();
        again.choose(Route::Restore);
        again.newFolderEdit()->setText(folder);
        again.backupFileEdit()->setText(backup);
        again.proceed();
        QCOMPARE(m_messages.size(), 1);
        // The refusal carries the same not-overwritten wording as the new-folder route.
        QVERIFY2(m_messages[0].text.contains(QStringLiteral("üzerine yazılmadı")), qPrintable(m_messages[0].text));
    }
};

QTEST_MAIN(TestFirstStart)
#include "test_first_start.moc"
