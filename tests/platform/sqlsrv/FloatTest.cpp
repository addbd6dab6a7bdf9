// float and real: binary floating point (a real rounded to single precision), compared by
// value with every number, computed as floats, written in text as SQL Server writes them,
// and past their range an error, never an infinity. Queries of the logic-test suite's shapes
// are checked against plain SQLite on REAL columns.
#include "TsqlFixture.h"
#include "sqlsrv/Exact.h"
#include "sqlsrv/Functions.h"

#include <QRandomGenerator>
#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Each test gets table r with four rows whose float, real, decimal and money columns hold close
// but unequal values, so a comparison across types shows whether it goes by value. For example,
// row 4 has FRate 150 beside g 150.5, and row 3 has FRate 1 beside d 0.50 and m 2.
class FloatTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        TsqlTest::SetUp();
        // The index r_rate on FRate is the one IndexesServeAFloatColumnBesideAnyNumber looks for
        // in the query plans.
        run(u"create table r (id int, FRate float, g real, d decimal(10,2), m money)\n"
            "create index r_rate on r (FRate)\n"
            "insert r values (1, 7.1, 7.1, 7.10, 7.1)\n"
            "insert r values (2, 0.91, 0.91, 1.00, 0.91)\n"
            "insert r values (3, 1, 1, 0.50, 2)\n"
            "insert r values (4, 150, 150.5, 100.00, 200)"_s);
    }
};

TEST_F(FloatTest, ComparesByValueWithEveryNumber)
{
    // Worked case for FRate > d: row 1 has 7.1 against 7.10, which are equal; row 2 has 0.91
    // against 1.00; row 3 has 1 against 0.50; row 4 has 150 against 100.00. So only rows 3 and 4
    // pass. The decimal literals 0.91 and 7.10 in the IN list must become the same doubles that
    // the float column stores.
    const std::pair<QString, QString> cases[] = {
        {u"FRate > 1"_s, u"1,4"_s},
        {u"FRate < 1"_s, u"2"_s},
        {u"FRate = 1"_s, u"3"_s},
        {u"not (FRate >= 1)"_s, u"2"_s},
        {u"FRate between 100 and 200"_s, u"4"_s},
        {u"FRate not between 1 and 100"_s, u"2,4"_s},
        {u"FRate between 0.9 and 7.1"_s, u"1,2,3"_s},
        {u"FRate in (1, 150)"_s, u"3,4"_s},
        {u"FRate in (0.91, 7.10, 2.5)"_s, u"1,2"_s},
        {u"FRate not in (0.91, 1)"_s, u"1,4"_s},
        {u"g > 7.1"_s, u"4"_s},                // a real's 7.1 is below the float 7.1
        {u"g = cast(7.1 as real)"_s, u"1"_s},
        {u"g between 0.5 and 1"_s, u"2,3"_s},
        {u"FRate > d"_s, u"3,4"_s},
        {u"d < FRate and FRate < m"_s, u"3,4"_s},
        {u"FRate <= 1.5e0 or (id > 3 and not (g < 150))"_s, u"2,3,4"_s},
        {u"FRate * id > 100"_s, u"4"_s},
        {u"FRate > (select min(d) from r)"_s, u"1,2,3,4"_s},
    };
    // Each condition is wrapped in a select of ids ordered by id, and the ids are joined with
    // commas, so a query that returns nothing compares as an empty string.
    for (const auto& [condition, ids] : cases)
        EXPECT_EQ(rows(u"select id from r where "_s + condition + u" order by id"_s).join(u','), ids) << condition.toStdString();
    // Here the other operand is a typed variable or a joined int column rather than a literal.
    // With @d = 0.95, only row 2's 0.91 is below it. The int values 1 and 150 in w match FRate in
    // rows 3 and 4.
    const std::pair<QString, QString> variables[] = {
        {u"declare @i int set @i = 1 select id from r where FRate > @i order by id"_s, u"1,4"_s},
        {u"declare @d decimal(5,2) set @d = 0.95 select id from r where FRate < @d order by id"_s, u"2"_s},
        {u"declare @f float set @f = 7.1 select id from r where FRate = @f order by id"_s, u"1"_s},
        {u"create table w (k int, v int)\ninsert w values (1, 1)\ninsert w values (2, 150)\n"
         "select r.id from r join w on r.FRate = w.v order by r.id"_s,
         u"3,4"_s},
    };
    for (const auto& [batch, ids] : variables)
        EXPECT_EQ(rows(batch).join(u','), ids) << batch.toStdString();
}

// The conditions include a literal on the left, IN lists, and sub-selects yielding float or
// decimal. Each must still let the planner search r_rate. The second plan() call only builds the
// failure message.
TEST_F(FloatTest, IndexesServeAFloatColumnBesideAnyNumber)
{
    for (const QString& condition : {u"FRate > 1"_s, u"FRate <= 51.3"_s, u"51.3 > FRate"_s, u"FRate between 0.5 and 7"_s,
                                     u"FRate in (0.91, 7.1)"_s, u"FRate in (select FRate from r where id = 2)"_s,
                                     u"FRate in (select d from r where id = 2)"_s})
        EXPECT_TRUE(plan(u"select id from r where "_s + condition).contains(u"USING INDEX r.r_rate"_s))
            << condition.toStdString() << " -> " << plan(u"select id from r where "_s + condition).toStdString();
}

// A sub-select's values and a UNION's branches meet the other side as SQL Server converts them
// (to the type of higher precedence), so whole numbers, floats and exact numbers match by value.
TEST_F(FloatTest, SubSelectsAndUnionsCompareNumbersByValue)
{
    // Worked case for the UNION count: FRate gives 7.1, 0.91, 1, 150 and d gives 7.10, 1.00, 0.50,
    // 100.00. By value that is six distinct numbers, since 7.1 and 1 appear on both sides. For m
    // not in ids 1–4, row 3's m of 2 matches, leaving 1,2,4.
    const std::pair<QString, QString> cases[] = {
        {u"select id from r where id in (select d from r) order by id"_s, u"1"_s},
        {u"select id from r where id not in (select d from r) order by id"_s, u"2,3,4"_s},
        {u"select id from r where d in (select id from r) order by id"_s, u"2"_s},
        {u"select id from r where d not in (select id from r) order by id"_s, u"1,3,4"_s},
        {u"select id from r where FRate in (select d from r) order by id"_s, u"1,3"_s},
        {u"select id from r where d in (select FRate from r) order by id"_s, u"1,2"_s},
        {u"select id from r where m in (select FRate from r) order by id"_s, u"1,2"_s},
        {u"select id from r where id in (select m from r) order by id"_s, u"2"_s},
        {u"select id from r where m not in (select id from r where id > 0) order by id"_s, u"1,2,4"_s},
        {u"select id from r where id in (select d from r union select m from r) order by id"_s, u"1,2"_s},
        {u"select id from r where id = (select d from r where id = 2)"_s, u"1"_s},
        {u"select id from r where (select m from r where id = 3) = id"_s, u"2"_s},
        {u"select convert(varchar(20), x) from (select id x from r union select d from r) u where x > 1 order by x"_s,
         u"2.00,3.00,4.00,7.10,100.00"_s},
        {u"select x from (select FRate x from r union select d from r) u where x < 1 order by x"_s, u"0.5,0.91"_s},
        {u"select count(*) from (select FRate x from r union select d from r) u"_s, u"6"_s},
        {u"select convert(varchar(20), x) from (select id x from r union all select m from r) u where x >= 4 order by x"_s,
         u"4.00,7.10,200.00"_s},
    };
    for (const auto& [query, result] : cases)
        EXPECT_EQ(rows(query).join(u','), result) << query.toStdString();
}

// The shapes of the logic-test suite's random queries (int and float columns, each indexed,
// whole and decimal literals, nested NOT, BETWEEN, IN, joins) against plain SQLite on the
// same values in REAL columns.
TEST_F(FloatTest, AgreesWithPlainSqliteOnRandomQueriesOfTheLogicTestsShapes)
{
    // A fixed seed makes the 300 queries the same on every run, so a failure repeats.
    QRandomGenerator random(20261213);
    sqlite3* oracle = nullptr;
    // The in-memory plain SQLite database is the oracle: its rows are taken as the expected
    // answer.
    ASSERT_EQ(sqlite3_open(":memory:", &oracle), SQLITE_OK);
    const auto exec = [&](const QString& sql) {
        ASSERT_EQ(sqlite3_exec(oracle, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(oracle);
    };
    // The tested tables declare float and real. The oracle declares all three of those columns
    // real, since SQLite's REAL is a double.
    const QString columns = u"pk int, col0 int, col1 float, col3 int, col4 float, col5 real"_s;
    for (const QString& table : {u"tab0"_s, u"tab1"_s}) {
        run(u"create table "_s + table + u" ("_s + columns + u")"_s);
        exec(u"create table "_s + table + u" (pk int, col0 int, col1 real, col3 int, col4 real, col5 real)"_s);
        // Every column but pk is indexed on the tested side only, so its queries may run through
        // indexes while the oracle scans.
        for (const QString& column : {u"col0"_s, u"col1"_s, u"col3"_s, u"col4"_s, u"col5"_s})
            run(u"create index "_s + table + u'_' + column + u" on "_s + table + u" ("_s + column + u')');
    }
    // This builds text "a.bb", with a in [0, whole) and two zero-padded digits; bounded results 37
    // and 5 give "37.05".
    const auto decimal = [&](int whole) { return u"%1.%2"_s.arg(random.bounded(whole)).arg(random.bounded(100), 2, 10, QChar(u'0')); };
    // Both tables in both databases receive the same 60 rows, with pk from 0 to 59.
    for (int pk = 0; pk < 60; ++pk) {
        const QString col1 = decimal(1000), col4 = decimal(1000), col5 = decimal(200);
        // The first five values are shared text. col5 is appended separately because the oracle
        // gets it rounded to single precision.
        const QString values = u"%1, %2, %3, %4, %5, "_s.arg(pk).arg(random.bounded(1000)).arg(col1).arg(random.bounded(1000)).arg(col4);
        for (const QString& table : {u"tab0"_s, u"tab1"_s}) {
            run(u"insert "_s + table + u" values ("_s + values + col5 + u')');
            // The oracle's real holds what a real column holds: the value at single precision.
            exec(u"insert into "_s + table + u" values ("_s + values
                 + QString::number(double(float(col5.toDouble())), 'g', 17) + u')');
        }
    }
    // Each list has three names, matching the bounded(3) picks in column().
    const QStringList integerColumns = {u"col0"_s, u"col3"_s, u"pk"_s};
    const QStringList floatColumns = {u"col1"_s, u"col4"_s, u"col5"_s};
    // Half the literals are whole numbers below 1000, and half are two-place decimals.
    const auto number = [&] { return random.bounded(2) ? QString::number(random.bounded(1000)) : decimal(1000); };
    const auto column = [&] {
        return random.bounded(2) ? floatColumns.at(random.bounded(3)) : integerColumns.at(random.bounded(3));
    };
    // Below depth 3 any of the seven shapes may be chosen; from depth 3 only the leaf shapes 0–3
    // can be. Each not, and, or adds one to depth, so a condition from depth 0 nests at most three
    // such levels above a leaf.
    std::function<QString(int)> condition = [&](int depth) -> QString {
        switch (depth > 2 ? random.bounded(4) : random.bounded(7)) {
        case 0: {
            static const QStringList ops = {u"="_s, u"<"_s, u">"_s, u"<="_s, u">="_s, u"<>"_s};
            return column() + u' ' + ops.at(random.bounded(6)) + u' ' + number();
        }
        case 1: {
            QString low = number(), high = number();
            // The bounds are compared as numbers, so low ends up at or below high even when "95"
            // and "120.50" would order the other way as text.
            if (low.toDouble() > high.toDouble())
                std::swap(low, high);
            return column() + (random.bounded(2) ? u" not"_s : QString()) + u" between "_s + low + u" and "_s + high;
        }
        case 2: return column() + u" in ("_s + number() + u", "_s + number() + u", "_s + number() + u')';
        // Two random columns can pit an int against a float.
        case 3: return column() + u" > "_s + column();
        case 4: return u"not ("_s + condition(depth + 1) + u')';
        case 5: return u'(' + condition(depth + 1) + u" and "_s + condition(depth + 1) + u')';
        default: return u'(' + condition(depth + 1) + u" or "_s + condition(depth + 1) + u')';
        }
    };
    // Column 0 is read as a 64-bit integer and written as text, matching the pk values rows()
    // yields.
    const auto oracleRows = [&](const QString& sql) {
        QStringList result;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(oracle, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK) << sql.toStdString();
        while (sqlite3_step(stmt) == SQLITE_ROW)
            result.append(QString::number(sqlite3_column_int64(stmt, 0)));
        sqlite3_finalize(stmt);
        return result;
    };
    for (int i = 0; i < 300; ++i) {
        // Every fourth query is a join whose condition starts at depth 1 and names tab1's columns.
        // col5 is below 200 and col0 is not negative, so the term col0 < col5 - 990 never holds.
        // Rows therefore pair only where tab0.col1 equals tab1.col4.
        const QString sql = i % 4 == 3 ? u"select tab0.pk from tab0 join tab1 on tab0.col1 = tab1.col4 or tab0.col0 < tab1.col5 - 990 "
                                         "where "_s + condition(1).replace(u"col"_s, u"tab1.col"_s).replace(u"pk"_s, u"tab1.pk"_s)
                                             + u" order by 1"_s
                                       : u"select pk from tab0 where "_s + condition(0) + u" order by 1"_s;
        // Both sides end in order by 1, so the lists compare element by element.
        const QStringList expected = oracleRows(sql);
        EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    }
    sqlite3_close(oracle);
}

TEST_F(FloatTest, ComputesAndPrintsAsFloats)
{
    // Results of float type, whatever the other operand: a Double in the recordset.
    const auto columns = run(u"select FRate * id, FRate + d, avg(FRate), sum(g), max(FRate), max(g) from r group by FRate, id, d"_s)
                             .first()
                             .rowSet.columns;
    // The first four results are FRate * id, FRate + d, avg(FRate) and sum(g); even the sum of a
    // real comes back as Double.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(columns.at(i).type, ado::type::Double) << i;
    // A bare real column stays Single.
    EXPECT_EQ(run(u"select FRate, g from r"_s).first().rowSet.columns.at(1).type, ado::type::Single);
    // Worked values: avg is 159.01 / 4 = 39.7525, and sum(FRate * id) is 7.1 + 1.82 + 3 + 600 =
    // 611.92. sum(g) adds the single-precision values of 7.1 and 0.91, giving 159.5099999308586
    // rather than 159.51.
    EXPECT_EQ(rows(u"select avg(FRate), sum(FRate * id), sum(g), max(g) from r"_s).join(u'/').toStdString(),
              "39.7525|611.92|159.5099999308586|150.5");
    // Default style keeps six significant digits, so 123456.7 gives 123457, and exponents take
    // three digits. Styles 1 and 2 keep eight and sixteen digits. FRate * 1000000 is 7100000,
    // written "7.1e+006", of length 8.
    const std::pair<QString, QString> texts[] = {
        {u"cast(1e6 as varchar)"_s, u"1e+006"_s},
        {u"cast(123456.7e0 as varchar)"_s, u"123457"_s},
        {u"cast(-0.00001234e0 as varchar(20))"_s, u"-1.234e-005"_s},
        {u"cast(0.0001e0 as varchar)"_s, u"0.0001"_s},
        {u"cast(FRate as varchar) + '|' + cast(g as varchar)"_s, u"7.1|7.1"_s},
        {u"convert(varchar(30), FRate, 1)"_s, u"7.1000000e+000"_s},
        {u"convert(varchar(30), FRate, 2)"_s, u"7.100000000000000e+000"_s},
        {u"convert(varchar(30), g, 2)"_s, u"7.099999904632568e+000"_s},
        {u"len(FRate * 1000000)"_s, u"8"_s},
        {u"convert(varchar(20), convert(decimal(10,2), g))"_s, u"7.10"_s},
    };
    for (const auto& [expression, text] : texts)
        EXPECT_EQ(rows(u"select "_s + expression + u" from r where id = 1"_s), QStringList{text}) << expression.toStdString();
    // FloatText is checked directly at the top and bottom of the double range, in default style
    // and in style 2.
    EXPECT_EQ(FloatText(1e308), u"1e+308"_s);
    EXPECT_EQ(FloatText(1e-300, 2), u"1.000000000000000e-300"_s);
}

TEST_F(FloatTest, PastItsRangeAFloatIsAnErrorNeverAnInfinity)
{
    const std::tuple<QString, int, QString> cases[] = {
        {u"select 1e400"_s, 168, u"The floating point value '1e400' is out of the range of computer representation (8 bytes)."_s},
        {u"declare @f float set @f = 1e308 select @f * 10"_s, 8115,
         u"Arithmetic overflow error converting expression to data type float."_s},
        {u"select cast(1e308 as real)"_s, 8115, u"Arithmetic overflow error converting expression to data type real."_s},
        {u"insert r (id, g) values (9, 1e39)"_s, 8115, u"Arithmetic overflow error converting expression to data type real."_s},
        {u"update r set FRate = 1e308 select sum(FRate) from r"_s, 8115,
         u"Arithmetic overflow error converting expression to data type float."_s},
    };
    // errorOf gives the error number, and lastError then holds its message text.
    for (const auto& [sql, number, message] : cases) {
        EXPECT_EQ(errorOf(sql), number) << sql.toStdString();
        EXPECT_EQ(lastError, message) << sql.toStdString();
    }
    // The rejected insert of 1e39 into the real column left no row 9 behind.
    EXPECT_EQ(rows(u"select count(*) from r where id = 9"_s), QStringList{u"0"_s});
}

TEST_F(FloatTest, IsNullTakesTheTypeOfItsFirstArgument)
{
    run(u"create table n (v varchar(3), i int, d decimal(5,1), f float)\ninsert n values (null, null, null, null)"_s);
    // The result takes the first argument's type: varchar(3) cuts 'abcdef' to 'abc', int turns 2.7
    // into 2, and decimal(5,1) rounds 1.25 to 1.3. char(2) cuts 'xyz' to 'xy'.
    const std::pair<QString, QString> cases[] = {
        {u"declare @v varchar(3), @i int, @d decimal(5,1) select isnull(@v, 'abcdef'), isnull(@i, 2.7), isnull(@d, 1.25)"_s,
         u"abc|2|1.3"_s},
        {u"select isnull(v, 'abcdef'), isnull(i, 2.7), isnull(d, 1.25), isnull(f, 2) from n"_s, u"abc|2|1.3|2"_s},
        {u"select isnull(i, 7), isnull(v, 'ab') + '|' from n"_s, u"7|ab|"_s},
        {u"select isnull(cast(null as char(2)), 'xyz') + '|'"_s, u"xy|"_s},
    };
    for (const auto& [sql, row] : cases)
        EXPECT_EQ(rows(sql), QStringList{row}) << sql.toStdString();
    // A text that is no number against an int first argument is an error, as is isnull with one
    // argument.
    EXPECT_EQ(errorOf(u"select isnull(i, 'x') from n"_s), 245);
    EXPECT_EQ(errorOf(u"select isnull(1)"_s), 174);
}

TEST_F(FloatTest, AColumnAlteredToFloatOrRealHoldsFloats)
{
    // After the alteration, d holds floats and m holds reals.
    run(u"alter table r alter column d float\nalter table r alter column m real"_s);
    // Worked case: row 1 has d 7.1 > 1, row 2 has m 0.91 < 1, and row 4 has d 100 > 1. Row 3, with
    // d 0.5 and m 2, fails both.
    EXPECT_EQ(rows(u"select id from r where d > 1 or m < 1 order by id"_s), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    // A real's 7.1 reaches the recordset as its single-precision value widened to double.
    EXPECT_EQ(rows(u"select d * 2, m from r where id = 1"_s), QStringList{u"14.2|7.099999904632568"_s});
}

// A float column written before holds the exact numbers' text: it still reads and computes
// by value.
TEST_F(FloatTest, AFileWrittenBeforeReadsByValue)
{
    {
        // The engine's data file is opened directly with SQLite, writing around the engine.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(catalog->hostDataFile(u"AIS2026"_s).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "update r set FRate = ?1 where id = 2", -1, &stmt, nullptr), SQLITE_OK);
        // Row 2's FRate receives the exact numbers' stored form of 0.5 as text; SQLITE_TRANSIENT
        // makes SQLite copy the bytes before the array goes out of scope.
        const QByteArray encoded = Exact::FromText(u"0.5"_s)->encoded();
        sqlite3_bind_text(stmt, 1, encoded.constData(), int(encoded.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // The stored text must come back as a Double of 0.5 and take part in arithmetic and conversion
    // as that value.
    const auto values = run(u"select FRate, FRate * 2, cast(FRate as varchar), FRate + 1e0 from r where id = 2"_s).first().rowSet.rows;
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.first().at(0).typeId(), QMetaType::Double);
    EXPECT_EQ(values.first().at(0).toDouble(), 0.5);
    EXPECT_EQ(values.first().at(1).toDouble(), 1.0);
    EXPECT_EQ(values.first().at(2).toString(), u"0.5"_s);
    EXPECT_EQ(values.first().at(3).toDouble(), 1.5);
    // The average by value is (7.1 + 0.5 + 1 + 150) / 4 = 39.65.
    EXPECT_EQ(rows(u"select avg(FRate) from r"_s), QStringList{u"39.65"_s});
    // Written again, it is a float: SQLite orders it among the numbers.
    run(u"update r set FRate = FRate where id = 2"_s);
    // Only row 2, now 0.5, is below 1; row 3 is exactly 1.
    EXPECT_EQ(rows(u"select id from r where FRate < 1"_s), QStringList{u"2"_s});
}

} // namespace
} // namespace sqlsrv::testing
