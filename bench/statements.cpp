// The engine's cost per statement, per join and per aggregate against SQLite doing the same
// work on identical copies of one generated database:
//   inserts   100,000 (or as many as asked) single-row INSERTs in one script and one
//             transaction; SQLite runs the same script the way its shell does (each
//             statement prepared and stepped);
//   update    UPDATE a SET v = b.w FROM a JOIN b over 1,000,000 rows; SQLite runs its own
//             UPDATE ... FROM;
//   groupby   a sum of exact amounts per account over 3,000,000 rows; SQLite sums with the
//             server's exact sum (its own would read the amounts as floating point);
//   typed     over 1,000,000 rows, an exact column compared with an exact literal (its
//             index serves it) and integer columns added in a filter; SQLite runs the same
//             query written for it.
// Both sides open the file with SQLite's defaults (rollback journal, synchronous FULL), so
// each commit costs the same fsyncs. Runs alternate engine and SQLite on fresh copies and
// print each side's median with its spread (min..max), the ratio of the medians and, for
// the inserts, how much the process grew while the engine ran the script.
// Usage: bench_statements [rounds] [inserts|update|groupby|typed] [number of inserts] (default
// 5 rounds of every case, 100,000 inserts).
#include "Spread.h"
#include "FileCatalog.h"
#include "GeneratedDatabase.h"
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
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int JoinRows = 1000000;
constexpr int BalanceRows = 3000000;
constexpr int TypedRows = 1000000;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of this process now, in MiB.
double ResidentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * 4096 / (1024 * 1024);
}

// A balance table of `rows` rows: accounts, periods and exact amounts, with `more` definitions.
void GenerateBalances(const QString& path, int rows, const QString& more)
{
    GenerateDatabase(path, u"create table bal (acct int not null, period int not null, amount decimal(18,2))"_s + more,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
                         + ") INSERT INTO bal SELECT i % 5000, i % 12, "
                           "tsql_convert('decimal(18,2)', printf('%d.%02d', i % 7919, i % 100)) FROM n;");
}

struct Case
{
    std::string name;
    QString tsql;       // the engine's batch
    std::string sqlite; // SQLite's own script for the same work
};

struct Sides
{
    std::vector<double> engine, sqlite;
    double grownMiB = 0;
};

QString FreshCopy(const QTemporaryDir& folder, const QString& original, const QString& name)
{
    const QString path = folder.path() + u'/' + name;
    QFile::remove(path);
    QFile::copy(original, path);
    return path;
}

double ThroughEngine(const QString& path, const QString& batch, double& grownMiB)
{
    FileCatalog catalog;
    catalog.path = path;
    sqlsrv::Engine engine(catalog, u"Bench"_s);
    const double before = ResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    {
        sqlsrv::BatchReader reader(batch);
        while (const auto statement = reader.next())
            engine.execute(*statement, {});
        grownMiB = std::max(grownMiB, ResidentMiB() - before);
    }
    const double seconds = Seconds(start);
    const auto errors = engine.takeErrors();
    if (!errors.isEmpty()) {
        std::cerr << errors.first().what() << '\n';
        std::exit(1);
    }
    return seconds;
}

double BySqlite(const QString& path, const std::string& script)
{
    sqlite3* db = nullptr;
    CheckSqlite(sqlite3_open(path.toUtf8().constData(), &db), db);
    sqlsrv::RegisterFunctions(db); // the columns' collation and the exact sum
    const auto start = std::chrono::steady_clock::now();
    CheckSqlite(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), db);
    const double seconds = Seconds(start);
    sqlite3_close(db);
    return seconds;
}

void Report(const std::string& name, const Sides& sides)
{
    std::cout << name << ": engine " << figures::Describe(sides.engine, 1000, 0) << " ms, SQLite "
              << figures::Describe(sides.sqlite, 1000, 0) << " ms, ratio "
              << figures::Median(sides.engine) / figures::Median(sides.sqlite);
    if (sides.grownMiB > 0)
        std::cout << ", engine grew " << sides.grownMiB << " MiB";
    std::cout << std::endl;
}

void Run(const Case& c, const QTemporaryDir& folder, const QString& original, int rounds)
{
    Sides sides;
    for (int round = 0; round < rounds; ++round) {
        double grown = 0;
        sides.engine.push_back(ThroughEngine(FreshCopy(folder, original, u"engine.mdf"_s), c.tsql, grown));
        sides.grownMiB = std::max(sides.grownMiB, grown);
        sides.sqlite.push_back(BySqlite(FreshCopy(folder, original, u"sqlite.db"_s), c.sqlite));
    }
    Report(c.name, sides);
}

Case InsertCase(int inserts)
{
    QString tsql = u"BEGIN TRANSACTION\n"_s;
    std::string sqlite = "BEGIN;\n";
    for (int i = 1; i <= inserts; ++i) {
        const std::string row = "INSERT INTO t (id, name, amount) VALUES (" + std::to_string(i) + ", 'N" + std::to_string(i)
                                + "', " + std::to_string(i % 1000) + ")";
        tsql += QString::fromStdString(row) + u'\n';
        sqlite += row + ";\n";
    }
    tsql += u"COMMIT TRANSACTION\n"_s;
    sqlite += "COMMIT;\n";
    return {std::to_string(inserts) + " single-row INSERTs", tsql, sqlite};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* name) { return only.empty() || only == name; };
    QTemporaryDir folder(QDir::tempPath() + u"/mirovane-statements-XXXXXX"_s);

    if (wanted("inserts")) {
        const QString inserts = folder.path() + u"/inserts.mdf"_s;
        GenerateDatabase(inserts, u"create table t (id int not null primary key, name varchar(50), amount int)"_s, {});
        Run(InsertCase(argc > 3 ? std::max(1, std::atoi(argv[3])) : 100000), folder, inserts, rounds);
    }
    if (wanted("update")) {
        const QString join = folder.path() + u"/join.mdf"_s;
        const std::string n = std::to_string(JoinRows);
        GenerateDatabase(join,
                         u"create table a (id int not null primary key, v int)\n"
                         "create table b (id int not null primary key, w int)"_s,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n
                             + ") INSERT INTO a SELECT i, 0 FROM n;"
                               "INSERT INTO b SELECT id, id % 977 FROM a;");
        Run({"UPDATE ... FROM over 1,000,000 rows", u"UPDATE a SET v = b.w FROM a JOIN b ON a.id = b.id"_s,
             "UPDATE a SET v = b.w FROM b WHERE a.id = b.id;"},
            folder, join, rounds);
    }
    if (wanted("groupby")) {
        const QString balances = folder.path() + u"/balances.mdf"_s;
        GenerateBalances(balances, BalanceRows, {});
        Run({"GROUP BY over 3,000,000 rows", u"SELECT acct, sum(amount) FROM bal GROUP BY acct"_s,
             "SELECT acct, tsql_sum(amount) FROM bal GROUP BY acct;"},
            folder, balances, rounds);
    }
    if (wanted("typed")) {
        const QString typed = folder.path() + u"/typed.mdf"_s;
        GenerateBalances(typed, TypedRows, u"\ncreate index bal_amount on bal (amount)"_s);
        Run({"exact column = exact literal, 1,000,000 rows", u"SELECT count(*) FROM bal WHERE amount = 1234.50"_s,
             "SELECT count(*) FROM bal WHERE amount = tsql_convert('decimal(18,2)', '1234.50');"},
            folder, typed, rounds);
        Run({"int + int in a filter, 1,000,000 rows", u"SELECT count(*) FROM bal WHERE acct + period > 4000"_s,
             "SELECT count(*) FROM bal WHERE acct + period > 4000;"},
            folder, typed, rounds);
    }
    return 0;
}
