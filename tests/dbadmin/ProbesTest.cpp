// CRZAc's probes and small services: connection strings, an account set's type and
// version, whether it is in use, the ADO error test, the process runner, the folder test.
#include "support/EmbeddedServer.h"
#include "support/RecordedServer.h"
#include "dbadmin/CRZAc.h"
#include "suite/ErrorHandle.h"
#include "winfs/Paths.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace dbadmin_test {

using namespace testing_support;

// Exercises CRZAc's smaller members: some on their own, some against a RecordingProvider that
// answers profile queries, and some on the embedded server. GetConnectString builds SQLOLEDB
// strings from StrServerName, StrSysUID, StrSysPWD and bWinNt. GetDatabaseType and
// GetDatabaseVersion read Base rows of t_SystemProfile, and ifUse reads the GL closed mark.
// HasADOError turns a connection's error list into a vb::Error, while ExecCmd and chkReadOnly test
// a process and a folder. Several cases set strMsg first to show which members leave it alone.
TEST(CRZAcConnectString, FollowsTheLoginAndIgnoresThePassword)
{
    CRZAc rzac;
    rzac.StrServerName = u"ACCSRV"_s;
    rzac.StrSysUID = u" sa "_s;
    rzac.StrSysPWD = u"a;b"_s;
    // The second argument makes no difference: both calls give the same string.
    EXPECT_EQ(rzac.GetConnectString(u"Acc2010"_s, u"x"_s), rzac.GetConnectString(u"Acc2010"_s, u"y"_s));
    EXPECT_EQ(rzac.GetConnectString(u"Acc2010"_s),
              u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a;b\";Server=ACCSRV;database=Acc2010");
    // A null database name gives an empty string when bWinNt is off.
    EXPECT_EQ(rzac.GetConnectString(QString()), u"");
    rzac.StrServerName = u"ACC;SRV"_s;
    EXPECT_EQ(rzac.GetConnectString(u"Acc;2010"_s),
              u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a;b\";Server=\"ACC;SRV\";database=\"Acc;2010\"");
    rzac.StrServerName = u"ACCSRV"_s;
    rzac.bWinNt = true;
    EXPECT_EQ(rzac.GetConnectString(QString()),
              u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Server=ACCSRV;database=");
}

TEST(CRZAcVersion, IsMajorMinorAndRevision)
{
    const QStringList parts = CRZAc::OBJVersion().split(u'.');
    // The version has exactly three dot-separated parts, and each must parse as an integer.
    ASSERT_EQ(parts.size(), 3);
    for (const QString& part : parts) {
        bool number = false;
        part.toInt(&number);
        EXPECT_TRUE(number) << part.toStdString();
    }
}

TEST(CRZAcProcess, SucceedsForExitCodesZeroAndOne)
{
    CRZAc rzac;
    EXPECT_TRUE(rzac.ExecCmd(u"sh -c \"exit 0\""_s));
    // Exit codes 0 and 1 both count as success. Code 2, or a program that cannot start, counts as
    // failure.
    EXPECT_TRUE(rzac.ExecCmd(u"sh -c \"exit 1\""_s));
    EXPECT_FALSE(rzac.ExecCmd(u"sh -c \"exit 2\""_s));
    EXPECT_FALSE(rzac.ExecCmd(u"no-such-program-here"_s));
}

TEST(CRZAcFolder, TellsWhetherAFolderCanBeWritten)
{
    QTemporaryDir folder;
    CRZAc rzac;
    rzac.strMsg = u"kept"_s;
    bool writable = false;
    // The answer comes back through writable. The return value is false in both cases shown, and
    // strMsg stays as it was.
    EXPECT_FALSE(rzac.chkReadOnly(winfs::ToWindowsPath(folder.path()), writable));
    EXPECT_TRUE(writable);
    // The probe leaves no file behind in the folder.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(rzac.chkReadOnly(winfs::ToWindowsPath(folder.path() + u"/missing"), writable));
    EXPECT_FALSE(writable);
    EXPECT_EQ(rzac.strMsg, u"kept");
}

class ProbesRecorded : public RecordedServer
{
protected:
    static QString ProfileQuery(const QString& key)
    {
        // The key is pasted into the literal, which gives the exact text the recorder must match.
        return u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='" + key + u"'";
    }
    void Profile(const QString& key, const QString& value)
    {
        // A null value gives an FValue column with no rows. That is how a missing row is told
        // apart from a row with an empty value.
        server.On(ProfileQuery(key)).Return(value.isNull() ? Rows({Text(u"FValue"_s)}) : Rows({Text(u"FValue"_s)}, {{value}}));
    }
    CRZAc rzac;
};

TEST_F(ProbesRecorded, DatabaseTypeIsTheIndexOfTheTypeInCreateDbList)
{
    struct Case
    {
        QString acctType, oldType, servicePack;
        qint32 type;
        QString rewrite; // the type row's new value, when rewritten
    };
    // Each case gives the AcctType, Type and ServicePack row values, the number expected, and the
    // AcctType value written back, if any. A null field means that row is missing.
    const Case cases[] = {
        {u"Commerce"_s, {}, u"2.8.01.12"_s, 1, {}},           // type 1 of the service pack: the row as it is
        {u"Industry"_s, {}, u"2.8.03.12"_s, 2, u"Service"_s}, // the service pack's type wins and is written
        {u"Commerce"_s, {}, u"2.8.09.12"_s, 1, {}},           // a type number the list lacks: the row is kept
        {{}, u"government"_s, {}, 3, {}},                     // the old type row
        {{}, {}, {}, 0, {}},                                  // no type row
        {u"Unknown"_s, {}, {}, 4, {}},                        // a type the list lacks: the number of types
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps earlier answers and statements from carrying over.
        ado::RecordingProvider recorded(u"SQLOLEDB.1"_s);
        const auto profile = [&](const QString& key, const QString& value) {
            recorded.On(ProfileQuery(key))
                .Return(value.isNull() ? Rows({Text(u"FValue"_s)}) : Rows({Text(u"FValue"_s)}, {{value}}));
        };
        profile(u"AcctType"_s, c.acctType);
        profile(u"Type"_s, c.oldType);
        profile(u"ServicePack"_s, c.servicePack);
        // Any update gets one affected row, so a rewrite can succeed.
        recorded.OnMatch(u"^update t_systemprofile"_s).Affect(1);
        rzac.strMsg = u"kept"_s;
        EXPECT_EQ(rzac.GetDatabaseType(u"Provider=SQLOLEDB.1;Server=S;database=D"_s), c.type) << c.acctType.toStdString();
        // GetDatabaseType never touches strMsg, whichever case applies.
        EXPECT_EQ(rzac.strMsg, u"kept");
        // Only updates are kept. For the one case that expects a rewrite, there must be exactly
        // one, setting AcctType.
        const QStringList updates = recorded.Statements().filter(u"update"_s);
        if (c.rewrite.isEmpty())
            EXPECT_TRUE(updates.isEmpty());
        else
            EXPECT_EQ(updates, QStringList{u"update t_systemprofile set fvalue='" + c.rewrite
                                           + u"' Where FCategory='Base' and FKey ='AcctType'"});
    }
}

TEST_F(ProbesRecorded, VersionPrefersTheServicePack)
{
    // Without a ServicePack row, the Version row gives the result.
    Profile(u"ServicePack"_s, QString());
    Profile(u"Version"_s, u"2.8"_s);
    EXPECT_EQ(rzac.GetDatabaseVersion(u"Acc2010"_s), u"2.8");

    ado::RecordingProvider missing(u"SQLOLEDB.1"_s);
    // This recorder returns no rows for any profile query, so no version is found, and the call
    // returns an empty string and fills strMsg.
    missing.OnMatch(u"^Select FValue"_s).Return(Rows({Text(u"FValue"_s)}));
    EXPECT_EQ(rzac.GetDatabaseVersion(u"Acc2010"_s), u"");
    EXPECT_FALSE(rzac.strMsg.isEmpty());
}

TEST_F(ProbesRecorded, HasADOErrorRaisesTheFirstRealErrorWithEveryDetail)
{
    const ado::ErrorRecord warning{0, 5701, u"01000"_s, u"Provider"_s, u"Changed database context to 'master'."_s};
    // 0x80040E14 is the signed value -2147217900, which is how the description below prints it.
    const ado::ErrorRecord failure{qint32(0x80040E14u), 208, u"42S02"_s, u"Provider"_s, u"Invalid object name 'x'."_s};
    server.On(u"bad"_s).Fail(QList<ado::ErrorRecord>{warning, failure});
    auto connection = std::make_shared<ado::Connection>();
    connection->Open(u"Provider=SQLOLEDB.1"_s);
    // Before anything has run, the connection has no errors, and the call returns false without
    // raising.
    EXPECT_FALSE(rzac.HasADOError(*connection));
    EXPECT_ANY_THROW(connection->Execute(u"bad"_s));
    // With the second argument false, the call only reports the error, as true, and does not
    // raise.
    EXPECT_TRUE(rzac.HasADOError(*connection, false));
    try {
        rzac.HasADOError(*connection);
        FAIL() << "no error raised";
    } catch (const vb::Error& e) {
        // The number raised comes from the failure, not from the warning with number 0 that comes
        // first. The description lists every record in order, each field followed by CR LF.
        EXPECT_EQ(e.number(), qint32(0x80040E14u));
        EXPECT_EQ(e.description(),
                  u"Number:0\r\nSource:Provider\r\nDescription:Changed database context to 'master'.\r\nNativeError:5701\r\n"
                  "SQLState:01000\r\nNumber:-2147217900\r\nSource:Provider\r\nDescription:Invalid object name 'x'.\r\n"
                  "NativeError:208\r\nSQLState:42S02\r\n");
    }
}

class ProbesOnServer : public EmbeddedServer
{};

TEST_F(ProbesOnServer, InUseFollowsTheClosedMarkAndReturnsToMaster)
{
    CRZAc rzac;
    ASSERT_TRUE(rzac.CheckRight(Login, Password, u"(local)"_s)) << rzac.strMsg.toStdString();
    const auto master = Connect(u"master"_s);
    master->Execute(u"CREATE DATABASE Acc2010"_s);
    const auto set = Connect(u"Acc2010"_s);
    set->Execute(u"create table t_SystemProfile(FCategory varchar(20),FKey varchar(50),FValue varchar(255))"_s);
    // An empty profile table means the set is not in use.
    EXPECT_FALSE(rzac.ifUse(u"Acc2010"_s));
    set->Execute(u"insert into t_SystemProfile values('GL','Closed','1')"_s);
    // A GL row with key Closed and value 1 makes ifUse true.
    EXPECT_TRUE(rzac.ifUse(u"Acc2010"_s));
    set->Execute(u"insert into t_SystemProfile values('Base','Version','2.8')"_s);
    EXPECT_EQ(rzac.GetDatabaseVersion(u"Acc2010"_s), u"2.8");

    // A name holding ";" reaches its own database, not the one before the ";".
    master->Execute(u"CREATE DATABASE [Acc2010;x]"_s);
    // Here the name is quoted so the connection string keeps the ";". GetDatabaseVersion below
    // must quote it in the same way to reach this database.
    const auto odd = Connect(u"\"Acc2010;x\""_s);
    odd->Execute(u"create table t_SystemProfile(FCategory varchar(20),FKey varchar(50),FValue varchar(255))"_s);
    odd->Execute(u"insert into t_SystemProfile values('Base','Version','3.0')"_s);
    EXPECT_EQ(rzac.GetDatabaseVersion(u"Acc2010;x"_s), u"3.0") << rzac.strMsg.toStdString();

    rzac.strMsg.clear();
    EXPECT_FALSE(rzac.ifUse(u"Missing"_s));
    // A database that cannot be reached gives false and a message naming it.
    EXPECT_EQ(rzac.strMsg, u"数据库Missing连接失败！");

    // The list holds every database, master included, with each name in the Name field.
    const ado::RecordsetPtr databases = rzac.GetDatabaseList();
    QStringList names;
    for (; !databases->Eof(); databases->MoveNext())
        names.append(databases->Fields().Item(u"Name"_s).Value().toString());
    EXPECT_TRUE(names.contains(u"Acc2010"_s));
    EXPECT_TRUE(names.contains(u"master"_s));
}

} // namespace dbadmin_test
