/*
 * Drives a document form against a fixture database to check what an exported (sealed) waybill or
 * invoice allows. Each test stores documents through DocumentFixture, writes e-document fields
 * onto one with sealDocument, opens the form and locates the sealed header. It then checks the
 * controls through checkEditable and the commands through their return values. Text prompts are
 * answered by the responder installed in init, which logs each request in m_textRequests and
 * returns m_reason; yes/no questions are recorded in f.messages and answered from f.answer.
 * cleanup clears the responder before tearing the fixture down.
 */
#include "document_fixture.h"
#include "ui/record_navigator.h"
#include "ui/vertical_grid.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <optional>

// Lets std::optional<QString> travel through QTest data columns and QFETCH; an empty optional is
// what the responder returns for a reason dialog that was dismissed.
Q_DECLARE_METATYPE(std::optional<QString>)

using Answer = MessageService::Answer;
using Buttons = MessageService::Buttons;

// An exported document in the document forms: it opens read only and says why, it cannot be
// deleted, and "e-Belgeyi İptal Et" (reason, then a question naming the number) makes it
// editable again.
class TestSealedDocuments : public QObject {
    Q_OBJECT

    DocumentFixture f;
    // Every text prompt the form raised, in order; tests count them to show the reason was asked
    // exactly once, and not asked again once the document is no longer sealed.
    QList<MessageService::TextRequest> m_textRequests;
    // What the responder answers to each prompt: a reason, or nullopt for a dismissed dialog. init
    // resets it to a valid reason, and a test may overwrite it after opening the form, since the
    // lambda reads it at call time.
    std::optional<QString> m_reason;

    // The e-document number every sealed document here gets; the expected label, the refusal
    // message, the question and the EBELGE_IPTAL row are all built around it.
    static QString number() { return QStringLiteral("KRV2026000000009"); }

    // A committed document with a line, then its e-document identity as an export stores it.
    int addSealedDocument(const DocumentKind& kind, int customer, int product)
    {
        // Stored in the kind's new state with one line of the given product, so the delete test
        // can count exactly one header and one line remaining.
        const int id = f.addStoredDocument(kind, customer, kind.newState(), { product });
        sealDocument(kind, id, number());
        return id;
    }

    void sealDocument(const DocumentKind& kind, int id, const QString& edocumentNumber)
    {
        // Writes number, UUID and profile straight into the kind's header table: an invoice gets
        // EARSIVFATURA, a waybill TEMELIRSALIYE. Setting these columns is all the tests do to make
        // a document count as sealed.
        f.exec(QStringLiteral("UPDATE %1 SET EBELGE_NO = :NO, EBELGE_ETTN = :U, EBELGE_PROFIL = :P WHERE ID = :ID")
                   .arg(kind.headerTable()),
            { { QStringLiteral("NO"), edocumentNumber },
                { QStringLiteral("U"), QStringLiteral("5F0C1D2E-3A4B-4C5D-8E6F-708192A3B4C5") },
                { QStringLiteral("P"),
                    kind.invoice ? QStringLiteral("EARSIVFATURA") : QStringLiteral("TEMELIRSALIYE") },
                { QStringLiteral("ID"), id } });
        // Committed before any test opens the form, so the form loads the row with its e-document
        // fields.
        f.commit();
    }

    // Looked up by object name rather than through the form's accessors, so the tests can also
    // check that sealLabel and cancelEDocumentButton return these same widgets.
    QLabel* sealLabel() const { return f.form->findChild<QLabel*>(QStringLiteral("lblEBelgeMuhur")); }
    QPushButton* eDocumentCancelButton() const
    {
        return f.form->findChild<QPushButton*>(QStringLiteral("btnEBelgeIptal"));
    }

    // Every control that changes the document, in the state `editable` says.
    void checkEditable(bool editable)
    {
        // Checks the form's own flag first, then each editing control, each header editor, the
        // controls that stay enabled, and finally the cancel button and seal label.
        DocumentForm* w = f.form.get();
        QCOMPARE(w->isSealed(), !editable);
        // Grid, delete document, add line, delete line and save all follow the flag; the control's
        // objectName is the failure text so a wrong control is named.
        for (QWidget* control : { static_cast<QWidget*>(w->lineGrid()),
                 static_cast<QWidget*>(w->deleteDocumentButton()), static_cast<QWidget*>(w->addLineButton()),
                 static_cast<QWidget*>(w->deleteLineButton()), static_cast<QWidget*>(w->saveButton()) })
            QVERIFY2(control->isEnabled() == editable, qPrintable(control->objectName()));
        // Each header row that has an editor must follow the flag too; rows whose editor lookup
        // returns null are skipped.
        for (int i = 0; i < w->headerGrid()->rowCount(); ++i) {
            const QString& field = w->headerGrid()->row(i).field;
            if (QWidget* editor = w->headerGrid()->editor(field))
                QVERIFY2(editor->isEnabled() == editable, qPrintable(field));
        }
        // Printing and the e-document stay at hand; the cancellation only for an exported one.
        for (QWidget* control : { static_cast<QWidget*>(w->printButton()), static_cast<QWidget*>(w->designButton()),
                 static_cast<QWidget*>(w->eDocumentButton()), static_cast<QWidget*>(w->cancelButton()),
                 static_cast<QWidget*>(w->navigator()) })
            QVERIFY(control->isEnabled());
        // The e-document cancel button is the inverse of the others: enabled only while the
        // document is sealed, always with the same caption.
        QCOMPARE(eDocumentCancelButton()->isEnabled(), !editable);
        QCOMPARE(eDocumentCancelButton()->text(), QStringLiteral("e-Belgeyi İptal Et"));
        QCOMPARE(f.form->cancelEDocumentButton(), eDocumentCancelButton());
        QCOMPARE(sealLabel()->isVisible(), !editable);
    }

    // Data rows for the tests that vary only the kind: one waybill row and one invoice row.
    static void addKinds()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("waybill") << waybillKind();
        QTest::newRow("invoice") << invoiceKind();
    }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_textRequests.clear();
        // Reset for each test so a reason set by a previous data row cannot carry over.
        m_reason = QStringLiteral("Alıcının adresi yanlış");
        // Every text prompt is recorded and answered with m_reason as it is at the time of the
        // call.
        MessageService::setTextResponder([this](const MessageService::TextRequest& r) {
            m_textRequests << r;
            return m_reason;
        });
    }
    void cleanup()
    {
        // Cleared before the fixture is torn down, so no responder stays installed between tests.
        MessageService::setTextResponder(nullptr);
        f.tearDown();
    }

    // Read only with the reason shown; the next document, not exported, is editable again.
    void anExportedDocumentOpensReadOnly_data() { addKinds(); }
    void anExportedDocumentOpensReadOnly()
    {
        QFETCH(DocumentKind, kind);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int customer = f.addCustomer(QStringLiteral("AHMET"));
        const int sealed = addSealedDocument(kind, customer, product);
        // A second, unsealed document of the same customer; the navigator check expects it to be
        // the record right after the sealed one.
        const int open = f.addStoredDocument(kind, customer, kind.newState(), { product });
        f.openForm(kind);
        // Moves the form onto the sealed header by its ID; the page switch below puts the document
        // page in front before checking.
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), sealed));
        f.form->pages()->setCurrentWidget(f.form->documentPage());
        checkEditable(false);
        QCOMPARE(sealLabel()->text(),
            QStringLiteral("Bu belge e-Belge olarak oluşturuldu (KRV2026000000009); değiştirilemez."));
        QCOMPARE(f.form->sealLabel(), sealLabel());

        // The commands refuse too, whatever calls them.
        QVERIFY(!f.form->addLine());
        QVERIFY(!f.form->deleteLine());
        QVERIFY(!f.form->save());
        QVERIFY(!f.form->isFinished());
        QVERIFY(f.messages.isEmpty());

        // next lands on the unsealed document and the controls turn editable; prior returns to the
        // sealed one and they lock again, so the state follows the current record.
        f.form->navigator()->next();
        QCOMPARE(kind.header(f.dm())->field(QStringLiteral("ID")).asInteger(), open);
        checkEditable(true);
        f.form->navigator()->prior();
        checkEditable(false);
    }

    // Deleting is refused in the database's words before any question.
    void deletingIsRefusedInWords_data() { addKinds(); }
    void deletingIsRefusedInWords()
    {
        QFETCH(DocumentKind, kind);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int sealed = addSealedDocument(kind, f.addCustomer(QStringLiteral("AHMET")), product);
        f.openForm(kind);
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), sealed));
        // Refused with a single warning offering only OK and no yes/no question; both tables still
        // hold the document's one header and one line.
        QVERIFY(!f.form->deleteDocument());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(
            f.messages[0].text, QStringLiteral("Bu belge e-Belge olarak oluşturuldu (KRV2026000000009); silinemez."));
        QCOMPARE(f.messages[0].buttons, Buttons::Ok);
        QCOMPARE(f.messages[0].icon, MessageService::Icon::Warning);
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.headerTable())),
            QStringList { QStringLiteral("1") });
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.lineTable())),
            QStringList { QStringLiteral("1") });
    }

    // The reason, the question naming the number, and after Evet the cancellation recorded
    // under the logged-in user: the form is editable at once.
    void cancellingMakesTheDocumentEditable_data() { addKinds(); }
    void cancellingMakesTheDocumentEditable()
    {
        QFETCH(DocumentKind, kind);
        // Logged in as the directory's user, as the login leaves its list.
        Connection& directory = *f.company->directory().IBDatabase;
        directory.open(f.company->folder().newDirectoryDatabase());
        directory.executeImmediate(QStringLiteral("INSERT INTO KULLANICI (ID, KULLANICI_ADI) VALUES (7, 'Şükrü')"));
        DataSet* users = f.company->directory().Tbl_Kullanicilar;
        users->open();
        QVERIFY(users->locate(QStringLiteral("KULLANICI_ADI"), QStringLiteral("Şükrü")));

        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int sealed = addSealedDocument(kind, f.addCustomer(QStringLiteral("AHMET")), product);
        f.openForm(kind);
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), sealed));
        f.form->pages()->setCurrentWidget(f.form->documentPage());
        // Uses the reason set in init and the fixture's default answer to the question; this test
        // relies on that answer letting the cancellation through.
        QVERIFY(f.form->cancelEDocument());

        QCOMPARE(m_textRequests.size(), 1);
        // The reason prompt must name the document number in its label.
        QVERIFY2(m_textRequests[0].label.contains(number()), qPrintable(m_textRequests[0].label));
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].buttons, Buttons::YesNo);
        QVERIFY2(f.messages[0].text.startsWith(QStringLiteral("%1 numaralı e-Belge iptal edilsin mi?").arg(number())),
            qPrintable(f.messages[0].text));
        QCOMPARE(f.committed(QStringLiteral("SELECT BELGE, BELGE_ID, EBELGE_NO, KULLANICI, NEDEN FROM EBELGE_IPTAL")),
            QStringList { QStringLiteral("%1|%2|%3|Şükrü|Alıcının adresi yanlış")
                              .arg(kind.invoice ? QStringLiteral("F") : QStringLiteral("I"))
                              .arg(sealed)
                              .arg(number()) });
        // The header's e-document number and UUID are both cleared to NULL.
        QCOMPARE(f.committed(QStringLiteral("SELECT EBELGE_NO, EBELGE_ETTN FROM %1").arg(kind.headerTable())),
            QStringList { QStringLiteral("<null>|<null>") });

        checkEditable(true);
        // A second cancellation now fails without prompting: the request count stays at one.
        QVERIFY(!f.form->cancelEDocument());
        QCOMPARE(m_textRequests.size(), 1);
        // A line can be added and saved again.
        QVERIFY(f.form->addLine());
        QVERIFY(f.form->save());
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind.lineTable())),
            QStringList { QStringLiteral("2") });
    }

    // Without a reason or without Evet nothing happens; the document stays sealed.
    void cancellingNeedsAReasonAndAYes_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message"); // what the user is told first, if anything
        for (const DocumentKind& kind : { waybillKind(), invoiceKind() }) {
            const char* k = kind.invoice ? "invoice" : "waybill";
            // Four rows per kind. A dismissed dialog ends silently; a blank reason and a
            // 501-character one are refused with a message; a valid reason answered No shows only
            // the question, whose text starts with the number.
            QTest::addRow("%s, reason dialog cancelled", k)
                << kind << std::optional<QString>() << Answer::Yes << QString();
            QTest::addRow("%s, empty reason", k) << kind << std::optional<QString>(QStringLiteral("  ")) << Answer::Yes
                                                 << QStringLiteral("e-Belge iptalinin nedeni yazılmalı.");
            QTest::addRow("%s, reason too long", k)
                << kind << std::optional<QString>(QString(501, u'ı')) << Answer::Yes
                << QStringLiteral("İptal nedeni en çok 500 karakter olabilir; yazılan 501 karakter.");
            QTest::addRow("%s, answered No", k) << kind << std::optional<QString>(QStringLiteral("Yanlış fiyat"))
                                                << Answer::No << QStringLiteral("KRV2026000000009 numaralı e-Belge");
        }
    }
    void cancellingNeedsAReasonAndAYes()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(std::optional<QString>, reason);
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        const int product = f.addProduct(QStringLiteral("ÇAY"));
        const int sealed = addSealedDocument(kind, f.addCustomer(QStringLiteral("AHMET")), product);
        f.openForm(kind);
        QVERIFY(kind.header(f.dm())->locate(QStringLiteral("ID"), sealed));
        f.form->pages()->setCurrentWidget(f.form->documentPage());
        // Set after openForm so the reason and the yes/no answer apply to the cancellation attempt
        // only.
        m_reason = reason;
        f.answer = answer;
        QVERIFY(!f.form->cancelEDocument());
        // The reason is asked exactly once in every row, even where it is then refused or the
        // question answered No.
        QCOMPARE(m_textRequests.size(), 1);
        // An empty message column means no message at all; otherwise exactly one, whose text
        // starts with it.
        QCOMPARE(f.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(f.messages[0].text.startsWith(message), qPrintable(f.messages[0].text));
        // Nothing is recorded and the number stays on the header, so the form must still be fully
        // sealed.
        QCOMPARE(f.committed(QStringLiteral("SELECT COUNT(*) FROM EBELGE_IPTAL")), QStringList { QStringLiteral("0") });
        QCOMPARE(
            f.committed(QStringLiteral("SELECT EBELGE_NO FROM %1").arg(kind.headerTable())), QStringList { number() });
        checkEditable(false);
    }
};

QTEST_MAIN(TestSealedDocuments)
#include "test_sealed_documents.moc"
