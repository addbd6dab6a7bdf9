// The procedures that reach other machines: which names mean this computer, the known
// servers and the list box they fill, and the account-set manager's records.
#include "support/MsgBoxRecorder.h"
#include "registry/Registry.h"
#include "runtime/KeyDict.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "sqlsrv/Server.h"
#include "suite/AcctMgr.h"
#include "suite/HostList.h"
#include "suite/SuiteComponents.h"
#include "win32/Win32.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test has a product home of its own: servers, registry and account sets.
class PublicsServers : public ::testing::Test
{
protected:
    // Points the home variable at this test's fresh temporary folder, so servers, registry and
    // account sets start empty, and clears the middle-tier server so none is used.
    void SetUp() override
    {
        m_previousHome = qgetenv("MIROVANE_HOME");
        qputenv("MIROVANE_HOME", m_home.path().toUtf8());
        suite::RegisterComponents();
        Publics::g_strMidServer.clear();
    }
    // Restores the home variable saved in SetUp, which may be empty.
    void TearDown() override { qputenv("MIROVANE_HOME", m_previousHome); }

    // Records a host under the hosts key with its address as the value; an empty address still
    // lists the name.
    static void RecordHost(const QString& name, const QString& address = QString())
    {
        registry::Write(QString::fromUtf16(suite::HostsKey), name, address);
    }

    // Adds an account set through the real manager, always on server SRV1 with password pw, so
    // only number, name, database and login vary.
    static void AddAccount(const QString& number, const QString& name, const QString& dbName, const QString& login)
    {
        suite::AcctMgr().AddAccount(number, name, u"Provider=SQLOLEDB.1;Server=SRV1;database="_s + dbName, 0, 1, u"SRV1"_s, login,
                                    u"pw"_s, dbName, u"3.0"_s);
    }

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

TEST(PublicsServerNames, MachineAndLocalNames)
{
    // The machine part is the text before a backslash; a name that starts with one, or has none,
    // comes back whole, and empty stays empty.
    const std::pair<QString, QString> machines[] = {
        {u"ACCSRV\\SQL2000"_s, u"ACCSRV"_s}, {u"\\SQL2000"_s, u"\\SQL2000"_s}, {u"ACCSRV"_s, u"ACCSRV"_s}, {u""_s, u""_s}};
    for (const auto& [name, machine] : machines)
        EXPECT_EQ(Publics::GetServerMachine(name), machine) << name.toStdString();

    const QString computer = win32::ComputerName();
    EXPECT_EQ(Publics::GetComputerNameUpper(), computer.toUpper());
    // The match with this computer ignores case, and a leading backslash stops it.
    EXPECT_TRUE(Publics::IsLocalServer(computer.toLower()));
    EXPECT_TRUE(Publics::IsLocalServer(Publics::GetServerMachine(computer.toLower() + u"\\INST")));
    EXPECT_FALSE(Publics::IsLocalServer(u"\\" + computer));
    EXPECT_FALSE(Publics::IsLocalServer(u"OTHERBOX"_s));
    // A name with a dot is compared with this computer's address.
    EXPECT_TRUE(Publics::IsLocalServer(win32::HostAddress()));
    EXPECT_FALSE(Publics::IsLocalServer(computer + u".example"));
}

TEST_F(PublicsServers, AddressesOfKnownHosts)
{
    RecordHost(u"FARBOX"_s, u"10.1.2.3"_s);
    // An empty name gives this computer's address, a recorded host its stored address, a dotted
    // name itself, and an unknown name an empty string.
    EXPECT_EQ(Publics::GetHostAddress(QString()), win32::HostAddress());
    EXPECT_EQ(Publics::GetHostAddress(u"FARBOX"_s), u"10.1.2.3");
    EXPECT_EQ(Publics::GetHostAddress(u"192.168.7.9"_s), u"192.168.7.9");
    EXPECT_EQ(Publics::GetHostAddress(u"UNKNOWNBOX"_s), u"");
}

TEST_F(PublicsServers, ListsKnownServersOrThisComputerAlone)
{
    // With no recorded hosts the list is this computer alone, and creating a server does not
    // change that.
    EXPECT_EQ(Publics::GetServerList(false), QStringList{win32::ComputerName()});
    sqlsrv::Server::Create(u"ALPHA"_s, u"sa"_s, u"pw"_s);
    EXPECT_EQ(Publics::GetServerList(false), QStringList{win32::ComputerName()}); // one name is not a list

    RecordHost(u"财务服务器"_s);
    RecordHost(u"BETA"_s);
    RecordHost(u"alpha"_s); // listed once
    // Names are upper-cased and merged, so alpha and ALPHA count once; with false the name in
    // Chinese characters is left out, with true it is kept, making three.
    EXPECT_EQ(Publics::GetServerList(false), (QStringList{u"ALPHA"_s, u"BETA"_s}));
    const QStringList all = Publics::GetServerList(true);
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(all.contains(u"财务服务器"_s));

    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(u"stale"_s);
    combo.setEditText(u"typed"_s);
    // Filling replaces the old items and, with false, keeps the typed text; with true the first
    // item becomes the current text.
    EXPECT_FALSE(Publics::FillServerList(combo, false));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), u"ALPHA");
    EXPECT_EQ(combo.currentText(), u"typed");
    Publics::FillServerList(combo, true);
    EXPECT_EQ(combo.currentText(), u"ALPHA");

    // Without the host-list component the list is empty, not this computer.
    com::ScopedRegistration missing(QString::fromUtf16(suite::HostList::ProgId), [] { return nullptr; });
    EXPECT_TRUE(Publics::GetServerList(false).isEmpty());
}

TEST_F(PublicsServers, AccountUniquenessChecksTheNameFirst)
{
    AddAccount(u"001"_s, u"甲公司"_s, u"DB1"_s, u"sa"_s);
    AddAccount(u"002"_s, u"乙公司"_s, u"DB2"_s, u"sa"_s);
    struct Case
    {
        QString number, name;
        bool unique;
        QString message;
    };
    // The name is checked before the number: 002 with 甲公司 clashes on both, and the name message is
    // the one set.
    const Case cases[] = {
        {u"002"_s, u"甲公司"_s, false, u"目标数据库的账套名重复！"_s},
        {u"001"_s, u"乙公司"_s, false, u"目标数据库的账套号重复！"_s},
        {u"003"_s, u"丙公司"_s, true, u""_s},
    };
    for (const Case& c : cases) {
        // The message starts as "old" so the test sees that a unique pair clears it.
        QString message = u"old"_s;
        EXPECT_EQ(Publics::CheckAcctUnique(c.number, c.name, message), c.unique) << c.name.toStdString();
        EXPECT_EQ(message, c.message);
    }

    // A manager that cannot be created on the middle tier is reported in the warning box.
    testing_support::MsgBoxRecorder boxes;
    // With a middle-tier server set, creating the manager fails; its error text goes to a warning
    // box and the check returns false.
    Publics::g_strMidServer = u"FARBOX"_s;
    QString message;
    EXPECT_FALSE(Publics::CheckAcctUnique(u"003"_s, u"丙公司"_s, message));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vb::ErrorText(vb::err::RpcServerUnavailable));
}

// A manager whose list holds what the test gives, for records the real store refuses.
class ListedAcctMgr : public suite::AcctMgr
{
public:
    // Holds the rows it is given and returns them as the account list, so records with a Null user
    // or an apostrophe reach GetAcctInfo.
    explicit ListedAcctMgr(ado::RowSet rows) : m_rows(std::move(rows)) {}
    ado::RecordsetPtr GetAccountList() override { return ado::Recordset::FromRowSet(m_rows); }

private:
    ado::RowSet m_rows;
};

TEST_F(PublicsServers, AccountInfoIsTheRecordOfTheSetOnTheDatabase)
{
    ado::RowSet rows;
    // Thirteen columns, so with ACCTName already present the dictionary ends with fourteen keys,
    // the first column at key 2.
    for (const char* name : {"FAcctName", "FAcctNumber", "FDBName", "FAcctID", "FDBType", "FDBMSName", "FConnectString",
                             "FVersion", "FServer", "FDBVersion", "FSysUser", "FSysPwd", "FNodeID"})
        rows.columns.append(ado::Column{QString::fromLatin1(name), ado::type::VarWChar, 255});
    const auto record = [](const QString& name, const QString& number, const QString& db, const QVariant& user) {
        return QVector<QVariant>{name, number, db, 1, 0, u"SQL Server"_s, u""_s, u"3.0"_s, u"SRV1"_s, u"3.0"_s, user, u"pw"_s, 0};
    };
    rows.rows = {record(u"O'Neil"_s, u"001"_s, u"DB1"_s, u""_s), record(u"乙公司"_s, u"002"_s, u"DB2"_s, vb::Null()),
                 record(u"丙公司"_s, u"003"_s, u"DB3"_s, u"clerk"_s)};
    com::ScopedRegistration manager(QString::fromUtf16(suite::AcctMgr::ProgId),
                                    [rows] { return std::make_shared<ListedAcctMgr>(rows); });

    KeyDict info;
    info.SetItem(u"ACCTName"_s, u"O'Neil"_s);
    // The set is found by the name under ACCTName together with the database name; the apostrophe
    // in the name does not stop the match.
    ASSERT_TRUE(Publics::GetAcctInfo(QVariant(), u"DB1"_s, info));
    EXPECT_EQ(info.Count(), 14);
    EXPECT_EQ(info.Key(2), u"FAcctName");
    EXPECT_EQ(info.Key(14), u"FNodeID");
    EXPECT_EQ(info.Item(u"FAcctNumber"_s).toString(), u"001");
    EXPECT_EQ(info.Item(u"FSysUser"_s).toString(), u"sa"); // an empty system user is "sa"

    KeyDict other;
    other.SetItem(u"ACCTName"_s, u"乙公司"_s);
    // A name on another database finds nothing and leaves the dictionary as it was.
    EXPECT_FALSE(Publics::GetAcctInfo(QVariant(), u"DB1"_s, other));
    EXPECT_EQ(other.Count(), 1);
    // The database name matches without regard to case.
    ASSERT_TRUE(Publics::GetAcctInfo(QVariant(), u"db2"_s, other));
    EXPECT_TRUE(vb::IsNull(other.Item(u"FSysUser"_s))); // Null stays Null
}

TEST_F(PublicsServers, AccountWithoutNameOrNumberClashesWithNothing)
{
    ado::RowSet rows;
    for (const char* name : {"FAcctName", "FAcctNumber"})
        rows.columns.append(ado::Column{QString::fromLatin1(name), ado::type::VarWChar, 255});
    // One record with Null name and number: Null equals neither an empty name nor an empty number.
    rows.rows = {QVector<QVariant>{vb::Null(), vb::Null()}};
    com::ScopedRegistration manager(QString::fromUtf16(suite::AcctMgr::ProgId),
                                    [rows] { return std::make_shared<ListedAcctMgr>(rows); });

    QString message = u"old"_s;
    EXPECT_TRUE(Publics::CheckAcctUnique(QString(), QString(), message));
    EXPECT_EQ(message, u"");
}

} // namespace
