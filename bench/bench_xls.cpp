// Workbook writing and reading.
//
// Writing: an invoice-line list of 100,000 rows x 10 columns (code, name, unit, quantity,
// price, VAT rate, amount, date, customer, document number) with our BIFF8 writer, against
// libxlsxwriter writing the same cells as .xlsx (in its default and its constant-memory mode).
// Reading: 10,000-row workbooks through XlsReader and through FreeXL's own calls, every cell
// visited.

#include "platform/decimal.h"
#include "xls/xls_reader.h"
#include "xls/xls_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <freexl.h>

#ifdef KORVAN_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <cstring>
#include <vector>

namespace {

// Matches the number of captions and the number of cells writeXls and writeXlsx put in each row.
constexpr int Columns = 10;

// The UTF-8 copies are made once when the lines are built, so the xlsx loop does no text
// conversion while it is timed.
struct Line {
    QString code, name, unit, customer;
    QByteArray codeUtf8, nameUtf8, unitUtf8, customerUtf8; // for libxlsxwriter
    Decimal quantity, price, amount;
    int vat;
    QDate date;
    int document;
};

// Header texts, built once on first use; writeXls and writeXlsx read them by column index.
const QStringList& captions()
{
    static const QStringList c = { QStringLiteral("Stok Kodu"), QStringLiteral("Stok Adı"), QStringLiteral("Birim"),
        QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("KDV %"), QStringLiteral("Tutar"),
        QStringLiteral("Evrak Tarihi"), QStringLiteral("Müşteri Adı/Ünvanı"), QStringLiteral("Evrak No") };
    return c;
}

// Codes are unique; names, units and customers repeat as in a real list.
std::vector<Line> makeLines(int count)
{
    static const QStringList units = { QStringLiteral("ADET"), QStringLiteral("KG"), QStringLiteral("KOLİ"),
        QStringLiteral("LT"), QStringLiteral("PAKET") };
    static const QStringList goods
        = { QStringLiteral("Çay Filiz"), QStringLiteral("Şeker Küp"), QStringLiteral("Un Özel"),
              QStringLiteral("Ayçiçek Yağı"), QStringLiteral("Pirinç Baldo"), QStringLiteral("Makarna İnce") };
    static const QStringList customers = { QStringLiteral("ÇAĞRI ŞİŞLİOĞLU GIDA"), QStringLiteral("GÜNEŞ MARKET"),
        QStringLiteral("IŞIK TİCARET LTD. ŞTİ."), QStringLiteral("ÖZDOĞAN BAKKAL") };
    std::vector<Line> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        Line l;
        l.code = QStringLiteral("STK-%1").arg(i, 6, 10, QLatin1Char('0'));
        l.name = QStringLiteral("%1 %2 gr").arg(goods.at(i % goods.size())).arg(250 * (1 + i % 40));
        l.unit = units.at(i % units.size());
        l.customer = customers.at(i % customers.size()) + QStringLiteral(" %1").arg(i % 500);
        l.codeUtf8 = l.code.toUtf8();
        l.nameUtf8 = l.name.toUtf8();
        l.unitUtf8 = l.unit.toUtf8();
        l.customerUtf8 = l.customer.toUtf8();
        l.quantity = Decimal(1 + (i * 37) % 100000, 4);
        l.price = Decimal(100 + (i * 7919) % 1000000, 2);
        l.amount = (l.quantity * l.price).rescaled(2);
        // VAT rates cycle 1, 10, 20 by i mod 3.
        l.vat = (i % 3 == 0) ? 1 : ((i % 3 == 1) ? 10 : 20);
        // Dates cycle through 700 consecutive days.
        l.date = QDate(2024, 1, 1).addDays(i % 700);
        // Five consecutive lines share each document number.
        l.document = 100000 + i / 5;
        lines.push_back(std::move(l));
    }
    return lines;
}

// Built on the first call, which each benchmark makes before its loop, so generating 100,000 lines
// is never timed.
const std::vector<Line>& lines100k()
{
    static const std::vector<Line> l = makeLines(100000);
    return l;
}

// One temporary folder holds every file written here and is removed at program exit.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Row 0 holds the captions and data starts at row 1.
void writeXls(const std::vector<Line>& lines, const QString& path)
{
    XlsWriter w;
    w.setRepeatedRows(1);
    for (int c = 0; c < Columns; ++c)
        w.writeHeader(0, c, captions().at(c));
    // Style handle used only for the VAT column.
    const int vat = w.numberStyle(0);
    int row = 1;
    for (const Line& l : lines) {
        w.writeString(row, 0, l.code);
        w.writeString(row, 1, l.name);
        w.writeString(row, 2, l.unit);
        w.writeDecimal(row, 3, l.quantity);
        w.writeDecimal(row, 4, l.price);
        w.writeNumber(row, 5, l.vat, vat);
        w.writeDecimal(row, 6, l.amount);
        w.writeDate(row, 7, l.date);
        w.writeString(row, 8, l.customer);
        w.writeNumber(row, 9, l.document);
        ++row;
    }
    QString error;
    // A failed save stops the process with the writer's message.
    if (!w.save(path, &error))
        qFatal("%s", qPrintable(error));
}

void BM_XlsWriter_100k(benchmark::State& state)
{
    const std::vector<Line>& lines = lines100k();
    const QString path = folder().filePath(QStringLiteral("liste.xls"));
    for (auto _ : state)
        writeXls(lines, path);
    state.counters["rows"] = double(lines.size());
    // The size is read from the last file written by the loop.
    state.counters["MB"] = QFileInfo(path).size() / 1e6;
}
BENCHMARK(BM_XlsWriter_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KORVAN_HAVE_XLSXWRITER
// Number formats mirror the decimal places: four for quantity, two for price and amount, none for
// VAT, plus a date format; the captions are bold.
void writeXlsx(const std::vector<Line>& lines, const QByteArray& path, bool constantMemory)
{
    lxw_workbook_options options {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* four = workbook_add_format(book);
    format_set_num_format(four, "#,##0.0000");
    lxw_format* two = workbook_add_format(book);
    format_set_num_format(two, "#,##0.00");
    lxw_format* whole = workbook_add_format(book);
    format_set_num_format(whole, "#,##0");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), captions().at(c).toUtf8().constData(), bold);
    // Spreadsheet dates are serial day counts from this epoch, so a date two days after it is
    // written as 2.
    static const QDate epoch(1899, 12, 30);
    lxw_row_t row = 1;
    for (const Line& l : lines) {
        worksheet_write_string(sheet, row, 0, l.codeUtf8.constData(), nullptr);
        worksheet_write_string(sheet, row, 1, l.nameUtf8.constData(), nullptr);
        worksheet_write_string(sheet, row, 2, l.unitUtf8.constData(), nullptr);
        worksheet_write_number(sheet, row, 3, l.quantity.toDouble(), four);
        worksheet_write_number(sheet, row, 4, l.price.toDouble(), two);
        worksheet_write_number(sheet, row, 5, l.vat, whole);
        worksheet_write_number(sheet, row, 6, l.amount.toDouble(), two);
        worksheet_write_number(sheet, row, 7, double(epoch.daysTo(l.date)), date);
        worksheet_write_string(sheet, row, 8, l.customerUtf8.constData(), nullptr);
        worksheet_write_number(sheet, row, 9, l.document, nullptr);
        ++row;
    }
    // Closing the workbook is what writes the file, so its error code is checked here.
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("libxlsxwriter could not write %s", path.constData());
}

void BM_Xlsxwriter_100k(benchmark::State& state)
{
    const std::vector<Line>& lines = lines100k();
    // Arg 0 runs the default mode and Arg 1 the constant-memory mode; both write the same path.
    const bool constantMemory = state.range(0) != 0;
    const QString path = folder().filePath(QStringLiteral("liste.xlsx"));
    for (auto _ : state)
        writeXlsx(lines, QFile::encodeName(path), constantMemory);
    state.counters["rows"] = double(lines.size());
    state.counters["MB"] = QFileInfo(path).size() / 1e6;
    state.SetLabel(constantMemory ? "constant memory" : "default");
}
BENCHMARK(BM_Xlsxwriter_100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Arg 0: the 10-column invoice-line list. FreeXL turns every date cell into text while it opens
// the file, at a cost that grows with the date, so its 10,000 dates dominate.
// Arg 1: what the product import reads (code, name, VAT rate, unit, price), no dates.
const QString& workbook10k(bool productList)
{
    // Both statics sit on the path of every call, so the first call, whichever argument it has,
    // writes both workbooks.
    static const QString lineList = [] {
        const QString p = folder().filePath(QStringLiteral("satirlar.xls"));
        writeXls(makeLines(10000), p);
        return p;
    }();
    static const QString products = [] {
        const QString p = folder().filePath(QStringLiteral("urunler.xls"));
        // The product list has no header row: data starts at row 0 in five columns.
        XlsWriter w;
        const std::vector<Line> lines = makeLines(10000);
        int row = 0;
        for (const Line& l : lines) {
            w.writeString(row, 0, l.code);
            w.writeString(row, 1, l.name);
            w.writeNumber(row, 2, l.vat);
            w.writeString(row, 3, l.unit);
            w.writeDecimal(row, 4, l.price);
            ++row;
        }
        QString error;
        if (!w.save(p, &error))
            qFatal("%s", qPrintable(error));
        return p;
    }();
    return productList ? products : lineList;
}

// A new reader opens the file on every iteration, so opening and parsing are timed along with the
// visit of every cell.
void BM_XlsReader_10k(benchmark::State& state)
{
    const QString& path = workbook10k(state.range(0) != 0);
    qint64 cells = 0;
    for (auto _ : state) {
        XlsReader reader;
        QString error;
        if (!reader.open(path, &error))
            qFatal("%s", qPrintable(error));
        double sum = 0;
        qsizetype chars = 0;
        // Reset on each pass, so the counter reports the cells of one workbook and not a total
        // over iterations.
        cells = 0;
        for (int r = 0; r < reader.rowCount(); ++r) {
            for (int c = 0; c < reader.columnCount(); ++c) {
                const XlsReader::Cell cell = reader.cell(r, c);
                // Text lengths and numeric sums are kept only so the reads cannot be optimised
                // away; cells of any other type are still counted.
                if (cell.type == XlsReader::Cell::Text)
                    chars += cell.value.toString().size();
                else if (cell.type == XlsReader::Cell::Double || cell.type == XlsReader::Cell::Integer)
                    sum += cell.value.toDouble();
                ++cells;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.counters["cells"] = double(cells);
    state.SetLabel(state.range(0) ? "product list" : "invoice lines");
}
BENCHMARK(BM_XlsReader_10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same visit through FreeXL: the first sheet, its dimensions, then each cell by row and
// column.
void BM_FreeXL_10k(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(workbook10k(state.range(0) != 0));
    qint64 cells = 0;
    for (auto _ : state) {
        const void* handle = nullptr;
        if (freexl_open(path.constData(), &handle) != FREEXL_OK)
            qFatal("FreeXL could not open %s", path.constData());
        freexl_select_active_worksheet(handle, 0);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(handle, &rows, &columns);
        double sum = 0;
        size_t bytes = 0;
        cells = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(handle, r, c, &v);
                // Integer and double cells add to the sum, text cells from the shared string table
                // or inline add their byte length; any other type is only counted.
                if (v.type == FREEXL_CELL_INT)
                    sum += v.value.int_value;
                else if (v.type == FREEXL_CELL_DOUBLE)
                    sum += v.value.double_value;
                else if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                    bytes += strlen(v.value.text_value);
                ++cells;
            }
        }
        // The handle is closed on every iteration, so each pass pays for the full open.
        freexl_close(handle);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["cells"] = double(cells);
    state.SetLabel(state.range(0) ? "product list" : "invoice lines");
}
BENCHMARK(BM_FreeXL_10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Supplies main, which initialises the library and runs every registered benchmark.
BENCHMARK_MAIN();
