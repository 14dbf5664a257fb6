#include "admin/frm_sirket_bilgileri.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "tests/support/company_fixture.h"
#include "tests/support/test_databases.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"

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

constexpr int kCompanyId = 5;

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
    QString m_chosenFile;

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
    QByteArray committedLogo() const
    {
        Connection c;
        c.open(m_company->databaseName());
        Transaction tr(&c);
        return Statement::singleValue(&c, &tr, QStringLiteral("SELECT LOGO FROM FIRMA_LOGO")).toByteArray();
    }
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
        QVERIFY(m_form->load());
        showActive(m_form.get());
    }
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
        m_directory->executeImmediate(
            QStringLiteral("INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, IL, VERGI_NO, OZEL_ALAN_1, NOTLAR, "
                           "DATA_YOL) VALUES (5, 'ANA', 'Örnek Gıda', 'İZMİR', '4540536920', 'Ege Bankası', "
                           "'not', 'DATA_ANA')"));
        m_messages.clear();
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_messages << m;
            return MessageService::Answer::Ok;
        });
        m_chosenFile.clear();
        MessageService::setFileResponder([this](const MessageService::FileRequest&) { return m_chosenFile; });
    }
    void cleanup()
    {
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
        const QByteArray logo = CompanyLogo::fromData(picture(QSize(40, 20), "PNG"));
        CompanyDetails d = CompanyDetails::read(*m_directory, kCompanyId, *m_company);
        d.logo = logo;
        d.save(*m_directory, kCompanyId, *m_company);
        const QString before = committedRow();

        openForm();
        setText(QStringLiteral("UNVANI"), QStringLiteral("Vazgeçilen"));
        m_form->field(QStringLiteral("VERGI_NO"))->setText(QStringLiteral("10000000146"));
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnLogoKaldir")), Qt::LeftButton);
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnVazgec")), Qt::LeftButton);
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(committedRow(), before);
        QCOMPARE(committedLogo(), logo);
    }

    void aFileThatIsNoPictureIsRefused()
    {
        openForm();
        m_chosenFile = writeFile(QStringLiteral("logo.png"), QByteArray("Bu bir resim değil"));
        m_form->chooseLogo();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Logo olarak yalnız PNG ya da JPEG resmi seçilebilir."));
        QCOMPARE(m_messages[0].icon, MessageService::Icon::Error);
        QCOMPARE(m_form->logoBox()->text(), QStringLiteral("Logo yok"));
        // A dialog left without a file changes nothing either.
        m_chosenFile.clear();
        m_form->chooseLogo();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_form->details().logo, QByteArray());
    }

    // A tax number that fails its check is warned of when it is left and saved all the same.
    void aWrongTaxNumberIsWarnedOfAndStillSaved_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("warned");
        QTest::newRow("valid vkn") << "4540536920" << false;
        QTest::newRow("valid tckn") << "10000000146" << false;
        QTest::newRow("vkn, wrong check digit") << "4540536921" << true;
        QTest::newRow("tckn, wrong check digits") << "10000000147" << true;
        QTest::newRow("tckn starting with 0") << "01111111110" << true;
        QTest::newRow("nine digits") << "454053692" << true;
        QTest::newRow("letters") << "45405369AB" << true;
        QTest::newRow("empty") << "" << false;
    }
    void aWrongTaxNumberIsWarnedOfAndStillSaved()
    {
        QFETCH(QString, number);
        QFETCH(bool, warned);
        openForm();
        setText(QStringLiteral("VERGI_NO"), number);
        if (number.isEmpty())
            m_form->field(QStringLiteral("VERGI_NO"))->clear();
        m_form->field(QStringLiteral("UNVANI"))->setFocus(); // leaves the field
        QCOMPARE(m_messages.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(m_messages[0].title, QStringLiteral("Uyarı"));
            QCOMPARE(m_messages[0].icon, MessageService::Icon::Warning);
            QVERIFY2(m_messages[0].text.contains(number), qPrintable(m_messages[0].text));
        }
        // Saving tells nothing twice and keeps the number as typed.
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("btnKaydet")), Qt::LeftButton);
        QCOMPARE(m_messages.size(), warned ? 1 : 0);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QCOMPARE(committedRow().section(u'|', 2, 2), number.isEmpty() ? QStringLiteral("<null>") : number);
    }

    // A company the directory no longer has is told of, and no window opens.
    void anUnknownCompanyOpensNoWindow()
    {
        int opened = 0;
        ModalRunner::setRunner([&](QDialog*) {
            ++opened;
            return int(QDialog::Rejected);
        });
        TFrm_Sirket_Bilgileri::open(*m_directory, 99, *m_company, nullptr);
        ModalRunner::setRunner(nullptr);
        QCOMPARE(opened, 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Şirketin kaydı bulunamadı."));
    }
};

QTEST_MAIN(TestSirketBilgileri)
#include "test_sirket_bilgileri.moc"
