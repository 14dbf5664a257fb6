/*
 * Tests the product import dialog against a real company database, using real workbooks. Each test
 * writes a workbook with XlsWriter into a temporary directory and sets the path the replaced file
 * responder will return. It then drives the dialog's boxes and importWorkbook, and compares what
 * the products form's transaction sees with what is committed. init replaces the message, file and
 * modal responders, so messages, file requests and cursor states are recorded instead of shown.
 * cleanup undoes those hooks and frees the forms before the fixture that owns the database. The
 * data-driven slots read their _data tables through QFETCH.
 */
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_excel.h"
#include "masterdata/frm_stok_karti.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/data_grid.h"
#include "ui/message_service.h"
#include "ui/modal_runner.h"
#include "xls/xls_writer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>
#include <memory>

using Icon = MessageService::Icon;
using Rows = QList<QVariantList>;

namespace {

// A product as the tests compare it: code|name|VAT|unit|price, numbers in plain form.
QString product(const QString& code, const QString& name, const QString& vat, const QString& unit, const QString& price)
{
    // The tests compare these strings directly with the rows pending() and committed() return for
    // productsSql, so field order and the '|' separator must match how the fixture renders a row.
    return QStringList { code, name, vat, unit, price }.join(u'|');
}

// Rows of five cells (code, name, VAT, unit, price) named after their row number.
Rows numberedRows(int count)
{
    // Example: numberedRows(2) gives {K1, ÜRÜN 1, 18, ADET, 11.0} and {K2, ÜRÜN 2, 18, ADET,
    // 12.0}. Written from index 0, row r lands on sheet row r, so an imported name tells which
    // sheet row was read.
    Rows rows;
    for (int r = 1; r <= count; ++r)
        rows << QVariantList { QStringLiteral("K%1").arg(r), QStringLiteral("ÜRÜN %1").arg(r), 18,
            QStringLiteral("ADET"), 10.0 + r };
    return rows;
}

// Turns sheet row numbers into the names numberedRows gave them, e.g. {2, 3} gives "ÜRÜN 2", "ÜRÜN
// 3", so expected lists can be written as row numbers.
QStringList names(const QList<int>& rowNumbers)
{
    QStringList out;
    for (int r : rowNumbers)
        out << QStringLiteral("ÜRÜN %1").arg(r);
    return out;
}

} // namespace

// The product import on a real company database, with real workbooks: which rows are read,
// how cells become product values, where the products go (the products form's unit of work),
// the stops with their messages, and the form itself.
class TestFrmExcel : public QObject {
    Q_OBJECT

private:
    // Owns the database and the list of captured messages; it is reset last in cleanup because the
    // forms use its company.
    std::unique_ptr<CompanyFixture> m_company;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TFrm_Stok_Karti> m_products;
    // A QPointer, because open() frees its dialog itself; deleting through a nulled pointer is
    // then a no-op.
    QPointer<TFrm_Excel> m_form;
    std::unique_ptr<QSignalSpy> m_finished; // the form's closings
    // Every file request the dialog made, in order, recorded by the file responder set in init.
    QList<MessageService::FileRequest> m_fileRequests;
    // The file responder's answer; an empty string stands for a cancelled file dialog.
    QString m_chosenFile;
    // One entry per message, true when a busy cursor was still set as the message appeared.
    QList<bool> m_cursorShownWithMessage;

    // The product gets code ESKİ, VAT 8, unit KG and price 3, and is committed before any form
    // opens, so both the committed data and the list the products form loads hold it. The name
    // goes into the SQL text unquoted by any escaping, so callers pass only plain names.
    void addCommittedProduct(const QString& name)
    {
        m_company->exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                                       "VALUES (NEXT VALUE FOR GEN_STOK_KARTI_ID, 'ESKİ', '%1', 8, 'KG', 3)")
                            .arg(name));
        m_company->commit();
    }

    // The products form (which holds Tbl_Stok_Kart open) with the import form over it.
    void openForms()
    {
        // The import form is always created over the products form, so openForms must run before
        // any import.
        m_products = std::make_unique<TFrm_Stok_Karti>(m_company->company());
        newForm(m_products.get());
    }

    void newForm(QWidget* parent)
    {
        // The previous import form is freed first; m_finished is recreated for the new one, so it
        // counts only this form's closings.
        delete m_form.data();
        m_form = new TFrm_Excel(m_company->company(), parent);
        m_finished = std::make_unique<QSignalSpy>(m_form.data(), &QDialog::finished);
    }

    QString workbook(const Rows& rows, const QString& name = QStringLiteral("urunler.xls"))
    {
        // Cell (r, c) goes to zero-based sheet position r, c, so Rows[0][0] is the cell the boxes
        // call row 1, column 1.
        XlsWriter writer;
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                writer.writeValue(r, c, rows[r][c]);
        const QString path = m_dir->filePath(name);
        QString error;
        // A failed save is only warned about and the path is still returned; the import that
        // follows then stops on it, which fails the test.
        if (!writer.save(path, &error))
            qWarning("%s", qPrintable(error));
        return path;
    }

    // The path goes into m_chosenFile before the call, because importWorkbook asks the file
    // responder for it. The tests expect true for a completed run and false for a cancelled
    // dialog, a zero count or a stop.
    bool import(const QString& path, int first = 1, int count = 1)
    {
        m_chosenFile = path;
        m_form->firstRow()->setValue(first);
        m_form->rowCount()->setValue(count);
        return m_form->importWorkbook();
    }

    // What the products form's transaction sees, its pending work included, and what is committed.
    QStringList pending(const QString& sql = productsSql()) const { return m_company->pending(sql); }
    // Both read through the fixture: pending sees the uncommitted work of the products form's
    // transaction, committed only what a commit made permanent.
    QStringList committed(const QString& sql = productsSql()) const { return m_company->committed(sql); }

    static QString productsSql()
    {
        return QStringLiteral("SELECT STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT FROM STOK_KARTI ORDER BY ID");
    }

    // Names only, in ID order, which is the order the products were inserted.
    QStringList pendingNames() { return pending(QStringLiteral("SELECT STOK_ADI FROM STOK_KARTI ORDER BY ID")); }

    QString messageText() const
    {
        // The text of the latest message, or an empty string when none came.
        return m_company->messages.isEmpty() ? QString() : m_company->messages.constLast().text;
    }

    // A completed import shows exactly one information message and then closes the form with
    // Accepted.
    void verifyCompleted()
    {
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Aktarım İşlemi Tamamlandı."));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(m_company->messages[0].icon, Icon::Information);
        QCOMPARE(m_finished->size(), 1);
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }

    // A stop shows the program's error message and leaves the form open for another try.
    void verifyStopped(const QString& message)
    {
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, message);
        QCOMPARE(m_company->messages[0].title, MessageService::applicationTitle());
        QCOMPARE(m_company->messages[0].icon, Icon::Error);
        QCOMPARE(m_finished->size(), 0);
        // No busy cursor is left after a stop, and the false entry shows it was already restored
        // when the error message came.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(m_cursorShownWithMessage, QList<bool> { false });
    }

    QLabel* captionOf(QWidget* box) const
    {
        // A caption is found through its buddy; nullptr means no label is tied to the box.
        for (QLabel* label : m_form->findChildren<QLabel*>())
            if (label->buddy() == box)
                return label;
        return nullptr;
    }

    // The spin box or button that holds the focus (a spin box's editor counts as the box).
    static QString focused()
    {
        // The focus inside a spin box sits on its child line edit, so the parent is taken instead
        // to get the box's object name.
        QWidget* w = QApplication::focusWidget();
        if (w && qobject_cast<QSpinBox*>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }

    void showForm()
    {
        m_form->show();
        m_form->activateWindow();
        // Focus and key tests need an active window; the wait only warns, so a failure shows up as
        // a wrong focus below.
        if (!QTest::qWaitForWindowActive(m_form))
            qWarning("the form did not become the active window");
    }

private Q_SLOTS:
    void init()
    {
        // Applied before every test, so number and date formats are the same for each run.
        FormatSettings::global().applyMainWindowFormats();
        m_company = std::make_unique<CompanyFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_fileRequests.clear();
        m_cursorShownWithMessage.clear();
        m_chosenFile.clear();
        // Whether the busy cursor was up when a message came, besides the message itself.
        MessageService::setResponder([this](const MessageService::Message& m) {
            m_company->messages << m;
            m_cursorShownWithMessage << (QApplication::overrideCursor() != nullptr);
            return MessageService::Answer::Ok;
        });
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_fileRequests << r;
            return m_chosenFile;
        });
        // By default a modal run shows nothing and returns Rejected; tests that need a dialog run
        // replace this runner.
        ModalRunner::setRunner([](QDialog*) { return int(QDialog::Rejected); });
    }

    void cleanup()
    {
        // The spy watches the form, so it goes before the form; the import form goes before the
        // products form it sits over.
        m_finished.reset();
        delete m_form.data();
        m_products.reset();
        // Static hooks outlive the test object, so each is reset here so that no later test
        // inherits one.
        TFrm_Stok_Karti::setImportOpener(nullptr);
        ModalRunner::setRunner(nullptr);
        MessageService::setFileResponder(nullptr);
        // Each setOverrideCursor pushes onto a stack, so the loop pops until none is left.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        m_dir.reset();
        m_company.reset();
    }

    // --- the form

    void settingBoxes_data()
    {
        // The code and name boxes go no lower than 1; VAT, unit and price accept any integer, and
        // 0 leads to a stop (see cellColumnCannotTake).
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minimum");
        QTest::newRow("code") << "stokKoduKolon"
                              << "Stok Kodu Kolon No" << 1 << 1;
        QTest::newRow("name") << "stokAdiKolon"
                              << "Stok Adı Kolon No" << 2 << 1;
        QTest::newRow("VAT") << "kdvKolon"
                             << "Kdv Oranı Kolon No" << 3 << INT_MIN;
        QTest::newRow("unit") << "birimKolon"
                              << "Birim Kolon No" << 4 << INT_MIN;
        QTest::newRow("price") << "birimFiyatKolon"
                               << "Birim Fiyat Kolon No" << 5 << INT_MIN;
        QTest::newRow("first row") << "baslangicSatir"
                                   << "Aktarıma Başlanacak \nSatır No" << 1 << 1;
        QTest::newRow("count") << "kayitSayisi"
                               << "Aktarım Yapılacak\nKayıt Sayısı :" << 1 << 1;
    }
    void settingBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, caption);
        QFETCH(int, value);
        QFETCH(int, minimum);
        openForms();
        auto* spin = m_form->findChild<QSpinBox*>(box);
        QVERIFY(spin);
        QVERIFY(captionOf(spin));
        QCOMPARE(captionOf(spin)->text(), caption);
        QCOMPARE(spin->value(), value);
        QCOMPARE(spin->minimum(), minimum);
        // Whole numbers, and no small upper limit: a list may be long.
        QCOMPARE(spin->maximum(), INT_MAX);
        // Nothing is kept between openings.
        spin->setValue(value + 7);
        // The changed form is freed and a new one built, which must show the starting value again.
        newForm(m_products.get());
        QCOMPARE(m_form->findChild<QSpinBox*>(box)->value(), value);
    }

    void layoutAndWindow()
    {
        openForms();
        // A shown parent at a known place, so the import form's centring over it can be measured.
        auto parent = std::make_unique<QWidget>();
        parent->setGeometry(60, 40, 800, 600);
        parent->show();
        newForm(parent.get());
        QCOMPARE(m_form->objectName(), QStringLiteral("Frm_Excel"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Excel'den Veri Al - Korvan Velunta"));
        // None of these title-bar buttons is set, so only Kapat and Esc close the form.
        QVERIFY(!(m_form->windowFlags()
            & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint
                | Qt::WindowContextHelpButtonHint)));
        // Equal minimum and maximum sizes mean the form cannot be resized.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QCOMPARE(m_form->importButton()->text(), QStringLiteral("Excel'den Aktar"));
        QCOMPARE(m_form->closeButton()->text(), QStringLiteral("Kapat"));
        showForm();
        // The centres may differ by at most 2 pixels in x plus y, which allows for rounding.
        const QPoint offCentre = m_form->frameGeometry().center() - parent->frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

        // Top to bottom: the five columns, a line, the first row, a line, the count, a line,
        // the buttons ("Excel'den Aktar" left, "Kapat" right).
        QList<QFrame*> lines;
        for (QFrame* f : m_form->findChildren<QFrame*>())
            if (f->frameShape() == QFrame::HLine)
                lines << f;
        QCOMPARE(lines.size(), 3);
        // The lines are sorted by height so that lines[0], lines[1] and lines[2] fall between the
        // right widgets in the order below.
        std::sort(lines.begin(), lines.end(), [](QFrame* a, QFrame* b) { return a->y() < b->y(); });
        const QList<QWidget*> order { m_form->codeColumn(), m_form->nameColumn(), m_form->vatColumn(),
            m_form->unitColumn(), m_form->priceColumn(), lines[0], m_form->firstRow(), lines[1], m_form->rowCount(),
            lines[2], m_form->importButton() };
        // Each widget must end above the next one's top; on failure the index of the later widget
        // is printed.
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(order[i - 1]->geometry().bottom() < order[i]->geometry().top(), qPrintable(QString::number(i)));
        QCOMPARE(m_form->importButton()->y(), m_form->closeButton()->y());
        // Kapat is on the same height as the import button; the import button lies within 20
        // pixels of the left edge, the gap between them exceeds 20, and Kapat ends within 20 of
        // the right edge.
        QVERIFY(m_form->importButton()->geometry().left() < 20);
        QVERIFY(m_form->importButton()->geometry().right() + 20 < m_form->closeButton()->geometry().left());
        QVERIFY(m_form->closeButton()->geometry().right() > m_form->width() - 20);
        delete m_form.data();
    }

    void tabOrder()
    {
        openForms();
        showForm();
        // The code column has the focus first; Tab then goes round once.
        QCOMPARE(focused(), QStringLiteral("stokKoduKolon"));
        // Nine Tab presses pass the eight other stops and come back to the code column. The price
        // box comes after the two buttons, not after the unit box.
        QStringList visited;
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focused();
        }
        QCOMPARE(visited,
            (QStringList { "stokAdiKolon", "kdvKolon", "birimKolon", "baslangicSatir", "kayitSayisi", "cxButton1",
                "cxButton2", "birimFiyatKolon", "stokKoduKolon" }));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        // Esc closes from a box or from a button, with Rejected; Enter, keypad Enter and F2
        // neither close the form nor start an import.
        QTest::newRow("Esc in a box") << "kayitSayisi" << int(Qt::Key_Escape) << true;
        QTest::newRow("Esc on a button") << "cxButton1" << int(Qt::Key_Escape) << true;
        QTest::newRow("Enter in a box") << "stokAdiKolon" << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter in a box") << "birimFiyatKolon" << int(Qt::Key_Enter) << false;
        QTest::newRow("F2") << "stokKoduKolon" << int(Qt::Key_F2) << false;
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, closes);
        addCommittedProduct(QStringLiteral("UN"));
        openForms();
        // A workbook is ready, so a key that wrongly started an import would find a file and add
        // products, which the checks below would catch.
        m_chosenFile = workbook(numberedRows(3));
        showForm();
        m_form->findChild<QWidget*>(focus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(m_finished->size(), closes ? 1 : 0);
        QCOMPARE(m_form->isVisible(), !closes);
        if (closes)
            QCOMPARE(m_finished->at(0).at(0).toInt(), int(QDialog::Rejected));
        // No key imports: no file was asked for, nothing was added.
        QVERIFY(m_fileRequests.isEmpty());
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(pendingNames(), QStringList { "UN" });
    }

    void openRunsTheFormModallyAndFreesIt()
    {
        openForms();
        // The form from openForms is freed, so the only import form is the one open() builds.
        delete m_form.data();
        QPointer<QDialog> seen;
        QWidget* parentSeen = nullptr;
        bool closedByKapat = false;
        // The runner clicks Kapat while the dialog is being run modally and hands back the
        // dialog's result.
        ModalRunner::setRunner([&](QDialog* dialog) {
            seen = dialog;
            parentSeen = dialog->parentWidget();
            if (auto* form = qobject_cast<TFrm_Excel*>(dialog)) {
                QSignalSpy rejected(form, &QDialog::rejected);
                form->closeButton()->click();
                closedByKapat = rejected.size() == 1;
            }
            return dialog->result();
        });
        // open builds the import form over the products form and runs it through ModalRunner.
        TFrm_Excel::open(m_company->company(), m_products.get());
        QVERIFY(closedByKapat);
        QCOMPARE(parentSeen, m_products.get());
        // The QPointer is null once open returns, which shows open frees the form after its run.
        QVERIFY(seen.isNull());
        QVERIFY(pendingNames().isEmpty());
    }

    // The products form's "Excel'den Aktar" opens the import over itself; what the import
    // posts shows in that form's list.
    void openedFromTheProductsForm()
    {
        addCommittedProduct(QStringLiteral("UN"));
        // The products form's button calls this hook; cleanup sets it back to null.
        TFrm_Stok_Karti::setImportOpener(&TFrm_Excel::open);
        m_products = std::make_unique<TFrm_Stok_Karti>(m_company->company());
        m_chosenFile = workbook(numberedRows(2));
        QString openedName;
        ModalRunner::setRunner([&](QDialog* dialog) {
            openedName = dialog->objectName();
            // The import starts inside the modal run and gets its file from m_chosenFile.
            static_cast<TFrm_Excel*>(dialog)->importButton()->click();
            return dialog->result();
        });
        QVERIFY(m_products->importButton()->isEnabled());
        m_products->importButton()->click();
        QCOMPARE(openedName, QStringLiteral("Frm_Excel"));
        QCOMPARE(messageText(), QStringLiteral("Aktarım İşlemi Tamamlandı."));
        // The new products at the end of the list, in the order of the rows.
        DataSet* list = m_company->dm().Tbl_Stok_Kart;
        // Three records: UN plus two products, since first row 1 with count 1 reads rows 1 and 2
        // (see rowsRead).
        QCOMPARE(list->recordCount(), 3);
        QCOMPARE(m_products->grid()->cellText(1, QStringLiteral("STOK_ADI")), QStringLiteral("ÜRÜN 1"));
        QCOMPARE(m_products->grid()->cellText(2, QStringLiteral("STOK_ADI")), QStringLiteral("ÜRÜN 2"));
        // The new rows get larger IDs than the existing one, so they sort after it.
        QVERIFY(list->value(2, list->fieldIndex(QStringLiteral("ID"))).toInt()
            > list->value(0, list->fieldIndex(QStringLiteral("ID"))).toInt());
    }

    // --- which rows are read

    void rowsRead_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        // Rows are read from the first row up to row count + 1, no further than the sheet's last
        // row. With 15 rows: first 2 and count 10 gives rows 2 to 11; first 14 and count 100 stops
        // at 15; first 5 and count 3 would end at 4, so nothing is read.
        QTest::newRow("starting values: rows 1 and 2") << 1 << 1 << names({ 1, 2 });
        QTest::newRow("heading row, 10 records: rows 2 to 11") << 2 << 10 << names({ 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
        QTest::newRow("first row = count + 1: that row alone") << 4 << 3 << names({ 4 });
        QTest::newRow("first row > count + 1: no row") << 5 << 3 << QStringList {};
        QTest::newRow("past the sheet's end") << 14 << 100 << names({ 14, 15 });
        QTest::newRow("beyond the sheet") << 40 << 100 << QStringList {};
    }
    void rowsRead()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        openForms();
        QVERIFY(import(workbook(numberedRows(15)), first, count));
        verifyCompleted();
        QCOMPARE(pendingNames(), expected);
        // One file type, with its default extension.
        QCOMPARE(m_fileRequests.size(), 1);
        // An open dialog (save is false), for *.xls files only, with xls added to a name given
        // without one.
        QVERIFY(!m_fileRequests[0].save);
        QCOMPARE(m_fileRequests[0].filter, QStringLiteral("*.xls"));
        QCOMPARE(m_fileRequests[0].defaultSuffix, QStringLiteral("xls"));
        // The busy cursor was gone when the completion message appeared.
        QCOMPARE(m_cursorShownWithMessage, QList<bool> { false });
        QVERIFY(!QApplication::overrideCursor());
    }

    void emptyNameAddsNothing_data()
    {
        QTest::addColumn<bool>("listHoldsProducts");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("expected");
        // With count 2, rows 1 to 3 are read. A row without a name is skipped whatever else it
        // holds; {K3} has no name cell at all and counts as empty too.
        const Rows middleEmpty { { "K1", "ÜRÜN 1", 18, "ADET", 1.0 }, { "K2", QVariant(), 18, "ADET", 2.0 },
            { "K3", "ÜRÜN 3", 18, "ADET", 3.0 } };
        const Rows allEmpty { { "K1", QVariant(), 18 }, { "K2", QVariant(), 8 }, { "K3" } };
        QTest::newRow("empty list") << false << middleEmpty << QStringList { "ÜRÜN 1", "ÜRÜN 3" };
        QTest::newRow("list with products") << true << middleEmpty << QStringList { "UN", "ÜRÜN 1", "ÜRÜN 3" };
        QTest::newRow("no names, empty list") << false << allEmpty << QStringList {};
        QTest::newRow("no names, list with products") << true << allEmpty << QStringList { "UN" };
    }
    void emptyNameAddsNothing()
    {
        QFETCH(bool, listHoldsProducts);
        QFETCH(Rows, rows);
        QFETCH(QStringList, expected);
        if (listHoldsProducts)
            addCommittedProduct(QStringLiteral("UN"));
        openForms();
        QVERIFY(import(workbook(rows), 1, 2));
        verifyCompleted();
        QCOMPARE(pendingNames(), expected);
    }

    // The name column decides, wherever it is; the other boxes say where each value is.
    void columnsAsTheBoxesSay()
    {
        openForms();
        // Code comes from column 6, name 4, VAT 5, unit 3 and price 2; the "x" in column 1 is read
        // by no box. Row 2's empty unit cell stores null, and its price 7.0 is stored as 7.
        const Rows rows { { "x", 5.5, "KOLİ", "Ü1", 8, "A-1" }, { "x", 7.0, QVariant(), "Ü2", 1, "A-2" } };
        m_form->codeColumn()->setValue(6);
        m_form->nameColumn()->setValue(4);
        m_form->vatColumn()->setValue(5);
        m_form->unitColumn()->setValue(3);
        m_form->priceColumn()->setValue(2);
        QVERIFY(import(workbook(rows), 1, 1));
        QCOMPARE(pending(),
            (QStringList { product("A-1", "Ü1", "8", "KOLİ", "5.5"), product("A-2", "Ü2", "1", "<null>", "7") }));
    }

    // --- how a cell becomes a product value

    void cellValues_data()
    {
        // Code, name and unit are stored as text: a whole number without a fraction, a fraction
        // with the decimal comma, 0.1 + 0.2 as 0,3 at 15 significant digits, and a date as
        // dd.MM.yyyy. VAT and price are stored as numbers; their text is read with the decimal
        // comma and grouping dots, so "1.234,50" gives 1234.5. Blank VAT text is null.
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("stored");
        QTest::newRow("code: text with leading zeros") << 1 << QVariant("00123") << "00123";
        QTest::newRow("code: whole number") << 1 << QVariant(123.0) << "123";
        QTest::newRow("code: 13-digit barcode number") << 1 << QVariant(8690504123456.0) << "8690504123456";
        QTest::newRow("code: fraction with the decimal comma") << 1 << QVariant(12.5) << "12,5";
        QTest::newRow("code: 15 significant digits") << 1 << QVariant(0.1 + 0.2) << "0,3";
        QTest::newRow("code: negative") << 1 << QVariant(-4.25) << "-4,25";
        QTest::newRow("code: date as the program writes dates") << 1 << QVariant(QDate(2016, 12, 31)) << "31.12.2016";
        QTest::newRow("code: empty") << 1 << QVariant() << "<null>";
        QTest::newRow("name: number") << 2 << QVariant(42.0) << "42";
        QTest::newRow("VAT: number") << 3 << QVariant(18.0) << "18";
        QTest::newRow("VAT: fraction") << 3 << QVariant(0.5) << "0.5";
        QTest::newRow("VAT: text") << 3 << QVariant("8") << "8";
        QTest::newRow("VAT: empty") << 3 << QVariant() << "<null>";
        QTest::newRow("VAT: blank text") << 3 << QVariant(" ") << "<null>";
        QTest::newRow("unit: text") << 4 << QVariant("ÇUVAL") << "ÇUVAL";
        QTest::newRow("unit: number") << 4 << QVariant(5.0) << "5";
        QTest::newRow("unit: empty") << 4 << QVariant() << "<null>";
        QTest::newRow("price: 12.5") << 5 << QVariant(12.5) << "12.5";
        QTest::newRow("price: six decimals") << 5 << QVariant(0.123456) << "0.123456";
        QTest::newRow("price: large") << 5 << QVariant(1234567.89) << "1234567.89";
        QTest::newRow("price: text with the decimal comma") << 5 << QVariant("12,5") << "12.5";
        QTest::newRow("price: text with grouping") << 5 << QVariant("1.234,50") << "1234.5";
        QTest::newRow("price: empty") << 5 << QVariant() << "<null>";
    }
    void cellValues()
    {
        QFETCH(int, column);
        QFETCH(QVariant, cell);
        QFETCH(QString, stored);
        openForms();
        QVariantList row { "K1", "ÜRÜN", 18.0, "ADET", 3.0 };
        // Only the cell under test changes; the other four keep ordinary values, so the row is
        // still imported.
        row[column - 1] = cell;
        QVERIFY(import(workbook({ row }), 1, 1));
        const QStringList fields { "STOK_KODU", "STOK_ADI", "KDV", "BIRIM", "BIRIM_FIYAT" };
        // Only the column under test is read back, so the other cells cannot affect the
        // comparison.
        QCOMPARE(pending(QStringLiteral("SELECT %1 FROM STOK_KARTI").arg(fields[column - 1])), QStringList { stored });
    }

    // 12.5 in the price cell is 12.5 exactly in BIRIM_FIYAT, whatever the list shows.
    void priceIsExact()
    {
        openForms();
        QVERIFY(import(workbook({ { "K1", "ÜRÜN", QVariant(), "ADET", 12.5 } }), 1, 1));
        DataSet* list = m_company->dm().Tbl_Stok_Kart;
        list->last();
        // The price is compared as a Decimal, so a double stored as 12.4999… would not pass.
        QCOMPARE(list->field(QStringLiteral("BIRIM_FIYAT")).asDecimal(), *Decimal::fromString(QStringLiteral("12.5")));
        // An empty VAT cell leaves KDV null rather than zero.
        QVERIFY(list->field(QStringLiteral("KDV")).isNull());
    }

    void sameWorkbookTwiceGivesEveryProductTwice()
    {
        openForms();
        const QString path = workbook(numberedRows(3));
        QVERIFY(import(path, 1, 2));
        // A second import form over the same products form, reading the same file again.
        newForm(m_products.get());
        QVERIFY(import(path, 1, 2));
        // No duplicate check: both runs add rows 1 to 3, and both sit pending in the same
        // transaction.
        QCOMPARE(pendingNames(), names({ 1, 2, 3, 1, 2, 3 }));
    }

    // --- where the products go

    void productsFormDecides_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("Kaydet keeps them") << true;
        QTest::newRow("İptal drops them") << false;
    }
    void productsFormDecides()
    {
        QFETCH(bool, save);
        addCommittedProduct(QStringLiteral("UN"));
        openForms();
        QVERIFY(import(workbook(numberedRows(2)), 1, 1));
        QCOMPARE(pendingNames(), (QStringList { "UN", "ÜRÜN 1", "ÜRÜN 2" }));
        // Nothing of the import is committed yet: the products form's transaction holds it.
        QCOMPARE(committed(QStringLiteral("SELECT STOK_ADI FROM STOK_KARTI")), QStringList { "UN" });
        // Saving commits the imported rows with the rest; cancelling drops them together with
        // everything else pending.
        QVERIFY(save ? m_products->save() : m_products->cancel());
        QCOMPARE(committed(QStringLiteral("SELECT STOK_ADI FROM STOK_KARTI ORDER BY ID")),
            save ? (QStringList { "UN", "ÜRÜN 1", "ÜRÜN 2" }) : QStringList { "UN" });
    }

    // The run ends with a commit of the main transaction: what waits there is made permanent.
    void mainTransactionIsCommitted()
    {
        openForms();
        // Written in the main transaction, not the products form's, so it stays uncommitted until
        // the import's closing commit.
        m_company->exec(QStringLiteral("UPDATE TANIMLAR SET SERI = 'XY'"));
        QVERIFY(committed(QStringLiteral("SELECT SERI FROM TANIMLAR")) != QStringList { "XY" });
        QVERIFY(import(workbook(numberedRows(2)), 1, 1));
        QCOMPARE(committed(QStringLiteral("SELECT SERI FROM TANIMLAR")), QStringList { "XY" });
        // The products themselves are still not committed: that commit leaves the products form's
        // transaction alone.
        QVERIFY(committed().isEmpty());
    }

    // --- nothing imported

    void nothingImported_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("formStaysOpen");
        QTest::newRow("file dialog cancelled") << "cancel" << true;
        QTest::newRow("Kapat") << "kapat" << false;
        QTest::newRow("count 0") << "count" << true;
    }
    void nothingImported()
    {
        QFETCH(QString, how);
        QFETCH(bool, formStaysOpen);
        openForms();
        const QString path = workbook(numberedRows(3));
        if (how == QLatin1String("cancel")) {
            // An empty answer means the file dialog was cancelled: one request, no message, false
            // returned and the form left open.
            m_chosenFile.clear();
            QVERIFY(!m_form->importWorkbook());
            QCOMPARE(m_fileRequests.size(), 1);
            QVERIFY(m_company->messages.isEmpty());
        } else if (how == QLatin1String("kapat")) {
            m_chosenFile = path;
            // Kapat closes the form with no file request and no message.
            m_form->closeButton()->click();
            QVERIFY(m_fileRequests.isEmpty());
            QVERIFY(m_company->messages.isEmpty());
        } else {
            // The box itself goes no lower than 1; the check stands behind it all the same.
            m_chosenFile = path;
            m_form->rowCount()->setMinimum(0);
            m_form->rowCount()->setValue(0);
            QVERIFY(!m_form->importWorkbook());
            QVERIFY(m_fileRequests.isEmpty());
            QCOMPARE(m_company->messages.size(), 1);
            QCOMPARE(m_company->messages[0].text, QStringLiteral("Aktarım Yapılacak Kayıt Sayısını Seçiniz !"));
            // The zero count is refused before any file is asked for, with a warning that has an
            // empty title.
            QCOMPARE(m_company->messages[0].title, QString());
            QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        }
        QCOMPARE(m_finished->size(), formStaysOpen ? 0 : 1);
        QVERIFY(pendingNames().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
    }

    // --- stops

    void cellColumnCannotTake_data()
    {
        QTest::addColumn<int>("vatColumn");
        QTest::addColumn<int>("priceColumn");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QString>("unposted");
        // Column 6 holds a second VAT and column 27 (AA) a second price, so the boxes can point
        // past the bad cells in row 3.
        const QString p1 = product("K1", "ÜRÜN 1", "18", "ADET", "10");
        const QString p2 = product("K2", "ÜRÜN 2", "8", "KG", "12.5");
        // The stop comes at row 3. The unposted record holds the fields filled before the bad one:
        // in the order code, name, VAT, unit, price, a bad VAT leaves VAT, unit and price null,
        // while a bad price keeps VAT 18 and unit PAKET.
        QTest::newRow("VAT, Kaydet") << 3 << 5 << true << "Satır 3, Kdv Oranı sütunu (C): \"on sekiz\" bir sayı değil."
                                     << QStringList { p1, p2 } << product("K3", "ÜRÜN 3", "<null>", "<null>", "<null>");
        QTest::newRow("VAT, İptal") << 3 << 5 << false << "Satır 3, Kdv Oranı sütunu (C): \"on sekiz\" bir sayı değil."
                                    << QStringList { p1, p2 } << product("K3", "ÜRÜN 3", "<null>", "<null>", "<null>");
        QTest::newRow("price, Kaydet") << 6 << 5 << true
                                       << "Satır 3, Birim Fiyat sütunu (E): \"on iki\" bir sayı değil."
                                       << QStringList { p1, p2 } << product("K3", "ÜRÜN 3", "18", "PAKET", "<null>");
        // Column 27 is named AA in the message, and row 2 takes its price 2 from that column.
        QTest::newRow("price in column AA, İptal")
            << 6 << 27 << false << "Satır 3, Birim Fiyat sütunu (AA): \"12,5 TL\" bir sayı değil."
            << QStringList { p1, product("K2", "ÜRÜN 2", "8", "KG", "2") }
            << product("K3", "ÜRÜN 3", "18", "PAKET", "<null>");
        // Column 0 stops at row 1 before anything is posted; the message gives no letter for it.
        QTest::newRow("VAT column 0, Kaydet")
            << 0 << 5 << true << "Satır 1, Kdv Oranı sütunu: 0 bir sütun numarası değil; sütunlar 1'den (A) başlar."
            << QStringList {} << product("K1", "ÜRÜN 1", "<null>", "<null>", "<null>");
    }
    void cellColumnCannotTake()
    {
        QFETCH(int, vatColumn);
        QFETCH(int, priceColumn);
        QFETCH(bool, save);
        QFETCH(QString, message);
        QFETCH(QStringList, posted);
        QFETCH(QString, unposted);
        QVariantList r1 { "K1", "ÜRÜN 1", 18, "ADET", 10, 18 };
        QVariantList r2 { "K2", "ÜRÜN 2", 8, "KG", 12.5, 8 };
        QVariantList r3 { "K3", "ÜRÜN 3", "on sekiz", "PAKET", "on iki", 18 };
        QVariantList r4 { "K4", "ÜRÜN 4", 1, "ADET", 1, 1 };
        // Each row is padded to 27 cells so that index 26, column AA, exists in all four.
        for (QVariantList* r : { &r1, &r2, &r3, &r4 })
            while (r->size() < 27)
                *r << QVariant();
        r1[26] = 10;
        r2[26] = 2;
        r3[26] = QStringLiteral("12,5 TL");
        r4[26] = 1;
        openForms();
        m_form->vatColumn()->setValue(vatColumn);
        m_form->priceColumn()->setValue(priceColumn);
        // Count 3 reads rows 1 to 4, but the stop at row 3 keeps row 4 from being read.
        QVERIFY(!import(workbook({ r1, r2, r3, r4 }), 1, 3));
        verifyStopped(message);
        // The products before the row are in the list, pending like the others; the one
        // being filled waits unposted in the list for the products form's decision.
        QCOMPARE(pending(), posted);
        DataSet* list = m_company->dm().Tbl_Stok_Kart;
        // The list is left inserting the stopped row: one record more than the posted ones, with
        // its name already set.
        QCOMPARE(list->state(), DataSet::State::Insert);
        QCOMPARE(list->recordCount(), posted.size() + 1);
        QCOMPARE(list->field(QStringLiteral("STOK_ADI")).asString(), unposted.section(u'|', 1, 1));
        QVERIFY(committed().isEmpty());
        QVERIFY(save ? m_products->save() : m_products->cancel());
        // Saving keeps the unposted row as well; cancelling drops the posted ones too.
        QCOMPARE(committed(), save ? posted + QStringList { unposted } : QStringList {});
    }

    // A value the engine refuses (a name longer than the column) names the row.
    void engineRefusalNamesTheRow()
    {
        openForms();
        // A name one character past what the STOK_ADI column takes, so the insert of row 2 fails
        // in the database.
        const QString longName(101, u'A');
        QVERIFY(!import(workbook({ { "K1", "ÜRÜN 1", 18, "ADET", 1 }, { "K2", longName, 18, "ADET", 1 } }), 1, 1));
        QCOMPARE(m_company->messages.size(), 1);
        // The message starts with the row number and then carries the database's own text, which
        // differs by engine.
        QVERIFY2(messageText().startsWith(QStringLiteral("Satır 2 aktarılamadı: ")), qPrintable(messageText()));
        QCOMPARE(m_company->messages[0].icon, Icon::Error);
        QCOMPARE(pendingNames(), QStringList { "ÜRÜN 1" });
        QVERIFY(!QApplication::overrideCursor());
        // A stop does not accept the form; it stays Rejected.
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(m_products->cancel());
        QVERIFY(committed().isEmpty());
    }

    void fileNotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Text and empty files are not workbooks; "-" writes no file at all. The path appears with
        // native separators.
        QTest::newRow("text file") << QByteArray("STOK_KODU;STOK_ADI\nK1;UN\n")
                                   << "Bu dosya bir Excel çalışma kitabı değil: %1";
        QTest::newRow("empty file") << QByteArray() << "Bu dosya bir Excel çalışma kitabı değil: %1";
        QTest::newRow("missing file") << QByteArray("-") << "Dosya bulunamadı: %1";
    }
    void fileNotRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        openForms();
        const QString path = m_dir->filePath(QStringLiteral("liste.xls"));
        if (content != "-") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(!import(path, 1, 5));
        verifyStopped(message.arg(QDir::toNativeSeparators(path)));
        QVERIFY(pendingNames().isEmpty());
        // The form is ready for another try.
        QVERIFY(import(workbook(numberedRows(2)), 1, 1));
        QCOMPARE(pendingNames(), names({ 1, 2 }));
    }

    // --- a long list

    void progress_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("shown");
        // Count 29 reads rows 1 to 30, so the total is 30. A threshold of 10 shows progress with
        // step 8: at 0, 8, 16, 24 and at the end, 30. With 30 rows and a threshold of 30 nothing
        // is shown, so the dialog needs more rows than the threshold.
        QTest::newRow("more rows than the threshold") << 10 << QList<int> { 0, 8, 16, 24, 30 };
        QTest::newRow("as many rows as the threshold") << 30 << QList<int> {};
    }
    void progress()
    {
        QFETCH(int, threshold);
        QFETCH(QList<int>, shown);
        openForms();
        m_form->setProgressThreshold(threshold);
        m_form->setProgressStep(8);
        QList<int> seen;
        QList<int> dialogValues;
        bool hourglass = true;
        // Each report records the count done, checks the total, reads the dialog's value (-1 when
        // it is not visible) and checks that the wait cursor is up.
        connect(m_form.data(), &TFrm_Excel::progressChanged, this, [&](int done, int total) {
            seen << done;
            QCOMPARE(total, 30);
            auto* dialog = m_form->findChild<QProgressDialog*>();
            dialogValues << (dialog && dialog->isVisible() ? dialog->value() : -1);
            hourglass = hourglass && QApplication::overrideCursor()
                && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        // Rows 1 to 30 read; every third row has no name.
        Rows rows = numberedRows(30);
        // Indices 2, 5, … 29 are sheet rows 3, 6, … 30: ten nameless rows, so 20 products are
        // added while the count still reaches 30.
        for (int r = 2; r < 30; r += 3)
            rows[r][1] = QVariant();
        QVERIFY(import(workbook(rows), 1, 29));
        QCOMPARE(seen, shown);
        QCOMPARE(dialogValues, shown);
        QVERIFY(hourglass);
        // Once the run ends, the progress dialog no longer exists.
        QVERIFY(!m_form->findChild<QProgressDialog*>());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(pendingNames().size(), 20);
        verifyCompleted();
    }

    void columnNames_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("name");
        // Letters count in base 26 with no zero digit: 27 is AA, 53 = 2·26 + 1 is BA, 702 = 26·26
        // + 26 is ZZ, and 703 starts AAA.
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("256") << 256 << "IV";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
    }
    void columnNames()
    {
        QFETCH(int, column);
        QFETCH(QString, name);
        QCOMPARE(excelColumnName(column), name);
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot with init before it and cleanup
// after it.
QTEST_MAIN(TestFrmExcel)
#include "test_frm_excel.moc"
