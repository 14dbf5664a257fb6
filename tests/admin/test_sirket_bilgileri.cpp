/*
 * Tests the company-details dialog through Qt Test, using a temporary folder with new directory
 * and company databases. init stores one company row with ID 5 and installs MessageService
 * responders: one records each message and replies with m_answer, the other counts file requests
 * and replies with m_chosenFile. Each test edits through the dialog's fields, buttons and keys. It
 * then reads committed state over separate connections: FIRMA_TANIM from the directory database
 * and FIRMA_LOGO from the company database. The tests cover save and cancel, choosing and removing
 * a logo, the tax-number warning, Enter moving between fields, Caps Lock on address fields, and a
 * company ID the directory lacks.
 */
#include "admin/frm_sirket_bilgileri.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/tax_number.h"
#include "tests/support/company_fixture.h"
#include "tests/support/recording_keyboard.h"
#include "tests/support/test_databases.h"
#include "ui/as_typed_field.h"
#include "ui/form_commands.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Must match the ID inserted in init and the ID written into committedRow's query.
constexpr int kCompanyId = 5;

// Builds a solid-colour image of the given size, encoded as PNG or JPEG bytes, to serve as a logo
// file's contents.
QByteArray picture(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x80, 0x40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// "Şirket Bilgileri": the company's details shown, edited and saved or left as they were.
class TestSirketBilgileri : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<Connection> m_directory;
    std::unique_ptr<Connection> m_company;
    std::unique_ptr<TFrm_Sirket_Bilgileri> m_form;
    QList<MessageService::Message> m_messages;
    MessageService::Answer m_answer = MessageService::Answer::Ok;
    QString m_chosenFile;
    int m_fileRequests = 0;

    // The cells are joined with '|' in a fixed order: title, city, tax number, first custom field,
    // notes. So section 2 is the tax number, and a NULL cell comes back as the text the
    // empty-number row compares with.
    QString committedRow() const
    {
        Connection c;
        c.open(m_directory->databaseName());
        Transaction tr(&c);
        Statement s(&c, &tr);
        s.setSql(QStringLiteral("SELECT UNVANI, IL, VERGI_NO, OZEL_ALAN_1, NOTLAR FROM FIRMA_TANIM WHERE ID = 5"));
        s.execute();
        QStringList cells;
        for (int i = 0; i < s.columnCount(); ++i)
            cells << CompanyFixture::cellText(s.value(i));
        return cells.join(u'|');
    }
    // The logo lives in the company database, unlike the other details.
    QByteArray committedLogo() const
    {
        Connection c;
        c.open(m_company->databaseName());
        Transaction tr(&c);
        return Statement::singleValue(&c, &tr, QStringLiteral("SELECT LOGO FROM FIRMA_LOGO")).toByteArray();
    }
    // Returns the file's full path, which is then handed back as the file dialog's answer.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(m_folder->filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    void openForm()
    {
        m_form = std::make_unique<TFrm_Sirket_Bilgileri>(*m_directory, kCompanyId, *m_company);
        // load must succeed for the fields to hold the row read from the databases.
        QVERIFY(m_form->load());
        showActive(m_form.get());
    }
    // Typing over a selection goes through key events, so the form's edit handling runs as it
    // would for a user, unlike QLineEdit::setText.
    void setText(const QString& column, const QString& text)
    {
        QLineEdit* edit = m_form->field(column);
        edit->setFocus();
        edit->selectAll();
        typeText(edit, text);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_directory = std::make_unique<Connection>();
        m_directory->open(m_folder->newDirectoryDatabase());
        m_company = std::make_unique<Connection>();
        m_company->open(m_folder->newCompanyDatabase());
        // The stored tax number is the same one the valid-VKN data row uses, so the company starts
        // with no warning.
        m_directory->executeImmediate(
            QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, IL, VERGI_NO, OZEL_ALAN_1, NOTLAR, "
                           "DATA_YOL) VALUES (5, 'ANA', 'Örnek Gıda', 'İZMİR', '4540536920', 'Ege Bankası', "
                           "'not', 'DATA_ANA')"));
        m_messages.clear();
        m_answer = MessageService::Answer::Ok;
        // The lambda captures this, so cleanup must remove it before the test object goes away.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m;
            return m_answer;
        });
        m_chosenFile.clear();
        m_fileRequests = 0;
        // An empty m_chosenFile stands for a dialog closed without choosing a file.
        MessageService::setFileResponder([this](const MessageService::FileRequest&) {
            ++m_fileRequests;
            return m_chosenFile;
        });
    }
    void cleanup()
    {
        // The form is destroyed first, while the responders and connections it may still use are
        // in place.
        m_form.reset();
        MessageService::setResponder(nullptr);
        MessageService::setFileResponder(nullptr);
        m_directory.reset();
        m_company.reset();
        m_folder.reset();
    }

    void theFieldsShowTheCompanysDetails()
    {
        openForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Şirket Bilgileri - Korvan Velunta"));
        QCOMPARE(m_form->field(QStringLiteral("UNVANI"))->text(), QStringLiteral("Örnek Gıda"));
        QCOMPARE(m_form->field(QStringLiteral("IL"))->text(), QStringLiteral("İZMİR"));
        QCOMPARE(m_form->field(QStringLiteral("OZEL_ALAN_1"))->text(), QStringLiteral("Ege Bankası"));
        QCOMPARE(m_form->notes()->toPlainText(), QStringLiteral("not"));
        // The bank rows carry the captions a user knows them by.
        for (const char* caption : { "Banka Adı", "Banka Şube", "Şube Kodu", "Hesap No" }) {
            bool found = false;
            for (QLabel* label : m_form->findChildren<QLabel*>())
                found |= label->text() == QString::fromUtf8(caption);
            QVERIFY2(found, caption);
        }
        QCOMPARE(m_form->logoBox()->text(), QStringLiteral("Logo yok"));
        // The remove button is only enabled while a logo is set.
        QVERIFY(!m_form->findChild<QPushButton*>(QStringLiteral("btnLogoKaldir"))->isEnabled());
        // A field takes no more than its column holds.
        QCOMPARE(m_form->field(QStringLiteral("POSTA_KODU"))->maxLength(), 10);
        QVERIFY(m_messages.isEmpty());
    }

    void editedDetailsAndALogoAreSavedTogether()
    {
        openForm();
        setText(QStringLiteral("UNVANI"), QStringLiteral("Yeni Şirket Ünvanı"));
        setText(QStringLiteral("IL"), QStringLiteral("ANKARA"));
        m_form->notes()->setPlainText(QStringLiteral("İki\nsatır"));
        // An 800×200 JPEG goes in, and the stored logo is checked to be 400×100: half on each
        // side, with the 4:1 ratio kept.
        m_chosenFile = writeFile(QStringLiteral("logo.jpg"), picture(QSize(800, 200), "JPEG"));
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnLogoSec")), Qt::LeftButton);
        QVERIFY(!m_form->logoBox()->pixmap().isNull());
        QVERIFY(m_form->findChild<QPushButton*>(QStringLiteral("btnLogoKaldir"))->isEnabled());
        // Nothing is written before "Kaydet".
        QCOMPARE(committedRow(), QStringLiteral("Örnek Gıda|İZMİR|4540536920|Ege Bankası|not"));
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnKaydet")), Qt::LeftButton);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QCOMPARE(committedRow(), QStringLiteral("Yeni Şirket Ünvanı|ANKARA|4540536920|Ege Bankası|İki\nsatır"));
        QCOMPARE(QImage::fromData(committedLogo()).size(), QSize(400, 100));
        QVERIFY(m_messages.isEmpty());

        // Opened again: the logo is shown and can be removed.
        openForm();
        QVERIFY(!m_form->logoBox()->pixmap().isNull());
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnLogoKaldir")), Qt::LeftButton);
        QCOMPARE(m_form->logoBox()->text(), QStringLiteral("Logo yok"));
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnKaydet")), Qt::LeftButton);
        QVERIFY(committedLogo().isEmpty());
    }

    void cancelWritesNothing()
    {
        // The logo is saved through CompanyDetails directly, so one is already committed when the
        // form opens.
        const QByteArray logo = CompanyLogo::fromData(picture(QSize(40, 20), "PNG"));
        CompanyDetails d = CompanyDetails::read(*m_directory, kCompanyId, *m_company);
        d.logo = logo;
        d.save(*m_directory, kCompanyId, *m_company);
        const QString before = committedRow();

        openForm();
        setText(QStringLiteral("UNVANI"), QStringLiteral("Vazgeçilen"));
        m_form->field(QStringLiteral("VERGI_NO"))->setText(QStringLiteral("10000000146"));
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnLogoKaldir")), Qt::LeftButton);
        // Yes confirms the discard question that the changes bring up.
        m_answer = MessageService::Answer::Yes;
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnVazgec")), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, FormCommands::discardQuestion());
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(committedRow(), before);
        // Removing the logo inside the form left the committed logo untouched.
        QCOMPARE(committedLogo(), logo);
    }

    void aFileThatIsNoPictureIsRefused()
    {
        openForm();
        // The file is named .png but holds text, so the check goes by its contents.
        m_chosenFile = writeFile(QStringLiteral("logo.png"), QByteArray("Bu bir resim değil"));
        m_form->chooseLogo();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Logo olarak yalnız PNG ya da JPEG resmi seçilebilir."));
        QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(m_form->logoBox()->text(), QStringLiteral("Logo yok"));
        // A dialog left without a file changes nothing either.
        m_chosenFile.clear();
        m_form->chooseLogo();
        // Still one message: a cancelled dialog shows nothing new and leaves the logo empty.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_form->details().logo, QByteArray());
    }

    // A tax number that fails its check is warned of beside the field when it is left, and
    // saved as typed all the same. No box takes the keys typed on: they land in the next field.
    void aWrongTaxNumberIsWarnedOfBesideTheFieldAndStillSaved_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("warned");
        // The rows cover a 10-digit and an 11-digit valid number, each with a wrong check digit,
        // an 11-digit number starting with 0, nine digits, letters, and empty, which gets no
        // warning.
        QTest::newRow("valid vkn") << "4540536920" << false;
        QTest::newRow("valid tckn") << "10000000146" << false;
        QTest::newRow("vkn, wrong check digit") << "4540536921" << true;
        QTest::newRow("tckn, wrong check digits") << "10000000147" << true;
        QTest::newRow("tckn starting with 0") << "01111111110" << true;
        QTest::newRow("nine digits") << "454053692" << true;
        QTest::newRow("letters") << "45405369AB" << true;
        QTest::newRow("empty") << "" << false;
    }
    void aWrongTaxNumberIsWarnedOfBesideTheFieldAndStillSaved()
    {
        QFETCH(QString, number);
        QFETCH(bool, warned);
        openForm();
        QVERIFY(!m_form->taxNumberWarning()->isVisible());
        setText(QStringLiteral("VERGI_NO"), number);
        // Typing nothing over the selection leaves the old number in place, so the empty row
        // clears the field itself.
        if (number.isEmpty())
            m_form->field(QStringLiteral("VERGI_NO"))->clear();
        // Leaving the field is what runs the check.
        QTest::keyClick(m_form->field(QStringLiteral("VERGI_NO")), Qt::Key_Tab);
        // Space first: it neither closes anything nor goes astray.
        QCOMPARE(QApplication::focusWidget(), m_form->field(QStringLiteral("WEB_ADRESI")));
        // The text starts with a space, so a space taken by a button or a box would show as a
        // changed text.
        typeText(QApplication::focusWidget(), QStringLiteral(" www.ornek.com.tr"));
        QCOMPARE(m_form->field(QStringLiteral("WEB_ADRESI"))->text(), QStringLiteral(" www.ornek.com.tr"));
        QCOMPARE(m_form->field(QStringLiteral("VERGI_NO"))->text(), number);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_form->taxNumberWarning()->objectName(), QStringLiteral("lblVergiNoUyari"));
        QCOMPARE(m_form->taxNumberWarning()->isVisible(), warned);
        // The label's text is compared for every row, including those where it stays hidden.
        QCOMPARE(m_form->taxNumberWarning()->text(), TaxNumber::warning(number));
        if (warned)
            QVERIFY2(
                m_form->taxNumberWarning()->text().contains(number), qPrintable(m_form->taxNumberWarning()->text()));
        // Saving keeps the number as typed and shows no box either.
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnKaydet")), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // An empty number is stored as NULL, and anything else exactly as typed.
        QCOMPARE(committedRow().section(u'|', 2, 2), number.isEmpty() ? QStringLiteral("<null>") : number);
    }

    // The warning goes as soon as the number is put right, and a number stored wrong is warned
    // of on opening, without a box.
    void theWarningFollowsTheNumber()
    {
        // A wrong number already stored must be flagged as soon as the dialog loads.
        m_directory->executeImmediate(QStringLiteral("UPDATE FIRMA_TANIM SET VERGI_NO = '123' WHERE ID = 5"));
        openForm();
        QVERIFY(m_form->taxNumberWarning()->isVisible());
        QCOMPARE(m_form->taxNumberWarning()->text(), TaxNumber::warning(QStringLiteral("123")));
        // A valid number hides the warning as it is typed, while a wrong one is only flagged when
        // the field is left or Return is pressed.
        setText(QStringLiteral("VERGI_NO"), QStringLiteral("4540536920"));
        QVERIFY(!m_form->taxNumberWarning()->isVisible());
        setText(QStringLiteral("VERGI_NO"), QStringLiteral("4540536921"));
        QVERIFY(!m_form->taxNumberWarning()->isVisible()); // not while it is being typed
        QTest::keyClick(m_form->field(QStringLiteral("VERGI_NO")), Qt::Key_Return);
        QVERIFY(m_form->taxNumberWarning()->isVisible());
        QVERIFY(m_messages.isEmpty());
    }

    // Enter goes from field to field and never presses a button: the logo's file dialog is
    // never asked for. In the notes, Enter starts a new line.
    void enterMovesToTheNextField_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("next");
        QStringList columns;
        // Field order comes from CompanyDetails::fields, with NOTLAR moved to the end. NOTLAR gets
        // no row of its own because nothing follows it, and the others get one row per Enter key.
        for (const CompanyDetails::Field& f : CompanyDetails::fields())
            columns << f.columnName();
        columns.removeAll(QStringLiteral("NOTLAR"));
        columns << QStringLiteral("NOTLAR");
        for (int i = 0; i + 1 < columns.size(); ++i) {
            QTest::addRow("%s, Return", qPrintable(columns[i])) << columns[i] << columns[i + 1];
            QTest::addRow("%s, keypad Enter", qPrintable(columns[i])) << columns[i] << columns[i + 1];
        }
    }
    void enterMovesToTheNextField()
    {
        QFETCH(QString, column);
        QFETCH(QString, next);
        openForm();
        m_chosenFile = writeFile(QStringLiteral("logo.png"), picture(QSize(40, 20), "PNG"));
        QLineEdit* edit = m_form->field(column);
        QVERIFY(edit);
        edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), edit);
        // Whether this is the keypad variant is read from the data tag's suffix, since no column
        // carries it.
        const bool keypad = QByteArray(QTest::currentDataTag()).endsWith("keypad Enter");
        QTest::keyClick(edit, keypad ? Qt::Key_Enter : Qt::Key_Return, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Editors are named "ed_" plus their column, so the expected next field is found by name.
        QCOMPARE(focus->objectName(), QStringLiteral("ed_") + next);
        // A file is ready to be returned, so any press of the logo button would have counted a
        // request and set a picture.
        QCOMPARE(m_fileRequests, 0);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->logoBox()->text(), QStringLiteral("Logo yok"));
    }

    void enterInTheNotesStartsALineAndOnTheLogoButtonChoosesALogo()
    {
        openForm();
        m_chosenFile = writeFile(QStringLiteral("logo.png"), picture(QSize(40, 20), "PNG"));
        m_form->notes()->setFocus();
        // The cursor moves to the end, so Return splits nothing and the new line follows the
        // stored text.
        m_form->notes()->moveCursor(QTextCursor::End);
        QTest::keyClick(m_form->notes(), Qt::Key_Return);
        typeText(m_form->notes(), QStringLiteral("iki"));
        QCOMPARE(m_form->notes()->toPlainText(), QStringLiteral("not\niki"));
        QCOMPARE(m_fileRequests, 0);
        // A button that has the focus answers Enter.
        auto* choose = m_form->findChild<QPushButton*>(QStringLiteral("btnLogoSec"));
        choose->setFocus();
        // A focused button answers Enter, so exactly one file request is made and the logo is set.
        QTest::keyClick(choose, Qt::Key_Return);
        QCOMPARE(m_fileRequests, 1);
        QVERIFY(!m_form->logoBox()->pixmap().isNull());
        QVERIFY(m_form->isVisible());
    }

    // "Vazgeç", F3 and Escape leave at once when nothing changed; after a change they ask, and
    // No keeps the window with what was typed.
    void leavingAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("yes");
        for (const char* gesture : { "Vazgeç", "F3", "Escape" }) {
            // The const char* gesture becomes the QString column through implicit UTF-8
            // conversion.
            QTest::addRow("%s, nothing changed", gesture) << gesture << false << true;
            QTest::addRow("%s, changed, Evet", gesture) << gesture << true << true;
            QTest::addRow("%s, changed, Hayır", gesture) << gesture << true << false;
        }
    }
    void leavingAsksOnlyAfterAChange()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, changed);
        QFETCH(bool, yes);
        const QString before = committedRow();
        openForm();
        QLineEdit* city = m_form->field(QStringLiteral("IL"));
        city->setFocus();
        if (changed) {
            city->selectAll();
            typeText(city, QStringLiteral("MANİSA"));
        }
        QCOMPARE(m_form->hasUnsavedWork(), changed);
        m_answer = yes ? MessageService::Answer::Yes : MessageService::Answer::No;
        if (gesture == u"Vazgeç")
            QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnVazgec")), Qt::LeftButton);
        else
            QTest::keyClick(city, gesture == u"F3" ? Qt::Key_F3 : Qt::Key_Escape);
        QCOMPARE(m_messages.size(), changed ? 1 : 0);
        if (changed) {
            QCOMPARE(m_messages[0].text, QStringLiteral("Yapılan değişiklikler kaydedilmedi. Vazgeçilsin mi?"));
            // The question offers Yes and No, and the answer given comes from m_answer.
            QCOMPARE(m_messages[0].buttons, MessageService::Buttons::YesNo);
        }
        // The window closes exactly when no question is asked or Yes is given.
        QCOMPARE(m_form->isVisible(), !yes);
        if (yes)
            QCOMPARE(m_form->result(), int(QDialog::Rejected));
        else
            QCOMPARE(city->text(), QStringLiteral("MANİSA"));
        QCOMPARE(committedRow(), before);
    }

    void f2Saves()
    {
        openForm();
        setText(QStringLiteral("IL"), QStringLiteral("MANİSA"));
        // F2 saves from inside a field, without the button being clicked.
        QTest::keyClick(m_form->field(QStringLiteral("IL")), Qt::Key_F2);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QCOMPARE(committedRow().section(u'|', 1, 1), QStringLiteral("MANİSA"));
        QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("btnKaydet"))->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("btnVazgec"))->text(), QStringLiteral("Vazgeç (F3)"));
    }

    // Addresses are written as typed: their fields hold Caps Lock off while they have the focus
    // and give it back when it leaves; the others leave it as the main window holds it. What is
    // stored in capitals stays so.
    void addressFieldsHoldCapsLockOff_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("asTyped");
        // Every field except NOTLAR gets a row. Only the web and e-mail address fields hold Caps
        // Lock off.
        for (const CompanyDetails::Field& f : CompanyDetails::fields()) {
            if (f.columnName() == u"NOTLAR")
                continue;
            const bool asTyped = f.columnName() == u"WEB_ADRESI" || f.columnName() == u"EMAIL_ADRESI";
            QTest::newRow(f.column) << f.columnName() << asTyped;
        }
    }
    void addressFieldsHoldCapsLockOff()
    {
        QFETCH(QString, column);
        QFETCH(bool, asTyped);
        // The keyboard records Caps Lock changes. Starting from On shows whether a field turns it
        // off and whether it is given back.
        RecordingKeyboard keyboard;
        keyboard.current = CapsLock::State::On;
        // The e-mail is stored in capitals, to show that the field does not change stored text.
        m_directory->executeImmediate(
            QStringLiteral("UPDATE FIRMA_TANIM SET EMAIL_ADRESI = 'BILGI@ORNEK.COM' WHERE ID = 5"));
        openForm();
        QLineEdit* edit = m_form->field(column);
        QCOMPARE(AsTypedField::isInstalled(edit), asTyped);
        // Focusing the notes first makes the later focus on the edit a real focus change.
        m_form->notes()->setFocus();
        QCOMPARE(keyboard.current, CapsLock::State::On);
        edit->setFocus();
        QCOMPARE(keyboard.current, asTyped ? CapsLock::State::Off : CapsLock::State::On);
        m_form->notes()->setFocus();
        QCOMPARE(keyboard.current, CapsLock::State::On);
        // An address field records off on entry and back on when it is left, and the other fields
        // record no change.
        QCOMPARE(keyboard.changes, asTyped ? (QList<bool> { false, true }) : QList<bool> {});
        QCOMPARE(m_form->field(QStringLiteral("EMAIL_ADRESI"))->text(), QStringLiteral("BILGI@ORNEK.COM"));
    }

    // A company the directory no longer has is told of, and no window opens.
    void anUnknownCompanyOpensNoWindow()
    {
        int opened = 0;
        // The runner counts dialogs that would be run modally. With an unknown ID, none must be.
        ModalRunner::setRunner([&](QDialog*) {
            ++opened;
            return int(QDialog::Rejected);
        });
        // ID 99 has no row in the directory.
        TFrm_Sirket_Bilgileri::open(*m_directory, 99, *m_company, nullptr);
        ModalRunner::setRunner(nullptr);
        QCOMPARE(opened, 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Şirketin kaydı bulunamadı."));
    }
};

// As in the other test file, this main creates the application, and the moc include serves the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestSirketBilgileri)
#include "test_sirket_bilgileri.moc"
