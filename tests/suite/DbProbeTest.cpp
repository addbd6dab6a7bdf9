// The database-check component on sample account sets: a clean registered set passes, a
// set holding an unbalanced voucher does not, and a set it cannot find or open raises.
#include "suite/DbProbe.h"

#include "support/SuiteLanguage.h"
#include "com/Com.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "runtime/KeyDict.h"
#include "suite/AcctMgr.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::Login;
using testing_support::Password;

class DbProbe : public testing_support::EmbeddedServer
{
protected:
    // Makes the set and registers it with the account-set manager under its database name.
    static void MakeRegisteredSet(const QString& dbName, const fixtures::SampleOptions& options = {})
    {
        const fixtures::SampleSetInfo info =
            fixtures::SampleSet::Create(u"(local)"_s, Login, Password, dbName, 2026, 12, options);
        suite::AcctMgr().AddAccount(dbName, dbName, info.connectString, 0, 1, u"(local)"_s, Login, Password, dbName,
                                    info.version);
    }

    static bool Check(const QString& dbName)
    {
        auto dict = std::make_shared<KeyDict>();
        dict->SetItem(u"DbName"_s, dbName);
        return com::CreateObjectAs<suite::ICheckDB>(QString::fromUtf16(suite::CheckDB::ProgId))->StartCheck(dict);
    }
};

TEST_F(DbProbe, PassesABalancedSetAndStopsOneWithAnUnbalancedVoucher)
{
    MakeRegisteredSet(u"CLEANSET"_s);
    fixtures::SampleOptions planted;
    planted.unbalancedVoucher = true;
    MakeRegisteredSet(u"FAULTSET"_s, planted);

    EXPECT_TRUE(Check(u"CLEANSET"_s));
    EXPECT_TRUE(Check(u"cleanset"_s)) << "database names compare without regard to case";
    EXPECT_FALSE(Check(u"FAULTSET"_s));
}

TEST_F(DbProbe, RaisesForASetItCannotFindOrOpen)
{
    testing_support::UseSuiteLanguage(u"chs"_s);
    try {
        Check(u"NOSUCHSET"_s);
        FAIL() << "an unregistered set must raise";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), suite::AcctMgr::ErrUnknownAccount);
        EXPECT_EQ(e.description(), u"没有以数据库“NOSUCHSET”登记的账套。"_s);
    }

    MakeRegisteredSet(u"GONESET"_s);
    Connect(u"master"_s)->Execute(u"drop database GONESET"_s);
    EXPECT_THROW(Check(u"GONESET"_s), vb::Error);
}

} // namespace
