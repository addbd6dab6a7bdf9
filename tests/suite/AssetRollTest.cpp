// The fixed-asset module on sample account sets of the embedded server: its two questions
// before the data check, its carry of the cards into the new period, and its refusals of a
// module out of step with the ledger or with its depreciation undone, which change nothing.
#include "suite/AssetRoll.h"

#include "com/Com.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "runtime/KeyDict.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::Login;
using testing_support::Password;

// The embedded server supplies Connect and Scalar. Each test creates the FASET sample set it works
// on.
class AssetRoll : public testing_support::EmbeddedServer
{
protected:
    // Creates FASET at 2026 period 12 on the local server and returns its connection string. The
    // options plant the faults that a case needs.
    QString MakeSet(const fixtures::SampleOptions& options = {})
    {
        return fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"FASET"_s, 2026, 12, options).connectString;
    }

    // The record the carry reads: credentials and server for the target, and 2027 period 1, the
    // period after the set's 2026.12.
    static KeyDict Transact()
    {
        KeyDict record;
        record.SetItem(u"ObjUid"_s, Login);
        record.SetItem(u"ObjPassword"_s, Password);
        record.SetItem(u"Objdbserver"_s, u"(local)"_s);
        record.SetItem(u"NewYear"_s, 2027);
        record.SetItem(u"NewPeriod"_s, 1);
        return record;
    }

    static std::shared_ptr<suite::IChangeDB> Component()
    {
        return com::CreateObjectAs<suite::IChangeDB>(QString::fromUtf16(suite::ChangeDB::ProgId));
    }

    // The language is fixed to chs, so every failure text checked here is the Chinese one. The
    // record is taken by value, so a caller's copy is never changed.
    static bool Turn(KeyDict record, QString& failureText, QString database = u"FASET"_s)
    {
        QString language = u"chs"_s;
        return Component()->FATurnToNewDB(record, database, failureText, language);
    }

    static QVariant Value(const QString& query) { return Scalar(Connect(u"FASET"_s), query); }
    // Joins year and period as "year.period", for example "2026.12" before the carry and "2027.1"
    // after it.
    static QString AssetPeriod()
    {
        return Value(u"select FValue from t_SystemProfile where FCategory = 'FA' and FKey = 'CurrentYear'"_s).toString() + u"."_s
               + Value(u"select FValue from t_SystemProfile where FCategory = 'FA' and FKey = 'CurrentPeriod'"_s).toString();
    }
};

TEST_F(AssetRoll, AnswersTheWizardsQuestionsFromTheSetsCardsAndVouchers)
{
    struct Case
    {
        const char* name;
        // The first two flags plant faults in the sample set. The last two are the answers the two
        // checks must give.
        bool deprNotDone;
        bool unposted;
        bool deprDone;
        bool allPosted;
    };
    const Case cases[] = {
        {"ready", false, false, true, true},
        {"depreciation missing", true, false, false, true},
        {"voucher unposted", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::SampleOptions options;
        options.depreciationNotDone = c.deprNotDone;
        options.unpostedVoucher = c.unposted;
        QString connectString = MakeSet(options);
        EXPECT_EQ(Component()->CheckIsDeprMain(connectString), c.deprDone);
        // This check answers true when every voucher is posted, as the "voucher unposted" case
        // expects false.
        EXPECT_EQ(Component()->CheckIsHasNotPostVoucherMain(connectString), c.allPosted);
        // The database is dropped so the next case can create FASET again under the same name.
        Connect(u"master"_s)->Execute(u"drop database FASET"_s);
    }
}

TEST_F(AssetRoll, CarriesTheCardsInUseIntoTheNewPeriodAtTheOldClosing)
{
    MakeSet();
    Connect(u"FASET"_s)->Execute(u"update t_FACard set FDisposed = 1 where FAssetID = 2"_s);
    QString failureText;
    ASSERT_TRUE(Turn(Transact(), failureText)) << failureText.toStdString();
    EXPECT_TRUE(failureText.isEmpty());

    EXPECT_EQ(AssetPeriod(), u"2027.1"_s);
    EXPECT_EQ(Value(u"select count(*) from t_FABalance where FYear = 2027 and FPeriod = 1"_s).toInt(), 4);
    EXPECT_EQ(Value(u"select count(*) from t_FABalance where FYear = 2027 and FAssetID = 2"_s).toInt(), 0);
    // Opening accumulated depreciation is the old closing; the new period has none yet.
    EXPECT_EQ(Value(u"select count(*) from t_FABalance n inner join t_FABalance o on o.FAssetID = n.FAssetID"
                    " and o.FYear = 2026 and o.FPeriod = 12 where n.FYear = 2027 and n.FPeriod = 1"
                    " and (n.FAccumDepr <> o.FAccumDepr or n.FOrgValue <> o.FOrgValue or n.FDepr <> 0)"_s)
                  .toInt(),
              0);
}

TEST_F(AssetRoll, RefusesAModuleOutOfStepAndChangesNothing)
{
    struct Case
    {
        const char* name;
        bool outOfStep;
        bool deprNotDone;
        const char* text;
    };
    const Case cases[] = {
        {"a period behind the ledger", true, false, "固定资产当前期间2026.11与总账当前期间2026.12不一致，不能结转。"},
        {"depreciation not done", false, true, "固定资产本期还未完成折旧计提工作，不能结转。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::SampleOptions options;
        options.fixedAssetsOutOfStep = c.outOfStep;
        options.depreciationNotDone = c.deprNotDone;
        MakeSet(options);
        const QString before = AssetPeriod();
        // The preset text shows that a refusal replaces failureText rather than appending to it.
        QString failureText = u"earlier"_s;
        EXPECT_FALSE(Turn(Transact(), failureText));
        EXPECT_EQ(failureText, QString::fromUtf8(c.text));
        EXPECT_EQ(AssetPeriod(), before);
        // No 2027 balance rows and an unchanged period show that the refusal wrote nothing.
        EXPECT_EQ(Value(u"select count(*) from t_FABalance where FYear = 2027"_s).toInt(), 0);
        Connect(u"master"_s)->Execute(u"drop database FASET"_s);
    }
}

TEST_F(AssetRoll, ReportsADatabaseItCannotOpenAndABadNewPeriod)
{
    QString failureText;
    EXPECT_FALSE(Turn(Transact(), failureText, u"NOSUCHDB"_s));
    // An unopenable database gives a fixed prefix followed by the error's description.
    EXPECT_TRUE(failureText.startsWith(u"固定资产结转新账套数据失败！错误描述:"_s)) << failureText.toStdString();

    MakeSet();
    KeyDict record = Transact();
    // A period that is not a number is refused, and at 447 the set's period stays 2026.12.
    record.SetItem(u"NewPeriod"_s, u"x"_s);
    EXPECT_FALSE(Turn(record, failureText));
    EXPECT_TRUE(failureText.contains(u"期间“x”不是有效的会计期间。"_s)) << failureText.toStdString();
    EXPECT_EQ(AssetPeriod(), u"2026.12"_s);
}

} // namespace
