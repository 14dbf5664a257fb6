/*
 * Qt Test suite for DataGrid, driven through a CompanyFixture whose data module supplies the data
 * sets, models, transactions and number-format items. init() makes a fresh fixture for every test;
 * helpers then fill tables by SQL, commit with commitRetaining, open the data sets and build one
 * grid in m_grid. Tests act with key, mouse, focus, wheel and drag events, or by calling the data
 * set directly, and check three places: the grid's view, the DataSet's position and state, and the
 * database read back through pFIBTransaction1 or the main transaction. cleanup() takes the grid
 * down before the data sets it points at.
 */
#include "data/company_tables.h"
#include "data/frm_datamodule.h"
#include "data/number_format.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/dataset_model.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"
#include "platform/format_settings.h"
#include "tests/support/company_fixture.h"
#include "tests/support/recording_keyboard.h"
#include "ui/as_typed_field.h"
#include "ui/cell_values.h"
#include "ui/data_grid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using Column = DataGrid::Column;

namespace {

// Turns a plain decimal with a point, such as "0.10", into a Decimal by dereferencing
// Decimal::fromString's result. Callers pass only literals or data-row strings written in that
// form.
Decimal dec(const char* plain)
{
    return *Decimal::fromString(QString::fromLatin1(plain));
}

// Texts of one field for every record, indexed by record (grid.rowCount and cellText), not by view
// row, so group rows never appear here.
QStringList column(const DataGrid& grid, const QString& field)
{
    // Stays empty when the grid has no records, as with a closed data set.
    QStringList texts;
    for (int r = 0; r < grid.rowCount(); ++r)
        texts << grid.cellText(r, field);
    return texts;
}

// What the table shows from top to bottom: a group row as "[its text]", indented by its
// level, a record by one of its fields; rows inside a closed group are left out.
QStringList shownRows(const DataGrid& grid, const QString& field)
{
    // Walks view rows rather than records, because grouping adds group rows and hides the records
    // of closed groups.
    QStringList rows;
    for (int r = 0; r < grid.viewRowCount(); ++r) {
        // Hidden rows are the records of a closed group; they are dropped so the list matches what
        // is on screen.
        if (grid.view()->isRowHidden(r))
            continue;
        // A group row is indented two spaces per level, so a nested group at level 1 shows as "
        // [Stok Adı : ÇAY (1)]"; a record row is mapped back to its record before its text is
        // read.
        rows << (grid.isGroupRow(r) ? QString(grid.groupLevel(r) * 2, u' ') + u'[' + grid.groupText(r) + u']'
                                    : grid.cellText(grid.recordOfViewRow(r), field));
    }
    return rows;
}

// Sends a drag carrying mime over a widget and drops it there; whether it was taken.
bool dropOn(QWidget* target, QMimeData* mime)
{
    // Both events use the widget's centre; only the group-box test sends its own events at (1,1)
    // to aim at the box's left edge.
    const QPoint at = target->rect().center();
    // The enter event is sent first and must be accepted before any drop follows, as Qt's drag
    // protocol does.
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    // The drop counts only when the widget accepts it, so a refused mime type returns false.
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

// The grid every list and document form uses: columns over a real data set, the filter
// row, the footer, cell editing with Enter, look-ups and the live number formats.
class TestDataGrid : public QObject {
    Q_OBJECT

private:
    // Replaced by a fresh fixture in init() for each test; the grid and m_limits use its
    // connection and data sets.
    std::unique_ptr<CompanyFixture> m_company;
    // The one grid under test; the helpers below replace it, and cleanup() resets it first.
    std::unique_ptr<DataGrid> m_grid;
    // A DataSet of the test's own for the SINIRLAR table made by limitsGrid; it must be reset
    // before the fixture whose connection it uses.
    std::unique_ptr<DataSet> m_limits;

    // Keys come from the table's generator, as the forms' rows get theirs, so a row the test
    // appends later does not collide with them.
    void addProduct(
        int id, const QString& code, const QString& name, const char* price, const QString& unit = QStringLiteral("KG"))
    {
        // GEN_ID raises the STOK_KARTI generator by one, so the rows get keys 1, 2, 3... in the
        // order they are added.
        m_company->exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                                       "VALUES (GEN_ID(GEN_STOK_KARTI_ID, 1), :KOD, :AD, 8, :BIRIM, :FIYAT)"),
            { { QStringLiteral("KOD"), code }, { QStringLiteral("AD"), name }, { QStringLiteral("BIRIM"), unit },
                { QStringLiteral("FIYAT"), QVariant::fromValue(dec(price)) } });
        // Checks that the generator handed out the expected key; tests rely on products 1 to 4
        // being ŞEKER, İNCE BULGUR, ÇAY and ISPANAK.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction,
                     QStringLiteral("SELECT ID FROM STOK_KARTI WHERE STOK_KODU = '%1'").arg(code))
                     .toInt(),
            id);
    }

    // Four products; the two "A" ones cost 0.10 and 0.20.
    void addProducts()
    {
        // A1 and A2 are the "A" codes the filters use; their prices 0.10 and 0.20 sum to 0,30 in
        // the footer tests.
        addProduct(1, QStringLiteral("A1"), QStringLiteral("ŞEKER"), "0.10");
        addProduct(2, QStringLiteral("A2"), QStringLiteral("İNCE BULGUR"), "0.20");
        // ÇAY costs 12.5, so all four prices sum to 0.10 + 0.20 + 12.5 + 3 = 15.80.
        addProduct(3, QStringLiteral("B1"), QStringLiteral("ÇAY"), "12.5");
        // The only product in ADET; the other three take the default KG, which gives the grouping
        // tests an ADET group of one and a KG group of three.
        addProduct(4, QStringLiteral("B2"), QStringLiteral("ISPANAK"), "3", QStringLiteral("ADET"));
        // commitRetaining makes the inserted rows visible to the data sets opened afterwards while
        // keeping the transaction open.
        m_company->dm().Transaction->commitRetaining();
    }

    // Customers get codes C1, C2... in the order of the list, so "c3" in a filter names the third
    // one.
    void addCustomers(const QStringList& names)
    {
        int n = 0;
        for (const QString& name : names)
            m_company->exec(
                QStringLiteral(
                    "INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI) VALUES (GEN_ID(GEN_CARI_KART_ID, 1), :KOD, :AD)"),
                { { QStringLiteral("KOD"), QStringLiteral("C%1").arg(++n) }, { QStringLiteral("AD"), name } });
        // Committed so Tbl_Cari_Kart and the master data set see the new customers when opened.
        m_company->dm().Transaction->commitRetaining();
    }

    // Adds the four products, opens Tbl_Stok_Kart and builds a shown 640 by 320 grid; the size
    // gives cells and header sections real geometry for clicks and visualRect.
    DataGrid& productGrid(const QList<Column>& columns)
    {
        addProducts();
        m_company->dm().Tbl_Stok_Kart->open();
        m_grid = std::make_unique<DataGrid>(m_company->dm().Tbl_Stok_Kart);
        m_grid->setColumns(columns);
        m_grid->resize(640, 320);
        m_grid->show();
        return *m_grid;
    }

    // MIKTAR is the only field on the quantity format item; every other field here uses the price
    // format item.
    NumberFormatItem* formatOf(const QString& field) const
    {
        return field == QLatin1String("MIKTAR") ? m_company->dm().miktar_ondalik_format
                                                : m_company->dm().para_ondalik_format;
    }

    // Column order STOK_KODU, STOK_ADI, KDV, BIRIM, ID: KDV cannot take the cursor and ID is
    // hidden, so Enter and Tab pass over STOK_KODU, STOK_ADI and BIRIM only, three cells a row.
    static QList<Column> productColumns()
    {
        // Not focusable, so key movement and clicks jump over it to BIRIM.
        Column kdv { QStringLiteral("KDV"), QStringLiteral("KDV") };
        kdv.focusable = false;
        // Hidden but still resolvable, at column index 4.
        Column hidden { QStringLiteral("ID"), QStringLiteral("No") };
        hidden.visible = false;
        return { { QStringLiteral("STOK_KODU"), QStringLiteral("Stok Kodu") },
            { QStringLiteral("STOK_ADI"), QStringLiteral("Stok Adı") }, kdv,
            { QStringLiteral("BIRIM"), QStringLiteral("Birim") }, hidden };
    }

    // A customer's standing list: product by look-up, quantity and price by the company's formats.
    DataGrid& priceGrid()
    {
        // Two lines for customer 1: product 3 (ÇAY), quantity 2, price 12.5, and product 99, which
        // no STOK_KARTI row holds, so the look-up shows nothing for it.
        addProducts();
        addCustomers({ QStringLiteral("ANKARA UN") });
        m_company->exec(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                                       "VALUES (1, 1, 3, 2, 12.5)"));
        m_company->exec(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                                       "VALUES (2, 1, 99, 1, 0.2)"));
        m_company->dm().Transaction->commitRetaining();
        // The look-up list is opened first so names resolve, then the master customer set, then
        // its detail price lines.
        m_company->dm().Tbl_Stok_Liste->open();
        m_company->dm().Tbl_Cari_Left->open();
        m_company->dm().Tbl_Cari_Stok_Fiyat->open();
        // Built on the data module's model rather than on a data set, as the forms do.
        m_grid = std::make_unique<DataGrid>();
        m_grid->setModel(m_company->dm().Ds_Cari_Stok_Fiyat);
        // A look-up column: it stores STOK_KART_ID but shows the STOK_ADI of the list row whose ID
        // matches, and edits through a combo box.
        Column product { QStringLiteral("STOK_KART_ID"), QStringLiteral("Ürün") };
        product.lookupList = m_company->dm().Tbl_Stok_Liste;
        product.lookupKeyField = QStringLiteral("ID");
        product.lookupListField = QStringLiteral("STOK_ADI");
        Column quantity { QStringLiteral("MIKTAR"), QStringLiteral("Miktar") };
        // The quantity and price columns read their decimals from the live format items, which
        // tests change with applySetting.
        quantity.numberFormat = m_company->dm().miktar_ondalik_format;
        Column price { QStringLiteral("FIYAT"), QStringLiteral("Fiyat") };
        price.numberFormat = m_company->dm().para_ondalik_format;
        m_grid->setColumns({ product, quantity, price });
        m_grid->resize(640, 320);
        m_grid->show();
        return *m_grid;
    }

    // A third line for the page keys: product 1, 5 pieces at 1.
    void addThirdPrice()
    {
        // A third price line for customer 1, with product 1 (ŞEKER), so there are three rows for
        // Up, Down and the page keys.
        m_company->exec(QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) "
                                       "VALUES (3, 1, 1, 5, 1)"));
        m_company->dm().Transaction->commitRetaining();
        // fullRefresh re-reads the detail data set so the row inserted behind its back appears as
        // record 2.
        m_company->dm().Tbl_Cari_Stok_Fiyat->fullRefresh();
    }

    // The stored STOK_KART_ID of every price line in record order, read from the data set rather
    // than the grid, so a look-up that wrongly changed a key shows up here.
    QList<int> storedProducts() const
    {
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        QList<int> keys;
        for (int r = 0; r < ds->recordCount(); ++r)
            keys << ds->value(r, ds->fieldIndex(QStringLiteral("STOK_KART_ID"))).toInt();
        return keys;
    }

    // Customers to filter, a code column without a filter cell and the name with one.
    DataGrid& customerGrid(bool filterRow)
    {
        // Five city names picked for the dotted and dotless I: İSTANBUL, ISPARTA, IĞDIR and İZMİR
        // differ only in the first letter's dot, with ANKARA matching none of them.
        addCustomers({ QStringLiteral("İSTANBUL"), QStringLiteral("ISPARTA"), QStringLiteral("IĞDIR"),
            QStringLiteral("İZMİR"), QStringLiteral("ANKARA") });
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        Column code { QStringLiteral("CARI_KODU"), QStringLiteral("Kod") };
        // No filter cell for CARI_KODU, so Ctrl+F from this column goes to the first column that
        // has one.
        code.filterable = false;
        m_grid->setColumns({ code, { QStringLiteral("UNVANI"), QStringLiteral("Ünvanı") },
            { QStringLiteral("EMAIL"), QStringLiteral("E-posta") } });
        // The filter row is optional because one ctrlF data row needs a grid without it.
        if (filterRow)
            m_grid->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        m_grid->resize(640, 320);
        // Focus checks in the tests compare QApplication::focusWidget, which asks for an active
        // window.
        showActive(m_grid.get());
        return *m_grid;
    }

private Q_SLOTS:
    // Applied once for the whole run; the number and date texts expected below, such as "12,50 "
    // and "31.12.2016", come from these global formats.
    void initTestCase() { FormatSettings::global().applyMainWindowFormats(); }

    // Each test starts from a fresh company database, so keys and generators start over.
    void init() { m_company = std::make_unique<CompanyFixture>(); }

    // Order matters: the grid refers to data sets owned by the fixture, and m_limits uses the
    // fixture's connection, so both go before the fixture.
    void cleanup()
    {
        m_grid.reset();
        m_limits.reset();
        m_company.reset();
    }

    // --- the model under the view

    void modelStaysConsistentThroughDataSetChanges()
    {
        // The grid is built on the closed data set; the model tester must see every change from
        // here on.
        addProducts();
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        m_grid = std::make_unique<DataGrid>(ds);
        QList<Column> columns = productColumns();
        // A field the table lacks: the column still counts (six columns) and shows empty text
        // rather than failing.
        columns << Column { QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("Yok") };
        m_grid->setColumns(columns);
        // The tester checks every signal and answer of the view's model through all the changes
        // below and fails the test through QtTest on the first inconsistency.
        QAbstractItemModelTester tester(
            m_grid->view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        // No rows while the data set is closed.
        QCOMPARE(m_grid->view()->model()->rowCount(), 0);
        ds->open();
        QCOMPARE(m_grid->view()->model()->rowCount(), 4);
        QCOMPARE(m_grid->view()->model()->columnCount(), 6);
        QCOMPARE(m_grid->cellText(0, QStringLiteral("NO_SUCH_FIELD")), QString());
        // STOK_KODU beginning with "A" keeps A1 and A2.
        ds->setFilter({ { QStringLiteral("STOK_KODU"), QStringLiteral("A") } });
        QCOMPARE(m_grid->view()->model()->rowCount(), 2);
        ds->clearFilter();
        ds->sortBy(QStringLiteral("STOK_ADI"));
        // Clearing the filter brings back four records, and append adds a fifth row to the model
        // before anything is posted.
        ds->append();
        QCOMPARE(m_grid->view()->model()->rowCount(), 5);
        ds->setValue(QStringLiteral("STOK_KODU"), QStringLiteral("C1"));
        ds->post();
        // An append cancelled at once leaves the row count at five.
        ds->append();
        ds->cancel();
        QCOMPARE(m_grid->view()->model()->rowCount(), 5);
        ds->locate(QStringLiteral("STOK_KODU"), QStringLiteral("C1"));
        // Deleting the record posted as C1 brings the count back to four.
        ds->remove();
        QCOMPARE(m_grid->view()->model()->rowCount(), 4);
        // Writing through the model's setData at row 1, column 1 (STOK_ADI) must land in the data
        // set's field.
        m_grid->view()->model()->setData(m_grid->view()->model()->index(1, 1), QStringLiteral("YENİ"));
        QCOMPARE(ds->value(QStringLiteral("STOK_ADI")).toString(), QStringLiteral("YENİ"));
        // Closing empties the model again.
        ds->close();
        QCOMPARE(m_grid->view()->model()->rowCount(), 0);
        // Columns and sources change under the tester too.
        ds->open();
        // Adding a column while open takes the count from six to seven.
        m_grid->addColumn({ QStringLiteral("BIRIM_FIYAT") });
        QCOMPARE(m_grid->view()->model()->columnCount(), 7);
        // The columns are switched to customer fields before the data set itself is switched.
        m_grid->setColumns({ { QStringLiteral("CARI_KODU") }, { QStringLiteral("UNVANI") } });
        addCustomers({ QStringLiteral("ANKARA UN") });
        m_company->dm().Tbl_Cari_Kart->open();
        // Swapping the data set under the same grid shows the one customer.
        m_grid->setDataSet(m_company->dm().Tbl_Cari_Kart);
        QCOMPARE(m_grid->view()->model()->rowCount(), 1);
        QCOMPARE(m_grid->cellText(0, QStringLiteral("UNVANI")), QStringLiteral("ANKARA UN"));
        // setModel on the data module's product model puts the grid back on Tbl_Stok_Kart, still
        // open with four rows.
        m_grid->setModel(m_company->dm().Ds_Stok_Kart);
        QCOMPARE(m_grid->view()->model()->rowCount(), 4);
        // A null data set leaves an empty model rather than stale rows.
        m_grid->setDataSet(nullptr);
        QCOMPARE(m_grid->view()->model()->rowCount(), 0);
    }

    void aDetailGridFollowsItsMaster()
    {
        addProducts();
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("BURSA ET") });
        // Customer 1 has one price line (product 1); customer 2 has two (products 2 and 3).
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, FIYAT) VALUES (1, 1, 1, 1)"));
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, FIYAT) VALUES (2, 2, 2, 2)"));
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, FIYAT) VALUES (3, 2, 3, 3)"));
        m_company->dm().Transaction->commitRetaining();
        m_company->dm().Tbl_Cari_Left->open();
        m_company->dm().Tbl_Cari_Stok_Fiyat->open();
        // The grid sits on the data module's detail model, which follows Tbl_Cari_Left.
        m_grid = std::make_unique<DataGrid>();
        m_grid->setModel(m_company->dm().Ds_Cari_Stok_Fiyat);
        m_grid->setColumns({ { QStringLiteral("STOK_KART_ID") }, { QStringLiteral("FIYAT") } });
        m_grid->show();
        // Only the first customer's line shows.
        QCOMPARE(column(*m_grid, QStringLiteral("STOK_KART_ID")), QStringList { QStringLiteral("1") });
        // A price typed for the first customer is kept when the customer changes.
        QVERIFY(m_grid->setCurrentField(QStringLiteral("FIYAT")));
        auto* editor = qobject_cast<QLineEdit*>(m_grid->currentEditor());
        editor->selectAll();
        // Typed with a decimal comma, as the Turkish format reads it.
        typeText(editor, QStringLiteral("1,25"));
        // Return writes the value into the row, which stays in edit until the row is left.
        QTest::keyClick(editor, Qt::Key_Return);
        // Moving the master to the next customer must first post the edited detail row; the
        // database check below proves it was written.
        m_company->dm().Tbl_Cari_Left->next();
        QCOMPARE(column(*m_grid, QStringLiteral("STOK_KART_ID")),
            (QStringList { QStringLiteral("2"), QStringLiteral("3") }));
        // After the master moves, the detail is on its first row and that row's editor is open
        // again.
        QCOMPARE(m_grid->view()->currentIndex().row(), 0);
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->recNo(), 0);
        QVERIFY(m_grid->currentEditor());
        // Read through pFIBTransaction1, a transaction apart from the one the data sets use.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT FIYAT FROM CARI_STOK_FIYAT WHERE ID = 1"))
                     .value<Decimal>(),
            dec("1.25"));
    }

    void columnsResolveWhenTheDataSetOpensAndHiddenOnesStayOut()
    {
        addProducts();
        // Columns are set while the data set is still closed; they resolve to fields only when it
        // opens.
        m_grid = std::make_unique<DataGrid>(m_company->dm().Tbl_Stok_Kart);
        m_grid->setColumns(productColumns());
        // All five columns count, the hidden ID among them.
        QCOMPARE(m_grid->columnCount(), 5);
        // No text before the data set opens.
        QCOMPARE(m_grid->cellText(0, QStringLiteral("STOK_ADI")), QString());
        m_company->dm().Tbl_Stok_Kart->open();
        QCOMPARE(m_grid->cellText(2, QStringLiteral("STOK_ADI")), QStringLiteral("ÇAY"));
        // The field name is found whatever its case: "id" finds the ID column at index 4.
        const int id = m_grid->columnIndex(QStringLiteral("id"));
        QCOMPARE(id, 4);
        QVERIFY(m_grid->view()->isColumnHidden(id));
        QVERIFY(!m_grid->view()->isColumnHidden(m_grid->columnIndex(QStringLiteral("STOK_ADI"))));
        // A hidden column is out of sight only; its text can still be read.
        QCOMPARE(m_grid->cellText(2, QStringLiteral("ID")), QStringLiteral("3"));
        QCOMPARE(m_grid->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Stok Adı"));
        // EditRole gives the raw field text of the cell.
        QCOMPARE(m_grid->view()->model()->data(m_grid->view()->model()->index(2, 1), Qt::EditRole).toString(),
            QStringLiteral("ÇAY"));
    }

    void sortByColumnOrdersTheDataSetTheTurkishWay()
    {
        // Sorting goes through the data set, not a proxy, so record numbers change with the order.
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // ISPANAK (ID 4) is made current before the sort so the test can see that the same record
        // stays current.
        ds->locate(QStringLiteral("ID"), 4);
        grid.sortByColumn(QStringLiteral("STOK_ADI"), Qt::AscendingOrder);
        QCOMPARE(column(grid, QStringLiteral("STOK_ADI")),
            QStringList({ QStringLiteral("ÇAY"), QStringLiteral("ISPANAK"), QStringLiteral("İNCE BULGUR"),
                QStringLiteral("ŞEKER") }));
        // The same record stays current, in the data set and in the view.
        QCOMPARE(ds->value(QStringLiteral("ID")).toInt(), 4);
        // The view row follows the record's new position, not its old number.
        QCOMPARE(grid.view()->currentIndex().row(), ds->recNo());
        QHeaderView* header = grid.view()->horizontalHeader();
        // A click on the STOK_ADI caption, already sorted ascending, turns the order to
        // descending, so ŞEKER comes first.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + 10, 5)); // the same header again
        QCOMPARE(column(grid, QStringLiteral("STOK_ADI")).first(), QStringLiteral("ŞEKER"));
        QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // --- current row, both ways

    void viewAndDataSetFollowEachOther()
    {
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // The grid starts on the data set's first record.
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        // Moving the data set moves the view's current row.
        ds->setRecNo(2);
        QCOMPARE(grid.view()->currentIndex().row(), 2);
        ds->last();
        QCOMPARE(grid.view()->currentIndex().row(), 3);
        // Moving the view's current index moves the data set the other way, to record 1 (A2).
        grid.view()->setCurrentIndex(grid.view()->model()->index(1, 1));
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->value(QStringLiteral("STOK_KODU")).toString(), QStringLiteral("A2"));
        // The editor follows the current cell.
        QVERIFY(grid.currentEditor());
        // In cell mode the current cell already has an open editor showing the record's text.
        QCOMPARE(static_cast<QLineEdit*>(grid.currentEditor())->text(), QStringLiteral("İNCE BULGUR"));
        // A filter keeps the record current when it passes.
        ds->setFilter({ { QStringLiteral("STOK_KODU"), QStringLiteral("A") } });
        // A filter that the current record A2 passes keeps it current in both.
        QCOMPARE(grid.view()->currentIndex().row(), ds->recNo());
        QCOMPARE(grid.cellText(grid.view()->currentIndex().row(), QStringLiteral("STOK_KODU")), QStringLiteral("A2"));
    }

    void twoGridsOnTheDataModulesModelShareTheCurrentRow()
    {
        // Two grids share one model, Ds_Stok_Kart, and so one data set and one current record.
        addProducts();
        m_company->dm().Tbl_Stok_Kart->open();
        DataGrid list;
        list.setModel(m_company->dm().Ds_Stok_Kart);
        list.setColumns({ { QStringLiteral("STOK_KODU") } });
        // The list is in row-select mode, as look-up lists are.
        list.setRowSelect(true);
        m_grid = std::make_unique<DataGrid>();
        m_grid->setModel(m_company->dm().Ds_Stok_Kart);
        m_grid->setColumns({ { QStringLiteral("STOK_ADI") } });
        // model() gives back the model set, and dataSet() the data set behind it.
        QCOMPARE(list.model(), m_company->dm().Ds_Stok_Kart);
        QCOMPARE(m_grid->dataSet(), m_company->dm().Tbl_Stok_Kart);
        // Moving the list's current row moves the shared data set, and the other grid follows.
        list.view()->setCurrentIndex(list.view()->model()->index(3, 0));
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->recNo(), 3);
        QCOMPARE(m_grid->view()->currentIndex().row(), 3);
    }

    void aPostThatFailsOnLeavingTheRowKeepsTheRowCurrent()
    {
        // The editor takes no more than the column holds: the database refuses a unit instead.
        m_company->exec(
            QStringLiteral("ALTER TABLE STOK_KARTI ADD CONSTRAINT CHK_BIRIM_DENEME CHECK (BIRIM <> 'YOK')"));
        // The check constraint is committed before the grid opens so the post below runs into it.
        m_company->dm().Transaction->commitRetaining();
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // dataError is the grid's signal for a post the database refused; exactly one is expected.
        QSignalSpy errors(&grid, &DataGrid::dataError);
        QVERIFY(grid.setCurrentField(QStringLiteral("BIRIM")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        editor->selectAll();
        // "YOK" is the one value the constraint refuses.
        typeText(editor, QStringLiteral("YOK"));
        // Return from BIRIM, the row's last focusable cell, moves to the next row, which posts the
        // edit.
        QTest::keyClick(editor, Qt::Key_Return);
        // After the refused post the row stays current, in Edit, and the cursor stays on BIRIM, so
        // the user can correct the value.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(ds->recNo(), 0);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        QCOMPARE(grid.currentField(), QStringLiteral("BIRIM"));
    }

    // --- keys

    void keysMoveOverTheFocusableCells_data()
    {
        // Start cell, key, number of presses, and the row and field expected afterwards.
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("startField");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");

        // The focusable cells are STOK_KODU, STOK_ADI and BIRIM; KDV is passed over and ID is
        // hidden.
        QTest::newRow("enter to next cell") << 0 << "STOK_KODU" << int(Qt::Key_Return) << 1 << 0 << "STOK_ADI";
        QTest::newRow("enter skips non-focusable") << 0 << "STOK_ADI" << int(Qt::Key_Enter) << 1 << 0 << "BIRIM";
        // From BIRIM on row 1, the last focusable cell, Enter goes to STOK_KODU of row 2.
        QTest::newRow("enter wraps to next row") << 1 << "BIRIM" << int(Qt::Key_Return) << 1 << 2 << "STOK_KODU";
        // Three presses from STOK_KODU on row 0 visit STOK_ADI and BIRIM and land on STOK_KODU of
        // row 1.
        QTest::newRow("enter across a whole row") << 0 << "STOK_KODU" << int(Qt::Key_Return) << 3 << 1 << "STOK_KODU";
        // On the last row's last cell Enter goes nowhere and adds no row.
        QTest::newRow("no new row at the end") << 3 << "BIRIM" << int(Qt::Key_Return) << 2 << 3 << "BIRIM";
        // Tab moves like Enter: two presses from STOK_ADI go to BIRIM and on to row 1.
        QTest::newRow("tab like enter") << 0 << "STOK_ADI" << int(Qt::Key_Tab) << 2 << 1 << "STOK_KODU";
        QTest::newRow("backtab back") << 2 << "BIRIM" << int(Qt::Key_Backtab) << 1 << 2 << "STOK_ADI";
        // Backtab from the first cell of row 2 goes to BIRIM of row 1.
        QTest::newRow("backtab to previous row") << 2 << "STOK_KODU" << int(Qt::Key_Backtab) << 1 << 1 << "BIRIM";
        // Backtab on the very first cell stays there.
        QTest::newRow("backtab stops at the first cell")
            << 0 << "STOK_KODU" << int(Qt::Key_Backtab) << 1 << 0 << "STOK_KODU";
    }
    void keysMoveOverTheFocusableCells()
    {
        QFETCH(int, startRow);
        QFETCH(QString, startField);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(int, row);
        QFETCH(QString, field);

        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // The data set is positioned first; the grid follows it to the start row.
        ds->setRecNo(startRow);
        QVERIFY(grid.setCurrentField(startField));
        for (int i = 0; i < presses; ++i) {
            // The editor is fetched again before each press because the current cell, and so its
            // editor, changes with each key.
            QWidget* editor = grid.currentEditor();
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key(key));
        }
        QCOMPARE(grid.view()->currentIndex().row(), row);
        QCOMPARE(grid.currentField(), field);
        QCOMPARE(ds->recNo(), row);
        // Moving over cells appends nothing and leaves the data set in Browse.
        QCOMPARE(ds->recordCount(), 4);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // The cell that became current is already being edited.
        QVERIFY(grid.currentEditor());
        // The new cell's editor is an in-place one, a child of the view's viewport.
        QCOMPARE(grid.currentEditor()->parentWidget(), grid.view()->viewport());
    }

    void aClickOnANonFocusableColumnLandsBeside()
    {
        DataGrid& grid = productGrid(productColumns());
        // A click on KDV, which cannot take the cursor, lands on the next focusable cell, BIRIM,
        // in the same row.
        grid.view()->setCurrentIndex(grid.view()->model()->index(1, grid.columnIndex(QStringLiteral("KDV"))));
        QCOMPARE(grid.currentField(), QStringLiteral("BIRIM"));
        QCOMPARE(grid.view()->currentIndex().row(), 1);
        // setCurrentField returns false for a column that cannot take the cursor and for a hidden
        // one.
        QVERIFY(!grid.setCurrentField(QStringLiteral("KDV")));
        QVERIFY(!grid.setCurrentField(QStringLiteral("ID")));
    }

    void typedTextIsWrittenAndPostedOnLeavingTheRow()
    {
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // The first row is ŞEKER.
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_ADI")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("ŞEKER"));
        editor->selectAll();
        typeText(editor, QStringLiteral("TOZ ŞEKER"));
        // Return moves from STOK_ADI to BIRIM in the same row, so the record is written into but
        // not posted: it stays in Edit.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->value(QStringLiteral("STOK_ADI")).toString(), QStringLiteral("TOZ ŞEKER"));
        QTest::keyClick(grid.currentEditor(), Qt::Key_Return); // BIRIM → next row: the row is posted
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        // The posted name is read back through the second transaction.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT STOK_ADI FROM STOK_KARTI WHERE ID = 1"))
                     .toString(),
            QStringLiteral("TOZ ŞEKER"));
    }

    void visitingCellsWritesNothing()
    {
        DataGrid& grid = productGrid(productColumns());
        // Five Returns from row 0 STOK_KODU pass over the cells up to row 1 BIRIM without typing.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(grid.currentEditor(), Qt::Key_Return);
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->state(), DataSet::State::Browse);
        // Nothing typed means nothing modified, even though the cursor crossed a row.
        QVERIFY(!m_company->dm().Tbl_Stok_Kart->isModified());
    }

    void leavingTheGridKeepsTheEditInProgress()
    {
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KODU")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        editor->selectAll();
        typeText(editor, QStringLiteral("Z9"));
        // The focus-out is sent straight to the editor, as when the user clicks elsewhere.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(editor, &out);
        // Leaving the grid writes the text into the record but does not post it, and keeps the
        // same editor with its text.
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->value(QStringLiteral("STOK_KODU")).toString(), QStringLiteral("Z9"));
        QCOMPARE(grid.currentEditor(), editor);
        QCOMPARE(editor->text(), QStringLiteral("Z9"));
    }

    // The form cancels, deletes, filters or re-reads while text sits unwritten in the editor:
    // the editor's row is going away, and its text must land nowhere.
    void anEditorWhoseRowGoesAwayWritesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel of an appended row") << "cancel";
        QTest::newRow("delete") << "delete";
        QTest::newRow("filter") << "filter";
        QTest::newRow("full refresh") << "refresh";
        QTest::newRow("sort") << "sort";
    }
    void anEditorWhoseRowGoesAwayWritesNothing()
    {
        QFETCH(QString, action);
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // For the cancel case the current row is a freshly appended one, so cancelling makes it
        // disappear.
        if (action == QLatin1String("cancel"))
            ds->append();
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_ADI")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        editor->selectAll();
        // The text is typed but never confirmed with a key, so it sits in the editor only.
        typeText(editor, QStringLiteral("YAZILMADI"));
        if (action == QLatin1String("cancel"))
            ds->cancel();
        else if (action == QLatin1String("delete"))
            ds->remove();
        else if (action == QLatin1String("filter"))
            ds->setFilter({ { QStringLiteral("STOK_KODU"), QStringLiteral("A") } });
        else if (action == QLatin1String("refresh"))
            ds->fullRefresh();
        else
            grid.sortByColumn(QStringLiteral("STOK_KODU"), Qt::DescendingOrder);
        // Whatever the action, the data set ends in Browse without the typed text anywhere: not in
        // the grid, not in the database.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QVERIFY(!column(grid, QStringLiteral("STOK_ADI")).contains(QStringLiteral("YAZILMADI")));
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT COUNT(*) FROM STOK_KARTI WHERE STOK_ADI = 'YAZILMADI'"))
                     .toInt(),
            0);
        // Afterwards the view and the data set agree on the current record, and the editor shows
        // that record's own name.
        QCOMPARE(grid.view()->currentIndex().row(), ds->recNo());
        QVERIFY(grid.currentEditor());
        QCOMPARE(
            qobject_cast<QLineEdit*>(grid.currentEditor())->text(), ds->value(QStringLiteral("STOK_ADI")).toString());
    }

    void escapeUndoesTheEditorOnly()
    {
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KODU")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        editor->selectAll();
        // The code is typed over but not confirmed.
        typeText(editor, QStringLiteral("Q"));
        // Escape puts the editor back to the stored A1 and leaves nothing in edit.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(editor->text(), QStringLiteral("A1"));
        QCOMPARE(ds->state(), DataSet::State::Browse);
    }

    // Each key is tried in cell mode and in row-select mode.
    void rowsAreNeverAddedOrDeletedByKeys_data()
    {
        QTest::addColumn<bool>("rowSelect");
        QTest::addColumn<int>("key");
        QTest::newRow("cells, Insert") << false << int(Qt::Key_Insert);
        QTest::newRow("cells, Delete") << false << int(Qt::Key_Delete);
        QTest::newRow("cells, Down at the end") << false << int(Qt::Key_Down);
        QTest::newRow("rows, Insert") << true << int(Qt::Key_Insert);
        QTest::newRow("rows, Delete") << true << int(Qt::Key_Delete);
        QTest::newRow("rows, Down at the end") << true << int(Qt::Key_Down);
    }
    void rowsAreNeverAddedOrDeletedByKeys()
    {
        QFETCH(bool, rowSelect);
        QFETCH(int, key);
        DataGrid& grid = productGrid(productColumns());
        grid.setRowSelect(rowSelect);
        // On the last record, where Down could otherwise add a row.
        m_company->dm().Tbl_Stok_Kart->last();
        // The key goes to the view itself, not to an editor.
        QTest::keyClick(grid.view(), Qt::Key(key));
        // Four records, Browse, four model rows and still the last record: the keys added and
        // removed nothing.
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->recordCount(), 4);
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->state(), DataSet::State::Browse);
        QCOMPARE(grid.view()->model()->rowCount(), 4);
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->recNo(), 3);
    }

    void rowSelectActivatesOnEnterAndDoubleClick()
    {
        DataGrid& grid = productGrid(productColumns());
        grid.setRowSelect(true);
        QSignalSpy activated(&grid, &DataGrid::rowActivated);
        // In row-select mode there is no cell editor, even after the record changes.
        QVERIFY(!grid.currentEditor());
        m_company->dm().Tbl_Stok_Kart->setRecNo(2);
        QVERIFY(!grid.currentEditor());
        // The whole current row is selected and its cells are not editable.
        QVERIFY(grid.view()->selectionModel()->isRowSelected(2, {}));
        QVERIFY(!(grid.view()->model()->flags(grid.view()->model()->index(2, 1)) & Qt::ItemIsEditable));
        // Return on a selected row emits rowActivated once.
        QTest::keyClick(grid.view(), Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        // Cell of row 1 used for the mouse clicks.
        const QRect cell = grid.view()->visualRect(grid.view()->model()->index(1, 1));
        // A real double click: the first press and release, then the double click.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.count(), 1);
        // Only the double click emits the signal, and it also moves the data set to the clicked
        // record.
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(activated.count(), 2);
        QCOMPARE(m_company->dm().Tbl_Stok_Kart->recNo(), 1);
        // Leaving row mode brings the editor back.
        grid.setRowSelect(false);
        // Back in cell mode the current cell gets its editor again.
        QVERIFY(grid.currentEditor());
    }

    // --- editors for numbers, dates and times

    void numberEditorReadsTurkishInput_data()
    {
        // The typed text, whether it is accepted, and the plain decimal expected in the cell,
        // empty for null.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored"); // plain; empty for null

        // The point groups thousands and the comma marks decimals: "1.234,5" is 1234.5.
        QTest::newRow("grouped with decimals") << "1.234,5" << true << "1234.5";
        QTest::newRow("decimal comma") << "12,5" << true << "12.5";
        QTest::newRow("negative") << "-3" << true << "-3";
        QTest::newRow("blanks around") << " 7,25 " << true << "7.25";
        // An emptied cell is valid and stores null.
        QTest::newRow("emptied") << "" << true << "";
        QTest::newRow("letters") << "abc" << false << "";
        // A point is only a thousands separator here, so "3.5" is refused rather than read as 3.5.
        QTest::newRow("point for comma") << "3.5" << false << "";
        // Two decimal commas, or a letter after the digits, are refused.
        QTest::newRow("two commas") << "1,2,3" << false << "";
        QTest::newRow("trailing letter") << "12a" << false << "";
    }
    void numberEditorReadsTurkishInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, stored);

        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // Two price decimals, so the stored 12.5 opens as "12,50 "; the trailing blank belongs to
        // the expected text.
        m_company->dm().para_ondalik_format->applySetting(2);
        // invalidInput carries the field, the refused text and a message.
        QSignalSpy invalid(&grid, &DataGrid::invalidInput);
        QVERIFY(grid.setCurrentField(QStringLiteral("FIYAT")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("12,50 "));
        // Cleared rather than selected so the typed text alone is the editor's content.
        editor->clear();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        if (valid) {
            QCOMPARE(invalid.count(), 0);
            QCOMPARE(grid.view()->currentIndex().row(), 1); // moved on to the next row, posting this one
            QCOMPARE(ds->state(), DataSet::State::Browse);
            // Read through the model's EditRole, which gives the stored value, null for an emptied
            // cell.
            const QVariant v = grid.view()->model()->index(0, 2).data(Qt::EditRole);
            if (stored.isEmpty())
                QVERIFY(v.isNull());
            else
                QCOMPARE(v.value<Decimal>(), dec(stored.toLatin1().constData()));
        } else {
            // A refused text emits one signal with the field and the text as typed.
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(invalid.first().at(0).toString(), QStringLiteral("FIYAT"));
            QCOMPARE(invalid.first().at(1).toString(), typed);
            // Refused input leaves the record unchanged and in Browse, the cursor on the same
            // cell, and the editor showing the stored value again.
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(ds->value(QStringLiteral("FIYAT")).value<Decimal>(), dec("12.5"));
            QCOMPARE(grid.currentField(), QStringLiteral("FIYAT"));
            QCOMPARE(grid.view()->currentIndex().row(), 0);
            QCOMPARE(editor->text(), QStringLiteral("12,50 "));
        }
    }

    void integerColumnRefusesAFraction()
    {
        addProducts();
        addCustomers({ QStringLiteral("ANKARA UN") });
        // A price line with only the product key, an integer column.
        m_company->exec(
            QStringLiteral("INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID) VALUES (1, 1, 3)"));
        m_company->dm().Transaction->commitRetaining();
        m_company->dm().Tbl_Cari_Left->open();
        m_company->dm().Tbl_Cari_Stok_Fiyat->open();
        // Built straight on the data set, with the one integer column.
        m_grid = std::make_unique<DataGrid>(m_company->dm().Tbl_Cari_Stok_Fiyat);
        m_grid->setColumns({ { QStringLiteral("STOK_KART_ID") } });
        m_grid->show();
        QSignalSpy invalid(m_grid.get(), &DataGrid::invalidInput);
        // With one column the editor is open on it without setCurrentField.
        auto* editor = qobject_cast<QLineEdit*>(m_grid->currentEditor());
        QVERIFY(editor);
        editor->clear();
        // A fraction in an integer column is refused and the key 3 is kept.
        typeText(editor, QStringLiteral("2,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->value(QStringLiteral("STOK_KART_ID")).toInt(), 3);
        editor->clear();
        // A whole number is taken; the signal count stays at one.
        typeText(editor, QStringLiteral("4"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(m_company->dm().Tbl_Cari_Stok_Fiyat->value(QStringLiteral("STOK_KART_ID")).toInt(), 4);
    }

    void dateAndTimeColumns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid QVariant: refused

        // Day, month and year with dots, single digits allowed: "1.2.2017" is 1 February 2017.
        QTest::newRow("date") << "TARIH"
                              << "1.2.2017" << QVariant(QDate(2017, 2, 1));
        // A two-digit year 18 is read as 2018.
        QTest::newRow("date, two-digit year") << "TARIH"
                                              << "05.06.18" << QVariant(QDate(2018, 6, 5));
        // 31 February is refused, as are words and hour 25.
        QTest::newRow("impossible date") << "TARIH"
                                         << "31.02.2016" << QVariant();
        QTest::newRow("not a date") << "TARIH"
                                    << "dün" << QVariant();
        QTest::newRow("time") << "SAAT"
                              << "9:05" << QVariant(QTime(9, 5));
        QTest::newRow("impossible time") << "SAAT"
                                         << "25:00" << QVariant();
    }
    void dateAndTimeColumns()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);

        // One delivery header dated 31.12.2016, 14:30, to edit.
        m_company->exec(QStringLiteral("INSERT INTO IRSALIYE_UST (ID, TARIH, SAAT, EVRAK_NO, SERI) "
                                       "VALUES (1, '2016-12-31', '14:30:00', 1, 'A')"));
        m_company->dm().Transaction->commitRetaining();
        DataSet* ds = m_company->dm().Tbl_Irsaliye_Ust;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        Column longDate { QStringLiteral("TARIH"), QStringLiteral("Uzun tarih") };
        // The same TARIH field a second time with a long display format and read-only; it shows
        // the month by name.
        longDate.displayFormat = QStringLiteral("dd mmmm yyyy");
        longDate.readOnly = true;
        m_grid->setColumns(
            { { QStringLiteral("EVRAK_NO") }, { QStringLiteral("TARIH") }, { QStringLiteral("SAAT") }, longDate });
        m_grid->show();
        // The stored date and time as the editable columns show them; the time text ends in a
        // blank.
        QCOMPARE(m_grid->cellText(0, QStringLiteral("TARIH")), QStringLiteral("31.12.2016"));
        QCOMPARE(m_grid->cellText(0, QStringLiteral("SAAT")), QStringLiteral("14:30 "));
        QCOMPARE(m_grid->view()->model()->index(0, 3).data().toString(), QStringLiteral("31 Aralık 2016"));

        QSignalSpy invalid(m_grid.get(), &DataGrid::invalidInput);
        QVERIFY(m_grid->setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(m_grid->currentEditor());
        QVERIFY(editor);
        // The editor's text before the change, which a refused entry must bring back.
        const QString before = editor->text();
        editor->clear();
        typeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        if (stored.isValid()) {
            QCOMPARE(invalid.count(), 0);
            // An accepted date or time is in the record as QDate or QTime.
            QCOMPARE(ds->value(field), stored);
        } else {
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(ds->state(), DataSet::State::Browse);
            QCOMPARE(editor->text(), before);
        }
    }

    // --- what the user did not change, and what a column can hold

    void anUntouchedCellKeepsItsStoredValue_data()
    {
        // Field, stored plain value, decimals of its format item, the text the editor opens with,
        // and how the cell is left.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // plain
        QTest::addColumn<int>("decimals"); // of the column's format item
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("leaveBy"); // a key, or 0: the focus leaves the grid

        // With no quantity decimals the editor still opens with every stored digit, "2,5", so
        // leaving it cannot round 2.5 to 3.
        QTest::newRow("quantity 2.5 shown without decimals, Enter") << "MIKTAR"
                                                                    << "2.5" << 0 << "2,5" << int(Qt::Key_Return);
        QTest::newRow("quantity 2.5 shown without decimals, Tab") << "MIKTAR"
                                                                  << "2.5" << 0 << "2,5" << int(Qt::Key_Tab);
        QTest::newRow("quantity -2.5, Shift+Tab") << "MIKTAR"
                                                  << "-2.5" << 0 << "-2,5" << int(Qt::Key_Backtab);
        // With two decimals the stored 1.2345 opens as "1,2345 ": the digits beyond the format are
        // kept, not cut to 1,23.
        QTest::newRow("quantity 1.2345 with two decimals") << "MIKTAR"
                                                           << "1.2345" << 2 << "1,2345 " << int(Qt::Key_Return);
        QTest::newRow("price 1.2345 with two decimals") << "FIYAT"
                                                        << "1.2345" << 2 << "1,2345 " << int(Qt::Key_Return);
        // Leaving by focus loss instead of a key must also write nothing.
        QTest::newRow("price 1.2345 with two decimals, focus out") << "FIYAT"
                                                                   << "1.2345" << 2 << "1,2345 " << 0;
        QTest::newRow("price 0.125 without decimals") << "FIYAT"
                                                      << "0.125" << 0 << "0,125" << int(Qt::Key_Return);
        // Grouped with points and three decimals set: 1234.5678 opens as "1.234,5678 ".
        QTest::newRow("price 1234.5678 with three decimals")
            << "FIYAT"
            << "1234.5678" << 3 << "1.234,5678 " << int(Qt::Key_Return);
    }
    void anUntouchedCellKeepsItsStoredValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QFETCH(int, leaveBy);

        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // The value is stored and posted on row 0 before the format changes, so the stored value
        // has more decimals than the format shows.
        ds->setValue(field, QVariant::fromValue(dec(stored.toLatin1().constData())));
        ds->post();
        formatOf(field)->applySetting(decimals);
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), shown);
        if (leaveBy) {
            // Backtab is sent with Shift, as a real keyboard does.
            QTest::keyClick(editor, Qt::Key(leaveBy), leaveBy == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        } else {
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QApplication::sendEvent(editor, &out);
        }
        // Not modified, in Browse, and the stored value unchanged, in the data set and in the
        // database.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QVERIFY(!ds->isModified());
        QCOMPARE(ds->value(0, ds->fieldIndex(field)).value<Decimal>(), dec(stored.toLatin1().constData()));
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT %1 FROM CARI_STOK_FIYAT WHERE ID = 1").arg(field))
                     .value<Decimal>(),
            dec(stored.toLatin1().constData()));
    }

    void aChangedCellIsWrittenEvenWhenItEndsAsItWasShown()
    {
        // Typed over and put back (the comma the column cannot take comes as pasted text): the
        // text is what the cell was given, so nothing is written; a different number is written
        // exactly as typed.
        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        ds->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(dec("2.5")));
        ds->post();
        // No quantity decimals, so a typed comma would be refused; the comma can only come in by
        // insert.
        m_company->dm().miktar_ondalik_format->applySetting(0);
        QVERIFY(grid.setCurrentField(QStringLiteral("MIKTAR")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QCOMPARE(editor->text(), QStringLiteral("2,5"));
        // The editor opens with its text selected, so the typed 7 replaces "2,5"; Backspace clears
        // it and insert() puts "2,5" back.
        typeText(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        editor->insert(QStringLiteral("2,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Back to the shown text, so nothing new is written and the value stays 2.5.
        QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("MIKTAR"))).value<Decimal>(), dec("2.5"));
        QVERIFY(grid.setCurrentField(QStringLiteral("MIKTAR")));
        editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        // A different number, 4, typed over the selection is written exactly.
        typeText(editor, QStringLiteral("4"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("MIKTAR"))).value<Decimal>(), dec("4"));
    }

    void typingStopsAtTheDecimalsShown_data()
    {
        // Field, decimals of its format item, keys typed, text the editor keeps, plain value
        // stored, and parts of the single warning, if any.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("stored"); // plain
        QTest::addColumn<QStringList>("told"); // parts of the one message; none: no message

        // Parts of the warning that point the user at the setting.
        const QString settings = QStringLiteral("\"Genel Ayarlar\" penceresindeki");
        const QString quantitySetting = QStringLiteral("\"Miktar Ondalık Hane\" ayarından");
        const QString priceSetting = QStringLiteral("\"Fiyat Ondalık Hane\" ayarından");
        // The comma is refused and so are the digits after it: never 25.
        QTest::newRow("quantity without decimals")
            << "MIKTAR" << 0 << "2,5"
            << "2"
            << "2"
            << QStringList { QStringLiteral("Miktar ondalık hane almaz (0 ondalık hane)"), settings, quantitySetting };
        // With one decimal "2,5" fits and draws no message.
        QTest::newRow("quantity with one decimal takes 2,5") << "MIKTAR" << 1 << "2,5"
                                                             << "2,5"
                                                             << "2.5" << QStringList {};
        // Two decimals: the third decimal key is refused, leaving "1,25".
        QTest::newRow("quantity with two decimals")
            << "MIKTAR" << 2 << "1,255"
            << "1,25"
            << "1.25" << QStringList { QStringLiteral("Miktar en çok 2 ondalık hane alır"), quantitySetting };
        // After the first refused key the rest of the extra digits draw no second message.
        QTest::newRow("quantity with four decimals, told once")
            << "MIKTAR" << 4 << "0,123456"
            << "0,1234"
            << "0.1234" << QStringList { QStringLiteral("Miktar en çok 4 ondalık hane alır") };
        QTest::newRow("price with two decimals")
            << "FIYAT" << 2 << "0,125"
            << "0,12"
            << "0.12" << QStringList { QStringLiteral("Fiyat en çok 2 ondalık hane alır"), settings, priceSetting };
        // Without decimals the comma and everything after it are refused; the grouping point
        // stays, so "1.250" stores 1250.
        QTest::newRow("price without decimals, grouped")
            << "FIYAT" << 0 << "1.250,7"
            << "1.250"
            << "1250" << QStringList { QStringLiteral("Fiyat ondalık hane almaz (0 ondalık hane)"), priceSetting };
        QTest::newRow("price with six decimals")
            << "FIYAT" << 6 << "3,1415926"
            << "3,141592"
            << "3.141592" << QStringList { QStringLiteral("Fiyat en çok 6 ondalık hane alır") };
        // The minus sign does not count as a digit: "-7,505" stops at "-7,50", stored -7.5.
        QTest::newRow("negative price") << "FIYAT" << 2 << "-7,505"
                                        << "-7,50"
                                        << "-7.5" << QStringList { QStringLiteral("en çok 2 ondalık hane") };
    }
    void typingStopsAtTheDecimalsShown()
    {
        QFETCH(QString, field);
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, stored);
        QFETCH(QStringList, told);

        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        formatOf(field)->applySetting(decimals);
        QSignalSpy invalid(&grid, &DataGrid::invalidInput);
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        // Cleared first, so the editor's text is only what was typed.
        editor->clear();
        typeText(editor, typed);
        // The refused keys never reach the editor's text.
        QCOMPARE(editor->text(), taken);
        // A refused key is said at once, in one message however many keys followed it.
        QCOMPARE(m_company->messages.size(), told.isEmpty() ? 0 : 1);
        // Every expected part appears in that one message, which is shown as a warning.
        for (const QString& part : std::as_const(told))
            QVERIFY2(m_company->messages.first().text.contains(part), qPrintable(m_company->messages.first().text));
        if (!told.isEmpty())
            QCOMPARE(m_company->messages.first().icon, MessageService::Icon::Warning);
        // The message does not close or replace the editor.
        QCOMPARE(grid.currentEditor(), editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // What was taken is valid, so Return stores it without an invalidInput signal.
        QCOMPARE(invalid.count(), 0);
        QCOMPARE(ds->value(0, ds->fieldIndex(field)).value<Decimal>(), dec(stored.toLatin1().constData()));
    }

    void textWithMoreDecimalsThatArrivesOtherwiseIsRefused_data()
    {
        // Field, decimals, the text, and whether it comes by paste or by setText.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paste"); // else set by the program

        QTest::newRow("pasted into a quantity without decimals") << "MIKTAR" << 0 << "2,5" << true;
        QTest::newRow("pasted into a two-decimal price") << "FIYAT" << 2 << "0,125" << true;
        QTest::newRow("set into a two-decimal price") << "FIYAT" << 2 << "0,125" << false;
        // "3,0" has one decimal even though its value is whole, so it is refused by a column
        // without decimals.
        QTest::newRow("set into a quantity with a zero decimal") << "MIKTAR" << 0 << "3,0" << false;
    }
    void textWithMoreDecimalsThatArrivesOtherwiseIsRefused()
    {
        QFETCH(QString, field);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QFETCH(bool, paste);

        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        formatOf(field)->applySetting(decimals);
        const QVariant before = ds->value(0, ds->fieldIndex(field));
        QSignalSpy invalid(&grid, &DataGrid::invalidInput);
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        const QString shown = editor->text();
        // Paste and setText skip the key-by-key check, so the editor holds the whole text until
        // Return.
        if (paste) {
            QApplication::clipboard()->setText(text);
            editor->selectAll();
            // Ctrl+V pastes over the selected text.
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            editor->setText(text);
        }
        QCOMPARE(editor->text(), text);
        QTest::keyClick(editor, Qt::Key_Return);
        // On Return the text is refused with one invalidInput carrying the field and the text.
        QCOMPARE(invalid.count(), 1);
        QCOMPARE(invalid.first().at(0).toString(), field);
        QCOMPARE(invalid.first().at(1).toString(), text);
        QCOMPARE(invalid.first().at(2).toString(), QString()); // the form's usual words
        // The record keeps its value, stays in Browse, and the editor and cursor return to the
        // cell as it was shown.
        QCOMPARE(ds->value(0, ds->fieldIndex(field)), before);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(editor->text(), shown);
        QCOMPARE(grid.currentField(), field);
    }

    void aCellEnteredByTheKeyboardHasItsTextSelected_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");

        // Keys that bring the cursor into a number cell from another cell, and Up from the next
        // row.
        QTest::newRow("Tab into the quantity") << "STOK_KART_ID" << int(Qt::Key_Tab) << "MIKTAR";
        QTest::newRow("Enter into the quantity") << "STOK_KART_ID" << int(Qt::Key_Return) << "MIKTAR";
        QTest::newRow("Shift+Tab back into the quantity") << "FIYAT" << int(Qt::Key_Backtab) << "MIKTAR";
        QTest::newRow("Enter into the price") << "MIKTAR" << int(Qt::Key_Enter) << "FIYAT";
        QTest::newRow("Up from the next row") << "MIKTAR" << int(Qt::Key_Up) << "MIKTAR";
    }
    void aCellEnteredByTheKeyboardHasItsTextSelected()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, field);

        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // No quantity decimals and two for prices, so the texts are short and whole numbers fit.
        m_company->dm().miktar_ondalik_format->applySetting(0);
        m_company->dm().para_ondalik_format->applySetting(2);
        // Quantity 20 on row 0 gives the cell a text to select.
        ds->setValue(QStringLiteral("MIKTAR"), QVariant::fromValue(dec("20")));
        ds->post();
        // Up needs to start on row 1 to arrive on row 0.
        if (key == Qt::Key_Up)
            ds->setRecNo(1);
        QVERIFY(grid.setCurrentField(from));
        // The editor is given focus so the key reaches it as a user's would.
        grid.currentEditor()->setFocus();
        const auto modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::keyClick(grid.currentEditor(), Qt::Key(key), modifiers);
        QCOMPARE(grid.currentField(), field);
        // Every case ends on row 0, the row whose value is checked below.
        QCOMPARE(ds->recNo(), 0);
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QVERIFY(!editor->text().isEmpty());
        // Arriving by the keyboard selects the editor's whole text.
        QCOMPARE(editor->selectedText(), editor->text());
        // So typing replaces the old value instead of adding to it: "25", not "2025".
        typeText(editor, QStringLiteral("25"));
        QCOMPARE(editor->text(), QStringLiteral("25"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(ds->value(0, ds->fieldIndex(field)).value<Decimal>(), dec("25"));
    }

    void aClickIntoACellPlacesTheCursor()
    {
        DataGrid& grid = productGrid(productColumns());
        // The STOK_ADI cell of row 1, İNCE BULGUR.
        const QModelIndex cell = grid.view()->model()->index(1, grid.columnIndex(QStringLiteral("STOK_ADI")));
        const QRect rect = grid.view()->visualRect(cell);
        // Just inside the cell's left edge: before the first letter.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 2, rect.center().y()));
        // The click makes that cell current with an editor, without selecting its text.
        QCOMPARE(grid.currentField(), QStringLiteral("STOK_ADI"));
        QCOMPARE(grid.view()->currentIndex().row(), 1);
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("İNCE BULGUR"));
        QVERIFY(!editor->hasSelectedText());
        // The cursor lands where the click was, before the first letter, so typing inserts there.
        QCOMPARE(editor->cursorPosition(), 0);
        typeText(editor, QStringLiteral("X"));
        QCOMPARE(editor->text(), QStringLiteral("XİNCE BULGUR"));
    }

    void textColumnsTakeNoMoreCharactersThanTheyHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("characters");

        // Each column's length in characters.
        QTest::newRow("name") << "STOK_ADI" << 100;
        QTest::newRow("code") << "STOK_KODU" << 30;
        QTest::newRow("unit") << "BIRIM" << 20;
    }
    void textColumnsTakeNoMoreCharactersThanTheyHold()
    {
        QFETCH(QString, field);
        QFETCH(int, characters);

        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        // Selected so the typed letters replace the old text.
        editor->selectAll();
        // Letters of two UTF-8 bytes each: the limit is in characters, not bytes.
        const QString typed = QString(150, u'Ş');
        // The editor stops taking letters at the column's length.
        typeText(editor, typed);
        QCOMPARE(editor->text(), typed.left(characters));
        QTest::keyClick(editor, Qt::Key_Return);
        // Posted and committed so the read below sees the text as stored.
        ds->post();
        ds->transaction()->commitRetaining();
        // The stored text holds exactly the characters the editor took.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction,
                     QStringLiteral("SELECT %1 FROM STOK_KARTI WHERE ID = 1").arg(field))
                     .toString(),
            typed.left(characters));
    }

    // A table of the column types the program's tables use, in character sets other than the
    // database's too.
    DataGrid& limitsGrid()
    {
        // One column of each kind: three integer sizes, numerics of scale 2, 4 and 6 at precision
        // 18, a NUMERIC(9,2), and text columns in four character sets.
        m_company->exec(
            QStringLiteral("CREATE TABLE SINIRLAR (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, "
                           "N2 NUMERIC(18,2), N4 NUMERIC(18,4), N6 NUMERIC(18,6), K NUMERIC(9,2), "
                           "T1254 VARCHAR(12) CHARACTER SET WIN1254, TOCT CHAR(6) CHARACTER SET OCTETS, "
                           "TFSS VARCHAR(7) CHARACTER SET UNICODE_FSS, T8 VARCHAR(9) CHARACTER SET UTF8)"));
        m_company->dm().Transaction->commitRetaining();
        // One row with every number at zero, which a refused entry must leave as it is.
        m_company->exec(
            QStringLiteral("INSERT INTO SINIRLAR (ID, S, I, B, N2, N4, N6, K) VALUES (1, 0, 0, 0, 0, 0, 0, 0)"));
        m_company->dm().Transaction->commitRetaining();
        // A data set assembled here rather than taken from the data module; the table is not one
        // of the program's.
        m_limits = std::make_unique<DataSet>(QStringLiteral("SINIRLAR"));
        m_limits->setConnection(m_company->dm().Database);
        m_limits->setTransaction(m_company->dm().Transaction);
        const QString select = QStringLiteral("select * from SINIRLAR");
        m_limits->setSelectSql(select);
        const QStringList columns { QStringLiteral("ID"), QStringLiteral("S"), QStringLiteral("I"), QStringLiteral("B"),
            QStringLiteral("N2"), QStringLiteral("N4"), QStringLiteral("N6"), QStringLiteral("K"),
            QStringLiteral("T1254"), QStringLiteral("TOCT"), QStringLiteral("TFSS"), QStringLiteral("T8") };
        // CompanyTables::modifySql supplies the refresh and update statements for these columns;
        // an update is all the tests need, since they only change the existing row.
        const auto m = CompanyTables::modifySql(QStringLiteral("SINIRLAR"), columns, select, {});
        m_limits->setRefreshSql(m.refresh);
        m_limits->setUpdateSql(m.update);
        m_limits->open();
        m_grid = std::make_unique<DataGrid>(m_limits.get());
        QList<Column> gridColumns;
        // Every column gets a caption "Alan " plus its field, and that caption appears in the
        // range messages, for example "Alan S en çok 32.767 olabilir.".
        for (const QString& c : columns)
            gridColumns << Column(c, QStringLiteral("Alan ") + c);
        m_grid->setColumns(gridColumns);
        m_grid->resize(900, 200);
        m_grid->show();
        return *m_grid;
    }

    void textLimitsFollowTheCharacterSet_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("characters");

        // Lengths of the text columns, in characters, whatever byte width the character set uses.
        QTest::newRow("WIN1254") << "T1254" << 12;
        QTest::newRow("OCTETS") << "TOCT" << 6;
        QTest::newRow("UNICODE_FSS") << "TFSS" << 7;
        QTest::newRow("UTF8") << "T8" << 9;
    }
    void textLimitsFollowTheCharacterSet()
    {
        QFETCH(QString, field);
        QFETCH(int, characters);

        DataGrid& grid = limitsGrid();
        // The data set's column description reports the length in characters.
        QCOMPARE(m_limits->column(m_limits->fieldIndex(field)).characters, characters);
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        // Forty letters typed; the editor keeps only as many as the column holds.
        typeText(editor, QString(40, u'A'));
        QCOMPARE(editor->text(), QString(characters, u'A'));
        QTest::keyClick(editor, Qt::Key_Return);
        m_limits->post();
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().Transaction,
                     QStringLiteral("SELECT %1 FROM SINIRLAR").arg(field))
                     .toString(),
            QString(characters, u'A'));
    }

    void numbersBeyondTheColumnAreRefusedInWords_data()
    {
        // Field, typed text, and the expected message, empty when the number is taken.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: taken

        // SMALLINT spans -32768 to 32767; one beyond either end is refused, and the message gives
        // the limit with grouping points.
        QTest::newRow("smallint, largest") << "S"
                                           << "32767"
                                           << "";
        QTest::newRow("smallint, above") << "S"
                                         << "32768"
                                         << "Alan S en çok 32.767 olabilir.";
        QTest::newRow("smallint, below") << "S"
                                         << "-32769"
                                         << "Alan S en az -32.768 olabilir.";
        // A grouped number at the INTEGER maximum is taken.
        QTest::newRow("integer, largest") << "I"
                                          << "2.147.483.647"
                                          << "";
        QTest::newRow("integer, smallest") << "I"
                                           << "-2147483648"
                                           << "";
        // Eleven nines exceed INTEGER and are refused.
        QTest::newRow("integer, series number") << "I"
                                                << "99999999999"
                                                << "Alan I en çok 2.147.483.647 olabilir.";
        QTest::newRow("integer, below") << "I"
                                        << "-2147483649"
                                        << "Alan I en az -2.147.483.648 olabilir.";
        // BIGINT's limits, and a number far beyond them, which gets the same lower-limit message.
        QTest::newRow("bigint, largest") << "B"
                                         << "9223372036854775807"
                                         << "";
        QTest::newRow("bigint, above") << "B"
                                       << "9223372036854775808"
                                       << "Alan B en çok 9.223.372.036.854.775.807 olabilir.";
        QTest::newRow("bigint, far below") << "B"
                                           << "-123456789012345678901234"
                                           << "Alan B en az -9.223.372.036.854.775.808 olabilir.";
        // NUMERIC(18,2) holds 16 digits before the comma, so 9999999999999999,99 fits and 10^16
        // does not.
        QTest::newRow("numeric(18,2), largest") << "N2"
                                                << "9999999999999999,99"
                                                << "";
        QTest::newRow("numeric(18,2), above") << "N2"
                                              << "10000000000000000"
                                              << "Alan N2 en çok 9.999.999.999.999.999,99 olabilir.";
        QTest::newRow("numeric(18,4), largest") << "N4"
                                                << "99999999999999,9999"
                                                << "";
        // NUMERIC(18,4) leaves 14 integer digits, so 10^14 is one too many at either sign.
        QTest::newRow("numeric(18,4), 10^14") << "N4"
                                              << "100000000000000"
                                              << "Alan N4 en çok 99.999.999.999.999,9999 olabilir.";
        QTest::newRow("numeric(18,4), below") << "N4"
                                              << "-100000000000000"
                                              << "Alan N4 en az -99.999.999.999.999,9999 olabilir.";
        // NUMERIC(18,6) leaves 12 integer digits; the largest is tried with a minus sign.
        QTest::newRow("numeric(18,6), largest") << "N6"
                                                << "-999999999999,999999"
                                                << "";
        QTest::newRow("numeric(18,6), above") << "N6"
                                              << "1000000000000"
                                              << "Alan N6 en çok 999.999.999.999,999999 olabilir.";
        // NUMERIC(9,2) holds seven integer digits, so 10000000 is refused.
        QTest::newRow("numeric(9,2), above") << "K"
                                             << "10000000"
                                             << "Alan K en çok 9.999.999,99 olabilir.";
        // Thirty digits, beyond every number type, still get a message in words with N2's limit.
        QTest::newRow("far too long for any number") << "N2"
                                                     << "123456789012345678901234567890"
                                                     << "Alan N2 en çok 9.999.999.999.999.999,99 olabilir.";
    }
    void numbersBeyondTheColumnAreRefusedInWords()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        DataGrid& grid = limitsGrid();
        QSignalSpy invalid(&grid, &DataGrid::invalidInput);
        QVERIFY(grid.setCurrentField(field));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        // Replaces the stored 0 with the typed text.
        editor->selectAll();
        typeText(editor, typed);
        // Number editors have no length limit, so even the thirty digits are all in the editor.
        QCOMPARE(editor->text(), typed);
        QTest::keyClick(editor, Qt::Key_Return);
        const int f = m_limits->fieldIndex(field);
        if (message.isEmpty()) {
            QCOMPARE(invalid.count(), 0);
            QString plain;
            QVERIFY(FormatSettings::global().parseDecimal(typed, &plain));
            m_limits->post();
            // The value read back from the database is compared as a Decimal.
            const auto written = CellValues::toDecimal(Statement::singleValue(m_company->dm().Database,
                m_company->dm().Transaction, QStringLiteral("SELECT %1 FROM SINIRLAR").arg(field)));
            QVERIFY(written);
            QCOMPARE(*written, dec(plain.toLatin1().constData()));
        } else {
            QCOMPARE(invalid.count(), 1);
            QCOMPARE(invalid.first().at(0).toString(), field);
            QCOMPARE(invalid.first().at(1).toString(), typed);
            // The third argument carries the message with the limit in Turkish number format.
            QCOMPARE(invalid.first().at(2).toString(), message);
            QCOMPARE(m_limits->state(), DataSet::State::Browse);
            // The refused entry leaves the stored zero in place.
            QCOMPARE(CellValues::keyText(m_limits->value(0, f)), QStringLiteral("0"));
            QCOMPARE(grid.currentField(), field);
        }
    }

    // --- look-ups

    void lookupShowsTheNameOfTheStoredKey()
    {
        DataGrid& grid = priceGrid();
        // The look-up shows the name for key 3, and EditRole still gives the key.
        QCOMPARE(grid.cellText(0, QStringLiteral("STOK_KART_ID")), QStringLiteral("ÇAY"));
        QCOMPARE(grid.cellText(1, QStringLiteral("STOK_KART_ID")), QString()); // no product 99
        QCOMPARE(grid.view()->model()->index(0, 0).data(Qt::EditRole).toInt(), 3);
        // A renamed product shows at once, without reopening the grid's data set.
        DataSet* list = m_company->dm().Tbl_Stok_Liste;
        // The product is renamed through the look-up list's data set.
        QVERIFY(list->locate(QStringLiteral("ID"), 3));
        list->setValue(QStringLiteral("STOK_ADI"), QStringLiteral("YEŞİL ÇAY"));
        list->post();
        // The grid's cell shows the new name at once.
        QCOMPARE(grid.cellText(0, QStringLiteral("STOK_KART_ID")), QStringLiteral("YEŞİL ÇAY"));
        // A product that appears in the list fills the row that pointed nowhere.
        m_company->exec(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI) VALUES (99, 'Z', 'ZEYTİN')"));
        list->fullRefresh();
        // The line that pointed at 99 now shows the new product's name.
        QCOMPARE(grid.cellText(1, QStringLiteral("STOK_KART_ID")), QStringLiteral("ZEYTİN"));
    }

    void lookupDropDownStoresTheKey_data()
    {
        // Letters typed into the combo box and the product key they choose.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        // Turkish case: "i" matches İNCE BULGUR (2), "ı" matches ISPANAK (4), "ş" matches ŞEKER
        // (1).
        QTest::newRow("i is İ") << "i" << 2;
        QTest::newRow("ı is I") << "ı" << 4;
        QTest::newRow("ş") << "ş" << 1;
        QTest::newRow("two letters") << "İn" << 2;
        QTest::newRow("upper I") << "IS" << 4;
    }
    void lookupDropDownStoresTheKey()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KART_ID")));
        // A look-up column edits through a QComboBox.
        auto* combo = qobject_cast<QComboBox*>(grid.currentEditor());
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // Names only: no heading row, no empty row.
        QCOMPARE(items,
            QStringList({ QStringLiteral("ŞEKER"), QStringLiteral("İNCE BULGUR"), QStringLiteral("ÇAY"),
                QStringLiteral("ISPANAK") }));
        // The combo starts on the row's own product, ÇAY.
        QCOMPARE(combo->currentText(), QStringLiteral("ÇAY"));
        typeText(combo, typed);
        QTest::keyClick(combo, Qt::Key_Return);
        // Return stores the chosen item's key, the cell shows its name, and the cursor moves on to
        // MIKTAR.
        QCOMPARE(ds->value(QStringLiteral("STOK_KART_ID")).toInt(), key);
        QCOMPARE(grid.cellText(0, QStringLiteral("STOK_KART_ID")), combo->itemText(combo->findData(key)));
        QCOMPARE(grid.currentField(), QStringLiteral("MIKTAR"));
    }

    void lookupWithAnUnknownKeyWritesNothing()
    {
        DataGrid& grid = priceGrid();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // The row whose key 99 has no product.
        ds->setRecNo(1);
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KART_ID")));
        auto* combo = qobject_cast<QComboBox*>(grid.currentEditor());
        QVERIFY(combo);
        // No item matches, so the combo has no current item.
        QCOMPARE(combo->currentIndex(), -1);
        QTest::keyClick(combo, Qt::Key_Return);
        // Return on it leaves the record in Browse with key 99 untouched.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->value(QStringLiteral("STOK_KART_ID")).toInt(), 99);
    }

    // --- number formats that follow the company's settings

    void numberColumnsFollowTheirFormatItemLive()
    {
        DataGrid& grid = priceGrid();
        grid.setFooterVisible(true);
        // The same three columns again, the price with a Sum footer.
        grid.setColumns({ grid.column(0), grid.column(1), [&] {
                             Column c = grid.column(2);
                             c.footer = Column::Summary::Sum;
                             return c;
                         }() });
        m_company->dm().para_ondalik_format->applySetting(2);
        // Two price decimals: 12,50 on the row; the quantity 2 shows as "2 ".
        QCOMPARE(grid.cellText(0, QStringLiteral("FIYAT")), QStringLiteral("12,50 "));
        QCOMPARE(grid.cellText(0, QStringLiteral("MIKTAR")), QStringLiteral("2 "));
        // Sum of the two prices, 12.5 + 0.2.
        QCOMPARE(grid.footerText(QStringLiteral("FIYAT")), QStringLiteral("12,70 "));
        // Catches the dataChanged the grid's model must send when a format item changes.
        QSignalSpy repaint(grid.view()->model(), &QAbstractItemModel::dataChanged);
        // Four decimals; the last dataChanged must start at column 2 and reach row 1, the last
        // row.
        m_company->dm().para_ondalik_format->applySetting(4);
        QVERIFY(repaint.count() >= 1);
        const QModelIndex topLeft = repaint.last().at(0).toModelIndex();
        const QModelIndex bottomRight = repaint.last().at(1).toModelIndex();
        QCOMPARE(topLeft.column(), 2);
        QCOMPARE(bottomRight.row(), 1);
        // Rows and footer take four decimals; the quantity does not change because its format item
        // did not.
        QCOMPARE(grid.cellText(0, QStringLiteral("FIYAT")), QStringLiteral("12,5000 "));
        QCOMPARE(grid.cellText(1, QStringLiteral("FIYAT")), QStringLiteral("0,2000 "));
        QCOMPARE(grid.footerText(QStringLiteral("FIYAT")), QStringLiteral("12,7000 "));
        QCOMPARE(grid.cellText(0, QStringLiteral("MIKTAR")), QStringLiteral("2 "));
        // The quantity item changes alone and only the quantity text follows.
        m_company->dm().miktar_ondalik_format->applySetting(1);
        QCOMPARE(grid.cellText(0, QStringLiteral("MIKTAR")), QStringLiteral("2,0 "));
        // The editor opened afterwards uses the new edit format.
        QVERIFY(grid.setCurrentField(QStringLiteral("FIYAT")));
        // An editor opened after the change shows the value with the new decimals.
        QCOMPARE(qobject_cast<QLineEdit*>(grid.currentEditor())->text(), QStringLiteral("12,5000 "));
    }

    void numbersAreRightAligned()
    {
        DataGrid& grid = priceGrid();
        // Alignment of a cell's text in row 0, read from TextAlignmentRole.
        const auto alignment = [&](int column) {
            return Qt::Alignment(grid.view()->model()->index(0, column).data(Qt::TextAlignmentRole).toInt());
        };
        // The price column is aligned right.
        QVERIFY(alignment(2) & Qt::AlignRight);
        QVERIFY(alignment(0) & Qt::AlignLeft); // a look-up shows a name
    }

    // --- filter row

    void filterRowFiltersTheTurkishWay_data()
    {
        // Typed text, the names expected, and the filter mode the data set should get.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("mode");
        // Plain text filters by "begins with"; a % or _ in it switches to LIKE.
        const int begins = int(DataSet::FilterMode::BeginsWith);
        const int like = int(DataSet::FilterMode::Like);
        // "is" upper-cases the Turkish way to İS, so İSTANBUL passes and ISPARTA does not.
        QTest::newRow("is keeps İSTANBUL, not ISPARTA") << "is" << QStringList { "İSTANBUL" } << begins;
        QTest::newRow("IS keeps ISPARTA") << "IS" << QStringList { "ISPARTA" } << begins;
        QTest::newRow("ı finds IĞDIR") << "ığ" << QStringList { "IĞDIR" } << begins;
        QTest::newRow("ı alone") << "ı" << QStringList { "ISPARTA", "IĞDIR" } << begins;
        QTest::newRow("i finds İ only") << "i" << QStringList { "İSTANBUL", "İZMİR" } << begins;
        // % stands for any run of characters, _ for one character.
        QTest::newRow("percent is LIKE") << "%bul" << QStringList { "İSTANBUL" } << like;
        QTest::newRow("underscore is LIKE") << "_z%" << QStringList { "İZMİR" } << like;
        QTest::newRow("underscore alone") << "_zm_r" << QStringList { "İZMİR" } << like;
        QTest::newRow("istanbul finds İSTANBUL") << "istanbul" << QStringList { "İSTANBUL" } << begins;
        QTest::newRow("ığdır finds IĞDIR") << "ığdır" << QStringList { "IĞDIR" } << begins;
        QTest::newRow("ısparta finds ISPARTA") << "ısparta" << QStringList { "ISPARTA" } << begins;
        QTest::newRow("mixed İzmir") << "İzmir" << QStringList { "İZMİR" } << begins;
        // "isparta" becomes İSPARTA, which no name is.
        QTest::newRow("isparta is no ISPARTA") << "isparta" << QStringList {} << begins;
        QTest::newRow("nothing") << "x" << QStringList {} << begins;
    }
    void filterRowFiltersTheTurkishWay()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(int, mode);
        addCustomers({ QStringLiteral("İSTANBUL"), QStringLiteral("ISPARTA"), QStringLiteral("IĞDIR"),
            QStringLiteral("İZMİR"), QStringLiteral("ANKARA") });
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        m_grid->setColumns({ { QStringLiteral("CARI_KODU") }, { QStringLiteral("UNVANI") } });
        m_grid->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        m_grid->show();
        QLineEdit* editor = m_grid->filterEditor(QStringLiteral("UNVANI"));
        QVERIFY(editor);
        // typeText sends each letter as a key; the filter is applied as the letters arrive.
        typeText(editor, typed);
        QCOMPARE(column(*m_grid, QStringLiteral("UNVANI")), shown);
        QCOMPARE(ds->recordCount(), shown.size());
        // One filter entry, on UNVANI, with the expected mode.
        QCOMPARE(ds->filter().size(), 1);
        QCOMPARE(ds->filter().first().field, QStringLiteral("UNVANI"));
        QCOMPARE(int(ds->filter().first().mode), mode);
    }

    void filterConditionsOfSeveralColumnsCombine()
    {
        addCustomers({ QStringLiteral("İSTANBUL"), QStringLiteral("İZMİR"), QStringLiteral("İSKENDERUN") });
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        m_grid->setColumns({ { QStringLiteral("CARI_KODU") }, { QStringLiteral("UNVANI") } });
        m_grid->setFilterRowVisible(true);
        // "is" keeps İSTANBUL and İSKENDERUN, not İZMİR.
        typeText(m_grid->filterEditor(QStringLiteral("UNVANI")), QStringLiteral("is"));
        QCOMPARE(ds->recordCount(), 2);
        // The code filter, lower case, combines with the name filter: C3 is İSKENDERUN.
        typeText(m_grid->filterEditor(QStringLiteral("CARI_KODU")), QStringLiteral("c3"));
        QCOMPARE(column(*m_grid, QStringLiteral("UNVANI")), QStringList { QStringLiteral("İSKENDERUN") });
        // Two Backspaces empty the name filter, which drops out; the code filter alone still keeps
        // one record.
        QTest::keyClick(m_grid->filterEditor(QStringLiteral("UNVANI")), Qt::Key_Backspace);
        QTest::keyClick(m_grid->filterEditor(QStringLiteral("UNVANI")), Qt::Key_Backspace);
        QCOMPARE(ds->filter().size(), 1);
        QCOMPARE(ds->recordCount(), 1);
    }

    void filterPromptShowsUntilSomethingIsTypedAndClearFilterEmptiesAll()
    {
        addCustomers({ QStringLiteral("İSTANBUL"), QStringLiteral("ANKARA") });
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        m_grid->setColumns({ { QStringLiteral("CARI_KODU") }, { QStringLiteral("UNVANI") } });
        // No prompt before the filter row is shown.
        QVERIFY(!m_grid->isFilterPromptShown());
        m_grid->setFilterRowVisible(true, QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        m_grid->show();
        QCOMPARE(m_grid->filterPrompt(), QStringLiteral("Filtreleme ve arama için burayı tıklayın"));
        QVERIFY(m_grid->isFilterPromptShown());
        // Typed text hides the prompt and filters ANKARA and İSTANBUL down to ANKARA.
        typeText(m_grid->filterEditor(QStringLiteral("UNVANI")), QStringLiteral("an"));
        QVERIFY(!m_grid->isFilterPromptShown());
        QCOMPARE(ds->recordCount(), 1);
        // clearFilter empties every filter editor, lifts the data set's filter and shows the
        // prompt again.
        m_grid->clearFilter();
        QCOMPARE(m_grid->filterEditor(QStringLiteral("UNVANI"))->text(), QString());
        QVERIFY(!ds->isFiltered());
        QCOMPARE(ds->recordCount(), 2);
        QVERIFY(m_grid->isFilterPromptShown());
        // The cursor in a filter cell hides the prompt too; typing there goes to that column.
        m_grid->focusFilterCell(QStringLiteral("CARI_KODU"));
        // The filter cell of CARI_KODU takes the focus.
        QCOMPARE(m_grid->window()->focusWidget(), m_grid->filterEditor(QStringLiteral("CARI_KODU")));
        QVERIFY(!m_grid->isFilterPromptShown());
        // Hiding the filter row takes its filter away.
        typeText(m_grid->filterEditor(QStringLiteral("CARI_KODU")), QStringLiteral("c2"));
        // "c2" keeps one customer.
        QCOMPARE(ds->recordCount(), 1);
        // Hiding the filter row lifts its filter and removes its editors.
        m_grid->setFilterRowVisible(false);
        QVERIFY(!ds->isFiltered());
        QVERIFY(!m_grid->filterEditor(QStringLiteral("CARI_KODU")));
    }

    void filterEditorsStayUnderTheirColumns()
    {
        DataGrid& grid = productGrid(productColumns());
        // A column that gets no filter editor.
        Column unfiltered { QStringLiteral("BIRIM_FIYAT") };
        unfiltered.filterable = false;
        grid.addColumn(unfiltered);
        grid.setFilterRowVisible(true);
        QHeaderView* header = grid.view()->horizontalHeader();
        QVERIFY(!grid.filterEditor(QStringLiteral("BIRIM_FIYAT")));
        // The hidden ID column has an editor, but it is hidden.
        QVERIFY(grid.filterEditor(QStringLiteral("ID"))->isHidden()); // hidden column
        // An editor must start where its section does, be as wide, and end at the header's bottom.
        auto check = [&](const QString& field) {
            const int col = grid.columnIndex(field);
            QLineEdit* editor = grid.filterEditor(field);
            QVERIFY(!editor->isHidden());
            const QPoint at = editor->mapTo(header, QPoint(0, 0));
            // Positions are compared in the header's viewport, so scrolled and moved sections
            // count.
            QCOMPARE(at.x(), header->sectionViewportPosition(col));
            QCOMPARE(editor->width(), header->sectionSize(col));
            QCOMPARE(at.y() + editor->height(), header->height()); // under the captions
        };
        check(QStringLiteral("STOK_ADI"));
        check(QStringLiteral("BIRIM"));
        // After a column is widened, and after a column is moved to the front, the editors follow.
        header->resizeSection(grid.columnIndex(QStringLiteral("STOK_KODU")), 400);
        check(QStringLiteral("STOK_ADI"));
        header->moveSection(header->visualIndex(grid.columnIndex(QStringLiteral("BIRIM"))), 0);
        check(QStringLiteral("BIRIM"));
        check(QStringLiteral("STOK_KODU"));
        // Scrolled fully right; the editors keep under their sections.
        grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
        QVERIFY(grid.view()->horizontalScrollBar()->value() > 0);
        check(QStringLiteral("STOK_ADI"));
        grid.view()->setColumnHidden(grid.columnIndex(QStringLiteral("STOK_ADI")), true);
        QCoreApplication::processEvents(); // the header lays its sections out again when posted events run
        // A column hidden after the editors were made takes its editor out of sight.
        QVERIFY(grid.filterEditor(QStringLiteral("STOK_ADI"))->isHidden());
    }

    void keysInTheFilterRowLeadBackToTheRows()
    {
        DataGrid& grid = productGrid(productColumns());
        grid.setFilterRowVisible(true);
        // The cursor is put in the STOK_ADI filter cell.
        grid.focusFilterCell(QStringLiteral("STOK_ADI"));
        QCOMPARE(grid.window()->focusWidget(), grid.filterEditor(QStringLiteral("STOK_ADI")));
        // Rows filtered while the cursor is in the filter row keep it there.
        typeText(grid.filterEditor(QStringLiteral("STOK_ADI")), QStringLiteral("ç"));
        // "ç" leaves only ÇAY, and the focus stays in the filter cell.
        QCOMPARE(grid.window()->focusWidget(), grid.filterEditor(QStringLiteral("STOK_ADI")));
        // Down leaves the filter row for the rows: the current record's cell editor takes the
        // focus.
        QTest::keyClick(grid.filterEditor(QStringLiteral("STOK_ADI")), Qt::Key_Down);
        QVERIFY(grid.currentEditor());
        QCOMPARE(grid.window()->focusWidget(), grid.currentEditor());
        QCOMPARE(grid.cellText(grid.view()->currentIndex().row(), QStringLiteral("STOK_ADI")), QStringLiteral("ÇAY"));
    }

    // --- footer

    void footerCountsAndSumsTheVisibleRows_data()
    {
        // Code filter typed, the expected count text and the price sum.
        QTest::addColumn<QString>("codeFilter");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sum");
        // All four prices: 0.10 + 0.20 + 12.5 + 3 = 15.80.
        QTest::newRow("all") << ""
                             << "Kayıt: 4"
                             << "15,80 ";
        QTest::newRow("0.10 + 0.20") << "A"
                                     << "Kayıt: 2"
                                     << "0,30 ";
        QTest::newRow("one") << "B1"
                             << "Kayıt: 1"
                             << "12,50 ";
        // No record left: a count of 0 and a sum of 0,00.
        QTest::newRow("none") << "X"
                              << "Kayıt: 0"
                              << "0,00 ";
    }
    void footerCountsAndSumsTheVisibleRows()
    {
        QFETCH(QString, codeFilter);
        QFETCH(QString, count);
        QFETCH(QString, sum);
        Column code { QStringLiteral("STOK_KODU") };
        code.footer = Column::Summary::Count;
        // ",0" puts grouping into the count after the text "Kayıt: ".
        code.footerFormat = QStringLiteral("Kayıt: ,0");
        Column price { QStringLiteral("BIRIM_FIYAT") };
        price.footer = Column::Summary::Sum;
        // Two sections split by ";", the second for negatives, each with two decimals and a
        // trailing blank.
        price.footerFormat = QStringLiteral(",0.00 ;-,0.00 ");
        DataGrid& grid = productGrid({ code, price });
        grid.setFilterRowVisible(true);
        grid.setFooterVisible(true);
        // The empty first row types nothing and shows all records.
        typeText(grid.filterEditor(QStringLiteral("STOK_KODU")), codeFilter);
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), count);
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), sum);
        // The labels take the same texts once the event loop has run.
        QCoreApplication::processEvents();
        // The footer's label for a field is the QLabel named "footer_" plus the field.
        QCOMPARE(grid.findChild<QLabel*>(QStringLiteral("footer_BIRIM_FIYAT"))->text(), sum);
    }

    void footerFollowsEditsInsertsAndDeletes()
    {
        Column code { QStringLiteral("STOK_KODU") };
        code.footer = Column::Summary::Count;
        code.footerFormat = QStringLiteral("Kayıt: ,0");
        Column price { QStringLiteral("BIRIM_FIYAT") };
        price.footer = Column::Summary::Sum;
        price.footerFormat = QStringLiteral(",0.00 ;-,0.00 ");
        DataGrid& grid = productGrid({ code, price });
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        // All four prices sum to 15,80.
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("15,80 "));
        ds->setRecNo(2);
        // ÇAY's 12.5 turned to -20 in the unposted edit: 15.80 - 12.5 - 20 = -16.70, in the
        // negative section.
        ds->setValue(QStringLiteral("BIRIM_FIYAT"), QVariant::fromValue(dec("-20")));
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("-16,70 "));
        // Cancel brings the old sum back.
        ds->cancel();
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("15,80 "));
        // An appended row counts at once; with no price it leaves the sum as it was.
        ds->append();
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), QStringLiteral("Kayıt: 5"));
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("15,80 "));
        ds->cancel();
        ds->first();
        // Deleting the first record, ŞEKER at 0.10, leaves 3 records summing 15.70.
        ds->remove();
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), QStringLiteral("Kayıt: 3"));
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("15,70 "));
    }

    // --- grouping

    void groupBoxShowsItsPromptUntilAColumnIsDropped()
    {
        DataGrid& grid = productGrid(productColumns());
        // The group box is a child named "groupBox", hidden until setGroupBoxVisible.
        auto* box = grid.findChild<QWidget*>(QStringLiteral("groupBox"));
        QVERIFY(box);
        QVERIFY(box->isHidden());
        grid.setGroupBoxVisible(true);
        QVERIFY(!box->isHidden());
        // Its prompt is a label named "groupBoxPrompt", shown while nothing is grouped.
        auto* prompt = box->findChild<QLabel*>(QStringLiteral("groupBoxPrompt"));
        QVERIFY(prompt);
        QCOMPARE(prompt->text(), QStringLiteral("Gruplamak istediğiniz kolon başlığını buraya sürükleyin"));
        QVERIFY(prompt->isVisible());

        // A caption dragged from the header and dropped on the box groups by its column.
        std::unique_ptr<QMimeData> caption(grid.columnMimeData(QStringLiteral("BIRIM")));
        // columnMimeData gives the data a header drag would carry for the column.
        QVERIFY(dropOn(box, caption.get()));
        // Polled with QTRY because the grouping may follow the drop only once the event loop runs.
        QTRY_COMPARE(grid.groupedFields(), QStringList { QStringLiteral("BIRIM") });
        QVERIFY(!prompt->isVisible());
        // Each grouping shows as a label named "group_" plus its field, with the column's caption.
        auto* grouping = box->findChild<QLabel*>(QStringLiteral("group_BIRIM"));
        QVERIFY(grouping);
        QCOMPARE(grouping->text(), QStringLiteral("Birim"));
        // A second one dropped before it becomes the outer grouping.
        std::unique_ptr<QMimeData> second(grid.columnMimeData(QStringLiteral("STOK_KODU")));
        // Dropped at the box's left edge, before the BIRIM label, so STOK_KODU becomes the outer
        // grouping.
        QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, second.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::MoveAction, second.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        QTRY_COMPARE(grid.groupedFields(), (QStringList { QStringLiteral("STOK_KODU"), QStringLiteral("BIRIM") }));

        // Another grid's caption is not taken, nor is a plain caption by the header.
        DataGrid other;
        // A second grid with the same columns; its caption data is refused by this grid's box.
        other.setColumns(productColumns());
        std::unique_ptr<QMimeData> foreign(other.columnMimeData(QStringLiteral("STOK_ADI")));
        QVERIFY(!dropOn(box, foreign.get()));
        QHeaderView* header = grid.view()->horizontalHeader();
        // The header refuses a caption that did not come from the group box.
        QVERIFY(!dropOn(header->viewport(), caption.get()));

        // A grouping dragged back to the header groups no more.
        std::unique_ptr<QMimeData> back(grid.columnMimeData(QStringLiteral("STOK_KODU"), true));
        // The second argument marks the data as dragged from the box; dropped on the header it
        // removes that grouping.
        QVERIFY(dropOn(header->viewport(), back.get()));
        QCOMPARE(grid.groupedFields(), QStringList { QStringLiteral("BIRIM") });
        QVERIFY(!box->findChild<QLabel*>(QStringLiteral("group_STOK_KODU")));
        // With the last grouping gone the prompt returns and the view has the four records only.
        grid.ungroupColumn(QStringLiteral("BIRIM"));
        QVERIFY(prompt->isVisible());
        QCOMPARE(grid.viewRowCount(), 4);
    }

    void captionsAreDraggedWithTheMouse()
    {
        DataGrid& grid = productGrid(productColumns());
        grid.setGroupBoxVisible(true);
        // Grouped in code first, so the mouse tests start with a grouping.
        grid.groupByColumn(QStringLiteral("BIRIM"));
        // Pressed and moved, a header caption starts a drag rather than a click: released
        // nowhere (this platform drops nothing), it neither groups nor sorts.
        QHeaderView* header = grid.view()->horizontalHeader();
        // A point inside the STOK_ADI caption.
        const QPoint name(header->sectionViewportPosition(1) + 10, 5);
        // Press, a move of 30 by 40 pixels, and release start a drag rather than a click.
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseMove(header->viewport(), name + QPoint(30, 40));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, name + QPoint(30, 40));
        // The grouping is unchanged and no sort indicator shows, so the release did not sort.
        QCOMPARE(grid.groupedFields(), QStringList { QStringLiteral("BIRIM") });
        QVERIFY(!header->isSortIndicatorShown());
        // A grouping dragged out of the box and released nowhere groups no more.
        auto* grouping = grid.findChild<QLabel*>(QStringLiteral("group_BIRIM"));
        QVERIFY(grouping);
        // A press and move on the grouping's label drag it out of the box.
        QTest::mousePress(grouping, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseMove(grouping, QPoint(40, 60));
        // With the drag released nowhere, the grouping is removed and the view has four rows
        // again.
        QTRY_VERIFY(grid.groupedFields().isEmpty());
        QVERIFY(!grid.findChild<QLabel*>(QStringLiteral("group_BIRIM")));
        QCOMPARE(grid.viewRowCount(), 4);
    }

    void groupRowsShowTheValueAndCountInValueOrder()
    {
        DataGrid& grid = productGrid(productColumns());
        // The tester follows the model through the groupings below.
        QAbstractItemModelTester tester(grid.view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        ds->setRecNo(2); // ÇAY, in KG
        // Groups in value order, ADET before KG; the records inside keep the data set's order.
        grid.groupByColumn(QStringLiteral("BIRIM"));
        // Groups start closed, but the one holding the data set's record.
        QCOMPARE(shownRows(grid, QStringLiteral("STOK_ADI")),
            (QStringList { QStringLiteral("[Birim : ADET (1)]"), QStringLiteral("[Birim : KG (3)]"),
                QStringLiteral("ŞEKER"), QStringLiteral("İNCE BULGUR"), QStringLiteral("ÇAY") }));
        // Grouping keeps the data set on ÇAY and the view's current row on ÇAY's row.
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(grid.recordOfViewRow(grid.view()->currentIndex().row()), 2);
        const QAbstractItemModel* model = grid.view()->model();
        // A group row's text starts with a sign that differs for a closed and an open group.
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("\u25BA Birim : ADET (1)"));
        QCOMPARE(model->data(model->index(2, 1)).toString(), QStringLiteral("\u25BC Birim : KG (3)"));
        // Group rows cannot be edited.
        QVERIFY(!(model->flags(model->index(2, 1)) & Qt::ItemIsEditable));
        // A group row runs over the row.
        QCOMPARE(grid.view()->columnSpan(2, 0), 5);

        // A second grouping nests inside, its groups in Turkish order.
        grid.groupByColumn(QStringLiteral("STOK_ADI"));
        // The nested groups start closed too; all are opened so the shown rows can be listed.
        grid.expandAllGroups();
        // Inner groups are in Turkish order within each outer group, indented one level.
        QCOMPARE(shownRows(grid, QStringLiteral("STOK_ADI")),
            (QStringList { QStringLiteral("[Birim : ADET (1)]"), QStringLiteral("  [Stok Adı : ISPANAK (1)]"),
                QStringLiteral("ISPANAK"), QStringLiteral("[Birim : KG (3)]"), QStringLiteral("  [Stok Adı : ÇAY (1)]"),
                QStringLiteral("ÇAY"), QStringLiteral("  [Stok Adı : İNCE BULGUR (1)]"), QStringLiteral("İNCE BULGUR"),
                QStringLiteral("  [Stok Adı : ŞEKER (1)]"), QStringLiteral("ŞEKER") }));
        QCOMPARE(grid.recordOfViewRow(grid.view()->currentIndex().row()), 2);

        // Moved to the front it becomes the outer one.
        grid.groupByColumn(QStringLiteral("STOK_ADI"), 0);
        // Position 0 moves STOK_ADI to the outer place.
        QCOMPARE(grid.groupedFields(), (QStringList { QStringLiteral("STOK_ADI"), QStringLiteral("BIRIM") }));
        // With STOK_ADI outside, ÇAY comes first, and its inner KG group holds one record.
        QCOMPARE(grid.groupText(0), QStringLiteral("Stok Adı : ÇAY (1)"));
        QCOMPARE(grid.groupText(1), QStringLiteral("Birim : KG (1)"));
        // The data module's model of the same data set keeps the grouping.
        grid.setModel(m_company->dm().Ds_Stok_Kart);
        // The data module's model of the same data set keeps the grouping: 4 name groups, 4 unit
        // groups and 4 records make 12 rows.
        QCOMPARE(grid.viewRowCount(), 12);
        QCOMPARE(grid.groupText(0), QStringLiteral("Stok Adı : ÇAY (1)"));
        QCOMPARE(grid.recordOfViewRow(grid.view()->currentIndex().row()), 2);
        QVERIFY(grid.view()->columnSpan(0, 0) > 1);

        // Ungrouped, the rows are the data set's again.
        grid.clearGrouping();
        // clearGrouping gives one view row per record, none hidden, none spanning.
        QCOMPARE(grid.viewRowCount(), 4);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(grid.recordOfViewRow(r), r);
            QVERIFY(!grid.view()->isRowHidden(r));
            QCOMPARE(grid.view()->columnSpan(r, 0), 1);
        }
        // The current row is still ÇAY, record 2.
        QCOMPARE(grid.view()->currentIndex().row(), 2);
    }

    void groupsOpenAndCloseAndTheDataSetsRecordStaysInSight()
    {
        DataGrid& grid = productGrid(productColumns());
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        grid.groupByColumn(QStringLiteral("BIRIM")); // ŞEKER current: KG open, ADET closed
        QTableView* view = grid.view();
        // Rows are 0 ADET group, 1 ISPANAK, 2 KG group, 3 ŞEKER, 4 İNCE BULGUR, 5 ÇAY; ISPANAK
        // starts hidden.
        QVERIFY(view->isRowHidden(1));

        // A click on the sign opens a group; the data set stays on its record.
        const QRect adet = view->visualRect(view->model()->index(0, 0));
        // The click is 4 pixels inside the group row's left edge, where the sign is drawn.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(adet.left() + 4, adet.center().y()));
        QVERIFY(!view->isRowHidden(1));
        // The view's cursor goes to the group row, but the data set stays on ŞEKER and no editor
        // opens.
        QCOMPARE(view->currentIndex().row(), 0);
        QCOMPARE(ds->recNo(), 0);
        QVERIFY(!grid.currentEditor());
        // Keys on a group row.
        QTest::keyClick(view, Qt::Key_Left);
        // Left closes the group, Right opens it, Return closes it again.
        QVERIFY(view->isRowHidden(1));
        QTest::keyClick(view, Qt::Key_Right);
        QVERIFY(!view->isRowHidden(1));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(view->isRowHidden(1));
        // A double click elsewhere on the row.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, adet.center() + QPoint(100, 0));
        // A double click elsewhere on the group row opens it.
        QVERIFY(!view->isRowHidden(1));

        // Closing the group of the current record puts the cursor on the group row.
        ds->setRecNo(3); // ISPANAK
        // ISPANAK is view row 1.
        QCOMPARE(view->currentIndex().row(), 1);
        // Closing its group moves the cursor to the group row while the data set stays on ISPANAK.
        grid.setGroupExpanded(0, false);
        QCOMPARE(view->currentIndex().row(), 0);
        QCOMPARE(ds->recNo(), 3);
        // The data set moving into a closed group opens it.
        grid.collapseAllGroups();
        // After collapseAllGroups İNCE BULGUR's row 4 is hidden.
        QVERIFY(view->isRowHidden(4));
        ds->setRecNo(1); // İNCE BULGUR, in KG
        // The data set moving into the closed KG group opens it and shows the record.
        QVERIFY(!view->isRowHidden(4));
        QCOMPARE(view->currentIndex().row(), grid.viewRowOfRecord(1));
        QCOMPARE(view->currentIndex().row(), 4);
        // A record clicked moves the data set to it, not to the row of the same number.
        view->setCurrentIndex(view->model()->index(5, 1));
        // View row 5 is record 2, ÇAY, not record 5.
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(ds->value(QStringLiteral("STOK_ADI")).toString(), QStringLiteral("ÇAY"));

        // In a list a group row is not activated.
        grid.setRowSelect(true);
        // Counted from here, in row-select mode.
        QSignalSpy activated(&grid, &DataGrid::rowActivated);
        const QRect kg = view->visualRect(view->model()->index(2, 0));
        // A double click on the open KG group row closes it instead of activating anything.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, kg.center() + QPoint(100, 0));
        QCOMPARE(activated.count(), 0);
        QVERIFY(view->isRowHidden(3));
        view->setCurrentIndex(view->model()->index(2, 0));
        // Return on the group row opens it again, still with no activation.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(activated.count(), 0);
        QVERIFY(!view->isRowHidden(3));
        // A record still is.
        view->setCurrentIndex(view->model()->index(5, 1));
        // Return on a record row activates it.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(ds->recNo(), 2);
    }

    void editingWithGroupsWritesTheRecordShown()
    {
        DataGrid& grid = productGrid(productColumns());
        QAbstractItemModelTester tester(grid.view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        grid.groupByColumn(QStringLiteral("BIRIM"));
        grid.expandAllGroups();
        // With both groups open, ÇAY is view row 5.
        ds->setRecNo(2); // ÇAY, shown in row 5
        QCOMPARE(grid.view()->currentIndex().row(), 5);
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_ADI")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("ÇAY"));
        editor->selectAll();
        typeText(editor, QStringLiteral("YEŞİL ÇAY"));
        // Return writes the name and moves on within the same record, skipping KDV to BIRIM.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(ds->value(QStringLiteral("STOK_ADI")).toString(), QStringLiteral("YEŞİL ÇAY"));
        // cellText is read by record, so record 2 shows the new name.
        QCOMPARE(grid.cellText(2, QStringLiteral("STOK_ADI")), QStringLiteral("YEŞİL ÇAY"));
        QCOMPARE(ds->value(QStringLiteral("STOK_KODU")).toString(), QStringLiteral("B1"));

        // A new grouping value takes the record to its group, still the current one.
        QCOMPARE(grid.currentField(), QStringLiteral("BIRIM"));
        // The cursor is on BIRIM of the same record.
        editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        editor->selectAll();
        typeText(editor, QStringLiteral("ADET"));
        // ADET moves the record into the other group.
        QTest::keyClick(editor, Qt::Key_Return);
        // Polled because the group counts may change only after the event loop runs; ADET then
        // holds 2 and KG 2.
        QTRY_COMPARE(grid.groupText(0), QStringLiteral("Birim : ADET (2)"));
        QCOMPARE(shownRows(grid, QStringLiteral("STOK_ADI")),
            (QStringList { QStringLiteral("[Birim : ADET (2)]"), QStringLiteral("YEŞİL ÇAY"), QStringLiteral("ISPANAK"),
                QStringLiteral("[Birim : KG (2)]"), QStringLiteral("ŞEKER"), QStringLiteral("İNCE BULGUR") }));
        QCOMPARE(ds->recNo(), 2);
        // The record is still current, now in view row 1, on BIRIM.
        QCOMPARE(grid.view()->currentIndex().row(), 1);
        QCOMPARE(grid.currentField(), QStringLiteral("BIRIM"));

        // Enter from the last cell of a group's last record goes past the next group row.
        ds->setRecNo(3);
        // ISPANAK, now the last record of the ADET group, view row 2.
        QVERIFY(grid.setCurrentField(QStringLiteral("BIRIM")));
        editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Enter from its last cell skips the KG group row at 3 and lands on ŞEKER's first cell at
        // 4.
        QCOMPARE(grid.view()->currentIndex().row(), 4);
        QCOMPARE(grid.currentField(), QStringLiteral("STOK_KODU"));
        QCOMPARE(ds->value(QStringLiteral("STOK_ADI")).toString(), QStringLiteral("ŞEKER"));
        // Shift+Tab back goes past it again.
        editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        // Shift+Tab from there skips the group row back to ISPANAK's BIRIM at row 2.
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid.view()->currentIndex().row(), 2);
        QCOMPARE(grid.currentField(), QStringLiteral("BIRIM"));
        // Record 2 is ID 3, so both the name and the unit edits were written to that row.
        QCOMPARE(Statement::singleValue(m_company->dm().Database, m_company->dm().pFIBTransaction1,
                     QStringLiteral("SELECT STOK_ADI || '/' || BIRIM FROM STOK_KARTI WHERE ID = 3"))
                     .toString(),
            QStringLiteral("YEŞİL ÇAY/ADET"));
    }

    void filterFooterSortingAndNewRowsWithGroups()
    {
        // The count footer has no footerFormat, so it shows a bare number such as "2".
        Column code { QStringLiteral("STOK_KODU"), QStringLiteral("Kod") };
        code.footer = Column::Summary::Count;
        Column price { QStringLiteral("BIRIM_FIYAT"), QStringLiteral("Fiyat") };
        price.footer = Column::Summary::Sum;
        price.footerFormat = QStringLiteral(",0.00 ;-,0.00 ");
        DataGrid& grid = productGrid({ code, { QStringLiteral("STOK_ADI"), QStringLiteral("Stok Adı") }, price,
            { QStringLiteral("BIRIM"), QStringLiteral("Birim") } });
        // The tester follows the model through filter, sort, append, cancel and delete with
        // groups.
        QAbstractItemModelTester tester(grid.view()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        grid.setFilterRowVisible(true);
        grid.setFooterVisible(true);
        grid.groupByColumn(QStringLiteral("BIRIM"));
        grid.expandAllGroups();

        // The filter row filters the records; the groups follow, group rows are not counted.
        typeText(grid.filterEditor(QStringLiteral("STOK_KODU")), QStringLiteral("a"));
        // "a" keeps A1 and A2, both KG, so only the KG group remains.
        QCOMPARE(ds->recordCount(), 2);
        QCOMPARE(shownRows(grid, QStringLiteral("STOK_ADI")),
            (QStringList {
                QStringLiteral("[Birim : KG (2)]"), QStringLiteral("ŞEKER"), QStringLiteral("İNCE BULGUR") }));
        // The footer counts the two records, not the group row, and sums 0.10 + 0.20.
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), QStringLiteral("2"));
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("0,30 "));
        grid.clearFilter();
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), QStringLiteral("4"));

        // Sorting orders the records inside their groups; on the grouping column, the groups.
        grid.sortByColumn(QStringLiteral("STOK_ADI"));
        // Sorting closes no group here, but they are opened again to list them all.
        grid.expandAllGroups();
        // Within each group the records are now in Turkish name order.
        QCOMPARE(shownRows(grid, QStringLiteral("STOK_ADI")),
            (QStringList { QStringLiteral("[Birim : ADET (1)]"), QStringLiteral("ISPANAK"),
                QStringLiteral("[Birim : KG (3)]"), QStringLiteral("ÇAY"), QStringLiteral("İNCE BULGUR"),
                QStringLiteral("ŞEKER") }));
        // Sorting on the grouping column itself orders the groups: descending puts KG first.
        grid.sortByColumn(QStringLiteral("BIRIM"), Qt::DescendingOrder);
        QCOMPARE(grid.groupText(0), QStringLiteral("Birim : KG (3)"));

        // A new row joins the group of its (empty) value, shown and current; gone when dropped.
        ds->append();
        // An appended record counts at once.
        QCOMPARE(grid.footerText(QStringLiteral("STOK_KODU")), QStringLiteral("5"));
        // The new record's view row is current and shown.
        const int row = grid.view()->currentIndex().row();
        QCOMPARE(grid.recordOfViewRow(row), ds->recNo());
        QVERIFY(!grid.view()->isRowHidden(row));
        // Its group row is right above it; an empty unit gives the empty value between "Birim : "
        // and the count.
        QCOMPARE(grid.groupText(row - 1), QStringLiteral("Birim :  (1)"));
        ds->cancel();
        // After cancel the view has the 2 groups and 4 records again, and the current row matches
        // the data set.
        QCOMPARE(grid.viewRowCount(), 6);
        QCOMPARE(grid.recordOfViewRow(grid.view()->currentIndex().row()), ds->recNo());
        ds->first();
        ds->remove();
        // Deleting the data set's first record leaves 2 groups and 3 records.
        QCOMPARE(grid.viewRowCount(), 5);
        QCOMPARE(grid.footerText(QStringLiteral("BIRIM_FIYAT")), QStringLiteral("3,30 ")); // ÇAY went
    }

    // --- header filter drop-downs

    // The button is seen, not only clickable: the base class's painting left a clip behind
    // that hid everything drawn after it.
    void headerFilterButtonIsDrawnOnItsColumnsOnly()
    {
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        // A 200-pixel column with a header filter beside a 120-pixel one without.
        Column name { QStringLiteral("UNVANI"), QStringLiteral("Ünvan"), 200 };
        name.headerFilter = true;
        m_grid->setColumns({ { QStringLiteral("CARI_KODU"), QStringLiteral("Kod"), 120 }, name });
        m_grid->setFilterRowVisible(true);
        m_grid->resize(640, 320);
        m_grid->show();
        QHeaderView* header = m_grid->view()->horizontalHeader();
        // The header viewport as painted, grabbed as an image.
        const QImage image = header->viewport()->grab().toImage();
        // The caption's height is the header's height minus the filter row's, one line edit high.
        const int captionHeight = header->height() - QLineEdit().sizeHint().height();
        // The darkest pixel in the last 16 pixels of a caption, below its text's reach.
        const auto darkest = [&](int section) {
            // The section's right edge in viewport coordinates.
            const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
            int lowest = 255;
            // x runs from 14 to 3 pixels left of the edge, y keeps 2 pixels off the caption's top
            // and bottom.
            for (int x = right - 14; x < right - 2; ++x)
                for (int y = 2; y < captionHeight - 2; ++y)
                    lowest = std::min(lowest, qGray(image.pixel(x, y)));
            return lowest;
        };
        // A dark pixel in the strip means the button was drawn; the plain column must stay lighter
        // than gray 128.
        QVERIFY2(darkest(1) < 128, qPrintable(QString::number(darkest(1))));
        QVERIFY2(darkest(0) > 128, qPrintable(QString::number(darkest(0))));
    }

    void headerFilterOffersTheValuesAndFiltersTheTurkishWay()
    {
        // "ısparta gül" and "ISPARTA GÜL" are one value under Turkish case; the lower-case one
        // comes first in record order.
        addCustomers({ QStringLiteral("ANKARA UN"), QStringLiteral("ısparta gül"), QStringLiteral("ANKARA UNCU"),
            QStringLiteral("ISPARTA GÜL"), QStringLiteral("İZMİR ÇAY") });
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        Column name { QStringLiteral("UNVANI"), QStringLiteral("Ünvan"), 200 };
        name.headerFilter = true;
        m_grid->setColumns({ { QStringLiteral("CARI_KODU"), QStringLiteral("Kod"), 80 }, name });
        m_grid->setFilterRowVisible(true);
        m_grid->resize(640, 320);
        m_grid->show();
        DataGrid& grid = *m_grid;

        // The button at the right of the caption opens the drop-down.
        QHeaderView* header = grid.view()->horizontalHeader();
        // Clicks 6 pixels inside the right edge of the UNVANI caption, on the button.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) - 6, 5));
        auto* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        // The drop-down is the active popup, named "headerFilterPopup", with a list named
        // "headerFilterList".
        QCOMPARE(popup->objectName(), QStringLiteral("headerFilterPopup"));
        auto* list = popup->findChild<QListWidget*>(QStringLiteral("headerFilterList"));
        QVERIFY(list);
        QStringList offered;
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // Each value once whatever its case, in Turkish order.
        QCOMPARE(offered,
            (QStringList { QStringLiteral("(Tümü)"), QStringLiteral("ANKARA UN"), QStringLiteral("ANKARA UNCU"),
                QStringLiteral("ısparta gül"), QStringLiteral("İZMİR ÇAY") }));
        // Opening the drop-down filters nothing yet.
        QVERIFY(!ds->isFiltered());

        // A value keeps the rows equal to it, not those beginning with it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        // A choice closes the popup and keeps only rows equal to it, so ANKARA UNCU stays out.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(grid.headerFilter(QStringLiteral("UNVANI")), QStringLiteral("ANKARA UN"));
        QCOMPARE(column(grid, QStringLiteral("UNVANI")), QStringList { QStringLiteral("ANKARA UN") });
        QCOMPARE(ds->recordCount(), 1);
        // Without regard to Turkish case.
        grid.setHeaderFilter(QStringLiteral("UNVANI"), QStringLiteral("ISPARTA GÜL"));
        // Set by code, an upper-case choice keeps both spellings.
        QCOMPARE(column(grid, QStringLiteral("UNVANI")),
            (QStringList { QStringLiteral("ısparta gül"), QStringLiteral("ISPARTA GÜL") }));

        // Custom text works as in the filter row.
        popup = grid.showHeaderFilter(QStringLiteral("UNVANI"));
        QVERIFY(popup);
        auto* text = popup->findChild<QLineEdit*>(QStringLiteral("headerFilterText"));
        QVERIFY(text);
        // The custom-text field of the popup.
        QCOMPARE(text->placeholderText(), QStringLiteral("(Özel...)"));
        // Custom text filters by "begins with", like the filter row: "ank" keeps both ANKARA
        // names.
        typeText(text, QStringLiteral("ank"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(column(grid, QStringLiteral("UNVANI")),
            (QStringList { QStringLiteral("ANKARA UN"), QStringLiteral("ANKARA UNCU") }));

        // Other columns' filters narrow the values offered and combine with the choice.
        typeText(grid.filterEditor(QStringLiteral("CARI_KODU")), QStringLiteral("c3"));
        // The code filter "c3" combines with the choice: only ANKARA UNCU passes both.
        QCOMPARE(column(grid, QStringLiteral("UNVANI")), QStringList { QStringLiteral("ANKARA UNCU") });
        // The values offered are only those of rows passing the other columns' filters.
        QCOMPARE(grid.headerFilterValues(QStringLiteral("UNVANI")), QStringList { QStringLiteral("ANKARA UNCU") });
        grid.filterEditor(QStringLiteral("CARI_KODU"))->clear();

        // "(Tümü)" lifts the column's filter, its filter row text too.
        typeText(grid.filterEditor(QStringLiteral("UNVANI")), QStringLiteral("ankara uncu"));
        // Lower-case filter row text matches ANKARA UNCU.
        QCOMPARE(ds->recordCount(), 1);
        popup = grid.showHeaderFilter(QStringLiteral("UNVANI"));
        list = popup->findChild<QListWidget*>(QStringLiteral("headerFilterList"));
        // Item 0, "(Tümü)", lifts the column's choice and empties its filter row text, so all five
        // rows return.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(grid.headerFilter(QStringLiteral("UNVANI")).isEmpty());
        QVERIFY(grid.filterEditor(QStringLiteral("UNVANI"))->text().isEmpty());
        QVERIFY(!ds->isFiltered());
        QCOMPARE(ds->recordCount(), 5);

        // Clearing the grid's filter clears the drop-downs' too; a column without one has none.
        grid.setHeaderFilter(QStringLiteral("UNVANI"), QStringLiteral("İZMİR ÇAY"));
        QCOMPARE(ds->recordCount(), 1);
        // The grid's clearFilter lifts the drop-down's choice too.
        grid.clearFilter();
        QVERIFY(grid.headerFilter(QStringLiteral("UNVANI")).isEmpty());
        QCOMPARE(ds->recordCount(), 5);
        // CARI_KODU has no header filter, so neither showHeaderFilter nor a click at its caption's
        // right edge opens a popup.
        QVERIFY(!grid.showHeaderFilter(QStringLiteral("CARI_KODU")));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) - 6, 5));
        QVERIFY(!QApplication::activePopupWidget());
    }

    // --- keyboard entry as clerks type

    void arrowKeysInALookupMoveBetweenRows_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("Down") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("Up") << 1 << int(Qt::Key_Up) << 0;
        // There are three rows, so a page key goes to the first or the last one.
        QTest::newRow("PageDown") << 0 << int(Qt::Key_PageDown) << 2;
        QTest::newRow("PageUp") << 2 << int(Qt::Key_PageUp) << 0;
        // At the ends the arrows stay put.
        QTest::newRow("Down on the last row") << 2 << int(Qt::Key_Down) << 2;
        QTest::newRow("Up on the first row") << 0 << int(Qt::Key_Up) << 0;
    }
    void arrowKeysInALookupMoveBetweenRows()
    {
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(int, row);
        DataGrid& grid = priceGrid();
        // The third line is added after the grid is built.
        addThirdPrice();
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // Record order of the stored product keys: 3, then 99, then 1.
        QCOMPARE(storedProducts(), (QList<int> { 3, 99, 1 }));
        ds->setRecNo(startRow);
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KART_ID")));
        auto* combo = qobject_cast<QComboBox*>(grid.currentEditor());
        QVERIFY(combo);
        // The key goes to the combo box: it moves between rows rather than changing the combo's
        // choice.
        QTest::keyClick(combo, Qt::Key(key));
        // The product of every line is what it was; the cursor went to another line.
        QCOMPARE(storedProducts(), (QList<int> { 3, 99, 1 }));
        // No key changed, nothing in edit, and the cursor is on the target row's look-up cell.
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QVERIFY(!ds->isModified());
        QCOMPARE(ds->recNo(), row);
        QCOMPARE(grid.view()->currentIndex().row(), row);
        QCOMPARE(grid.currentField(), QStringLiteral("STOK_KART_ID"));
        // A new combo for the new row shows that row's own product.
        auto* now = qobject_cast<QComboBox*>(grid.currentEditor());
        QVERIFY(now);
        QCOMPARE(now->currentText(), grid.cellText(row, QStringLiteral("STOK_KART_ID")));
        // The wheel over the cell does not choose either.
        QWheelEvent wheel(QPointF(5, 5), now->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(now, &wheel);
        // The wheel changes neither the stored keys nor the shown choice.
        QCOMPARE(storedProducts(), (QList<int> { 3, 99, 1 }));
        QCOMPARE(now->currentText(), grid.cellText(row, QStringLiteral("STOK_KART_ID")));
    }

    void theLookupListOpensWithItsKeyAndAChoiceThereIsStored_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // F4 and Alt+Down open the look-up's list.
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }
    void theLookupListOpensWithItsKeyAndAChoiceThereIsStored()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        DataGrid& grid = priceGrid();
        // The combo's list is a popup window, shown in an active window.
        showActive(&grid);
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        QVERIFY(grid.setCurrentField(QStringLiteral("STOK_KART_ID")));
        auto* combo = qobject_cast<QComboBox*>(grid.currentEditor());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("ÇAY"));
        QTest::keyClick(combo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polled until the list shows; opening it stores nothing, the key is still 3.
        QTRY_VERIFY(combo->view()->isVisible());
        QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("STOK_KART_ID"))).toInt(), 3);
        // In the open list the arrows go through the products; Enter chooses.
        QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QTRY_VERIFY(!combo->view()->isVisible());
        // The choice stores ISPANAK's key 4 and the cell shows its name.
        QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("STOK_KART_ID"))).toInt(), 4);
        QCOMPARE(grid.cellText(0, QStringLiteral("STOK_KART_ID")), QStringLiteral("ISPANAK"));
    }

    void quantitiesAndPricesShowTheirOwnDecimals_data()
    {
        QTest::addColumn<QString>("field");
        // Field, value on row 0, decimals, text shown, and the footer total with row 1.
        QTest::addColumn<QString>("stored"); // plain, on the first row; the second holds 1 and 0.2
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("total");
        // The shown text keeps every stored digit beyond the format's decimals: 2.5 under none is
        // "2,5 ", and 2.5 + 1 sums to "3,5 ".
        QTest::newRow("2,5 under no decimals") << "MIKTAR"
                                               << "2.5" << 0 << "2,5 "
                                               << "3,5 ";
        QTest::newRow("-2,5 under no decimals") << "MIKTAR"
                                                << "-2.5" << 0 << "-2,5 "
                                                << "-1,5 ";
        QTest::newRow("a whole quantity") << "MIKTAR"
                                          << "2" << 0 << "2 "
                                          << "3 ";
        // Even 0.0001 keeps its digits; the total is 0.0001 + 1.
        QTest::newRow("a tiny fraction") << "MIKTAR"
                                         << "0.0001" << 0 << "0,0001 "
                                         << "1,0001 ";
        // Four decimals under a two-decimal format: 1.2345 + 0.2 = 1.4345.
        QTest::newRow("price with four under two") << "FIYAT"
                                                   << "1.2345" << 2 << "1,2345 "
                                                   << "1,4345 ";
        // A value that fits is padded to the format's decimals: 12.5 as "12,50 ".
        QTest::newRow("price that fits keeps the format's zeros") << "FIYAT"
                                                                  << "12.5" << 2 << "12,50 "
                                                                  << "12,70 ";
        // Grouped: 1234.5678 + 0.2 = 1234.7678.
        QTest::newRow("grouped price") << "FIYAT"
                                       << "1234.5678" << 3 << "1.234,5678 "
                                       << "1.234,7678 ";
    }
    void quantitiesAndPricesShowTheirOwnDecimals()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        QFETCH(QString, total);
        DataGrid& grid = priceGrid();
        QList<Column> columns;
        // A Sum footer on each column with a number format, here quantity and price.
        for (int i = 0; i < grid.columnCount(); ++i) {
            Column c = grid.column(i);
            if (c.numberFormat)
                c.footer = Column::Summary::Sum;
            columns << c;
        }
        grid.setColumns(columns);
        grid.setFooterVisible(true);
        DataSet* ds = m_company->dm().Tbl_Cari_Stok_Fiyat;
        // Stored and posted before the format changes.
        ds->setValue(field, QVariant::fromValue(dec(stored.toLatin1().constData())));
        ds->post();
        formatOf(field)->applySetting(decimals);
        QCOMPARE(grid.cellText(0, field), shown);
        // The model's display text is the same as cellText.
        QCOMPARE(grid.view()->model()->index(0, grid.columnIndex(field)).data().toString(), shown);
        QCOMPARE(grid.footerText(field), total);
    }

    void enterPastTheLastCellAsksForANewRow_data()
    {
        // Whether new rows are asked for, start cell, signals expected, and where the cursor ends.
        QTest::addColumn<bool>("newRowOnEnter");
        QTest::addColumn<int>("startRow");
        QTest::addColumn<QString>("startField");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        // Only Enter on the last cell of the last row, with newRowOnEnter set, asks for a new row.
        QTest::newRow("last cell of the last row") << true << 3 << "BIRIM" << 1 << 3 << "BIRIM";
        QTest::newRow("not asked for") << false << 3 << "BIRIM" << 0 << 3 << "BIRIM";
        // An earlier row's last cell simply moves on to the next row.
        QTest::newRow("last cell of an earlier row") << true << 2 << "BIRIM" << 0 << 3 << "STOK_KODU";
        QTest::newRow("an earlier cell of the last row") << true << 3 << "STOK_KODU" << 0 << 3 << "STOK_ADI";
    }
    void enterPastTheLastCellAsksForANewRow()
    {
        QFETCH(bool, newRowOnEnter);
        QFETCH(int, startRow);
        QFETCH(QString, startField);
        QFETCH(int, asked);
        QFETCH(int, row);
        QFETCH(QString, field);
        DataGrid& grid = productGrid(productColumns());
        // With newRowOnEnter off, the last cell's Enter does nothing more.
        grid.setNewRowOnEnter(newRowOnEnter);
        DataSet* ds = m_company->dm().Tbl_Stok_Kart;
        QSignalSpy newRow(&grid, &DataGrid::newRowRequested);
        ds->setRecNo(startRow);
        QVERIFY(grid.setCurrentField(startField));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        // What was typed into the last cell is written before the new row is asked for.
        editor->selectAll();
        // "PAKET" fits each column started on.
        typeText(editor, QStringLiteral("PAKET"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(newRow.count(), asked);
        // The typed text is in the record before any new row is asked for.
        QCOMPARE(ds->value(startRow, ds->fieldIndex(startField)).toString(), QStringLiteral("PAKET"));
        QCOMPARE(grid.view()->currentIndex().row(), row);
        QCOMPARE(grid.currentField(), field);
        // The grid adds nothing itself: the form answers the signal.
        QCOMPARE(ds->recordCount(), 4);
    }

    void f8AsksToDeleteTheCurrentRow_data()
    {
        QTest::addColumn<QString>("field"); // empty: row selection, the key goes to the table
        // F8 from each kind of editor, and from the table in row-select mode.
        QTest::newRow("in a text cell") << "STOK_ADI";
        QTest::newRow("in a look-up cell") << "STOK_KART_ID";
        QTest::newRow("in a number cell") << "MIKTAR";
        QTest::newRow("a selected row") << "";
    }
    void f8AsksToDeleteTheCurrentRow()
    {
        QFETCH(QString, field);
        // The text case uses the product grid; the look-up and number cases use the price grid.
        DataGrid& grid = field == u"STOK_ADI" ? productGrid(productColumns()) : priceGrid();
        DataSet* ds = grid.dataSet();
        const int rows = ds->recordCount();
        QSignalSpy asked(&grid, &DataGrid::deleteRowRequested);
        // Row 1 is current for every case.
        ds->setRecNo(1);
        QWidget* target = grid.view();
        if (field.isEmpty()) {
            grid.setRowSelect(true);
        } else {
            QVERIFY(grid.setCurrentField(field));
            target = grid.currentEditor();
            QVERIFY(target);
        }
        // editorText gives the editor's text before the key; F8 must not change it.
        const QString before = editorText(target);
        QTest::keyClick(target, Qt::Key_F8);
        // One request, and the grid deletes nothing itself: same count, same record, Browse.
        QCOMPARE(asked.count(), 1);
        QCOMPARE(ds->recordCount(), rows);
        QCOMPARE(ds->recNo(), 1);
        QCOMPARE(ds->state(), DataSet::State::Browse);
        if (!field.isEmpty())
            QCOMPARE(editorText(target), before);
    }

    void ctrlFGoesToTheFilterRow_data()
    {
        QTest::addColumn<bool>("filterRow");
        QTest::addColumn<QString>("from");
        // Whether the filter row is shown, the cell Ctrl+F is pressed from, and the filter cell
        // expected to take focus.
        QTest::addColumn<QString>("to"); // the filter cell's column; empty: the cell keeps the keyboard
        QTest::newRow("from a column with a filter cell") << true << "EMAIL"
                                                          << "EMAIL";
        // CARI_KODU has no filter cell, so Ctrl+F goes to the first column that has one, UNVANI.
        QTest::newRow("from one without, to the first") << true << "CARI_KODU"
                                                        << "UNVANI";
        QTest::newRow("no filter row") << false << "UNVANI"
                                       << "";
    }
    void ctrlFGoesToTheFilterRow()
    {
        QFETCH(bool, filterRow);
        QFETCH(QString, from);
        QFETCH(QString, to);
        DataGrid& grid = customerGrid(filterRow);
        grid.view()->setFocus();
        // Record 2 is current, to check that Ctrl+F filters nothing.
        m_company->dm().Tbl_Cari_Kart->setRecNo(2);
        QVERIFY(grid.setCurrentField(from));
        QWidget* editor = grid.currentEditor();
        QVERIFY(editor);
        // The cell's editor has the focus before Ctrl+F.
        QCOMPARE(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        if (to.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), editor);
            // Without a filter row focusFilter returns false and the cell keeps the focus.
            QVERIFY(!grid.focusFilter());
            return;
        }
        QCOMPARE(QApplication::focusWidget(), grid.filterEditor(to));
        // The prompt hides once the cursor is in a filter cell.
        QVERIFY(!grid.isFilterPromptShown());
        QCOMPARE(m_company->dm().Tbl_Cari_Kart->recNo(), 2); // nothing typed yet, nothing filtered
    }

    void theFilterWaitsForTheRowBeingEdited()
    {
        DataGrid& grid = customerGrid(true);
        DataSet* ds = m_company->dm().Tbl_Cari_Kart;
        grid.view()->setFocus();
        // Row 3 is İZMİR.
        ds->setRecNo(3);
        QVERIFY(grid.setCurrentField(QStringLiteral("UNVANI")));
        auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
        QVERIFY(editor);
        editor->selectAll();
        // The row is in edit with text not yet posted.
        typeText(editor, QStringLiteral("İZMİR MERKEZ"));
        // The search goes on while the row is in edit: the row stays current with its text.
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F moves to the UNVANI filter cell while the row stays in edit.
        QLineEdit* filter = grid.filterEditor(QStringLiteral("UNVANI"));
        QCOMPARE(QApplication::focusWidget(), filter);
        // "ıs" is typed while the row is in edit.
        typeText(filter, QStringLiteral("ıs"));
        // Events run so that any filter waiting for the loop could apply; it must not.
        QCoreApplication::processEvents();
        // The filter waits: five records, record 3 current with its unposted text, in Edit.
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->recordCount(), 5);
        QCOMPARE(ds->recNo(), 3);
        QCOMPARE(ds->value(QStringLiteral("UNVANI")).toString(), QStringLiteral("İZMİR MERKEZ"));
        QCOMPARE(grid.view()->currentIndex().row(), 3);
        // Written, the row goes its way and the filter typed meanwhile applies.
        ds->post();
        // Once posted, the waiting filter applies: only ISPARTA passes "ıs".
        QTRY_COMPARE(column(grid, QStringLiteral("UNVANI")), QStringList { QStringLiteral("ISPARTA") });
        // With no row in edit the filter follows every key.
        filter->clear();
        // Clearing the filter brings all five back, the edited name among them.
        QCOMPARE(ds->recordCount(), 5);
        QVERIFY(column(grid, QStringLiteral("UNVANI")).contains(QStringLiteral("İZMİR MERKEZ")));
        // With nothing in edit, "ığ" applies at once.
        typeText(filter, QStringLiteral("ığ"));
        QCOMPARE(column(grid, QStringLiteral("UNVANI")), QStringList { QStringLiteral("IĞDIR") });
    }

    void asTypedColumnsHoldCapsLockOffInTheirEditor_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asTyped");
        // Only EMAIL is marked asTyped; each row names the field checked and whether AsTypedField
        // should be installed.
        QTest::newRow("e-mail") << "EMAIL" << true;
        QTest::newRow("name") << "UNVANI" << false;
        QTest::newRow("code") << "CARI_KODU" << false;
    }
    void asTypedColumnsHoldCapsLockOffInTheirEditor()
    {
        QFETCH(QString, field);
        QFETCH(bool, asTyped);
        DataGrid& grid = customerGrid(false);
        QList<Column> columns;
        for (int i = 0; i < grid.columnCount(); ++i) {
            Column c = grid.column(i);
            // asTyped is set for EMAIL alone.
            c.asTyped = c.field == u"EMAIL";
            columns << c;
        }
        grid.setColumns(columns);
        QVERIFY(grid.setCurrentField(field));
        QVERIFY(grid.currentEditor());
        // AsTypedField::isInstalled tells whether the editor carries the caps-lock handling.
        QCOMPARE(AsTypedField::isInstalled(grid.currentEditor()), asTyped);
    }

    void anAsTypedCellTurnsCapsLockOffAndBackOn()
    {
        // RecordingKeyboard keeps the current caps-lock state and a list of each change made.
        RecordingKeyboard keyboard;
        // Caps lock is on when the test starts.
        keyboard.current = CapsLock::State::On;
        DataGrid& grid = customerGrid(false);
        QList<Column> columns;
        for (int i = 0; i < grid.columnCount(); ++i) {
            Column c = grid.column(i);
            c.asTyped = c.field == u"EMAIL";
            columns << c;
        }
        grid.setColumns(columns);
        grid.view()->setFocus();
        QVERIFY(grid.setCurrentField(QStringLiteral("UNVANI")));
        QCOMPARE(QApplication::focusWidget(), grid.currentEditor());
        // Entering the UNVANI cell changes nothing.
        QVERIFY(keyboard.changes.isEmpty());
        QTest::keyClick(grid.currentEditor(), Qt::Key_Return); // on to EMAIL
        QCOMPARE(grid.currentField(), QStringLiteral("EMAIL"));
        QCOMPARE(QApplication::focusWidget(), grid.currentEditor());
        // Arriving on EMAIL turns caps lock off.
        QCOMPARE(keyboard.current, CapsLock::State::Off);
        QTest::keyClick(grid.currentEditor(), Qt::Key_Backtab, Qt::ShiftModifier); // back to UNVANI
        QCOMPARE(grid.currentField(), QStringLiteral("UNVANI"));
        // Leaving it turns caps lock on again: two changes, off then on.
        QCOMPARE(keyboard.current, CapsLock::State::On);
        QCOMPARE(keyboard.changes, (QList<bool> { false, true }));
    }
};

// A full application object, since the tests use widgets, the clipboard and popups.
QTEST_MAIN(TestDataGrid)
#include "test_data_grid.moc"
