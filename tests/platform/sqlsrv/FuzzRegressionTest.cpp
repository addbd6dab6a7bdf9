// Inputs that the T-SQL fuzz target found failing (a crash, a hang, a leak or a message
// that was not SQL Server's), run again through the same front end and scratch database:
// each now ends with the SQL Server errors listed.
#include "TsqlInput.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace sqlsrv::fuzz {
namespace {

struct Regression
{
    QByteArray input;
    QList<qint32> errors;
    // The other ending a slow machine may reach first, where the timeout decides.
    std::optional<QList<qint32>> orElse = std::nullopt;
};

TEST(FuzzRegression, FailedInputsEndWithSqlServersErrors)
{
    const Regression cases[] = {
        // A loop without end: the command's timeout ends it.
        {"while 1 = 1 print 'x'", {0}},
        // Nesting past the parser's limit, and past SQLite's.
        {"select " + QByteArray(300, '(') + "1" + QByteArray(300, ')'), {191}},
        {"select 1 where not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not 1 = 1",
         {191}},
        // A whole number written with more digits, leading zeros included, than the widest
        // integer holds.
        {"select 1 where 0 < " + QByteArray(45, '0') + "1", {}},
        // Nesting and long repeats, written as the fuzz target's repeats: past the limit of
        // control flow and of expressions, at the limit, and values grown past what one holds.
        {"/*repeat 20000*/begin /*end*/select 1/*repeat 20000*/ end/*end*/", {191}},
        {"declare @i int set @i = 0 /*repeat 20000*/if @i = 0 /*end*/set @i = 1 select @i", {191}},
        {"declare @i int set @i = 0 /*repeat 20000*/while @i = 0 begin /*end*/set @i = 1/*repeat 20000*/ end/*end*/ select @i",
         {191}},
        {"/*repeat 128*/begin /*end*/select 1/*repeat 128*/ end/*end*/", {}},
        {"select /*repeat 5000*/(/*end*/1/*repeat 5000*/)/*end*/", {191}},
        {"create table t (a int) select * from /*repeat 10000*/(/*end*/t/*repeat 10000*/)/*end*/", {191}},
        {"create table t (a int) insert t select 1 from /*repeat 4000*/(select 1 as x from /*end*/t/*repeat 4000*/) d/*end*/",
         {191}},
        {"create table t (a int) update t set a = 1 from t join /*repeat 10000*/(/*end*/t u/*repeat 10000*/)/*end*/ on u.a = t.a",
         {191}},
        {"select datalength(replicate('x', 2000000000)), datalength(replicate(convert(varchar(max), 'ab'), 30000000)), datalength(space(2000000000))",
         {}},
        {"select len(/*repeat 20000*/'ab' + /*end*/'c')", {191}},
        {"declare @s varchar(max) set @s = replicate(convert(varchar(max), 'a'), 1000000) select len(replace(@s, 'a', replicate(convert(varchar(max), 'b'), 100)))",
         {8152}},
        // Doubled past what a value holds (8152 at each try after) until the timeout; a slow
        // machine (a sanitizer's build) meets the timeout before the bound.
        {"declare @s varchar(max) set @s = 'ab' while len(@s) < 100000000 set @s = @s + @s select len(@s)", {8152, 0},
         QList<qint32>{0}},
    };
    for (const Regression& c : cases) {
        const QList<qint32> errors = RunTsqlInput(c.input);
        if (c.orElse && errors == *c.orElse)
            continue;
        EXPECT_EQ(errors, c.errors) << c.input.left(80).constData();
    }
}

} // namespace
} // namespace sqlsrv::fuzz
