// Numbers of different kinds (whole, exact, float) meet by value wherever SQLite compares
// them on its own: the rows a trigger reads as inserted and deleted, IN lists, a simple
// CASE's values; and a CASE's or COALESCE's results take one type by SQL Server's
// precedence. Each in a plain batch, in a procedure and in a trigger.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

class NumberKindsTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        TsqlTest::SetUp();
        // n holds exactly one row, so every select below yields one value: i=3, f=2.5, d=3.00,
        // m=2.5.
        run(u"create table n (i int, f float, d decimal(9,2), m money)\ninsert n values (3, 2.5, 3, 2.5)"_s);
    }

    // 1 or 0: whether `condition` holds on n's row with the variables declared, in a batch
    // and in a procedure taking them as parameters (`check` is asked for both).
    void expectEverywhere(const QString& condition, int expected)
    {
        // The counter persists across calls, so each call creates a procedure named p1, p2, ...
        // that no earlier call used.
        static int procedures = 0;
        const QString select = u"select case when "_s + condition + u" then 1 else 0 end from n"_s;
        // The variables hold the same values as n's row, though @d is decimal(5,2) against the
        // column's decimal(9,2). @s holds the digits '12'.
        const QString batch = u"declare @i int, @d decimal(5,2), @m money, @f float, @s varchar(10)\n"
                              "select @i = 3, @d = 3, @m = 2.5, @f = 2.5, @s = '12'\n"_s
                              + select;
        EXPECT_EQ(rows(batch), QStringList{QString::number(expected)}) << condition.toStdString();
        const QString name = u"p"_s + QString::number(++procedures);
        // The procedure takes the variables as parameters in the same order, and the exec passes
        // the batch's values, so the condition is also checked against parameters.
        run(u"create procedure "_s + name + u" @i int, @d decimal(5,2), @m money, @f float, @s varchar(10) as "_s + select);
        EXPECT_EQ(rows(u"exec "_s + name + u" 3, 3, 2.5, 2.5, '12'"_s), QStringList{QString::number(expected)})
            << condition.toStdString() << " in a procedure";
    }
};

// The trigger logs, for each row it sees, which conditions hold; rows 1 and 2 are inserted,
// then both updated (bal - 1).
TEST_F(NumberKindsTest, ATriggerComparesExactColumnsOfInsertedAndDeletedByValue)
{
    run(u"create table acct (id int, amt decimal(18,2), bal money, sm smallmoney, q numeric(9,4))\n"
        "create table hits (k int, id int)"_s);
    const std::pair<QString, QString> cases[] = {
        {u"i.amt < 0"_s, u"2,2"_s},
        {u"i.amt > 5"_s, u"1,1"_s},
        {u"not (i.amt >= 0)"_s, u"2,2"_s},
        {u"i.amt = 10.00"_s, u"1,1"_s},
        {u"i.amt between 0 and 10"_s, u"1,1"_s},
        {u"i.bal <> 0"_s, u"2,1,2"_s},
        {u"i.bal < d.bal"_s, u"1,2"_s},
        {u"i.bal * 2 > 1"_s, u"2,2"_s},
        {u"i.sm = 5"_s, u"1,1"_s},
        {u"i.q in (0, 1)"_s, u"2,2"_s},
        {u"i.q not in (0)"_s, u"1,1"_s},
        {u"case i.sm when 0 then 1 else 0 end = 1"_s, u"2,2"_s},
        {u"i.id in (select d2.id from deleted d2 where d2.bal > 0)"_s, u"2"_s},
    };
    QString body;
    // Each case becomes one insert tagged with its index k. On an insert, deleted is empty, so d's
    // columns are NULL and only conditions on inserted can hold.
    for (int k = 0; k < int(std::size(cases)); ++k)
        body += u"insert hits select "_s + QString::number(k) + u", i.id from inserted i left join deleted d on d.id = i.id where "_s
                + cases[k].first + u'\n';
    run(u"create trigger acct_log on acct for insert, update as\n"_s + body);
    // The trigger fires three times: two inserts, then one update of both rows. For "i.bal <> 0":
    // row 1's insert (bal 0) logs nothing, row 2's insert (12.5) logs 2, and the update logs 1
    // (-1) and 2 (11.5). The result is "2,1,2".
    run(u"insert acct values (1, 10, 0.0000, 5, -1.5)\ninsert acct values (2, -3, 12.5, 0, 0)\nupdate acct set bal = bal - 1"_s);
    for (int k = 0; k < int(std::size(cases)); ++k)
        EXPECT_EQ(rows(u"select id from hits where k = "_s + QString::number(k)).join(u','), cases[k].second)
            << cases[k].first.toStdString();
}

TEST_F(NumberKindsTest, ATriggerRefusingNegativeAmountsKeepsTheLegalRows)
{
    // The first check rolls back on any negative amt or bal. The second rolls back when the amt
    // selected into @a is below -100.
    run(u"create table acct (id int, amt decimal(18,2), bal money)\n"
        "create trigger no_negative on acct for insert, update as\n"
        "if exists (select * from inserted where amt < 0 or bal < 0) rollback\n"
        "declare @a decimal(18,2)\nselect @a = amt from inserted\nif @a < -100 rollback"_s);
    run(u"insert acct values (1, 10, 0)\ninsert acct values (2, 0.01, 5.5)\nupdate acct set bal = bal + 1"_s);
    EXPECT_EQ(rows(u"select count(*) from acct where bal > 0"_s), QStringList{u"2"_s});
    // 3609 is the error of a statement whose trigger rolled it back; -0.01 is caught, so the
    // decimal is compared exactly.
    EXPECT_EQ(errorOf(u"insert acct values (3, -0.01, 0)"_s), 3609);
    EXPECT_EQ(errorOf(u"update acct set bal = -1 where id = 1"_s), 3609);
    // The update adds 1 to each balance (0 to 1.00, 5.5 to 6.50). The refused insert and update
    // leave both rows as they were.
    EXPECT_EQ(rows(u"select id, convert(varchar(20), bal) from acct order by id"_s), (QStringList{u"1|1.00"_s, u"2|6.50"_s}));
}

TEST_F(NumberKindsTest, InListsAndSimpleCaseMatchNumbersOfEveryKindByValue)
{
    // For example, "3 in (3.0)" matches an int against a decimal by value and gives 1, while "f in
    // (2)" gives 0 because 2.5 is not 2.
    const std::pair<QString, int> cases[] = {
        {u"3 in (3.0)"_s, 1},
        {u"3 not in (3.0)"_s, 0},
        {u"3.0 in (3)"_s, 1},
        {u"3 in (2.5, 3.00)"_s, 1},
        {u"3 in (3.5)"_s, 0},
        {u"i in (3.0, 4)"_s, 1},
        {u"i not in (3.0, 4)"_s, 0},
        {u"not (i in (3.0))"_s, 0},
        {u"i in (3.5)"_s, 0},
        {u"i in (@d)"_s, 1},
        {u"@i in (@d)"_s, 1},
        {u"@d in (3)"_s, 1},
        {u"@d in (3.000)"_s, 1},
        {u"d in (3)"_s, 1},
        {u"d in (@i)"_s, 1},
        {u"f in (@m)"_s, 1},
        {u"f in (2.50)"_s, 1},
        {u"f in (2)"_s, 0},
        {u"@f in (@m, 7)"_s, 1},
        {u"m in (2.5E0)"_s, 1},
        {u"m not in (@f)"_s, 0},
        {u"case i when 3.0 then 1 else 0 end = 1"_s, 1},
        {u"case @d when 3 then 1 else 0 end = 1"_s, 1},
        {u"case @d when 3.000 then 1 else 0 end = 1"_s, 1},
        {u"case f when 2.5 then 1 else 0 end = 1"_s, 1},
        {u"case m when 2.5E0 then 1 else 0 end = 1"_s, 1},
        {u"case i when 3.5 then 1 else 0 end = 1"_s, 0},
        {u"case 'a' when 'A' then 1 else 0 end = 1"_s, 1},
        {u"case case i when 3.0 then @m end when 2.5 then 1 else 0 end = 1"_s, 1},
        {u"i in (select d from n where d in (3))"_s, 1},
    };
    for (const auto& [condition, expected] : cases)
        expectEverywhere(condition, expected);
}

TEST_F(NumberKindsTest, CaseAndCoalesceTakeTheTypeOfHighestPrecedenceAmongTheirResults)
{
    // With 2.5 among the results, 7 becomes a decimal, so "/ 2" gives 3.500000 and not the integer
    // 3. With 2.5E0 the result is float (3.5), and with money it is 3.50.
    const std::pair<QString, QString> cases[] = {
        {u"case when 1=1 then 7 else 2.5 end / 2"_s, u"3.500000"_s},
        {u"coalesce(null, 7, 2.5) / 2"_s, u"3.500000"_s},
        {u"case when 1=0 then 2.5 else case when 1=1 then 7 end end / 2"_s, u"3.500000"_s},
        {u"case when 1=1 then @i else @d end / 2"_s, u"1.500000"_s},
        {u"coalesce(i, d) / 2"_s, u"1.500000"_s},
        {u"case when 1=1 then 7 else 2.5E0 end / 2"_s, u"3.5"_s},
        {u"case when 1=1 then 7 else cast(2.5 as money) end / 2"_s, u"3.50"_s},
        {u"case when 1=1 then '1.50' else 2E0 end"_s, u"1.5"_s},
        {u"case when 1=1 then '1.25' else 2.5 end"_s, u"1.3"_s},
        {u"case when 1=1 then '007' else 1 end"_s, u"7"_s},
        {u"coalesce(@s, 5) + 1"_s, u"13"_s},
        {u"coalesce(null, 'x')"_s, u"x"_s},
    };
    // This batch sets @d to 1, not 3 as in expectEverywhere, so both "@i or @d" cases give 3 / 2 =
    // 1.500000. The varchar(40) conversion makes the result type show in the digits.
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(rows(u"declare @i int, @d decimal(5,2), @s varchar(10)\nselect @i = 3, @d = 1, @s = '12'\n"
                       "select convert(varchar(40), "_s
                       + expression + u") from n"_s),
                  QStringList{expected})
            << expression.toStdString();
    // 'abc' fails to convert to int (245) and to decimal (8114). COALESCE fails with 174 both for
    // one argument and for a null followed by 99 ones.
    EXPECT_EQ(errorOf(u"declare @s varchar(10) = 'abc'\nselect coalesce(@s, 5)"_s), 245);
    EXPECT_EQ(errorOf(u"select case when 1=1 then 'abc' else 2.5 end"_s), 8114);
    EXPECT_EQ(errorOf(u"select coalesce(1)"_s), 174);
    EXPECT_EQ(errorOf(u"select coalesce(null"_s + QString(u", 1"_s).repeated(99) + u')'), 174);
    run(u"create procedure firstof @s varchar(10) as select coalesce(@s, 5)"_s);
    // Inside a procedure, the outcome depends on the value passed at run time: 'abc' fails, while
    // '12' gives 12.
    EXPECT_EQ(errorOf(u"exec firstof 'abc'"_s), 245);
    EXPECT_EQ(rows(u"exec firstof '12'"_s), QStringList{u"12"_s});
}

// A literal replacement is written converted to the first argument's type once for the
// statement; one that does not convert fails only where a row needs it.
TEST_F(NumberKindsTest, IsNullConvertsAConstantReplacementOnlyWhereARowNeedsIt)
{
    // Row 1 of w is all NULL, so every ISNULL replacement is used there. Row 2 keeps its own
    // values.
    run(u"create table w (i int, d decimal(9,2), f float, v varchar(3))\n"
        "insert w values (1, null, null, null)\ninsert w values (2, 1.5, 0.25, 'ab')\n"
        "create table copy (i int, d decimal(9,2), f float, v varchar(3))"_s);
    for (const QString& replacement : {u"0"_s, u"-7"_s, u"2.345"_s}) {
        run(u"delete copy\ninsert copy select i, isnull(d, "_s + replacement + u"), isnull(f, "_s + replacement
            + u"), isnull(v, 'wxyz') from w"_s);
        // The replacement written into decimal(9,2): 0 gives 0.00, -7 gives -7.00 and 2.345 rounds
        // to 2.35. 'wxyz' is cut to 'wxy' by varchar(3), and datalength is 5 in both rows.
        const QString d = u"%1"_s.arg(replacement == u"2.345"_s ? u"2.35"_s : replacement + u".00"_s);
        EXPECT_EQ(rows(u"select i, convert(varchar(20), d), f, v, datalength(d) from copy order by i"_s),
                  (QStringList{u"1|"_s + d + u'|' + QString::number(replacement.toDouble()) + u"|wxy|5"_s, u"2|1.50|0.25|ab|5"_s}))
            << replacement.toStdString();
    }
    // Row 2's i is not NULL, so 'x' is never converted and no error arises; d * 2 = 3.00.
    EXPECT_EQ(rows(u"select isnull(i, 'x'), convert(varchar(20), isnull(d * 2, 1)) from w where i = 2"_s), QStringList{u"2|3.00"_s});
    // Row 1's d is NULL, so 'x' must become a decimal and the statement fails with 8114.
    EXPECT_EQ(errorOf(u"select isnull(d, 'x') from w"_s), 8114);
}

} // namespace
} // namespace sqlsrv::testing
