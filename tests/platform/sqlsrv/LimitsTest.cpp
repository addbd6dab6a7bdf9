// The front end's limits: long expressions run, nesting deeper than SQL Server allows fails
// with SQL Server's error (never a crash), and the SQL handed to SQLite never forms a
// comment or joins two tokens.
#include "TsqlFixture.h"

namespace sqlsrv::testing {
namespace {

using LimitsTest = TsqlTest;

QString Repeated(const QString& part, int count, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString(part).replace(u"{i}"_qs, QString::number(i)));
    return parts.join(separator);
}

TEST_F(LimitsTest, LongExpressionsRun)
{
    run(u"create table t (a int, b varchar(10))\ninsert t values (7, 'x')"_qs);
    const std::pair<QString, QString> cases[] = {
        {u"select "_qs + Repeated(u"1"_qs, 600, u" + "_qs), u"600"_qs},
        {u"select "_qs + Repeated(u"a"_qs, 600, u" + "_qs) + u" from t"_qs, u"4200"_qs},
        {u"select count(*) from t where "_qs + Repeated(u"a = {i}"_qs, 600, u" or "_qs), u"1"_qs},
        {u"select count(*) from t where "_qs + Repeated(u"a <> {i}0000"_qs, 600, u" and "_qs), u"1"_qs},
        {u"select "_qs + Repeated(u"b"_qs, 300, u" + "_qs) + u" from t"_qs, QString(300, u'x')},
        {u"select "_qs + Repeated(u"(1"_qs, 25, u" + "_qs) + QString(25, u')'), u"25"_qs},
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
        u"select "_qs + QString(3000, u'(') + u"1"_qs + QString(3000, u')'),
        u"select "_qs + QString(100000, u'(') + u"1"_qs + QString(100000, u')'),
        u"select 1 where "_qs + Repeated(u"not "_qs, 5000, QString()) + u"1 = 1"_qs,
        u"select "_qs + Repeated(u"-"_qs, 5000, u" "_qs) + u"1"_qs,
        u"select "_qs + Repeated(u"(select "_qs, 3000, QString()) + u"1"_qs + QString(3000, u')'),
        u"select "_qs + Repeated(u"case when 1 = 1 then "_qs, 3000, QString()) + u"1"_qs + Repeated(u" end"_qs, 3000, QString()),
        u"select "_qs + Repeated(u"abs("_qs, 3000, QString()) + u"1"_qs + QString(3000, u')'),
    };
    for (const QString& sql : cases) {
        EXPECT_EQ(errorOf(sql), 191) << sql.left(60).toStdString();
        EXPECT_EQ(lastError, u"Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries."_qs);
    }
}

TEST_F(LimitsTest, NegatedOperandsAreNotComments)
{
    const std::pair<QString, QString> cases[] = {
        {u"select - - 21"_qs, u"21"_qs},
        {u"select 79 - - - 6"_qs, u"73"_qs},
        {u"select -(-(3))"_qs, u"3"_qs},
        {u"select 2 - -2"_qs, u"4"_qs},
        {u"select 8 / - - 2"_qs, u"4"_qs},
        {u"select - - - - 1 * - - 5"_qs, u"5"_qs},
        {u"select 'a' + 'b'"_qs, u"ab"_qs},
        {u"select 1 where not not 1 = 1"_qs, u"1"_qs},
    };
    for (const auto& [sql, value] : cases)
        EXPECT_EQ(rows(sql), QStringList{value}) << sql.toStdString();
}

} // namespace
} // namespace sqlsrv::testing
