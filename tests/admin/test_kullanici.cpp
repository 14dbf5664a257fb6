#include "../app/app_fixture.h"
#include "data_grid.h"
#include "dataset.h"
#include "frm_giris.h"
#include "frm_kullanici.h"
#include "password_hash.h"
#include "statement.h"
#include "transaction.h"
#include "vertical_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The users form: names and hashed passwords, at least one user left, seen by the login.
class TestKullanici : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TFrm_Kullanici> m_form;

    void openForm()
    {
        if (!Frm_DataModule_Firma) {
            new TFrm_DataModule_Firma(qApp);
            Frm_DataModule_Firma->IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        }
        m_form = std::make_unique<TFrm_Kullanici>();
        m_form->show();
    }

    void addUser(const QString& name, const QString& password)
    {
        m_form->btnKullaniciEkleClick();
        qobject_cast<QLineEdit*>(m_form->detay->editor(QStringLiteral("KULLANICI_ADI")))->setText(name);
        m_form->edSifre->setText(password);
        m_form->btnKaydetClick();
    }

    QVariant committed(const QString& sql)
    {
        Connection c;
        c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        Transaction t(&c);
        return Statement::singleValue(&c, &t, sql);
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        m_form.reset();
        m_app.reset();
    }

    void neitherPasswordNorHashIsShown()
    {
        openForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Kullanıcı Bilgisi"));
        QCOMPARE(m_form->liste->cellText(0, QStringLiteral("KULLANICI_ADI")), QStringLiteral("AHMET"));
        const QString shown = m_form->liste->cellText(0, QStringLiteral("SIFRE"));
        QCOMPARE(shown, QStringLiteral("••••••"));
        m_form->btnKullaniciDegistirClick();
        QVERIFY(m_form->edSifre->text().isEmpty());
        QCOMPARE(m_form->edSifre->echoMode(), QLineEdit::Password);
        for (QLineEdit* e : m_form->findChildren<QLineEdit*>())
            QVERIFY2(!e->text().startsWith(QStringLiteral("$argon2")), qPrintable(e->objectName()));
    }

    void newUserGetsTheCompaniesGeneratorAndNotAnAdministrator()
    {
        const int lastId = committed(QStringLiteral("SELECT MAX(ID) FROM (SELECT ID FROM FIRMA_TANIM UNION ALL "
                                                    "SELECT ID FROM KULLANICI)")).toInt();
        openForm();
        addUser(QStringLiteral("AYŞE"), QStringLiteral("çiçek"));
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(committed(QStringLiteral("SELECT ID FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toInt(), lastId + 1);
        QCOMPARE(committed(QStringLiteral("SELECT YONETICI FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toString(),
                 QStringLiteral("False"));
        const QString stored = committed(QStringLiteral("SELECT SIFRE FROM KULLANICI WHERE KULLANICI_ADI = 'AYŞE'")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("çiçek")));
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
    }

    void nameAndPasswordAreRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "MEHMET" << "";
        QTest::newRow("no name") << "" << "x";
    }
    void nameAndPasswordAreRequired()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        openForm();
        addUser(name, password);
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz !"));
        QCOMPARE(m_app->messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Add);
        m_form->btnIptalClick();
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 1);
        QCOMPARE(m_form->liste->dataSet()->recordCount(), 1);
    }

    void changingWithoutANewPasswordKeepsTheOldOne()
    {
        const QString before = committed(QStringLiteral("SELECT SIFRE FROM KULLANICI")).toString();
        openForm();
        m_form->btnKullaniciDegistirClick();
        qobject_cast<QLineEdit*>(m_form->detay->editor(QStringLiteral("KULLANICI_ADI")))->setText(QStringLiteral("AHMET2"));
        m_form->btnKaydetClick();
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(committed(QStringLiteral("SELECT KULLANICI_ADI FROM KULLANICI")).toString(), QStringLiteral("AHMET2"));
        QCOMPARE(committed(QStringLiteral("SELECT SIFRE FROM KULLANICI")).toString(), before);
    }

    void theLastUserCannotBeDeleted()
    {
        openForm();
        m_form->btnKullaniciSilClick();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Tek Kullanıcıda Silme İşlemi Yapılamaz !"));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 1);
    }

    void aDeletedUserComesBackWithCancel()
    {
        openForm();
        addUser(QStringLiteral("VELİ"), QStringLiteral("v"));
        m_form->liste->dataSet()->last();
        m_form->btnKullaniciSilClick();
        QCOMPARE(m_app->messages.last().text, QStringLiteral("Kullanıcı kaydını silmek istiyor musunuz ?"));
        QCOMPARE(m_app->messages.last().icon, MessageService::Icon::Warning);
        QCOMPARE(m_form->liste->dataSet()->recordCount(), 1);
        // The deletion is not committed: adding and cancelling brings the user back.
        m_form->btnKullaniciEkleClick();
        m_form->btnIptalClick();
        QCOMPARE(m_form->liste->dataSet()->recordCount(), 2);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM KULLANICI")).toInt(), 2);
    }

    void closingAnEmptyListIsRefused()
    {
        {
            Connection c;
            c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
            Transaction t(&c);
            t.executeImmediate(QStringLiteral("DELETE FROM KULLANICI"));
            t.commit();
        }
        openForm();
        m_form->btnKapatClick();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Kullanıcı ekleyiniz"));
        QCOMPARE(m_app->messages[0].icon, MessageService::Icon::None);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(m_form->isVisible());
    }

    void aUserSavedHereLogsIn()
    {
        TFrm_Giris login; // makes the modules and reads the directory as the program does
        login.show();
        m_form = std::make_unique<TFrm_Kullanici>();
        m_form->show();
        addUser(QStringLiteral("ZEYNEP"), QStringLiteral("gül"));
        m_form.reset();
        login.cbFirma->setCurrentText(QStringLiteral("KV"));
        login.edKullanici->setText(QStringLiteral("ZEYNEP"));
        login.edSifre->setText(QStringLiteral("gül"));
        login.btnTamamClick();
        QVERIFY2(FRMANAFORM, m_app->messages.isEmpty() ? "" : qPrintable(m_app->messages[0].text));
    }
};

QTEST_MAIN(TestKullanici)
#include "test_kullanici.moc"
