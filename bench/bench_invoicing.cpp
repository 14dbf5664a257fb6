// Invoicing a customer's 200 open waybills of 10 lines each (50 products) by the invoice
// form's "Tümünü Faturalandır", against one EXECUTE BLOCK making the same invoice on the same
// attachment in the same run (embedded engine). The block merges line by line, one update
// per waybill line met again; the form gathers the merges and writes each invoice line once.
//
// Statements are counted where the program sends them: the link step wraps the data layer's
// execute/open calls (see bench/CMakeLists.txt).

#include "data/company.h"
#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "documents/frm_fatura_giris.h"
#include "platform/format_settings.h"
#include "statement_counter.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProducts = 50;
constexpr int kWaybills = 200;
constexpr int kLinesPerWaybill = 10;

struct Fixture {
    QTemporaryDir dir;
    Company company;
    std::unique_ptr<TFrm_Fatura_Giris> form;

    Fixture()
    {
        FormatSettings::global().applyMainWindowFormats();
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        Schema::createCompanyDatabase(path, DbAyar());
        company.data().Database->open(path);
        Transaction* t = company.data().Transaction;
        // Customer 1 with 200 open waybills; line j of waybill i carries product
        // (10 i + j) mod 50 + 1, so every product comes 40 times.
        t->executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE J INTEGER; DECLARE H INTEGER; BEGIN "
            "WHILE (I <= 5) DO BEGIN "
            "INSERT INTO CARI_KART (ID, UNVANI, OZEL_KOD, ADRES_1, VERGI_DAIRESI, VERGI_NO) VALUES "
            "(NEXT VALUE FOR GEN_CARI_KART_ID, 'MÜŞTERİ ' || :I, 'SABAH', 'ATATÜRK CAD. NO ' || :I, 'ÇANKAYA', "
            "'1234567' || :I); I = I + 1; END "
            "I = 1; WHILE (I <= %1) DO BEGIN "
            "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) VALUES "
            "(NEXT VALUE FOR GEN_STOK_KARTI_ID, 'S' || :I, 'ÜRÜN ' || :I, 8, 'ADET', 10 + :I); I = I + 1; END "
            "I = 0; WHILE (I < %2) DO BEGIN "
            "H = NEXT VALUE FOR GEN_IRSALIYE_UST_ID; "
            "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID) VALUES (:H, 1); "
            "UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'I' WHERE ID = :H; "
            "J = 0; WHILE (J < %3) DO BEGIN "
            "INSERT INTO IRSALIYE_ALT (ID, IRSALIYE_ID, STOK_KART_ID) VALUES "
            "(NEXT VALUE FOR GEN_IRSALIYE_ALT_ID, :H, MOD(10 * :I + :J, %1) + 1); "
            "UPDATE IRSALIYE_ALT SET MIKTAR = 1 + MOD(:J, 3), BIRIM_FIYAT = 10 + MOD(:I, 7), "
            "KDV_ORANI = IIF(MOD(:I, 2) = 0, 8, 18), BIRIM = 'ADET' "
            "WHERE IRSALIYE_ID = :H AND ID = GEN_ID(GEN_IRSALIYE_ALT_ID, 0); "
            "J = J + 1; END "
            "I = I + 1; END "
            "END")
                                .arg(kProducts)
                                .arg(kWaybills)
                                .arg(kLinesPerWaybill));
        t->commitRetaining();
        company.data().pFIBTransaction1->commitRetaining();
        company.data().Para_Ondalik();
        company.data().Miktar_Ondalik();

        form = std::make_unique<TFrm_Fatura_Giris>(company);
        form->show();
        QApplication::setActiveWindow(form.get());
        company.data().Tbl_Cari_Left->locate(QStringLiteral("ID"), 1);
        backToCustomerPage();
    }

    ~Fixture() { form.reset(); }

    // Each invoice is taken back after it has been measured; the waybills are open again.
    void undo()
    {
        company.data().Transaction->rollbackRetaining();
        company.data().Tbl_Fatura_Ust->fullRefresh();
        company.data().Tbl_Irsaliye_Ust_Ftr->fullRefresh();
        company.data().Tbl_Tanimlar->refresh();
        backToCustomerPage();
    }

    void backToCustomerPage()
    {
        form->pages()->setCurrentWidget(form->customerPage());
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

// The newest invoice's line count and quantity total, and the waybills still open.
QString outcome()
{
    Transaction* t = g_fixture->company.data().Transaction;
    Connection* c = g_fixture->company.data().Database;
    const int last = Statement::singleValue(c, t, QStringLiteral("SELECT MAX(ID) FROM SATIS_FATURASI_UST")).toInt();
    const QVariantHash h { { QStringLiteral("H"), last } };
    return QStringLiteral("%1 lines, %2 in all, %3 open")
        .arg(Statement::singleValue(
            c, t, QStringLiteral("SELECT COUNT(*) FROM SATIS_FATURASI_ALT WHERE FATURA_ID = :H"), h)
                 .toInt())
        .arg(Statement::singleValue(
            c, t, QStringLiteral("SELECT CAST(SUM(MIKTAR) AS INTEGER) FROM SATIS_FATURASI_ALT WHERE FATURA_ID = :H"), h)
                 .toInt())
        .arg(Statement::singleValue(
            c, t, QStringLiteral("SELECT COUNT(*) FROM IRSALIYE_UST WHERE FATURA_IRSALIYE = 'I'"))
                 .toInt());
}

// 200 waybills of 10 lines with quantities 1, 2, 3, 1, ...: 4 of 10 lines are 1, 3 are 2, 3 are 3.
const int kQuantity = kWaybills * 19;

// The form merges lines only when product, unit, unit price and VAT rate are equal: line j of
// waybill i has product (10 i + j) mod 50, price 10 + i mod 7 and VAT by i mod 2, so lines merge
// across waybills 70 apart: 70 waybills' kinds of line times 10 lines. The amounts are whole
// kuruş at 8 and 18 per cent, so no merge rounds its VAT apart.
const QString kFormExpected = QStringLiteral("%1 lines, %2 in all, 0 open").arg(70 * kLinesPerWaybill).arg(kQuantity);

// The block merges by product alone.
const QString kBlockExpected = QStringLiteral("%1 lines, %2 in all, 0 open").arg(kProducts).arg(kQuantity);

void BM_FormInvoiceAllWaybills(benchmark::State& state)
{
    Fixture& f = fixture();
    long statements = 0;
    int documents = 0;
    for (auto _ : state) {
        const long before = statementsSent();
        const bool made = f.form->invoiceAllWaybills();
        statements += statementsSent() - before;
        state.PauseTiming();
        ++documents;
        const QString got = outcome();
        f.undo();
        // The library takes no more timing calls once a run is skipped.
        if (!made || got != kFormExpected) {
            state.SkipWithError(qPrintable(QStringLiteral("unexpected invoice: ") + got));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["statements_per_invoice"] = double(statements) / double(documents);
    state.counters["waybill_lines"] = kWaybills * kLinesPerWaybill;
}

// The same invoice in one statement: header, its state and customer, the counter, each
// waybill marked, and per waybill line either a merge update or the three writes of a new
// line (product 0, the product, then quantity, unit, VAT and price).
const char* const kBlockSameWrites
    = "EXECUTE BLOCK AS "
      "DECLARE H INTEGER; DECLARE W INTEGER; DECLARE L INTEGER; DECLARE S INTEGER; DECLARE M NUMERIC(18,4); "
      "DECLARE P NUMERIC(18,6); DECLARE K NUMERIC(18,2); DECLARE B VARCHAR(20); "
      "BEGIN "
      "H = NEXT VALUE FOR GEN_SATIS_FATURASI_UST_ID; "
      "INSERT INTO SATIS_FATURASI_UST (ID) VALUES (:H); "
      "UPDATE SATIS_FATURASI_UST SET FATURA_DURUM = 'F', CARI_KART_ID = 1 WHERE ID = :H; "
      "UPDATE TANIMLAR SET FATURA_NO = FATURA_NO + 1 WHERE ID = (SELECT MIN(ID) FROM TANIMLAR); "
      "FOR SELECT ID FROM IRSALIYE_UST WHERE CARI_KART_ID = 1 AND FATURA_IRSALIYE = 'I' ORDER BY ID INTO :W DO BEGIN "
      "UPDATE IRSALIYE_UST SET FATURA_IRSALIYE = 'F', FATURA_ID = :H WHERE ID = :W AND FATURA_IRSALIYE = 'I'; "
      "FOR SELECT COALESCE(STOK_KART_ID, 0), MIKTAR, BIRIM, KDV_ORANI, BIRIM_FIYAT FROM IRSALIYE_ALT "
      "WHERE IRSALIYE_ID = :W ORDER BY ID INTO :S, :M, :B, :K, :P DO BEGIN "
      "L = NULL; "
      "SELECT FIRST 1 ID FROM SATIS_FATURASI_ALT WHERE FATURA_ID = :H AND COALESCE(STOK_KART_ID, 0) = :S "
      "ORDER BY ID INTO :L; "
      "IF (L IS NOT NULL) THEN "
      "UPDATE SATIS_FATURASI_ALT SET MIKTAR = MIKTAR + :M, KDV_ORANI = :K WHERE ID = :L; "
      "ELSE BEGIN "
      "L = NEXT VALUE FOR GEN_SATIS_FATURASI_ALT_ID; "
      "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID) VALUES (:L, :H, 0); "
      "UPDATE SATIS_FATURASI_ALT SET STOK_KART_ID = :S WHERE ID = :L; "
      "UPDATE SATIS_FATURASI_ALT SET MIKTAR = :M, BIRIM = :B, KDV_ORANI = :K, BIRIM_FIYAT = :P WHERE ID = :L; "
      "END "
      "END "
      "END "
      "END";

void BM_ExecuteBlockSameWrites(benchmark::State& state)
{
    fixture();
    Transaction* t = g_fixture->company.data().Transaction;
    const QString sql = QString::fromLatin1(kBlockSameWrites);
    long statements = 0;
    int documents = 0;
    for (auto _ : state) {
        const long before = statementsSent();
        t->executeImmediate(sql);
        statements += statementsSent() - before;
        state.PauseTiming();
        ++documents;
        const QString got = outcome();
        g_fixture->undo();
        if (got != kBlockExpected) {
            state.SkipWithError(qPrintable(QStringLiteral("unexpected invoice: ") + got));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["statements_per_invoice"] = double(statements) / double(documents);
    state.counters["waybill_lines"] = kWaybills * kLinesPerWaybill;
}

} // namespace

BENCHMARK(BM_ExecuteBlockSameWrites)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FormInvoiceAllWaybills)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
