// Exporting 1,000 invoices of 10 lines as UBL-TR files, as the program does it (each checked,
// validated against the published schemas, numbered, written beside its name, synced, read
// back, named and stored with its number), against reading, preparing and writing the same
// XML without validating, numbering or syncing it. Each iteration of the export takes 1,000
// new invoices, made while the clock is stopped.

#include "data/data_folder.h"
#include "data/frm_datamodule.h"
#include "db/connection.h"
#include "db/transaction.h"
#include "documents/service/document_service.h"
#include "edocument/edocument_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// addInvoices makes this many invoices per call, and exportDocuments must report exactly this many
// written.
constexpr int kInvoices = 1000;
// This is also the number of products inserted, so invoice line J refers to product J + 1.
constexpr int kLines = 10;

struct Fixture {
    QTemporaryDir dir;
    // exporter is declared after dm, so it is destroyed before the data module it was built from.
    std::unique_ptr<TFrm_DataModule> dm;
    std::unique_ptr<EDocumentExport> exporter;
    // The first batch, ids 1 to 1,000. BM_WriteWithoutValidation reuses it on every iteration.
    QList<int> ids;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        Schema::createCompanyDatabase(path, DbAyar());
        dm = std::make_unique<TFrm_DataModule>();
        dm->Database->open(path);
        // Every invoice below refers to this customer through CARI_KART_ID = 1.
        dm->Transaction->executeImmediate(QStringLiteral(
            "INSERT INTO CARI_KART (ID, CARI_KODU, UNVANI, VERGI_NO, VERGI_DAIRESI, IL, ILCE, POSTA_KODU) VALUES "
            "(1, 'M1', 'MAVİ MARKET A.Ş.', '9876543217', 'Bornova', 'İzmir', 'Bornova', '35040')"));
        // The rates cycle 1, 10, 20 and the units alternate. For example, I = 4 gives product 5
        // with VAT 10, ADET and price 7.25.
        dm->Transaction->executeImmediate(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                           "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) VALUES (:I + 1, "
                           "'S' || :I, 'ÜRÜN ' || :I, IIF(MOD(:I, 3) = 0, 1, IIF(MOD(:I, 3) = 1, 10, 20)), "
                           "IIF(MOD(:I, 2) = 0, 'ADET', 'KG'), 3.25 + :I); I = I + 1; END END")
                .arg(kLines));
        // This call must come after the products exist, because every line names one of them.
        ids = addInvoices();
        UblParty seller;
        seller.title = QStringLiteral("KORVAN GIDA LTD. ŞTİ.");
        seller.taxNumber = QStringLiteral("1234567890");
        seller.district = QStringLiteral("Çankaya");
        seller.province = QStringLiteral("Ankara");
        seller.country = QStringLiteral("Türkiye");
        seller.taxOffice = QStringLiteral("Çankaya");
        exporter = std::make_unique<EDocumentExport>(*dm, seller);
        // The schemas are read at the first validation, once per program: not in the timing.
        UblDocument warm
            = exporter->prepare(DocumentService(*dm).readDocument(DocumentService::Kind::Invoice, ids.first()), {});
        warm.uuid = QStringLiteral("F47AC10B-58CC-4372-A567-0E02B2C3D479");
        warm.number = QStringLiteral("KRA2026000000001");
        // The warm-up document goes through the same write, so the one-time schema load happens
        // here.
        EDocumentExport::write(true, warm);
    }

    // 1,000 new invoices of today, with their lines.
    QList<int> addInvoices()
    {
        // arg fills %1, %2 and %3 in order: the count, the lines and first. On the second call
        // first is 1000, so the invoices get ids 1001 to 2000. Line ids are I * 10 + J + 1, which
        // keeps them distinct across batches.
        const int first = next;
        dm->Transaction->executeImmediate(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = %3; DECLARE J INTEGER; BEGIN WHILE (I < %3 + %1) DO "
                           "BEGIN INSERT INTO SATIS_FATURASI_UST (ID, CARI_KART_ID, TARIH) VALUES (:I + 1, 1, "
                           "CURRENT_DATE); J = 0; WHILE (J < %2) DO BEGIN "
                           "INSERT INTO SATIS_FATURASI_ALT (ID, FATURA_ID, STOK_KART_ID, MIKTAR, ISKONTO_ORANI) VALUES "
                           "(:I * %2 + :J + 1, :I + 1, :J + 1, 1 + :J, MOD(:J, 4) * 2.5); J = J + 1; END "
                           "I = I + 1; END END")
                .arg(kInvoices)
                .arg(kLines)
                .arg(first));
        // The batch is made permanent while the transaction stays open.
        dm->Transaction->commitRetaining();
        next += kInvoices;
        QList<int> made;
        // These ids are first + 1 to next, matching the :I + 1 the block wrote.
        for (int i = first + 1; i <= next; ++i)
            made << i;
        return made;
    }
    // Declared after the constructor, but initialised to 0 before any constructor body runs. That
    // lets the constructor's own call to addInvoices start from 0.
    int next = 0;
};

Fixture& fixture()
{
    // This is first built inside the first benchmark that runs, before its timing loop.
    static Fixture f;
    return f;
}

void BM_ExportValidated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("validated"));
    for (auto _ : state) {
        // Each iteration exports invoices never exported before, and they are made while the clock
        // is stopped.
        state.PauseTiming();
        const QList<int> ids = f.addInvoices();
        state.ResumeTiming();
        const auto r = f.exporter->exportDocuments(DocumentService::Kind::Invoice, ids, out);
        // A short count stops the benchmark and reports the exporter's own summary.
        if (r.written != kInvoices) {
            state.SkipWithError(qPrintable(r.summary(DocumentService::Kind::Invoice)));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kInvoices);
}
// Real time is reported, which includes waits on the disk that CPU time leaves out.
BENCHMARK(BM_ExportValidated)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteWithoutValidation(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(out);
    DocumentService service(*f.dm);
    for (auto _ : state) {
        // The same 1,000 ids every iteration, so each run overwrites the previous run's files.
        for (int id : std::as_const(f.ids)) {
            const DocumentRecord d = service.readDocument(DocumentService::Kind::Invoice, id);
            UblDocument u = f.exporter->prepare(d, {});
            u.uuid = QStringLiteral("F47AC10B-58CC-4372-A567-0E02B2C3D479");
            // The number is KRA, the invoice's four-digit year, then the id padded to nine digits;
            // for id 7 the id part is 000000007.
            u.number = QStringLiteral("KRA%1%2").arg(d.date.year()).arg(id, 9, 10, QChar(u'0'));
            QFile file(out + u'/' + u.number + QStringLiteral(".xml"));
            // A failed open, or a write of zero or fewer bytes, ends the inner loop. After the
            // skip, the benchmark runs no further iterations.
            if (!file.open(QIODevice::WriteOnly) || file.write(UblWriter::invoice(u)) <= 0) {
                state.SkipWithError("cannot write");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kInvoices);
}
BENCHMARK(BM_WriteWithoutValidation)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The fixture is not built here but by whichever benchmark runs first.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
