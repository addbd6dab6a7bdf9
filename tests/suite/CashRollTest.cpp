// The cash-management module on sample account sets of the embedded server: its carry
// replaces the old periods' journal by one opening entry per account holding exactly the
// account's balance, and its refusals change nothing.
#include "suite/CashRoll.h"

#include "com/Com.h"
#include "support/EmbeddedServer.h"
#include "fixtures/SampleSet.h"
#include "runtime/KeyDict.h"
#include "vb/vb.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::Login;
using testing_support::Password;

// The embedded server supplies Connect and Scalar. Each test creates the CNSET sample set before
// calling Turn.
class CashRoll : public testing_support::EmbeddedServer
{
protected:
    static void MakeSet(const fixtures::SampleOptions& options = {})
    {
        fixtures::SampleSet::Create(u"(local)"_s, Login, Password, u"CNSET"_s, 2026, 12, options);
    }

    // Writes CN_INIT_DONE into the set before building the record, so a case can leave
    // initialisation open with "0". The default "1" marks it finished. The set must already exist.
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

    // Each account's balance, exactly.
    static QMap<int, QString> Balances()
    {
        // Debit minus credit per account, turned into text through vb::CStr. The maps are then
        // compared as text rather than as doubles.
        QMap<int, QString> balances;
        const auto rows =
            Connect(u"CNSET"_s)
                ->Execute(u"select FCashAccountID, sum(FDebit) - sum(FCredit) from t_CN_Journal group by FCashAccountID"_s);
        for (; !rows->Eof(); rows->MoveNext())
            balances.insert(rows->Fields().Item(0).Value().toInt(), vb::CStr(rows->Fields().Item(1).Value()));
        return balances;
    }

    static QVariant Value(const QString& query) { return Scalar(Connect(u"CNSET"_s), query); }
};

TEST_F(CashRoll, OpensEachAccountAtItsBalanceInPlaceOfTheOldJournal)
{
    MakeSet();
    const QMap<int, QString> before = Balances();
    ASSERT_FALSE(before.isEmpty());
    QString failureText;
    ASSERT_TRUE(Turn(failureText)) << failureText.toStdString();

    EXPECT_EQ(Balances(), before);
    // FYear * 100 + FPeriod folds the period into one number, for example 2026.12 into 202612,
    // which is below 202701. So no row of an old period may remain.
    EXPECT_EQ(Value(u"select count(*) from t_CN_Journal where FYear * 100 + FPeriod < 202701"_s).toInt(), 0);
    qsizetype nonZero = 0;
    // Only accounts whose balance is not "0" are expected to get an opening entry.
    for (const QString& balance : before)
        nonZero += balance != u"0";
    EXPECT_EQ(Value(u"select count(*) from t_CN_Journal where FExplanation = '期初余额' and FYear = 2027"
                    " and FPeriod = 1 and FDate = '2027-01-01'"_s)
                  .toInt(),
              nonZero);
    EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_YEAR'"_s).toString(),
              u"2027"_s);
    EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_PERIOD'"_s).toString(),
              u"1"_s);
}

// Balances beyond the digits a Double keeps open the new year to the cent, on either side.
TEST_F(CashRoll, CarriesBalancesBeyondADoublesDigitsToTheCent)
{
    MakeSet();
    // Adds a debit of about 1.2e17 to the lowest account and a credit of about 9.9e17 to the
    // highest, under new journal ids above the current maximum. Both amounts have more significant
    // digits than a Double keeps.
    Connect(u"CNSET"_s)
        ->Execute(u"declare @id int, @first int, @last int\n"
                  "select @id = max(FJournalID), @first = min(FCashAccountID), @last = max(FCashAccountID) from t_CN_Journal\n"
                  "insert t_CN_Journal (FJournalID, FCashAccountID, FYear, FPeriod, FDate, FDebit, FCredit)"
                  " values (@id + 1, @first, 2026, 12, '2026-12-15', 123456789012345678.91, 0)\n"
                  "insert t_CN_Journal (FJournalID, FCashAccountID, FYear, FPeriod, FDate, FDebit, FCredit)"
                  " values (@id + 2, @last, 2026, 12, '2026-12-15', 0, 987654321098765432.17)"_s);
    const QMap<int, QString> before = Balances();
    // Two or more accounts mean that the debit and the credit land on different accounts.
    ASSERT_GE(before.size(), 2);
    QString failureText;
    ASSERT_TRUE(Turn(failureText)) << failureText.toStdString();
    EXPECT_EQ(Balances(), before);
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
        // The row count taken before the carry proves afterwards that the journal was left
        // untouched.
        const qint64 rows = Value(u"select count(*) from t_CN_Journal"_s).toLongLong();
        QString failureText;
        EXPECT_FALSE(Turn(failureText, QString::fromLatin1(c.initDone)));
        EXPECT_EQ(failureText, QString::fromUtf8(c.text));
        EXPECT_EQ(Value(u"select count(*) from t_CN_Journal"_s).toLongLong(), rows);
        // The module's year stays 2026, so the refusal moved no period.
        EXPECT_EQ(Value(u"select FValue from t_SystemProfile where FCategory = 'CN' and FKey = 'CN_CURRENT_YEAR'"_s).toString(),
                  u"2026"_s);
        Connect(u"master"_s)->Execute(u"drop database CNSET"_s);
    }
}

} // namespace
