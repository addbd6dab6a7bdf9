// The bill settlement's delete with a line-sum sub-select, run through the T-SQL engine
// against the same deletions written by hand for SQLite, on identical copies of one
// generated database: a million heads, two lines each, indexes on the join keys.
//
// "Same shape" is the statement as a person writes it for SQLite (the sub-select joined,
// the heads deleted by key). "Shortest" is the shortest hand-written SQLite that deletes
// the same rows: a head before the cut-off goes when the sum of its lines is zero or it
// has none (a correlated sum per head). The NOT EXISTS form ("keep a head while one of its
// lines is non-zero") is shorter still but does not delete the same rows: it keeps a head
// whose lines sum to zero without all being zero, which the statement deletes. The data
// holds such heads, so its count differs; it is timed for comparison only. Every side
// prints how many heads it deleted.
//
// Sides alternate on fresh copies, each opened with SQLite's defaults (rollback journal,
// synchronous FULL), so the one commit costs the same fsyncs on every side. Prints each
// side's median with its spread (min..max) and the ratios of the medians; the aim is at
// most 1.5 against the shortest equivalent form.
// Usage: bench_settlement [rounds] (default 5).
#include "FileCatalog.h"
#include "Spread.h"
#include "sqlsrv/Catalog.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Heads = 1000000;

const char* const SettlementDelete =
    "DELETE a FROM head AS a LEFT JOIN (select a1.FInterID, isnull(sum(b1.FX),0) as FX from head as a1 "
    "left join line as b1 on a1.FInterID=b1.FInterID where (b1.FX <>0 ) group by a1.FInterID) as b "
    "ON a.FInterID=b.FInterID where a.FDate<'2026-01-01' and (b.FX=0 or b.FX is null)";

// Sums with the server's exact sum and compares with its exact comparison (SQLite's own
// would read the amounts as floating point, and a sum's text is no number to it).
const char* const SameShapeDelete =
    "DELETE FROM head WHERE FInterID IN (SELECT a.FInterID FROM head AS a LEFT JOIN (SELECT a1.FInterID, "
    "ifnull(tsql_sum(b1.FX), 0) AS FX FROM head AS a1 LEFT JOIN line AS b1 ON a1.FInterID = b1.FInterID "
    "WHERE b1.FX <> 0 GROUP BY a1.FInterID) AS b ON a.FInterID = b.FInterID "
    "WHERE a.FDate < '2026-01-01' AND (tsql_compare(b.FX, 0) = 0 OR b.FX IS NULL))";

const char* const ShortestDelete = "DELETE FROM head WHERE FDate < '2026-01-01' AND tsql_compare(ifnull("
                                   "(SELECT tsql_sum(FX) FROM line WHERE line.FInterID = head.FInterID), 0), 0) = 0";

const char* const NotExistsDelete = "DELETE FROM head WHERE FDate < '2026-01-01' AND NOT EXISTS "
                                    "(SELECT 1 FROM line WHERE line.FInterID = head.FInterID AND line.FX <> 0)";

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK) {
        std::cerr << sqlite3_errmsg(db) << '\n';
        std::exit(1);
    }
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tables as the engine creates them (its declared types and collations), filled by
// SQLite in one transaction with the values in the engine's stored forms (an exact
// decimal(18,2) written by the engine's own conversion). Half the heads are
// before the cut-off; of every six heads one has two zero lines, one has lines of 1.50
// and -1.50, the rest a line of 1.50 and a zero one.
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
          "INSERT INTO line SELECT FInterID, 1, tsql_convert('decimal(18,2)', CASE WHEN FInterID % 6 = 0 THEN '0.00' "
          "ELSE '1.50' END) FROM head;"
          "INSERT INTO line SELECT FInterID, 2, tsql_convert('decimal(18,2)', CASE WHEN FInterID % 6 = 4 THEN '-1.50' "
          "ELSE '0.00' END) FROM head;"
          "CREATE INDEX \"line.ix_inter\" ON line (FInterID);"
          "COMMIT;";
    Check(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QString FreshCopy(const QTemporaryDir& folder, const QString& original, const QString& name)
{
    const QString path = folder.path() + u'/' + name;
    QFile::remove(path);
    QFile::copy(original, path);
    return path;
}

struct Side
{
    const char* name;
    std::vector<double> seconds;
    qint64 deleted = -1;
};

void ThroughEngine(const QString& path, Side& side)
{
    FileCatalog catalog;
    catalog.path = path;
    sqlsrv::Engine engine(catalog, u"Bench"_s);
    const auto start = std::chrono::steady_clock::now();
    const auto statements = sqlsrv::ParseBatch(QString::fromLatin1(SettlementDelete));
    const auto results = engine.execute(statements.first(), {});
    side.seconds.push_back(Seconds(start));
    const auto errors = engine.takeErrors();
    if (!errors.isEmpty()) {
        std::cerr << errors.first().what() << '\n';
        std::exit(1);
    }
    side.deleted = results.first().rowsAffected;
}

void BySqlite(const QString& path, const char* sql, Side& side)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.toUtf8().constData(), &db), db);
    sqlsrv::RegisterFunctions(db); // the columns' collation and the exact sum
    const auto start = std::chrono::steady_clock::now();
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
    side.seconds.push_back(Seconds(start));
    side.deleted = sqlite3_changes(db);
    sqlite3_close(db);
}

void Report(const Side& side, const Side& engine)
{
    std::printf("%-40s %s ms, deleted %lld", side.name, figures::Describe(side.seconds, 1000, 0).c_str(),
                static_cast<long long>(side.deleted));
    if (&side != &engine)
        std::printf(", engine / this %.2f", figures::Median(engine.seconds) / figures::Median(side.seconds));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir folder(QDir::tempPath() + u"/mirovane-settle-XXXXXX"_s);
    const QString original = folder.path() + u"/original.mdf"_s;
    Generate(original);
    Side engine{"engine (the system's statement)", {}};
    Side sameShape{"same shape by hand", {}};
    Side shortest{"shortest equivalent by hand", {}};
    Side notExists{"NOT EXISTS (not equivalent)", {}};
    for (int round = 0; round < rounds; ++round) {
        ThroughEngine(FreshCopy(folder, original, u"engine.mdf"_s), engine);
        BySqlite(FreshCopy(folder, original, u"hand.db"_s), SameShapeDelete, sameShape);
        BySqlite(FreshCopy(folder, original, u"hand.db"_s), ShortestDelete, shortest);
        BySqlite(FreshCopy(folder, original, u"hand.db"_s), NotExistsDelete, notExists);
    }
    for (const Side* side : {&engine, &sameShape, &shortest, &notExists})
        Report(*side, engine);
    return 0;
}
