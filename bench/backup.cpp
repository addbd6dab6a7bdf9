// BACKUP then RESTORE ... WITH MOVE of a database of about one gigabyte, against copying its
// data file twice (what a backup and a restore cannot beat), each copy made durable as the
// server makes its files: written under a temporary name, flushed, renamed into place and its
// folder flushed. The database is generated once in a temporary folder ($TMPDIR, else /tmp) and
// removed at the end. The ratio's median is the figure to watch, printed at the end with its
// spread; the aim is at most 1.5.
#include "Spread.h"
#include "sqlsrv/Backup.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Restore.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"
#include "winfs/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    QTemporaryDir folder{QDir::tempPath() + u"/mirovane-bench-XXXXXX"_s};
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
    const QString temporary = to + u".partial"_s;
    sqlsrv::CreatePrivateFile(temporary);
    sqlsrv::CopyFileApart(from, temporary);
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
    qputenv("MIROVANE_HOME", fixture.path(u"home"_s).toUtf8());
    sqlsrv::Server::Create(u"(local)"_s, u"sa"_s, u"bench"_s);
    fixture.server = std::make_unique<sqlsrv::Server>(u"(local)"_s);
    fixture.server->signIn({u"sa"_s, u"bench"_s, false});
    fixture.server->createDatabase({u"Big"_s, std::nullopt, std::nullopt});
    fixture.dataFile = fixture.server->hostDataFile(u"Big"_s);
    sqlsrv::SqliteFile file(fixture.dataFile, sqlsrv::SqliteFile::Mode::ReadWrite);
    file.exec(u"CREATE TABLE t_Voucher (FVoucherID int PRIMARY KEY, FExplanation varchar(1000))"_s);
    file.exec(u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
              "INSERT INTO t_Voucher SELECT x, hex(randomblob(500)) FROM n"_s);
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
    backup.database = u"Big"_s;
    backup.disk = bench->windowsPath(u"Big.bak"_s);
    backup.init = true;
    sqlsrv::RestoreStatement restore;
    restore.database = u"BigCopy"_s;
    restore.disk = backup.disk;
    restore.moves = {{u"Big"_s, bench->windowsPath(u"BigCopy_Data.mdf"_s)},
                     {u"Big_log"_s, bench->windowsPath(u"BigCopy_log.ldf"_s)}};
    const QString copy = bench->path(u"copy.bak"_s);
    const QString again = bench->path(u"copy.mdf"_s);
    for (auto _ : state) {
        const double server = Timed([&] {
            sqlsrv::BackupDatabase(*bench->server, backup);
            sqlsrv::RestoreDatabase(*bench->server, restore);
        });
        bench->server->dropDatabase(u"BigCopy"_s);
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
        const figures::Spread s = figures::SpreadOf(ratios);
        std::cout << "ratio over " << ratios.size() << " interleaved runs: median " << s.median << ", min " << s.min << ", max "
                  << s.max << '\n';
    }
    fixture.server.reset();
    return 0;
}
