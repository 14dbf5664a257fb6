// Several desktops adding waybills to one company at once through a Firebird server on
// loopback: each desktop a process of its own (korvan_desktop_driver: the real login, the
// waybill form's "İrsaliye Ekle" and "Kaydet", each document in a freshly opened form as a
// user works), retrying at once when the counter is held by another desktop's unsaved
// document. Measured from the moment the desktops, already logged in, are given their work
// until the last has saved its last document.
//
// Figures: documents saved per second, and the share of attempts that ended in the counter
// message. The private server is the one of the tests (tests/support).

#include "db/connection.h"
#include "db/transaction.h"
#include "tests/support/desktop_process.h"
#include "tests/support/firebird_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPerDesktop = 25;

FirebirdServer* g_server = nullptr;
ServerDataFolder* g_data = nullptr;
int g_companies = 0;

// A company with one customer whose standing list has two products, so each waybill gets two
// lines as it does in the program.
QString newCompany()
{
    const QString code = QStringLiteral("BENCH%1").arg(++g_companies);
    const QString database = g_data->addCompany(code, QStringLiteral("2024_00_00_%1").arg(g_companies));
    Connection c;
    c.setCredentials(g_server->user(), g_server->password());
    c.open(database);
    Transaction t(&c);
    t.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS BEGIN "
        "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
        "VALUES (1, 'Ç01', 'ÇAY', 18, 'ADET', 10); "
        "INSERT INTO STOK_KARTI (ID, STOK_KODU, STOK_ADI, KDV, BIRIM, BIRIM_FIYAT) "
        "VALUES (2, 'Ş01', 'ŞEKER', 8, 'KG', 5); "
        "INSERT INTO CARI_KART (ID, UNVANI) VALUES (1, 'GÜNEŞ MARKET'); "
        "INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) VALUES (1, 1, 1, 2, 10); "
        "INSERT INTO CARI_STOK_FIYAT (ID, CARI_KART_ID, STOK_KART_ID, MIKTAR, FIYAT) VALUES (2, 1, 2, 3, 5); "
        "END"));
    t.commit();
    return code;
}

void BM_DesktopsAddingWaybills(benchmark::State& state)
{
    const int count = int(state.range(0));
    int saved = 0;
    int attempts = 0;
    for (auto _ : state) {
        const QString company = newCompany();
        std::vector<std::unique_ptr<DesktopProcess>> desktops;
        for (int i = 0; i < count; ++i) {
            desktops.push_back(std::make_unique<DesktopProcess>());
            if (!desktops.back()->launch(*g_data, company)) {
                state.SkipWithError(qPrintable(desktops.back()->errorString()));
                return;
            }
        }
        for (auto& d : desktops) {
            if (!d->waitReady(60000)) {
                state.SkipWithError(qPrintable(d->errorString()));
                return;
            }
        }

        QElapsedTimer timer;
        timer.start();
        for (auto& d : desktops)
            d->send(QStringLiteral("add-waybills 1 %1").arg(kPerDesktop));
        for (auto& d : desktops) {
            const QString done = [&] {
                for (QString line = d->nextLine(120000);; line = d->nextLine(120000))
                    if (line.isEmpty() || line.startsWith(u"DONE"))
                        return line;
            }();
            if (done.isEmpty()) {
                state.SkipWithError(qPrintable(d->errorString()));
                return;
            }
            saved += done.section(u' ', 1, 1).toInt();
            attempts += done.section(u' ', 2, 2).toInt();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        for (auto& d : desktops)
            d->quit();
    }
    state.counters["documents"] = saved;
    state.counters["documents_per_s"] = benchmark::Counter(saved, benchmark::Counter::kIsRate);
    state.counters["counter_refused_share"] = attempts > 0 ? double(attempts - saved) / attempts : 0.0;
}
BENCHMARK(BM_DesktopsAddingWaybills)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FirebirdServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    ServerDataFolder data(server);
    data.create();
    g_server = &server;
    g_data = &data;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
