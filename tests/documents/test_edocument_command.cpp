#include "document_fixture.h"
#include "platform/app_paths.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// "e-Belge Oluştur" in the document forms: the folder asked for once, the current saved
// document written, one changed after its export written again only when the user agrees, an
// unsaved one refused, and a range of days from a list page.
class TestEDocumentCommand : public QObject {
    Q_OBJECT

    DocumentFixture f;
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_out;
    int m_folderRequests = 0;

    // The logged-in company 1 of a directory with its seller's details, a customer with a whole
    // address and tax number, and a product in a mapped unit.
    int setUpSellerAndBuyer()
    {
        Connection& directory = *f.company->directory().IBDatabase;
        directory.open(f.company->folder().newDirectoryDatabase());
        directory.executeImmediate(QStringLiteral(
            "INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, ADRES_1, ILCE, IL, POSTA_KODU, VERGI_DAIRESI, VERGI_NO) "
            "VALUES (1, 'ANA', 'Örnek Gıda Ltd. Şti.', 'Atatürk Cad. 5', 'Bornova', 'İzmir', '35100', 'Bornova', "
            "'1234567890')"));
        f.company->company().open(1, QStringLiteral("ANA"), f.path, QString(), QString());
        const int customer = f.addCustomer(QStringLiteral("MAVİ MARKET A.Ş."));
        f.exec(QStringLiteral("UPDATE CARI_KART SET ADRES_1 = 'Kıbrıs Şehitleri Cad. 12', IL = 'İzmir', "
                              "ILCE = 'Konak', POSTA_KODU = '35220', VERGI_DAIRESI = 'Konak', "
                              "VERGI_NO = '9876543217' WHERE ID = :ID"),
            { { QStringLiteral("ID"), customer } });
        f.commit();
        return customer;
    }

    int addInvoice(int customer, const QDate& date)
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("10"), QStringLiteral("50"));
        const int id = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"), { cay });
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET TARIH = :T WHERE ID = :ID"),
            { { QStringLiteral("T"), date }, { QStringLiteral("ID"), id } });
        f.commit();
        return id;
    }

    QStringList written() const { return QDir(m_out->path()).entryList({ QStringLiteral("*.xml") }, QDir::Files); }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_program = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_program->filePath(QStringLiteral("Ayarlar")));
        AppPaths::setProgramFolder(m_program->path());
        m_out = std::make_unique<QTemporaryDir>();
        m_folderRequests = 0;
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            ++m_folderRequests;
            return r.folder ? m_out->path() : QString();
        });
    }
    void cleanup()
    {
        MessageService::setFileResponder(nullptr);
        f.tearDown();
        AppPaths::setProgramFolder(QString());
        m_out.reset();
        m_program.reset();
    }

    void theCurrentDocumentIsWrittenIntoTheFolderChosenOnce()
    {
        const int customer = setUpSellerAndBuyer();
        const int invoice = addInvoice(customer, QDate::currentDate());
        f.openForm(invoiceKind());
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), invoice));

        QVERIFY(f.form->createEDocument());
        QCOMPARE(m_folderRequests, 1);
        QCOMPARE(DocumentForm::eDocumentFolder(), m_out->path());
        const QString number
            = f.committed(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST WHERE ID = %1").arg(invoice))
                  .value(0);
        QCOMPARE(
            number, QStringLiteral("KRV") + QString::number(QDate::currentDate().year()) + QStringLiteral("000000001"));
        QCOMPARE(written(), QStringList { number + QStringLiteral(".xml") });
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].icon, MessageService::Icon::Information);

        // Again: the same number, no folder question.
        f.messages.clear();
        QVERIFY(f.form->createEDocument());
        QCOMPARE(m_folderRequests, 1);
        QCOMPARE(written(), QStringList { number + QStringLiteral(".xml") });
    }

    void aDocumentChangedAfterItsExportIsWrittenAgainOnlyWhenAgreed_data()
    {
        QTest::addColumn<MessageService::Answer>("answer");
        QTest::newRow("yes") << MessageService::Answer::Yes;
        QTest::newRow("no") << MessageService::Answer::No;
    }
    void aDocumentChangedAfterItsExportIsWrittenAgainOnlyWhenAgreed()
    {
        QFETCH(MessageService::Answer, answer);
        const int customer = setUpSellerAndBuyer();
        const int invoice = addInvoice(customer, QDate::currentDate());
        f.openForm(invoiceKind());
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), invoice));
        QVERIFY(f.form->createEDocument());
        const QString file = m_out->filePath(written().value(0));
        QFile(file).remove();
        // Changed in another window and saved.
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_ALT SET MIKTAR = 3 WHERE FATURA_ID = :ID"),
            { { QStringLiteral("ID"), invoice } });
        f.commit();

        f.messages.clear();
        f.answer = answer;
        QCOMPARE(f.form->createEDocument(), answer == MessageService::Answer::Yes);
        QCOMPARE(f.messages.value(0).buttons, MessageService::Buttons::YesNo);
        QVERIFY(f.messages.value(0).text.contains(QStringLiteral("değiştirildi")));
        QCOMPARE(QFile::exists(file), answer == MessageService::Answer::Yes);
    }

    void anUnsavedDocumentIsRefused()
    {
        setUpSellerAndBuyer();
        f.openForm(invoiceKind());
        QVERIFY(f.form->addDocument());
        QVERIFY(!f.form->createEDocument());
        QCOMPARE(f.messages.value(0).text, QStringLiteral("Önce belgeyi kaydedin."));
        QVERIFY(written().isEmpty());
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringList { QStringLiteral("0") });
    }

    void aRangeOfDaysFromTheListPage()
    {
        const int customer = setUpSellerAndBuyer();
        const QDate today = QDate::currentDate();
        addInvoice(customer, today.addDays(-40));
        addInvoice(customer, today.addDays(-5));
        addInvoice(customer, today);
        f.openForm(invoiceKind());
        f.modal = [&](QDialog* dialog) {
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBaslangic"))->setDate(today.addDays(-10));
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBitis"))->setDate(today);
            return int(QDialog::Accepted);
        };
        QVERIFY(f.form->createEDocumentsOfRange());
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("DateRangeDialog") });
        QCOMPARE(written().size(), 2);
        QVERIFY2(f.messages.value(0).text.startsWith(QStringLiteral("2 fatura yazıldı")),
            qPrintable(f.messages.value(0).text));
    }
};

QTEST_MAIN(TestEDocumentCommand)
#include "test_edocument_command.moc"
