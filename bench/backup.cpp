// BACKUP then RESTORE ... WITH MOVE of a database of about one gigabyte, against copying its
// data file twice (what a backup and a restore cannot beat). The database is generated once
// in a temporary folder under /tmp and removed at the end. The "ratio" counter's median is
// the figure to watch; the aim is at most 1.5.
#include "sqlsrv/Backup.h"
#include "sqlsrv/Restore.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/ServerSqlite.h"
#include "winfs/Paths.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <iostream>
#include <chrono>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    QTemporaryDir folder{u"/tmp/mirovane-bench-XXXXXX"_s};
    std::unique_ptr<sqlsrv::Server> server;
    QString dataFile;

    QString path(const QString& name) const { return folder.path() + u'/' + name; }
    QString windowsPath(const QString& name) const { return winfs::ToWindowsPath(path(name)); }
};

Fixture* bench = nullptr;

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
    const fs::path source = bench->dataFile.toStdString();
    const fs::path copy = bench->path(u"copy.bak"_s).toStdString();
    const fs::path again = bench->path(u"copy.mdf"_s).toStdString();
    for (auto _ : state) {
        const double server = Timed([&] {
            sqlsrv::BackupDatabase(*bench->server, backup);
            sqlsrv::RestoreDatabase(*bench->server, restore);
        });
        bench->server->dropDatabase(u"BigCopy"_s);
        const double copies = Timed([&] {
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
            fs::copy_file(copy, again, fs::copy_options::overwrite_existing);
        });
        fs::remove(copy);
        fs::remove(again);
        state.SetIterationTime(server);
        state.counters["copies_ms"] = copies * 1000;
        state.counters["ratio"] = server / copies;
    }
}

} // namespace

BENCHMARK(BackupRestoreVersusCopies)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseManualTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture fixture;
    bench = &fixture;
    Generate(fixture);
    std::cout << "database: " << std::filesystem::file_size(fixture.dataFile.toStdString()) / (1024 * 1024) << " MiB\n";
    benchmark::RunSpecifiedBenchmarks();
    fixture.server.reset();
    return 0;
}
