// The front end's limits: long expressions run, nesting deeper than SQL Server allows fails
// with SQL Server's error (never a crash), and the SQL handed to SQLite never forms a
// comment or joins two tokens.
#include "TsqlFixture.h"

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
        u"select "_s + Repeated(u"case when 1 = 1 then "_s, 3000, QString()) + u"1"_s + Repeated(u" end"_s, 3000, QString()),
        u"select "_s + Repeated(u"abs("_s, 3000, QString()) + u"1"_s + QString(3000, u')'),
    };
    for (const QString& sql : cases) {
        EXPECT_EQ(errorOf(sql), 191) << sql.left(60).toStdString();
        EXPECT_EQ(
            lastError,
            u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."_s);
    }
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
