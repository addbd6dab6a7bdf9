// The bill settlement's delete with a line-sum sub-select, run through the T-SQL engine
// against the same work written by hand for SQLite, on identical copies of one generated
// database: a million heads, two lines each, indexes on the join keys in all variants.
// "By hand" is the same statement as a person writes it for SQLite (the sub-select joined,
// the heads deleted by key); "idiomatic" is the shorter NOT EXISTS form a person might
// choose instead, which does less work than the statement asks for. The database is
// generated once per run in a temporary folder under /tmp. Prints the medians and the
// ratios; the aim is at most 1.2 against the hand-written statement.
#include "Spread.h"
#include "FileCatalog.h"
#include "sqlsrv/Catalog.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Functions.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Heads = 1000000;

const char* const SettlementDelete =
    "DELETE a FROM head AS a LEFT JOIN (select a1.FInterID, isnull(sum(b1.FX),0) as FX from head as a1 "
    "left join line as b1 on a1.FInterID=b1.FInterID where (b1.FX <>0 ) group by a1.FInterID) as b "
    "ON a.FInterID=b.FInterID where a.FDate<'2026-01-01' and (b.FX=0 or b.FX is null)";

// The same statement written for SQLite by hand, summing the exact amounts with the server's
// exact sum (SQLite's own would read them as floating point).
const char* const HandWrittenDelete =
    "DELETE FROM head WHERE FInterID IN (SELECT a.FInterID FROM head AS a LEFT JOIN (SELECT a1.FInterID, "
    "ifnull(tsql_sum(b1.FX), 0) AS FX FROM head AS a1 LEFT JOIN line AS b1 ON a1.FInterID = b1.FInterID "
    "WHERE b1.FX <> 0 GROUP BY a1.FInterID) AS b ON a.FInterID = b.FInterID "
    "WHERE a.FDate < '2026-01-01' AND (b.FX = 0 OR b.FX IS NULL))";

// The shorter form: keep a head while one of its lines is non-zero.
const char* const IdiomaticDelete = "DELETE FROM head WHERE FDate < '2026-01-01' AND NOT EXISTS "
                                    "(SELECT 1 FROM line WHERE line.FInterID = head.FInterID AND line.FX <> 0)";

struct Fixture
{
    QTemporaryDir folder{u"/tmp/mirovane-settle-XXXXXX"_s};
    QString original;
    std::vector<double> engineSeconds;
    std::vector<double> handSeconds;
    std::vector<double> idiomaticSeconds;
};

Fixture* fixture = nullptr;

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK) {
        std::cerr << sqlite3_errmsg(db) << '\n';
        std::exit(1);
    }
}

// The tables as the engine creates them (its declared types and collations), filled by
// SQLite in one transaction with the values in the engine's stored forms (an exact
// decimal(18,2) is its marker, kind and precision, then its digits): every third head is
// before the cut-off with zero lines.
void Generate(const QString& path)
{
    sqlsrv::Engine::InitializeDatabaseFile(path);
    FileCatalog catalog;
    catalog.path = path;
    {
        sqlsrv::Engine engine(catalog, u"Bench"_s);
        for (const auto& statement :
             sqlsrv::ParseBatch(u"create table head (FInterID int not null primary key, FDate datetime, FBillNo varchar(50))\n"
                                "create table line (FInterID int not null, FEntryID int not null, FX decimal(18,2))"_s))
            engine.execute(statement, {});
    }
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.toUtf8().constData(), &db), db);
    sqlsrv::RegisterFunctions(db);
    const std::string fill =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + std::to_string(Heads)
        + ") "
          "INSERT INTO head SELECT i, CASE WHEN i % 2 = 0 THEN '2025-06-30 00:00:00.000' ELSE '2026-02-01 00:00:00.000' END, "
          "'B' || i FROM n;"
          "INSERT INTO line SELECT FInterID, 1, char(1, 68, 50) || CASE WHEN FInterID % 3 = 0 THEN '0.00' ELSE '1.50' END FROM head;"
          "INSERT INTO line SELECT FInterID, 2, char(1, 68, 50) || '0.00' FROM head;"
          "CREATE INDEX \"line.ix_inter\" ON line (FInterID);"
          "COMMIT;";
    Check(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QString FreshCopy(const QString& name)
{
    const QString path = fixture->folder.path() + u'/' + name;
    QFile::remove(path);
    QFile::copy(fixture->original, path);
    return path;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ThroughEngine(benchmark::State& state)
{
    for (auto _ : state) {
        FileCatalog catalog;
        catalog.path = FreshCopy(u"engine.mdf"_s);
        sqlsrv::Engine engine(catalog, u"Bench"_s);
        const auto start = std::chrono::steady_clock::now();
        const auto statements = sqlsrv::ParseBatch(QString::fromLatin1(SettlementDelete));
        const auto results = engine.execute(statements.first(), {});
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        fixture->engineSeconds.push_back(seconds);
        state.counters["deleted"] = double(results.first().rowsAffected);
    }
}

void RunBySqlite(benchmark::State& state, const char* sql, std::vector<double>& seconds)
{
    for (auto _ : state) {
        const QString path = FreshCopy(u"hand.db"_s);
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.toUtf8().constData(), &db), db);
        sqlsrv::RegisterFunctions(db); // the columns' collation and the exact sum
        const auto start = std::chrono::steady_clock::now();
        Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
        state.counters["deleted"] = double(sqlite3_changes(db));
        sqlite3_close(db);
    }
}

void ByHand(benchmark::State& state)
{
    RunBySqlite(state, HandWrittenDelete, fixture->handSeconds);
}

void Idiomatic(benchmark::State& state)
{
    RunBySqlite(state, IdiomaticDelete, fixture->idiomaticSeconds);
}

BENCHMARK(ThroughEngine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(ByHand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(Idiomatic)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture data;
    fixture = &data;
    data.original = data.folder.path() + u"/original.mdf"_s;
    Generate(data.original);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double engine = figures::Median(data.engineSeconds);
    const double hand = figures::Median(data.handSeconds);
    const double idiomatic = figures::Median(data.idiomaticSeconds);
    std::cout << "ms, median (min..max): engine " << figures::Describe(data.engineSeconds, 1000, 0) << ", by hand "
              << figures::Describe(data.handSeconds, 1000, 0) << ", idiomatic "
              << figures::Describe(data.idiomaticSeconds, 1000, 0) << "; ratio to by hand " << (hand > 0 ? engine / hand : 0)
              << " (aim: at most 1.2), to idiomatic " << (idiomatic > 0 ? engine / idiomatic : 0) << "\n";
    return 0;
}
