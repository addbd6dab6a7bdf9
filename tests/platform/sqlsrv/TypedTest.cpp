// Operators whose operands' types the engine knows when it places a statement: comparisons of
// like values are SQLite's own (an index serves them), a text compared with a number becomes
// the number (245 when it is none), integer arithmetic keeps its T-SQL type (int, bigint,
// smallint, tinyint: 8115 or 220 past it), SUM of int is an int, and DATALENGTH counts two
// bytes a character of an nchar/nvarchar column or variable.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Adds tables a and c to the base fixture, with values at the edges of their types: id 2000000000
// is near the int limit, s 30000 near the smallint limit, t 200 near the tinyint limit, and b
// 2000000000 sits well inside bigint.
class TypedTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because run() needs the engine it creates.
        TsqlTest::SetUp();
        // In a, code '05' and ' 7' read as numbers but 'x' does not, so any comparison of code
        // with a number fails on the row whose id is 2000000000.
        run(u"create table a (id int primary key, code varchar(10), amt decimal(18,2), d datetime, n nvarchar(10), "
            "s smallint, t tinyint, b bigint)\n"
            "create index a_code on a (code)\ncreate index a_amt on a (amt)\ncreate index a_d on a (d)\n"
            "create table c (id int, n varchar(10), amt int)\ncreate index c_id on c (id)\n"
            "insert a values (1, '05', 10.50, '2026-01-01', N'abc', 30000, 200, 2000000000)\n"
            "insert a values (2, ' 7', 5.00, '2026-02-01', N'de', 1, 1, 2000000000)\n"
            "insert a values (2000000000, 'x', 1.25, '2026-03-01', N'f', 2, 2, 1)\n"
            "insert c values (1, 'abc', 5)\ninsert c values (2, 'de', 10)"_s);
    }
};

TEST_F(TypedTest, IndexesServeComparisonsOfLikeValues)
{
    // Each case pairs a statement with a piece of text that SQLite's plan for it must contain.
    const std::pair<QString, QString> cases[] = {
        {u"select code from a where id = 5"_s, u"SEARCH a USING"_s},
        {u"select a.code from a join c on a.id = c.id where a.code = 'x'"_s, u"SEARCH"_s},
        {u"select n from c where id = 2"_s, u"USING INDEX c.c_id"_s},
        {u"select id from a where code = 'x'"_s, u"USING INDEX a.a_code"_s},
        {u"select id from a where amt = 10.50"_s, u"USING INDEX a.a_amt"_s},
        {u"select id from a where amt > 1.00"_s, u"USING INDEX a.a_amt"_s},
        {u"select id from a where amt between 1.00 and 2.00"_s, u"USING INDEX a.a_amt"_s},
        {u"select n from c where id between 1 and 5"_s, u"USING INDEX c.c_id"_s},
        {u"select id from a where d = convert(datetime, '2026-01-01')"_s, u"USING INDEX a.a_d"_s},
        {u"select c.n from a join c on c.id = a.id + 1 where a.code = 'x'"_s, u"USING INDEX c.c_id"_s},
        {u"update c set n = 'y' where id = 1"_s, u"USING INDEX c.c_id"_s},
        {u"delete from c where id in (1, 2)"_s, u"USING INDEX c.c_id"_s},
    };
    // plan() is called a second time only to show the whole plan when the check fails.
    for (const auto& [sql, step] : cases)
        EXPECT_TRUE(plan(sql).contains(step)) << sql.toStdString() << " -> " << plan(sql).toStdString();
    // A text column compared with a number is converted first: no index can serve it.
    EXPECT_FALSE(plan(u"select id from a where code = 5"_s).contains(u"a_code"_s));
}

TEST_F(TypedTest, ComparesAsSqlServerConvertsTheOperands)
{
    // Every code in k reads as a number, so comparing code with a number converts without error
    // here, unlike in table a.
    run(u"create table k (code varchar(10), wide nvarchar(10))\n"
        "insert k values ('05', N'5')\ninsert k values (' 7', N'7')\ninsert k values ('12', N'12')"_s);
    // Worked case: for "between 6 and 12", '05' is 5 (left out), ' 7' is 7 and '12' is 12. For the
    // join, c.id 1 + 4 = 5 matches '05'. In "not between 2.00 and null", only 1.25 is known to
    // fall outside the range, so only id 2000000000 is returned.
    const std::pair<QString, QStringList> cases[] = {
        // A character column beside a number becomes the number.
        {u"select code from k where code = 5 or code = 7"_s, {u"05"_s, u" 7"_s}},
        {u"select code from k where code in (5, 6)"_s, {u"05"_s}},
        {u"select code from k where code between 6 and 12"_s, {u" 7"_s, u"12"_s}},
        {u"select code from k where code > 6 and wide < 10"_s, {u" 7"_s}},
        {u"select k.code from k join c on k.code = c.id + 4"_s, {u"05"_s}},
        {u"declare @n int set @n = 7 select code from k where code = @n"_s, {u" 7"_s}},
        // An exact column beside an integer column compares by value.
        {u"select c.id from a join c on a.amt = c.amt order by c.id"_s, {u"1"_s}},
        {u"select id from a where amt = 10.5"_s, {u"1"_s}},
        {u"select id from a where amt + 0 = 5"_s, {u"2"_s}},
        {u"select id from a where amt between 5 and 10.5 order by id"_s, {u"1"_s, u"2"_s}},
        {u"select id from a where amt not between 2.00 and null"_s, {u"2000000000"_s}},
        {u"select id from a where amt between 2.00 and null"_s, {}},
        // Texts by the collation, integers by value.
        {u"select id from a where code = 'X' or code = '05  '"_s, {u"1"_s, u"2000000000"_s}},
        {u"select count(*) from a where s + 1 > t"_s, {u"3"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    // Each statement fails with 245, and the message names the first value that does not convert:
    // 'x' in a, or 'abc' in c.
    const std::pair<QString, QString> failures[] = {
        {u"select id from a where code = 1"_s, u"Conversion failed when converting the varchar value 'x' to data type int."_s},
        {u"select id from a where code in (1, 2)"_s, u"Conversion failed when converting the varchar value 'x' to data type int."_s},
        {u"select id from c where n = id"_s, u"Conversion failed when converting the varchar value 'abc' to data type int."_s},
    };
    for (const auto& [sql, message] : failures) {
        // errorOf stores the message in lastError, so the message can only be checked after that
        // call.
        EXPECT_EQ(errorOf(sql), 245) << sql.toStdString();
        EXPECT_EQ(lastError, message) << sql.toStdString();
    }
}

// A literal such as 2 or 100 is an int, so s * 2 = 60000 and t + 100 = 300 do not overflow. SUM of
// smallint gives 30000 + 1 + 2 = 30003, and SUM of b gives 4000000001.
TEST_F(TypedTest, IntegerArithmeticKeepsItsType)
{
    const std::pair<QString, QStringList> cases[] = {
        {u"select b + b from a where id = 1"_s, {u"4000000000"_s}},
        {u"select s + 1, s * 2 + 0, t + 100 from a where id = 1"_s, {u"30001|60000|300"_s}},
        {u"select id / 2, id % 3, -id from a where id = 2"_s, {u"1|2|-2"_s}},
        {u"select id - 1 from a where id = 2000000000"_s, {u"1999999999"_s}},
        {u"select sum(id) from a where id < 10"_s, {u"3"_s}},
        {u"select sum(b) from a"_s, {u"4000000001"_s}},
        {u"select sum(s) from a"_s, {u"30003"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    // id + id = 4000000000 passes the int limit, and s + s = 60000 passes the smallint limit. Over
    // a, c the sum counts each id twice: 2 × (1 + 2 + 2000000000) = 4000000006, which passes the
    // int limit. With id 1, the divisor id - 1 is 0.
    const std::tuple<QString, int, QString> failures[] = {
        {u"select id + id from a where id = 2000000000"_s, 8115,
         u"Arithmetic overflow error converting expression to data type int."_s},
        {u"select s + s from a where id = 1"_s, 220, u"Arithmetic overflow error for data type smallint, value = 60000."_s},
        {u"select t + t from a where id = 1"_s, 220, u"Arithmetic overflow error for data type tinyint, value = 400."_s},
        {u"select b * b * b from a where id = 1"_s, 8115, u"Arithmetic overflow error converting expression to data type bigint."_s},
        {u"select sum(a.id) from a, c"_s, 8115, u"Arithmetic overflow error converting expression to data type int."_s},
        {u"select id / (id - 1) from a where id = 1"_s, 8134, u"Divide by zero error encountered."_s},
    };
    for (const auto& [sql, number, message] : failures) {
        EXPECT_EQ(errorOf(sql), number) << sql.toStdString();
        EXPECT_EQ(lastError, message) << sql.toStdString();
    }
}

// A value already of its column's type is written as it is; any other is converted.
TEST_F(TypedTest, WritesConvertWhereTheTypesDiffer)
{
    // The insert copies a's row 1 into c, and the decimal 10.50 becomes the int 10. Only that new
    // row has n = '05', so the update sets its id to 1 + 200 = 201 and its n to 'abc'.
    run(u"insert c (id, n, amt) select id, code, amt from a where id = 1\n"
        "update c set id = c.id + a.t, n = a.n from c join a on a.id = c.id where c.n = '05'"_s);
    EXPECT_EQ(rows(u"select id, n, amt from c order by id"_s), (QStringList{u"1|abc|5"_s, u"2|de|10"_s, u"201|abc|10"_s}));
    // 30000 does not fit a tinyint, 2000000000 does not fit a smallint, and b + b does not fit an
    // int. The 11-character text passes varchar(10), and six wide characters take two bytes each,
    // 12 bytes in all.
    EXPECT_EQ(errorOf(u"update a set t = s where id = 1"_s), 220);
    EXPECT_EQ(errorOf(u"update a set s = b where id = 1"_s), 220);
    EXPECT_EQ(errorOf(u"update a set id = b + b where id = 1"_s), 8115);
    EXPECT_EQ(errorOf(u"update c set n = 'abcdefghijk' where id = 1"_s), 8152);
    EXPECT_EQ(errorOf(u"insert c (id, n) values (3, '中文中文中文')"_s), 8152);
    // char(3) pads 'a' with spaces, while varchar keeps the trailing spaces of 'b  ' as given.
    run(u"create table w (k char(3), v varchar(3))\ninsert w values ('a', 'b  ')"_s);
    EXPECT_EQ(rows(u"select k + '|' + v + '|' from w"_s), QStringList{u"a  |b  |"_s});
    // The failed updates leave row 1 as it was.
    EXPECT_EQ(rows(u"select s, t, id from a where id = 1"_s), QStringList{u"30000|200|1"_s});

    // A CASE of integers is written as it is where each result fits the column, else converted.
    run(u"update c set amt = case when id = 1 then 0 else amt end, id = case id when 2 then id * 3 end where id <= 2"_s);
    // After the update above, id 1 has a CASE with no match and becomes NULL (shown as -1) with
    // amt 0. Id 2 becomes 2 * 3 = 6, and row 201 falls outside the filter.
    EXPECT_EQ(rows(u"select isnull(id, -1), amt from c where id is null or id <= 6 order by id"_s),
              (QStringList{u"-1|0"_s, u"6|10"_s}));
    // A CASE branch that does not fit the column fails even though the ELSE branch would fit: s
    // 30000 for tinyint, b + b for int, 40000 for smallint.
    EXPECT_EQ(errorOf(u"update a set t = case when id = 1 then s else t end"_s), 220);
    EXPECT_EQ(errorOf(u"update a set id = case when id = 1 then b + b else id end"_s), 8115);
    EXPECT_EQ(errorOf(u"update a set s = case id when 1 then 40000 else 0 end"_s), 220);
    EXPECT_EQ(rows(u"select s, t, id from a where id = 1"_s), QStringList{u"30000|200|1"_s});
}

// Rows of one shape share a compiled form: what a literal tells must hold for the next one.
TEST_F(TypedTest, WritesOfOneShapeConvertEachLiteralAsItNeeds)
{
    // t takes 0 to 255, and v takes two bytes.
    run(u"create table n (t tinyint, v varchar(2))"_s);
    // In each batch the first insert fits and the second does not: 300 and 256 pass the tinyint
    // limit, and '中b' needs three bytes.
    const std::pair<QString, int> cases[] = {
        {u"insert n values (200, 'ab')\ninsert n values (300, 'ab')"_s, 220},
        {u"insert n values (007, 'ab')\ninsert n values (256, 'ab')"_s, 220},
        {u"insert n values (1, 'ab')\ninsert n values (2, '中b')"_s, 8152},
    };
    for (const auto& [batch, number] : cases)
        EXPECT_EQ(errorOf(batch), number) << batch.toStdString();
    // The first insert of each batch stays, because the batch runs statement by statement and ends
    // only at the failed one.
    EXPECT_EQ(rows(u"select t, v from n"_s), (QStringList{u"200|ab"_s, u"7|ab"_s, u"1|ab"_s}));
}

TEST_F(TypedTest, DataLengthTakesTheTypeOfTheColumnOrVariable)
{
    // N'abc' counts 6 bytes and 'abc' counts 3; N'de' counts 4 and 'de' counts 2. An alias or a
    // variable keeps the type of what it names.
    const std::pair<QString, QStringList> cases[] = {
        {u"select datalength(a.n), datalength(c.n) from a join c on a.id = c.id order by a.id"_s, {u"6|3"_s, u"4|2"_s}},
        {u"select datalength(n) from c where id = 1"_s, {u"3"_s}},
        {u"select datalength(x.n) from a as x where x.id = 1"_s, {u"6"_s}},
        {u"declare @v nvarchar(10), @w varchar(10) select @v = 'abc', @w = 'abc' select datalength(@v), datalength(@w)"_s,
         {u"6|3"_s}},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
}

} // namespace
} // namespace sqlsrv::testing
