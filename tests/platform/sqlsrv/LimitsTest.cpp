// The front end's limits: long expressions run, nesting deeper than SQL Server allows fails
// with SQL Server's error (never a crash), and the SQL handed to SQLite never forms a
// comment or joins two tokens. No text a statement makes outgrows its type, and a statement
// that finds no memory fails alone.
#include "TsqlFixture.h"
#include "sqlsrv/Splitter.h"

#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

using LimitsTest = TsqlTest;

QString Repeated(const QString& part, int count, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString(part).replace(u"{i}"_s, QString::number(i)));
    return parts.join(separator);
}

TEST_F(LimitsTest, LongExpressionsRun)
{
    run(u"create table t (a int, b varchar(10))\ninsert t values (7, 'x')"_s);
    const std::pair<QString, QString> cases[] = {
        {u"select "_s + Repeated(u"1"_s, 600, u" + "_s), u"600"_s},
        {u"select "_s + Repeated(u"a"_s, 600, u" + "_s) + u" from t"_s, u"4200"_s},
        {u"select count(*) from t where "_s + Repeated(u"a = {i}"_s, 600, u" or "_s), u"1"_s},
        {u"select count(*) from t where "_s + Repeated(u"a <> {i}0000"_s, 600, u" and "_s), u"1"_s},
        {u"select "_s + Repeated(u"b"_s, 300, u" + "_s) + u" from t"_s, QString(300, u'x')},
        {u"select "_s + Repeated(u"(1"_s, 25, u" + "_s) + QString(25, u')'), u"25"_s},
        // Table sources nested as deep as SQLite's parser takes them.
        {u"select count(*) from "_s + QString(30, u'(') + u"t"_s + QString(30, u')'), u"1"_s},
        {u"select x from "_s + Repeated(u"(select x from "_s, 12, QString()) + u"(select a as x from t) d"_s
             + Repeated(u") d"_s, 12, QString()),
         u"7"_s},
    };
    for (const auto& [sql, value] : cases) {
        try {
            EXPECT_EQ(rows(sql), QStringList{value}) << sql.left(80).toStdString();
        } catch (const SqlError& error) {
            ADD_FAILURE() << sql.left(80).toStdString() << ": " << error.what();
        }
    }
}

// A statement's cost grows with its number of conversions and range checks, not with its
// square: four times as many cost about four times as long (timed as the best of three, and
// allowing for a loaded machine, where a cost by their square would be sixteen times).
TEST_F(LimitsTest, ManyConversionsInOneStatementCostByTheirNumber)
{
    run(u"create table n (a int)\ninsert n values (1), (2), (3), (4), (5), (6)"_s);
    const auto bestOfThree = [this](int conversions) {
        const QString sql = u"select sum("_s + Repeated(u"len(convert(varchar(10), x.a + {i}))"_s, conversions, u" + "_s)
                            + u") from n x, n y, n z"_s;
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_EQ(rows(sql).size(), 1);
            best = std::min(best, timer.nsecsElapsed());
        }
        return best;
    };
    const qint64 few = bestOfThree(500);
    const qint64 many = bestOfThree(2000);
    EXPECT_LT(many, 10 * few) << few << " ns for 500, " << many << " ns for 2000";
}

// More SELECTs than SQLite joins in one compound run, their operators read left to right.
TEST_F(LimitsTest, LongCompoundsRun)
{
    run(u"create table r (id int identity, v int, d decimal(8, 2))"_s);
    const std::pair<QString, QString> cases[] = {
        {u"select count(*), sum(x), count(distinct x) from ("_s + Repeated(u"select {i} as x"_s, 1000, u" union all "_s)
             + u") u"_s,
         u"1000|499500|1000"_s},
        {u"select count(*) from ("_s + Repeated(u"select 1 as x"_s, 1200, u" union all "_s) + u" union select 1) u"_s, u"1"_s},
        {u"select count(*) from ("_s + Repeated(u"select 1 as x"_s, 1200, u" union "_s) + u" union all select 1) u"_s, u"2"_s},
        {u"select count(*) from ("_s + Repeated(u"select {i} as x"_s, 1200, u" union all "_s) + u" except select 7) u"_s,
         u"1199"_s},
        {u"insert r (v, d) "_s + Repeated(u"select {i}, {i}.5"_s, 2000, u" union all "_s)
             + u"\nselect count(*), max(id), sum(v), sum(d) from r"_s,
         u"2000|2000|1999000|2000000"_s},
        {u"select count(*) from ("_s + Repeated(u"select 3 as x"_s, 600, u" union all "_s) + u" union select 3.0) u"_s, u"1"_s},
        {u"select top 1 x from ("_s + Repeated(u"select {i} as x"_s, 1500, u" union "_s) + u") u order by x desc"_s,
         u"1499"_s},
    };
    for (const auto& [sql, value] : cases) {
        try {
            EXPECT_EQ(rows(sql), QStringList{value}) << sql.left(80).toStdString();
        } catch (const SqlError& error) {
            ADD_FAILURE() << sql.left(80).toStdString() << ": " << error.what();
        }
    }
}

TEST_F(LimitsTest, NestingTooDeepFailsWithSqlServersError)
{
    const QString cases[] = {
        u"select "_s + QString(3000, u'(') + u"1"_s + QString(3000, u')'),
        u"select "_s + QString(100000, u'(') + u"1"_s + QString(100000, u')'),
        u"select 1 where "_s + Repeated(u"not "_s, 5000, QString()) + u"1 = 1"_s,
        u"select "_s + Repeated(u"-"_s, 5000, u" "_s) + u"1"_s,
        u"select "_s + Repeated(u"(select "_s, 3000, QString()) + u"1"_s + QString(3000, u')'),
        u"select "_s + Repeated(u"case when 1 = 1 then (select "_s, 3000, QString()) + u"1"_s + Repeated(u") end"_s, 3000, QString()),
        u"select "_s + Repeated(u"abs("_s, 3000, QString()) + u"1"_s + QString(3000, u')'),
        // Table sources nest in groups and derived tables, in every statement that reads them.
        u"select * from "_s + QString(10000, u'(') + u"t"_s + QString(10000, u')'),
        u"select 1 from "_s + Repeated(u"(select 1 as x from "_s, 3300, QString()) + u"t"_s + Repeated(u") d"_s, 3300, QString()),
        u"insert t select 1 from "_s + Repeated(u"(select 1 as x from "_s, 3300, QString()) + u"t"_s
            + Repeated(u") d"_s, 3300, QString()),
        u"update t set a = 1 from t join "_s + QString(10000, u'(') + u"t u"_s + QString(10000, u')') + u" on u.a = t.a"_s,
        u"delete t from t join "_s + Repeated(u"(select 1 as a from "_s, 3300, QString()) + u"t"_s
            + Repeated(u") d"_s, 3300, QString()) + u" on d.a = t.a"_s,
        u"create view v as select 1 as x from "_s + QString(10000, u'(') + u"t"_s + QString(10000, u')'),
        u"if exists (select * from "_s + QString(10000, u'(') + u"t"_s + QString(10000, u')') + u") select 1"_s,
    };
    run(u"create table t (a int)"_s);
    for (const QString& sql : cases) {
        EXPECT_EQ(errorOf(sql), 191) << sql.left(60).toStdString();
        EXPECT_EQ(
            lastError,
            u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."_s);
    }
}

// `open` written `depth` times, then `inner`, then `close` as many times.
QString Nested(const QString& open, int depth, const QString& inner, const QString& close = QString())
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

TEST_F(LimitsTest, ControlFlowNestsAsDeepAsTheLimitAndNoDeeper)
{
    struct Case
    {
        QString open, inner, close;
    };
    const Case cases[] = {
        {u"begin "_s, u"set @i = 1"_s, u" end"_s},
        {u"if @i = 0 "_s, u"set @i = 1"_s, QString()},
        {u"if @i = 1 set @i = 2 else "_s, u"set @i = 1"_s, QString()},
        {u"while @i = 0 "_s, u"set @i = 1"_s, QString()},
        {u"while @i = 0 begin "_s, u"set @i = 1"_s, u" end"_s},
        {u"if @i = 0 begin "_s, u"set @i = 1"_s, u" end"_s},
        {u"if @i = 1 set @i = 2 else begin "_s, u"set @i = 1"_s, u" end"_s},
        {u"if @i = 1 begin set @i = 2 end else "_s, u"set @i = 1"_s, QString()},
    };
    const QString declare = u"declare @i int\nset @i = 0\n"_s;
    for (const auto& [open, inner, close] : cases) {
        const int levels = MaxControlNesting; // an IF's or WHILE's BEGIN ... END is one level with it
        try {
            EXPECT_EQ(rows(declare + Nested(open, levels, inner, close) + u"\nselect @i"_s), QStringList{u"1"_s})
                << open.toStdString();
        } catch (const SqlError& error) {
            ADD_FAILURE() << open.toStdString() << ": " << error.what();
        }
        for (const int deeper : {levels + 1, 20000}) {
            EXPECT_EQ(errorOf(declare + Nested(open, deeper, inner, close) + u"\nselect @i"_s), 191) << open.toStdString();
            EXPECT_EQ(
                lastError,
                u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."_s);
        }
    }
    // Nothing of a batch refused runs, and a procedure's body is held to the same limit.
    EXPECT_EQ(
        errorOf(u"create table n (a int)\n"_s + Nested(u"begin "_s, MaxControlNesting + 1, u"insert n values (1)"_s, u" end"_s)),
        191);
    EXPECT_EQ(errorOf(u"select count(*) from n"_s), 208);
    EXPECT_EQ(errorOf(u"create procedure p as\n"_s + Nested(u"if 1 = 1 "_s, MaxControlNesting + 1, u"select 1"_s)), 191);
}

// Procedures nested 32 deep, each nesting control flow to the limit, fail with 191 where
// the stack would not hold them all (a sanitizer's frames are large), or run: never a crash.
TEST_F(LimitsTest, ProceduresNestingControlFlowNeverExhaustTheStack)
{
    for (int i = 32; i >= 1; --i) {
        const QString call = i == 32 ? u"select 1"_s : u"exec p%1"_s.arg(i + 1);
        run(u"create procedure p%1 as\n"_s.arg(i) + Nested(u"if 1 = 1 begin "_s, MaxControlNesting, call, u" end"_s));
    }
    const int error = errorOf(u"exec p1"_s);
    EXPECT_TRUE(error == 0 || error == 191) << error << " " << lastError.toStdString();
    EXPECT_EQ(rows(u"select 1"_s), QStringList{u"1"_s});
}

// The peak resident memory that `work` adds, measured in a child process of its own (KiB);
// -1 when the child does not end by itself.
qint64 PeakGrowthInChild(const std::function<void()>& work)
{
    const auto peak = [] {
        QFile status(u"/proc/self/status"_s);
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toLongLong();
        return 0LL;
    };
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QFile reset(u"/proc/self/clear_refs"_s); // the peak starts again from what is resident now
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 before = peak();
        try {
            work();
        } catch (const SqlError&) {
        }
        const qint64 growth = peak() - before;
        (void)!::write(channel[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(channel[1]);
    qint64 growth = -1;
    if (::read(channel[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? growth : -1;
}

// Nesting is compiled in memory linear in the batch's text, never a copy of a body per level.
TEST_F(LimitsTest, NestingTakesMemoryLinearInTheText)
{
    const QString batches[] = {
        Nested(u"begin "_s, 10000, u"select 1"_s, u" end"_s),
        Nested(u"if 1 = 1 "_s, 10000, u"select 1"_s),
        Nested(u"begin "_s, MaxControlNesting, u"select '"_s + QString(1 << 20, u'x') + u"'"_s, u" end"_s),
    };
    for (const QString& batch : batches) {
        const qint64 growth = PeakGrowthInChild([&] {
            BatchReader reader(batch);
            while (reader.next()) {
            }
        });
        ASSERT_GE(growth, 0) << batch.left(40).toStdString();
#ifndef __SANITIZE_ADDRESS__ // the sanitizer holds freed memory back in a quarantine
        EXPECT_LT(growth, 32 * 1024) << batch.left(40).toStdString();
#endif
    }
}

TEST_F(LimitsTest, ReplicateStopsWhereItsTypeEnds)
{
    run(u"create table r (v varchar(20), n nvarchar(20))\ninsert r values ('ab', N'ab')"_s);
    const std::pair<QString, QString> cases[] = {
        {u"select datalength(replicate('x', 2000000000))"_s, u"8000"_s},
        {u"select len(replicate('abc', 3000)), right(replicate('abc', 3000), 3)"_s, u"8000|cab"_s},
        {u"select len(replicate(N'ab', 5000)), datalength(replicate(N'ab', 5000))"_s, u"4000|8000"_s},
        {u"select datalength(space(9000)), datalength(space(3))"_s, u"8000|3"_s},
        {u"select len(replicate(convert(varchar(max), 'ab'), 6000))"_s, u"12000"_s},
        {u"select len(replicate(cast(N'ab' as nvarchar(max)), 6000))"_s, u"12000"_s},
        {u"select len(replicate(v, 6000)), len(replicate(n, 6000)) from r"_s, u"8000|4000"_s},
        {u"declare @v varchar(10), @m varchar(max)\nselect @v = 'ab', @m = 'ab'\n"
         "select len(replicate(@v, 6000)), len(replicate(@m, 6000))"_s,
         u"8000|12000"_s},
        {u"select replicate('ab', 3), replicate('ab', 0), replicate('ab', -1), replicate('', 2000000000)"_s, u"ababab||NULL|"_s},
        {u"select replicate(12, 2)"_s, u"1212"_s},
    };
    for (const auto& [sql, expected] : cases) {
        try {
            EXPECT_EQ(rows(sql), QStringList{expected}) << sql.toStdString();
        } catch (const SqlError& error) {
            ADD_FAILURE() << sql.toStdString() << ": " << error.what();
        }
    }
    // A max type's value ends where a value here can: longer is refused before it is made.
    const QString longer[] = {
        u"select replicate(convert(varchar(max), 'x'), 2000000000)"_s,
        u"select replace(replicate(convert(varchar(max), 'ab'), 100000), 'a', replicate(convert(varchar(max), 'a'), 1000))"_s,
    };
    for (const QString& sql : longer) {
        EXPECT_EQ(errorOf(sql), 8152) << sql.toStdString();
        EXPECT_EQ(lastError, u"String or binary data would be truncated."_s);
    }
    EXPECT_EQ(rows(u"select datalength(str(1, 9000)), len(replace(replicate(convert(varchar(max), 'ab'), 100000), 'a', 'aa'))"_s),
              QStringList{u"8000|300000"_s});
}

// A statement that finds no memory for what it asks fails with 701, wherever it runs out (in
// a T-SQL function inside SQLite, in the engine reading its rows), and the session goes on.
TEST_F(LimitsTest, AStatementWithoutMemoryFailsAlone)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's shadow memory does not run under a limit of address space";
#endif
    run(u"create table m (a int)\ninsert m values (1)\ninsert m values (2)\ninsert m values (3)"_s);
    engine.reset(); // the child's connection is its own
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
        run(u"select 1"_s);
        QFile status(u"/proc/self/status"_s);
        qint64 mapped = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    mapped = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
        const rlimit limit{rlim_t(mapped + (160LL << 20)), rlim_t(mapped + (160LL << 20))};
        ::setrlimit(RLIMIT_AS, &limit);
        const QString statements[] = {
            u"select datalength(replicate('x', 2000000000))"_s,
            u"select len(upper(replicate(convert(varchar(max), 'x'), 60000000)))"_s,
            u"select replicate(convert(varchar(max), 'x'), 60000000) from m"_s,
            u"select 1"_s,
        };
        QStringList outcomes;
        for (const QString& sql : statements) {
            try {
                outcomes.append(rows(sql).join(u' '));
            } catch (const SqlError& error) {
                outcomes.append(QString::number(error.number()));
            }
        }
        const QByteArray text = outcomes.join(u' ').toUtf8();
        (void)!::write(channel[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray text(256, '\0');
    const ssize_t got = ::read(channel[0], text.data(), size_t(text.size()));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(text.left(qMax<ssize_t>(got, 0)).toStdString(), "8000 701 701 1");
    engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
}

TEST_F(LimitsTest, NegatedOperandsAreNotComments)
{
    const std::pair<QString, QString> cases[] = {
        {u"select - - 21"_s, u"21"_s},    {u"select 79 - - - 6"_s, u"73"_s},
        {u"select -(-(3))"_s, u"3"_s},    {u"select 2 - -2"_s, u"4"_s},
        {u"select 8 / - - 2"_s, u"4"_s},  {u"select - - - - 1 * - - 5"_s, u"5"_s},
        {u"select 'a' + 'b'"_s, u"ab"_s}, {u"select 1 where not not 1 = 1"_s, u"1"_s},
    };
    for (const auto& [sql, value] : cases)
        EXPECT_EQ(rows(sql), QStringList{value}) << sql.toStdString();
}

} // namespace
} // namespace sqlsrv::testing
