/*
 * Drives a document form's e-document commands against a temporary output folder and checks the
 * files, counters and messages they leave behind. Each test builds a seller, a buyer and dated
 * invoices through the shared fixture, opens the invoice form, calls `createEDocument` or
 * `createEDocumentsOfRange`, and then reads the committed database and the folder listing. A file
 * responder installed in `init` stands in for the folder question and counts how often it is
 * asked. The fixture's recorded messages and its `answer` and `modal` hooks let a test choose the
 * user's reply and fill in the date-range dialog without showing anything.
 */
#include "document_fixture.h"
#include "platform/app_paths.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// "e-Belge Oluştur" in the document forms: the folder asked for once, the current saved
// document written, one changed after its export written again only when the user agrees, an
// unsaved one refused, and a range of days from a list page.
class TestEDocumentCommand : public QObject {
    Q_OBJECT

    DocumentFixture f;
    // Fresh temporary program folder for each test; `AppPaths` points here so that nothing kept
    // under the program folder carries over between tests.
    std::unique_ptr<QTemporaryDir> m_program;
    // Folder the responder hands back when a folder is asked for; every written XML file is looked
    // for here.
    std::unique_ptr<QTemporaryDir> m_out;
    // Counts every call to the file responder, folder requests or not, so a test can prove the
    // folder is asked for only once.
    int m_folderRequests = 0;

    // The logged-in company 1 of a directory with its seller's details, a customer with a whole
    // address and tax number, and a product in a mapped unit.
    int setUpSellerAndBuyer()
    {
        // The directory database is opened on a new file before the seller row is inserted, so
        // company 1 exists when `company().open` runs below.
        Connection& directory = *f.company->directory().IBDatabase;
        directory.open(f.company->folder().newDirectoryDatabase());
        directory.executeImmediate(QStringLiteral(
            "INSERT INTO FIRMA_TANIM (ID, FIRMA_KODU, UNVANI, ADRES_1, ILCE, IL, POSTA_KODU, VERGI_DAIRESI, VERGI_NO) "
            "VALUES (1, 'ANA', 'Örnek Gıda Ltd. Şti.', 'Atatürk Cad. 5', 'Bornova', 'İzmir', '35100', 'Bornova', "
            "'1234567890')"));
        f.company->company().open(1, QStringLiteral("ANA"), f.path, QString(), QString());
        // The customer gets a full address and a ten-digit tax number because a document is
        // refused when the buyer's tax number is invalid.
        const int customer = f.addCustomer(QStringLiteral("MAVİ MARKET A.Ş."));
        f.exec(QStringLiteral("UPDATE CARI_KART SET ADRES_1 = 'Kıbrıs Şehitleri Cad. 12', IL = 'İzmir', "
                              "ILCE = 'Konak', POSTA_KODU = '35220', VERGI_DAIRESI = 'Konak', "
                              "VERGI_NO = '9876543217' WHERE ID = :ID"),
            { { QStringLiteral("ID"), customer } });
        f.commit();
        return customer;
    }

    // Each call adds a new ÇAY product and a stored invoice in state "IF" with one line of it,
    // then moves the invoice to the given date and commits. The date decides which invoices a
    // range picks up.
    int addInvoice(int customer, const QDate& date)
    {
        const int cay = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("10"), QStringLiteral("50"));
        const int id = f.addStoredDocument(invoiceKind(), customer, QStringLiteral("IF"), { cay });
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET TARIH = :T WHERE ID = :ID"),
            { { QStringLiteral("T"), date }, { QStringLiteral("ID"), id } });
        f.commit();
        return id;
    }

    // Sets the changed-after-export flag directly in the table, after the export, and commits so
    // the form's next command sees it.
    void markChanged(int invoice)
    {
        f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET EBELGE_DEGISTI = 1 WHERE ID = :ID"),
            { { QStringLiteral("ID"), invoice } });
        f.commit();
    }

    // "Fatura A/12", as the messages name a document.
    QString nameOf(int invoice)
    {
        // TRIM strips any padding of the series column, so the result matches how the messages
        // name a document.
        return QStringLiteral("Fatura ")
            + f.committed(QStringLiteral("SELECT TRIM(SERI) || '/' || EVRAK_NO FROM SATIS_FATURASI_UST WHERE ID = %1")
                              .arg(invoice))
                  .value(0);
    }

    // A document never exported keeps a NULL number here, which the fixture's query results show
    // as "<null>".
    QString numberOf(int invoice)
    {
        return f.committed(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST WHERE ID = %1").arg(invoice))
            .value(0);
    }

    // Only files directly in the output folder and ending in .xml are listed.
    QStringList written() const { return QDir(m_out->path()).entryList({ QStringLiteral("*.xml") }, QDir::Files); }

private Q_SLOTS:
    void init()
    {
        // The fixture is set up before the paths and the responder, and `cleanup` takes them down
        // in the reverse order.
        f.setUp();
        m_program = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_program->filePath(QStringLiteral("Ayarlar")));
        AppPaths::setProgramFolder(m_program->path());
        m_out = std::make_unique<QTemporaryDir>();
        m_folderRequests = 0;
        // Answers a folder request with the output folder and any other file request with an empty
        // string, counting both.
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            ++m_folderRequests;
            return r.folder ? m_out->path() : QString();
        });
    }
    void cleanup()
    {
        // The responder captures `this`, so it is removed before the members it uses are released.
        MessageService::setFileResponder(nullptr);
        f.tearDown();
        AppPaths::setProgramFolder(QString());
        // Resetting the `QTemporaryDir` deletes the folder and every file written into it.
        m_out.reset();
        m_program.reset();
    }

    void theCurrentDocumentIsWrittenIntoTheFolderChosenOnce()
    {
        const int customer = setUpSellerAndBuyer();
        const int invoice = addInvoice(customer, QDate::currentDate());
        f.openForm(invoiceKind());
        // The form must stand on the new invoice, since the command works on the current record.
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), invoice));

        QVERIFY(f.form->createEDocument());
        // The folder was asked for once and is then remembered as the form's e-document folder.
        QCOMPARE(m_folderRequests, 1);
        QCOMPARE(DocumentForm::eDocumentFolder(), m_out->path());
        const QString number
            = f.committed(QStringLiteral("SELECT EBELGE_NO FROM SATIS_FATURASI_UST WHERE ID = %1").arg(invoice))
                  .value(0);
        // The buyer is not registered for e-Fatura: an e-Arşiv Fatura, of that series.
        QCOMPARE(
            number, QStringLiteral("KRA") + QString::number(QDate::currentDate().year()) + QStringLiteral("000000001"));
        QCOMPARE(written(), QStringList { number + QStringLiteral(".xml") });
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].icon, MessageService::Icon::Information);
        // Exported, it is sealed on the page at once.
        QVERIFY(f.form->isSealed());
        QCOMPARE(f.form->sealLabel()->text(),
            QStringLiteral("Bu belge e-Belge olarak oluşturuldu (%1); değiştirilemez.").arg(number));
        // A sealed document's line grid is disabled, so no line can be edited.
        QVERIFY(!f.form->lineGrid()->isEnabled());

        // Again: the same number, no folder question.
        f.messages.clear();
        // The second call succeeds with no second folder request and leaves the single file under
        // the same number, so exporting again takes no new counter value.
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
        // The file is removed after the first export so that its presence afterwards shows whether
        // the second call wrote it again.
        const QString file = m_out->filePath(written().value(0));
        QFile(file).remove();
        // Changed after its export: the database seals an exported document now, so only one
        // changed before that (an older database's) still carries the mark.
        markChanged(invoice);

        f.messages.clear();
        // The recorded answer is returned to the Yes/No question the changed document raises.
        f.answer = answer;
        QCOMPARE(f.form->createEDocument(), answer == MessageService::Answer::Yes);
        // `value(0)` yields a default message when nothing was shown, so an empty list fails the
        // comparison instead of crashing.
        QCOMPARE(f.messages.value(0).buttons, MessageService::Buttons::YesNo);
        QVERIFY(f.messages.value(0).text.contains(QStringLiteral("değiştirildi")));
        // With "No" the file stays absent, which proves that refusing writes nothing.
        QCOMPARE(QFile::exists(file), answer == MessageService::Answer::Yes);
    }

    void anUnsavedDocumentIsRefused()
    {
        setUpSellerAndBuyer();
        f.openForm(invoiceKind());
        // `addDocument` leaves a new, unsaved record as the current one.
        QVERIFY(f.form->addDocument());
        QVERIFY(!f.form->createEDocument());
        QCOMPARE(f.messages.value(0).text, QStringLiteral("Önce belgeyi kaydedin."));
        QVERIFY(written().isEmpty());
        // No counter row exists afterwards, so a refused document uses no e-document number.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_SAYAC")), QStringList { QStringLiteral("0") });
    }

    void aRangeOfDaysFromTheListPage()
    {
        const int customer = setUpSellerAndBuyer();
        const QDate today = QDate::currentDate();
        // The invoices lie 40 days ago, 5 days ago and today; a range of the last 10 days takes
        // only the last two.
        addInvoice(customer, today.addDays(-40));
        addInvoice(customer, today.addDays(-5));
        addInvoice(customer, today);
        f.openForm(invoiceKind());
        // Stands in for the date-range dialog: it sets the start and end editors by object name
        // and accepts the dialog without showing it.
        f.modal = [&](QDialog* dialog) {
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBaslangic"))->setDate(today.addDays(-10));
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBitis"))->setDate(today);
            return int(QDialog::Accepted);
        };
        QVERIFY(f.form->createEDocumentsOfRange());
        // Exactly one modal window was opened, the date-range dialog.
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("DateRangeDialog") });
        QCOMPARE(written().size(), 2);
        // The summary is printed on failure to show what was actually reported.
        QVERIFY2(f.messages.value(0).text.startsWith(QStringLiteral("2 fatura yazıldı")),
            qPrintable(f.messages.value(0).text));
    }

    // A range asks first when a document in it was changed after its export: Evet writes it
    // again, Hayır leaves it out and writes the rest. The summary names what was written again
    // and every document not written, with why.
    void aRangeAsksAboutChangedDocumentsAndNamesWhatWasNotWritten_data()
    {
        QTest::addColumn<MessageService::Answer>("answer");
        QTest::newRow("written again") << MessageService::Answer::Yes;
        QTest::newRow("left out") << MessageService::Answer::No;
    }
    void aRangeAsksAboutChangedDocumentsAndNamesWhatWasNotWritten()
    {
        QFETCH(MessageService::Answer, answer);
        // With Yes the changed invoice is written again. With No it joins the refused invoice
        // among those not written.
        const bool yes = answer == MessageService::Answer::Yes;
        const int customer = setUpSellerAndBuyer();
        const QDate today = QDate::currentDate();
        const int changed = addInvoice(customer, today);
        const int plain = addInvoice(customer, today);
        // A customer without a valid tax number: its invoice is refused.
        const int incomplete = addInvoice(f.addCustomer(QStringLiteral("EKSİK VERGİ NO")), today);
        // Numbers of their own, so that the messages tell them apart.
        for (int id : { changed, plain, incomplete })
            f.exec(QStringLiteral("UPDATE SATIS_FATURASI_UST SET EVRAK_NO = 100 + ID WHERE ID = :ID"),
                { { QStringLiteral("ID"), id } });
        // One commit makes all three renumbered invoices visible to the form opened next.
        f.commit();
        f.openForm(invoiceKind());
        QVERIFY(f.dm().Tbl_Fatura_Ust->locate(QStringLiteral("ID"), changed));
        // The changed invoice is exported singly first, so it has a number and a file before the
        // range runs.
        QVERIFY(f.form->createEDocument());
        const QString file = m_out->filePath(numberOf(changed) + QStringLiteral(".xml"));
        // `QFile::remove` returning true confirms the file existed, and its absence lets the
        // range's rewrite be detected.
        QVERIFY(QFile::remove(file));
        markChanged(changed);

        f.messages.clear();
        f.answer = answer;
        f.modal = [&](QDialog* dialog) {
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBaslangic"))->setDate(today);
            dialog->findChild<QDateEdit*>(QStringLiteral("dtBitis"))->setDate(today);
            return int(QDialog::Accepted);
        };
        // The range returns false because at least one document in it was not written.
        QVERIFY(!f.form->createEDocumentsOfRange());
        // Exactly two messages: the question about changed documents, then the summary.
        QCOMPARE(f.messages.size(), 2);
        const MessageService::Message& question = f.messages[0];
        QCOMPARE(question.buttons, MessageService::Buttons::YesNo);
        // A changed document is named as "Fatura series/number (e-document number)", the same form
        // in the question and in the summary.
        const QString changedName = QStringLiteral("%1 (%2)").arg(nameOf(changed), numberOf(changed));
        QVERIFY2(
            question.text.contains(QStringLiteral("değiştirildi:\n%1\n").arg(changedName)), qPrintable(question.text));
        // The question lists only documents changed after export, never the plain one.
        QVERIFY2(!question.text.contains(nameOf(plain)), qPrintable(question.text));

        const MessageService::Message& summary = f.messages[1];
        QCOMPARE(summary.icon, MessageService::Icon::Warning);
        // With Yes two are written, the plain and the changed one, and one is refused. With No one
        // is written and two are left out.
        QString expected = QStringLiteral("%1 fatura yazıldı.").arg(yes ? 2 : 1);
        if (yes)
            expected += QStringLiteral("\n\nDeğiştirildikleri için aynı e-belge numarasıyla yeniden yazılanlar:\n")
                + changedName;
        expected += QStringLiteral("\n\nYazılmayan belgeler (%1):\n").arg(yes ? 1 : 2);
        if (!yes)
            expected += changedName
                + QStringLiteral(": e-belgesi oluşturulduktan sonra değiştirildi; yeniden oluşturulmadı\n");
        expected += nameOf(incomplete) + QStringLiteral(": müşterinin vergi numarası (VERGI_NO) geçersiz");
        QVERIFY2(summary.text.startsWith(expected), qPrintable(summary.text));
        // Equal line counts mean the summary holds nothing beyond the expected text, which
        // `startsWith` alone would not show.
        QCOMPARE(summary.text.count(u'\n'), expected.count(u'\n'));
        QCOMPARE(QFile::exists(file), yes);
        // The plain invoice is written under its own new number whichever answer was given.
        QVERIFY(QFile::exists(m_out->filePath(numberOf(plain) + QStringLiteral(".xml"))));
        // The refused invoice never received an e-document number.
        QCOMPARE(numberOf(incomplete), QStringLiteral("<null>"));
    }
};

// Supplies `main`, which builds the application object and runs every private slot as a test.
QTEST_MAIN(TestEDocumentCommand)
#include "test_edocument_command.moc"
