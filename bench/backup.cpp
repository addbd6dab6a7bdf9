// BACKUP then RESTORE ... WITH MOVE of a database of about one gigabyte, against copying its
// data file twice (what a backup and a restore cannot beat), each copy made durable as the
// server makes its files: written under a temporary name, flushed, renamed into place and its
// folder flushed. The database is generated once in a temporary folder under /tmp and
// removed at the end. The ratio's median is the figure to watch, printed at the end with its
// spread; the aim is at most 1.5.
#include "sqlsrv/Backup.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Restore.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"
#include "winfs/Paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

struct Fixture
{
    QTemporaryDir folder{QStringLiteral("/tmp/mirovane-bench-XXXXXX")};
    std::unique_ptr<sqlsrv::Server> server;
    QString dataFile;

    QString path(const QString& name) const { return folder.path() + u'/' + name; }
    QString windowsPath(const QString& name) const { return winfs::ToWindowsPath(path(name)); }
};

Fixture* bench = nullptr;
std::vector<double> ratios;

// A copy made durable the way the server makes its files: the same kernel copy, flush,
// rename and flush of the folder.
void DurableCopy(const QString& from, const QString& to)
{
    const QString temporary = to + QStringLiteral(".partial");
    std::filesystem::copy_file(from.toStdString(), temporary.toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
    sqlsrv::ReplaceFile(temporary, to);
}

// Each run starts with no writes pending from the one before, so that neither side pays for
// the other's write-back.
void FlushWrites()
{
    ::sync();
}

// About 1 GiB: a million rows of a key and a kilobyte of text.
void Generate(Fixture& fixture)
{
    qputenv("MIROVANE_HOME", fixture.path(QStringLiteral("home")).toUtf8());
    sqlsrv::Server::Create(QStringLiteral("(local)"), QStringLiteral("sa"), QStringLiteral("bench"));
    fixture.server = std::make_unique<sqlsrv::Server>(QStringLiteral("(local)"));
    fixture.server->signIn({QStringLiteral("sa"), QStringLiteral("bench"), false});
    fixture.server->createDatabase({QStringLiteral("Big"), std::nullopt, std::nullopt});
    fixture.dataFile = fixture.server->hostDataFile(QStringLiteral("Big"));
    sqlsrv::SqliteFile file(fixture.dataFile, sqlsrv::SqliteFile::Mode::ReadWrite);
    file.exec(QStringLiteral("CREATE TABLE t_Voucher (FVoucherID int PRIMARY KEY, FExplanation varchar(1000))"));
    file.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                             "INSERT INTO t_Voucher SELECT x, hex(randomblob(500)) FROM n"));
}

// Seconds taken by an action, after the writes of earlier ones are flushed.
template <typename F>
double Timed(F&& action)
{
    FlushWrites();
    const auto started = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Each repetition times both sides back to back, so that both meet the same state of the
// disk and its cache; the ratio of each pair is a counter, and its median is reported.
void BackupRestoreVersusCopies(benchmark::State& state)
{
    namespace fs = std::filesystem;
    sqlsrv::BackupStatement backup;
    backup.database = QStringLiteral("Big");
    backup.disk = bench->windowsPath(QStringLiteral("Big.bak"));
    backup.init = true;
    sqlsrv::RestoreStatement restore;
    restore.database = QStringLiteral("BigCopy");
    restore.disk = backup.disk;
    restore.moves = {{QStringLiteral("Big"), bench->windowsPath(QStringLiteral("BigCopy_Data.mdf"))},
                     {QStringLiteral("Big_log"), bench->windowsPath(QStringLiteral("BigCopy_log.ldf"))}};
    const QString copy = bench->path(QStringLiteral("copy.bak"));
    const QString again = bench->path(QStringLiteral("copy.mdf"));
    for (auto _ : state) {
        const double server = Timed([&] {
            sqlsrv::BackupDatabase(*bench->server, backup);
            sqlsrv::RestoreDatabase(*bench->server, restore);
        });
        bench->server->dropDatabase(QStringLiteral("BigCopy"));
        const double copies = Timed([&] {
            DurableCopy(bench->dataFile, copy);
            DurableCopy(copy, again);
        });
        fs::remove(copy.toStdString());
        fs::remove(again.toStdString());
        state.SetIterationTime(server);
        state.counters["copies_ms"] = copies * 1000;
        state.counters["ratio"] = server / copies;
        ratios.push_back(server / copies);
    }
}

} // namespace

BENCHMARK(BackupRestoreVersusCopies)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11)->UseManualTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    bench = &fixture;
    Generate(fixture);
    std::cout << "database: " << std::filesystem::file_size(fixture.dataFile.toStdString()) / (1024 * 1024) << " MiB\n";
    benchmark::RunSpecifiedBenchmarks();
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::cout << "ratio over " << ratios.size() << " interleaved runs: median " << ratios[ratios.size() / 2]
                  << ", min " << ratios.front() << ", max " << ratios.back() << '\n';
    }
    fixture.server.reset();
    return 0;
}
