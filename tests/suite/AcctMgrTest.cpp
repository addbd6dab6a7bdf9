// The account-set manager keeps what it registers across instances (the store is a file in
// the product home), lists it with the thirteen fields the wizard reads, refuses malformed
// and duplicate registrations without changing the store, and answers its profile and
// database systems from the registry store.
#include "suite/AcctMgr.h"

#include "support/SuiteLanguage.h"
#include "ado/Recordset.h"
#include "com/Com.h"
#include "registry/Registry.h"
#include "suite/SuiteComponents.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A registration whose fields agree with one another: the connection string names server SRV1 and
// catalog REZ20270101, as the server and dbName fields do. Each case copies it and changes one or
// two fields, so that only the change under test can cause a refusal.
struct Registration
{
    QString number = u"001"_s;
    QString name = u"演示公司2027"_s;
    // The password is wrapped in double quotes inside the connection string because it holds a
    // semicolon and a single quote. The listing test expects FSysPwd to come back unquoted, as
    // a;b'c.
    QString connectString = u"Provider=SQLOLEDB.1;User ID=sa;Password=\"a;b'c\";Data Source=SRV1;Initial Catalog=REZ20270101"_s;
    // The first test sets this to 2 and reads it back from FNodeID.
    qint32 acctType = 0;
    // With 1, the set is listed with FDBType 1 and FDBMSName "SQL Server". The value 9 is refused
    // as an unknown database system.
    qint32 dbmsType = 1;
    QString server = u"SRV1"_s;
    QString login = u"sa"_s;
    QString password = u"a;b'c"_s;
    QString dbName = u"REZ20270101"_s;
    QString version = u"3.0.01.12"_s;

    // Passes the fields in the order AddAccount takes them. It returns the new set's id, which the
    // tests read with toInt, and lets the manager's vb::Error through when a registration is
    // refused.
    vb::Variant AddTo(suite::IAcctMgr& manager) const
    {
        return manager.AddAccount(number, name, connectString, acctType, dbmsType, server, login, password, dbName, version);
    }
};

using testing_support::UseSuiteLanguage;

// A fresh manager is built for each count, so the result reflects what the store file holds and
// not one instance's memory. The tests rely on this to show that refused registrations left the
// store unchanged.
int CountAccounts()
{
    return suite::AcctMgr().GetAccountList()->RecordCount();
}

// Each test starts with an empty store, also when the tests share one process.
class AcctMgr : public ::testing::Test
{
protected:
    // QFile::remove only returns false when no store exists yet, so the first test needs no
    // special case.
    void SetUp() override { QFile::remove(suite::AcctMgr::StorePath()); }
};

} // namespace

TEST_F(AcctMgr, RegisteredSetIsListedByANewInstanceWithAllFields)
{
    // The components must be registered before CreateObjectAs can resolve the ProgId below.
    suite::RegisterComponents();
    auto manager = com::CreateObjectAs<suite::IAcctMgr>(u"ZoRazuzu.AcctMgr"_s);
    Registration registration;
    registration.acctType = 2;
    const qint32 id = registration.AddTo(*manager).toInt();

    // This is a separate, directly built instance, so the set is found only because the
    // registration reached the store.
    auto list = suite::AcctMgr().GetAccountList();
    ASSERT_EQ(list->RecordCount(), 1);
    // The names are checked position by position at 70, so reordering the columns of the list
    // breaks this test.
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

    // The connection string is wrapped in braces so that its own semicolons stay inside one value.
    // The fixed user parts and the id follow, for example AcctID=1 when the id is 1.
    EXPECT_EQ(manager->GetSuperPropString(id), u"ConnectString={"_s + registration.connectString
                                                   + u"};UserName=Administrator;UserID=16394;AcctID="_s + QString::number(id));
    // The store file must not carry read permission for other users.
    EXPECT_FALSE(QFile::permissions(suite::AcctMgr::StorePath()) & QFile::ReadOther);
}

TEST_F(AcctMgr, MalformedOrDuplicateRegistrationIsRefusedAndChangesNothing)
{
    suite::AcctMgr manager;
    // A registered set 001 on SRV1/REZ20270101 is the baseline that the duplicate cases clash
    // with.
    Registration().AddTo(manager);

    struct Case
    {
        const char* what;
        std::function<void(Registration&)> change;
    };
    // Most cases also move to number 002 so that the baseline's number is not what triggers the
    // refusal. The unreadable connection string leaves a double quote open.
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
             // Both dbName and catalog move to OTHER, so the fields stay consistent and only the
             // number clashes.
             r.dbName = u"OTHER"_s;
             r.connectString.replace(u"REZ20270101"_s, u"OTHER"_s);
         }},
        {"same database on the same server",
         [](Registration& r) {
             r.number = u"002"_s;
             r.name = u"另一个"_s;
         }},
    };
    // Each case starts from a fresh Registration, so changes from earlier cases never pile up.
    for (const Case& c : cases) {
        Registration registration;
        c.change(registration);
        try {
            registration.AddTo(manager);
            ADD_FAILURE() << c.what << ": registered";
        } catch (const vb::Error& error) {
            // All refusal reasons share the one number ErrRegistrationRefused. They differ only in
            // description, which must not be empty.
            EXPECT_EQ(error.number(), suite::AcctMgr::ErrRegistrationRefused) << c.what;
            EXPECT_FALSE(error.description().isEmpty()) << c.what;
        }
    }
    EXPECT_EQ(CountAccounts(), 1);

    // The same database name on another server, under a new number and name, is accepted. In an
    // empty store ids count up from the first set, so it gets 2.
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
    // The copy differs from latin in number and server, and in the case of name and dbName. It is
    // refused because, ignoring case, the same name is already registered on the same database.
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
    // The store is empty after SetUp, so 7 is unknown. "abc" is not a number at all, and both give
    // ErrUnknownAccount.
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
    // GetProfile takes the key, the section under RegistryKey, and a default.
    const QString actMgr = QString::fromUtf16(suite::AcctMgr::RegistryKey) + u"\\ActMgr"_s;
    registry::Write(actMgr, u"UserID"_s, u"Administrator"_s);
    EXPECT_EQ(manager.GetProfile(u"UserID"_s, u"ActMgr"_s, u""_s), u"Administrator"_s);
    // A missing key comes back as the default given, here an empty string and at 198 "dflt".
    EXPECT_EQ(manager.GetProfile(u"ServerName"_s, u"ActMgr"_s, u""_s), u""_s);
    EXPECT_EQ(manager.GetProfile(u"ServerName"_s, u"ActMgr"_s, u"dflt"_s), u"dflt"_s);

    auto systems = manager.GetDBMSList();
    ASSERT_EQ(systems->RecordCount(), 2);
    // With no move, the fields are read from the first of the two rows.
    EXPECT_EQ(systems->Fields()[u"FName"_s].Value().toString(), u"SQL Server"_s);
    EXPECT_EQ(systems->Fields()[u"FTypeID"_s].Value().toInt(), 1);

    // What the set-up wrote is what the manager lists.
    const QString added = QString::fromUtf16(suite::AcctMgr::RegistryKey) + u"\\DBMS\\7"_s;
    registry::Write(added, u"FName"_s, u"DB7"_s);
    registry::Write(added, u"FVersion"_s, u"1"_s);
    registry::Write(added, u"FTypeID"_s, 7);
    // The manager was built before this write yet lists three systems, so the registry is read on
    // each call.
    EXPECT_EQ(manager.GetDBMSList()->RecordCount(), 3);
}

// A refusal reaches whoever registers or looks up a set (the carry's last step, the host) and is
// told in the interface's language, under the manager's own number and source.
TEST_F(AcctMgr, RefusalsAreToldInTheInterfacesLanguage)
{
    suite::AcctMgr manager;
    // A baseline set 001 for the duplicate cases.
    Registration().AddTo(manager);

    struct Case
    {
        const char* what;
        std::function<void(Registration&)> change;
        QString chs, cht, en;
    };
    // The expected texts also fix the order of the checks. A quote in the database name is
    // reported before the connection string's other catalog, and a negative type is reported
    // before the clash of number 001. The 81-character name is one past the 80 allowed.
    const Case cases[] = {
        {"empty number", [](Registration& r) { r.number = u"  "_s; }, u"账套号为空。"_s, u"帳套號為空。"_s,
         u"The account number is empty."_s},
        {"long name", [](Registration& r) { r.name = QString(81, u'甲'); }, u"账套名称超过80个字符。"_s,
         u"帳套名稱超過80個字元。"_s, u"The account-set name is longer than 80 characters."_s},
        {"empty version", [](Registration& r) { r.version.clear(); }, u"数据库版本为空。"_s, u"資料庫版本為空。"_s,
         u"The database version is empty."_s},
        {"quote in database name",
         [](Registration& r) {
             r.number = u"002"_s;
             r.dbName = u"O'Brien"_s;
         },
         u"数据库名“O'Brien”含有单引号。"_s, u"資料庫名「O'Brien」含有單引號。"_s,
         u"The database name \"O'Brien\" holds a quote."_s},
        {"negative type", [](Registration& r) { r.acctType = -1; }, u"账套类型-1不是有效的类型。"_s,
         u"帳套類型-1不是有效的類型。"_s, u"The account-set type -1 is not a valid type."_s},
        {"unknown database system", [](Registration& r) { r.dbmsType = 9; }, u"账套管理不认识数据库系统9。"_s,
         u"帳套管理不認識資料庫系統9。"_s, u"The database system 9 is not one the account-set manager knows."_s},
        {"no provider", [](Registration& r) { r.connectString = u"Data Source=SRV1;Initial Catalog=REZ20270101"_s; },
         u"连接字符串没有指明提供程序。"_s, u"連線字串沒有指明提供程式。"_s, u"The connection string names no provider."_s},
        {"another database", [](Registration& r) { r.dbName = u"OTHER"_s; },
         u"连接字符串打开的是数据库“REZ20270101”，而不是“OTHER”。"_s,
         u"連線字串開啟的是資料庫「REZ20270101」，而不是「OTHER」。"_s,
         u"The connection string opens the database \"REZ20270101\", not \"OTHER\"."_s},
        {"another server", [](Registration& r) { r.server = u"SRV2"_s; }, u"连接字符串指明的是服务器“SRV1”，而不是“SRV2”。"_s,
         u"連線字串指明的是伺服器「SRV1」，而不是「SRV2」。"_s,
         u"The connection string names the server \"SRV1\", not \"SRV2\"."_s},
        {"same number", [](Registration&) {}, u"账套号“001”已经登记。"_s, u"帳套號「001」已經登記。"_s,
         u"The account number \"001\" is registered already."_s},
        {"same database on the same server", [](Registration& r) { r.number = u"002"_s; },
         u"服务器“SRV1”上的数据库“REZ20270101”已经登记。"_s, u"伺服器「SRV1」上的資料庫「REZ20270101」已經登記。"_s,
         u"The database \"REZ20270101\" on the server \"SRV1\" is registered already."_s},
        {"same name on the same database",
         [](Registration& r) {
             // This differs from the baseline only in number and server, so the refusal is for the
             // same name on REZ20270101. Compare the accepted second set in the previous test,
             // which had another name.
             r.number = u"002"_s;
             r.server = u"SRV2"_s;
             r.connectString.replace(u"SRV1"_s, u"SRV2"_s);
         },
         u"数据库“REZ20270101”上已经登记了名为“演示公司2027”的账套。"_s,
         u"資料庫「REZ20270101」上已經登記了名為「演示公司2027」的帳套。"_s,
         u"An account set named \"演示公司2027\" is registered already on the database \"REZ20270101\"."_s},
    };
    // The pointer to member picks the column of expected texts for each language.
    const std::pair<QString, QString Case::*> languages[] = {
        {u"chs"_s, &Case::chs}, {u"cht"_s, &Case::cht}, {u"en"_s, &Case::en}};
    for (const auto& [language, text] : languages) {
        // The manager was built before any language was chosen, so refusals take their language at
        // the time they are raised.
        UseSuiteLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(language.toStdString() + ": " + c.what);
            Registration registration;
            c.change(registration);
            try {
                registration.AddTo(manager);
                ADD_FAILURE() << "registered";
            } catch (const vb::Error& error) {
                EXPECT_EQ(error.number(), suite::AcctMgr::ErrRegistrationRefused);
                // The source is the ProgId even though this instance was built directly.
                EXPECT_EQ(error.source(), u"ZoRazuzu.AcctMgr"_s);
                EXPECT_EQ(error.description(), c.*text);
            }
        }
    }
    // None of the 36 refused attempts (12 cases in 3 languages) added a set.
    EXPECT_EQ(CountAccounts(), 1);

    // The unknown id is quoted as it was passed.
    const std::pair<QString, QString> unknownId[] = {{u"chs"_s, u"没有以编号“7”登记的账套。"_s},
                                                     {u"cht"_s, u"沒有以編號「7」登記的帳套。"_s},
                                                     {u"en"_s, u"No account set is registered under the id \"7\"."_s}};
    for (const auto& [language, text] : unknownId) {
        UseSuiteLanguage(language);
        try {
            manager.GetSuperPropString(7);
            ADD_FAILURE() << language.toStdString() << ": no error";
        } catch (const vb::Error& error) {
            EXPECT_EQ(error.number(), suite::AcctMgr::ErrUnknownAccount);
            EXPECT_EQ(error.source(), u"ZoRazuzu.AcctMgr"_s);
            EXPECT_EQ(error.description(), text) << language.toStdString();
        }
    }
}
