// The account-set manager keeps what it registers across instances (the store is a file in
// the product home), lists it with the thirteen fields the wizard reads, refuses malformed
// and duplicate registrations without changing the store, and answers its profile and
// database systems from the registry store.
#include "suite/AcctMgr.h"

#include "ado/Recordset.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "suite/SuiteComponents.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Registration
{
    QString number = u"001"_s;
    QString name = u"演示公司2027"_s;
    QString connectString = u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a;b'c\";Data Source=SRV1;Initial Catalog=REZ20270101"_s;
    qint32 acctType = 0;
    qint32 dbmsType = 1;
    QString server = u"SRV1"_s;
    QString login = u"sa"_s;
    QString password = u"a;b'c"_s;
    QString dbName = u"REZ20270101"_s;
    QString version = u"3.0.01.12"_s;

    vb::Variant AddTo(suite::IAcctMgr& manager) const
    {
        return manager.AddAccount(number, name, connectString, acctType, dbmsType, server, login, password, dbName, version);
    }
};

int CountAccounts()
{
    return suite::AcctMgr().GetAccountList()->RecordCount();
}

// Each test starts with an empty store, also when the tests share one process.
class AcctMgr : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(suite::AcctMgr::StorePath()); }
};

} // namespace

TEST_F(AcctMgr, RegisteredSetIsListedByANewInstanceWithAllFields)
{
    suite::RegisterComponents();
    auto manager = com::CreateObjectAs<suite::IAcctMgr>(u"ZoRazuzu.AcctMgr"_s);
    Registration registration;
    registration.acctType = 2;
    const qint32 id = registration.AddTo(*manager).toInt();

    auto list = suite::AcctMgr().GetAccountList();
    ASSERT_EQ(list->RecordCount(), 1);
    const QStringList fields = {u"FAcctName"_s, u"FAcctNumber"_s,    u"FDBName"_s,  u"FAcctID"_s, u"FDBType"_s,
                                u"FDBMSName"_s, u"FConnectString"_s, u"FVersion"_s, u"FServer"_s, u"FDBVersion"_s,
                                u"FSysUser"_s,  u"FSysPwd"_s,        u"FNodeID"_s};
    ASSERT_EQ(list->Fields().Count(), fields.size());
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(list->Fields()[i].Name(), fields[i]);
    EXPECT_EQ(list->Fields()[u"FAcctName"_s].Value().toString(), registration.name);
    EXPECT_EQ(list->Fields()[u"FAcctID"_s].Value().toInt(), id);
    EXPECT_EQ(list->Fields()[u"FDBType"_s].Value().toInt(), 1);
    EXPECT_EQ(list->Fields()[u"FDBMSName"_s].Value().toString(), u"SQL Server"_s);
    EXPECT_EQ(list->Fields()[u"FConnectString"_s].Value().toString(), registration.connectString);
    EXPECT_EQ(list->Fields()[u"FVersion"_s].Value().toString(), u"3.0.01.12"_s);
    EXPECT_EQ(list->Fields()[u"FSysPwd"_s].Value().toString(), u"a;b'c"_s);
    EXPECT_EQ(list->Fields()[u"FNodeID"_s].Value().toInt(), 2);

    // The wizard finds a set by database and account-set name.
    list->setFilter(u"FDBNAME='REZ20270101' AND FACCTNAME='演示公司2027'"_s);
    EXPECT_EQ(list->RecordCount(), 1);

    EXPECT_EQ(manager->GetSuperPropString(id), u"ConnectString={"_s + registration.connectString
                                                   + u"};UserName=Administrator;UserID=16394;AcctID="_s + QString::number(id));
    EXPECT_FALSE(QFile::permissions(suite::AcctMgr::StorePath()) & QFile::ReadOther);
}

TEST_F(AcctMgr, MalformedOrDuplicateRegistrationIsRefusedAndChangesNothing)
{
    suite::AcctMgr manager;
    Registration().AddTo(manager);

    struct Case
    {
        const char* what;
        std::function<void(Registration&)> change;
    };
    const Case cases[] = {
        {"empty number", [](Registration& r) { r.number = u"  "_s; }},
        {"empty name", [](Registration& r) { r.name.clear(); }},
        {"quote in name",
         [](Registration& r) {
             r.number = u"002"_s;
             r.name = u"O'Brien"_s;
         }},
        {"unknown database system",
         [](Registration& r) {
             r.number = u"002"_s;
             r.dbmsType = 9;
         }},
        {"negative type",
         [](Registration& r) {
             r.number = u"002"_s;
             r.acctType = -1;
         }},
        {"unreadable connection string",
         [](Registration& r) {
             r.number = u"002"_s;
             r.connectString = u"Provider=\"x"_s;
         }},
        {"connection string of another database",
         [](Registration& r) {
             r.number = u"002"_s;
             r.dbName = u"OTHER"_s;
         }},
        {"same number",
         [](Registration& r) {
             r.dbName = u"OTHER"_s;
             r.connectString.replace(u"REZ20270101"_s, u"OTHER"_s);
         }},
        {"same database on the same server",
         [](Registration& r) {
             r.number = u"002"_s;
             r.name = u"另一个"_s;
         }},
    };
    for (const Case& c : cases) {
        Registration registration;
        c.change(registration);
        try {
            registration.AddTo(manager);
            ADD_FAILURE() << c.what << ": registered";
        } catch (const vb::Error& error) {
            EXPECT_EQ(error.number(), suite::AcctMgr::ErrRegistrationRefused) << c.what;
            EXPECT_FALSE(error.description().isEmpty()) << c.what;
        }
    }
    EXPECT_EQ(CountAccounts(), 1);

    Registration second;
    second.number = u"002"_s;
    second.server = u"SRV2"_s;
    second.connectString.replace(u"SRV1"_s, u"SRV2"_s);
    second.name = u"第二套"_s;
    EXPECT_EQ(second.AddTo(manager).toInt(), 2);
    EXPECT_EQ(CountAccounts(), 2);

    // Names that differ only in case would match one filter: the second is refused.
    Registration latin;
    latin.number = u"003"_s;
    latin.name = u"Demo Co"_s;
    latin.server = u"SRV3"_s;
    latin.dbName = u"DEMO"_s;
    latin.connectString = u"Provider=SQLOLEDB.1;Data Source=SRV3;Initial Catalog=DEMO"_s;
    latin.AddTo(manager);
    Registration upper = latin;
    upper.number = u"004"_s;
    upper.name = u"DEMO CO"_s;
    upper.server = u"SRV4"_s;
    upper.dbName = u"demo"_s;
    upper.connectString = u"Provider=SQLOLEDB.1;Data Source=SRV4;Initial Catalog=demo"_s;
    EXPECT_THROW(upper.AddTo(manager), vb::Error);
    EXPECT_EQ(CountAccounts(), 3);
}

TEST_F(AcctMgr, UnknownAccountIdRaises)
{
    suite::AcctMgr manager;
    for (const vb::Variant& id : {vb::Variant(7), vb::Variant(u"abc"_s)}) {
        try {
            manager.GetSuperPropString(id);
            ADD_FAILURE() << "no error for " << id.toString().toStdString();
        } catch (const vb::Error& error) {
            EXPECT_EQ(error.number(), suite::AcctMgr::ErrUnknownAccount);
        }
    }
}

TEST_F(AcctMgr, ProfileAndDatabaseSystemsComeFromTheRegistryStore)
{
    suite::AcctMgr manager;
    const QString actMgr = QString::fromUtf16(suite::AcctMgr::RegistryKey) + u"\\ActMgr"_s;
    registry::Write(actMgr, u"UserID"_s, u"Administrator"_s);
    EXPECT_EQ(manager.GetProfile(u"UserID"_s, u"ActMgr"_s, u""_s), u"Administrator"_s);
    EXPECT_EQ(manager.GetProfile(u"ServerName"_s, u"ActMgr"_s, u""_s), u""_s);
    EXPECT_EQ(manager.GetProfile(u"ServerName"_s, u"ActMgr"_s, u"dflt"_s), u"dflt"_s);

    auto systems = manager.GetDBMSList();
    ASSERT_EQ(systems->RecordCount(), 2);
    EXPECT_EQ(systems->Fields()[u"FName"_s].Value().toString(), u"SQL Server"_s);
    EXPECT_EQ(systems->Fields()[u"FTypeID"_s].Value().toInt(), 1);

    // What the set-up wrote is what the manager lists.
    const QString added = QString::fromUtf16(suite::AcctMgr::RegistryKey) + u"\\DBMS\\7"_s;
    registry::Write(added, u"FName"_s, u"DB7"_s);
    registry::Write(added, u"FVersion"_s, u"1"_s);
    registry::Write(added, u"FTypeID"_s, 7);
    EXPECT_EQ(manager.GetDBMSList()->RecordCount(), 3);
}
