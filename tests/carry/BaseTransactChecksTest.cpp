// The engine's checks before a carry-forward: the three connection-string forms, the master
// login with the upkeep of the server's registry table t_RZAccount_gl, the payroll
// pre-checks on sample sets (each refusal planted by its SampleSet option) and the source
// set's general-ledger probe.
#include "BaseTransactSampleServer.h"

#include "ado/ConnectionString.h"
#include "sqlsrv/Server.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;
using namespace BaseTransact;

namespace carry_test {

// BuildConnectString takes user, password and server from the module globals set here, and only
// the database and form from its arguments.
TEST(BuildConnectString, WritesEachFormWithTheModulesLastLogin)
{
    g_strUser = u"sa"_s;
    g_strPassword = u"pw"_s;
    g_strServer = u"ACCSRV"_s;
    // Each row is database, form and expected text. Forms 4 and 0 are none of the three known
    // forms and give empty text, and an empty database gives empty text even with a known form.
    const std::tuple<QString, int, QString> cases[] = {
        {u"Acc2010"_s, ConTypeSqlLogin,
         u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=pw;Server=ACCSRV;database=Acc2010"_s},
        {u"Acc2010"_s, ConTypeDataSource,
         u"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Data Source=ACCSRV;Initial Catalog=Acc2010"_s},
        {u"Acc2010"_s, ConTypeIntegrated,
         u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=ACCSRV;database=Acc2010"_s},
        {u"Acc2010"_s, 4, u""_s},
        {u"Acc2010"_s, 0, u""_s},
        {u""_s, ConTypeSqlLogin, u""_s},
    };
    for (const auto& [database, form, expected] : cases)
        EXPECT_EQ(BuildConnectString(database, form), expected) << form;

    // A password holding ";" or a quote must reach the server as it is.
    g_strPassword = u"a;b'c"_s;
    // The password is parsed back out rather than compared as text, so any quoting
    // BuildConnectString adds is accepted as long as the value survives intact.
    EXPECT_EQ(ado::ParseConnectionString(BuildConnectString(u"Acc2010"_s, ConTypeSqlLogin)).value(u"password"_s), u"a;b'c");
}

// The fixture adds a helper that plants a registry table in master with chosen columns before
// ConnectMaster runs.
class ConnectMasterTest : public BaseTransactServer
{
protected:
    static void MakeRegistryTable(const QString& columns)
    {
        Connect(u"master"_s)->Execute(u"create table t_RZAccount_gl(" + columns + u")");
    }
};

TEST_F(ConnectMasterTest, CreatesTheRegistryTableWhereThereIsNoneAndKeepsTheLogin)
{
    QString failure;
    // With no table in master, ConnectMaster creates one with six columns in the order shown. It
    // returns true with empty failure text and sets the master connect string to the SQL-login
    // form for master.
    ASSERT_TRUE(ConnectMaster(Login, Password, LocalServer, failure)) << failure.toStdString();
    EXPECT_EQ(failure, u"");
    EXPECT_EQ(RegistryColumns(),
              (QStringList{u"cid"_s, u"cacc_name"_s, u"cdbname"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s}));
    EXPECT_EQ(g_strMasterConnectString, BuildConnectString(u"master"_s, ConTypeSqlLogin));
    EXPECT_EQ(g_strMasterConnectString, u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + Login + u";Password="
                                            + Password + u";Server=(local);database=master");
    // The master connection stays open for the backup and restore.
    ASSERT_TRUE(g_cnnMaster);
    EXPECT_EQ(g_cnnMaster->State(), ado::adStateOpen);
}

TEST_F(ConnectMasterTest, AddsTheColumnsTheTableLacksUnderTheirOwnSpelling)
{
    // The first addition of a date or version column is written in lower case, later ones
    // in the table's own spelling; a column whose name holds "cid" counts as cid.
    const std::pair<QString, QStringList> cases[] = {
        {u"cid smallint,cacc_name varchar(20),cdbname varchar(20),DBuildDate datetime,DDuplicateDate datetime,"
         u"cDBVersion varchar(20)"_s,
         {u"cid"_s, u"cacc_name"_s, u"cdbname"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s}},
        {u"cid smallint,cacc_name varchar(20),cdbname varchar(20),DBuildDate datetime,DDuplicateDate datetime"_s,
         {u"cid"_s, u"cacc_name"_s, u"cdbname"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cdbversion"_s}},
        {u"cacc_name varchar(20),DBuildDate datetime,DDuplicateDate datetime,cDBVersion varchar(20)"_s,
         {u"cacc_name"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s, u"cid"_s, u"cdbname"_s}},
        {u"FAcidLevel int,cdbname varchar(20)"_s,
         {u"FAcidLevel"_s, u"cdbname"_s, u"cacc_name"_s, u"DBuildDate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s}},
        {u"cid smallint,cacc_name varchar(20),cdbname varchar(20)"_s,
         {u"cid"_s, u"cacc_name"_s, u"cdbname"_s, u"dbuilddate"_s, u"DDuplicateDate"_s, u"cDBVersion"_s}},
    };
    // Each case plants a table, runs ConnectMaster, checks the columns and drops the table, so the
    // next case starts with none. Missing columns are appended after the existing ones in a fixed
    // order: a table lacking cid and cdbname gets cid, then cdbname. In the fourth case FAcidLevel
    // counts as cid, so no cid is added.
    for (const auto& [columns, expected] : cases) {
        MakeRegistryTable(columns);
        QString failure;
        EXPECT_TRUE(ConnectMaster(Login, Password, LocalServer, failure)) << failure.toStdString();
        EXPECT_EQ(RegistryColumns(), expected) << columns.toStdString();
        Connect(u"master"_s)->Execute(u"drop table t_RZAccount_gl"_s);
    }
}

TEST_F(ConnectMasterTest, ARefusedLoginGivesTheLoginFailureText)
{
    QString failure;
    // A wrong password makes ConnectMaster return false. The failure text is a fixed head followed
    // by the server's own message, and the master connect string stays empty.
    EXPECT_FALSE(ConnectMaster(Login, u"wrong"_s, LocalServer, failure));
    const QString head = u"登录的用户名/口令/数据库服务器名有误，请重新输入!\r\n错误描述:"_s;
    EXPECT_TRUE(failure.startsWith(head)) << failure.toStdString();
    EXPECT_TRUE(failure.mid(head.size()).contains(u"Login failed"_s)) << failure.toStdString();
    EXPECT_EQ(g_strMasterConnectString, u"");
}

TEST_F(ConnectMasterTest, CheckTargetServerLeavesTheTargetsLoginForEveryConnectionString)
{
    // The target server has a login of its own, different from the source's, so the test can tell
    // whose login the globals hold after each check.
    sqlsrv::Server::Create(u"TARGETSRV"_s, u"carry"_s, u"Target-2"_s);
    KeyDict transact = Transact(u"Acc2010"_s);
    transact.SetItem(u"ObjUid"_s, u"carry"_s);
    transact.SetItem(u"ObjPassword"_s, u"Target-2"_s);
    transact.SetItem(u"Objdbserver"_s, u"TARGETSRV"_s);
    QString failure;
    ASSERT_TRUE(CheckSourceServer(transact, failure)) << failure.toStdString();
    // After the source check the globals hold the source server.
    EXPECT_EQ(g_strServer, LocalServer);
    ASSERT_TRUE(CheckTargetServer(transact, failure)) << failure.toStdString();
    // After the target check, connect strings are built with the target's login and server, and
    // the master connect string has been rebuilt for the target too.
    EXPECT_EQ(BuildConnectString(u"Acc2011"_s, ConTypeSqlLogin),
              u"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=carry;Password=Target-2;Server=TARGETSRV;"
              u"database=Acc2011");
    EXPECT_EQ(g_strMasterConnectString, BuildConnectString(u"master"_s, ConTypeSqlLogin));
}

class PayrollChecks : public BaseTransactServer
{
protected:
    // Payroll stands where the ledger does: 2009/12.
    QString Sample(const fixtures::SampleOptions& options = {})
    {
        // Each call creates Acc2009 at 2009/12. With no options the set passes all three checks;
        // each option plants one refusal.
        return MakeSample(u"Acc2009"_s, 2009, 12, options).connectString;
    }

    // A check gives a KeyDict holding IsOk and ErrInfo. Passing means IsOk converts to true and
    // ErrInfo is empty.
    static void ExpectPasses(const std::shared_ptr<KeyDict>& check)
    {
        EXPECT_TRUE(vb::CBool(check->Item(u"IsOk"_s)));
        EXPECT_EQ(check->Item(u"ErrInfo"_s).toString(), u"");
    }
};

TEST_F(PayrollChecks, ASetReadyForItsCarryPassesAllThree)
{
    const QString connectString = Sample();
    ExpectPasses(CheckPayrollPeriodClose(connectString)); // closed by category, both groups in step
    ExpectPasses(CheckPayrollFundInit(connectString));
    ExpectPasses(CheckPayrollPeriod(connectString, 2010, 1));
}

TEST_F(PayrollChecks, GroupsClosedToDifferentPeriodsAreRefused)
{
    fixtures::SampleOptions options;
    options.payrollOutOfStep = true;
    const auto check = CheckPayrollPeriodClose(Sample(options));
    EXPECT_FALSE(vb::CBool(check->Item(u"IsOk"_s)));
    EXPECT_EQ(check->Item(u"ErrInfo"_s).toString(),
              u"工资系统启用了工资分类别结账，且工资类别的结账期间发放次数不一致，不能进行账套结转，"
              u"请将所有工资类别结账到同一期间和发放次数，再进行账套结转。");
}

TEST_F(PayrollChecks, FundsWithDataButNoInitialisationAreRefused)
{
    fixtures::SampleOptions options;
    options.fundNotInitialised = true;
    const QString connectString = Sample(options);
    const auto check = CheckPayrollFundInit(connectString);
    EXPECT_FALSE(vb::CBool(check->Item(u"IsOk"_s)));
    EXPECT_EQ(check->Item(u"ErrInfo"_s).toString(),
              u"工资系统已有基金初始数据，但还没有结束基金初始化，不能进行账套结转，请先结束基金初始化，再进行账套结转。");

    // Funds without data need no initialisation.
    Connect(u"Acc2009"_s)->Execute(u"delete from t_PAFund_Balance"_s);
    // Once t_PAFund_Balance is emptied the same set passes, so this refusal depends on fund
    // balance rows being present.
    ExpectPasses(CheckPayrollFundInit(connectString));
}

TEST_F(PayrollChecks, TheNewPeriodMustComeAfterPayrollsCurrentOne)
{
    const QString connectString = Sample();
    // Payroll stands at 2009/12, so the new period must be strictly later. 2009/12 and 2009/11
    // fail with the fixed text; 2010/1 and 2011/1 pass with empty ErrInfo.
    const std::tuple<int, int, bool> cases[] = {{2009, 12, false}, {2009, 11, false}, {2010, 1, true}, {2011, 1, true}};
    for (const auto& [year, period, passes] : cases) {
        const auto check = CheckPayrollPeriod(connectString, year, period);
        EXPECT_EQ(vb::CBool(check->Item(u"IsOk"_s)), passes) << year << "/" << period;
        EXPECT_EQ(check->Item(u"ErrInfo"_s).toString(), passes ? u""_s : u"工资系统结转账套的新年期必须大于源账套的当前年期。"_s);
    }
}

TEST_F(PayrollChecks, ASetWithoutPayrollTablesRaisesToTheCaller)
{
    // Bare holds only a profile row for PA and no payroll tables. The checks' queries fail, and
    // the error reaches the caller as vb::Error instead of an IsOk of false.
    Connect(u"master"_s)->Execute(u"create database Bare"_s);
    const QString connectString = fixtures::SampleSet::ConnectString(LocalServer, Login, Password, u"Bare"_s);
    Connect(u"Bare"_s)->Execute(u"create table t_SystemProfile (FCategory varchar(30), FKey varchar(30), FValue varchar(255))"_s);
    Connect(u"Bare"_s)->Execute(u"insert into t_SystemProfile values ('PA', 'PaIsClsPeriodClose', '1')"_s);
    EXPECT_THROW(CheckPayrollPeriodClose(connectString), vb::Error);
    EXPECT_THROW(CheckPayrollFundInit(connectString), vb::Error);
}

TEST_F(PayrollChecks, IsSourceGLUsedReadsTheLedgersFlagOfTheKeptSource)
{
    fixtures::SampleOptions unused;
    unused.glNotInUse = true;
    const std::pair<QString, int> cases[] = {{u"InUse"_s, 1}, {u"NotInUse"_s, 0}};
    MakeSample(u"InUse"_s, 2009, 12);
    MakeSample(u"NotInUse"_s, 2009, 12, unused);
    // IsSourceGLUsed takes no argument, so each case first passes its record through
    // GetSourcePeriodInfo, which must leave that set as the source the probe reads.
    for (const auto& [database, used] : cases) {
        KeyDict source = Transact(database);
        GetSourcePeriodInfo(source);
        EXPECT_EQ(vb::CLng(IsSourceGLUsed()), used) << database.toStdString();
    }

    // A ledger without its row gives Empty.
    Connect(u"NotInUse"_s)->Execute(u"delete from t_subsys where Fnumber = 'GL'"_s);
    // With the GL row gone the query finds no row and the result is Empty. This differs from a
    // Null flag, which reads as 0.
    EXPECT_TRUE(vb::IsEmpty(IsSourceGLUsed()));
}

} // namespace carry_test
