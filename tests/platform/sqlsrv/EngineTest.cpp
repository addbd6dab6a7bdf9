// The engine end to end: statements of each supported form with their effect on a small
// fixture, results with SQL Server's column types, errors with SQL Server's numbers, and
// the atomicity of statements and batches.
#include "TsqlFixture.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

using EngineTest = TsqlTest;

// Three inserts number FItemID 1, 2 and 3, so both scope_identity() and @@identity read 3 after
// the third. Row 2 gets FPrice from its default 0 and FDate stays NULL. Both `insert t` and
// `insert into t` are accepted.
TEST_F(EngineTest, CreatesInsertsAndSelects)
{
    run(u"create table t_Item (FItemID int identity(1,1) primary key, FNumber varchar(20) not null, "
        "FName nvarchar(80) null, FPrice decimal(18,2) default (0), FDate datetime)\n"
        "insert t_Item (FNumber, FName, FPrice, FDate) values ('01', N'Apple', 2.5, '2025-12-31')\n"
        "insert into t_Item (FNumber, FName) values ('02', 'Pear')"_s);
    EXPECT_EQ(rows(u"insert t_Item (FNumber) values ('03') select scope_identity(), @@identity"_s), QStringList{u"3|3"_s});
    EXPECT_EQ(rows(u"select FItemID, FNumber, FName, FPrice, FDate from t_Item where FItemID < 3 order by FItemID"_s),
              (QStringList{u"1|01|Apple|2.5|2025-12-31 00:00:00"_s, u"2|02|Pear|0|NULL"_s}));
}

// Numeric columns keep their type, as SQL Server stores values there: a decimal is rounded
// half away from zero to its scale (so that sums and comparisons with 0 agree), a whole
// number loses its fraction and a bit is 0 or 1.
TEST_F(EngineTest, StoresNumbersAsTheirColumnsTypeKeepsThem)
{
    // Row 1 traced: FAmount 1.005 stores 1.01, and 1.01 / 3 = 0.3366… rounds to 0.34. FWhole 2.5
    // rounds to 3. FCash 1.00005 keeps four places as 1.0001. FCount 3.7 drops its fraction to 3,
    // then doubles to 6. FFlag 5 becomes 1, read as true.
    run(u"create table t_Amount (FID int, FAmount decimal(18,2), FWhole numeric(10), FCash money, FCount int, FFlag bit)\n"
        "insert t_Amount values (1, 1.005, 2.5, 1.00005, 3.7, 5)\ninsert t_Amount (FID, FAmount) values (2, '0.004')\n"
        "update t_Amount set FAmount = FAmount / 3, FCount = FCount * 2 where FID = 1"_s);
    EXPECT_EQ(rows(u"select FAmount, FWhole, FCash, FCount, FFlag from t_Amount where FID = 1"_s),
              QStringList{u"0.34|3|1.0001|6|true"_s});
    // Only row 2 matches: its '0.004' rounds to 0.00 at scale 2, while row 1 holds 0.34.
    EXPECT_EQ(rows(u"select count(*) from t_Amount where FAmount = 0"_s), QStringList{u"1"_s});
    // A text that is not a number, stored into a decimal column, fails with 8114.
    EXPECT_EQ(errorOf(u"insert t_Amount (FID, FAmount) values (3, 'abc')"_s), 8114);
}

// A text longer than its column fails the statement, as SQL Server's does; blanks at its
// end are let go. In varchar a character from code 256 up takes two bytes.
TEST_F(EngineTest, RefusesTextLongerThanItsColumn)
{
    // varchar(6) takes 'abc   ' whole at exactly six bytes, and '中文字' at 3 × 2 = 6 bytes. 'abcdef
    // ' is nine characters but fits once its trailing blanks are let go.
    run(u"create table t_Name (FID int, FName varchar(6), FWide nvarchar(3))\n"
        "insert t_Name values (1, 'abc   ', N'中文字')\ninsert t_Name (FID, FName) values (2, '中文字')\n"
        "insert t_Name (FID, FName) values (3, 'abcdef   ')"_s);
    // Each of these goes over by content, not by blanks. 'abcdefg' is 7 bytes and '中文字x' is 3 × 2
    // + 1 = 7 bytes, both for varchar(6). N'中文字x' is 4 characters for nvarchar(3). The update
    // makes every name at least 7 long.
    const QString refused[] = {
        u"insert t_Name (FID, FName) values (4, 'abcdefg')"_s,
        u"insert t_Name (FID, FName) values (4, '中文字x')"_s,
        u"insert t_Name (FID, FWide) values (4, N'中文字x')"_s,
        u"update t_Name set FName = FName + 'zzzzzzz'"_s,
    };
    for (const QString& sql : refused)
        EXPECT_EQ(errorOf(sql), 8152) << sql.toStdString();
    // lastError holds the text of the last error only, here that of the refused update.
    EXPECT_EQ(lastError, u"String or binary data would be truncated."_s);
    // Appending '|' shows where each stored text ends: row 1 keeps its three blanks, row 3 lost
    // its blanks.
    EXPECT_EQ(rows(u"select FID, FName + '|' from t_Name order by FID"_s),
              (QStringList{u"1|abc   |"_s, u"2|中文字|"_s, u"3|abcdef|"_s}));
}

TEST_F(EngineTest, GivesColumnsTheirAdoTypesAndSizes)
{
    run(u"create table t (a int, b varchar(80), c nvarchar(10), d decimal(18,2), e datetime, f bit, "
        "g char(3), h money, i float, j text, k smallint, l tinyint)\n"
        "insert t values (1, 'x', N'y', 1.5, '2026-01-01', 1, 'abc', 2, 3.5, 'long', 7, 8)"_s);
    // The group by adds count(*) as a thirteenth column, so the type of an aggregate's result is
    // checked alongside those of the stored columns.
    const QList<ado::Result> results =
        run(u"select a, b, c, d, e, f, g, h, i, j, k, l, count(*) as n from t group by a, b, c, d, e, f, g, h, i, j, k, l"_s);
    ASSERT_EQ(results.size(), 1);
    const auto& columns = results.first().rowSet.columns;
    // One pair per select-list column, in order: the ADO type code the column reports and its
    // defined size. The last pair, for count(*), matches the int column a.
    const std::pair<int, int> expected[] = {{3, 4}, {200, 80}, {202, 10},         {131, 19}, {135, 16}, {11, 2}, {129, 3},
                                            {6, 8}, {5, 8},    {201, 2147483647}, {2, 2},    {17, 1},   {3, 4}};
    // Precision and scale of the numbers (255: none).
    const std::pair<int, int> digits[] = {{10, 255}, {255, 255}, {255, 255}, {18, 2},  {23, 3},  {255, 255}, {255, 255},
                                          {19, 4},   {15, 255},  {255, 255}, {5, 255}, {3, 255}, {10, 255}};
    ASSERT_EQ(columns.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(columns.at(i).type, expected[i].first) << i;
        EXPECT_EQ(columns.at(i).definedSize, expected[i].second) << i;
        EXPECT_EQ(columns.at(i).precision, digits[i].first) << i;
        EXPECT_EQ(columns.at(i).numericScale, digits[i].second) << i;
    }
    // Past the column descriptions, the values themselves must come back as matching Qt types. The
    // decimal and money columns carry the vb value types rather than a double.
    const auto& row = results.first().rowSet.rows.first();
    EXPECT_EQ(row.at(4).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(row.at(3).metaType(), QMetaType::fromType<vb::Decimal>());
    EXPECT_EQ(row.at(7).metaType(), QMetaType::fromType<vb::Currency>());
    EXPECT_EQ(row.at(8).typeId(), QMetaType::Double);
    EXPECT_EQ(row.at(5).typeId(), QMetaType::Bool);
}

// The key holds 'AbC', so every lookup here succeeds only if equality, LIKE patterns, bracket
// ranges and the uniqueness of the primary key all ignore case.
TEST_F(EngineTest, ComparesTextWithoutRegardToCase)
{
    run(u"create table t_Acct (FNumber varchar(20) primary key, FName varchar(50))\n"
        "insert t_Acct values ('AbC', 'One')\ninsert t_Acct values ('xyz', 'Two')"_s);
    EXPECT_EQ(rows(u"select FName from t_Acct where FNumber = 'ABC'"_s), QStringList{u"One"_s});
    EXPECT_EQ(rows(u"select FName from t_Acct where FNumber like 'a%'"_s), QStringList{u"One"_s});
    // '[w-z]Y_' matches 'xyz': 'x' is in the range, 'Y' equals 'y' regardless of case, and '_'
    // takes the one remaining character.
    EXPECT_EQ(rows(u"select FName from t_Acct where FNumber like '[w-z]Y_'"_s), QStringList{u"Two"_s});
    EXPECT_EQ(rows(u"select count(distinct upper(FNumber)) from t_Acct"_s), QStringList{u"2"_s});
    // 'ABC' collides with the stored 'AbC' under the case-blind comparison, so the primary key
    // refuses it with 2627.
    EXPECT_EQ(errorOf(u"insert t_Acct values ('ABC', 'dup')"_s), 2627);
    EXPECT_EQ(rows(u"if 'abc' = 'ABC' select 1 else select 0"_s), QStringList{u"1"_s});
}

TEST_F(EngineTest, EvaluatesTsqlExpressions)
{
    // Each case is one statement with one single-column row, so it compares as a one-element list.
    // Integer division truncates toward zero (7 / 2 = 3, -7 / 2 = -3). len drops trailing blanks.
    // dateadd of a month clamps to the last day of a shorter month. datediff(month) counts month
    // boundaries crossed, so one day apart can give 1. A decimal result reads without trailing
    // zeros, so 12.5 * 2 shows as 25. `10 - 2 - 3` checks that subtraction groups to the left.
    const std::pair<QString, QString> cases[] = {
        {u"select 'a' + 'b'"_s, u"ab"_s},
        {u"select 1 + 2"_s, u"3"_s},
        {u"select 7 / 2"_s, u"3"_s},
        {u"select -7 / 2"_s, u"-3"_s},
        {u"select 7.0 / 2"_s, u"3.5"_s},
        {u"select isnull(null, 5)"_s, u"5"_s},
        {u"select len('ab  ')"_s, u"2"_s},
        {u"select charindex('C', 'abcabc')"_s, u"3"_s},
        {u"select substring('abcdef', 2, 3)"_s, u"bcd"_s},
        {u"select left('abcdef', 2) + right('abcdef', 2)"_s, u"abef"_s},
        {u"select ltrim('  a ') + '|' + rtrim(' b  ')"_s, u"a | b"_s},
        {u"select replace('aXbx', 'x', '-')"_s, u"a-b-"_s},
        {u"select Convert(VARCHAR(10), '2025-03-04 10:11:12.000', 121)"_s, u"2025-03-04"_s},
        {u"select convert(varchar(8), convert(datetime, '2025-03-04'), 112)"_s, u"20250304"_s},
        {u"select convert(varchar(19), convert(datetime, '20250304'), 120)"_s, u"2025-03-04 00:00:00"_s},
        {u"select convert(varchar(10), convert(datetime, '2025-3-4'), 102)"_s, u"2025.03.04"_s},
        {u"select convert(varchar(10), convert(datetime, '2025-03-04'), 111)"_s, u"2025/03/04"_s},
        {u"select convert(int, ' 42 ')"_s, u"42"_s},
        {u"select cast('12.5' as decimal(10,1)) * 2"_s, u"25"_s},
        {u"select year('2025-03-04') * 10000 + month('2025-03-04') * 100 + day('2025-03-04')"_s, u"20250304"_s},
        {u"select datediff(day, '2025-12-31', '2026-01-02')"_s, u"2"_s},
        {u"select datediff(month, '2025-12-31', '2026-01-01')"_s, u"1"_s},
        {u"select convert(varchar(10), dateadd(month, 1, '2025-01-31'), 120)"_s, u"2025-02-28"_s},
        {u"select datepart(quarter, '2025-05-01')"_s, u"2"_s},
        {u"select case when 1 between 0 and 2 then 'in' else 'out' end"_s, u"in"_s},
        {u"select case 2 when 1 then 'one' when 2 then 'two' end"_s, u"two"_s},
        {u"select round(2.345, 2)"_s, u"2.35"_s},
        {u"select convert(decimal(10,2), 1.005)"_s, u"1.01"_s},
        {u"select cast(-2.675 as decimal(10,2))"_s, u"-2.68"_s},
        {u"select floor(2.7) + ceiling(2.1) + abs(-1) + sign(-3)"_s, u"5"_s},
        {u"select replicate('ab', 2) + space(1) + 'x'"_s, u"abab x"_s},
        {u"select upper(N'abc') + lower('DEF')"_s, u"ABCdef"_s},
        {u"select 'It''s'"_s, u"It's"_s},
        {u"select 1 where 3 in (1, 2, 3)"_s, u"1"_s},
        {u"select datalength('abc')"_s, u"3"_s},
        {u"select db_name()"_s, u"AIS2026"_s},
        {u"select suser_sname()"_s, u"sa"_s},
        {u"select str(3.5, 5, 1)"_s, u"  3.5"_s},
        {u"select convert(varchar(10), convert(datetime, '2025-12-31') + 1, 120)"_s, u"2026-01-01"_s},
        {u"select convert(varchar(10), convert(datetime, '2026-03-01') - 1, 120)"_s, u"2026-02-28"_s},
        {u"select 10 - 2 - 3"_s, u"5"_s},
        {u"select count(*) from (select 1 as a union all select top 1 2 from (select 1 as x union all select 2) as s) as u"_s,
         u"2"_s},
        {u"select top 1 a from (select 3 as a union all select 1 union all select 2) as s order by a"_s, u"1"_s},
    };
    // The streamed sql text names the failing case in the test output.
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), QStringList{expected}) << sql.toStdString();
}

TEST_F(EngineTest, ComparesStoredDatetimesWithDateLiterals)
{
    // The second row's FDate comes from getdate(), so the counts below assume the clock is later
    // than every literal date compared with it. Each comparison then matches exactly one of the
    // two rows.
    run(u"create table t (FDate datetime, FText varchar(20))\n"
        "insert t values (convert(datetime, '2025-12-31'), '2025-12-31')\n"
        "insert t values (getdate(), 'now')"_s);
    const std::pair<QString, QString> cases[] = {
        {u"select count(*) from t where FDate = '2025-12-31'"_s, u"1"_s},
        {u"select count(*) from t where FDate <= '2025-12-31'"_s, u"1"_s},
        {u"select count(*) from t where FDate > '2025-12-31'"_s, u"1"_s},
        {u"select count(*) from t where FDate < '2026-01-01'"_s, u"1"_s},
        {u"select count(*) from t where FDate between '2025-01-01' and '2025-12-31'"_s, u"1"_s},
        {u"select count(*) from t where FText = '2025-12-31'"_s, u"1"_s},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), QStringList{expected}) << sql.toStdString();
    // Written in another form, a datetime is stored in the one form all the same.
    run(u"insert t (FDate, FText) values ('2025/1/5 7:08', 'slash')\nupdate t set FDate = '20250106' where FText = 'now'"_s);
    // 'slash' was written with slashes and no seconds, and 'now' was set from a compact form. Both
    // read back in the one stored form.
    EXPECT_EQ(rows(u"select FDate from t where FText in ('slash', 'now') order by FDate"_s),
              (QStringList{u"2025-01-05 07:08:00"_s, u"2025-01-06 00:00:00"_s}));
    // A literal with milliseconds matches the stored value exactly, since the stored value has no
    // fraction of a second.
    EXPECT_EQ(rows(u"select count(*) from t where FDate = '2025-01-05 07:08:00.000'"_s), QStringList{u"1"_s});
    // A text that is no date cannot go into the datetime column and fails with 241.
    EXPECT_EQ(errorOf(u"update t set FDate = 'soon'"_s), 241);
}

TEST_F(EngineTest, ReportsSqlServerErrors)
{
    // `a` is not null, so inserting only `b` fails with 515.
    run(u"create table t (a int not null, b varchar(10))"_s);
    // Each pair is a batch and the error number it must end with. The last two batches create u
    // and k before their second insert fails. Statements before a runtime failure are kept, so k
    // and its unique index still exist for the checks after the loop.
    const std::pair<QString, int> cases[] = {
        {u"select * from t_Missing"_s, 208},
        {u"select nothere from t"_s, 207},
        {u"create table t (x int)"_s, 2714},
        {u"insert t (b) values ('x')"_s, 515},
        {u"select 1 / 0"_s, 8134},
        {u"declare @d int set @d = 0 select 5 / @d"_s, 8134},
        {u"select convert(int, 'abc')"_s, 245},
        {u"select convert(datetime, 'not a date')"_s, 241},
        {u"drop table t_Missing"_s, 3701},
        {u"exec p_Missing"_s, 2812},
        {u"exec xp_cmdshell 'dir'"_s, 15281},
        {u"select from where"_s, 156},
        {u"select nosuchfunction(1)"_s, 195},
        {u"select @undeclared"_s, 137},
        {u"use NoSuchDb"_s, 911},
        {u"select a from t where a in (select a, b from t)"_s, 116},
        {u"create table u (a int, b int unique) insert u values (1, 1) insert u values (2, 1)"_s, 2627},
        {u"create table k (a int primary key, b int) create unique index ix_k on k (b) insert k values (1, 1) insert k values (2, 1)"_s,
         2601},
    };
    for (const auto& [sql, number] : cases)
        EXPECT_EQ(errorOf(sql), number) << sql.toStdString() << " " << lastError.toStdString();
    // The loop leaves lastError holding the text of the last case only. This case is run again so
    // its text can be checked.
    EXPECT_EQ(errorOf(u"select * from t_Missing"_s), 208);
    EXPECT_EQ(lastError, u"Invalid object name 't_Missing'."_s);
    // k still holds (1, 1) from the failed batch above, so another b of 1 breaks ix_k. The text
    // names the index, not the constraint as 2627 would.
    EXPECT_EQ(errorOf(u"insert k values (3, 1)"_s), 2601);
    EXPECT_EQ(lastError, u"Cannot insert duplicate key row in object 'dbo.k' with unique index 'ix_k'."_s);
}

TEST_F(EngineTest, ReportsTheTextsOfErrorsOfFormAndTransaction)
{
    // These objects give the cases below their errors. opens leaves a transaction open. tr rolls
    // back any delete. two takes at most two arguments. unbound and unboundOnUpdate name prefixes
    // that bind to nothing. Such a prefix fails only when the procedure is run or the trigger
    // fires, not when it is created.
    run(u"create table t (id int identity, a int, b int)"_s);
    run(u"create procedure opens as begin tran"_s);
    run(u"create trigger tr on t for delete as rollback"_s);
    run(u"create procedure two @a int = 10, @b int = 20 as select @a, @b"_s);
    run(u"create procedure unbound as select x.a from t"_s);
    run(u"create trigger unboundOnUpdate on t for update as select i.a from inserted"_s);
    // One character over the 128 limit, so the expected message quotes only the first 128.
    const QString longName(129, u'n');
    // CASE expressions nested `depth` deep.
    const auto nestedCases = [](int depth) {
        // For depth 3 this builds `case when 1 = 1 then case when 1 = 1 then case when 1 = 1 then
        // 1 end end end`. nestedCases(11) is one level past the limit. An outer case around
        // nestedCases(10) also reaches 11.
        return QString(u"case when 1 = 1 then "_s.repeated(depth) + u"1"_s + u" end"_s.repeated(depth));
    };
    const struct
    {
        QString sql;
        int number;
        QString message;
    } cases[] = {
        {u"update t set a = 1, ID = 2"_s, 8102, u"Cannot update identity column 'ID'."_s},
        {u"begin tran Outer_One rollback tran outer_one"_s, 6401,
         u"Cannot roll back outer_one. No transaction or savepoint of that name was found."_s},
        {u"exec opens"_s, 266,
         u"Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. Previous count = 0, current count = 1."_s},
        {u"insert t (a) values (1) delete t"_s, 3609, u"The transaction ended in the trigger. The batch has been aborted."_s},
        {u"select distinct a from t order by b"_s, 145, u"ORDER BY items must appear in the select list if SELECT DISTINCT is specified."_s},
        {u"create view v as select a, b, a + b from t"_s, 4511,
         u"Create View or Function failed because no column name was specified for column 3."_s},
        {u"create view v as select a from t order by a"_s, 1033,
         u"The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also specified."_s},
        {u"select a as total from t group by total"_s, 207, u"Invalid column name 'total'."_s},
        {u"select max(count(*)) from t"_s, 130,
         u"Cannot perform an aggregate function on an expression containing an aggregate or a subquery."_s},
        {u"select 1 as "_s + longName, 103,
         u"The identifier that starts with '"_s + longName.left(128) + u"' is too long. Maximum length is 128."_s},
        {u"select round(748.58, -3)"_s, 8115, u"Arithmetic overflow error converting expression to data type numeric."_s},
        {u"select convert(varchar, getdate(), 130)"_s, 281,
         u"130 is not a valid style number when converting from datetime to a character string."_s},
        {u"exec two 1, 2, 3"_s, 8144, u"Procedure or function two has too many arguments specified."_s},
        {u"exec two default, @c = 1"_s, 8145, u"@c is not a parameter for procedure two."_s},
        {u"select * from (select 1) d"_s, 8155, u"No column name was specified for column 1 of 'd'."_s},
        {u"select d.a from (select a, b + 1 from t) d"_s, 8155, u"No column name was specified for column 2 of 'd'."_s},
        {u"select * from (select a from t order by a) d"_s, 1033,
         u"The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table expressions, unless TOP, OFFSET or FOR XML is also specified."_s},
        {u"select x.a from t"_s, 4104, u"The multi-part identifier \"x.a\" could not be bound."_s},
        {u"select t.a from t u"_s, 4104, u"The multi-part identifier \"t.a\" could not be bound."_s},
        {u"select u.a from t u join t v on v.a = w.a"_s, 4104, u"The multi-part identifier \"w.a\" could not be bound."_s},
        {u"if not exists (select * from t where y.a = 1) select 1"_s, 4104,
         u"The multi-part identifier \"y.a\" could not be bound."_s},
        {u"exec unbound"_s, 4104, u"The multi-part identifier \"x.a\" could not be bound."_s},
        {u"insert t (a) values (1) update t set b = 1"_s, 4104, u"The multi-part identifier \"i.a\" could not be bound."_s},
        {u"select u.nothere from t u"_s, 207, u"Invalid column name 'nothere'."_s},
        {u"select X.* from t"_s, 107, u"The column prefix 'X' does not match with a table name or alias name used in the query."_s},
        {u"select u.a, t.* from t u"_s, 107,
         u"The column prefix 't' does not match with a table name or alias name used in the query."_s},
        {u"select t.* from t_Missing t"_s, 208, u"Invalid object name 't_Missing'."_s},
        {u"select "_s + nestedCases(11), 125, u"Case expressions may only be nested to level 10."_s},
        {u"select case when 1 = 1 then 2 else "_s + nestedCases(10) + u" end"_s, 125,
         u"Case expressions may only be nested to level 10."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.sql), c.number) << c.sql.toStdString();
        EXPECT_EQ(lastError.toStdString(), c.message.toStdString()) << c.sql.toStdString();
        // exec opens and the trigger's rollback can leave @@trancount above 0. The 266 message
        // quotes "Previous count = 0", so every case must start with no transaction open.
        run(u"if @@trancount > 0 rollback"_s); // what a failure left open
    }
}

TEST_F(EngineTest, RaisesErrorsWithTheirArgumentsAndOnlyFromSeverity11)
{
    run(u"create table t (a int)"_s);
    // Severity 16 is an error. The batch ends at the raiserror, numbered 50000, so row 1 stays and
    // row 2 is never inserted. %d and %s take 7 and 'ledger' in order, and %% gives a single %.
    EXPECT_EQ(errorOf(u"insert t values (1)\nraiserror('Row %d of %s failed: 100%%', 16, 1, 7, 'ledger') with nowait\n"
                      "insert t values (2)"_s),
              50000);
    EXPECT_EQ(lastError, u"Row 7 of ledger failed: 100%"_s);
    // Severity 10 is only a message: the batch goes on, inserting row 3. The table then holds 1
    // and 3, hence the count 2.
    EXPECT_EQ(rows(u"raiserror('only a note', 10, 1) insert t values (3) select count(*) from t"_s), QStringList{u"2"_s});
    // raiserror without a severity and state is a syntax error, 102.
    EXPECT_EQ(errorOf(u"raiserror('no severity')"_s), 102);
}

TEST_F(EngineTest, RefusesUnsupportedSyntaxAndRunsNothingOfTheBatch)
{
    run(u"create table t (a int)"_s);
    // Each batch starts with a valid insert and ends in syntax the engine refuses. Since the batch
    // is refused before anything runs, the insert must leave no row either. The check after the
    // loop counts them.
    const QString batches[] = {
        u"insert t values (1)\nselect a from t for xml auto"_s,
        u"insert t values (1)\ninsert t values (2) garbage"_s,
        u"insert t values (1)\nmerge t using s on 1 = 1"_s,
        u"insert t values (1)\nselect top 5 percent a from t"_s,
    };
    for (const QString& batch : batches) {
        const int number = errorOf(batch);
        // The refusal may be reported as either of the two syntax error numbers.
        EXPECT_TRUE(number == 102 || number == 156) << batch.toStdString() << " gave " << number;
    }
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList{u"0"_s});
}

// A long batch runs statement by statement as it is read, yet a syntax error at its very
// end still runs nothing of it.
TEST_F(EngineTest, ASyntaxErrorAtTheEndOfALongBatchRunsNothingOfIt)
{
    run(u"create table t (a int)"_s);
    // 5000 valid inserts of 0 to 4999 precede each bad ending. If reading ran them as it went,
    // rows would remain after the failure.
    QString batch;
    for (int i = 0; i < 5000; ++i)
        batch += u"insert t values (%1)\n"_s.arg(i);
    // Each ending and its error number. 105 is an unclosed quote. 1007 is a number literal with 41
    // digits. The last ending has garbage before 100 more inserts and then an unclosed quote. It
    // must report 105 for the quote at the end, not 102 for the garbage.
    const QPair<QString, int> endings[] = {
        {u"insert t values (1) garbage"_s, 102},
        {u"if 1 = 1 begin insert t values (1)"_s, 102},
        {u"select 'unclosed"_s, 105},
        {u"insert t values (1) insert t values (2) else"_s, 156},
        {u"insert t values (1." + QString(40, u'5') + u")"_s, 1007},
        {u"insert t values (1) garbage\n"_s + u"insert t values (1)\n"_s.repeated(100) + u"select 'unclosed"_s, 105},
    };
    for (const auto& [last, number] : endings)
        EXPECT_EQ(errorOf(batch + last), number) << last.toStdString();
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList{u"0"_s});
    // Run whole, the same 5000 inserts give 5000 rows summing 0 + 1 + … + 4999 = 4999 × 5000 / 2 =
    // 12497500.
    run(u"begin transaction\n"_s + batch + u"commit transaction"_s);
    EXPECT_EQ(rows(u"select count(*), sum(a) from t"_s), QStringList{u"5000|12497500"_s});
}

// The process's peak resident memory so far, in KiB.
qint64 PeakKiB()
{
    // VmHWM in /proc/self/status is the resident high-water mark. It exists only on Linux;
    // elsewhere the file fails to open and 0 is returned.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A matching line looks like "VmHWM:   123456 kB". mid(6) drops the "VmHWM:" label, trimmed()
    // drops the blanks, and the first word is the number in KiB.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// A batch is read statement by statement: a long one is never held whole as tokens or
// compiled statements (which took some 4 KB a statement).
TEST_F(EngineTest, ALongBatchIsReadInFlatMemory)
{
    QString batch;
    // Each line holds two statements, so 100000 lines make 200000. Some 4 KB a statement, held
    // whole, would be about 800 MB.
    for (int i = 0; i < 100000; ++i)
        batch += u"insert t (id, name, amount) values (%1, 'N%1', %2.5) update t set amount = %1 where id = %2\n"_s.arg(i).arg(
            i % 1000);
    const qint64 before = PeakKiB();
    // BatchReader only reads the statements and runs none, so table t need not exist.
    BatchReader reader(batch);
    int statements = 0;
    while (reader.next())
        ++statements;
    EXPECT_EQ(statements, 200000);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer holds freed memory back in a quarantine
    // The peak may grow by less than 16 × 1024 KiB = 16 MiB while all 200000 statements are read.
    // Where PeakKiB reads 0 both times, the check holds trivially.
    EXPECT_LT(PeakKiB() - before, 16 * 1024);
#else
    (void)before;
#endif
}

// Statements of one shape reuse what the first of them was rendered to only while what that
// was rendered from holds: the target's columns and its IDENTITY numbering.
TEST_F(EngineTest, StatementsOfOneShapeFollowTheirTargetsChanges)
{
    // i numbers its rows 5, 10, 15 and so on. The batch inserts into i and s, drops and recreates
    // both, and repeats inserts of the same shape. The new i numbers from 1 by 1 under another
    // column name, and the new s has only varchar(3).
    run(u"create table s (a int, b varchar(30))\ncreate table i (id int identity(5,5), v int)"_s);
    // The batch ends at the last insert. 'uvwxyz' must be too long for the new varchar(3), though
    // the same shape stored a six-letter text into the old varchar(30).
    EXPECT_EQ(errorOf(u"insert i (v) values (1)\ninsert s (a, b) values (1, 'abcdef')\ninsert i (v) values (2)\n"
                      "drop table i\ncreate table i (n int identity(1,1), v int)\ninsert i (v) values (3)\ninsert i (v) values (4)\n"
                      "insert s (a, b) values (2, 'abcdeg')\ndrop table s\ncreate table s (a int, b varchar(3))\n"
                      "insert s (a, b) values (3, 'uvwxyz')"_s),
              8152);
    // The new i numbered from 1, not on from the old table's 5 and 10.
    EXPECT_EQ(rows(u"select n, v from i order by n"_s), (QStringList{u"1|3"_s, u"2|4"_s}));
    // The recreated s is empty: the only insert into it failed.
    EXPECT_EQ(rows(u"select count(*) from s"_s), QStringList{u"0"_s});
}

// Statements of one shape share a prepared statement with their literals bound, and in one
// batch one compiled form with each one's literals put in: a literal still stores what it
// stores alone, in a fresh session, whatever literals the shape was used with before it.
TEST_F(EngineTest, ALiteralStoresTheSameThroughAStatementOfOneShapeAsAlone)
{
    run(u"create table k (seq int, i int, b bigint, d decimal(5,2), m money, v varchar(5), n nvarchar(5), t datetime)"_s);
    struct Case
    {
        QString column, literal, stored;
        int error;
    };
    // Each case names a column, a literal, what convert shows afterwards and the error number, 0
    // for none. Neighbouring cases share the column, so a shape is first used with one literal and
    // then with another. For example, 1.005 rounds to 1.01 and 1.004 to 1.00 in decimal(5,2).
    // 3000000000 overflows int with 8115 but fits bigint.
    const Case cases[] = {
        {u"i"_s, u"1"_s, u"1"_s, 0},
        {u"i"_s, u"2"_s, u"2"_s, 0},
        {u"i"_s, u"'2'"_s, u"2"_s, 0},
        {u"i"_s, u"1.5"_s, u"1"_s, 0},
        {u"i"_s, u"-7"_s, u"-7"_s, 0},
        {u"i"_s, u"3000000000"_s, {}, 8115},
        {u"i"_s, u"'x'"_s, {}, 245},
        {u"i"_s, u"NULL"_s, u"NULL"_s, 0},
        {u"b"_s, u"3000000000"_s, u"3000000000"_s, 0},
        {u"b"_s, u"'12'"_s, u"12"_s, 0},
        {u"d"_s, u"0.10"_s, u"0.10"_s, 0},
        {u"d"_s, u"0.25"_s, u"0.25"_s, 0},
        {u"d"_s, u"1.5"_s, u"1.50"_s, 0},
        {u"d"_s, u"1.005"_s, u"1.01"_s, 0},
        {u"d"_s, u"1.004"_s, u"1.00"_s, 0},
        {u"d"_s, u"-1.005"_s, u"-1.01"_s, 0},
        {u"d"_s, u"7"_s, u"7.00"_s, 0},
        {u"d"_s, u"'2.25'"_s, u"2.25"_s, 0},
        {u"d"_s, u"12345"_s, {}, 8115},
        {u"m"_s, u"1.23456"_s, u"1.23"_s, 0},
        {u"m"_s, u"'3'"_s, u"3.00"_s, 0},
        {u"v"_s, u"'abc'"_s, u"abc"_s, 0},
        {u"v"_s, u"'xyz'"_s, u"xyz"_s, 0},
        {u"v"_s, u"N'abc'"_s, u"abc"_s, 0},
        {u"v"_s, u"'it''s'"_s, u"it's"_s, 0},
        {u"v"_s, u"'o''k'"_s, u"o'k"_s, 0},
        {u"v"_s, u"12"_s, u"12"_s, 0},
        {u"v"_s, u"'abcdef'"_s, {}, 8152},
        {u"n"_s, u"N'日本'"_s, u"日本"_s, 0},
        {u"n"_s, u"N'本日'"_s, u"本日"_s, 0},
        {u"t"_s, u"'2026-01-02'"_s, u"2026-01-02 00:00:00"_s, 0},
        {u"t"_s, u"'2026-03-04'"_s, u"2026-03-04 00:00:00"_s, 0},
        {u"t"_s, u"'20260102 13:45'"_s, u"2026-01-02 13:45:00"_s, 0},
        {u"t"_s, u"'x'"_s, {}, 241},
    };
    const auto insert = [](const Case& c, int seq) {
        return u"insert k (seq, %1) values (%2, %3)\n"_s.arg(c.column).arg(seq).arg(c.literal);
    };
    // Exact numbers shown with their scale; datetimes as they are read.
    const auto stored = [&](const Case& c, int seq) {
        // Every column but t is converted to varchar so that a decimal shows its scale: 1.5 reads
        // 1.50 here.
        const QString shown = c.column == u"t"_s ? c.column : u"convert(varchar(40), "_s + c.column + u')';
        return rows(u"select "_s + shown + u" from k where seq = "_s + QString::number(seq)).value(0);
    };
    // Empties k and stores one literal at seq 0. It returns the error number and what was stored,
    // or an empty text when the insert failed.
    const auto alone = [&](const Case& c) {
        run(u"delete from k"_s);
        const int error = errorOf(insert(c, 0));
        return std::pair{error, error ? QString() : stored(c, 0)};
    };
    QString batch;
    int seq = 0;
    for (const Case& c : cases) {
        // This call runs in the engine that last saw the same shape with the previous case's
        // literal.
        const auto shared = alone(c);
        EXPECT_EQ(shared, std::pair(c.error, c.stored)) << c.literal.toStdString() << " into " << c.column.toStdString();
        // A fresh Engine over the same catalog replaces the session. The second alone() runs there
        // with no shape seen before and must give the same pair.
        engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
        EXPECT_EQ(alone(c), shared) << c.literal.toStdString() << " alone";
        // Only literals that store without error join the single batch, each at the next seq, 1
        // upwards.
        if (!c.error)
            batch += insert(c, ++seq);
    }
    run(u"delete from k"_s);
    // All these inserts share shapes within one batch and one transaction, so one compiled form is
    // reused with each literal put in.
    run(u"begin transaction\n"_s + batch + u"commit transaction"_s);
    seq = 0;
    // seq is counted again in the same order and over the same cases, so each case reads back the
    // row its literal went to.
    for (const Case& c : cases) {
        if (!c.error) {
            EXPECT_EQ(stored(c, ++seq), c.stored) << c.literal.toStdString() << " in one batch";
        }
    }
}

// A change of rows that runs without a savepoint of its own (no T-SQL trigger can fire from
// it) still leaves no trace when it fails half way; one that fires a trigger is still undone
// whole, the trigger's own changes with it.
TEST_F(EngineTest, AFailedChangeLeavesNoTraceWithOrWithoutTriggers)
{
    run(u"create table plain (id int primary key, v varchar(3))\n"
        "create table watched (id int primary key, v varchar(3))\ncreate table seen (id int)"_s);
    // Every insert or update of watched copies the affected ids into seen. plain has no trigger,
    // so the same changes run with and without one.
    run(u"create trigger watched_seen on watched for insert, update as insert seen select id from inserted"_s);
    // Each change fails part way. The first three fail on their second row by length, by
    // conversion or by a duplicate key. The update fails only at id 5, after id 4 may already have
    // been changed.
    const QString changes[] = {
        u"insert %1 values (1, 'a'), (2, 'abcd')"_s,
        u"insert %1 values (1, 'a'), ('x', 'b')"_s,
        u"insert %1 values (1, 'a'), (1, 'b')"_s,
        u"update %1 set v = case id when 5 then 'abcd' else 'z' end"_s,
    };
    for (const QString& table : {u"plain"_s, u"watched"_s}) {
        for (const QString& change : changes) {
            // Each change starts from rows (4, 'p') and (5, 'q'). seen is emptied after them
            // because inserting into watched fires the trigger.
            run(u"delete from seen delete from "_s + table + u" insert "_s + table + u" values (4, 'p') insert "_s + table
                + u" values (5, 'q') delete from seen"_s);
            for (const QString& around : {u"%1"_s, u"begin transaction %1 commit transaction"_s}) {
                // Each change is run bare and again inside an explicit transaction. Both times it
                // must fail and leave the table as it was: 2 rows, ids 4 + 5 = 9, v from p to q,
                // with nothing copied to seen.
                EXPECT_NE(errorOf(around.arg(change.arg(table))), 0) << change.arg(table).toStdString();
                EXPECT_EQ(rows(u"select count(*), sum(id), min(v), max(v) from "_s + table), QStringList{u"2|9|p|q"_s})
                    << change.arg(table).toStdString();
                EXPECT_EQ(rows(u"select count(*) from seen"_s), QStringList{u"0"_s}) << change.arg(table).toStdString();
                // Closes the transaction the wrapped form opened before its commit was reached.
                run(u"if @@trancount > 0 rollback transaction"_s);
            }
        }
    }
}

// A trigger dropped or created in a transaction that is rolled back is as it was before, for
// the statements after it (this session checks its triggers again only after an undoing or
// another connection's commit).
TEST_F(EngineTest, ATriggerRolledBackIsAsItWasBefore)
{
    run(u"create table w (id int)\ncreate table seen (id int)"_s);
    run(u"create trigger w_seen on w for insert as insert seen select id from inserted"_s);
    // The drop is undone, so the trigger fires for row 1.
    run(u"begin transaction\ndrop trigger w_seen\nrollback transaction\ninsert w values (1)"_s);
    EXPECT_EQ(rows(u"select count(*) from seen"_s), QStringList{u"1"_s});
    // The rollback takes back row 2, its copy in seen and the drop. Row 3 went in while no trigger
    // existed. Afterwards the trigger fires again for row 4, giving seen {1, 4}.
    run(u"begin transaction\ninsert w values (2)\ndrop trigger w_seen\ninsert w values (3)\nrollback transaction\n"
        "insert w values (4)"_s);
    EXPECT_EQ(rows(u"select id from seen order by id"_s), (QStringList{u"1"_s, u"4"_s}));
    run(u"begin transaction\ninsert w values (5)"_s);
    // Created inside the open transaction, w_twice fires at once: row 6 gives 6 and 60, while row
    // 5 gave only 5.
    run(u"create trigger w_twice on w for insert as insert seen select id * 10 from inserted"_s);
    run(u"insert w values (6)"_s);
    EXPECT_EQ(rows(u"select id from seen where id > 4 order by id"_s), (QStringList{u"5"_s, u"6"_s, u"60"_s}));
    // The rollback removes 5, 6, 60 and w_twice, so row 7 is copied once.
    run(u"rollback transaction\ninsert w values (7)"_s);
    EXPECT_EQ(rows(u"select id from seen order by id"_s), (QStringList{u"1"_s, u"4"_s, u"7"_s}));
}

// A trigger switched off or on is so at once for this session and for another one, and a
// switch that is rolled back is undone; inside a trigger's body, a trigger switched on fires
// for the body's next change and one switched off does not.
TEST_F(EngineTest, ATriggerSwitchedOffOrOnIsSoAtOnceInEverySession)
{
    run(u"create table w (id int)\ncreate table seen (id int)\n"
        "create trigger w_seen on w for insert, delete as insert seen select id from inserted union all select id from deleted"_s);
    // A second session on the same catalog. Switches made there must be seen here at once.
    Engine other(*catalog, u"AIS2026"_s);
    // Parses the text into statements and runs each in the other session, with no parameters.
    const auto inOther = [&](const QString& sql) {
        for (const Statement& statement : ParseBatch(sql))
            other.execute(statement, {});
    };
    struct Case
    {
        bool here; // the switch runs in this session, else in the other one
        QString sql;
        bool fires;
    };
    // The last two cases depend on rollback. A disable that is rolled back leaves the trigger on.
    // An enable that is rolled back leaves it off as it was just before.
    const Case cases[] = {
        {true, u"alter table w disable trigger all"_s, false},
        {true, u"alter table w enable trigger all"_s, true},
        {false, u"alter table w disable trigger w_seen"_s, false},
        {true, u"alter table w enable trigger w_seen"_s, true},
        {false, u"alter table w disable trigger all"_s, false},
        {false, u"alter table w enable trigger all"_s, true},
        {true, u"begin transaction alter table w disable trigger all rollback transaction"_s, true},
        {true, u"alter table w disable trigger all begin transaction alter table w enable trigger all rollback transaction"_s,
         false},
    };
    int id = 0;
    for (const Case& c : cases) {
        if (c.here)
            run(c.sql);
        else
            inOther(c.sql);
        // w is emptied before seen so that rows the trigger copies while w is emptied are cleared
        // as well.
        run(u"delete from w delete from seen"_s);
        run(u"insert w values ("_s + QString::number(++id) + u")"_s);
        // When the trigger is on, this session's insert copies 1 row. The other's insert copies 1
        // and its delete copies both rows, for 1 + 1 + 2 = 4.
        inOther(u"insert w values ("_s + QString::number(++id) + u") delete from w"_s); // fires for three rows
        EXPECT_EQ(rows(u"select count(*) from seen"_s), QStringList{c.fires ? u"4"_s : u"0"_s}) << c.sql.toStdString();
    }
    // Re-enables w's triggers, which the last case left off. v_switch turns w's triggers off or on
    // and then inserts the new ids into w from the same body. Whether w_seen copies that insert
    // shows whether the switch took effect at once.
    run(u"alter table w enable trigger all\ncreate table v (id int, what varchar(3))\n"
        "create trigger v_switch on v for insert as\n"
        "if exists (select 1 from inserted where what = 'off') alter table w disable trigger all\n"
        "else alter table w enable trigger all\n"
        "insert w select id from inserted"_s);
    // Each batch and the ids seen must then hold. After an 'off' the trigger stays off for the
    // later plain insert of 4 as well. After an 'on' both the body's 5 and the plain 6 are copied.
    const std::pair<QString, QStringList> switches[] = {
        {u"insert v values (1, 'off')"_s, {}},
        {u"insert v values (2, 'on')"_s, {u"2"_s}},
        {u"insert v values (3, 'off') insert w values (4)"_s, {}},
        {u"insert v values (5, 'on') insert w values (6)"_s, {u"5"_s, u"6"_s}},
    };
    for (const auto& [sql, fired] : switches) {
        run(u"delete from seen "_s + sql);
        EXPECT_EQ(rows(u"select id from seen order by id"_s), fired) << sql.toStdString();
    }
}

// Values are stored by their columns' types as they are now: after another connection
// changed the table, and after a change of this one was rolled back.
TEST_F(EngineTest, StoresValuesByTheColumnsTypesAsTheyAreNow)
{
    run(u"create table t_Late (FID int, FRate decimal(18,2))\ninsert t_Late values (1, 1.005)"_s);
    Engine other(*catalog, u"AIS2026"_s);
    // The column is added through the other session, so this session's next insert must find the
    // third column and its scale 3.
    for (const Statement& statement : ParseBatch(u"alter table t_Late add FShare decimal(18,3)"_s))
        other.execute(statement, {});
    // 1.0005 stores 1.001 at scale 3. Inside the transaction t_Late is recreated with other types.
    // After the rollback, row 4 must again store by decimal(18,2) and decimal(18,3), not by the
    // recreated table's types.
    run(u"insert t_Late values (2, 1.005, 1.0005)\n"
        "begin transaction\ndrop table t_Late\ncreate table t_Late (FID int, FRate decimal(18,4), FShare int)\n"
        "insert t_Late values (3, 1.005, 1)\nrollback transaction\n"
        "insert t_Late values (4, 1.005, 1.0005)"_s);
    // Row 1 predates FShare, so it is NULL. Row 3 went with the rollback.
    EXPECT_EQ(rows(u"select FID, FRate, FShare from t_Late order by FID"_s),
              (QStringList{u"1|1.01|NULL"_s, u"2|1.01|1.001"_s, u"4|1.01|1.001"_s}));
}

TEST_F(EngineTest, KeepsStatementsBeforeARuntimeFailureAndNoTraceOfTheFailedOne)
{
    run(u"create table t (a int primary key)"_s);
    // The third insert fails on its second row, the duplicate 1. Rows 1 and 2 stay, the 3 it had
    // added goes with it, and row 4 is never reached.
    EXPECT_EQ(errorOf(u"insert t values (1)\ninsert t values (2)\ninsert t select 3 union all select 1\ninsert t values (4)"_s),
              2627);
    EXPECT_EQ(rows(u"select a from t order by a"_s), (QStringList{u"1"_s, u"2"_s}));
}

TEST_F(EngineTest, RunsControlFlowAndVariables)
{
    run(u"create table t (a int, b varchar(10))"_s);
    // The loop appends 1, 2 and 3 to @s. t is empty at first, so the not exists branch inserts (1,
    // 'x') and the count is 1.
    EXPECT_EQ(
        rows(u"declare @i int, @s varchar(20)\n"
             "set @i = 0 set @s = ''\n"
             "while @i < 3 begin set @i = @i + 1 set @s = @s + convert(varchar(2), @i) end\n"
             "if not exists (select 1 from t where a = 1) begin insert t values (1, 'x') end else insert t values (9, 'y')\n"
             "select @s, count(*) from t"_s),
        QStringList{u"123|1"_s});
    // select @n = … assigns and returns no row, so the only result is 1 + 10 = 11.
    EXPECT_EQ(rows(u"declare @n int\nselect @n = count(*) from t\nselect @n + 10"_s), QStringList{u"11"_s});
    EXPECT_EQ(rows(u"insert t values (2, 'z')\nselect @@rowcount"_s), QStringList{u"1"_s});
    // t is not empty, so return ends the batch: nothing after it runs and no rows come back. The
    // count after it stays 2.
    EXPECT_EQ(rows(u"if exists (select 1 from t) return\ninsert t values (3, 'no')\nselect 1"_s), QStringList());
    EXPECT_EQ(rows(u"select count(*) from t"_s), QStringList{u"2"_s});
}

TEST_F(EngineTest, PassesProcedureArgumentsByPositionByNameAndAsDefault)
{
    run(u"create procedure three @a int = 10, @b int = 20, @c int = 30 as select @a, @b, @c"_s);
    // Missing arguments and `default` take the declared defaults. Positional ones fill from the
    // left, and a named one may follow them.
    const std::pair<QString, QString> cases[] = {
        {u"exec three"_s, u"10|20|30"_s},
        {u"exec three 1"_s, u"1|20|30"_s},
        {u"exec three default, 2"_s, u"10|2|30"_s},
        {u"exec three default, default, 3"_s, u"10|20|3"_s},
        {u"exec three 1, @c = 3"_s, u"1|20|3"_s},
        {u"exec three @b = 2"_s, u"10|2|30"_s},
    };
    for (const auto& [sql, values] : cases)
        EXPECT_EQ(rows(sql), QStringList{values}) << sql.toStdString();
}

TEST_F(EngineTest, WalksCursors)
{
    run(u"create table t (a int, b varchar(10))\ninsert t values (1, 'x')\ninsert t values (2, 'y')"_s);
    // The cursor walks rows in order of a. Each fetch that succeeds leaves @@fetch_status at 0,
    // and the loop appends b then a: 'x1' then 'y2'.
    EXPECT_EQ(rows(u"declare @a int, @b varchar(10), @s varchar(50)\nset @s = ''\n"
                   "declare c cursor local fast_forward for select a, b from t order by a\n"
                   "open c\nfetch next from c into @a, @b\n"
                   "while @@fetch_status = 0 begin set @s = @s + @b + convert(varchar(5), @a) fetch next from c into @a, @b end\n"
                   "close c\ndeallocate c\nselect @s"_s),
              QStringList{u"x1y2"_s});
    // Opening a cursor never declared fails with 16916.
    EXPECT_EQ(errorOf(u"open nosuch"_s), 16916);
}

TEST_F(EngineTest, BindsPositionalParameters)
{
    run(u"create table t (a varchar(10), b image)"_s);
    ado::Parameter text;
    // The text carries a quote. It goes in as a bound value at its `?`, not as text pasted into
    // the statement.
    text.type = 200;
    text.value = u"x'y"_s;
    ado::Parameter blob;
    blob.type = 205;
    blob.value = QByteArray("\x01\x02", 2);
    // Parameters bind to the `?` marks in order, the bytes into the image column b.
    run(u"insert t values (?, ?)"_s, {text, blob});
    const QList<ado::Result> results = run(u"select a, b from t where a = ?"_s, {text});
    ASSERT_EQ(results.first().rowSet.rows.size(), 1);
    // The two bytes come back unchanged, and the same text parameter finds its row in the where
    // clause.
    EXPECT_EQ(results.first().rowSet.rows.first().at(1).toByteArray(), QByteArray("\x01\x02", 2));
}

} // namespace
} // namespace sqlsrv::testing
