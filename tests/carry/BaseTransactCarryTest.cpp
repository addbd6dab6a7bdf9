// The balance and period carry on sample account sets: the new period opens on the old
// closing balances, in balance, with the year-to-date columns carried within a year only;
// subsystems move to the new period; the carry-forward marks; and the failures, which
// leave the new set as it was where the step runs in a transaction.
#include "BaseTransactCarryTest.h"

#include "runtime/KeyDict.h"
#include "shared/mdlLanguage.h"

using namespace Qt::StringLiterals;
using namespace carry_test;

namespace {

// Rows of the new period whose key has no row in the old one, or whose carried columns
// differ from what the old row gives; 0 when the carry is right.
qint64 WrongBalanceRows(const QString& table, const QString& expectations, int oldYear, int oldPeriod)
{
    // Left-joins each new-period row to the old-period row with the same account, detail and
    // currency, and counts new rows with no old partner or failing the expectation SQL spliced
    // into not(...); it cannot see old rows missing from the new period, which the row counts
    // compared in the tests cover. The new year and period come from BaseTransact's globals.
    return ConnectNew()
        ->Execute(u"select count(*) from " + table + u" n left join " + table
                  + u" o on o.FAccountID = n.FAccountID and o.FDetailID = n.FDetailID and o.FCurrencyID = n.FCurrencyID"
                    u" and o.FYear = "
                  + QString::number(oldYear) + u" and o.FPeriod = " + QString::number(oldPeriod) + u" where n.FYear = "
                  + QString::number(BaseTransact::g_lngNewYear) + u" and n.FPeriod = "
                  + QString::number(BaseTransact::g_lngNewPeriod) + u" and (o.FAccountID is null or not (" + expectations + u"))")
        ->Fields()
        .Item(0)
        .Value()
        .toLongLong();
}

// Row count of one table for one year and period.
qint64 Count(const QString& table, int year, int period)
{
    return ValueOf(u"select count(*) from " + table + u" where FYear = " + QString::number(year) + u" and FPeriod = "
                   + QString::number(period))
        .toLongLong();
}

} // namespace

TEST_F(NewAccountSet, YearEndCarryOpensTheNewYearOnTheOldClosingBalances)
{
    // A set standing at 2009/12, carried to 2010/1: a year-end carry.
    MakeSet(2009, 12);
    SetNewPeriod(2010, 1);
    QString failure;
    ASSERT_TRUE(BaseTransact::CarryBalances(NewDB, failure)) << failure.toStdString();

    // Every table has rows in the new period, as many as in the old one; together with the join
    // checks below this makes the carry one row for one row.
    for (const QString& table : {u"t_Balance"_s, u"t_QuantityBalance"_s, u"t_ProfitAndLoss"_s}) {
        EXPECT_GT(Count(table, 2010, 1), 0) << table.toStdString();
        EXPECT_EQ(Count(table, 2010, 1), Count(table, 2009, 12)) << table.toStdString();
    }
    // At a new year begin and end balances equal the old closing balance, and both the period
    // movements and the year-to-date columns start from zero.
    EXPECT_EQ(WrongBalanceRows(u"t_Balance"_s,
                               u"n.FBeginBalance = o.FEndBalance and n.FEndBalance = o.FEndBalance"
                               u" and n.FBeginBalanceFor = o.FEndBalanceFor and n.FEndBalanceFor = o.FEndBalanceFor"
                               u" and n.FDebit = 0 and n.FCredit = 0 and n.FDebitFor = 0 and n.FCreditFor = 0"
                               u" and n.FYtdDebit = 0 and n.FYtdCredit = 0 and n.FYtdDebitFor = 0 and n.FYtdCreditFor = 0"_s,
                               2009, 12),
              0);
    EXPECT_EQ(WrongBalanceRows(u"t_QuantityBalance"_s,
                               u"n.FBeginQty = o.FEndQty and n.FEndQty = o.FEndQty and n.FDebitQty = 0 and n.FCreditQty = 0"
                               u" and n.FYtdDebitQty = 0 and n.FYtdCreditQty = 0"_s,
                               2009, 12),
              0);
    // Profit and loss starts the new year at zero in every amount column.
    EXPECT_EQ(WrongBalanceRows(u"t_ProfitAndLoss"_s,
                               u"n.FAmount = 0 and n.FAmountFor = 0 and n.FYtdAmount = 0 and n.FYtdAmountFor = 0"_s, 2009, 12),
              0);
    // The books open in balance.
    EXPECT_EQ(ValueOf(u"select sum(FBeginBalance) from t_Balance where FYear = 2010 and FPeriod = 1"_s).toDouble(), 0.0);
    // The non-zero sum of absolute values shows the zero total above comes from balances that
    // offset, not from empty or all-zero rows.
    EXPECT_NE(ValueOf(u"select sum(abs(FBeginBalance)) from t_Balance where FYear = 2010 and FPeriod = 1"_s).toDouble(), 0.0);

    // The set's current year and period in the GL profile move to 2010 and 1.
    EXPECT_EQ(ValueOf(u"select FValue from t_SystemProfile where FCategory = 'GL' and FKey = 'CurrentYear'"_s), u"2010"_s);
    EXPECT_EQ(ValueOf(u"select FValue from t_SystemProfile where FCategory = 'GL' and FKey = 'CurrentPeriod'"_s), u"1"_s);
}

TEST_F(NewAccountSet, MidYearCarryKeepsTheYearToDate)
{
    // 2009/6 to 2009/7 stays within one year, so the year-to-date columns must be carried, not
    // reset.
    MakeSet(2009, 6);
    SetNewPeriod(2009, 7);
    QString failure;
    ASSERT_TRUE(BaseTransact::CarryBalances(NewDB, failure)) << failure.toStdString();

    // At least one carried row has a non-zero year-to-date debit, so the equality checks below
    // cannot pass on zeros alone.
    EXPECT_GT(ValueOf(u"select count(*) from t_Balance where FYear = 2009 and FPeriod = 7 and FYtdDebit <> 0"_s).toInt(), 0);
    EXPECT_EQ(WrongBalanceRows(u"t_Balance"_s,
                               u"n.FBeginBalance = o.FEndBalance and n.FDebit = 0 and n.FCredit = 0"
                               u" and n.FYtdDebit = o.FYtdDebit and n.FYtdCredit = o.FYtdCredit"
                               u" and n.FYtdDebitFor = o.FYtdDebitFor and n.FYtdCreditFor = o.FYtdCreditFor"_s,
                               2009, 6),
              0);
    EXPECT_EQ(WrongBalanceRows(u"t_QuantityBalance"_s, u"n.FYtdDebitQty = o.FYtdDebitQty and n.FYtdCreditQty = o.FYtdCreditQty"_s,
                               2009, 6),
              0);
    // The period amount restarts at zero while its year-to-date carries over.
    EXPECT_EQ(WrongBalanceRows(u"t_ProfitAndLoss"_s,
                               u"n.FAmount = 0 and n.FYtdAmount = o.FYtdAmount and n.FYtdAmountFor = o.FYtdAmountFor"_s, 2009, 6),
              0);
}

TEST_F(NewAccountSet, FailedBalanceCarryLeavesTheSetAsItWas)
{
    MakeSet(2009, 12);
    SetNewPeriod(2010, 1);
    // The third insert fails, after the first two ran.
    ConnectNew()->Execute(u"drop table t_ProfitAndLoss"_s);
    QString failure;
    // With t_ProfitAndLoss dropped, the third insert fails after the first two have run.
    EXPECT_FALSE(BaseTransact::CarryBalances(NewDB, failure));
    // The failure text starts with the carry's heading, CRLF and description label, and the
    // server's message names the missing table.
    EXPECT_TRUE(failure.startsWith(u"结转数据失败！\r\n错误描述:"_s)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(u"t_ProfitAndLoss"_s, Qt::CaseInsensitive)) << failure.toStdString();
    // The two inserts that ran were undone and the current year kept: the carry runs as one
    // transaction.
    EXPECT_EQ(Count(u"t_Balance"_s, 2010, 1), 0);
    EXPECT_EQ(Count(u"t_QuantityBalance"_s, 2010, 1), 0);
    EXPECT_EQ(ValueOf(u"select FValue from t_SystemProfile where FCategory = 'GL' and FKey = 'CurrentYear'"_s), u"2009"_s);

    failure.clear();
    // A database not on the server fails with the same heading.
    EXPECT_FALSE(BaseTransact::CarryBalances(u"REZ19990101000000"_s, failure));
    EXPECT_TRUE(failure.startsWith(u"结转数据失败！\r\n错误描述:"_s)) << failure.toStdString();
}

TEST_F(NewAccountSet, SubsystemsOpenTheNewPeriodAndTheMarksSayWhere)
{
    MakeSet(2009, 12);
    // The subsystem numbers are taken before the carry, to compare with those at the new period
    // after it.
    const QStringList subsystems = Column(u"select distinct Fnumber from t_SubSys order by Fnumber"_s);
    SetNewPeriod(2010, 1);
    QString failure;
    ASSERT_TRUE(BaseTransact::SetNewAccountInfo(NewDB, failure)) << failure.toStdString();

    // Every subsystem opens at 2010/1 and is not checked out, and none is left at any other
    // period.
    EXPECT_EQ(Column(u"select Fnumber from t_SubSys where Fyear = 2010 and Fperiod = 1 and Fcheckout = 0 order by Fnumber"_s),
              subsystems);
    EXPECT_EQ(ValueOf(u"select count(*) from t_SubSys where Fyear <> 2010 or Fperiod <> 1"_s).toInt(), 0);
    // The GL marks: init not closed, start year and start period set to the new period.
    EXPECT_EQ(Column(u"select FKey + '=' + FValue from t_SystemProfile where FCategory = 'GL'"
                     u" and FKey in ('InitClosed', 'StartYear', 'StartPeriod') order by FKey"_s),
              (QStringList{u"InitClosed=0"_s, u"StartPeriod=1"_s, u"StartYear=2010"_s}));

    // Only the new year and period are given to the mark step.
    KeyDict transact;
    transact.SetItem(u"NewYear"_s, 2010);
    transact.SetItem(u"NewPeriod"_s, 1);
    ASSERT_TRUE(BaseTransact::EditNewDataBaseIncludeFin(NewDB, failure, transact)) << failure.toStdString();
    // Four marks under the Ambervale category, each with the same description; the date 2010-01-01
    // comes from the calendar for 2010/1.
    EXPECT_EQ(Column(u"select FKey + '=' + FValue + '/' + FDescription from t_SystemProfile"
                     u" where FCategory = 'Ambervale' order by FKey"_s),
              (QStringList{u"Date=2010-01-01/For Amber Vale Ulvan"_s, u"Period=1/For Amber Vale Ulvan"_s,
                           u"Year=2010/For Amber Vale Ulvan"_s, u"YearPeriod=2010-01/For Amber Vale Ulvan"_s}));
}

TEST_F(NewAccountSet, ASubsystemPastTheNewPeriodRefusesTheCarry)
{
    MakeSet(2009, 12);
    // The new period 2009/11 lies before the period the set's subsystems stand at.
    SetNewPeriod(2009, 11);
    QString failure;
    EXPECT_FALSE(BaseTransact::SetNewAccountInfo(NewDB, failure));
    const QStringList names = Column(u"select distinct FName from t_SubSys"_s);
    const QString tail = u"的当前业务期间大于结转账套会计期间,不能结转新账套,请检查。"_s;
    // The refusal is a subsystem's name followed by a fixed tail; chopping the tail off must leave
    // one of the set's subsystem names.
    ASSERT_TRUE(failure.endsWith(tail)) << failure.toStdString();
    EXPECT_TRUE(names.contains(failure.chopped(tail.size()))) << failure.toStdString();
    // Nothing moved.
    EXPECT_EQ(ValueOf(u"select count(*) from t_SubSys where Fyear = 2009 and Fperiod = 11"_s).toInt(),
              Column(u"select distinct Fnumber from t_SubSys"_s).size());
}

// The refusal's edge: a subsystem may stand at the new period, not one period past it.
TEST_F(NewAccountSet, ASubsystemExactlyAtTheNewPeriodGoesAheadAndOnePastItRefuses)
{
    struct Case
    {
        const char* name;
        int year;
        int period;
        bool goesAhead;
    };
    // The new period is 2010/3; logistics (IC) at 2010/2 or 2010/3 goes ahead, while 2010/4, and
    // 2011/1 despite its lower period number, are past it, since the year is compared first.
    const Case cases[] = {
        {"one period before it", 2010, 2, true},
        {"exactly at it", 2010, 3, true},
        {"one period past it in the same year", 2010, 4, false},
        {"an earlier period of the next year", 2011, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly made set.
        MakeSet(2009, 12);
        // Every subsystem open before the new period 2010/3, logistics where the case says.
        ConnectNew()->Execute(u"update t_SubSys set Fyear = 2010, Fperiod = 1 where Fcheckout = 0"_s);
        ConnectNew()->Execute(
            u"update t_SubSys set Fyear = %1, Fperiod = %2 where Fcheckout = 0 and Fnumber = 'IC'"_s.arg(c.year).arg(c.period));
        SetNewPeriod(2010, 3);
        QString failure;
        EXPECT_EQ(BaseTransact::SetNewAccountInfo(NewDB, failure), c.goesAhead) << failure.toStdString();
        if (!c.goesAhead) {
            // The refusal names the IC subsystem by its shown name.
            EXPECT_EQ(failure, u"物流的当前业务期间大于结转账套会计期间,不能结转新账套,请检查。"_s);
        }
        // The new set is dropped so that the next case can make it again.
        Connect(u"master"_s)->Execute(u"drop database "_s + NewDB);
    }
}

TEST_F(NewAccountSet, MarksNeedTheNewPeriodInTheCalendar)
{
    MakeSet(2009, 12);
    // A mark left by an earlier carry, to show that a failed step keeps it.
    ConnectNew()->Execute(u"insert into t_SystemProfile (FCategory, FKey, FValue, FDescription)"
                          u" values ('Ambervale', 'Year', '2009', 'earlier carry')"_s);
    KeyDict transact;
    // 2030/1 has no entry in the set's calendar, so no carry date can be found.
    transact.SetItem(u"NewYear"_s, 2030);
    transact.SetItem(u"NewPeriod"_s, 1);
    QString failure;
    EXPECT_FALSE(BaseTransact::EditNewDataBaseIncludeFin(NewDB, failure, transact));
    // The failure gives the carry heading with the date lookup as its description.
    EXPECT_EQ(failure, u"结转数据失败！\r\n错误描述:取结转日期失败"_s);
    // The earlier mark is the only one under the category and is unchanged.
    EXPECT_EQ(Column(u"select FValue from t_SystemProfile where FCategory = 'Ambervale'"_s), QStringList{u"2009"_s});
}
