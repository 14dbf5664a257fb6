/*
 * Drives the users form against an AppFixture through Qt Test. A fresh fixture is built before
 * each test function and data row, and the tests expect it to hold one user. Each test acts
 * through the form's commands (addUser, changeUser, save, cancel, deleteUser) or through key
 * events. It then checks three things: the editor widgets, the form's own dataset, and what a
 * separate connection reads as committed. Message boxes are not shown: the fixture records each
 * one in messages and replies with answer. Two tests also open the login form, to prove that a
 * user saved here can log in.
 */
#include "admin/frm_kullanici.h"
#include "app/frm_giris.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "list_picture.h"
#include "platform/password_hash.h"
#include "tests/app/app_fixture.h"
#include "ui/data_grid.h"
#include "ui/form_commands.h"
#include "ui/vertical_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// QTest::keyClicks drops letters outside Latin-1 (ı, ş, İ), so each one goes as its own event.
void type(QWidget* widget, const QString& text)
{
    // Each character goes as its own click with Key_unknown and the character as the event text,
    // so the editor inserts the text whatever the key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// The users form: names and hashed passwords, at least one user left, seen by the login.
class TestKullanici : public QObject {
    Q_OBJECT

private:
    // The form uses the fixture's directory connection, so cleanup resets m_form before m_app.
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TFrm_Kullanici> m_form;

    void openForm()
    {
        // Reopens the directory database at the fixture's data-folder path when it is closed, so
        // the form has something to read.
        if (!m_app->directory.IBDatabase->isOpen())
            m_app->directory.IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        // Each call replaces any earlier form, which destroys the earlier one.
        m_form = std::make_unique<TFrm_Kullanici>(m_app->directory);
        m_form->show();
    }

    QLineEdit* nameEditor() const
    {
        // Editors are looked up by column name in the detail page. qobject_cast gives null if that
        // editor is not a QLineEdit, which some tests check before they use it.
        return qobject_cast<QLineEdit*>(m_form->detail()->editor(QStringLiteral("KULLANICI_ADI")));
    }
    QLineEdit* passwordEditor() const
    {
        return qobject_cast<QLineEdit*>(m_form->detail()->editor(QStringLiteral("SIFRE")));
    }

    // Sets the texts directly rather than typing them, then saves. Nothing is checked here: each
    // caller inspects messages and mode itself.
    void addUser(const QString& name, const QString& password)
    {
        m_form->addUser();
        nameEditor()->setText(name);
        passwordEditor()->setText(password);
        m_form->save();
    }

    // A new connection and transaction see only what the form has committed, never changes still
    // pending in the form's own dataset. The result is the first column of the first row.
    QVariant committed(const QString& sql)
    {
        Connection c;
        c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        Transaction t(&c);
        return Statement::singleValue(&c, &t, sql);
    }

private Q_SLOTS:
    // Qt Test calls init before every test function and every data row, so no state carries over
    // between rows.
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        m_form.reset();
        m_app.reset();
    }

    // The list masks the stored value and the editor opens empty with a placeholder. The loop then
    // checks that no line edit in the form holds text beginning with the argon2 hash prefix.
    void neitherPasswordNorHashIsShown()
    {
        openForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Kullanıcı Bilgisi - Korvan Velunta"));
        QCOMPARE(m_form->list()->cellText(0, QStringLiteral("KULLANICI_ADI")), QStringLiteral("AHMET"));
        const QString shown = m_form->list()->cellText(0, QStringLiteral("SIFRE"));
        QCOMPARE(shown, QStringLiteral("••••••"));
        m_form->changeUser();
        QLineEdit* password = passwordEditor();
        QVERIFY(password);
        QVERIFY(password->text().isEmpty());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->placeholderText(), QStringLiteral("••••••")); // a password is set
        for (QLineEdit* e : m_form->findChildren<QLineEdit*>())
            QVERIFY2(!e->text().startsWith(QStringLiteral("$argon2")), qPrintable(e->objectName()));
    }

    // "Şifre" is the masked row after "Kullanıcı Adı": Enter leads there, what is typed is the
    // password and not more of the name, it shows as dots, and the directory keeps its hash.
    void thePasswordIsTheRowAfterTheName_data()
    {
        // When adding is false, the name is not typed, so that row's name must equal the fixture's
        // existing user.
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("new user") << true << "ZEYNEP"
                                  << "gül 1";
        QTest::newRow("new password for a user") << false << "AHMET"
                                                 << "Yeni-Şifre";
    }
    void thePasswordIsTheRowAfterTheName()
    {
        QFETCH(bool, adding);
        QFETCH(QString, name);
        QFETCH(QString, password);
        TFrm_Giris login(m_app->company); // makes the modules and reads the directory as the program does
        login.show();
        // The form is built after the login form, so it works on the directory as the login set it
        // up.
        m_form = std::make_unique<TFrm_Kullanici>(m_app->directory);
        m_form->show();
        if (adding)
            m_form->addUser();
        else
            m_form->changeUser();
        QLineEdit* nameRow = nameEditor();
        QLineEdit* passwordRow = passwordEditor();
        QVERIFY(passwordRow);
        // Opening the detail page puts the focus on the name row.
        QCOMPARE(m_form->focusWidget(), nameRow);
        if (adding)
            type(nameRow, name);
        // With nothing typed (the change row), Return still has to move to the password row.
        QTest::keyClick(nameRow, Qt::Key_Return);
        QCOMPARE(m_form->focusWidget(), passwordRow);
        type(passwordRow, password);
        // The name stays as it was typed, which proves that the password keys did not land in the
        // name row.
        QCOMPARE(nameRow->text(), name);
        QCOMPARE(passwordRow->echoMode(), QLineEdit::Password);
        // One mask character per typed character. For example, "gül 1" has five characters, so
        // five dots are shown.
        QCOMPARE(passwordRow->displayText().size(), password.size());
        QVERIFY(passwordRow->displayText() != password);
        // Return on the password row stores the hash in the dataset straight away, before save is
        // called.
        QTest::keyClick(passwordRow, Qt::Key_Return);
        // Written as its hash at once; the editor keeps neither the password nor the hash.
        const QString written = m_form->list()->dataSet()->value(QStringLiteral("SIFRE")).toString();
        QVERIFY(PasswordHash::verify(written, password));
        QVERIFY(passwordRow->text().isEmpty());
        QCOMPARE(passwordRow->placeholderText(), QStringLiteral("••••••"));

        m_form->save();
        // The message argument checks isEmpty itself, so an empty list is never indexed.
        QVERIFY2(m_app->messages.isEmpty(), m_app->messages.isEmpty() ? "" : qPrintable(m_app->messages[0].text));
        const QString stored
            = committed(QStringLiteral("SELECT SIFRE FROM KULLANICI WHERE KULLANICI_ADI = '%1'").arg(name)).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, password));
        // Guards against verify accepting any input: a different password must fail.
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("Gizli1")));
        // Adding gives the fixture's user plus the new one, 2. Changing keeps 1.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), adding ? 2 : 1);

        // The form is destroyed before logging in, so only committed data can make the login
        // succeed.
        m_form.reset();
        login.companyBox()->setCurrentText(QStringLiteral("KV"));
        login.userEdit()->setText(name);
        login.passwordEdit()->setText(password);
        login.logIn();
        // A non-null mainWindow() means the login got through. On failure, the first recorded
        // message is printed.
        QVERIFY2(mainWindow(), m_app->messages.isEmpty() ? "" : qPrintable(m_app->messages[0].text));
    }

    // The new ID must be one past the largest ID across both FIRMA_TANIM and KULLANICI. For
    // example, a largest ID of 7 gives the new user 8. A new user also gets YONETICI stored as the
    // text False.
    void newUserGetsTheCompaniesGeneratorAndNotAnAdministrator()
    {
        const int lastId = committed(QStringLiteral("SELECT MAX(ID) FROM (SELECT ID FROM FIRMA_TANIM UNION ALL "
                                                    "SELECT ID FROM KULLANICI)"))
                               .toInt();
        openForm();
        addUser(QStringLiteral("AYŞE"), QStringLiteral("çiçek"));
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(
            committed(QStringLiteral("SELECT ID FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toInt(), lastId + 1);
        QCOMPARE(committed(QStringLiteral("SELECT YONETICI FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toString(),
            QStringLiteral("False"));
        const QString stored
            = committed(QStringLiteral("SELECT SIFRE FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("çiçek")));
        // After a successful save, the form leaves Add mode and returns to None.
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
    }

    void nameAndPasswordAreRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // One row for each blank field. Either one alone is enough to refuse the save.
        QTest::newRow("no password") << "MEHMET"
                                     << "";
        QTest::newRow("no name") << ""
                                 << "x";
    }
    void nameAndPasswordAreRequired()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        openForm();
        addUser(name, password);
        // A single info message is shown, and the form stays in Add mode so the entry can be
        // finished.
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz !"));
        QCOMPARE(m_app->messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Add);
        // Cancelling the refused add drops the pending record, both from the database and from the
        // dataset.
        m_form->cancel();
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 1);
        QCOMPARE(m_form->list()->dataSet()->recordCount(), 1);
    }

    void changingWithoutANewPasswordKeepsTheOldOne()
    {
        // The query has no WHERE clause and relies on the fixture having a single user.
        const QString before = committed(QStringLiteral("SELECT SIFRE FROM KULLANICI")).toString();
        openForm();
        m_form->changeUser();
        nameEditor()->setText(QStringLiteral("AHMET2"));
        // Passing through the password row writes nothing.
        QTest::keyClick(nameEditor(), Qt::Key_Return);
        QCOMPARE(m_form->focusWidget(), passwordEditor());
        QTest::keyClick(passwordEditor(), Qt::Key_Return);
        m_form->save();
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(committed(QStringLiteral("SELECT KULLANICI_ADI FROM KULLANICI")).toString(), QStringLiteral("AHMET2"));
        QCOMPARE(committed(QStringLiteral("SELECT SIFRE FROM KULLANICI")).toString(), before);
    }

    // A narrow leading column, no caption and no text, the same small picture on every row.
    void theListLeadsWithTheSameSmallPictureOnEveryRow()
    {
        openForm();
        // A second user is added so the picture can be checked on more than one row.
        addUser(QStringLiteral("VELİ"), QStringLiteral("v"));
        const QAbstractItemModel* model = m_form->list()->view()->model();
        QCOMPARE(model->rowCount(), 2);
        // Columns 1 and 2 carry the captions, because column 0 is the picture column checked
        // below.
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Kullanıcı Adı"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Şifre"));
        checkLeadingPictureColumn(m_form->list()->view());
    }

    void theLastUserCannotBeDeleted()
    {
        openForm();
        // With only one user, deleteUser refuses with a message and removes nothing.
        m_form->deleteUser();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Tek Kullanıcıda Silme İşlemi Yapılamaz !"));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 1);
    }

    void aDeletedUserComesBackWithCancel()
    {
        openForm();
        addUser(QStringLiteral("VELİ"), QStringLiteral("v"));
        // Moves to the last record, the user just added, so that record is the one deleted.
        m_form->list()->dataSet()->last();
        m_form->deleteUser();
        QCOMPARE(m_app->messages.last().text, QStringLiteral("Kullanıcı kaydını silmek istiyor musunuz ?"));
        QCOMPARE(m_app->messages.last().icon, MessageService::Icon::Warning);
        // The dataset drops to one record, while the committed count stays at 2 until the end of
        // the test.
        QCOMPARE(m_form->list()->dataSet()->recordCount(), 1);
        // The deletion is not committed: adding and cancelling brings the user back.
        m_form->addUser();
        m_form->cancel();
        QCOMPARE(m_form->list()->dataSet()->recordCount(), 2);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 2);
    }

    // F7 adds, F2 saves, and each button shows its key.
    void commandKeys()
    {
        openForm();
        // Shortcuts reach the form only once its window is active, hence the wait.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("btnKullaniciEkle"))->text(),
            QStringLiteral("Kullanıcı Ekle (F7)"));
        QCOMPARE(m_form->saveButton()->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(m_form->cancelButton()->text(), QStringLiteral("İptal (F3)"));
        QCOMPARE(m_form->closeButton()->text(), QStringLiteral("Kapat (Esc)"));
        // F2 and F3 mean nothing on the list page.
        QTest::keyClick(m_form->list()->view(), Qt::Key_F2);
        QTest::keyClick(m_form->list()->view(), Qt::Key_F3);
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
        QTest::keyClick(m_form->list()->view(), Qt::Key_F7);
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Add);
        QCOMPARE(QApplication::focusWidget(), nameEditor());
        // No second add while one is open.
        QTest::keyClick(nameEditor(), Qt::Key_F7);
        QCOMPARE(m_form->list()->dataSet()->recordCount(), 2);
        type(nameEditor(), QStringLiteral("VELİ"));
        QTest::keyClick(nameEditor(), Qt::Key_Return);
        type(passwordEditor(), QStringLiteral("v"));
        // F2 straight from the password row saves without a Return first, and the typed password
        // is still taken.
        QTest::keyClick(passwordEditor(), Qt::Key_F2);
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 2);
    }

    // "İptal", F3 and Escape drop a change at once when nothing was typed; after typing they
    // ask first, and No keeps the detail page with what was typed. Escape then closes the form.
    void cancellingAsksOnlyAfterTyping_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("yes");
        // Three gestures times three cases gives nine rows. In the nothing-typed rows, yes is true
        // only so that the Yes branch is checked; no question is asked.
        for (const char* gesture : { "İptal", "F3", "Escape" }) {
            QTest::addRow("%s, nothing typed", gesture) << QString::fromUtf8(gesture) << false << true;
            QTest::addRow("%s, typed, Evet", gesture) << QString::fromUtf8(gesture) << true << true;
            QTest::addRow("%s, typed, Hayır", gesture) << QString::fromUtf8(gesture) << true << false;
        }
    }
    void cancellingAsksOnlyAfterTyping()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, typed);
        QFETCH(bool, yes);
        const QString before = committed(QStringLiteral("SELECT KULLANICI_ADI FROM KULLANICI")).toString();
        openForm();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        m_form->changeUser();
        QCOMPARE(QApplication::focusWidget(), nameEditor());
        if (typed) {
            // selectAll makes the typed text replace the existing name rather than append to it.
            nameEditor()->selectAll();
            type(nameEditor(), QStringLiteral("YENİ"));
        }
        QCOMPARE(m_form->hasUnsavedWork(), typed);
        // This becomes the fixture's reply to the discard question, if one is asked.
        m_app->answer = yes ? MessageService::Answer::Yes : MessageService::Answer::No;
        if (gesture == u"İptal")
            m_form->cancelButton()->click();
        else
            QTest::keyClick(nameEditor(), gesture == u"F3" ? Qt::Key_F3 : Qt::Key_Escape);
        QCOMPARE(m_app->messages.size(), typed ? 1 : 0);
        if (typed)
            QCOMPARE(m_app->messages[0].text, FormCommands::discardQuestion());
        if (yes) {
            QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
            // Yes ends the change. Escape also closes the form, while İptal and F3 leave it open.
            QCOMPARE(m_form->isVisible(), gesture != u"Escape");
        } else {
            QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Change);
            QVERIFY(m_form->isVisible());
            QCOMPARE(nameEditor()->text(), QStringLiteral("YENİ"));
        }
        // Whatever the gesture and answer, nothing reaches the database.
        QCOMPARE(committed(QStringLiteral("SELECT KULLANICI_ADI FROM KULLANICI")).toString(), before);
    }

    void closingAnEmptyListIsRefused()
    {
        {
            // The scope closes this connection before the form opens the database.
            Connection c;
            c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
            Transaction t(&c);
            t.executeImmediate(QStringLiteral("DELETE FROM KULLANICI"));
            t.commit();
        }
        openForm();
        // Closing with no users is refused with a plain message, and the form stays open with a
        // Rejected result.
        m_form->closeForm();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Kullanıcı ekleyiniz"));
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::None);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(m_form->isVisible());
    }

    // The same login check as the data-driven test, but with a user added through the addUser
    // helper.
    void aUserSavedHereLogsIn()
    {
        TFrm_Giris login(m_app->company); // makes the modules and reads the directory as the program does
        login.show();
        m_form = std::make_unique<TFrm_Kullanici>(m_app->directory);
        m_form->show();
        addUser(QStringLiteral("ZEYNEP"), QStringLiteral("gül"));
        m_form.reset();
        login.companyBox()->setCurrentText(QStringLiteral("KV"));
        login.userEdit()->setText(QStringLiteral("ZEYNEP"));
        login.passwordEdit()->setText(QStringLiteral("gül"));
        login.logIn();
        QVERIFY2(mainWindow(), m_app->messages.isEmpty() ? "" : qPrintable(m_app->messages[0].text));
    }
};

// Qt Test's main creates the QApplication. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_MAIN(TestKullanici)
#include "test_kullanici.moc"
