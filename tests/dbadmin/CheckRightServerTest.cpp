// CheckRight against the embedded server: the registry table is made on a fresh server and
// widened on one that an older version left.
#include "support/EmbeddedServer.h"
#include "dbadmin/CRZAc.h"

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Runs CheckRight against an embedded server that actually executes the statements, then reads the
// outcome back through GetListView and direct queries on master. On a fresh server the first
// sign-in creates t_RZAccount_gl, and a second sign-in on the existing table fills
// g_ConnectString. On an old three-column table, CheckRight adds the missing columns and widens
// the name columns while keeping the old row.
class CheckRightServer : public EmbeddedServer
{};

TEST_F(CheckRightServer, CreatesTheRegistryTableOnAFreshServer)
{
    CRZAc rzac;
    rzac.g_ConnectString = u"kept"_s;
    // On this sign-in the table had to be created, and g_ConnectString keeps the value it had
    // before.
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    EXPECT_EQ(rzac.g_ConnectString, u"kept");
    QStringList untouched{u"as passed"_s}, none;
    // An empty table succeeds and leaves the passed lists as they were.
    ASSERT_TRUE(rzac.GetListView(untouched, none, none, none, none)); // an empty table
    EXPECT_EQ(untouched, QStringList{u"as passed"_s});
    const auto master = Connect(u"master"_s);
    // Inserting into every column shows that the created table has them all.
    master->Execute(u"insert into t_RZAccount_gl(cid,cacc_name,cdbname,DBuildDate,cDBVersion) "
                    "values(1,'青岚','Acc2010','2010-01-01','2.8')"_s);
    EXPECT_EQ(Scalar(master, u"select cdbname from t_RZAccount_gl"_s).toString(), u"Acc2010");

    // Signed in again on the existing table, the string is kept for the probes that follow.
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    // On this sign-in the table already exists, and g_ConnectString becomes the master connection
    // string.
    EXPECT_EQ(rzac.g_ConnectString, rzac.GetConnectString(u"master"_s));
    QStringList names{u"old"_s}, databases, built, duplicated, versions;
    // The filled lists replace the passed contents. The build date comes back as yyyy-mm-dd, and a
    // null DDuplicateDate gives an empty string.
    ASSERT_TRUE(rzac.GetListView(names, databases, built, duplicated, versions));
    EXPECT_EQ(names, QStringList{u"青岚"_s});
    EXPECT_EQ(built, QStringList{u"2010-01-01"_s});
    EXPECT_EQ(duplicated, QStringList{QString()});
}

TEST_F(CheckRightServer, WidensAnOldTableKeepingItsRows)
{
    const auto master = Connect(u"master"_s);
    master->Execute(u"create table t_RZAccount_gl(cacc_name varchar(20),cdbname varchar(20),DBuildDate datetime)"_s);
    master->Execute(u"insert into t_RZAccount_gl(cacc_name,cdbname,DBuildDate) values('old','OldSet','2001-01-01')"_s);

    CRZAc rzac;
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    const QString longName = QString(u'n').repeated(200);
    // 200-character names fit only once the columns are widened, and cid, DDuplicateDate and
    // cDBVersion exist only once they are added.
    master->Execute(u"insert into t_RZAccount_gl(cid,cacc_name,cdbname,DDuplicateDate,cDBVersion) values(2,'" + longName + u"','"
                    + longName + u"','2011-01-01','2.9')");
    EXPECT_EQ(Scalar(master, u"select count(*) from t_RZAccount_gl"_s).toInt(), 2);
    EXPECT_EQ(Scalar(master, u"select cdbname from t_RZAccount_gl where cid=2"_s).toString(), longName);
    // The old row survives, with a null cid.
    EXPECT_EQ(Scalar(master, u"select cdbname from t_RZAccount_gl where cid is null"_s).toString(), u"OldSet");
    const ado::RecordsetPtr table = master->Execute(u"select * from t_RZAccount_gl"_s);
    EXPECT_EQ(table->Fields().Item(u"cacc_name"_s).DefinedSize(), 255);
    EXPECT_EQ(table->Fields().Item(u"cdbname"_s).DefinedSize(), 255);
}

TEST_F(CheckRightServer, AWrongPasswordGivesTheLoginMessageWithTheServersText)
{
    CRZAc rzac;
    EXPECT_FALSE(rzac.CheckRight(Login, u"wrong"_s, u"(local)"_s));
    // The login message is followed by the server's own failure text.
    EXPECT_TRUE(rzac.strMsg.startsWith(u"登录的用户名/口令/数据库服务器名有误，请重新输入!\r\n错误描述:"));
    EXPECT_TRUE(rzac.strMsg.contains(u"Login failed for user 'sa'")) << rzac.strMsg.toStdString();
}

} // namespace dbadmin_test
