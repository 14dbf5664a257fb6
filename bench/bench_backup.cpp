// Backing up and restoring a company of 50,000 waybills of 10 lines, against gbak run by hand
// on the same database. Our backup streams the company and the directory through the embedded
// services manager, restores both into temporary databases and counts their rows before the
// file takes its name; its baseline is `gbak -b` alone, and `gbak -b` followed by `gbak -c`
// (a read-back without the counting). Our restore as a new company restores, counts, brings the
// schema up to date and writes the directory row; its baseline is `gbak -c`.
//
// gbak runs embedded as we do, with the same lock folder, and only while none of our
// attachments is open on the database.

#include "backup/backup.h"
#include "data/data_folder.h"
#include "db/connection.h"
#include "platform/app_error.h"
#include "tests/backup/backup_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWaybills = 50000;
constexpr int kLines = 10;
constexpr int kChunk = 5000; // waybills per transaction while the data is made

struct Data {
    QTemporaryDir dir;
    QString folder;
    QString company;
    DbAyar settings = BackupFixture::settings();
    qint64 databaseBytes = 0;
    qint64 rows = 0; // of every table of the company
    QString gbak;
    QString ourBackup; // a file of Backup::backupCompany, made once
    QString gbakBackup; // a file of gbak -b, made once
    int serial = 0;

    QString newPath(const QString& stem) { return dir.filePath(QStringLiteral("%1-%2").arg(stem).arg(++serial)); }
};

Data* g_data = nullptr;

void addCounters(benchmark::State& state, qint64 fileBytes)
{
    state.counters["db_bytes"] = benchmark::Counter(double(g_data->databaseBytes));
    state.counters["file_bytes"] = benchmark::Counter(double(fileBytes));
    state.SetItemsProcessed(state.iterations() * g_data->rows);
}

// gbak with the environment this process has (FIREBIRD_LOCK included); an empty string when
// it succeeded, else what it said.
QString runGbak(const QStringList& args)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(g_data->gbak, args);
    if (!p.waitForFinished(-1))
        return QStringLiteral("gbak: ") + p.errorString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("gbak %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return {};
}

QString gbakBackup(const QString& file)
{
    return runGbak(
        { QStringLiteral("-b"), QStringLiteral("-user"), g_data->settings.kullanici, g_data->company, file });
}

QString gbakRestore(const QString& file, const QString& database)
{
    return runGbak({ QStringLiteral("-c"), QStringLiteral("-user"), g_data->settings.kullanici, file, database });
}

bool haveGbak(benchmark::State& state)
{
    if (g_data->gbak.isEmpty()) {
        state.SkipWithError("gbak was not found on PATH");
        return false;
    }
    return true;
}

void BM_BackupVerified(benchmark::State& state)
{
    qint64 size = 0;
    for (auto _ : state) {
        const QString out = g_data->newPath(QStringLiteral("ours"));
        try {
            const Backup::Made made
                = Backup::backupCompany(g_data->folder, g_data->settings, QString(), out, QDateTime::currentDateTime());
            state.PauseTiming();
            size = made.size;
            // The first one is kept for the restore; the others go, so the disk holds one.
            if (g_data->ourBackup.isEmpty())
                g_data->ourBackup = made.file;
            else
                QDir(out).removeRecursively();
            state.ResumeTiming();
        } catch (const AppError& e) {
            state.SkipWithError(qPrintable(e.message()));
            return;
        }
    }
    addCounters(state, size);
}
BENCHMARK(BM_BackupVerified)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GbakBackupByHand(benchmark::State& state)
{
    if (!haveGbak(state))
        return;
    qint64 size = 0;
    for (auto _ : state) {
        const QString file = g_data->newPath(QStringLiteral("gbak")) + QStringLiteral(".fbk");
        const QString error = gbakBackup(file);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        size = QFileInfo(file).size();
        if (g_data->gbakBackup.isEmpty())
            g_data->gbakBackup = file;
        else
            QFile::remove(file);
        state.ResumeTiming();
    }
    addCounters(state, size);
}
BENCHMARK(BM_GbakBackupByHand)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GbakBackupAndRestoreByHand(benchmark::State& state)
{
    if (!haveGbak(state))
        return;
    qint64 size = 0;
    for (auto _ : state) {
        const QString file = g_data->newPath(QStringLiteral("gbak")) + QStringLiteral(".fbk");
        const QString database = g_data->newPath(QStringLiteral("gbak-restored")) + QStringLiteral(".fdb");
        QString error = gbakBackup(file);
        if (error.isEmpty())
            error = gbakRestore(file, database);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        size = QFileInfo(file).size();
        QFile::remove(file);
        QFile::remove(database);
        state.ResumeTiming();
    }
    addCounters(state, size);
}
BENCHMARK(BM_GbakBackupAndRestoreByHand)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreAsNewCompany(benchmark::State& state)
{
    try {
        if (g_data->ourBackup.isEmpty()) {
            g_data->ourBackup = Backup::backupCompany(
                g_data->folder, g_data->settings, QString(), g_data->newPath(QStringLiteral("ours")))
                                    .file;
        }
        for (auto _ : state) {
            const QString code = QStringLiteral("GERI%1").arg(++g_data->serial);
            const Backup::Restored r
                = Backup::restoreAsNewCompany(g_data->folder, g_data->settings, g_data->ourBackup, code);
            state.PauseTiming();
            if (r.code != code) {
                state.SkipWithError("the restored company got another code");
                return;
            }
            // Its database goes again (the directory row stays), so the disk holds one copy.
            Connection c;
            c.setCredentials(g_data->settings.kullanici, g_data->settings.sifre);
            c.open(VeriKlasoru::companyDatabase(g_data->folder, r.dataYol));
            c.dropDatabase();
            state.ResumeTiming();
        }
    } catch (const AppError& e) {
        state.SkipWithError(qPrintable(e.message()));
        return;
    }
    addCounters(state, QFileInfo(g_data->ourBackup).size());
}
BENCHMARK(BM_RestoreAsNewCompany)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GbakRestoreByHand(benchmark::State& state)
{
    if (!haveGbak(state))
        return;
    if (g_data->gbakBackup.isEmpty()) {
        g_data->gbakBackup = g_data->newPath(QStringLiteral("gbak")) + QStringLiteral(".fbk");
        if (const QString error = gbakBackup(g_data->gbakBackup); !error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    for (auto _ : state) {
        const QString database = g_data->newPath(QStringLiteral("gbak-restored")) + QStringLiteral(".fdb");
        if (const QString error = gbakRestore(g_data->gbakBackup, database); !error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.PauseTiming();
        QFile::remove(database);
        state.ResumeTiming();
    }
    addCounters(state, QFileInfo(g_data->gbakBackup).size());
}
BENCHMARK(BM_GbakRestoreByHand)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The demo data folder with the waybills on its first company, committed and closed.
void makeData(Data& d)
{
    // A lock folder of our own, for this process and the gbak it starts.
    const QString lock = d.dir.filePath(QStringLiteral("lock"));
    QDir().mkpath(lock);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(QDir::toNativeSeparators(lock)));

    d.folder = d.dir.filePath(QStringLiteral("data"));
    InitOptions o;
    o.folder = d.folder;
    o.password = QStringLiteral("gizli-1");
    o.demo = true;
    const InitResult r = initDataFolder(o, d.settings);
    d.company = VeriKlasoru::companyDatabase(d.folder, r.dataYol);

    QElapsedTimer t;
    t.start();
    {
        Connection c;
        c.setCredentials(d.settings.kullanici, d.settings.sifre);
        c.open(d.company);
        for (int done = 0; done < kWaybills; done += kChunk)
            BackupFixture::addWaybills(c, std::min(kChunk, kWaybills - done), kLines);
        c.close();
    }
    const Backup::RowCounts counts = Backup::countRows(d.company, d.settings);
    for (const qint64 n : counts)
        d.rows += n;
    d.databaseBytes = QFileInfo(d.company).size();
    d.gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    std::printf("Company database: %lld bytes, %lld rows (%lld waybills, %lld lines), made in %.1f s\n",
        static_cast<long long>(d.databaseBytes), static_cast<long long>(d.rows),
        static_cast<long long>(counts.value(QStringLiteral("IRSALIYE_UST"))),
        static_cast<long long>(counts.value(QStringLiteral("IRSALIYE_ALT"))), double(t.elapsed()) / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto data = std::make_unique<Data>();
    if (!data->dir.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(data->dir.errorString()));
        return 1;
    }
    g_data = data.get();
    try {
        makeData(*data);
    } catch (const AppError& e) {
        std::fprintf(stderr, "the data could not be made: %s\n", qPrintable(e.message()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_data = nullptr;
    return 0;
}
