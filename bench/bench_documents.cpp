// Adding a waybill for a customer whose standing list holds 50 products, through the waybill
// form's own "İrsaliye Ekle", against the same document written by one EXECUTE BLOCK on the
// same attachment in the same run (embedded engine).
//
// Statements are counted where the program sends them: the link step wraps the data layer's
// execute/open calls (see bench/CMakeLists.txt), so the counters show what each way costs in
// round trips to the engine.

#include "data/company.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/frm_irsaliye_giris.h"
#include "platform/format_settings.h"
#include "statement_counter.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProducts = 50;

struct Fixture {
    QTemporaryDir dir;
    Company company;
    std::unique_ptr<TFrm_Irsaliye_Giris> form;
    int customer = 0;

    Fixture()
    {
        FormatSettings::global().applyMainWindowFormats();
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        Schema::createCompanyDatabase(path, DbAyar());
        company.data().Database->open(path);
        Transaction* t = company.data().Transaction;
        // Customers, 50 products with their own prices, and one customer's standing list of
        // all 50 at prices of its own.
        t->executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
            "WHILE (I <= 20) DO BEGIN "
            "INSERT INTO CARI_KART (ID, UNVANI, OZEL_KOD, ADRES_1, VERGI_DAIRESI, VERGI_NO) VALUES "
            "(NEXT VALUE FOR GEN_CARI_KART_ID, 'MÜŞTERİ ' || :I, 'SABAH', 'ATATÜRK CAD. NO ' || :I, 'ÇANKAYA', "
            "'1234567' || :I); I = I + 1; END "
            "I = 1; WHILE (I <= %1) DO BEGIN "
            "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) VALUES "
            "(NEXT VALUE FOR GEN_STOK_KARTI_ID, 'S' || :I, 'ÜRÜN ' || :I, 8, 'ADET', 10 + :I); I = I + 1; END "
            "I = 1; WHILE (I <= %1) DO BEGIN "
            "INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) VALUES "
            "(NEXT VALUE FOR GEN_CARI_STOK_FIYAT_ID, 1, :I, :I, 7.25 + :I); I = I + 1; END "
            "END")
                                .arg(kProducts));
        t->commitRetaining();
        company.data().pFIBTransaction1->commitRetaining();
        customer = 1;
        company.data().Para_Ondalik();
        company.data().Miktar_Ondalik();

        form = std::make_unique<TFrm_Irsaliye_Giris>(company);
        form->show();
        QApplication::setActiveWindow(form.get());
        company.data().Tbl_Cari_Left->locate(QStringLiteral("ID"), customer);
        backToCustomerPage();
    }

    ~Fixture() { form.reset(); }

    // Each document is taken back after it has been measured, so every run writes into the
    // same database; the form's data sets read it again.
    void undo()
    {
        company.data().Transaction->rollbackRetaining();
        company.data().Tbl_Irsaliye_Ust->fullRefresh();
        company.data().Tbl_Tanimlar->refresh();
        backToCustomerPage();
    }

    // Where the user stands before each new waybill: the customer chosen, the button focused.
    void backToCustomerPage()
    {
        form->pages()->setCurrentWidget(form->customerPage());
        form->addDocumentButton()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

int lineCount(int headerId)
{
    return Statement::singleValue(g_fixture->company.data().Database, g_fixture->company.data().Transaction,
        QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_ALT WHERE IRSALIYE_ID = :H"),
        { { QStringLiteral("H"), headerId } })
        .toInt();
}

void BM_FormAddWaybill(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet* header = g_fixture->company.data().Tbl_Irsaliye_Ust;
    long statements = 0;
    int documents = 0;
    for (auto _ : state) {
        const long before = statementsSent();
        f.form->addDocument();
        statements += statementsSent() - before;
        state.PauseTiming();
        ++documents;
        const bool complete
            = header->recNo() >= 0 && lineCount(header->value(QStringLiteral("ID")).toInt()) == kProducts;
        f.undo();
        // The library takes no more timing calls once a run is skipped.
        if (!complete) {
            state.SkipWithError("the waybill does not have its 50 lines");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["statements_per_document"] = double(statements) / double(documents);
    state.counters["lines_per_document"] = kProducts;
}

// The same document in one statement: the header with its customer, the counter raised, and
// per line the same three writes the form makes (product 0, the product, quantity and price),
// so the database's own work is the same on both sides.
const char* const kBlockSameWrites
    = "EXECUTE BLOCK AS "
      "DECLARE H INTEGER; DECLARE L INTEGER; DECLARE S INTEGER; DECLARE M NUMERIC(18,4); DECLARE P NUMERIC(18,6); "
      "BEGIN "
      "H = NEXT VALUE FOR GEN_IRSALIYE_UST_ID; "
      "INSERT INTO IRSALIYE_UST (ID) VALUES (:H); "
      "UPDATE IRSALIYE_UST SET CARI_KART_ID = 1 WHERE ID = :H; "
      "UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1 WHERE ID = (SELECT MIN(ID) FROM TANIMLAR); "
      "FOR SELECT STOK_KART_ID, MIKTAR, FIYAT FROM CARI_STOK_FIYAT WHERE CARI_KART_ID = 1 INTO :S, :M, :P DO BEGIN "
      "L = NEXT VALUE FOR GEN_IRSALIYE_ALT_ID; "
      "INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID) VALUES (:L, :H, 0); "
      "UPDATE IRSALIYE_ALT SET STOK_KART_ID = :S WHERE ID = :L; "
      "UPDATE IRSALIYE_ALT SET MIKTAR = :M, BIRIM_FIYAT = :P WHERE ID = :L; "
      "END "
      "END";

// The fewest writes that give the same lines: each line inserted with its product, then its
// quantity and price written over the product's.
const char* const kBlockFewestWrites
    = "EXECUTE BLOCK AS "
      "DECLARE H INTEGER; DECLARE L INTEGER; DECLARE S INTEGER; DECLARE M NUMERIC(18,4); DECLARE P NUMERIC(18,6); "
      "BEGIN "
      "H = NEXT VALUE FOR GEN_IRSALIYE_UST_ID; "
      "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (:H, 1); "
      "UPDATE TANIMLAR SET IRSALIYE_NO = IRSALIYE_NO + 1 WHERE ID = (SELECT MIN(ID) FROM TANIMLAR); "
      "FOR SELECT STOK_KART_ID, MIKTAR, FIYAT FROM CARI_STOK_FIYAT WHERE CARI_KART_ID = 1 INTO :S, :M, :P DO BEGIN "
      "L = NEXT VALUE FOR GEN_IRSALIYE_ALT_ID; "
      "INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID) VALUES (:L, :H, :S); "
      "UPDATE IRSALIYE_ALT SET MIKTAR = :M, BIRIM_FIYAT = :P WHERE ID = :L; "
      "END "
      "END";

void runBlock(benchmark::State& state, const char* block)
{
    fixture();
    Transaction* t = g_fixture->company.data().Transaction;
    const QString sql = QString::fromLatin1(block);
    long statements = 0;
    int documents = 0;
    for (auto _ : state) {
        const long before = statementsSent();
        t->executeImmediate(sql);
        statements += statementsSent() - before;
        state.PauseTiming();
        ++documents;
        const int last = Statement::singleValue(
            g_fixture->company.data().Database, t, QStringLiteral("SELECT MAX(ID) FROM IRSALIYE_UST"))
                             .toInt();
        const bool complete = lineCount(last) == kProducts;
        t->rollbackRetaining();
        if (!complete) {
            state.SkipWithError("the block did not write 50 lines");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["statements_per_document"] = double(statements) / double(documents);
    state.counters["lines_per_document"] = kProducts;
}

void BM_ExecuteBlockSameWrites(benchmark::State& state)
{
    runBlock(state, kBlockSameWrites);
}

void BM_ExecuteBlockFewestWrites(benchmark::State& state)
{
    runBlock(state, kBlockFewestWrites);
}

} // namespace

BENCHMARK(BM_ExecuteBlockSameWrites)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExecuteBlockFewestWrites)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormAddWaybill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    // The form and the module go while the application still exists.
    g_fixture.reset();
    return 0;
}
