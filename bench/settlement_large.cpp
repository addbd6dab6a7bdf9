// The bill settlement as the system runs it, on a set made by `sampleset --large`: the real
// CBillSettle::SettleBills on a fresh copy of the server's folder, through a provider that
// hands each batch to the embedded server statement by statement and times each one. Prints
// the statements in the order they ran, each with its time, its share of the whole and the
// rows it changed, so that the engine's costliest compiled forms can be read and compared
// with SQLite by hand.
//
//   bench_settlement_large [--password P] <product home holding the set> <database> [rounds] [hand.sql]
//
// With a file of statements written for SQLite by hand (one a line; "--" lines are
// comments), each round also runs them in order on a fresh copy of the set, interleaved
// with the engine's round, and prints each one's time and the rows it changed beside the
// engine's statements.
//
// The product home is the MIROVANE_HOME that `sampleset --large` ran with, whose login sa has
// the password "Sample-2026"; a set that `bench_carry --home` made has "Bench-2026", given
// with --password. The first run keeps the set's data file as it is beside it
// ("<file>.pristine"); every round starts from that copy, and the file is that copy again at
// the end. The set is settled for the first period of the next year, as the carry-forward
// marks it.
#include "ado/ado.h"
#include "Spread.h"
#include "carry/CBillSettle.h"
#include "sqlsrv/Engine.h"
#include "sqlsrv/Functions.h"
#include "sqlsrv/SqlOleDb.h"
#include "win32/Win32.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QHash>
#include <QTextStream>
#include <sqlite3.h>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Timing
{
    QString text;
    std::vector<double> seconds;
    qint64 rows = 0;
};

QList<Timing> timings;

// The embedded server's session, each batch split into its statements, each timed.
class TimedSession : public ado::Session
{
public:
    explicit TimedSession(std::unique_ptr<ado::Session> inner) : m_inner(std::move(inner)) {}
    QList<ado::Result> Execute(const QString& text, const QList<ado::Parameter>& parameters, int timeout) override
    {
        QList<ado::Result> results;
        for (const sqlsrv::Statement& statement : sqlsrv::ParseBatch(text)) {
            const auto start = std::chrono::steady_clock::now();
            const QList<ado::Result> done = m_inner->Execute(statement.text, parameters, timeout);
            qint64 rows = 0;
            for (const ado::Result& result : done)
                rows += std::max<qint64>(0, result.rowsAffected);
            Record(statement.text, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), rows);
            results += done;
        }
        return results;
    }
    QList<ado::Result> ExecuteProcedure(const QString& name, const QList<ado::Parameter>& parameters, int timeout) override
    {
        return m_inner->ExecuteProcedure(name, parameters, timeout);
    }
    void BeginTrans() override { m_inner->BeginTrans(); }
    void CommitTrans() override { m_inner->CommitTrans(); }
    void RollbackTrans() override { m_inner->RollbackTrans(); }
    QString currentDatabase() const override { return m_inner->currentDatabase(); }
    void setCurrentDatabase(const QString& name) override { m_inner->setCurrentDatabase(name); }

private:
    // A statement run again in a later round is the same entry, by its place in the run.
    static void Record(const QString& text, double seconds, qint64 rows)
    {
        static int next = 0;
        static QString firstText;
        if (next > 0 && text == firstText)
            next = 0;
        if (next == 0)
            firstText = text;
        if (next == timings.size())
            timings.append({text, {}});
        timings[next].rows = rows;
        timings[next++].seconds.push_back(seconds);
    }
    std::unique_ptr<ado::Session> m_inner;
};

// The carry-forward's marks of the new period that the settlement reads.
void MarkSettleDate(const QString& connect)
{
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(connect, QString(), QString(), ado::adOptionUnspecified);
    const QString year = QString::number(QDate::currentDate().year() + 1);
    const QString insert = u"insert into t_Systemprofile (FCategory, FKey, FValue, FDescription) values ('Ambervale', "_s;
    connection->Execute(u"delete from t_SystemProfile where FCategory = 'Ambervale'\n"_s + insert + u"'Year', "_s + year
                        + u", '')\n"_s + insert + u"'Period', 1, '')\n"_s + insert + u"'YearPeriod', '"_s + year
                        + u"-01', '')\n"_s + insert + u"'Date', '"_s + year + u"-01-01', '')"_s);
}

// The hand-written statements, each timed, on a fresh copy of the set.
void ByHand(const QString& pristine, const QString& copy, QList<Timing>& hand)
{
    QFile::remove(copy);
    if (!QFile::copy(pristine, copy))
        std::exit(1);
    sqlite3* db = nullptr;
    sqlite3_open(copy.toUtf8().constData(), &db);
    sqlsrv::RegisterFunctions(db); // the columns' collation and the exact arithmetic
    for (Timing& t : hand) {
        const auto start = std::chrono::steady_clock::now();
        if (sqlite3_exec(db, t.text.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(db), qPrintable(t.text));
            std::exit(1);
        }
        t.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        t.rows = sqlite3_changes64(db);
    }
    sqlite3_close(db);
    QFile::remove(copy);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString password = u"Sample-2026"_s;
    if (argc > 2 && std::strcmp(argv[1], "--password") == 0) {
        password = QString::fromLocal8Bit(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_settlement_large [--password P] <product home> <database> [rounds] [hand.sql]\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString database = QString::fromLocal8Bit(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    QList<Timing> hand;
    if (argc > 4) {
        QFile file(QString::fromLocal8Bit(argv[4]));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QTextStream lines(&file);
        while (!lines.atEnd())
            if (const QString line = lines.readLine().trimmed(); !line.isEmpty() && !line.startsWith(u"--"_s))
                hand.append({line, {}});
    }
    sqlsrv::RegisterProvider();
    ado::RegisterProvider(u"Timed"_s, [](const ado::ConnectProperties& properties) -> std::unique_ptr<ado::Session> {
        ado::ConnectProperties inner = properties;
        inner.entries.insert(u"provider"_s, QString::fromLatin1(sqlsrv::ProviderName));
        return std::make_unique<TimedSession>(ado::OpenSession(inner));
    });
    QDirIterator files(home + u"/servers"_s, {database + u".mdf"_s}, QDir::Files, QDirIterator::Subdirectories);
    if (!files.hasNext())
        return 1;
    const QString dataFile = files.next();
    const QString pristine = dataFile + u".pristine"_s;
    if (!QFile::exists(pristine) && !QFile::copy(dataFile, pristine))
        return 1;
    qputenv("MIROVANE_HOME", home.toUtf8());
    std::vector<double> totals;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(dataFile);
        if (!QFile::copy(pristine, dataFile))
            return 1;
        const QString connect = u"Provider=Timed;User ID=sa;Password="_s + password + u";Server=(local);database="_s + database;
        MarkSettleDate(QString(connect).replace(u"Provider=Timed"_s, u"Provider=SQLOLEDB.1"_s));
        const auto start = std::chrono::steady_clock::now();
        CBillSettle().SettleBills(connect);
        totals.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!hand.isEmpty())
            ByHand(pristine, dataFile + u".hand"_s, hand);
    }
    // The set is left as it was made, so that a carry of the same home settles it anew.
    QFile::remove(dataFile);
    if (!QFile::copy(pristine, dataFile))
        return 1;
    const double total = figures::Median(totals);
    std::printf("settlement: %s ms over %d round(s), %lld statements\n", figures::Describe(totals, 1000, 0).c_str(), rounds,
                static_cast<long long>(timings.size()));
    for (const Timing& t : timings) {
        std::printf("%s ms %4.1f%% %8lld rows  %s\n", figures::Describe(t.seconds, 1000, 0).c_str(),
                    100 * figures::Median(t.seconds) / total, static_cast<long long>(t.rows), qPrintable(t.text.simplified()));
    }
    std::vector<double> handTotals(rounds, 0.0);
    for (const Timing& t : hand)
        for (int round = 0; round < rounds; ++round)
            handTotals[round] += t.seconds.at(round);
    if (!hand.isEmpty())
        std::printf("by hand: %s ms; settlement / by hand %.2f\n", figures::Describe(handTotals, 1000, 0).c_str(),
                    total / figures::Median(handTotals));
    for (const Timing& t : hand) {
        std::printf("%s ms %8lld rows  %s\n", figures::Describe(t.seconds, 1000, 0).c_str(), static_cast<long long>(t.rows),
                    qPrintable(t.text));
    }
    return 0;
}
