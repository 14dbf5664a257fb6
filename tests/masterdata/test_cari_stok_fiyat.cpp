/*
 * Drives the customer product price form through Qt Test against a real company database, checking
 * both its widgets and what reaches the tables. Each test function, and each data row of one, gets
 * a new CompanyFixture from init. The test seeds customers, products and list rows with committed
 * SQL, opens the form as one of its two openers, then acts through keys, cell editors or the
 * form's own save, cancel, add and delete calls. Results are read through the form's transaction
 * pFIBTransaction1, which also sees rows not yet committed, and through committed(); the
 * difference between the two shows what "Kaydet" and "İptal" do. No message box is shown: each
 * message lands in the fixture's messages list, and every question gets the fixture's preset
 * answer.
 */
#include "data/frm_datamodule.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_cari_stok_fiyat.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "ui/data_grid.h"
#include "ui/message_service.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <memory>

using Message = MessageService::Message;
using Icon = MessageService::Icon;
using Buttons = MessageService::Buttons;
using Answer = MessageService::Answer;

// Registers Answer with Qt's meta-type system, which the data-driven tests need to use it as a
// column type in QTest::addColumn and to read it back with QFETCH.
Q_DECLARE_METATYPE(MessageService::Answer)

namespace {

// Field names of the price grid's three columns. They are used to pick grid cells and editors and
// to read fields of Tbl_Cari_Stok_Fiyat.
const QString kUrun = QStringLiteral("STOK_KART_ID");
const QString kMiktar = QStringLiteral("MIKTAR");
const QString kFiyat = QStringLiteral("FIYAT");

} // namespace

// The customers' standing product lists on a real company database: adding and deleting
// rows, saving or undoing the lists of several customers at once, the product look-up,
// the live number formats, and what the form opens and leaves behind for its two openers.
class TestCariStokFiyat : public QObject {
    Q_OBJECT

private:
    // Replaced for every test function and data row by init and dropped by cleanup, so no rows or
    // settings carry over from one test to the next.
    std::unique_ptr<CompanyFixture> m_company;
    // Kept here so that cleanup can destroy the form before the fixture it was built on; a second
    // openForm call replaces and destroys the earlier form.
    std::unique_ptr<TFrm_Cari_Stok_Fiyat> m_form;

    void exec(const QString& sql)
    {
        // The commit follows at once, so seeded rows are committed before the form opens. That
        // makes them visible to every transaction, which is what the committedCount baselines in
        // the tests count on.
        m_company->exec(sql);
        m_company->commit();
    }

    // What another transaction sees: committed data only.
    QVariant committed(const QString& sql)
    {
        // Reads through the data module's Transaction, not through pFIBTransaction1, which the
        // tests query on their own to see the form's pending rows.
        return Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction, sql);
    }
    int committedCount(const QString& where)
    {
        // The condition is pasted after WHERE as it stands; "1 = 1" counts the whole table.
        return committed(QStringLiteral("SELECT COUNT(*) FROM CARI_STOK_FIYAT WHERE ") + where).toInt();
    }

    // Customers 1.. in the order given.
    void addCustomers(const QStringList& names)
    {
        // n gives the codes 'C1', 'C2'… and 'S1', 'S2'…, while the IDs come from GEN_CARI_KART_ID.
        // The tests rely on that generator starting from zero in each new fixture, so the n-th
        // name gets ID n.
        int n = 0;
        for (const QString& name : names)
            exec(QStringLiteral("INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, OZEL_KOD) "
                                "VALUES (GEN_ID(GEN_CARI_KART_ID, 1), 'C%1', '%2', 'S%1')")
                     .arg(++n)
                     .arg(name));
    }

    // Products 1 ŞEKER, 2 İNCE BULGUR, 3 ÇAY, 4 ISPANAK.
    void addProducts()
    {
        int n = 0;
        for (const char* name : { "ŞEKER", "İNCE BULGUR", "ÇAY", "ISPANAK" })
            exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, BIRIM, BIRIM_FIYAT) "
                                "VALUES (GEN_ID(GEN_STOK_KARTI_ID, 1), 'U%1', '%2', 'KG', 1)")
                     .arg(++n)
                     .arg(QString::fromUtf8(name)));
    }

    void addListRow(int customer, int product, const char* quantity, const char* price)
    {
        // Quantity and price go into the SQL as literals, so they are written with a dot as
        // decimal separator, for example "12.5", not in the grid's display format.
        exec(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                            "VALUES (GEN_ID(GEN_CARI_STOK_FIYAT_ID, 1), %1, %2, %3, %4)")
                 .arg(customer)
                 .arg(product)
                 .arg(QString::fromLatin1(quantity), QString::fromLatin1(price)));
    }

    // flag 1: as the main window opens it; flag 0: as a document form does, with the three
    // data sets already open and its customer current.
    TFrm_Cari_Stok_Fiyat* openForm(int flag, int documentCustomerRow = 0)
    {
        // A document form leaves the three data sets open with its own customer current. That
        // state has to be in place before the form is built, which is what the flag 0 branch of
        // openingAndClosingFollowTheFlag checks.
        if (flag == 0) {
            m_company->dm().Tbl_Cari_Left->open();
            m_company->dm().Tbl_Cari_Stok_Fiyat->open();
            m_company->dm().Tbl_Stok_Liste->open();
            // Record numbers start at 0: row 1 is the second customer added, ID 2.
            m_company->dm().Tbl_Cari_Left->setRecNo(documentCustomerRow);
        }
        // Assigning here destroys any form the test opened before.
        m_form = std::make_unique<TFrm_Cari_Stok_Fiyat>(
            m_company->company(), nullptr, flag == 1 ? OpenedFrom::MainWindow : OpenedFrom::DocumentForm);
        showActive(m_form.get());
        return m_form.get();
    }

    void chooseCustomer(int row)
    {
        DataGrid* grid = m_form->customerGrid();
        // Moving the grid's current row also moves Tbl_Cari_Left, and with it the list that shows.
        // openingAndClosingFollowTheFlag compares the grid row with recNo to check this.
        grid->view()->setCurrentIndex(grid->view()->model()->index(row, 0));
    }

    QWidget* listEditor(const QString& field)
    {
        DataGrid* grid = m_form->priceGrid();
        // The view gets the focus first, so that the editor opened for the field takes the
        // keyboard and the key clicks sent to it arrive there.
        grid->view()->setFocus();
        // Returns null when the field cannot be made current; the callers check for that with
        // QVERIFY.
        if (!grid->setCurrentField(field))
            return nullptr;
        return grid->currentEditor();
    }

    void chooseProduct(const QString& typed)
    {
        // The product column is edited through a combo box filled from Tbl_Stok_Liste. The typed
        // text picks an entry and Return commits it; lookupShowsTheNameAndStoresTheId then sees
        // the grid move on to Miktar.
        auto* combo = qobject_cast<QComboBox*>(listEditor(kUrun));
        QVERIFY(combo);
        typeText(combo, typed);
        QTest::keyClick(combo, Qt::Key_Return);
    }

    // Types into a number cell; Enter writes it, otherwise it is left in the editor.
    void typeNumber(const QString& field, const QString& text, bool enter = true)
    {
        auto* line = qobject_cast<QLineEdit*>(listEditor(field));
        QVERIFY(line);
        // Selecting everything first makes the typed text replace the value shown, such as "2,00
        // ", instead of being inserted into it.
        line->selectAll();
        typeText(line, text);
        if (enter)
            QTest::keyClick(line, Qt::Key_Return);
    }

private Q_SLOTS:
    // Applied once for the whole run. The expected texts below use a comma as decimal separator
    // and dots to group thousands, as in "1.234,50 ".
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }

    void init()
    {
        m_company = std::make_unique<CompanyFixture>();
        // Both formats start from two decimals in every test. The number tests change them later
        // with applySetting and expect the grid to follow at once.
        m_company->dm().para_ondalik_format->applySetting(2);
        m_company->dm().miktar_ondalik_format->applySetting(2);
    }

    void cleanup()
    {
        // The form goes first because it was built on the fixture's company and works on its data
        // sets.
        m_form.reset();
        m_company.reset();
    }

    // --- the window

    void windowColumnsAndTexts()
    {
        // One customer is enough here: the form is opened without a list, only to check its frame,
        // grids, texts and tab order.
        addCustomers({ QStringLiteral("ANKARA UN") });
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        QCOMPARE(form->windowTitle(), QStringLiteral("Müşteri Ürün Fiyat Bilgi Girişi - Korvan Velunta"));
        QCOMPARE(form->windowType(), Qt::Dialog);
        // The window has neither a close button nor min/max buttons, and its minimum size equals
        // its maximum, so it cannot be resized.
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
        QCOMPARE(form->minimumSize(), form->maximumSize());

        DataGrid* cari = form->customerGrid();
        QCOMPARE(cari->dataSet(), m_company->dm().Tbl_Cari_Left);
        QCOMPARE(cari->columnCount(), 2);
        QCOMPARE(cari->column(0).field, QStringLiteral("UNVANI"));
        QCOMPARE(cari->column(0).caption, QStringLiteral("Müşteri Ünvanı"));
        QCOMPARE(cari->column(1).field, QStringLiteral("OZEL_KOD"));
        QCOMPARE(cari->column(1).caption, QStringLiteral("Servis"));
        // The customer grid only selects whole rows and opens no cell editor; it can be searched
        // through its filter row alone.
        QVERIFY(cari->isRowSelect());
        QVERIFY(!cari->currentEditor());
        QVERIFY(cari->isFilterRowVisible());
        QCOMPARE(cari->filterPrompt(), QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        QVERIFY(cari->isFilterPromptShown());

        DataGrid* liste = form->priceGrid();
        QCOMPARE(liste->dataSet(), m_company->dm().Tbl_Cari_Stok_Fiyat);
        QCOMPARE(liste->columnCount(), 3);
        const QStringList fields { kUrun, kMiktar, kFiyat };
        const QStringList captions { QStringLiteral("Ürün Adı"), QStringLiteral("Miktar"),
            QStringLiteral("Birim Fiyat") };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(liste->column(i).field, fields[i]);
            QCOMPARE(liste->column(i).caption, captions[i]);
            // The list grid has no filter editors at all; isFilterRowVisible is also false for it
            // further down.
            QVERIFY(!liste->filterEditor(fields[i]));
        }
        // The product column stores STOK_KART_ID but shows STOK_ADI, looked up in Tbl_Stok_Liste.
        QCOMPARE(liste->column(0).lookupList, m_company->dm().Tbl_Stok_Liste);
        QCOMPARE(liste->column(0).lookupListField, QStringLiteral("STOK_ADI"));
        // The number columns hold the data module's shared format objects themselves, which is why
        // numberColumnsFollowTheDecimalsLive sees the cells change as soon as a setting is
        // applied.
        QCOMPARE(liste->column(1).numberFormat, m_company->dm().miktar_ondalik_format);
        QCOMPARE(liste->column(2).numberFormat, m_company->dm().para_ondalik_format);
        QVERIFY(!liste->isFilterRowVisible());
        QVERIFY(!liste->isRowSelect());

        QCOMPARE(form->addButton()->text(), QStringLiteral("Ürün/Fiyat Ekle (F7)"));
        QCOMPARE(form->deleteButton()->text(), QStringLiteral("Ürün/Fiyat Sil (F8)"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Kaydet (F2)"));
        QCOMPARE(form->cancelButton()->text(), QStringLiteral("İptal (F3)"));
        QCOMPARE(form->addHint()->text(),
            QStringLiteral("Yeni ürün/fiyat eklemek  için öncelikle bir müşteri şeçiniz. "
                           "\"Ürün/Fiyat Ekle\" butonuna tıklayın. "));
        QVERIFY(form->addHint()->font().bold());
        QCOMPARE(form->purposeHint()->text(),
            QStringLiteral("Bu bölümde giriş yaptığımız ürünler ve miktar fiyat bilgileri "
                           "fatura ve irsaliye bölümünde otomatik aktarılacaktır."));
        QVERIFY(!form->purposeHint()->font().bold());
        // The customers have the keyboard first, then the bar, the list and the closing buttons.
        QCOMPARE(QApplication::focusWidget(), cari->view());
        // Each Tab moves the focus one step along this chain; the test presses it from whichever
        // widget has the focus at that moment.
        for (QWidget* next : { static_cast<QWidget*>(form->addButton()), static_cast<QWidget*>(form->deleteButton()),
                 static_cast<QWidget*>(liste->view()) }) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // The step from the list to the closing buttons is not walked with Tab; the focus is put
        // on "Kaydet" directly and only the last step to "İptal" is checked.
        form->saveButton()->setFocus();
        QTest::keyClick(form->saveButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->cancelButton());
    }

    // The program's keys: F7 adds a product row, F8 deletes one after its question, F2 saves,
    // F3 and Escape cancel at once when nothing was done and after the question otherwise.
    void keysAndTheQuestionBeforeDroppingWork_data()
    {
        // "rows" is the count seen through pFIBTransaction1 afterwards. For "F8, Escape, Evet", F8
        // asks once and Yes deletes the seeded row, leaving 0 pending. Escape then asks a second
        // time, because work was done, and Yes drops that work: rows is 1 again, the form is
        // rejected, and there were 2 questions.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<MessageService::Answer>("answer");
        QTest::addColumn<int>("rows"); // the customer's pending rows afterwards
        QTest::addColumn<int>("result"); // -1: still open
        QTest::addColumn<int>("questions");
        using A = MessageService::Answer;
        // The result column holds QDialog result codes; -1 means the form is still open.
        const int kept = int(QDialog::Accepted), dropped = int(QDialog::Rejected);
        QTest::newRow("F7") << QList<int> { Qt::Key_F7 } << A::Yes << 2 << -1 << 0;
        QTest::newRow("F8, Evet") << QList<int> { Qt::Key_F8 } << A::Yes << 0 << -1 << 1;
        QTest::newRow("F7, F2") << QList<int> { Qt::Key_F7, Qt::Key_F2 } << A::Yes << 2 << kept << 0;
        // With nothing done, F3 and Escape close at once without a question, so the preset No is
        // never read.
        QTest::newRow("F3, nothing done") << QList<int> { Qt::Key_F3 } << A::No << 1 << dropped << 0;
        QTest::newRow("Escape, nothing done") << QList<int> { Qt::Key_Escape } << A::No << 1 << dropped << 0;
        QTest::newRow("F7, F3, Hayır") << QList<int> { Qt::Key_F7, Qt::Key_F3 } << A::No << 2 << -1 << 1;
        QTest::newRow("F7, F3, Evet") << QList<int> { Qt::Key_F7, Qt::Key_F3 } << A::Yes << 1 << dropped << 1;
        QTest::newRow("F8, Escape, Evet") << QList<int> { Qt::Key_F8, Qt::Key_Escape } << A::Yes << 1 << dropped << 2;
    }
    void keysAndTheQuestionBeforeDroppingWork()
    {
        QFETCH(QList<int>, keys);
        QFETCH(MessageService::Answer, answer);
        QFETCH(int, rows);
        QFETCH(int, result);
        QFETCH(int, questions);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 1, "1", "1");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        // Set before any key is sent; the fixture gives this answer to every question the keys
        // raise.
        m_company->answer = answer;
        for (int key : keys) {
            // If no widget has the focus, the key goes to the form itself.
            QWidget* focus = QApplication::focusWidget();
            // Escape goes to the window: a cell being typed in takes the first one itself.
            QTest::keyClick(key == Qt::Key_Escape || !focus ? static_cast<QWidget*>(form) : focus, Qt::Key(key));
        }
        QCOMPARE(m_company->messages.size(), questions);
        QCOMPARE(form->isVisible(), result < 0);
        // The dialog result is only looked at once the form has closed; while it is open, the
        // current customer's record count is checked instead.
        if (result >= 0)
            QCOMPARE(form->result(), result);
        else
            QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->recordCount(), rows);
        // The form's transaction shows rows in every case, even after closing: "Kaydet" leaves the
        // added row there, and cancelling takes the table back to the one seeded row.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT COUNT(*) FROM CARI_STOK_FIYAT"))
                     .toInt(),
            rows);
        // Only an accepted form commits; in every other case the committed table still holds just
        // the seeded row.
        QCOMPARE(committedCount(QStringLiteral("1 = 1")), result == int(QDialog::Accepted) ? rows : 1);
    }

    // --- who opened it

    void openingAndClosingFollowTheFlag_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("kaydet");
        QTest::newRow("main window, Kaydet") << 1 << true;
        QTest::newRow("main window, İptal") << 1 << false;
        QTest::newRow("document form, Kaydet") << 0 << true;
        QTest::newRow("document form, İptal") << 0 << false;
    }
    void openingAndClosingFollowTheFlag()
    {
        QFETCH(int, flag);
        QFETCH(bool, kaydet);
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("BURSA GIDA"), QStringLiteral("ÇORUM UN") });
        addProducts();
        // Only the third customer, ÇORUM UN, has a list row: product 3, ÇAY.
        addListRow(3, 3, "5", "12.5");
        DataSet* cari = m_company->dm().Tbl_Cari_Left;
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;
        DataSet* urunler = m_company->dm().Tbl_Stok_Liste;

        // Row 1 is made current only when the form is opened as a document form would open it.
        // Opened from the main window, the form starts on the first customer, ID 1.
        TFrm_Cari_Stok_Fiyat* form = openForm(flag, 1);
        QVERIFY(cari->isActive() && liste->isActive() && urunler->isActive());
        // Opened by a document form, its customer is the current one here too.
        QCOMPARE(cari->field(QStringLiteral("ID")).asInteger(), flag == 0 ? 2 : 1);
        QCOMPARE(form->customerGrid()->view()->currentIndex().row(), cari->recNo());

        // Grid row 2 is ÇORUM UN, ID 3, so the list shows its one ÇAY row.
        chooseCustomer(2);
        QCOMPARE(liste->recordCount(), 1);
        QCOMPARE(form->priceGrid()->cellText(0, kUrun), QStringLiteral("ÇAY"));
        if (kaydet)
            form->save();
        else
            form->cancel();

        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), kaydet ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Opened from the main window, the form closes all three data sets when it closes. Opened
        // by a document form, it leaves them open for that form, on whatever the user chose here.
        QCOMPARE(cari->isActive(), flag == 0);
        QCOMPARE(liste->isActive(), flag == 0);
        QCOMPARE(urunler->isActive(), flag == 0);
        if (flag == 0) {
            // The document form is left on the customer chosen here, with that one's list.
            QCOMPARE(cari->field(QStringLiteral("ID")).asInteger(), 3);
            QCOMPARE(liste->recordCount(), 1);
            QCOMPARE(liste->field(kUrun).asInteger(), 3);
        }
        // Nothing was changed, so neither saving nor cancelling raised a message.
        QVERIFY(m_company->messages.isEmpty());
        m_form.reset();
    }

    void filtersAreClearedWhenShownAndWhenClosed()
    {
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("İZMİR UN"), QStringLiteral("BURSA GIDA") });
        DataSet* cari = m_company->dm().Tbl_Cari_Left;
        // The filter is set on the open data set before the form exists, to play the document
        // form's leftover filter.
        cari->open();
        // A filter the document form left on its customer list goes when the form shows.
        cari->setFilter({ { QStringLiteral("UNVANI"), QStringLiteral("BURSA") } });
        QCOMPARE(cari->recordCount(), 1);
        // Opened as a document form, on the first customer row.
        TFrm_Cari_Stok_Fiyat* form = openForm(0, 0);
        QVERIFY(!cari->isFiltered());
        QCOMPARE(cari->recordCount(), 3);

        // Typed into the filter row it filters the shared data set at once, whatever the case.
        QLineEdit* filter = form->customerGrid()->filterEditor(QStringLiteral("UNVANI"));
        QVERIFY(filter);
        filter->setFocus();
        typeText(filter, QStringLiteral("i"));
        QVERIFY(cari->isFiltered());
        QCOMPARE(cari->recordCount(), 1);
        QCOMPARE(cari->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("İZMİR UN"));

        // Cancelling clears the filter on the shared data set and empties the filter editor. The
        // current record stays the one the filter had left, İZMİR UN.
        form->cancel();
        QVERIFY(!cari->isFiltered());
        QCOMPARE(cari->recordCount(), 3);
        QCOMPARE(filter->text(), QString());
        QCOMPARE(cari->field(QStringLiteral("UNVANI")).asString(), QStringLiteral("İZMİR UN"));
    }

    // --- adding

    void addingWithoutCustomersAddsNothing()
    {
        // No customers are seeded, so there is no current customer for a new row to belong to.
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        form->addProduct();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, QStringLiteral("Müşteri bulunamadı. Müşteri girişi yapınız."));
        QCOMPARE(m_company->messages[0].title, QStringLiteral("Bilgi"));
        QCOMPARE(m_company->messages[0].icon, Icon::Information);
        QCOMPARE(m_company->messages[0].buttons, Buttons::Ok);
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->recordCount(), 0);
        // No insert is left open on the list's data set.
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->state(), DataSet::State::Browse);
        // Not even a key was drawn.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT GEN_ID(GEN_CARI_STOK_FIYAT_ID, 0) FROM RDB$DATABASE"))
                     .toInt(),
            0);
        // After the message the form stays open.
        QVERIFY(form->isVisible());
    }

    void addingPostsTheRowAtOnceAndEntersItsProduct()
    {
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("BURSA GIDA") });
        addProducts();
        // This row for the second customer takes ID 1, so the row added below is expected to get
        // ID 2.
        addListRow(2, 1, "1", "1"); // ID 1
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // Grid row 1 is BURSA GIDA, customer ID 2, whose list already holds one row.
        chooseCustomer(1);
        QCOMPARE(liste->recordCount(), 1);

        form->addProduct();
        QVERIFY(m_company->messages.isEmpty());
        QCOMPARE(liste->state(), DataSet::State::Browse);
        // The new row is posted at once, so the data set is back in Browse with one row more,
        // already carrying its ID and its customer.
        QCOMPARE(liste->recordCount(), 2);
        QCOMPARE(liste->recNo(), 1); // after the rows already there
        QCOMPARE(liste->field(QStringLiteral("ID")).asInteger(), 2);
        QCOMPARE(liste->field(QStringLiteral("CARI_KART_ID")).asInteger(), 2);
        for (const QString& f : { kUrun, kMiktar, kFiyat })
            QVERIFY2(liste->field(f).isNull(), qPrintable(f));
        // Written, but only inside the list's own transaction.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT COUNT(*) FROM CARI_STOK_FIYAT WHERE ID = 2"))
                     .toInt(),
            1);
        QCOMPARE(committedCount(QStringLiteral("ID = 2")), 0);
        // The product cell of the new row is open for a choice, the keyboard in the list.
        DataGrid* grid = form->priceGrid();
        QCOMPARE(grid->view()->currentIndex().row(), 1);
        QCOMPARE(grid->currentField(), kUrun);
        QVERIFY(qobject_cast<QComboBox*>(grid->currentEditor()));
        // Either widget is accepted: the keyboard only has to be somewhere in the price grid.
        QVERIFY(QApplication::focusWidget() == grid->currentEditor() || QApplication::focusWidget() == grid->view());

        // Left without a product, it is saved empty.
        form->save();
        // Saving does not check that a product, quantity or price was filled in; the row is
        // committed with all three NULL.
        QCOMPARE(committedCount(QStringLiteral("ID = 2 AND CARI_KART_ID = 2 AND STOK_KART_ID IS NULL "
                                               "AND MIKTAR IS NULL AND FIYAT IS NULL")),
            1);
    }

    void lookupShowsTheNameAndStoresTheId()
    {
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        // The seeded row points at product 3, so its cell shows the name ÇAY, not the ID.
        addListRow(1, 3, "2", "12.5");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataGrid* grid = form->priceGrid();
        QCOMPARE(grid->cellText(0, kUrun), QStringLiteral("ÇAY"));
        auto* combo = qobject_cast<QComboBox*>(listEditor(kUrun));
        QVERIFY(combo);
        QStringList names;
        // The combo lists every product in the order they were added, not sorted, and not only
        // those already in the list.
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        QCOMPARE(names,
            QStringList({ QStringLiteral("ŞEKER"), QStringLiteral("İNCE BULGUR"), QStringLiteral("ÇAY"),
                QStringLiteral("ISPANAK") }));
        // "i" picks İNCE BULGUR, ID 2, not ISPANAK: the field stores 2 while the cell shows the
        // name.
        chooseProduct(QStringLiteral("i"));
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->field(kUrun).asInteger(), 2);
        QCOMPARE(grid->cellText(0, kUrun), QStringLiteral("İNCE BULGUR"));
        // After a product is chosen, the grid moves on to the quantity cell.
        QCOMPARE(grid->currentField(), kMiktar);
        form->save();
        QCOMPARE(committedCount(QStringLiteral("CARI_KART_ID = 1 AND STOK_KART_ID = 2")), 1);
    }

    void theSameProductMayStandTwice()
    {
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        // ÇAY is added twice, with quantities 1 and 2. No message comes, so a repeated product is
        // neither refused nor warned about.
        for (const char* quantity : { "1", "2" }) {
            form->addProduct();
            chooseProduct(QStringLiteral("ç"));
            typeNumber(kMiktar, QString::fromLatin1(quantity));
        }
        QVERIFY(m_company->messages.isEmpty());
        form->save();
        QCOMPARE(committedCount(QStringLiteral("CARI_KART_ID = 1 AND STOK_KART_ID = 3")), 2);
        QCOMPARE(committedCount(QStringLiteral("CARI_KART_ID = 1 AND STOK_KART_ID = 3 AND MIKTAR = 2")), 1);
    }

    // --- the unit of work spans every customer visited

    void twoCustomersAreSavedOrUndoneTogether_data()
    {
        QTest::addColumn<bool>("kaydet");
        QTest::newRow("Kaydet") << true;
        QTest::newRow("İptal") << false;
    }
    void twoCustomersAreSavedOrUndoneTogether()
    {
        QFETCH(bool, kaydet);
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("BURSA GIDA") });
        addProducts();
        addListRow(1, 1, "4", "3");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;

        // The first customer's seeded row has its quantity changed from 4 to 9 and ÇAY is added to
        // that list. The second customer gets ŞEKER at a price typed as "7,5". Switching between
        // customers neither commits nor drops any of this.
        chooseCustomer(0);
        typeNumber(kMiktar, QStringLiteral("9"));
        form->addProduct();
        chooseProduct(QStringLiteral("ç"));
        QCOMPARE(liste->recordCount(), 2);
        chooseCustomer(1);
        QCOMPARE(liste->recordCount(), 0); // only the chosen customer's list shows
        form->addProduct();
        chooseProduct(QStringLiteral("ş"));
        // The comma is the decimal separator here; the value is committed as 7.5.
        typeNumber(kFiyat, QStringLiteral("7,5"));
        chooseCustomer(0);
        QCOMPARE(liste->recordCount(), 2);
        // Nothing reaches other transactions before the form's decision.
        QCOMPARE(committedCount(QStringLiteral("1 = 1")), 1);
        QCOMPARE(committedCount(QStringLiteral("MIKTAR = 4")), 1);

        if (kaydet)
            form->save();
        else
            form->cancel();
        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(!form->isVisible());
        // After "Kaydet" the first customer has two rows, the quantity 9 having replaced 4, and
        // the second customer has one. After "İptal" only the seeded row with quantity 4 is left.
        QCOMPARE(committedCount(QStringLiteral("CARI_KART_ID = 1")), kaydet ? 2 : 1);
        QCOMPARE(
            committedCount(QStringLiteral("CARI_KART_ID = 1 AND STOK_KART_ID = 1 AND MIKTAR = 9")), kaydet ? 1 : 0);
        QCOMPARE(
            committedCount(QStringLiteral("CARI_KART_ID = 1 AND STOK_KART_ID = 1 AND MIKTAR = 4")), kaydet ? 0 : 1);
        QCOMPARE(
            committedCount(QStringLiteral("CARI_KART_ID = 2 AND STOK_KART_ID = 1 AND FIYAT = 7.5")), kaydet ? 1 : 0);
        QCOMPARE(committedCount(QStringLiteral("CARI_KART_ID = 2")), kaydet ? 1 : 0);
        // Nothing is left pending in the form's own transaction either.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT COUNT(*) FROM CARI_STOK_FIYAT"))
                     .toInt(),
            kaydet ? 3 : 1);
    }

    // --- deleting

    void deleting_data()
    {
        // In "answered Yes" there are two rows, products 1 and 2, and record 1, the product 2 row,
        // is current. Yes deletes it, leaving 1 row, and after saving only STOK_KART_ID = 1 is
        // committed. With no rows at all, a warning with only an OK button comes instead of the
        // question.
        QTest::addColumn<int>("rows");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("rowsLeft");

        QTest::newRow("nothing to delete") << 0 << Answer::Yes << "Silinecek kayıt bulunamadı !"
                                           << "Uyarı" << int(Buttons::Ok) << 0;
        QTest::newRow("answered No") << 2 << Answer::No << "Bu kaydı silmek istiyor musunuz?"
                                     << "Dikkat" << int(Buttons::YesNo) << 2;
        QTest::newRow("answered Yes") << 2 << Answer::Yes << "Bu kaydı silmek istiyor musunuz?"
                                      << "Dikkat" << int(Buttons::YesNo) << 1;
    }
    void deleting()
    {
        QFETCH(int, rows);
        QFETCH(Answer, answer);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(int, buttons);
        QFETCH(int, rowsLeft);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        // Row i gets product i, so the row at record 1 is product 2.
        for (int i = 1; i <= rows; ++i)
            addListRow(1, i, "1", "1");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;
        if (rows > 0)
            liste->setRecNo(1); // the current row is the one that goes
        m_company->answer = answer;

        form->deleteProduct();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, text);
        QCOMPARE(m_company->messages[0].title, title);
        // The warning icon is expected both for the empty list and for the yes/no question.
        QCOMPARE(m_company->messages[0].icon, Icon::Warning);
        QCOMPARE(int(m_company->messages[0].buttons), buttons);
        QCOMPARE(liste->recordCount(), rowsLeft);
        // Product 2 can still be found only when there were two rows and the answer was No.
        QCOMPARE(liste->locate(kUrun, 2), rows == 2 && rowsLeft == 2);
        // Deleted only inside the form's transaction until "Kaydet".
        QCOMPARE(committedCount(QStringLiteral("1 = 1")), rows);
        // Saving commits the deletion, or nothing if nothing was deleted.
        form->save();
        QCOMPARE(committedCount(QStringLiteral("1 = 1")), rowsLeft);
        QCOMPARE(committedCount(QStringLiteral("STOK_KART_ID = 1")), rows > 0 ? 1 : 0);
    }

    void keysAddAndDeleteRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("rowsLeft");
        // Return on the price cell of the last row adds a third row. F8, pressed inside the cell
        // editor, still asks the delete question; Yes leaves one row and No leaves two.
        QTest::newRow("Enter on the last cell") << int(Qt::Key_Return) << Answer::Yes << 3;
        QTest::newRow("F8, Yes") << int(Qt::Key_F8) << Answer::Yes << 1;
        QTest::newRow("F8, No") << int(Qt::Key_F8) << Answer::No << 2;
    }
    void keysAddAndDeleteRows()
    {
        QFETCH(int, key);
        QFETCH(Answer, answer);
        QFETCH(int, rowsLeft);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 1, "1", "1");
        addListRow(1, 2, "1", "1");
        openForm(1);
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;
        liste->setRecNo(1);
        m_company->answer = answer;
        // Record 1 is made current first, so the editor is opened on the last row's price cell.
        QWidget* editor = listEditor(kFiyat); // the last cell of the last row
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key(key));
        // QTRY_COMPARE waits for the change, which may come through queued events. The second
        // comparison, after processEvents, checks that the pending events do not change the count
        // again.
        QTRY_COMPARE(liste->recordCount(), rowsLeft);
        QCoreApplication::processEvents();
        QCOMPARE(liste->recordCount(), rowsLeft);
        if (key == Qt::Key_Return) {
            // The form's own addition: the new row is posted and its product is next.
            QVERIFY(m_company->messages.isEmpty());
            // Record 2 is the new third row, and its product cell is the current one.
            QCOMPARE(liste->recNo(), 2);
            QCOMPARE(m_form->priceGrid()->currentField(), kUrun);
        } else {
            QCOMPARE(m_company->messages.size(), 1);
            QCOMPARE(m_company->messages[0].text, QStringLiteral("Bu kaydı silmek istiyor musunuz?"));
        }
    }

    // --- quantities and prices

    void numberColumnsFollowTheDecimalsLive_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The quantity 1234.5 shows as "1.234,50 " with two decimals and "1.234,5000 " with four;
        // the price 12.5 goes from "12,50 " to "12,5000 ".
        QTest::newRow("quantity") << kMiktar << "1.234,50 "
                                  << "1.234,5000 ";
        QTest::newRow("price") << kFiyat << "12,50 "
                               << "12,5000 ";
    }
    void numberColumnsFollowTheDecimalsLive()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 3, "1234.5", "12.5");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataGrid* grid = form->priceGrid();
        QCOMPARE(grid->cellText(0, field), before);
        NumberFormatItem* item
            = field == kMiktar ? m_company->dm().miktar_ondalik_format : m_company->dm().para_ondalik_format;
        const QString otherField = field == kMiktar ? kFiyat : kMiktar;
        const QString otherText = grid->cellText(0, otherField);
        // Only the format of the column under test changes, so the other column's text must not
        // move.
        item->applySetting(4);
        QCOMPARE(grid->cellText(0, field), after);
        QCOMPARE(grid->cellText(0, otherField), otherText);
        // The editor opened now uses the same format.
        auto* line = qobject_cast<QLineEdit*>(listEditor(field));
        QVERIFY(line);
        // The editor shows the same text as the cell, under the new format.
        QCOMPARE(line->text(), after);
    }

    void typedQuantitiesAndPrices_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // false: the text is still in the editor at "Kaydet"
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<bool>("told"); // a key was refused for its decimals, and that was said

        // "1.234,5" is read with its dot grouping and committed as 1234.5. "0,125" in a price with
        // two decimals is committed as 0.12, not rounded to 0.13, with one message saying the
        // third digit was not taken.
        QTest::newRow("grouped quantity, Enter") << kMiktar << "1.234,5" << true << "1234.5" << false;
        // The price shows two decimals: the third digit is not taken, in words.
        QTest::newRow("price, straight to Kaydet") << kFiyat << "0,125" << false << "0.12" << true;
        // Letters are refused whether they come with Enter or at "Kaydet". At Enter the message
        // comes at once and the old value stays; "12a" shows that a valid number followed by a
        // letter is refused as a whole.
        QTest::newRow("letters in the quantity, Enter") << kMiktar << "abc" << true << "" << false;
        QTest::newRow("letters in the price, Enter") << kFiyat << "abc" << true << "" << false;
        QTest::newRow("letters in the price, Kaydet") << kFiyat << "abc" << false << "" << false;
        QTest::newRow("trailing letter in the quantity, Kaydet") << kMiktar << "12a" << false << "" << false;
    }
    void typedQuantitiesAndPrices()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, stored);
        QFETCH(bool, told);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 3, "2", "12.5");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataSet* liste = m_company->dm().Tbl_Cari_Stok_Fiyat;
        const QString caption = field == kMiktar ? QStringLiteral("Miktar") : QStringLiteral("Birim Fiyat");
        // The values the seeded row was given, written as they are compared in SQL.
        const QString old = field == kMiktar ? QStringLiteral("2") : QStringLiteral("12.5");

        typeNumber(field, typed, enter);
        if (enter) {
            // Enter with a valid number gives no message; with an invalid one it gives one message
            // and leaves the stored value as it was.
            QCOMPARE(m_company->messages.size(), stored.isEmpty() ? 1 : 0);
            if (stored.isEmpty())
                QCOMPARE(liste->field(field).asDecimal(), *Decimal::fromString(old));
        }
        form->save();

        if (stored.isEmpty()) {
            QCOMPARE(m_company->messages.size(), 1);
            QCOMPARE(m_company->messages[0].text,
                QStringLiteral("%1 için \"%2\" geçerli bir sayı değil.").arg(caption, typed));
            QCOMPARE(m_company->messages[0].icon, Icon::Error);
            if (!enter)
                QCOMPARE(liste->field(field).asDecimal(), *Decimal::fromString(old));
            // The committed value is still the seeded one in both cases: after Enter, because the
            // old value was saved, and at "Kaydet", because nothing was saved.
            QCOMPARE(committedCount(QStringLiteral("%1 = %2").arg(field, old)), 1);
            // Refused at "Kaydet" itself, the form stays open for a correction; refused at
            // Enter, the editor showed the stored value again and "Kaydet" saved that.
            QCOMPARE(form->isVisible(), !enter);
        } else {
            // Only the third price digit raises a message; the grouped quantity is taken without
            // any.
            QCOMPARE(m_company->messages.size(), told ? 1 : 0);
            if (told)
                QCOMPARE(m_company->messages[0].text,
                    QStringLiteral("Birim Fiyat en çok 2 ondalık hane alır; fazlası alınmadı. Ondalık hane sayısı "
                                   "\"Genel Ayarlar\" penceresindeki \"Fiyat Ondalık Hane\" ayarından değiştirilir."));
            QVERIFY(!form->isVisible());
            QCOMPARE(committedCount(QStringLiteral("%1 = %2").arg(field, stored)), 1);
        }
    }

    void anUntouchedNumberIsSavedAsItWas_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        // Shown with their own decimals where they have more than the format.
        QTest::newRow("quantity 2.5 without decimals") << kMiktar << "2.5" << 0 << "2,5";
        QTest::newRow("quantity 0.0625 with two decimals") << kMiktar << "0.0625" << 2 << "0,0625 ";
        QTest::newRow("price 1.2345 with two decimals") << kFiyat << "1.2345" << 2 << "1,2345 ";
    }
    void anUntouchedNumberIsSavedAsItWas()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        // The column under test gets the stored text; the other column gets the usual 2 or 12.5.
        addListRow(1, 3, field == kMiktar ? stored.toLatin1().constData() : "2",
            field == kFiyat ? stored.toLatin1().constData() : "12.5");
        (field == kMiktar ? m_company->dm().miktar_ondalik_format : m_company->dm().para_ondalik_format)
            ->applySetting(decimals);
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataGrid* grid = form->priceGrid();
        // A click on the cell, Enter, "Kaydet".
        const QModelIndex cell = grid->view()->model()->index(0, grid->columnIndex(field));
        // A real mouse click on the cell opens the editor the way a user would, without typing
        // anything into it.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(cell).center());
        auto* line = qobject_cast<QLineEdit*>(grid->currentEditor());
        QVERIFY(line);
        QCOMPARE(grid->currentField(), field);
        QCOMPARE(line->text(), shown);
        QTest::keyClick(line, Qt::Key_Return);
        form->save();
        QVERIFY(m_company->messages.isEmpty());
        QVERIFY(!form->isVisible());
        // The committed value must equal the stored one exactly, for example 0.0625 and not 0.06.
        QCOMPARE(committed(QStringLiteral("SELECT %1 FROM CARI_STOK_FIYAT").arg(field)).value<Decimal>(),
            *Decimal::fromString(stored));
    }

    void aNumberBeyondTheColumnIsRefusedInTurkish_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity 10^14") << kMiktar << "100.000.000.000.000"
                                        << "Miktar en çok 99.999.999.999.999,9999 olabilir.";
        QTest::newRow("price") << kFiyat << "-1000000000000"
                               << "Birim Fiyat en az -999.999.999.999,999999 olabilir.";
    }
    void aNumberBeyondTheColumnIsRefusedInTurkish()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 3, "2", "12.5");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        typeNumber(field, typed, true);
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].text, message);
        form->save();
        // The refusal came at Enter, so "Kaydet" raises no further message, closes the form, and
        // commits the seeded values unchanged.
        QCOMPARE(m_company->messages.size(), 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(committedCount(QStringLiteral("MIKTAR = 2 AND FIYAT = 12.5")), 1);
    }

    void aFailingWriteKeepsTheFormOpen()
    {
        addCustomers({ QStringLiteral("ANKARA UN") });
        addProducts();
        addListRow(1, 3, "2", "12.5");
        // A price the database refuses when it is written.
        exec(QStringLiteral("ALTER TABLE CARI_STOK_FIYAT ADD CONSTRAINT CHK_FIYAT_DENEME CHECK (FIYAT <> 13)"));
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        // The 13 is left in the editor, so it is first written when "Kaydet" is pressed, and that
        // is when the database refuses it.
        typeNumber(kFiyat, QStringLiteral("13"), false);
        form->save();
        QCOMPARE(m_company->messages.size(), 1);
        QCOMPARE(m_company->messages[0].icon, Icon::Error);
        QVERIFY(!m_company->messages[0].text.isEmpty());
        // After the failed write the form and its data set stay open; nothing was committed.
        QVERIFY(form->isVisible());
        QVERIFY(m_company->dm().Tbl_Cari_Stok_Fiyat->isActive());
        QCOMPARE(committedCount(QStringLiteral("FIYAT = 12.5")), 1);
        // "İptal" still undoes it and closes.
        form->cancel();
        QVERIFY(!form->isVisible());
        QCOMPARE(committedCount(QStringLiteral("FIYAT = 12.5")), 1);
    }

    void aCutOffCellShowsItsTextAsAHint()
    {
        addCustomers({ QStringLiteral("ANKARA UN") });
        // Product 1 gets a name far too long for the product column; product 2, ÇAY, fits.
        exec(QStringLiteral(
            "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI) VALUES (GEN_ID(GEN_STOK_KARTI_ID, 1), 'U1', "
            "'BURGUR PİLAVLIK SARI TAŞ DEĞİRMEN ÇEKİMİ BÜYÜK BOY ÇUVAL ELLİ KİLOGRAMLIK')"));
        exec(QStringLiteral(
            "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI) VALUES (GEN_ID(GEN_STOK_KARTI_ID, 1), 'U2', 'ÇAY')"));
        addListRow(1, 1, "1", "1");
        addListRow(1, 2, "1", "1");
        TFrm_Cari_Stok_Fiyat* form = openForm(1);
        DataGridView* view = form->priceGrid()->view();
        // Sends the view's viewport a tooltip help event at the center of the row's product cell,
        // the event Qt sends when the mouse rests there, and returns the tooltip text shown, or an
        // empty string if none is shown.
        const auto hintAt = [&](int row) {
            const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // A hint appears only for a cell whose text is cut off; the ÇAY row gets none.
        QCOMPARE(hintAt(1), QString());
        QCOMPARE(
            hintAt(0), QStringLiteral("BURGUR PİLAVLIK SARI TAŞ DEĞİRMEN ÇEKİMİ BÜYÜK BOY ÇUVAL ELLİ KİLOGRAMLIK"));
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in turn, with init and cleanup
// around each one and its data rows. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestCariStokFiyat)
#include "test_cari_stok_fiyat.moc"
