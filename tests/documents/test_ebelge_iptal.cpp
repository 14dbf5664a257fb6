/*
 * Drives the cancelled e-document form through its two date edits and its preview and Excel
 * buttons, against a fixture database. Before each test, init seeds two cancellations (one in
 * December, one in November), makes a temporary directory the program folder with the report
 * template copied into it, and sets the range to December; cleanup undoes this in reverse order.
 * The fixture's modal hook intercepts dialogs: a report preview's error and item texts go into
 * m_previewed, and every dialog is then rejected. Save prompts are answered through
 * MessageService's file responder, and the messages shown are read back from the fixture.
 */
#include "tests/documents/document_fixture.h"

#include "documents/frm_ebelge_iptal.h"
#include "platform/app_paths.h"
#include "report/report_preview.h"
#include "xls/xls_reader.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

// "İptal Edilen e-Belgeler": the two dates and the buttons reach the list's routine, and what
// goes wrong is said once.
class TestEBelgeIptal : public QObject {
    Q_OBJECT

    DocumentFixture f;
    // Serves as the program folder for one test; cleanup resets it only after AppPaths has been
    // cleared.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TFrm_EBelge_Iptal> m_form;
    // Every text from each preview opened, plus a "HATA " entry when the preview reports an error;
    // init clears it.
    QStringList m_previewed;

    // Adds one cancellation whose BELGE_ID equals its ID and whose ETTN ends in the ID padded to
    // 12 digits, so id 1 ends in 000000000001 and each row's ETTN differs. The row is committed at
    // once, before any form reads it.
    void cancel(int id, const QString& number, const QDateTime& when)
    {
        f.exec(
            QStringLiteral("INSERT INTO EBELGE_IPTAL (ID, BELGE, BELGE_ID, EBELGE_NO, EBELGE_ETTN, EBELGE_PROFIL, "
                           "IPTAL_ZAMANI, NEDEN) VALUES (:ID, 'F', :ID, :N, :U, 'EARSIVFATURA', :Z, 'Tutar yanlış')"),
            { { QStringLiteral("ID"), id }, { QStringLiteral("N"), number },
                { QStringLiteral("U"), QStringLiteral("5b2e8c1d-7a3f-4b6e-9c0d-%1").arg(id, 12, 10, QLatin1Char('0')) },
                { QStringLiteral("Z"), when } });
        f.commit();
    }

    // Buttons are found by object name, so btnOnizle and btnExcel must match the names the form
    // gives them.
    QPushButton* button(const QString& name) const { return m_form->findChild<QPushButton*>(name); }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_program = std::make_unique<QTemporaryDir>();
        AppPaths::setProgramFolder(m_program->path());
        QDir(m_program->path()).mkpath(QStringLiteral("Rapor"));
        // The Rapor folder is made before the copy, and the template goes to the path the report
        // reads it from.
        QFile::copy(QStringLiteral(KORVAN_TEMPLATE_DIR "/EBelge_Iptal.fr3"), CancelledEDocumentsReport::templateFile());
        m_previewed.clear();
        // Returning Rejected closes each dialog as if cancelled; only a ReportPreview's content is
        // recorded.
        f.modal = [this](QDialog* dialog) {
            if (auto* preview = qobject_cast<report::ReportPreview*>(dialog)) {
                if (!preview->errorText().isEmpty())
                    m_previewed << QStringLiteral("HATA ") + preview->errorText();
                for (const report::PreparedPage& page : preview->prepared().pages)
                    for (const report::PreparedItem& item : page.items)
                        m_previewed << item.text;
            }
            return int(QDialog::Rejected);
        };
        // Of the two rows, only the 3 December one falls within the 1–31 December range set below;
        // the November row shows that the range excludes.
        cancel(1, QStringLiteral("KRA2026000000001"), QDateTime(QDate(2026, 12, 3), QTime(9, 15)));
        cancel(2, QStringLiteral("KRA2026000000002"), QDateTime(QDate(2026, 11, 3), QTime(9, 15)));
        m_form = std::make_unique<TFrm_EBelge_Iptal>(f.company->company());
        m_form->fromEdit()->setDate(QDate(2026, 12, 1));
        m_form->toEdit()->setDate(QDate(2026, 12, 31));
    }

    void cleanup()
    {
        // The form goes first, before the fixture that supplied its company is torn down.
        m_form.reset();
        f.tearDown();
        MessageService::setFileResponder(nullptr);
        AppPaths::setProgramFolder(QString());
        m_program.reset();
    }

    void opensOnTheMonthSoFar()
    {
        // A fresh form is used because init has already changed m_form's dates; its defaults run
        // from the first of the current month to today.
        TFrm_EBelge_Iptal form(f.company->company());
        const QDate today = QDate::currentDate();
        QCOMPARE(form.fromEdit()->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(form.toEdit()->date(), today);
        QCOMPARE(form.windowTitle(), QStringLiteral("İptal Edilen e-Belgeler"));
    }

    void previewShowsThePeriod()
    {
        QTest::mouseClick(button(QStringLiteral("btnOnizle")), Qt::LeftButton);
        // Exactly one modal window opens, and it is the preview.
        QCOMPARE(f.modalWindows, QStringList { QStringLiteral("ReportPreview") });
        QVERIFY2(m_previewed.contains(QStringLiteral("KRA2026000000001")), qPrintable(m_previewed.join(u'|')));
        QVERIFY(!m_previewed.contains(QStringLiteral("KRA2026000000002")));
        QVERIFY(m_previewed.contains(QStringLiteral("İptal Tarihi: 01.12.2026 - 31.12.2026")));
        QVERIFY(f.messages.isEmpty());
    }

    void excelWritesTheChosenFile()
    {
        QString asked;
        // Answers the save prompt with a .txt name and records the filter that was offered.
        MessageService::setFileResponder([&](const MessageService::FileRequest& r) {
            asked = r.filter;
            return m_program->filePath(QStringLiteral("iptal.txt"));
        });
        QTest::mouseClick(button(QStringLiteral("btnExcel")), Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("Microsoft Excel Belgesi (*.xls)"));
        // The name the user typed, with the workbook's extension.
        const QString path = m_program->filePath(QStringLiteral("iptal.xls"));
        XlsReader reader;
        QVERIFY(reader.open(path));
        // A row count of 2, with the number read from row 1, leaves room for only the December
        // record after the first row.
        QCOMPARE(reader.rowCount(), 2);
        QCOMPARE(reader.cell(1, 3).value.toString(), QStringLiteral("KRA2026000000001"));
        QVERIFY(f.messages.isEmpty());
    }

    // Nothing to list, or an end before the start: a message, and neither a preview nor a file.
    void nothingToListIsSaid_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("Bu tarihler arasında iptal edilen e-belge yok.");
        const QString reversed = QStringLiteral("Bitiş tarihi başlangıç tarihinden önce olamaz.");
        QTest::newRow("preview, nothing cancelled")
            << QDate(2026, 10, 1) << QDate(2026, 10, 31) << QStringLiteral("btnOnizle") << none;
        QTest::newRow("Excel, nothing cancelled")
            << QDate(2026, 10, 1) << QDate(2026, 10, 31) << QStringLiteral("btnExcel") << none;
        QTest::newRow("preview, the end before the start")
            << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QStringLiteral("btnOnizle") << reversed;
        QTest::newRow("Excel, the end before the start")
            << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QStringLiteral("btnExcel") << reversed;
    }
    // Each data row sets its own dates over init's. The responder gives a path that must never be
    // requested and must not exist afterwards.
    void nothingToListIsSaid()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, button);
        QFETCH(QString, message);
        bool askedForAFile = false;
        MessageService::setFileResponder([&](const MessageService::FileRequest&) {
            askedForAFile = true;
            return m_program->filePath(QStringLiteral("iptal.xls"));
        });
        m_form->fromEdit()->setDate(from);
        m_form->toEdit()->setDate(to);
        QTest::mouseClick(this->button(button), Qt::LeftButton);
        // Exactly one message, with no preview and no prompt, shows the check stops both actions
        // before any output.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].text, message);
        QVERIFY(f.modalWindows.isEmpty());
        QVERIFY(!askedForAFile);
        QVERIFY(!QFileInfo::exists(m_program->filePath(QStringLiteral("iptal.xls"))));
    }
};

QTEST_MAIN(TestEBelgeIptal)
#include "test_ebelge_iptal.moc"
