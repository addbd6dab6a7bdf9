// The server's values as SQL Server has them: exact decimals and money (result types,
// rounding, overflow, aggregates, order), datetimes (literal forms, CONVERT styles, 1/300
// second) and texts (trailing blanks, char padding, lengths, comparison with numbers).
// Results are read as texts through CONVERT where the scale is what is being checked.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Each test sends its SQL through run, rows and errorOf. shown adds a CONVERT so that scale and
// formatting are compared as text.
class SemanticsTest : public TsqlTest
{
protected:
    // The value of one expression, as text.
    QString shown(const QString& expression) { return rows(u"select convert(varchar(60), "_s + expression + u')').value(0); }
};

// A voucher of 0.10 + 0.20 on one side and 0.30 on the other balances, and its sum shows
// with the column's scale.
TEST_F(SemanticsTest, AVoucherOfTenAndTwentyCentsBalancesThirtyCents)
{
    // Under id 1 there are three rows: debits 0.10 and 0.20, and a credit of 0.30.
    run(u"create table v (id int, d decimal(20,2), c decimal(20,2))\n"
        "insert into v values (1,0.10,0)  insert into v values (1,0.20,0)  insert into v values (1,0,0.30)"_s);
    // Exact decimals make 0.10 + 0.20 equal 0.30 exactly, so the group balances.
    EXPECT_EQ(rows(u"select case when sum(d)=sum(c) then 'balanced' else 'UNBALANCED' end from v group by id"_s),
              QStringList{u"balanced"_s});
    // The sum keeps the column's scale of 2.
    EXPECT_EQ(rows(u"select convert(varchar(20), sum(d)) from v"_s), QStringList{u"0.30"_s});
    // HAVING keeps the single group of id 1, whose count is 3.
    EXPECT_EQ(rows(u"select count(*) from v group by id having sum(d) - sum(c) = 0"_s), QStringList{u"3"_s});
}

TEST_F(SemanticsTest, ComputesExactlyWithSqlServersResultTypes)
{
    // Scales follow from the operand types. For 1.10 * 1.10 the scales add, 2 + 2, giving 1.2100.
    // For 1.0 / 3 the scale is max(6, 1 + 1 + 1) = 6, and for 1.0 / convert(int, 3) it is 1 + 10 +
    // 1 = 12. 1.005 and -1.005 round half away from zero, as round(2.5) and round(-2.5) do, and
    // round keeps the operand's scale. A non-zero third argument to round truncates instead.
    const std::pair<QString, QString> cases[] = {
        {u"0.10 + 0.20"_s, u"0.30"_s},
        {u"-0.5 + 0.2"_s, u"-0.3"_s},
        {u"- -1.25"_s, u"1.25"_s},
        {u"1234.5 * 1"_s, u"1234.5"_s},
        {u"1.10 * 1.10"_s, u"1.2100"_s},
        // A whole-number constant divides as a decimal of its own digits, a column or a
        // variable of int as decimal(10,0).
        {u"10.00 / 4"_s, u"2.500000"_s},
        {u"1.0 / 3"_s, u"0.333333"_s},
        {u"1.0 / convert(int, 3)"_s, u"0.333333333333"_s},
        {u"convert(decimal(20,2), 2) / convert(decimal(20,2), 3)"_s, u"0.666666666666666667"_s},
        {u"7.5 % 2"_s, u"1.5"_s},
        {u"convert(decimal(10,2), 10)"_s, u"10.00"_s},
        {u"convert(decimal(10,2), '1234.5')"_s, u"1234.50"_s},
        {u"convert(decimal(10,2), 1.005)"_s, u"1.01"_s},
        {u"convert(decimal(10,2), -1.005)"_s, u"-1.01"_s},
        {u"convert(decimal(38,2), 123456789012345678901234567890123456) + 0.01"_s, u"123456789012345678901234567890123456.01"_s},
        {u"convert(decimal(38,20), 123.45678901234567890123)"_s, u"123.45678901234567890123"_s},
        {u"convert(decimal(38,0), 10000000000000000000)"_s, u"10000000000000000000"_s},
        {u"convert(decimal(38,19), -0.0000000000000000001)"_s, u"-0.0000000000000000001"_s},
        {u"convert(decimal(5,2), 0)"_s, u"0.00"_s},
        {u"convert(money, 1234.5)"_s, u"1234.50"_s},
        {u"convert(varchar(30), convert(money, 1234567.891), 1)"_s, u"1,234,567.89"_s},
        {u"convert(varchar(30), convert(money, -1234.5), 1)"_s, u"-1,234.50"_s},
        {u"convert(varchar(30), convert(money, 1.5), 2)"_s, u"1.5000"_s},
        {u"convert(money, 10) / 3"_s, u"3.33"_s},
        {u"convert(money, 200) * convert(money, 200)"_s, u"40000.00"_s},
        {u"convert(varchar(30), convert(money, 1.2345) * convert(money, 2), 2)"_s, u"2.4690"_s},
        {u"round(1234.567, 2)"_s, u"1234.570"_s},
        {u"round(2.5, 0)"_s, u"3.0"_s},
        {u"round(-2.5, 0)"_s, u"-3.0"_s},
        {u"round(1234.567, -2)"_s, u"1200.000"_s},
        {u"round(1234.567, 1, 1)"_s, u"1234.500"_s},
        {u"floor(-1.5)"_s, u"-2"_s},
        {u"ceiling(1.2)"_s, u"2"_s},
        {u"abs(-1.25)"_s, u"1.25"_s},
        {u"5 / 2"_s, u"2"_s},
        {u"-5 / 2"_s, u"-2"_s},
        {u"5 % 3"_s, u"2"_s},
        {u"'10' + 5"_s, u"15"_s},
        {u"'1.5' + 0.25"_s, u"1.75"_s},
        {u"convert(int, 2.99)"_s, u"2"_s},
        {u"convert(int, -2.99)"_s, u"-2"_s},
        {u"case when 0.1 * 3 = 0.3 then 'exact' else 'inexact' end"_s, u"exact"_s},
        {u"case when 10.00 > 9.5 then 'greater' else 'not' end"_s, u"greater"_s},
        {u"case when 1.50 = 1.5 then 'equal' else 'not' end"_s, u"equal"_s},
    };
    // The streamed expression names the failing case in the test output.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(shown(expression), expected) << expression.toStdString();
}

TEST_F(SemanticsTest, OverflowAndBadNumbersAreErrors)
{
    // Narrow columns let inserts overflow. decimal(5,2) holds at most 999.99, so 999.995 fails
    // once it is rounded to 1000.00.
    run(u"create table t (d decimal(5,2), m smallmoney, i int, s smallint, b tinyint)"_s);
    // 65536 * 65536 is 2^32, beyond int. The 220 cases are values outside tinyint or smallint, and
    // the two lastError checks below show both messages.
    const std::pair<QString, int> cases[] = {
        {u"select 2147483647 + 1"_s, 8115},
        {u"select -2147483647 - 2"_s, 8115},
        {u"select 65536 * 65536"_s, 8115},
        {u"select convert(int, 3000000000.5)"_s, 8115},
        {u"select convert(decimal(5,2), 1000)"_s, 8115},
        {u"insert t (d) values (1000.00)"_s, 8115},
        {u"insert t (d) values (999.995)"_s, 8115},
        {u"insert t (m) values (214749.0)"_s, 8115},
        {u"insert t (i) values (2147483648)"_s, 8115},
        {u"declare @x decimal(38,0) set @x = 99999999999999999999999999999999999999 select 1 where @x + 1 > 0"_s, 8115},
        {u"declare @x decimal(38,0) set @x = 99999999999999999999999999999999999999 select convert(varchar(50), @x + 1)"_s, 8115},
        {u"select convert(tinyint, 300)"_s, 220},
        {u"insert t (b) values (-1)"_s, 220},
        {u"insert t (s) values (40000)"_s, 220},
        {u"select 1.5 / 0"_s, 8134},
        {u"select convert(decimal(5,2), 'abc')"_s, 8114},
        {u"select convert(int, '1.5')"_s, 245},
    };
    // lastError is streamed as well, so a wrong number shows the message actually received.
    for (const auto& [sql, number] : cases)
        EXPECT_EQ(errorOf(sql), number) << sql.toStdString() << " " << lastError.toStdString();
    // The case runs again so that lastError holds its message for the next check.
    EXPECT_EQ(errorOf(u"select 2147483647 + 1"_s), 8115);
    EXPECT_EQ(lastError, u"Arithmetic overflow error converting expression to data type int."_s);
    EXPECT_EQ(errorOf(u"select convert(tinyint, 300)"_s), 220);
    EXPECT_EQ(lastError, u"Arithmetic overflow error for data type tinyint, value = 300."_s);
    // None of the failed inserts left a row behind.
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList{u"0"_s});
}

// Sums, averages and extremes of exact columns are exact; the average of an int column is an
// int; ORDER BY, GROUP BY, DISTINCT and an index order and group exact numbers by value.
TEST_F(SemanticsTest, AggregatesOrdersAndGroupsExactNumbersByValue)
{
    // d holds 10.00, 9.00, -1.00, 0.10 and 9.00. Row 5 has NULL for both m and n.
    run(u"create table t (k int, d decimal(18,2), m money, n int)\n"
        "create index ix_d on t (d)\n"
        "insert t values (1, 10.00, 0.10, 1) insert t values (1, 9.00, 0.20, 2) insert t values (2, -1.00, 0.30, 2)\n"
        "insert t values (2, 0.10, 0.0001, 3) insert t values (3, 9.00, null, null)"_s);
    // sum(d) is 27.10, and avg is 27.10 / 5 = 5.42 at scale 6. avg(m) skips the NULL, so 0.6001 /
    // 4 = 0.150025, shown in style 2 as 0.1500. avg(n) is 8 / 4 = 2 as int. The group sums are
    // 19.00, -0.90 and 9.00. BETWEEN 0 AND 9 finds 0.10 and both 9.00 rows.
    const std::pair<QString, QStringList> cases[] = {
        {u"select convert(varchar(40), sum(d)), convert(varchar(40), avg(d)) from t"_s, {u"27.10|5.420000"_s}},
        {u"select convert(varchar(40), sum(m), 2), convert(varchar(40), avg(m), 2) from t"_s, {u"0.6001|0.1500"_s}},
        {u"select avg(n), sum(n) from t"_s, {u"2|8"_s}},
        {u"select convert(varchar(40), min(d)), convert(varchar(40), max(d)), convert(varchar(40), max(d * 2)) from t"_s,
         {u"-1.00|10.00|20.00"_s}},
        {u"select convert(varchar(40), d) from t order by d"_s, {u"-1.00"_s, u"0.10"_s, u"9.00"_s, u"9.00"_s, u"10.00"_s}},
        {u"select convert(varchar(40), d * -1) from t where k = 1 order by d * -1"_s, {u"-10.00"_s, u"-9.00"_s}},
        {u"select count(*) from (select distinct d from t) as x"_s, {u"4"_s}},
        {u"select k, convert(varchar(40), sum(d)) from t group by k order by sum(d) desc"_s,
         {u"1|19.00"_s, u"3|9.00"_s, u"2|-0.90"_s}},
        {u"select count(*) from t where d > 9.5"_s, {u"1"_s}},
        {u"select count(*) from t where d = 9"_s, {u"2"_s}},
        {u"select count(*) from t where d <> 0"_s, {u"5"_s}},
        {u"select count(*) from t where d between 0 and 9"_s, {u"3"_s}},
        {u"select count(*) from t where n = 1.0"_s, {u"1"_s}},
        {u"select count(*) from t where n < 1.5"_s, {u"1"_s}},
        {u"select count(*) from t a inner join (select k, sum(d) as s from t group by k) as b on a.k = b.k where b.s = 19"_s,
         {u"2"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    // Sums carried into another table stay exact and in that column's scale.
    run(u"create table s (k int, total decimal(20,4))\ninsert s select k, sum(d) from t group by k\n"
        "update s set total = total + 0.00005 where k = 1"_s);
    // total is decimal(20,4), so 19.00 + 0.00005 = 19.00005 rounds to 19.0001, and the other sums
    // gain zeros to four places.
    EXPECT_EQ(rows(u"select k, convert(varchar(40), total) from s order by k"_s),
              (QStringList{u"1|19.0001"_s, u"2|-0.9000"_s, u"3|9.0000"_s}));
}

TEST_F(SemanticsTest, ComparesDatetimesWithTextInTheFormsSqlServerReads)
{
    // Row 1 is midnight of 2026-01-01 and row 2 is 13:30 on the 2nd. Each condition below matches
    // exactly one of them.
    run(u"create table t (FDate datetime)\ninsert t values ('2026-01-01')\ninsert t values ('2026-01-02 13:30:00')"_s);
    // '01/02/2026' reads month first, as 2 January. BETWEEN up to '20260102' stops at midnight, so
    // the 13:30 row falls outside it.
    const std::pair<QString, QString> cases[] = {
        {u"FDate = '20260101'"_s, u"1"_s},
        {u"FDate = '2026-01-01'"_s, u"1"_s},
        {u"FDate = '01/01/2026'"_s, u"1"_s},
        {u"FDate = '2026-01-02 13:30:00.000'"_s, u"1"_s},
        {u"FDate < '20260102'"_s, u"1"_s},
        {u"FDate >= '01/02/2026'"_s, u"1"_s},
        {u"FDate > '20260101'"_s, u"1"_s},
        {u"FDate between '20260101' and '20260102'"_s, u"1"_s},
        {u"dateadd(day, 1, FDate) = '20260102'"_s, u"1"_s},
        // An IN list, an IN sub-select and a simple CASE take the texts as datetimes too.
        {u"FDate in ('20260101', '2026-01-03')"_s, u"1"_s},
        {u"FDate not in ('01/01/2026')"_s, u"1"_s},
        {u"'2026-1-1' in (FDate)"_s, u"1"_s},
        {u"FDate in (select '2026-01-02 13:30')"_s, u"1"_s},
        {u"case FDate when '20260101' then 1 else 0 end = 1"_s, u"1"_s},
    };
    for (const auto& [condition, expected] : cases)
        EXPECT_EQ(rows(u"select count(*) from t where "_s + condition), QStringList{expected}) << condition.toStdString();
    // The variable converts '20260101', which then equals the other text form of the same date.
    EXPECT_EQ(rows(u"declare @d datetime set @d = '20260101' if @d = '2026-01-01' select 'same' else select 'other'"_s),
              QStringList{u"same"_s});
    // A text that is no date fails the comparison with 241, both beside a computed expression and
    // in an IN list.
    EXPECT_EQ(errorOf(u"select count(*) from t where dateadd(day, 1, FDate) = 'tomorrow'"_s), 241);
    EXPECT_EQ(errorOf(u"select count(*) from t where FDate in ('tomorrow')"_s), 241);
    // A UNION's and a CASE's texts beside datetimes become datetimes, and order as them.
    EXPECT_EQ(rows(u"select convert(varchar(30), x, 120) from (select FDate as x from t union all select '2026-1-3') d "
                   "order by x desc"_s),
              (QStringList{u"2026-01-03 00:00:00"_s, u"2026-01-02 13:30:00"_s, u"2026-01-01 00:00:00"_s}));
    // Row 1 takes the ELSE text and row 2 its own FDate. Both are formatted in style 120, so
    // sorting on the text follows the dates.
    EXPECT_EQ(rows(u"select convert(varchar(30), case when FDate > '20260101' then FDate else '2026-1-5' end, 120) from t "
                   "order by 1"_s),
              (QStringList{u"2026-01-02 13:30:00"_s, u"2026-01-05 00:00:00"_s}));
}

TEST_F(SemanticsTest, ConvertsDatetimesInTheStylesOfAccountingPrograms)
{
    // The input has milliseconds .123, so each style shows which parts it keeps.
    const QString when = u"convert(datetime, '2026-03-04 05:06:07.123')"_s;
    // Styles below 100 write a two-digit year and those from 100 on write four digits. 20 and 120
    // drop milliseconds, while 21 and 121 keep them.
    const std::pair<int, QString> styles[] = {
        {1, u"03/04/26"_s},
        {101, u"03/04/2026"_s},
        {3, u"04/03/26"_s},
        {103, u"04/03/2026"_s},
        {11, u"26/03/04"_s},
        {111, u"2026/03/04"_s},
        {12, u"260304"_s},
        {112, u"20260304"_s},
        {20, u"2026-03-04 05:06:07"_s},
        {120, u"2026-03-04 05:06:07"_s},
        {21, u"2026-03-04 05:06:07.123"_s},
        {121, u"2026-03-04 05:06:07.123"_s},
        {102, u"2026.03.04"_s},
        {108, u"05:06:07"_s},
    };
    // The appended '|' exposes any trailing blanks a style would leave. %1 and %2 are filled by
    // QString::arg.
    for (const auto& [style, expected] : styles)
        EXPECT_EQ(rows(u"select convert(varchar(30), %1, %2) + '|'"_s.arg(when).arg(style)), QStringList{expected + u'|'})
            << style;
    // The default style pads the day and the hour to two places with blanks: "Jan  1" and "
    // 1:05PM".
    EXPECT_EQ(rows(u"select convert(varchar(30), convert(datetime, '2026-01-01 13:05'))"_s),
              QStringList{u"Jan  1 2026  1:05PM"_s});
    // datetime keeps time in steps of 1/300 second, so milliseconds end in 0, 3 or 7. .002 becomes
    // .003, .005 becomes .007 and .991 becomes .990, while .999 carries into the next day. A time
    // given alone falls on 1900-01-01.
    const std::pair<QString, QString> inputs[] = {
        {u"'04/03/2026', 103"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'04/03/26', 3"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'03/04/2026', 101"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'26/03/04', 11"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'260304', 12"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'2026.03.04', 102"_s, u"2026-03-04 00:00:00.000"_s},
        {u"'2026-03-04 05:06:07', 120"_s, u"2026-03-04 05:06:07.000"_s},
        {u"'2026-01-01 23:59:59.999', 121"_s, u"2026-01-02 00:00:00.000"_s},
        {u"'2026-01-01 10:00:00.002', 121"_s, u"2026-01-01 10:00:00.003"_s},
        {u"'2026-01-01 10:00:00.005', 121"_s, u"2026-01-01 10:00:00.007"_s},
        {u"'2026-01-01 10:00:00.991', 121"_s, u"2026-01-01 10:00:00.990"_s},
        {u"'05:06:07', 108"_s, u"1900-01-01 05:06:07.000"_s},
    };
    for (const auto& [input, expected] : inputs)
        EXPECT_EQ(rows(u"select convert(varchar(30), convert(datetime, %1), 121) + '|'"_s.arg(input)),
                  QStringList{expected + u'|'})
            << input.toStdString();
    // February 30 and month 13 are out of range and fail with 242, while a text that is no date at
    // all fails with 241.
    EXPECT_EQ(errorOf(u"select convert(datetime, '2026-02-30')"_s), 242);
    EXPECT_EQ(errorOf(u"create table d (x datetime) insert d values ('20261301')"_s), 242);
    EXPECT_EQ(errorOf(u"select convert(datetime, 'yesterday')"_s), 241);
}

TEST_F(SemanticsTest, TextIgnoresTrailingBlanksAndKeepsSqlServersLengths)
{
    // The varchar column holds 'a', 'a  ' and 'A'. The char(5) column holds 'ab', 'ab' and 'abc'.
    run(u"create table t (a varchar(10), c char(5), w nvarchar(10))\n"
        "insert t values ('a', 'ab', N'中文')\ninsert t values ('a  ', 'ab', N'x')\ninsert t values ('A', 'abc', N'y')"_s);
    // a = 'a' matches all three rows because trailing blanks and case are ignored, so DISTINCT and
    // GROUP BY also see one value. char(5) 'abc' reads back padded to five, with len 3 and
    // datalength 5. The second LIKE case keeps rows 1 and 2: all three match 'a', and only 'abc'
    // fails NOT LIKE.
    const std::pair<QString, QStringList> cases[] = {
        {u"select case when 'a' = 'a ' then 'same' else 'other' end"_s, {u"same"_s}},
        {u"select count(*) from t where a = 'a'"_s, {u"3"_s}},
        {u"select count(*) from (select distinct a from t) as x"_s, {u"1"_s}},
        {u"select count(*) from t group by a"_s, {u"3"_s}},
        {u"select c + '|', datalength(c), len(c) from t where c = 'abc'"_s, {u"abc  ||5|3"_s}},
        {u"select len('ab  '), datalength('ab  '), datalength(N'ab'), datalength('中'), datalength(N'中')"_s, {u"2|4|4|2|2"_s}},
        {u"select datalength(1), datalength(convert(decimal(18,2), 1)), datalength(convert(money, 1))"_s, {u"4|9|8"_s}},
        {u"select count(*) from t where '5' = 5"_s, {u"3"_s}},
        {u"declare @v varchar(3) set @v = 'abcdef' select @v + '|'"_s, {u"abc|"_s}},
        {u"declare @c char(4) set @c = 'ab' select @c + '|'"_s, {u"ab  |"_s}},
        // LIKE ignores the blanks that end the text, unless either side is Unicode.
        {u"select count(*) from t where c like 'ab'"_s, {u"2"_s}},
        {u"select count(*) from t where a like 'a' and c not like 'abc'"_s, {u"2"_s}},
        {u"select count(*) from t where c like N'ab' or cast(c as nchar(5)) like 'ab'"_s, {u"0"_s}},
        {u"select case when 'ab ' like 'ab' then 1 end, case when N'ab ' like 'ab' then 1 else 0 end, "
         "case when 'a%b ' like 'a!%b' escape '!' then 1 end"_s,
         {u"1|0|1"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    // 'a' and 'a  ' are the same key, so the second insert breaks the primary key.
    EXPECT_EQ(errorOf(u"create table u (k varchar(5) primary key) insert u values ('a') insert u values ('a  ')"_s), 2627);
    // rtrim(a) = 5 converts the text side to int and fails on 'a', and the message names that
    // value.
    EXPECT_EQ(errorOf(u"select count(*) from t where rtrim(a) = 5"_s), 245);
    EXPECT_EQ(lastError, u"Conversion failed when converting the varchar value 'a' to data type int."_s);
}

// A join finds the rows the collation takes as equal, whatever their lengths, from either side
// and through an index or none.
TEST_F(SemanticsTest, JoinsMatchTextsThatDifferInTrailingBlanksOrCase)
{
    // s2 is char(6), so its values are padded. s1 holds 'c  ' with blanks and 'Dd', set against
    // s2's 'c', 'BB' and 'dd'.
    run(u"create table s1 (k int, v varchar(10))\ncreate table s2 (k int, v char(6))\n"
        "insert s1 values (1, 'a') insert s1 values (2, 'bb') insert s1 values (3, 'c  ') insert s1 values (4, 'Dd')\n"
        "insert s2 values (1, 'a') insert s2 values (2, 'BB') insert s2 values (3, 'c') insert s2 values (4, 'dd')"_s);
    const QStringList all = {u"1|1"_s, u"2|2"_s, u"3|3"_s, u"4|4"_s};
    // Both join orders and both operand orders must pair the same four keys.
    for (const QString& join : {u"s1 join s2"_s, u"s2 join s1"_s}) {
        EXPECT_EQ(rows(u"select s1.k, s2.k from "_s + join + u" on s1.v = s2.v order by s1.k"_s), all) << join.toStdString();
        EXPECT_EQ(rows(u"select s1.k, s2.k from "_s + join + u" on s2.v = s1.v order by s1.k"_s), all) << join.toStdString();
    }
    // With an index on s2.v the join can read through it, and the same four pairs must still come
    // out.
    run(u"create index ix_s2 on s2 (v)"_s);
    EXPECT_EQ(rows(u"select s1.k, s2.k from s1 join s2 on s1.v = s2.v order by s1.k"_s), all);
}

} // namespace
} // namespace sqlsrv::testing
