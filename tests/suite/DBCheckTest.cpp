// The database check asked before a carry-forward, on sample account sets: True for a clean
// set, False for one holding an unbalanced voucher, Null for a database without vouchers,
// and an error for a connection string that does not open.
#include "suite/DBCheck.h"

#include "com/Com.h"
#include "fixtures/SampleSet.h"
#include "support/EmbeddedServer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::Login;
using testing_support::Password;

class DBCheckTest : public testing_support::EmbeddedServer
{
protected:
    static vb::Variant Check(const QString& dbName)
    {
        return com::CreateObjectAs<suite::IDBCheck>(QString::fromUtf16(suite::DBCheck::ProgId))
            ->Check(fixtures::SampleSet::ConnectString(u"(local)"_s, Login, Password, dbName));
    }
};

TEST_F(DBCheckTest, AnswersFromTheSetsVouchers)
{
    fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"CLEANSET"_s, 2026, 12);
    fixtures::SampleOptions planted;
    planted.unbalancedVoucher = true;
    fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"FAULTSET"_s, 2026, 12, planted);
    Connect(u"master"_s)->Execute(u"create database NOTASET"_s);

    EXPECT_EQ(Check(u"CLEANSET"_s), vb::Variant(true));
    EXPECT_EQ(Check(u"FAULTSET"_s), vb::Variant(false));
    EXPECT_TRUE(vb::IsNull(Check(u"NOTASET"_s)));
    EXPECT_THROW(Check(u"NOSUCHSET"_s), vb::Error);
}

} // namespace
