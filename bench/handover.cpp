// The cost of handing a result's values to ADO: the same 300,000 rows read through the
// engine as a decimal(20,2) column (each value a Decimal), a money column (Currency), a
// float column (Double) and an int column, from one database file. The reads alternate by
// round, so that load on the machine falls on every kind alike; each kind's median is
// printed with its spread (min..max) and the ratio of its median to the int column's.
// Usage: bench_handover [rounds] (default 7).
#include "GeneratedDatabase.h"
#include "Spread.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 300000;

// Whole numbers, and amounts with cents and with four places, in the engine's stored form.
void Generate(const QString& path)
{
    GenerateDatabase(path, u"create table t (i int, d decimal(20,2), m money, f float)"_s,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Rows)
                         + ") INSERT INTO t SELECT i, tsql_convert('decimal(20,2)', printf('%d.%02d', i * 7919, i % 100)),"
                           " tsql_convert('money', printf('%d.%04d', i * 31, i % 10000)), i * 1.25 FROM n;");
}

double Read(sqlsrv::Engine& engine, const QString& column)
{
    const auto start = std::chrono::steady_clock::now();
    const auto statements = sqlsrv::ParseBatch(u"select "_s + column + u" from t"_s);
    const QList<ado::Result> results = engine.execute(statements.first(), {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (results.isEmpty() || results.first().rowSet.rows.size() != Rows) {
        std::cerr << "unexpected result for " << column.toStdString() << '\n';
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    QTemporaryDir folder;
    const QString path = folder.path() + u"/handover.mdf"_s;
    Generate(path);
    FileCatalog catalog;
    catalog.path = path;
    sqlsrv::Engine engine(catalog, u"Bench"_s);

    const QString columns[] = {u"i"_s, u"f"_s, u"d"_s, u"m"_s};
    const char* names[] = {"int", "float (Double)", "decimal(20,2) (Decimal)", "money (Currency)"};
    std::vector<double> times[4];
    Read(engine, u"d"_s); // warm the file cache
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 4; ++k)
            times[(k + round) % 4].push_back(Read(engine, columns[(k + round) % 4]));

    std::cout << Rows << " rows, " << rounds << " rounds; ms median (min..max), ratio to int\n";
    const double base = figures::Median(times[0]);
    for (int k = 0; k < 4; ++k)
        std::cout << "  " << names[k] << ": " << figures::Describe(times[k], 1000, 1) << "  x"
                  << figures::Median(times[k]) / base << '\n';
    return 0;
}
