// Inputs that the T-SQL fuzz target found failing (a crash, a hang, a leak or a message
// that was not SQL Server's), run again through the same front end and scratch database:
// each now ends with the SQL Server errors listed.
#include "TsqlInput.h"

#include <QString>
#include <gtest/gtest.h>

namespace sqlsrv::fuzz {
namespace {

struct Regression
{
    QByteArray input;
    QList<qint32> errors;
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
    };
    for (const Regression& c : cases)
        EXPECT_EQ(RunTsqlInput(c.input), c.errors) << c.input.left(80).constData();
}

} // namespace
} // namespace sqlsrv::fuzz
