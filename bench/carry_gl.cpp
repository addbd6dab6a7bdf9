// The general-ledger carry script (Carry_GL_t.sql) on the large sample set, each statement
// timed: the step of the carry-forward that deletes the old periods' balances and vouchers.
// The set's data file is copied once and given the new period's opening balances and marks
// as the balance carry leaves them ("<file>.gl"); every round runs the script on a fresh
// copy of that file.
//
//   bench_carry_gl <data file of the large set, e.g. <home>/servers/VM/BIG_CARRY.mdf> [rounds]
#include "FileCatalog.h"
#include "Spread.h"
#include "sqlsrv/Engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Timing
{
    QString text;
    std::vector<double> seconds;
    qint64 rows = 0;
};

// Runs a batch statement by statement; with `timings`, each statement is timed.
void RunBatch(sqlsrv::Engine& engine, const QString& text, QList<Timing>* timings = nullptr)
{
    sqlsrv::BatchReader reader(text);
    int index = 0;
    while (const std::optional<sqlsrv::Statement> statement = reader.next()) {
        const auto start = std::chrono::steady_clock::now();
        const QList<ado::Result> results = engine.execute(*statement, {});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (const QList<sqlsrv::SqlError> errors = engine.takeErrors(); !errors.isEmpty()) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(errors.first().message()), qPrintable(statement->text));
            std::exit(1);
        }
        if (!timings)
            continue;
        if (timings->size() <= index)
            timings->append({statement->text.simplified(), {}});
        qint64 rows = 0;
        for (const ado::Result& result : results)
            rows += std::max<qint64>(0, result.rowsAffected);
        (*timings)[index].rows = rows;
        (*timings)[index++].seconds.push_back(seconds);
    }
}

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    return QString::fromUtf8(file.readAll());
}

// The opening balances of the new year's first period and the marks, as the carry writes them.
const QString Opening = uR"(
delete from t_SystemProfile where FCategory = 'Ambervale' and FKey in ('Year', 'Period')
insert into t_SystemProfile (FCategory, FKey, FValue, FDescription) values ('Ambervale', 'Year', '2027', '')
insert into t_SystemProfile (FCategory, FKey, FValue, FDescription) values ('Ambervale', 'Period', '1', '')
insert into t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginBalanceFor, FDebitFor, FCreditFor,
  FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance)
select 2027, 1, FAccountID, FDetailID, FCurrencyID, FEndBalanceFor, 0, 0, 0, 0, FEndBalanceFor, FEndBalance, 0, 0, 0, 0,
  FEndBalance from t_Balance where FYear = 2026 and FPeriod = 12
insert into t_QuantityBalance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginQty, FDebitQty, FCreditQty,
  FYtdDebitQty, FYtdCreditQty, FEndQty)
select 2027, 1, FAccountID, FDetailID, FCurrencyID, FEndQty, 0, 0, 0, 0, FEndQty from t_QuantityBalance
where FYear = 2026 and FPeriod = 12
insert into t_ProfitAndLoss (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FAmountFor, FYtdAmountFor, FAmount,
  FYtdAmount)
select 2027, 1, FAccountID, FDetailID, FCurrencyID, 0, 0, 0, 0 from t_ProfitAndLoss where FYear = 2026 and FPeriod = 12
)"_s;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_carry_gl <data file of the large set> [rounds]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString prepared = source + u".gl"_s;
    const QString work = source + u".gl-run"_s;
    FileCatalog catalog;
    if (!QFile::exists(prepared)) {
        QFile::remove(work);
        if (!QFile::copy(source, work))
            return 1;
        catalog.path = work;
        {
            sqlsrv::Engine engine(catalog, u"BIG"_s);
            RunBatch(engine, Opening);
        }
        QFile::rename(work, prepared);
    }
    const QString script = ReadText(QStringLiteral(MIROVANE_SQL_DIR "/Carry_GL_t.sql"));
    QList<Timing> timings;
    std::vector<double> totals;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(work);
        if (!QFile::copy(prepared, work))
            return 1;
        catalog.path = work;
        sqlsrv::Engine engine(catalog, u"BIG"_s);
        const auto start = std::chrono::steady_clock::now();
        for (const QString& batch : script.split(QRegularExpression(u"^go\\s*$"_s, QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)))
            if (!batch.trimmed().isEmpty())
                RunBatch(engine, batch, &timings);
        totals.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    QFile::remove(work);
    std::printf("Carry_GL_t.sql: %s s over %d round(s)\n", figures::Describe(totals, 1, 3).c_str(), rounds);
    for (const Timing& t : timings)
        std::printf("%s ms %8lld rows  %s\n", figures::Describe(t.seconds, 1000, 0).c_str(), static_cast<long long>(t.rows),
                    qPrintable(t.text.left(110)));
    return 0;
}
