// The ADO error checker and the data-source maker.
#include "registry/Registry.h"
#include "suite/DsnMaker.h"
#include "suite/ErrorHandle.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The checker judges one ADO error record at a time. The second and third records share one error
// number and differ only in native code, state and text, so IsError must look past the number to
// tell a non-error from an error.
TEST(CheckADOError, WarningsAndEmptyRecordsAreNotErrors)
{
    suite::CheckADOError checker;
    EXPECT_FALSE(checker.IsError(ado::Error({0, 0, u"42000"_s, {}, {}})));
    EXPECT_FALSE(checker.IsError(ado::Error({qint32(0x80040E14u), 5701, u"01000"_s, {}, u"Changed database context"_s})));
    EXPECT_TRUE(checker.IsError(ado::Error({qint32(0x80040E14u), 208, u"42S02"_s, {}, u"Invalid object name"_s})));
}

TEST(DsnMaker, ListsAndCreatesDataSources)
{
    suite::DsnMaker maker;
    // The list starts with a stale entry, so the first call shows that GetDataSourceList replaces
    // the list's contents rather than appending to them.
    QStringList sources{u"stale"_s};
    maker.GetDataSourceList(sources);
    EXPECT_TRUE(sources.isEmpty());
    // The name is padded with spaces, yet both the listed source and the registry key use ORASVC,
    // so CreateDsn trims the name before it writes anything.
    QString name = u" ORASVC "_s;
    EXPECT_TRUE(
        maker.CreateDsn(name, u"Microsoft ODBC for Oracle"_s, {}, {}, u"system"_s, u"pw"_s, u"Dsn For Oracle"_s, true, {}));
    maker.GetDataSourceList(sources);
    EXPECT_EQ(sources, QStringList{u"ORASVC"_s});
    EXPECT_EQ(registry::Read(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\ORASVC"_s, u"UserID"_s)->toString(), u"system");
    // A name that trims to nothing must raise vb::Error rather than create a data source.
    QString blank = u" "_s;
    EXPECT_THROW(maker.CreateDsn(blank, u"driver"_s, {}, {}, {}, {}, {}, false, {}), vb::Error);
}
