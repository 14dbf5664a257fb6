// The product import on a 10,000-row workbook (code, name, VAT, unit, price) into a company
// database: through the import form's own "Excel'den Aktar" (rows posted one by one into
// Tbl_Stok_Kart, then the apply and the commit at the end), against FreeXL reading the same
// cells alone plus as many inserts through one prepared statement. Embedded engine, same
// attachment; the products are rolled back after each run, outside the measured time.
//
// Statements are counted where the data layer sends them (see bench/CMakeLists.txt), so the
// figures say how many each way costs per row.

#include "data/company.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "masterdata/frm_excel.h"
#include "masterdata/frm_stok_karti.h"
#include "platform/format_settings.h"
#include "statement_counter.h"
#include "ui/message_service.h"
#include "xls/xls_writer.h"

#include <freexl.h>

#include <QApplication>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

struct Fixture {
    QTemporaryDir dir;
    Company company;
    QString workbook;

    Fixture()
    {
        FormatSettings::global().applyMainWindowFormats();
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        Schema::createCompanyDatabase(path, DbAyar());
        company.data().Database->open(path);

        // A heading row, then the products: text codes and names, whole VAT rates, units,
        // prices with decimals.
        XlsWriter writer;
        const QStringList headings { QStringLiteral("Kod"), QStringLiteral("Ürün Adı"), QStringLiteral("Kdv"),
            QStringLiteral("Birim"), QStringLiteral("Fiyat") };
        for (int c = 0; c < headings.size(); ++c)
            writer.writeHeader(0, c, headings[c]);
        const double rates[] = { 1, 8, 18 };
        const QString units[] = { QStringLiteral("ADET"), QStringLiteral("KG"), QStringLiteral("KOLİ") };
        for (int r = 1; r <= kRows; ++r) {
            writer.writeString(r, 0, QStringLiteral("S%1").arg(r, 6, 10, QLatin1Char('0')));
            writer.writeString(r, 1, QStringLiteral("ÜRÜN ŞEKERLEME ÇEŞİT %1").arg(r));
            writer.writeNumber(r, 2, rates[r % 3]);
            writer.writeString(r, 3, units[r % 3]);
            writer.writeNumber(r, 4, 1.25 * r + 0.5);
        }
        workbook = dir.filePath(QStringLiteral("urunler.xls"));
        QString error;
        if (!writer.save(workbook, &error))
            qFatal("%s", qPrintable(error));

        MessageService::setResponder([](const MessageService::Message&) { return MessageService::Answer::Ok; });
        MessageService::setFileResponder([this](const MessageService::FileRequest&) { return workbook; });
    }

    ~Fixture()
    {
        MessageService::setResponder(nullptr);
        MessageService::setFileResponder(nullptr);
    }

    qint64 productCount() const
    {
        return Statement::singleValue(
            company.data().Database, company.data().pFIBTransaction1, QStringLiteral("SELECT COUNT(*) FROM STOK_KARTI"))
            .toLongLong();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The import as the user runs it: products form open, import form over it, rows 2 to 10,001.
// With withList false, Tbl_Stok_Kart is open with no products form (no grid) over it: the
// difference is what the list on screen costs while the rows come in.
void BM_ImportForm(benchmark::State& state, bool withList)
{
    fixture();
    long statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TFrm_Stok_Karti> products;
        if (withList)
            products = std::make_unique<TFrm_Stok_Karti>(g_fixture->company);
        else
            g_fixture->company.data().Tbl_Stok_Kart->open();
        auto* form = new TFrm_Excel(g_fixture->company, products.get());
        form->firstRow()->setValue(2);
        form->rowCount()->setValue(kRows);
        const long before = statementsSent();
        state.ResumeTiming();

        const bool done = form->importWorkbook();

        state.PauseTiming();
        statements += statementsSent() - before;
        if (!done || g_fixture->productCount() != kRows)
            state.SkipWithError("the import did not add every row");
        delete form;
        if (products) {
            products->cancel();
            products.reset();
        } else {
            g_fixture->company.data().pFIBTransaction1->rollbackRetaining();
            g_fixture->company.data().Tbl_Stok_Kart->close();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["statements_per_row"] = double(statements) / double(state.iterations() * kRows);
}

// The floor: FreeXL's own calls for the same cells, one prepared insert per row.
void BM_BareReadAndInsert(benchmark::State& state)
{
    Fixture& f = fixture();
    long statements = 0;
    const QByteArray file = QFile::encodeName(f.workbook);
    for (auto _ : state) {
        const long before = statementsSent();
        const void* handle = nullptr;
        if (freexl_open(file.constData(), &handle) != FREEXL_OK
            || freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
            state.SkipWithError("FreeXL could not open the workbook");
            break;
        }
        Statement insert(g_fixture->company.data().Database, g_fixture->company.data().pFIBTransaction1);
        insert.setSql(QStringLiteral("INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
                                     "VALUES (NEXT VALUE FOR GEN_STOK_KARTI_ID, :KOD, :AD, :KDV, :BIRIM, :FIYAT)"));
        insert.prepare();
        static const char* const params[] = { "KOD", "AD", "KDV", "BIRIM", "FIYAT" };
        for (unsigned row = 1; row <= unsigned(kRows); ++row) {
            for (unsigned short c = 0; c < 5; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(handle, row, c, &v);
                QVariant value;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    value = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    value = QString::fromUtf8(v.value.text_value);
                    break;
                default:
                    break;
                }
                insert.setParam(QString::fromLatin1(params[c]), value);
            }
            insert.execute();
        }
        freexl_close(handle);
        statements += statementsSent() - before;

        state.PauseTiming();
        if (g_fixture->productCount() != kRows)
            state.SkipWithError("not every row was inserted");
        g_fixture->company.data().pFIBTransaction1->rollbackRetaining();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["statements_per_row"] = double(statements) / double(state.iterations() * kRows);
}

// The reading alone, to show what of the import is spent in the workbook.
void BM_BareRead(benchmark::State& state)
{
    Fixture& f = fixture();
    const QByteArray file = QFile::encodeName(f.workbook);
    qint64 checksum = 0;
    for (auto _ : state) {
        const void* handle = nullptr;
        if (freexl_open(file.constData(), &handle) != FREEXL_OK
            || freexl_select_active_worksheet(handle, 0) != FREEXL_OK) {
            state.SkipWithError("FreeXL could not open the workbook");
            break;
        }
        for (unsigned row = 1; row <= unsigned(kRows); ++row)
            for (unsigned short c = 0; c < 5; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(handle, row, c, &v);
                checksum += v.type;
            }
        freexl_close(handle);
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareReadAndInsert)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ImportForm, with_products_list, true)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_ImportForm, data_set_only, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The data module goes while the application still exists.
    g_fixture.reset();
    return 0;
}
