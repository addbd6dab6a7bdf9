// The size of a database's files on the embedded server, and the Oracle account-set user
// with its tablespaces, checked by its statements.
#include "support/EmbeddedServer.h"
#include "support/RecordedServer.h"
#include "dbadmin/CRZAc.h"
#include "vb/vb.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

class SizeOnServer : public EmbeddedServer
{};

TEST_F(SizeOnServer, SumsTheFilesPagesInMegabyteUnits)
{
    CRZAc rzac;
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    Connect(u"master"_s)->Execute(u"CREATE DATABASE Acc2010"_s);
    {
        // About 16 MB of rows: enough for the size to be more than a rounding of nothing.
        const auto set = Connect(u"Acc2010"_s);
        set->Execute(u"create table t_Filler(FText varchar(8000))"_s);
        set->Execute(u"insert into t_Filler values('" + QString(8000, u'x') + u"')");
        for (int i = 0; i < 11; ++i)
            set->Execute(u"insert into t_Filler select FText from t_Filler"_s);
    }
    // The data file's own pages of 8 KB, taken in units of 1024 pages.
    const qint64 pages = (QFileInfo(sqlsrv::Server::DataFolder(u"(local)"_s) + u"/Acc2010.mdf").size() + 8191) / 8192;
    const qint32 expected = qint32(vb::RoundHalfEven(double(pages) / 1024));
    ASSERT_GE(expected, 1);
    rzac.strMsg.clear();
    EXPECT_EQ(rzac.GetDBSize({}, {}, {}, u"Acc2010"_s, {}, 0), expected);
    EXPECT_EQ(rzac.GetDBSize({}, {}, {}, u"Acc2010"_s, {}, 2), 0); // the log file alone, which holds nothing
    EXPECT_TRUE(rzac.strMsg.isEmpty()) << rzac.strMsg.toStdString();
    EXPECT_EQ(rzac.GetDBSize({}, {}, {}, u"Acc2010"_s, {}, 1), 0);

    rzac.strMsg.clear();
    EXPECT_EQ(rzac.GetDBSize({}, {}, {}, u"Missing"_s, {}, 0), 0);
    EXPECT_TRUE(rzac.strMsg.startsWith(u"在读账套信息时出错!\r\n错误描述:")) << rzac.strMsg.toStdString();
}

class UserRecorded : public RecordedServer
{};

TEST_F(UserRecorded, MakesTheMissingTablespacesThenTheUser)
{
    server.On(u"select * from DBA_TABLESPACES"_s)
        .Return(Rows({Text(u"TABLESPACE_NAME"_s)}, {{u"SYSTEM"_s}, {u" sarnova_temp "_s}}));
    server.OnMatch(u"^(CREATE TABLESPACE|create user|grant|GRANT)"_s).Affect(0);
    CRZAc rzac;
    rzac.setDBMSName(u"Oracle8"_s);
    ASSERT_TRUE(rzac.CheckRight(u"system"_s, u"pw"_s, u"ORASVC"_s, true));
    ASSERT_TRUE(rzac.CreateUser(u"acc2010"_s, u"secret"_s)) << rzac.strMsg.toStdString();
    EXPECT_EQ(server.Statements(),
              (QStringList{u"select * from DBA_TABLESPACES"_s,
                           u"CREATE TABLESPACE acc2010_DATA DATAFILE 'acc2010_DATA' SIZE 10M AUTOEXTEND ON NEXT 1M"_s,
                           u"create user acc2010 identified by secret DEFAULT TABLESPACE acc2010_DATA TEMPORARY "
                           "TABLESPACE SARNOVA_TEMP"_s,
                           u"grant connect,Resource to acc2010"_s, u"GRANT UNLIMITED TABLESPACE TO acc2010"_s}));

    ado::RecordingProvider refusing(u"SQLOLEDB.1"_s);
    refusing.On(u"select * from DBA_TABLESPACES"_s).Fail(Refusal(942, u"ORA-00942: table or view does not exist"_s));
    EXPECT_FALSE(rzac.CreateUser(u"acc2010"_s, u"secret"_s));
    EXPECT_EQ(rzac.strMsg, u"ORA-00942: table or view does not exist");
}

} // namespace dbadmin_test
