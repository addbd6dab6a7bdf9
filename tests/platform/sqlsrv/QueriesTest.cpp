// What SQL Server checks of a query before it runs: a grouped query names, outside its
// aggregates, only what it groups (8120 in the select list, 8121 in HAVING, 8127 in ORDER
// BY), matching columns by table as well as by name; and views with a column list.
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

// Every test starts from tables s and u, filled by SetUp before the test body runs.
class QueriesTest : public TsqlTest
{
protected:
    void SetUp() override
    {
        TsqlTest::SetUp();
        // s has two rows with k = 1 but different names, so grouping by k makes one group whose
        // name is not a single value. u's one row joins to both rows of s on k. The 'b' row goes
        // in before 'a', so sorted output really shows an ORDER BY at work.
        run(u"create table s (name varchar(10), k int, v int)\ncreate table u (name varchar(10), k int)\n"
            "insert s values ('b', 1, 2)\ninsert s values ('a', 1, 3)\ninsert u values ('x', 1)"_s);
    }
};

TEST_F(QueriesTest, GroupedQueriesNameOnlyWhatTheyGroupOutsideAggregates)
{
    // Each pair is a query and the error number errorOf should give, where 0 means it runs. Column
    // references match by table as well as by name. For example, s.k matches k when s is the only
    // table, but s.name never matches u.name in the join.
    const std::pair<QString, int> cases[] = {
        {u"select k, count(*) from s group by k"_s, 0},
        {u"select name, k from s group by k"_s, 8120},
        {u"select name, count(*) from s"_s, 8120},
        {u"select s.k + 1, sum(v) from s group by s.k + 1"_s, 0},
        {u"select s.k, count(*) from s group by k"_s, 0},
        {u"select k, count(*) from s group by s.k"_s, 0},
        {u"select s.name, count(*) from s join u on s.k = u.k group by u.name"_s, 8120},
        {u"select u.name, count(*) from s join u on s.k = u.k group by u.name"_s, 0},
        {u"select k from s group by k having count(*) > 1"_s, 0},
        {u"select k from s group by k having v > 1"_s, 8121},
        {u"select k from s group by k having max(v) > 1 and k > 0"_s, 0},
        {u"select count(*) from s having v > 1"_s, 8121},
        {u"select name from s having count(*) > 0"_s, 8120},
        {u"select k, count(*) from s group by k order by name"_s, 8127},
        {u"select k, count(*) from s group by k order by k, count(*) desc, 2"_s, 0},
        {u"select k as kk, sum(v) total from s group by k order by kk, total"_s, 0},
        {u"select k + 1, count(*) from s group by k + 1 order by k + 1"_s, 0},
        {u"select s.name from s join u on s.k = u.k group by s.name order by u.name"_s, 8127},
        {u"select top 1 k, sum(v) from s group by k order by sum(v) desc"_s, 0},
        // Another query's ORDER BY and a UNION's ORDER BY name nothing of a grouped query.
        {u"select (select top 1 name from s order by name), count(*) from s"_s, 0},
        {u"select k from s union select k from u order by k"_s, 0},
        {u"select name from s order by k"_s, 0},
        // An outer query's column is one value in each group of a sub-select.
        {u"select k, (select count(*) from u group by u.k having s.k = 1) from s"_s, 0},
        {u"select k from s where exists (select 1 from u group by u.k having max(u.name) > s.name)"_s, 0},
        {u"select k from s where v in (select s.v from u group by u.k)"_s, 0},
        {u"select (select s.name from u group by u.k) from s"_s, 0},
        {u"select k, (select count(*) from s x group by x.k having s.v = 1) from s"_s, 0},
        {u"select k, (select count(*) from s x group by x.k having x.v = 1) from s"_s, 8121},
        {u"select k, (select count(*) from u group by u.k having u.name = 'x') from s"_s, 8121},
    };
    // Printing the query and lastError beside a failed expectation shows which case broke and what
    // the server said.
    for (const auto& [sql, number] : cases)
        EXPECT_EQ(errorOf(sql), number) << sql.toStdString() << " " << lastError.toStdString();
    // This repeats a join case to check the full message, which names the column with its table
    // prefix as written.
    EXPECT_EQ(errorOf(u"select s.name, count(*) from s join u on s.k = u.k group by u.name"_s), 8120);
    EXPECT_EQ(lastError, u"Column 's.name' is invalid in the select list because it is not contained in either an aggregate "
                         "function or the GROUP BY clause."_s);
}

TEST_F(QueriesTest, AViewsColumnListNamesItsColumns)
{
    // The column list renames name to who and v to amount, so the view's own names hide the
    // table's.
    run(u"create view v (who, amount) as select name, v from s"_s);
    // Each row comes back as its columns joined by '|', and this one is sorted by the renamed
    // column.
    EXPECT_EQ(rows(u"select who, amount from v order by who"_s), (QStringList{u"a|3"_s, u"b|2"_s}));
    // INFORMATION_SCHEMA must list the view's columns under the listed names, in their listed
    // order.
    EXPECT_EQ(rows(u"select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'v' order by ORDINAL_POSITION"_s),
              (QStringList{u"who"_s, u"amount"_s}));
    EXPECT_EQ(rows(u"select TABLE_NAME from INFORMATION_SCHEMA.VIEWS"_s), QStringList{u"v"_s});
    // Updating through the view changes the base table's v column, which the next line reads
    // directly.
    run(u"update v set amount = 5 where who = 'a'"_s);
    EXPECT_EQ(rows(u"select v from s where name = 'a'"_s), QStringList{u"5"_s});
    // A column list shorter than the select list gives 8158, and a longer one gives 8159.
    EXPECT_EQ(errorOf(u"create view few (a) as select name, v from s"_s), 8158);
    EXPECT_EQ(errorOf(u"create view many (a, b, c) as select name, v from s"_s), 8159);
    // Neither failed create left a view behind, so v is still the only one.
    EXPECT_EQ(rows(u"select count(*) from INFORMATION_SCHEMA.VIEWS"_s), QStringList{u"1"_s});
}

} // namespace
} // namespace sqlsrv::testing
