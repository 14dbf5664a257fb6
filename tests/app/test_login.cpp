/*
 * Qt Test suite that drives the login dialog TFrm_Giris against a fresh AppFixture data folder for
 * every test function and every data row. Each test prepares files or the directory database
 * first, then calls openLogin, fills the widgets or sends keys, and either calls logIn or presses
 * a button. It then checks the messages the fixture recorded, whether mainWindow() returns
 * non-null, the dialog result and the login settings file. Changes to the database go through a
 * separate Connection and Transaction that are committed before the form reads them.
 */
#include "app/frm_giris.h"
#include "app_fixture.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "file_mode.h"
#include "platform/ini_file.h"
#include "platform/password_hash.h"
#include "platform/remembered_login.h"
#include "platform/secret_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The login form on a real data folder: every step of OK, the remembered login, the keys.
class TestLogin : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init before every test and every data row, so a settings file or database change
    // made by one row never reaches the next.
    std::unique_ptr<AppFixture> m_app;
    // Created only through openLogin, so a test can first change the settings files or the
    // database the form reads when it is shown.
    std::unique_ptr<TFrm_Giris> m_login;

    // Builds the form on the fixture's company object and shows it. The checks right after this
    // call show that the settings file, the company list, the permission warning and the initial
    // focus are all handled by the time it returns.
    TFrm_Giris* openLogin()
    {
        m_login = std::make_unique<TFrm_Giris>(m_app->company);
        m_login->show();
        return m_login.get();
    }

    // Sets the four inputs directly, without keystrokes. remember defaults to false, so every call
    // without it also clears the box.
    void fill(const QString& company, const QString& user, const QString& password, bool remember = false)
    {
        m_login->companyBox()->setCurrentText(company);
        m_login->userEdit()->setText(user);
        m_login->passwordEdit()->setText(password);
        m_login->rememberBox()->setChecked(remember);
    }

    // Opens its own connection to the directory database, so it reads what the form committed
    // rather than anything held by the form's connection.
    QString storedPassword()
    {
        Connection c;
        c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        Transaction t(&c);
        return Statement::singleValue(&c, &t, QStringLiteral("SELECT SIFRE FROM KULLANICI")).toString();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row.
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The dialog goes first because it was built on the fixture's company object.
        m_login.reset();
        m_app.reset();
    }

    // Checks the state just after showing: one offered company "KV" with none selected, focus on
    // the company box, no messages, the directory database open and no company opened (id 0).
    void showOffersTheCompaniesAndStartsOnTheCode()
    {
        openLogin();
        QCOMPARE(m_login->windowTitle(), QStringLiteral("Korvan Velunta - Fatura ve İrsaliye Yazdırma 6.0.3"));
        QCOMPARE(m_login->companyBox()->count(), 1);
        QCOMPARE(m_login->companyBox()->itemText(0), QStringLiteral("KV"));
        QVERIFY(!m_login->rememberBox()->isChecked());
        QCOMPARE(m_login->companyBox()->currentText(), QString());
        QCOMPARE(m_login->focusWidget(), m_login->companyBox());
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(VeriKlasoru::current(), m_app->dataFolder);
        // The directory is open, no company yet.
        QVERIFY(m_app->directory.IBDatabase->isOpen());
        QVERIFY(!m_app->company.data().Database->isOpen());
        QCOMPARE(m_app->company.id(), 0);
    }

    void okSteps_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("loggedIn");
        // The first four rows expect no message and no login: an unknown company, a company in
        // another case, or an empty field makes OK stop silently.
        QTest::newRow("unknown company") << "YOK"
                                         << "AHMET"
                                         << "Gizli1"
                                         << ""
                                         << "" << false;
        QTest::newRow("company case differs") << "kv"
                                              << "AHMET"
                                              << "Gizli1"
                                              << ""
                                              << "" << false;
        QTest::newRow("empty user name") << "KV"
                                         << ""
                                         << "Gizli1"
                                         << ""
                                         << "" << false;
        QTest::newRow("empty password") << "KV"
                                        << "AHMET"
                                        << ""
                                        << ""
                                        << "" << false;
        // For rows with a message, focus holds the objectName of the widget that must get focus
        // after the error.
        QTest::newRow("wrong user name") << "KV"
                                         << "MEHMET"
                                         << "Gizli1"
                                         << "Yanlış Kullanıcı Adı"
                                         << "edKullanici" << false;
        // Every comparison is case-sensitive: "ahmet", "kv" and "gizli1" all fail even though only
        // their case differs.
        QTest::newRow("user name case differs") << "KV"
                                                << "ahmet"
                                                << "Gizli1"
                                                << "Yanlış Kullanıcı Adı"
                                                << "edKullanici" << false;
        QTest::newRow("wrong password") << "KV"
                                        << "AHMET"
                                        << "yanlis"
                                        << "Yanlış Şifre"
                                        << "edSifre" << false;
        QTest::newRow("password case differs") << "KV"
                                               << "AHMET"
                                               << "gizli1"
                                               << "Yanlış Şifre"
                                               << "edSifre" << false;
        QTest::newRow("right") << "KV"
                               << "AHMET"
                               << "Gizli1"
                               << ""
                               << "" << true;
    }
    void okSteps()
    {
        QFETCH(QString, company);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, loggedIn);
        openLogin();
        fill(company, user, password);
        m_login->logIn();
        // An empty message column means OK either stopped or succeeded without showing any dialog.
        if (message.isEmpty()) {
            QVERIFY(m_app->messages.isEmpty());
        } else {
            QCOMPARE(m_app->messages.size(), 1);
            QCOMPARE(m_app->messages[0].text, message);
            QCOMPARE(m_app->messages[0].title, QStringLiteral("Uyarı"));
            QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Error);
            QCOMPARE(m_login->focusWidget()->objectName(), focus);
        }
        QCOMPARE(mainWindow() != nullptr, loggedIn);
        // QDialog's result starts at 0, which equals Rejected, so a failed OK leaves it there and
        // only success sets Accepted.
        QCOMPARE(m_login->result(), loggedIn ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(m_app->company.data().Database->isOpen(), loggedIn);
        // The login settings file appears only on success; a failed attempt writes nothing, even
        // with every field typed.
        QCOMPARE(QFile::exists(m_app->loginSettings()), loggedIn);
        if (loggedIn) {
            QCOMPARE(m_app->company.data().Database->databaseName(), m_app->companyDatabase());
            // The login leaves the directory lists on the chosen company and user.
            QCOMPARE(m_app->directory.Tbl_Firmalar->field(QStringLiteral("FIRMA_KODU")).asString(), company);
            QCOMPARE(m_app->directory.Tbl_Kullanicilar->field(QStringLiteral("KULLANICI_ADI")).asString(), user);
        }
    }

    void rememberBoxDecidesWhatAcilisIniKeeps_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    // Both rows log in, so the settings file is written either way, with ANIMSA set to "True" or
    // "False" to match the box.
    void rememberBoxDecidesWhatAcilisIniKeeps()
    {
        QFETCH(bool, remember);
        openLogin();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"), remember);
        m_login->logIn();
        QVERIFY(mainWindow());
        IniFile ini(m_app->loginSettings());
        QVERIFY(ini.load());
        const QString s = QStringLiteral("ACILIS");
        QCOMPARE(ini.value(s, QStringLiteral("ANIMSA")), remember ? QStringLiteral("True") : QStringLiteral("False"));
        // The "-" default tells a missing key from an empty one: unticked must still write FIRMA
        // and KULLANICI, but with empty values.
        QCOMPARE(
            ini.value(s, QStringLiteral("FIRMA"), QStringLiteral("-")), remember ? QStringLiteral("KV") : QString());
        QCOMPARE(ini.value(s, QStringLiteral("KULLANICI"), QStringLiteral("-")),
            remember ? QStringLiteral("AHMET") : QString());
        const QString stored = ini.value(s, QStringLiteral("SIFRE"), QStringLiteral("-"));
        // The password is never stored as plain text, not even as a substring.
        QVERIFY(!stored.contains(QStringLiteral("Gizli1")));
        SecretBox box;
        // A SecretBox built here must decode the form's value. Unticked stores something that
        // decodes to an empty string.
        QCOMPARE(RememberedLogin::decode(stored, box), remember ? QStringLiteral("Gizli1") : QString());
    }

    void rememberedLoginOnShow_data()
    {
        QTest::addColumn<QString>("animsa");
        QTest::addColumn<bool>("ticked");
        // Only the exact text "True" ticks the box; "true" in lower case or a missing key leaves
        // it unticked.
        QTest::newRow("True") << "True" << true;
        QTest::newRow("other text") << "true" << false;
        QTest::newRow("missing") << "" << false;
    }
    // The settings file is written before the form exists. The three fields are filled whatever
    // ANIMSA says, and focus goes to OK only when the box is ticked.
    void rememberedLoginOnShow()
    {
        QFETCH(QString, animsa);
        QFETCH(bool, ticked);
        SecretBox box;
        QString text = QStringLiteral("[ACILIS]\nFIRMA=KV\nKULLANICI=AHMET\nSIFRE=%1\n")
                           .arg(RememberedLogin::encode(QStringLiteral("Gizli1"), box));
        // The "missing" row adds no ANIMSA line at all.
        if (!animsa.isEmpty())
            text += QStringLiteral("ANIMSA=") + animsa + u'\n';
        m_app->writeLoginSettings(text.toUtf8());
        openLogin();
        QCOMPARE(m_login->rememberBox()->isChecked(), ticked);
        // The three values are put in whatever the box says.
        QCOMPARE(m_login->companyBox()->currentText(), QStringLiteral("KV"));
        QCOMPARE(m_login->userEdit()->text(), QStringLiteral("AHMET"));
        QCOMPARE(m_login->passwordEdit()->text(), QStringLiteral("Gizli1"));
        QCOMPARE(m_login->focusWidget(),
            ticked ? static_cast<QWidget*>(m_login->okButton()) : static_cast<QWidget*>(m_login->companyBox()));
        if (ticked) {
            // Enter on "&Tamam" logs straight in.
            QTest::keyClick(m_login->okButton(), Qt::Key_Return);
            QVERIFY(mainWindow());
        }
    }

    // Db_Ayar.ini holding the database password must be the owner's alone; the login says so
    // once when others may read it, and logs in all the same.
    void passwordReadableByOthersIsToldOnce_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("warned");
        // Modes are octal: 0644 lets everyone read and 0640 lets the group read; both warn. 0600,
        // an empty password, or no password key at all do not warn.
        QTest::newRow("password, everyone reads") << "Şifre=brivulonc" << 0644 << true;
        QTest::newRow("password, group reads") << "Şifre=brivulonc" << 0640 << true;
        QTest::newRow("empty password, everyone reads") << "Şifre=" << 0644 << false;
        QTest::newRow("password, owner alone") << "Şifre=brivulonc" << 0600 << false;
        QTest::newRow("no password, everyone reads") << "Kullanıcı=SYSDBA" << 0644 << false;
    }
    void passwordReadableByOthersIsToldOnce()
    {
        QFETCH(QString, extra);
        QFETCH(int, mode);
        QFETCH(bool, warned);
        const QString file = AppPaths::dbSettingsFile();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file gets a DB_YOL section pointing at the fixture's data folder plus the row's
            // extra line. The inner block closes the QFile before chmod.
            f.write(QStringLiteral("[DB_YOL]\nVeri Tabanı Yol=%1\n%2\n").arg(m_app->dataFolder, extra).toUtf8());
        }
        // chmod sets the exact bits whatever the umask, and the fileMode check confirms the row's
        // mode is really in place.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        QCOMPARE(fileMode(file), mode);

        openLogin();
        // The warning is shown while the form opens, before any OK.
        QCOMPARE(m_app->messages.size(), warned ? 1 : 0);
        if (warned) {
            const MessageService::Message& m = m_app->messages[0];
            QCOMPARE(m.title, QStringLiteral("Uyarı"));
            QCOMPARE(m.icon, MessageService::Icon::Warning);
            QVERIFY2(m.text.contains(file) && m.text.contains(QStringLiteral("şifre")), qPrintable(m.text));
        }
        // Shown again, and after a wrong password, the form tells it no more.
        m_login->hide();
        m_login->show();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("yanlış"));
        m_login->logIn();
        // Hiding and showing again, then a wrong password, add only the wrong-password error, so
        // the count is 2 when warned and 1 otherwise.
        QCOMPARE(m_app->messages.size(), warned ? 2 : 1);
        QCOMPARE(m_app->messages.last().text, QStringLiteral("Yanlış Şifre"));
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"));
        m_login->logIn();
        QVERIFY(mainWindow());
        // The program leaves the file's mode to its owner.
        QCOMPARE(fileMode(file), mode);
    }

    // Without the settings file, showing the form reports an error under the application title
    // that names FIRMA.FDB, and lists no companies. The form stays visible, and OK then adds a
    // second message without logging in.
    void missingSettingsFileShowsTheErrorAndOkStops()
    {
        QFile::remove(AppPaths::dbSettingsFile());
        openLogin();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(m_app->messages[0].title, MessageService::applicationTitle());
        QVERIFY(m_app->messages[0].text.contains(QStringLiteral("/FIRMA.FDB")));
        QCOMPARE(m_login->companyBox()->count(), 0);
        QVERIFY(m_login->isVisible());
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"));
        m_login->logIn();
        QCOMPARE(m_app->messages.size(), 2);
        QVERIFY(!mainWindow());
    }

    // With the company database file removed, OK fails with a message containing "açılamadı". The
    // settings file is not written, even though the remember box is ticked.
    void missingCompanyDatabaseKeepsTheFormOpen()
    {
        QVERIFY(QFile::remove(m_app->companyDatabase()));
        openLogin();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"), true);
        m_login->logIn();
        QCOMPARE(m_app->messages.size(), 1);
        QVERIFY2(m_app->messages[0].text.contains(QStringLiteral("açılamadı")), qPrintable(m_app->messages[0].text));
        QVERIFY(!mainWindow());
        QVERIFY(!QFile::exists(m_app->loginSettings()));
        QCOMPARE(m_login->result(), int(QDialog::Rejected));
    }

    // DATA_YOL is changed to a relative path that climbs out of the data folder, then committed
    // and closed before the form opens. OK must refuse with a message containing "geçersiz".
    void unsafeDataYolIsRefused()
    {
        Connection c;
        c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        Transaction t(&c);
        t.executeImmediate(QStringLiteral("UPDATE FIRMA_TANIM SET DATA_YOL = '../../etc/passwd'"));
        t.commit();
        c.close();
        openLogin();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"));
        m_login->logIn();
        QCOMPARE(m_app->messages.size(), 1);
        QVERIFY(m_app->messages[0].text.contains(QStringLiteral("geçersiz")));
        QVERIFY(!mainWindow());
    }

    // A SIFRE value that is not a hash is accepted when typed exactly, and the login rewrites it
    // as a hash that verifies the same text.
    void plainPasswordOfAnOlderDirectoryIsAcceptedOnceAndHashed()
    {
        {
            Connection c;
            c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
            Transaction t(&c);
            t.executeImmediate(QStringLiteral("UPDATE KULLANICI SET SIFRE = 'düz şifre'"));
            t.commit();
        }
        openLogin();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("düz şifre"));
        m_login->logIn();
        QVERIFY(mainWindow());
        const QString stored = storedPassword();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("düz şifre")));
    }

    // The user is inserted after the form is shown, through a separate committed connection. OK
    // still finds it, so users are looked up when OK runs, not from a list read on show.
    void aUserAddedMeanwhileIsSeenOnOk()
    {
        openLogin();
        {
            Connection c;
            c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
            Transaction t(&c);
            Statement s(&c, &t);
            s.setSql(QStringLiteral("INSERT INTO KULLANICI (ID, KULLANICI_ADI, SIFRE) VALUES (99, 'YENİ', :S)"));
            s.setParam(QStringLiteral("S"), PasswordHash::hash(QStringLiteral("x")));
            s.execute();
            t.commit();
        }
        fill(QStringLiteral("KV"), QStringLiteral("YENİ"), QStringLiteral("x"));
        m_login->logIn();
        QVERIFY(mainWindow());
    }

    // QTest::keyClick delivers each key to the named widget whatever has focus, so each step tests
    // that widget's own key handling.
    void keys()
    {
        openLogin();
        QTest::keyClick(m_login->companyBox(), Qt::Key_Return);
        QCOMPARE(m_login->focusWidget(), m_login->userEdit());
        QTest::keyClick(m_login->userEdit(), Qt::Key_Up);
        QCOMPARE(m_login->focusWidget(), m_login->companyBox());
        QTest::keyClick(m_login->userEdit(), Qt::Key_Down);
        QCOMPARE(m_login->focusWidget(), m_login->passwordEdit());
        QTest::keyClick(m_login->passwordEdit(), Qt::Key_Up);
        QCOMPARE(m_login->focusWidget(), m_login->userEdit());
        QTest::keyClick(m_login->userEdit(), Qt::Key_Return);
        QCOMPARE(m_login->focusWidget(), m_login->passwordEdit());
        // Escape leaves the form open; only the cancel button closes it.
        QTest::keyClick(m_login.get(), Qt::Key_Escape); // does nothing
        QVERIFY(m_login->isVisible());
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"));
        // Enter in the password field runs OK.
        QTest::keyClick(m_login->passwordEdit(), Qt::Key_Return);
        QVERIFY(mainWindow());
    }

    void cancelEndsWithoutWritingAnything_data()
    {
        QTest::addColumn<bool>("byEnter"); // Enter on the focused button, else a click
        QTest::newRow("click") << false;
        QTest::newRow("Enter on the focused button") << true;
    }
    // Either way the dialog ends Rejected and hidden, with no main window and no settings file,
    // even though the remember box is ticked.
    void cancelEndsWithoutWritingAnything()
    {
        QFETCH(bool, byEnter);
        openLogin();
        fill(QStringLiteral("KV"), QStringLiteral("AHMET"), QStringLiteral("Gizli1"), true);
        if (byEnter) {
            // Focus is given first so the Return key reaches the button as the focused widget.
            m_login->cancelButton()->setFocus();
            QTest::keyClick(m_login->cancelButton(), Qt::Key_Return);
        } else {
            m_login->cancelButton()->click();
        }
        QCOMPARE(m_login->result(), int(QDialog::Rejected));
        QVERIFY(!m_login->isVisible());
        QVERIFY(!mainWindow());
        QVERIFY(!QFile::exists(m_app->loginSettings()));
    }
};

// Creates the application object and runs every private slot in order, with init and cleanup
// around each one. The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
