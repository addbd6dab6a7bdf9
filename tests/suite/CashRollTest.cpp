// The cash-management module on sample account sets of the embedded server: its carry
// replaces the old periods' journal by one opening entry per account holding exactly the
// account's balance, and its refusals change nothing.
#include "suite/CashRoll.h"

#include "com/Com.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "runtime/KeyDict.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::Login;
using testing_support::Password;

class CashRoll : public testing_support::EmbeddedServer
{
protected:
    static void MakeSet(const fixtures::SampleOptions& options = {})
    {
        fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"CNSET"_s, 2026, 12, options);
    }

    static bool Turn(QString& failureText, const QString& initDone = u"1"_s)
    {
        Connect(u"CNSET"_s)
            ->Execute(u"update t_SystemProfile set FValue = '"_s + initDone
                      + u"' where FCategory = 'CN' and FKey = 'CN_INIT_DONE'"_s);
        KeyDict record;
        record.SetItem(u"ObjUid"_s, Login);
        record.SetItem(u"ObjPassword"_s, Password);
        record.SetItem(u"Objdbserver"_s, u"(local)"_s);
        record.SetItem(u"NewYear"_s, 2027);
        record.SetItem(u"NewPeriod"_s, 1);
        QString database = u"CNSET"_s;
        return com::CreateObjectAs<suite::IToNewDB>(QString::fromUtf16(suite::ClsToNewDB::ProgId))
            ->CnTurnToNewDB(record, database, failureText);
    }

    // Each account's balance in cents.
    static QMap<int, qint64> Balances()
    {
        QMap<int, qint64> balances;
        const auto rows =
            Connect(u"CNSET"_s)
                ->Execute(u"select FCashAccountID, sum(FDebit) - sum(FCredit) from t_CN_Journal group by FCashAccountID"_s);
        for (; !rows->Eof(); rows->MoveNext())
            balances.insert(rows->Fields().Item(0).Value().toInt(), qRound64(rows->Fields().Item(1).Value().toDouble() * 100));
        return balances;
    }

    static QVariant Value(const QString& query) { return Scalar(Connect(u"CNSET"_s), query); }
};

TEST_F(CashRoll, OpensEachAccountAtItsBalanceInPlaceOfTheOldJournal)
{
    MakeSet();
    const QMap<int, qint64> before = Balances();
    ASSERT_FALSE(before.isEmpty());
    QString failureText;
    ASSERT_TRUE(Turn(failureText)) << failureText.toStdString();

    EXPECT_EQ(Balances(), before);
    EXPECT_EQ(Value(u"select count(*) from t_CN_Journal where FYear * 100 + FPeriod < 202701"_s).toInt(), 0);
    qsizetype nonZero = 0;
    for (qint64 cents : before)
        nonZero += cents != 0;
    EXPECT_EQ(Value(u"select count(*) from t_CN_Journal where FExplanation = '期初余额' and FYear = 2027"
                    " and FPeriod = 1 and FDate = '2027-01-01'"_s)
                  .toInt(),
              nonZero);
    EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_YEAR'"_s).toString(),
              u"2027"_s);
    EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_PERIOD'"_s).toString(),
              u"1"_s);
}

TEST_F(CashRoll, RefusesAModuleOutOfStepOrNotInitialisedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        bool outOfStep;
        const char* initDone;
        const char* text;
    };
    const Case cases[] = {
        {"a period behind the ledger", true, "1", "现金管理当前期间2026.11与总账当前期间2026.12不一致，不能结转。"},
        {"initialisation open", false, "0", "现金管理系统还没有结束初始化，不能结转。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::SampleOptions options;
        options.cashOutOfStep = c.outOfStep;
        MakeSet(options);
        const qint64 rows = Value(u"select count(*) from t_CN_Journal"_s).toLongLong();
        QString failureText;
        EXPECT_FALSE(Turn(failureText, QString::fromLatin1(c.initDone)));
        EXPECT_EQ(failureText, QString::fromUtf8(c.text));
        EXPECT_EQ(Value(u"select count(*) from t_CN_Journal"_s).toLongLong(), rows);
        EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_YEAR'"_s).toString(),
                  u"2026"_s);
        Connect(u"master"_s)->Execute(u"drop database CNSET"_s);
    }
}

} // namespace
