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
    const fs::path source = bench->dataFile.toStdString();
    const fs::path copy = bench->path(QStringLiteral("copy.bak")).toStdString();
    const fs::path again = bench->path(QStringLiteral("copy.mdf")).toStdString();
    for (auto _ : state) {
        const double server = Timed([&] {
            sqlsrv::BackupDatabase(*bench->server, backup);
            sqlsrv::RestoreDatabase(*bench->server, restore);
        });
        bench->server->dropDatabase(QStringLiteral("BigCopy"));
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
