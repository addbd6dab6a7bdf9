// CheckRight: the login probe and what it does to the account registry table, checked by
// the statements it sends and, on the embedded server, by their effect.
#include "support/RecordedServer.h"
#include "dbadmin/CRZAc.h"
#include "registry/Registry.h"

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

namespace {
// Tests CheckRight against a recording provider. Each test scripts the reply to the probe
// TableCheck, plus the create or alter statements that may follow, then checks exactly what was
// sent, the resulting connection string and strMsg. When the probe fails, a missing table gets one
// create table. When the probe returns columns, only the missing columns are added and narrow name
// columns widened. Further tests cover failing logins and alters, a sign-in that sends nothing,
// and Oracle's own probe and types. TableMissing is the server's text for a missing table.
const QString TableCheck = u"select * from t_RZaccount_gl"_s;
const QString TableMissing = u"Invalid object name 't_RZaccount_gl'."_s;
} // namespace

class CheckRightRecorded : public RecordedServer
{};

TEST_F(CheckRightRecorded, CreatesAMissingTableAndKeepsTheString)
{
    server.On(TableCheck).Fail(Refusal(208, TableMissing));
    server.OnMatch(u"^create table"_s).Affect(0);
    CRZAc rzac;
    rzac.g_ConnectString = u"before"_s;
    // The login is trimmed: the connection string holds User ID=sa.
    ASSERT_TRUE(rzac.CheckRight(u" sa "_s, u"pw"_s, u"ACCSRV"_s));
    EXPECT_EQ(server.Statements(),
              (QStringList{TableCheck, u"create table t_rzaccount_gl(cid smallint,cacc_name  varchar(255),cdbname    "
                                       "varchar(255),DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s}));
    // When the table had to be created, g_ConnectString keeps its old value.
    EXPECT_EQ(rzac.g_ConnectString, u"before");
    EXPECT_FALSE(rzac.bWinNt);
    EXPECT_EQ(rzac.StrServerName, u"ACCSRV");
    EXPECT_EQ(rzac.GetConnectString(u"master"_s), u"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Server=ACCSRV;database=master");
    const auto connects = server.Calls(ado::RecordingProvider::CallKind::Connect);
    // Only one connection is made, to master.
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects[0].properties.value(u"database"_s), u"master");
}

TEST_F(CheckRightRecorded, AddsOnlyTheMissingColumnsInOneStatement)
{
    struct Case
    {
        QVector<ado::Column> columns;
        QStringList alters;
    };
    // The first case lacks only cid and cDBVersion, so one add is sent. In the second case the
    // 20-wide name columns, matched ignoring case, are widened one statement each before a single
    // add of the rest. The third case has no known column, so all six are added in one statement,
    // cacc_name first.
    const Case cases[] = {
        {{Text(u"cacc_name"_s),
          Text(u"cdbname"_s),
          {u"DBuildDate"_s, ado::type::DBTimeStamp, 16},
          {u"DDuplicateDate"_s, ado::type::DBTimeStamp, 16}},
         {u"alter table t_RZAccount_gl add cid int,cDBVersion varchar(20)"_s}},
        {{{u"cid"_s, ado::type::SmallInt, 2}, Text(u"CACC_NAME"_s, 20), Text(u"cdbname"_s, 20)},
         {u"alter table t_RZAccount_gl alter column cacc_name varchar(255)"_s,
          u"alter table t_RZAccount_gl alter column cdbname varchar(255)"_s,
          u"alter table t_RZAccount_gl add dbuilddate datetime,DDuplicateDate datetime,cDBVersion varchar(20)"_s}},
        {{{u"id"_s, ado::type::Integer, 4}},
         {u"alter table t_RZAccount_gl add cacc_name  varchar(255),cid int,cdbname varchar(255),DBuildDate datetime,"
          "DDuplicateDate datetime,cDBVersion varchar(20)"_s}},
    };
    for (const Case& c : cases) {
        // Each case gets its own recording provider, so Statements holds only that case's
        // statements.
        ado::RecordingProvider recorded(u"SQLOLEDB.1"_s);
        recorded.On(TableCheck).Return(Rows(c.columns));
        recorded.OnMatch(u"^alter table"_s).Affect(0);
        CRZAc rzac;
        ASSERT_TRUE(rzac.CheckRight(u"sa"_s, u"pw"_s, u"ACCSRV"_s));
        EXPECT_EQ(recorded.Statements(), QStringList{TableCheck} + c.alters);
        // When the table already exists, g_ConnectString is set to the master string.
        EXPECT_EQ(rzac.g_ConnectString, u"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Server=ACCSRV;database=master");
    }
}

TEST_F(CheckRightRecorded, ReportsEachFailureWithItsMessageAndTheServersText)
{
    CRZAc rzac;
    // Once() makes only this first connect fail, so the later CheckRight on the same object
    // connects normally.
    server.OnMatch(u""_s, ado::RecordingProvider::CallKind::Connect)
        .Once()
        .Fail(ado::ErrorRecord{qint32(0x80040E4Du), 18456, u"28000"_s, u"Microsoft OLE DB Provider for SQL Server"_s,
                               u"Login failed for user 'sa'."_s});
    EXPECT_FALSE(rzac.CheckRight(u"sa"_s, u"wrong"_s, u"ACCSRV"_s));
    EXPECT_EQ(rzac.strMsg, u"登录的用户名/口令/数据库服务器名有误，请重新输入!\r\n错误描述:Login failed for user 'sa'.");

    server.On(TableCheck).Return(Rows({Text(u"cacc_name"_s)}));
    server.OnMatch(u"^alter table"_s).Fail(Refusal(4902, u"Cannot alter the table."_s));
    EXPECT_FALSE(rzac.CheckRight(u"sa"_s, u"pw"_s, u"ACCSRV"_s));
    EXPECT_EQ(rzac.strMsg, u"修改账套参数表有误！\r\n错误描述:Cannot alter the table.");
    // The failed alter leaves g_ConnectString empty on the same object.
    EXPECT_TRUE(rzac.g_ConnectString.isEmpty());
}

TEST_F(CheckRightRecorded, OnlyBuildsTheStringWhenAsked)
{
    CRZAc rzac;
    // An empty login with true selects integrated security, and nothing is sent.
    ASSERT_TRUE(rzac.CheckRight(QString(), QString(), u"ACCSRV"_s, true));
    EXPECT_TRUE(rzac.bWinNt);
    EXPECT_TRUE(server.Calls().isEmpty());
    // The second argument does not show up in the integrated-security string, and the empty
    // database name leaves database= empty.
    EXPECT_EQ(rzac.GetConnectString(QString(), u"ignored"_s),
              u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=ACCSRV;database=");
}

TEST_F(CheckRightRecorded, OnOracleMakesItsDataSourceProvesTheRightAndUsesOraclesTypes)
{
    // On Oracle, creating and then dropping rz80_test_db proves the right to make users. The probe
    // comes third, and the create table fourth.
    server.OnMatch(u"^(create|drop) user rz80_test_db"_s).Affect(0);
    server.On(TableCheck).Fail(Refusal(942, u"ORA-00942: table or view does not exist"_s));
    server.OnMatch(u"^create table"_s).Affect(0);
    CRZAc rzac;
    rzac.setDBMSName(u"oracle8"_s);
    ASSERT_TRUE(rzac.CheckRight(u"acc2010"_s, u"pw"_s, u"ORASVC"_s));
    const QStringList statements = server.Statements();
    ASSERT_EQ(statements.size(), 4);
    EXPECT_TRUE(statements[0].startsWith(u"create user rz80_test_db identified by "));
    EXPECT_EQ(statements[1], u"drop user rz80_test_db");
    // Oracle gets integer and date in place of smallint and datetime.
    EXPECT_EQ(statements[3], u"create table t_rzaccount_gl(cid integer,cacc_name varchar(255),cdbname varchar(255),"
                             "DBuildDate date,DDuplicateDate Date,cDBVersion varchar(20))");
    // The connection's database is the login, acc2010, not master.
    EXPECT_EQ(server.Calls(ado::RecordingProvider::CallKind::Connect)[0].properties.value(u"database"_s), u"acc2010");
    // The sign-in also registers an ODBC data source key for the service name.
    ASSERT_TRUE(registry::KeyExists(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBC.INI\\ORASVC"_s));

    // Without the right to make users the probe fails with the rights message.
    ado::RecordingProvider refusing(u"SQLOLEDB.1"_s);
    // The refused create user stops the probe, and the rights message is followed by the server's
    // text.
    refusing.OnMatch(u"^create user"_s).Fail(Refusal(1031, u"ORA-01031: insufficient privileges"_s));
    EXPECT_FALSE(rzac.CheckRight(u"acc2010"_s, u"pw"_s, u"ORASVC"_s));
    EXPECT_EQ(rzac.strMsg,
              u"当前用户无权修改数据库，请以系统管理员身份运行安装程序！\r\n错误描述:ORA-01031: insufficient privileges");
}

} // namespace dbadmin_test
