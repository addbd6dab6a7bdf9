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

} // namespace
} // namespace sqlsrv::testing
