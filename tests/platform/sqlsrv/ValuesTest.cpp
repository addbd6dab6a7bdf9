// Values as SQL Server gives them where a plainer reading of the statement gives another:
// a SELECT that assigns variables over many rows, floats that leave their range, conversions
// between money, datetimes, floats and integers, and @@ROWCOUNT after statements that change
// no rows.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

class ValuesTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        TsqlTest::SetUp();
        run(u"create table t (n int, s varchar(10), m money)\n"
            "insert t values (1, 'a', 1.25)  insert t values (2, 'b', 2.50)  insert t values (3, 'c', 3.75)"_s);
    }
};

// A statement that touches no rows still sets @@ROWCOUNT: a simple assignment to 1; options,
// transactions and messages to 0. Three rows read first tell a count left over.
TEST_F(ValuesTest, RowCountAfterStatementsThatChangeNoRows)
{
    run(u"create procedure counts as\n"
        "declare @x int\nselect n from t\nset @x = 5\nselect @@rowcount"_s);
    const std::pair<QString, QString> cases[] = {
        {u"declare @x int\nset @x = 5"_s, u"1"_s},
        {u"begin tran"_s, u"0"_s},
        {u"begin tran\nselect n from t\ncommit tran"_s, u"0"_s},
        {u"set nocount on"_s, u"0"_s},
        {u"print 'x'"_s, u"0"_s},
        {u"raiserror('x', 10, 1)"_s, u"0"_s},
        {u"update t set n = n"_s, u"3"_s},
    };
    for (const auto& [statements, count] : cases) {
        SCOPED_TRACE(statements.toStdString());
        EXPECT_EQ(rows(u"select n from t\n"_s + statements + u"\nselect @@rowcount"_s), QStringList{count});
        run(u"while @@trancount > 0 commit"_s);
    }
    EXPECT_EQ(rows(u"exec counts"_s), QStringList{u"1"_s});
}

// A SELECT that assigns variables assigns them row by row: an item that reads a variable
// sees what the rows before assigned, in the order of the ORDER BY where there is one, in a
// batch, a procedure and a trigger alike.
TEST_F(ValuesTest, AnAssigningSelectAssignsOverEveryRowInOrder)
{
    const std::pair<QString, QString> cases[] = {
        {u"select @c = @c + 1 from t"_s, u"3"_s},
        {u"select @c = @c + n from t"_s, u"6"_s},
        {u"select @c = @c + n from t where n > 1"_s, u"5"_s},
        {u"select @c = isnull(@c, 0) * 10 + n from t order by n desc"_s, u"321"_s},
        {u"select @c = @c + count(*) from t group by s"_s, u"3"_s},
        {u"select @s = @s + s from t order by n"_s, u"abc"_s},
        {u"select @s = @s + s + ',' from t order by s desc"_s, u"c,b,a,"_s},
        {u"select top 2 @s = @s + s from t order by n desc"_s, u"cb"_s},
        {u"select @s = s + @s from t order by n"_s, u"cba"_s},
        {u"select @s = @s + s, @c = @c + n from t order by n"_s, u"abc"_s},
        {u"select @m = @m + m from t"_s, u"7.50"_s},
        {u"select @s = s from t order by n desc"_s, u"a"_s},     // reading none, the last row stays
        {u"select @s = @s + s from t where n > 5"_s, QString()}, // no row assigns
    };
    run(u"create table log (v varchar(100))\n"
        "create table fired (n int)"_s);
    for (const auto& [assignment, value] : cases) {
        SCOPED_TRACE(assignment.toStdString());
        const QString body = u"declare @c int, @s varchar(100), @m money\nselect @c = 0, @s = '', @m = 0\n"_s + assignment
                             + u"\ninsert log values (case when @s <> '' then @s else convert(varchar(100), "_s
                             + (assignment.contains(u"@m"_s) ? u"@m"_s : u"@c"_s) + u") end)"_s;
        run(u"delete log\n"_s + body);
        run(u"create procedure assigns as\n"_s + body);
        run(u"exec assigns\ndrop procedure assigns"_s);
        run(u"create trigger assigns on fired for insert as\n"_s + body);
        run(u"insert fired values (1)\ndrop trigger assigns"_s);
        EXPECT_EQ(rows(u"select v from log"_s), QStringList(3, value.isEmpty() ? u"0"_s : value));
    }
    EXPECT_EQ(rows(u"declare @c int\nset @c = 0\nselect @c = @c + 1 from t\nselect @@rowcount"_s), QStringList{u"3"_s});
}

// T-SQL has no infinity and no NaN: a float past its range is an overflow (8115), one
// without a value an invalid operation (3623), a text that reads as neither 8114; nothing of
// the kind is stored, whether selected, inserted, or assigned in a procedure or a trigger.
TEST_F(ValuesTest, FloatsNeverBecomeInfinitiesOrNaN)
{
    run(u"create table fl (f float)\ncreate table fired (n int)"_s);
    const std::pair<QString, int> failures[] = {
        {u"power(10e0, 400)"_s, 8115},
        {u"power(10, 400)"_s, 8115},
        {u"1e308 * 10"_s, 8115},
        {u"round(1.7976931348623157E308, -308)"_s, 8115},
        {u"power(0e0, -1)"_s, 3623},
        {u"power(-8e0, 1e0/3)"_s, 3623},
        {u"cast('1e400' as float)"_s, 8114},
        {u"cast('inf' as float)"_s, 8114},
        {u"cast('NaN' as real)"_s, 8114},
        {u"power('x', 2)"_s, 8114},
    };
    for (const auto& [expression, number] : failures) {
        SCOPED_TRACE(expression.toStdString());
        EXPECT_EQ(errorOf(u"select "_s + expression), number);
        EXPECT_EQ(errorOf(u"insert fl values ("_s + expression + u')'), number);
        run(u"create procedure p as\ndeclare @f float\nset @f = "_s + expression + u"\nselect @f"_s);
        EXPECT_EQ(errorOf(u"exec p"_s), number);
        run(u"drop procedure p\n"
            "create trigger tr on fired for insert as\nupdate fl set f = "_s
            + expression);
        EXPECT_EQ(errorOf(u"insert fl values (1)\ninsert fired values (1)"_s), number);
        run(u"drop trigger tr"_s);
        EXPECT_EQ(rows(u"select count(*) from fl where f <> 1"_s), QStringList{u"0"_s});
    }
    const std::pair<QString, QString> values[] = {
        {u"round(1e300, 20)"_s, u"1e+300"_s}, {u"round(123.456e0, -400)"_s, u"0"_s},
        {u"round(1.5e0, 0)"_s, u"2"_s},       {u"power(2e0, 0.5) * power(2e0, 0.5)"_s, u"2"_s},
        {u"power('3', 2)"_s, u"9"_s},         {u"isnumeric('inf') + isnumeric('nan')"_s, u"0"_s},
    };
    for (const auto& [expression, value] : values)
        EXPECT_EQ(rows(u"select convert(varchar(30), "_s + expression + u')'), QStringList{value}) << expression.toStdString();
}

// Conversions by SQL Server's rules: money is rounded to an integer where a decimal is
// truncated; a datetime made a number counts days since 1900-01-01 (a float keeps the time of
// day, an integer rounds to the nearest day); DATALENGTH tells a fixed-size type's size; two
// texts of which neither is max are cut at 8,000 characters (nvarchar 4,000).
TEST_F(ValuesTest, ConvertsByTheTypesOfItsValues)
{
    run(u"create table c (d datetime, sd smalldatetime, r real, f24 float(24), f float, b bigint, v varchar(6000), nv nvarchar(3000), "
        "z varchar(6000))\n"
        "insert c values ('2024-01-01 18:00', '2024-01-01 06:00', 1, 1, 1, 1, replicate('v', 6000), "
        "replicate(N'n', 3000), replicate('中', 3000))"_s);
    const std::pair<QString, QString> cases[] = {
        {u"cast(cast(2.6 as money) as int)"_s, u"3"_s},
        {u"cast(cast(-2.6 as money) as int)"_s, u"-3"_s},
        {u"cast(cast(2.5 as smallmoney) as bigint)"_s, u"3"_s},
        {u"cast(cast(2.4 as money) as int)"_s, u"2"_s},
        {u"cast(2.6 as int)"_s, u"2"_s},
        {u"cast(d as int)"_s, u"45291"_s},
        {u"cast(d as float) * 4"_s, u"181163"_s}, // 45290.75 days
        {u"convert(int, sd)"_s, u"45290"_s},
        {u"cast(sd as real) * 4"_s, u"181161"_s},
        {u"cast(d as decimal(10,2))"_s, u"45290.75"_s},
        {u"cast(d as money)"_s, u"45290.75"_s},
        {u"cast(cast('1899-12-31 06:00' as datetime) as float)"_s, u"-0.75"_s},
        {u"datalength(r)"_s, u"4"_s},
        {u"datalength(f24)"_s, u"4"_s},
        {u"datalength(cast(1 as real))"_s, u"4"_s},
        {u"datalength(f)"_s, u"8"_s},
        {u"datalength(b)"_s, u"8"_s},
        {u"datalength(d)"_s, u"8"_s},
        {u"datalength(sd)"_s, u"4"_s},
        {u"datalength(v + v)"_s, u"8000"_s},
        {u"datalength(nv + nv)"_s, u"8000"_s},
        {u"datalength(v + nv)"_s, u"8000"_s},
        {u"datalength(v + cast(v as varchar(max)))"_s, u"12000"_s},
        {u"datalength(v + v + cast(v as varchar(max)))"_s, u"14000"_s},
        {u"datalength(replicate('x', 5000) + replicate('y', 5000))"_s, u"8000"_s},
        {u"right(v + v, 2)"_s, u"vv"_s},
        {u"len(z + z)"_s, u"4000"_s}, // a varchar's 8,000 bytes, a character from code 256 up taking two
        {u"len(z + nv)"_s, u"4000"_s},
        {u"len(v + '!')"_s, u"6001"_s},
    };
    for (const auto& [expression, value] : cases)
        EXPECT_EQ(rows(u"select convert(varchar(30), "_s + expression + u") from c"_s), QStringList{value})
            << expression.toStdString();

    run(u"create procedure joined @a varchar(6000), @b varchar(6000) as\nselect datalength(@a + @b)"_s);
    EXPECT_EQ(rows(u"declare @s varchar(6000)\nset @s = replicate('s', 6000)\nexec joined @s, @s"_s), QStringList{u"8000"_s});
    EXPECT_EQ(errorOf(u"select cast('2024-01-01 12:00:00.000' as int)"_s), 245); // a text is no datetime
    // The clock is a datetime on its grid of 1/300 second.
    EXPECT_EQ(rows(u"select cast(getdate() as int) - datediff(day, 0, dateadd(hour, 12, getdate())), "
                   "case when cast(current_timestamp as float) - datediff(day, 0, current_timestamp) between 0 and 1 then 1 end, "
                   "datalength(getutcdate()), "
                   "case when right(convert(varchar(30), getdate(), 121), 1) in ('0', '3', '7') then 1 end"_s),
              QStringList{u"0|1|8|1"_s});
}

// Two datetimes, or a datetime and a text that becomes one, add and subtract as their days
// since 1900-01-01, in a batch and a procedure alike.
TEST_F(ValuesTest, DatetimesAddAndSubtractAsDays)
{
    run(u"create table dt (a datetime, b datetime, s smalldatetime)\n"
        "insert dt values ('2021-03-04 06:00', '2021-03-01', '2021-03-02')\n"
        "create procedure apart @a datetime, @b datetime as\nselect convert(varchar(30), @a - @b, 121)"_s);
    const std::pair<QString, QString> cases[] = {
        {u"a - b"_s, u"1900-01-04 06:00:00"_s},
        {u"b - a"_s, u"1899-12-28 18:00:00"_s},
        {u"a - s"_s, u"1900-01-03 06:00:00"_s},
        {u"a - '2021-03-03'"_s, u"1900-01-02 06:00:00"_s},
        {u"'2021-03-05' - a"_s, u"1900-01-01 18:00:00"_s},
        {u"a + b - b"_s, u"2021-03-04 06:00:00"_s},
        {u"a - 1"_s, u"2021-03-03 06:00:00"_s},
    };
    for (const auto& [expression, value] : cases)
        EXPECT_EQ(rows(u"select convert(varchar(30), "_s + expression + u", 121) from dt"_s), QStringList{value})
            << expression.toStdString();
    EXPECT_EQ(rows(u"select cast(a - b as float), cast(a - b as int), datediff(day, 0, a - b) from dt"_s),
              QStringList{u"3.25|3|3"_s});
    EXPECT_EQ(rows(u"exec apart '2021-03-04', '2021-03-01 12:00'"_s), QStringList{u"1900-01-03 12:00:00"_s});
}

// POWER has its first argument's type (a whole number cut toward zero, an exact number
// rounded to its scale); a CASE's or COALESCE's exact results take one scale and kind; a bit
// takes the words TRUE and FALSE; a text cast to char or varchar keeps what its length holds
// in bytes; a number too long for the character type it is cast to shows "*" when whole and
// fails otherwise; a blank text is a zero integer or float and
// 1900-01-01, and no decimal; a CASE or COALESCE needs one result that is not the NULL
// constant; NULLIF compares as "=" does.
TEST_F(ValuesTest, ResultsTakeTheTypesSqlServerGivesThem)
{
    run(u"create procedure shown @x decimal(10,2), @n int as\n"
        "select power(@x, 2), power(@n, 0.5), cast(@n as varchar(2)), convert(varchar(30), coalesce(@x, 2.125))"_s);
    EXPECT_EQ(rows(u"exec shown 1.5, 300"_s), QStringList{u"2.25|17|*|1.500"_s});
    const std::pair<QString, QString> cases[] = {
        {u"power(2, 0.5)"_s, u"1"_s},
        {u"power(2, -1)"_s, u"0"_s},
        {u"power(-2, 3)"_s, u"-8"_s},
        {u"power(2.0, 3)"_s, u"8.0"_s},
        {u"power(1.1, 2)"_s, u"1.2"_s},
        {u"power(2.00, -1)"_s, u"0.50"_s},
        {u"power(2.5, 2) + 0"_s, u"6.3"_s},
        {u"power(cast(3 as money), 0.5) * 10000"_s, u"17321.00"_s},
        {u"power(2e0, 0.5) * power(2e0, 0.5)"_s, u"2"_s},
        {u"power(n, 2) * 10"_s, u"10"_s},
        {u"power(m, 2) * 10000"_s, u"15625.00"_s},
        {u"cast('true' as bit) + cast('FALSE' as bit) * 2"_s, u"1"_s},
        {u"cast(12345 as varchar(3))"_s, u"*"_s},
        {u"cast(-5 as char(1)) + '|'"_s, u"*|"_s},
        {u"cast(5 as varchar(1))"_s, u"5"_s},
        {u"cast('abcdef' as varchar(3))"_s, u"abc"_s},
        {u"cast(N'中文字' as varchar(5))"_s, u"中文"_s}, // two bytes a character from code 256 up
        {u"cast('中' as char(3)) + '|'"_s, u"中 |"_s},
        {u"datalength(cast('中文字' as varchar(3)))"_s, u"2"_s},
        {u"convert(varchar, 1234567890.123456)"_s, u"1234567890.123456"_s},
        {u"case when n = 1 then 1.5 else 2.125 end"_s, u"1.500"_s},
        {u"case when n = 1 then cast(1.5 as decimal(5,2)) else m end"_s, u"1.5000"_s},
        {u"coalesce(m, 1.5)"_s, u"1.2500"_s},
        {u"coalesce(null, 2, 2.50)"_s, u"2.00"_s},
        {u"cast('' as int) + cast('  ' as bigint) + cast('' as float)"_s, u"0"_s}, // a blank text is 0
        {u"datediff(day, 0, cast('' as datetime))"_s, u"0"_s},
        {u"case when nullif('a', 'A ') is null then 'equal' end"_s, u"equal"_s}, // NULLIF compares as "=" does
        {u"isnull(nullif(n, 1.0), -1) + isnull(nullif(1.0, n), -1)"_s, u"-2.0"_s},
        {u"nullif(2.5, 2)"_s, u"2.5"_s},
        {u"case when '' = 0 and '' = cast(0 as datetime) then 1 end"_s, u"1"_s},
    };
    for (const auto& [expression, value] : cases)
        EXPECT_EQ(rows(u"select convert(varchar(30), "_s + expression + u") from t where n = 1"_s), QStringList{value})
            << expression.toStdString();
    const std::pair<QString, int> failures[] = {
        {u"power(2, 31)"_s, 8115},
        {u"cast('maybe' as bit)"_s, 245},
        {u"cast(123.45 as varchar(3))"_s, 8115},
        {u"cast(m as varchar(3))"_s, 8115},
        {u"cast(1234.5e0 as varchar(3))"_s, 8115},
        {u"cast(12345 as nvarchar(3))"_s, 8115},
        {u"cast('' as decimal(5,2))"_s, 8114},
        {u"coalesce(null, null)"_s, 4127},
        {u"case when n = 1 then null end"_s, 8133},
        {u"case n when 1 then null else null end"_s, 8133},
    };
    for (const auto& [expression, number] : failures)
        EXPECT_EQ(errorOf(u"select "_s + expression + u" from t"_s), number) << expression.toStdString();
}

} // namespace
} // namespace sqlsrv::testing
