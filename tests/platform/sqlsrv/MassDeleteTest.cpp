// A DELETE that takes most rows of a large table empties the table whole and puts back the
// rows that stay: each case runs on two tables of the same rows, one taking that way and one
// that a trigger (on insert) keeps on the row-by-row delete, and both must end alike: the
// same rows (and rowids) left, the same count, the same error. A failure or a killed process
// after the table was emptied leaves every row.
#include "TsqlFixture.h"
#include "sqlsrv/Durable.h"
#include "sqlsrv/Functions.h"

#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// The step taken only once the table has been emptied.
constexpr const char* Refill = "refill";

class MassDeleteTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        TsqlTest::SetUp();
        SetFaultHook([this](const char* step, pid_t) {
            if (std::strcmp(step, Refill) != 0)
                return 0;
            ++emptied;
            return failWith;
        });
    }
    void TearDown() override { SetFaultHook(nullptr); }

    // 30,000 rows in `a` and the same in `b`, whose trigger on insert keeps its deletes
    // row by row. k counts from 1; v is NULL on every ninth row; s is k as text, but 'x' on
    // the row k = 25000.
    void makeTables(const QString& key = u"id int identity(1, 1)"_s)
    {
        run(u"create table d (n int)\n"
            "insert d values (0) insert d values (1) insert d values (2) insert d values (3) insert d values (4)\n"
            "insert d values (5) insert d values (6) insert d values (7) insert d values (8) insert d values (9)"_s);
        for (const QString& table : {u"a"_s, u"b"_s}) {
            run(u"create table %1 (%2, k int not null, v int null, s varchar(10) null)\n"
                "insert %1 (k, v, s) select n, case when n %% 9 = 0 then null else n %% 10 end,\n"
                "  case when n = 25000 then 'x' else convert(varchar(10), n) end\n"
                "from (select 1 + d1.n + 10 * d2.n + 100 * d3.n + 1000 * d4.n + 10000 * d5.n as n\n"
                "      from d d1, d d2, d d3, d d4, d d5 where d5.n < 3) r order by n"_s.arg(table, key)
                    .replace(u"%%"_s, u"%"_s));
        }
        run(u"create trigger b_inserted on b for insert as select 1"_s);
    }

    // A table's rows as they stand, rowid first (straight from its file).
    QStringList fileRows(const QString& table)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(catalog->hostDataFile(u"AIS2026"_s).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        RegisterFunctions(db);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, ("SELECT rowid, * FROM " + table.toStdString() + " ORDER BY rowid").c_str(), -1, &query, nullptr);
        QStringList rows;
        while (query && sqlite3_step(query) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(query); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, i));
                values.append(text ? QString::fromUtf8(text) : u"NULL"_s);
            }
            rows.append(values.join(u'|'));
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
        return rows;
    }

    struct Outcome
    {
        int error = 0;
        QString count; // @@ROWCOUNT after the delete
        QStringList rows;
    };
    // Runs a delete written for `t` on the table given; `b` takes the row-by-row delete.
    Outcome deleteFrom(const QString& table, const QString& statement)
    {
        Outcome outcome;
        QString batch = statement;
        batch.replace(u"{t}"_s, table);
        try {
            outcome.count = rows(batch + u"\nselect @@rowcount"_s).value(0);
        } catch (const SqlError& error) {
            outcome.error = error.number();
        }
        outcome.rows = fileRows(table);
        return outcome;
    }

    int emptied = 0;  // times a table was emptied
    int failWith = 0; // the errno the refill step fails with
};

TEST_F(MassDeleteTest, EndsAsTheRowByRowDeleteDoes)
{
    struct Case
    {
        QString statement;
        bool emptiesWhole; // most rows go: a is emptied whole
        int error;
    };
    const Case cases[] = {
        {u"delete from {t} where k % 10 <> 0"_s, true, 0},
        // a NULL condition keeps the row: every ninth row stays
        {u"delete {t} where v >= 0"_s, true, 0},
        {u"delete x from {t} x where x.k % 10 <> 0"_s, true, 0},
        // a condition with a sub-select: row by row
        {u"delete from {t} where k > (select min(k) from {t}) + 1000"_s, false, 0},
        {u"delete x from {t} x join d on d.n = x.k % 10 where d.n > 0"_s, false, 0},
        // few rows go: row by row
        {u"delete from {t} where k < 100"_s, false, 0},
        {u"delete from {t} where v is null"_s, false, 0},
        {u"delete from {t} where k % 3 = 0"_s, false, 0},
        // a condition that fails on one row fails the statement and leaves every row
        {u"delete from {t} where convert(int, s) > 0"_s, false, 245},
        {u"delete from {t} where k * 100000 > 0"_s, false, 8115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        makeTables();
        const QStringList before = fileRows(u"a"_s);
        emptied = 0;
        const Outcome mass = deleteFrom(u"a"_s, c.statement);
        EXPECT_EQ(emptied, c.emptiesWhole ? 1 : 0);
        emptied = 0;
        const Outcome rowByRow = deleteFrom(u"b"_s, c.statement);
        EXPECT_EQ(emptied, 0);
        EXPECT_EQ(mass.error, c.error);
        EXPECT_EQ(mass.error, rowByRow.error);
        EXPECT_EQ(mass.count, rowByRow.count);
        EXPECT_EQ(mass.rows, rowByRow.rows);
        if (c.error != 0)
            EXPECT_EQ(mass.rows, before);
        else
            EXPECT_LT(mass.rows.size(), before.size());
        run(u"drop table a drop table b drop table d"_s);
    }
}

TEST_F(MassDeleteTest, KeepsRowidsOfATableWithoutIdentityAndTheNumberingOfOneWith)
{
    makeTables(u"c char(1) null"_s);
    deleteFrom(u"a"_s, u"delete from {t} where k % 100 <> 0"_s);
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(fileRows(u"a"_s), deleteFrom(u"b"_s, u"delete from {t} where k % 100 <> 0"_s).rows);
    run(u"drop table a drop table b drop table d"_s);

    // The last rows go too: the numbering goes on from the last value given, not the largest left.
    makeTables();
    emptied = 0;
    const QString statement = u"delete from {t} where k > 10\ninsert {t} (k) values (-1)\nselect id from {t} where k = -1"_s;
    EXPECT_EQ(rows(QString(statement).replace(u"{t}"_s, u"a"_s)), QStringList{u"30001"_s});
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(rows(QString(statement).replace(u"{t}"_s, u"b"_s)), QStringList{u"30001"_s});
    EXPECT_EQ(fileRows(u"a"_s), fileRows(u"b"_s));
}

TEST_F(MassDeleteTest, RollsBackWithItsTransaction)
{
    makeTables();
    const QStringList before = fileRows(u"a"_s);
    EXPECT_EQ(rows(u"begin tran\ndelete from a where k > 5\nselect count(*) from a"_s), QStringList{u"5"_s});
    EXPECT_EQ(emptied, 1);
    run(u"rollback tran"_s);
    EXPECT_EQ(fileRows(u"a"_s), before);
}

// A trigger on delete sees every row go; switched off, it sees none, and the table may be
// emptied whole.
TEST_F(MassDeleteTest, ATriggerSeesEveryRowGoUnlessSwitchedOff)
{
    makeTables();
    run(u"create table gone (n int)\n"
        "create trigger a_deleted on a for delete as insert gone select k from deleted"_s);
    EXPECT_EQ(rows(u"delete from a where k > 29990\nselect count(*) from gone"_s), QStringList{u"10"_s});
    EXPECT_EQ(rows(u"delete from a where k > 20000\nselect count(*) from gone"_s), QStringList{u"10000"_s});
    EXPECT_EQ(emptied, 0);
    run(u"alter table a disable trigger a_deleted"_s);
    EXPECT_EQ(rows(u"delete from a where k > 5\nselect @@rowcount, count(*) from gone"_s), QStringList{u"19995|10000"_s});
    EXPECT_EQ(emptied, 1);
    run(u"alter table a enable trigger a_deleted\ndelete from a where k > 4"_s);
    EXPECT_EQ(rows(u"select count(*) from gone"_s), QStringList{u"10001"_s});
}

TEST_F(MassDeleteTest, AFailureAfterTheTableWasEmptiedLeavesEveryRow)
{
    makeTables();
    const QStringList before = fileRows(u"a"_s);
    failWith = EIO;
    EXPECT_EQ(errorOf(u"delete from a where k > 5"_s), 823);
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(fileRows(u"a"_s), before);
    failWith = 0;
    EXPECT_EQ(rows(u"delete from a where k > 5\nselect @@rowcount"_s), QStringList{u"29995"_s});
    EXPECT_EQ(fileRows(u"a"_s), before.mid(0, 5));
}

TEST_F(MassDeleteTest, AProcessKilledAfterTheTableWasEmptiedLeavesEveryRow)
{
    makeTables();
    const QStringList before = fileRows(u"a"_s);
    engine.reset(); // the child's connection is the only one while it runs
    const pid_t child = ::fork();
    if (child == 0) {
        SetFaultHook([](const char* step, pid_t) {
            if (std::strcmp(step, Refill) == 0)
                ::raise(SIGKILL);
            return 0;
        });
        Engine killed(*catalog, u"AIS2026"_s);
        BatchReader reader(u"delete from a where k > 5"_s);
        killed.execute(*reader.next(), {});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
    EXPECT_EQ(rows(u"select count(*) from a"_s), QStringList{u"30000"_s});
    EXPECT_EQ(fileRows(u"a"_s), before);
}

} // namespace
} // namespace sqlsrv::testing
