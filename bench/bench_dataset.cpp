// Opening and walking 100,000 waybill headers through our data set, against a raw cursor of
// the Firebird object API on the same query over the same attachment.

#include "data/data_folder.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "platform/decimal.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Every benchmark checks a full walk against this count, and the per-row counters divide by it.
constexpr int kRows = 100000;
// One query serves the raw cursor, the data set and the text measurement, so all three read the
// same columns. BM_RawCursor passes it as a plain C string.
const char* const kSelect = "select * from irsaliye_ust";

// Members are destroyed in reverse order: the transaction goes first, then the connection it
// points to, and the temporary directory, with the database file in it, goes last.
struct Fixture {
    QTemporaryDir dir;
    Connection connection;
    std::unique_ptr<Transaction> transaction;
    // The average size of one row written as UTF-8 text. It is computed once by the constructor
    // and is 0 when the table is empty.
    double textBytesPerRow = 0;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        Schema::createCompanyDatabase(path, DbAyar());
        connection.open(path);
        transaction = std::make_unique<Transaction>(&connection);
        // Headers as the program writes them: customer copy, totals, series, number, date, time.
        transaction->executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < %1) DO BEGIN "
            "INSERT INTO IRSALIYE_UST (ID, CARI_KART_ID, TARIH, EVRAK_NO, OZEL_ALAN, CARI_KODU, UNVANI, ADRES_1, "
            "ADRES_2, "
            "VERGI_DAIRESI, VERGI_NO, OZEL_KOD, SERI, SAAT, FATURA_IRSALIYE) VALUES (:I + 1, MOD(:I, 500) + 1, "
            "DATEADD(-MOD(:I, 700) DAY TO DATE '2026-12-12'), :I + 1, '34 KV ' || MOD(:I, 999), 'C' || MOD(:I, 500), "
            "'ÖZGÜR ŞEKERLEME VE GIDA LTD. ŞTİ. ' || MOD(:I, 500), 'ATATÜRK BULVARI NO:' || MOD(:I, 300), "
            "'ÇANKAYA / ANKARA', 'ÇANKAYA', '12345' || MOD(:I, 99999), 'SABAH', 'A', TIME '10:15:00', 'I'); "
            "I = I + 1; END END")
                                          .arg(kRows));
        // The insert leaves ARA_TOPLAM out. Setting it on every row means measureTextBytes counts
        // that column instead of skipping a null.
        transaction->executeImmediate(QStringLiteral("UPDATE IRSALIYE_UST SET ARA_TOPLAM = 0"));
        // This keeps the same transaction open after the commit, and BM_RawCursor later borrows
        // that transaction's handle.
        transaction->commitRetaining();
        textBytesPerRow = measureTextBytes();
    }

    // The rows' values written as UTF-8 text, the yardstick for memory.
    double measureTextBytes()
    {
        Statement s(&connection, transaction.get());
        s.setSql(QString::fromLatin1(kSelect));
        s.open();
        qint64 bytes = 0;
        qint64 rows = 0;
        while (s.fetch()) {
            ++rows;
            for (int c = 0; c < s.columnCount(); ++c) {
                const QVariant v = s.value(c);
                // Null or invalid values add nothing to the yardstick.
                if (!v.isValid() || v.isNull())
                    continue;
                // Decimal is a custom type, so it is matched by meta type and counted by its
                // string form. Dates count 10 bytes, the length of text such as 2026-12-12, and
                // times count 8, as in 10:15:00.
                if (v.metaType() == QMetaType::fromType<Decimal>())
                    bytes += v.value<Decimal>().toString().toUtf8().size();
                else if (v.typeId() == QMetaType::QDate)
                    bytes += 10;
                else if (v.typeId() == QMetaType::QTime)
                    bytes += 8;
                else
                    bytes += v.toString().toUtf8().size();
            }
        }
        // For example, 15,000,000 bytes over 100,000 rows gives 150. An empty table gives 0 rather
        // than a division by zero.
        return rows ? double(bytes) / double(rows) : 0;
    }
};

Fixture& fixture()
{
    // A function-local static, built on the first call. main calls this before any benchmark runs,
    // so the inserts and the measurement stay outside every timing.
    static Fixture f;
    return f;
}

void BM_RawCursor(benchmark::State& state)
{
    Fixture& f = fixture();
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    // The raw cursor borrows the fixture's own attachment and transaction, so both sides read the
    // same committed rows.
    IAttachment* att = f.connection.attachment();
    ITransaction* tr = f.transaction->handle();
    std::int64_t checksum = 0;
    for (auto _ : state) {
        // Prepare, metadata, buffer and cursor are all redone inside each timed iteration. Length
        // 0 marks a zero-terminated statement, and 3 is the SQL dialect.
        IStatement* stmt = att->prepare(&st, tr, 0, kSelect, 3, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* meta = stmt->getOutputMetadata(&st);
        // One buffer holds the whole output message, and each fetchNext overwrites it.
        std::vector<unsigned char> buffer(meta->getMessageLength(&st));
        const unsigned evrakOffset = meta->getOffset(&st, 3);
        IResultSet* rs = stmt->openCursor(&st, tr, nullptr, nullptr, meta, 0);
        int rows = 0;
        while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            ++rows;
            // Summing the value keeps the fetches from being optimised away. DoNotOptimize at the
            // end holds the total.
            checksum += *reinterpret_cast<const std::int32_t*>(buffer.data() + evrakOffset);
        }
        // Cursor, metadata and statement are released every iteration, so nothing builds up across
        // runs.
        rs->close(&st);
        meta->release();
        stmt->free(&st);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    st.dispose();
    benchmark::DoNotOptimize(checksum);
    // Items are rows, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DataSetOpenWalk(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet ds(QStringLiteral("Tbl_Irsaliye_Ust"));
    ds.setConnection(&f.connection);
    ds.setTransaction(f.transaction.get());
    ds.setSelectSql(QString::fromLatin1(kSelect));
    std::int64_t checksum = 0;
    size_t memory = 0;
    for (auto _ : state) {
        // Closing first makes every iteration fetch the rows again, not walk an already-open set.
        ds.close();
        ds.open();
        // The column index is looked up once per open, outside the row loop.
        const int evrak = ds.fieldIndex(QStringLiteral("EVRAK_NO"));
        int rows = 0;
        for (ds.first(); !ds.eof(); ds.next()) {
            ++rows;
            checksum += ds.field(evrak).asInteger();
        }
        // Only the last iteration's figure survives into the counters.
        memory = ds.memoryUsage();
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["bytes_per_row"] = double(memory) / kRows;
    state.counters["text_bytes_per_row"] = f.textBytesPerRow;
    // For example, 30,000,000 bytes gives 300 bytes per row. Against 150 text bytes per row, that
    // makes memory_vs_text 2.0.
    state.counters["memory_vs_text"] = double(memory) / kRows / f.textBytesPerRow;
}

// Reading every value of every row, as a grid scrolled from top to bottom would.
void BM_DataSetReadAllValues(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet ds(QStringLiteral("Tbl_Irsaliye_Ust"));
    ds.setConnection(&f.connection);
    ds.setTransaction(f.transaction.get());
    ds.setSelectSql(QString::fromLatin1(kSelect));
    // The set is opened once, outside the loop, so only the value reads are timed.
    ds.open();
    qint64 count = 0;
    for (auto _ : state) {
        for (int r = 0; r < ds.recordCount(); ++r)
            for (int c = 0; c < ds.fieldCount(); ++c)
                count += ds.value(r, c).isValid();
    }
    benchmark::DoNotOptimize(count);
    // Items are rows, although every field of each row is read.
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(BM_RawCursor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DataSetOpenWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DataSetReadAllValues)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // This builds the fixture before any benchmark, keeping the setup out of the measured time.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
