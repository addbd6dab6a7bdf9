// The wizard's defaults from the account-set manager's profile, and its list of database
// systems, read through a new manager each time.
#include "carry/BaseTransact.h"

#include "registry/Registry.h"
#include "shared/GlobalState.h"
#include "suite/AcctMgr.h"
#include "suite/SuiteComponents.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace {

class ManagerAccessors : public ::testing::Test
{
protected:
    // The suite's components are registered before each test, so that the accessors can create the
    // manager they read through.
    void SetUp() override { suite::RegisterComponents(); }

    static void WriteProfile(const QString& key, const QString& value)
    {
        // Writes under the manager's registry key plus its ActMgr subkey, which is where the three
        // profile accessors read.
        registry::Write(QString::fromUtf16(suite::AcctMgr::RegistryKey) + u"\\ActMgr", key, value);
    }
};

TEST_F(ManagerAccessors, ReadTheManagersProfileAndGiveEmptyTextForAMissingKey)
{
    // Before anything is written, each accessor gives empty text rather than raising.
    EXPECT_EQ(GetActMgrUserID(), u"");
    EXPECT_EQ(GetActMgrServerName(), u"");
    EXPECT_EQ(GetActMgrDBMSName(), u"");

    WriteProfile(u"UserID"_s, u"admin"_s);
    WriteProfile(u"ServerName"_s, u"MIDTIER"_s);
    WriteProfile(u"DBMSName"_s, u"SQL Server"_s);
    EXPECT_EQ(GetActMgrUserID(), u"admin");
    EXPECT_EQ(GetActMgrServerName(), u"MIDTIER");
    EXPECT_EQ(GetActMgrDBMSName(), u"SQL Server");
}

TEST_F(ManagerAccessors, ListTheDatabaseSystemsWithNameVersionAndType)
{
    // Only the first row of the returned recordset is checked: its name, type 1 and a version that
    // is not empty.
    const ado::RecordsetPtr systems = GetDBMSList();
    ASSERT_FALSE(systems->Eof());
    EXPECT_EQ(systems->Fields().Item(u"FName"_s).Value().toString(), u"SQL Server");
    EXPECT_EQ(systems->Fields().Item(u"FTypeID"_s).Value().toInt(), 1);
    EXPECT_FALSE(systems->Fields().Item(u"FVersion"_s).Value().toString().isEmpty());
}

TEST_F(ManagerAccessors, AManagerThatCannotBeCreatedRaisesToTheWizard)
{
    // A middle tier that cannot be reached.
    Publics::g_strMidServer = u"FARHOST"_s;
    EXPECT_THROW(GetActMgrUserID(), vb::Error);
    EXPECT_THROW(GetDBMSList(), vb::Error);
    // Cleared so that later tests reach the manager again.
    Publics::g_strMidServer.clear();
}

} // namespace
