/*
 * Qt Test cases for the companies form, each run on a new AppFixture data folder whose one company
 * has the code KV. The tests drive the form through addCompany, changeCompany, save, cancel and
 * closeForm, then check both the widgets and what was committed. init makes the fixture, openForm
 * opens the directory database and builds the form with a fixed clock, and cleanup destroys the
 * form before the fixture it uses. Committed rows are read back through a separate connection, and
 * the data folder's .FDB files are listed to see whether a company database was copied.
 */
#include "admin/frm_firma_tanimlari.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "list_picture.h"
#include "tests/app/app_fixture.h"
#include "ui/as_typed_field.h"
#include "ui/data_grid.h"
#include "ui/vertical_grid.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The companies form on a real data folder: adding makes the company's database.
class TestFirmaTanimlari : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TFrm_Firma_Tanimlari> m_form;
    // The fixed time the form's clock returns. The new company's file names expected below follow
    // from it.
    QDateTime m_now = QDateTime(QDate(2016, 3, 4), QTime(9, 5, 7));

    void openForm()
    {
        // The database is opened only when it is not already open, so openForm works either way.
        if (!m_app->directory.IBDatabase->isOpen())
            m_app->directory.IBDatabase->open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        m_form = std::make_unique<TFrm_Firma_Tanimlari>(m_app->directory);
        // Every save in a test sees this same time, which is how the name collision below comes
        // about.
        m_form->setClock([this] { return m_now; });
        m_form->show();
    }

    void type(const QString& field, const QString& text)
    {
        // When the detail has no line edit for the field, QVERIFY fails the test and returns from
        // this helper before setText.
        auto* editor = qobject_cast<QLineEdit*>(m_form->detail()->editor(field));
        QVERIFY(editor);
        editor->setText(text);
    }

    // Reads through its own connection and transaction, so only committed rows show. LIST joins
    // the column's values in ID order with '|', and the result is split again: rows KV and ŞUBE2
    // give {"KV", "ŞUBE2"}.
    QStringList committed(const QString& column)
    {
        Connection c;
        c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
        Transaction t(&c);
        return Statement::singleValue(
            &c, &t, QStringLiteral("SELECT LIST(%1, '|') FROM (SELECT %1 FROM FIRMA_TANIM ORDER BY ID)").arg(column))
            .toString()
            .split(u'|');
    }

    QStringList companyFiles() const
    {
        // The listing is sorted by name, so two listings compare equal when no file was added or
        // removed.
        return QDir(m_app->dataFolder).entryList({ QStringLiteral("*.FDB") }, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    // A new fixture is made for each test function and each data row, so no test sees another
    // test's companies.
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // The form is reset before the fixture, since it was built on the fixture's directory.
        m_form.reset();
        m_app.reset();
    }

    void opensOnTheListInNoMode()
    {
        openForm();
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Şirketler - Korvan Velunta"));
        QCOMPARE(m_form->pages()->currentIndex(), 0);
        QCOMPARE(m_form->pages()->tabText(0), QStringLiteral("Şirket Listesi"));
        QCOMPARE(m_form->pages()->tabText(1), QStringLiteral("Şirket Tanımları"));
        QCOMPARE(m_form->list()->cellText(0, QStringLiteral("DATA_YOL")), m_app->data.dataYol);
        QCOMPARE(m_form->dataFolder(), m_app->dataFolder);
        QVERIFY(!m_form->deleteButton()->isVisible());
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
        // The add command shows its key; the addresses kept by the detail rows are as-typed fields.
        QCOMPARE(
            m_form->findChild<QPushButton*>(QStringLiteral("btnFirmaEkle"))->text(), QStringLiteral("Firma Ekle (F7)"));
        for (const QString& field : { QStringLiteral("WEB_ADRESI"), QStringLiteral("EMAIL_ADRESI") })
            QVERIFY2(AsTypedField::isInstalled(m_form->detail()->editor(field)), qPrintable(field));
        QVERIFY(!AsTypedField::isInstalled(m_form->detail()->editor(QStringLiteral("UNVANI"))));
    }

    // A narrow leading column, no caption and no text, the same small picture on every row.
    void theListLeadsWithTheSameSmallPictureOnEveryRow()
    {
        openForm();
        m_form->addCompany();
        type(QStringLiteral("FIRMA_KODU"), QStringLiteral("ŞUBE2"));
        m_form->save();
        const QAbstractItemModel* model = m_form->list()->view()->model();
        // After the save the list has two rows, the fixture's company and the new one. Column 1 is
        // the first captioned column after the picture column.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Firma Kodu"));
        checkLeadingPictureColumn(m_form->list()->view());
    }

    void modeTable_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("mode");
        // step names the commands run after opening, and mode is the mode expected after them.
        QTest::newRow("opened") << "" << int(RecordPagesForm::Mode::None);
        QTest::newRow("adding") << "ekle" << int(RecordPagesForm::Mode::Add);
        QTest::newRow("changing") << "degistir" << int(RecordPagesForm::Mode::Change);
        QTest::newRow("after a save") << "kaydet" << int(RecordPagesForm::Mode::None);
        QTest::newRow("after a cancel") << "iptal" << int(RecordPagesForm::Mode::None);
    }
    void modeTable()
    {
        QFETCH(QString, step);
        QFETCH(int, mode);
        openForm();
        // Cancel is tested after an addition and save after a change.
        if (step == u"ekle" || step == u"iptal")
            m_form->addCompany();
        if (step == u"degistir" || step == u"kaydet")
            m_form->changeCompany();
        if (step == u"kaydet")
            m_form->save();
        if (step == u"iptal")
            m_form->cancel();
        // Editing enables the detail, save and cancel, disables close and shows the second tab. No
        // step may show a message.
        const bool editing = mode != int(RecordPagesForm::Mode::None);
        QCOMPARE(int(m_form->mode()), mode);
        QCOMPARE(m_form->detail()->isEnabled(), editing);
        QCOMPARE(m_form->saveButton()->isEnabled(), editing);
        QCOMPARE(m_form->cancelButton()->isEnabled(), editing);
        QCOMPARE(m_form->closeButton()->isEnabled(), !editing);
        QCOMPARE(m_form->pages()->currentIndex(), editing ? 1 : 0);
        QVERIFY(m_app->messages.isEmpty());
    }

    void addingMakesTheCompanyDatabaseOfThatTime()
    {
        openForm();
        m_form->addCompany();
        type(QStringLiteral("FIRMA_KODU"), QStringLiteral("ŞUBE2"));
        type(QStringLiteral("UNVANI"), QStringLiteral("İKİNCİ ŞUBE"));
        m_form->save();
        QVERIFY(m_app->messages.isEmpty());
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { "KV", "ŞUBE2" }));
        // The new row is the last by ID, and its data path and file name come from the fixed
        // clock.
        QCOMPARE(committed(QStringLiteral("DATA_YOL")).last(), QStringLiteral("2016_09_05_07"));
        QVERIFY(companyFiles().contains(QStringLiteral("2016_09_05_07.FDB")));
        // The copy is a usable company database.
        Connection c;
        c.open(VeriKlasoru::companyDatabase(m_app->dataFolder, QStringLiteral("2016_09_05_07")));
        Transaction t(&c);
        QCOMPARE(Statement::singleValue(&c, &t, QStringLiteral("SELECT SERI || FATURA_NO FROM TANIMLAR")).toString(),
            QStringLiteral("A1"));
        // The list shows the new name.
        bool shown = false;
        // Any row may show the new data path; the loop only asks that one does.
        for (int r = 0; r < m_form->list()->dataSet()->recordCount(); ++r)
            shown |= m_form->list()->cellText(r, QStringLiteral("DATA_YOL")) == u"2016_09_05_07";
        QVERIFY(shown);
    }

    void twoAdditionsInOneSecondGetTwoFiles()
    {
        openForm();
        for (const QString& code : { QStringLiteral("A"), QStringLiteral("B") }) {
            m_form->addCompany();
            type(QStringLiteral("FIRMA_KODU"), code);
            m_form->save();
        }
        const QStringList names = committed(QStringLiteral("DATA_YOL"));
        // Both saves see the same clock time, so the second name gets a _2 suffix. mid(1) drops
        // the fixture's company.
        QCOMPARE(names.mid(1), (QStringList { "2016_09_05_07", "2016_09_05_07_2" }));
        QVERIFY(companyFiles().contains(QStringLiteral("2016_09_05_07_2.FDB")));
    }

    void anEmptyCodeIsRefusedAndCopiesNothing()
    {
        // The listing is taken before the form opens, so any file made by the refused save would
        // show.
        const QStringList before = companyFiles();
        openForm();
        m_form->addCompany();
        type(QStringLiteral("UNVANI"), QStringLiteral("KODSUZ"));
        m_form->save();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Firma kodu boş bırakılamaz. Lütfen firma kodu giriniz."));
        QCOMPARE(m_app->messages[0].title, QStringLiteral("Bilgi"));
        // The refused save keeps the form adding, so a code can still be typed.
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Add);
        QCOMPARE(companyFiles(), before);
        // Cancelling the addition leaves the list as it was.
        m_form->cancel();
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { "KV" }));
        QCOMPARE(m_form->list()->dataSet()->recordCount(), 1);
        QCOMPARE(companyFiles(), before);
    }

    void aFailedCopyIsShownAndNothingIsSaved()
    {
        // Removing the template database makes the copy fail on save.
        QVERIFY(QFile::remove(VeriKlasoru::templateDatabase(m_app->dataFolder)));
        openForm();
        m_form->addCompany();
        type(QStringLiteral("FIRMA_KODU"), QStringLiteral("YENİ"));
        m_form->save();
        QCOMPARE(m_app->messages.size(), 1);
        QVERIFY(m_app->messages[0].text.contains(QStringLiteral("Şirket kaydedilmedi")));
        // The failed save keeps the form adding; cancelling then leaves only KV committed.
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::Add);
        m_form->cancel();
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { "KV" }));
    }

    void changingCodeOrTitleLeavesTheDatabaseAlone()
    {
        openForm();
        const QStringList files = companyFiles();
        m_form->changeCompany();
        type(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV2"));
        type(QStringLiteral("UNVANI"), QStringLiteral("YENİ ÜNVAN"));
        m_form->save();
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { "KV2" }));
        // A change keeps the company's data path and makes no new file.
        QCOMPARE(committed(QStringLiteral("DATA_YOL")), (QStringList { m_app->data.dataYol }));
        QCOMPARE(companyFiles(), files);
    }

    void duplicateCodesAreAllowed()
    {
        openForm();
        m_form->addCompany();
        type(QStringLiteral("FIRMA_KODU"), QStringLiteral("KV"));
        m_form->save();
        QVERIFY(m_app->messages.isEmpty());
        // The second KV is saved with no message.
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { "KV", "KV" }));
    }

    void nothingToChange()
    {
        {
            // The rows are deleted and committed in an inner scope before the form opens, so its
            // list starts empty.
            Connection c;
            c.open(VeriKlasoru::directoryDatabase(m_app->dataFolder));
            Transaction t(&c);
            t.executeImmediate(QStringLiteral("DELETE FROM FIRMA_TANIM"));
            t.commit();
        }
        openForm();
        m_form->changeCompany();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].text, QStringLiteral("Değiştirilecek firma kaydı bulunamadı !"));
        QCOMPARE(m_form->mode(), RecordPagesForm::Mode::None);
    }

    void closingWithAPendingEditAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("kept");
        // Yes keeps the edited code, and No keeps the fixture's KV.
        QTest::newRow("Yes saves") << int(MessageService::Answer::Yes) << "DEĞİŞTİ";
        QTest::newRow("No drops") << int(MessageService::Answer::No) << "KV";
    }
    void closingWithAPendingEditAsks()
    {
        QFETCH(int, answer);
        QFETCH(QString, kept);
        openForm();
        // The value is set directly in the list's data set, so the edit is pending when the form
        // closes.
        m_form->list()->dataSet()->setValue(QStringLiteral("FIRMA_KODU"), QStringLiteral("DEĞİŞTİ"));
        // The answer is set before closeForm, which asks for confirmation as it closes.
        m_app->answer = MessageService::Answer(answer);
        m_form->closeForm();
        QCOMPARE(m_app->messages.size(), 1);
        QCOMPARE(m_app->messages[0].title, QStringLiteral("Onay"));
        QCOMPARE(committed(QStringLiteral("FIRMA_KODU")), (QStringList { kept }));
        // With either answer, the form closes as accepted.
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestFirmaTanimlari)
#include "test_firma_tanimlari.moc"
