// The exact statements of the master login's table upkeep, sent to a recording provider in
// place of the server, and its failure text in each of the suite's languages.
#include "carry/BaseTransact.h"
#include "support/RecordedServer.h"
#include "support/LanguageFixture.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace carry_test {

class RecordedChecks : public testing_support::RecordedServer
{
protected:
    void SetUp() override
    {
        RecordedServer::SetUp();
        // Cleared after the base setup, so that a failed ConnectMaster can be seen leaving it
        // empty and no earlier test's value shows through.
        g_strMasterConnectString.clear();
    }
};

// Both the probe and the creation are refused, yet ConnectMaster still returns true and records
// the master connect string, so a refused create is not taken as a login failure.
TEST_F(RecordedChecks, AMissingRegistryTableIsCreatedAndTheLoginStands)
{
    server.On(u"select * from t_RZaccount_gl"_s).Fail(Refusal(208, u"Invalid object name 't_RZaccount_gl'."_s));
    server.OnMatch(u"^create table"_s).Fail(Refusal(262, u"CREATE TABLE permission denied in database 'master'."_s));
    QString failure;
    EXPECT_TRUE(ConnectMaster(u"sa"_s, u"pw"_s, u"ACCSRV"_s, failure));
    // The statements come back in the order they were sent: the probe, then one create holding all
    // six columns.
    EXPECT_EQ(server.Statements(),
              (QStringList{u"select * from t_RZaccount_gl"_s,
                           u"create table t_rzaccount_gl(cid smallint,cacc_name varchar(20),cdbname varchar(20),"
                           u"DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s}));
    EXPECT_EQ(g_strMasterConnectString,
              u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw;Server=ACCSRV;database=master");
}

TEST_F(RecordedChecks, TheAdditionsAreJoinedIntoOneAlterStatement)
{
    // Each case gives the columns the table already has and the add list expected. In the third
    // case the padded " CID " still counts as cid, so only the other five columns are added.
    const std::pair<QStringList, QString> cases[] = {
        {{u"cid"_s, u"cacc_name"_s, u"cdbname"_s, u"DBuildDate"_s, u"DDuplicateDate"_s}, u"cdbversion varchar(20)"_s},
        {{u"cacc_name"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s}, u"cid int,cdbname varchar(20)"_s},
        {{u" CID "_s},
         u"cacc_name  varchar(20),cdbname varchar(20),DBuildDate datetime,DDuplicateDate datetime,"
         u"cDBVersion varchar(20)"_s},
    };
    // Each case records through its own RecordingProvider. Statement 0 is the probe, so value(1)
    // is the alter, and value gives empty text if no alter was sent.
    for (const auto& [columns, additions] : cases) {
        ado::RecordingProvider recorded(u"SQLOLEDB.1"_s);
        QVector<ado::Column> fields;
        for (const QString& name : columns)
            fields.append(Text(name));
        recorded.On(u"select * from t_RZaccount_gl"_s).Return(Rows(fields));
        recorded.OnMatch(u"^alter table"_s).Affect(0);
        QString failure;
        EXPECT_TRUE(ConnectMaster(u"sa"_s, u"pw"_s, u"ACCSRV"_s, failure)) << failure.toStdString();
        EXPECT_EQ(recorded.Statements().value(1), u"alter table t_RZAccount_gl add " + additions)
            << columns.join(u',').toStdString();
    }
}

TEST_F(RecordedChecks, AFailedAdditionGivesTheTableFailureInTheSuitesLanguage)
{
    // Each pair is a language code and the failure head expected in that language; the server's
    // own message follows the head unchanged.
    const std::pair<QString, QString> heads[] = {
        {u"chs"_s, u"修改账套参数表有误！\r\n错误描述:"_s},
        {u"cht"_s, u"修改帳套參數表有誤！\r\n錯誤描述:"_s},
    };
    server.On(u"select * from t_RZaccount_gl"_s).Return(Rows({Text(u"cid"_s)}));
    server.OnMatch(u"^alter table"_s).Fail(Refusal(1913, u"Column names must be unique."_s));
    // Both languages meet the same refused alter. Each run must return false and leave the master
    // connect string empty.
    for (const auto& [language, head] : heads) {
        testing_support::UseLanguage(language);
        QString failure;
        EXPECT_FALSE(ConnectMaster(u"sa"_s, u"pw"_s, u"ACCSRV"_s, failure));
        EXPECT_EQ(failure, head + u"Column names must be unique.") << language.toStdString();
        EXPECT_EQ(g_strMasterConnectString, u"");
    }
}

TEST_F(RecordedChecks, ANullLedgerFlagReadsAsZero)
{
    g_strUser = u"sa"_s;
    g_strServer = u"ACCSRV"_s;
    // Sets the source connect string for IsSourceGLUsed. The Null Fused value the server returns
    // is expected back as the Variant 0, not as Null.
    g_strSourceConnectString = BuildConnectString(u"Acc2010"_s, ConTypeSqlLogin);
    server.On(u"select Fused from t_subsys where Fsubsysid = 1 and Fnumber='GL'"_s)
        .Return(Rows({Text(u"Fused"_s)}, {{vb::Null()}}));
    EXPECT_EQ(IsSourceGLUsed(), vb::Variant(0));
}

} // namespace carry_test
