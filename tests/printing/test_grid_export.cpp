/*
 * Checks that saving a data grid as a workbook writes what the grid shows, and reads each file
 * back cell by cell through the workbook reader. Each test stores rows through the fixture, builds
 * a grid over the waybill headers with grid(), queues answers for the file dialog in m_chosen and
 * then calls GridExport. The responder set in init records each dialog request and hands out the
 * queued paths in order. Once the queue is empty it answers an empty path, which the export takes
 * as a cancel. Messages shown to the user collect in f.messages, and each test writes into its own
 * fresh temporary folder.
 */
#include "tests/documents/document_fixture.h"

#include "printing/grid_export.h"
#include "xls/xls_reader.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Sends each character as its own key click with no key code, so the editor receives the text as
// typed input; an empty text sends nothing and leaves the filter empty.
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Every cell of the workbook's first sheet as "type:value" text, a row a line.
QStringList readBack(const QString& path, QString* error = nullptr)
{
    XlsReader reader;
    // On a failed open the reader's error goes to error and an empty list comes back, which the
    // tests read as no file written.
    if (!reader.open(path, error))
        return {};
    QStringList rows;
    for (int r = 0; r < reader.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < reader.columnCount(); ++c) {
            const XlsReader::Cell cell = reader.cell(r, c);
            switch (cell.type) {
            case XlsReader::Cell::Empty:
                cells << QString();
                break;
            case XlsReader::Cell::Text:
                cells << QStringLiteral("T:") + cell.value.toString();
                break;
            case XlsReader::Cell::Integer:
            case XlsReader::Cell::Double:
                // Integer and double cells share one form, printed with up to 15 significant
                // digits, so a stored 11 reads back as "N:11".
                cells << QStringLiteral("N:") + QString::number(cell.value.toDouble(), 'g', 15);
                break;
            case XlsReader::Cell::Date:
                cells << QStringLiteral("D:") + cell.value.toDate().toString(Qt::ISODate);
                break;
            default:
                // Any other cell type is still listed, marked with "?", so an unexpected type
                // shows up as a mismatch instead of vanishing from the row.
                cells << QStringLiteral("?:") + cell.value.toString();
                break;
            }
        }
        // An empty cell leaves two bars side by side, so a group row with one caption cell in four
        // columns reads "T:caption|||".
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// Lists saved as workbooks: what the user sees (columns, order, filter) with numbers and dates
// typed, the file name rule, replacing and failing cleanly, and the four buttons.
class TestGridExport : public QObject {
    Q_OBJECT

    DocumentFixture f;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataGrid> m_grid;
    QStringList m_chosen; // what the file dialog answers, in turn
    // Every request the export makes to the file dialog, kept to check its filter, suffix and
    // flags and how many times it was asked.
    QList<MessageService::FileRequest> m_requests;

    // Stores three waybills, two for the first customer and one for the second, each with one line
    // of the same product.
    void waybills()
    {
        const int ahmet = f.addCustomer(QStringLiteral("AHMET ŞİŞLİOĞLU"));
        const int cagri = f.addCustomer(QStringLiteral("ÇAĞRI GIDA"));
        const int product = f.addProduct(QStringLiteral("ÇAY"), QStringLiteral("10"), QStringLiteral("12.5"));
        int no = 100;
        for (int customer : { ahmet, cagri, ahmet }) {
            const int id = f.addStoredDocument(waybillKind(), customer, QStringLiteral("I"), { product });
            ++no; // 101..103, dated the 11th..13th
            // The number and the date are set here, after the document was stored, because
            // addStoredDocument is given neither.
            f.exec(QStringLiteral("UPDATE IRSALIYE_UST SET EVRAK_NO = %1, TARIH = '2026-12-%2' WHERE ID = %3")
                       .arg(no)
                       .arg(no - 90)
                       .arg(id));
        }
        // Commits so the rows are stored before the grid opens its data set.
        f.commit();
    }

    // The waybill headers in a grid: a hidden column, and the date moved to the front.
    DataGrid* grid()
    {
        // The grid is built over the fixture's waybill header data set, opened first; m_grid owns
        // the grid so that cleanup can destroy it before the fixture is torn down.
        DataSet* ds = f.dm().Tbl_Irsaliye_Ust;
        ds->open();
        m_grid = std::make_unique<DataGrid>(ds);
        DataGrid::Column hidden(QStringLiteral("ID"), QStringLiteral("Kimlik"));
        hidden.visible = false;
        DataGrid::Column total(QStringLiteral("GENEL_TOPLAM"), QStringLiteral("Genel Toplam"), 90);
        // The total carries a display format with separators, yet the workbook must hold the plain
        // number, as the "N:11" cells expect.
        total.displayFormat = QStringLiteral(",0.00 ;-,0.00 ");
        m_grid->setColumns({ hidden, { QStringLiteral("EVRAK_NO"), QStringLiteral("Seri No") },
            { QStringLiteral("UNVANI"), QStringLiteral("Müşteri Adı/Ünvanı"), 200 }, total,
            { QStringLiteral("TARIH"), QStringLiteral("Tarih") } });
        m_grid->setFilterRowVisible(true);
        // moveSection works on visual positions: the columns sit as ID, EVRAK_NO, UNVANI,
        // GENEL_TOPLAM, TARIH, so moving position 4 to 0 puts the date first while ID stays
        // hidden.
        m_grid->view()->horizontalHeader()->moveSection(4, 0);
        m_grid->show();
        return m_grid.get();
    }

private Q_SLOTS:
    void init()
    {
        f.setUp();
        m_dir = std::make_unique<QTemporaryDir>();
        m_chosen.clear();
        m_requests.clear();
        // Stands in for the file dialog for the whole test: each request is recorded, then
        // answered with the next queued path, or with an empty path once none is left.
        MessageService::setFileResponder([this](const MessageService::FileRequest& r) {
            m_requests << r;
            return m_chosen.isEmpty() ? QString() : m_chosen.takeFirst();
        });
    }

    void cleanup()
    {
        // The grid goes before the fixture's tear-down because it holds a data set of the
        // fixture's data module; clearing the responder keeps one test's queue from reaching the
        // next.
        m_grid.reset();
        MessageService::setFileResponder(nullptr);
        f.tearDown();
        m_dir.reset();
    }

    void writesWhatTheListShows()
    {
        waybills();
        DataGrid* g = grid();
        // Filtering the customer column on "ahmet" keeps the first and third waybills, the two of
        // that customer, so the count drops from 3 to 2.
        type(g->filterEditor(QStringLiteral("UNVANI")), QStringLiteral("ahmet"));
        QCOMPARE(g->rowCount(), 2);
        m_chosen << m_dir->filePath(QStringLiteral("liste.xls"));
        // exportToWorkbook returns the path it wrote, and an empty string when nothing was
        // written.
        QCOMPARE(GridExport::exportToWorkbook(g, nullptr), m_dir->filePath(QStringLiteral("liste.xls")));
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].filter, QStringLiteral("Microsoft Excel Belgesi (*.xls)"));
        QCOMPARE(m_requests[0].defaultSuffix, QStringLiteral("xls"));
        // The export asks for a save dialog with no caption and without the dialog's own overwrite
        // question; replacing an existing file is checked in anExistingFileIsReplaced.
        QVERIFY(m_requests[0].save && !m_requests[0].confirmOverwrite && m_requests[0].caption.isEmpty());
        // 1 x 10,00 at 10 % VAT each. Dates and amounts typed, captions and text intact, hidden column left out, moved
        // column first, only the rows that pass the filter.
        QCOMPARE(readBack(m_dir->filePath(QStringLiteral("liste.xls"))),
            (QStringList { QStringLiteral("T:Tarih|T:Seri No|T:Müşteri Adı/Ünvanı|T:Genel Toplam"),
                QStringLiteral("D:2026-12-11|N:101|T:AHMET ŞİŞLİOĞLU|N:11"),
                QStringLiteral("D:2026-12-13|N:103|T:AHMET ŞİŞLİOĞLU|N:11") }));
        QVERIFY(f.messages.isEmpty());
        // The list keeps its filter.
        QCOMPARE(g->rowCount(), 2);
    }

    void aGroupedListIsWrittenWithEveryGroupOpen_data()
    {
        QTest::addColumn<QStringList>("grouping");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        const QString captions = QStringLiteral("T:Tarih|T:Seri No|T:Müşteri Adı/Ünvanı|T:Genel Toplam");
        // A group row puts "caption : value (count)" in its first cell and leaves the other three
        // empty; the first customer's two waybills make "(2)".
        const QString ahmet = QStringLiteral("T:Müşteri Adı/Ünvanı : AHMET ŞİŞLİOĞLU (2)|||");
        const QString cagri = QStringLiteral("T:Müşteri Adı/Ünvanı : ÇAĞRI GIDA (1)|||");
        const QString w101 = QStringLiteral("D:2026-12-11|N:101|T:AHMET ŞİŞLİOĞLU|N:11");
        const QString w102 = QStringLiteral("D:2026-12-12|N:102|T:ÇAĞRI GIDA|N:11");
        const QString w103 = QStringLiteral("D:2026-12-13|N:103|T:AHMET ŞİŞLİOĞLU|N:11");
        QTest::newRow("one grouping") << QStringList { QStringLiteral("UNVANI") } << QString()
                                      << QStringList { captions, ahmet, w101, w103, cagri, w102 };
        QTest::newRow("nested") << QStringList { QStringLiteral("UNVANI"), QStringLiteral("EVRAK_NO") } << QString()
                                << QStringList { captions, ahmet, QStringLiteral("T:Seri No : 101 (1)|||"), w101,
                                       QStringLiteral("T:Seri No : 103 (1)|||"), w103, cagri,
                                       QStringLiteral("T:Seri No : 102 (1)|||"), w102 };
        // With the filter, the second customer's group has no rows left and is not written at all.
        QTest::newRow("filtered") << QStringList { QStringLiteral("UNVANI") } << QStringLiteral("ahmet")
                                  << QStringList { captions, ahmet, w101, w103 };
    }
    void aGroupedListIsWrittenWithEveryGroupOpen()
    {
        QFETCH(QStringList, grouping);
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        waybills();
        DataGrid* g = grid();
        g->setGroupBoxVisible(true);
        for (const QString& field : grouping)
            g->groupByColumn(field);
        // For the rows with an empty filter nothing is typed, and all three waybills stay in the
        // list.
        type(g->filterEditor(QStringLiteral("UNVANI")), filter);
        // Closed groups (all but the current record's) are written open all the same.
        g->collapseAllGroups();
        const QString path = m_dir->filePath(QStringLiteral("gruplu.xls"));
        m_chosen << path;
        QCOMPARE(GridExport::exportToWorkbook(g, nullptr), path);
        QCOMPARE(readBack(path), rows);
        // The list is left as it was written: grouped, every group open.
        QCOMPARE(g->groupedFields(), grouping);
        // viewRowCount counts the view's rows, group rows included, so every one of them has to be
        // visible after the export.
        for (int r = 0; r < g->viewRowCount(); ++r)
            QVERIFY(!g->view()->isRowHidden(r));
    }

    void fileNameGetsTheXlsExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("xls") << QStringLiteral("a.xls") << QStringLiteral("a.xls");
        // The typed extension is replaced whatever its case, and only the part after the last dot
        // counts, so "rapor.2026.csv" keeps "rapor.2026".
        QTest::newRow("another extension") << QStringLiteral("a.txt") << QStringLiteral("a.xls");
        QTest::newRow("upper case") << QStringLiteral("a.XLS") << QStringLiteral("a.xls");
        QTest::newRow("dots in the name") << QStringLiteral("rapor.2026.csv") << QStringLiteral("rapor.2026.xls");
        QTest::newRow("no extension") << QStringLiteral("liste") << QStringLiteral("liste.xls");
    }

    void fileNameGetsTheXlsExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // xlsFileName is checked on its own first, then through a full export with the same typed
        // name.
        QCOMPARE(GridExport::xlsFileName(m_dir->filePath(typed)), m_dir->filePath(written));
        waybills();
        m_chosen << m_dir->filePath(typed);
        QCOMPARE(GridExport::exportToWorkbook(grid(), nullptr), m_dir->filePath(written));
        // The folder holds exactly the corrected name, so no file under the typed name was made on
        // the side.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { written });
        // Four rows: the caption row and the three waybills.
        QCOMPARE(readBack(m_dir->filePath(written)).size(), 4);
    }

    void anExistingFileIsReplaced()
    {
        waybills();
        const QString path = m_dir->filePath(QStringLiteral("liste.xls"));
        // A file of plain text stands at the chosen path before the export, which must replace it
        // with no question and no message.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("eski içerik");
        old.close();
        m_chosen << path;
        QCOMPARE(GridExport::exportToWorkbook(grid(), nullptr), path);
        QCOMPARE(readBack(path).size(), 4);
        QVERIFY(f.messages.isEmpty());
    }

    void cancelledDialogWritesNothing()
    {
        waybills();
        // No path was queued, so the responder answers empty, as a cancelled dialog would.
        QVERIFY(GridExport::exportToWorkbook(grid(), nullptr).isEmpty());
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(f.messages.isEmpty());
    }

    void aFileThatCannotBeWrittenIsToldAndLeavesNothing()
    {
        waybills();
        // Neither folder exists; the export must fail, show exactly one error and create none of
        // the folders.
        m_chosen << m_dir->filePath(QStringLiteral("yok/klasör/liste.xls"));
        QVERIFY(GridExport::exportToWorkbook(grid(), nullptr).isEmpty());
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].icon, MessageService::Icon::Error);
        QVERIFY(!f.messages[0].text.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("yok"))));
    }

    void progressIsReportedAndCanStop()
    {
        // 2500 headers for one customer are inserted in one database block, enough rows for more
        // than two progress steps.
        const int customer = f.addCustomer(QStringLiteral("ÇOK"));
        f.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2500) DO BEGIN "
            "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (NEXT VALUE FOR GEN_IRSALIYE_UST_ID, %1); "
            "I = I + 1; END END")
                   .arg(customer));
        f.commit();
        DataGrid* g = grid();
        QCOMPARE(g->rowCount(), 2500);
        QList<int> seen;
        const QString path = m_dir->filePath(QStringLiteral("uzun.xls"));
        // write takes the progress callback directly: it is called after each 1000 rows and once
        // at the end with the total, and answering true lets the writing go on.
        QVERIFY(GridExport::write(*g, path, nullptr, [&seen](int done, int total) {
            seen << done;
            return total == 2500;
        }));
        // Three calls: at 1000 and 2000 rows, then 2500 once the last 500 rows are written.
        QCOMPARE(seen, (QList<int> { 1000, 2000, 2500 }));
        // 2501 rows: the caption row plus every header.
        QCOMPARE(readBack(path).size(), 2501);

        QString error;
        // A callback that answers false stops the writing: write returns false, puts a text in
        // error, and leaves no file at the path.
        QVERIFY(!GridExport::write(
            *g, m_dir->filePath(QStringLiteral("durdu.xls")), &error, [](int, int) { return false; }));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("durdu.xls"))));
    }

    void theFormsListButtons_data()
    {
        QTest::addColumn<bool>("invoice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("firstCaption");
        // Each row names a list page of the document form and the button on it; the waybill list
        // starts with a "Durum" column before "Seri".
        QTest::newRow("Kesilen İrsaliyeler") << false << QStringLiteral("cxButton12") << QStringLiteral("cxTabSheet3")
                                             << QStringLiteral("T:Durum|T:Seri");
        QTest::newRow("Kesilen Faturalar")
            << true << QStringLiteral("cxButton2") << QStringLiteral("cxTabSheet1") << QStringLiteral("T:Seri");
        QTest::newRow("Fatura Ürün Listesi")
            << true << QStringLiteral("cxButton10") << QStringLiteral("cxTabSheet2") << QStringLiteral("T:Seri");
    }

    void theFormsListButtons()
    {
        QFETCH(bool, invoice);
        QFETCH(QString, button);
        QFETCH(QString, page);
        QFETCH(QString, firstCaption);
        const int customer = f.addCustomer(QStringLiteral("ŞİŞLİ BÜFE"));
        const int product = f.addProduct(QStringLiteral("SİMİT"));
        const DocumentKind kind = invoice ? invoiceKind() : waybillKind();
        f.addStoredDocument(kind, customer, invoice ? QStringLiteral("F") : QStringLiteral("I"), { product });
        // The second document has two lines, so a list of documents has two rows and a list of
        // lines has three.
        f.addStoredDocument(kind, customer, invoice ? QStringLiteral("F") : QStringLiteral("I"), { product, product });
        DocumentForm* form = f.openForm(kind);
        auto* tabs = form->findChild<QTabWidget*>();
        QWidget* sheet = form->findChild<QWidget*>(page);
        QVERIFY(tabs && sheet);
        // The page is made current before the click so that the button exports the list shown on
        // that page.
        tabs->setCurrentWidget(sheet);
        auto* b = form->findChild<QPushButton*>(button);
        QVERIFY(b && b->isEnabled());
        QCOMPARE(b->text(), QStringLiteral("Excel'e Aktar"));
        const QString path = m_dir->filePath(QStringLiteral("liste.xls"));
        m_chosen << path;
        QTest::mouseClick(b, Qt::LeftButton);
        QString error;
        const QStringList rows = readBack(path, &error);
        // When the file cannot be read, the reader's error is printed with the failure.
        QVERIFY2(!rows.isEmpty(), qPrintable(error));
        QVERIFY2(rows[0].startsWith(firstCaption), qPrintable(rows[0]));
        // The product list page holds one row per line, 1 + 2 lines giving 3; the other pages hold
        // the two documents.
        const int expected = page == u"cxTabSheet2" ? 3 : 2; // lines or documents
        QCOMPARE(rows.size(), 1 + expected);
        QVERIFY(rows.join(u'\n').contains(QStringLiteral("T:ŞİŞLİ BÜFE")));
        QVERIFY(f.messages.isEmpty());
    }
};

QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
