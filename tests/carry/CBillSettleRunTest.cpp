// The settlement run as the batches it sends: types settled after what they refer to and
// once each, head tables' triggers switched off in the first batch of their table and on
// again once at the end, the types that are never settled, and where each failure stops
// the run with which error.
#include "CBillSettleConfig.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace billsettle_test;

namespace {

const QString CycleText = u"单据关联关系存循环引用，请重新设定单据间的关联关系！"_s;
const QString DropBatch = u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillSettle')\r\n"
                          "\tdrop table T_BillSettle\r\n"
                          "if exists (select 1 from sysobjects where xtype='U' and name ='T_BillDepend')\r\n"
                          "\tdrop table T_BillDepend"_s;

TypeRow Head(int type, const QString& table, int isSettle = 1)
{
    return {type, isSettle, "", table, "", "FInterID", "", "", "FDate", 0};
}

DependRow RefersTo(int type, int dependType, const QString& column)
{
    return {type, 0, dependType, 1, "", column, ""};
}

// The head table each batch deletes from, in order; "" for a batch that deletes no bills.
QStringList Deleted(const QStringList& batches)
{
    static const QRegularExpression deleteFrom(u"delete a from (\\w+)"_s);
    QStringList tables;
    for (const QString& batch : batches)
        tables << deleteFrom.match(batch).captured(1);
    return tables;
}

vb::Error SettleFailure(ScriptedSet& set)
{
    try {
        set.Settle();
    } catch (const vb::Error& error) {
        return error;
    }
    ADD_FAILURE() << "the settlement did not fail";
    return vb::Error();
}

TEST(BillSettleRun, DiamondSettlesEachTypeOnceAfterWhatItRefersTo)
{
    Config config;
    config.types = {Head(1, u"HA"_s), Head(2, u"HB"_s), Head(3, u"HC"_s), Head(4, u"HD"_s)};
    config.depends = {RefersTo(1, 2, u"FBID"_s), RefersTo(1, 3, u"FCID"_s), RefersTo(2, 4, u"FDID"_s), RefersTo(3, 4, u"FDID"_s)};
    ScriptedSet set(config);
    const QStringList sent = set.Settle();

    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(Deleted(sent.mid(0, 4)), (QStringList{u"HD"_s, u"HB"_s, u"HC"_s, u"HA"_s}));
    // A type without lines: its orphan-line item is empty, so the batch ends with a line break.
    EXPECT_EQ(sent[0], u"alter table HD disable trigger all\r\n\r\ndelete a from HD as a  where a.FDate<'2027-01-01'\r\n"_s);
    EXPECT_EQ(sent[1], u"alter table HB disable trigger all\r\n\r\nupdate t set t.FDID= 0 from HB as t where FDID>0 and "
                       "not exists (select 1 from HD where  t.FDID=FInterID)\r\ndelete a from HB as a  where "
                       "a.FDate<'2027-01-01' and  a.FDID=0\r\n"_s);
    EXPECT_EQ(sent[4], u"\r\nalter table HD enable trigger all\r\nalter table HB enable trigger all\r\n"
                       "alter table HC enable trigger all\r\nalter table HA enable trigger all"_s);
    EXPECT_EQ(sent[5], DropBatch);
}

TEST(BillSettleRun, SharedHeadTablesAndTypesLeftOut)
{
    Config config;
    config.types = {
        {1, 1, "FTranType", "ICStockBill", "ICStockBillEntry", "FInterID", "FInterID", "", "FDate", 0},
        {21, 1, "FTranType", "icstockbill", "ICStockBillEntry", "FInterID", "FInterID", "", "FDate", 0},
        Head(75, u"ICPurchase"_s),
        Head(76, u"ICPurchase"_s),
        Head(80, u"ICSale"_s),
        Head(86, u"ICSale"_s),
        Head(9, u"HN"_s, 0),
        Head(11, u"HK"_s),
    };
    config.depends = {RefersTo(75, 1, u"FSourceInterID"_s), RefersTo(11, 9, u"FNID"_s)};
    ScriptedSet set(config);
    const QStringList sent = set.Settle();

    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(Deleted(sent.mid(0, 3)), (QStringList{u"ICStockBill"_s, u"icstockbill"_s, u"HK"_s}));
    EXPECT_TRUE(sent[0].startsWith(u"alter table ICStockBill disable trigger all\r\n"_s));
    EXPECT_FALSE(sent[1].contains(u"trigger"_s));
    // A type not settled still has its links cleared and tested by the types referring to it.
    EXPECT_TRUE(sent[2].contains(u"not exists (select 1 from HN where  t.FNID=FInterID)"_s));
    EXPECT_TRUE(sent[2].contains(u"a.FNID=0"_s));
    EXPECT_EQ(sent[3], u"\r\nalter table ICStockBill enable trigger all\r\nalter table HK enable trigger all"_s);
    EXPECT_EQ(sent[4], DropBatch);
}

TEST(BillSettleRun, NothingToSettleSendsOnlyTheDrop)
{
    Config config;
    config.types = {Head(80, u"ICSale"_s), Head(9, u"HN"_s, 0)};
    ScriptedSet set(config);
    EXPECT_EQ(set.Settle(), QStringList{DropBatch});
}

TEST(BillSettleRun, CycleStopsBeforeAnyStatementOfItsTypes)
{
    Config config;
    config.types = {Head(5, u"HX"_s), Head(1, u"HA"_s), Head(2, u"HB"_s), Head(3, u"HC"_s)};
    config.depends = {RefersTo(1, 2, u"FBID"_s), RefersTo(2, 1, u"FAID"_s)};
    ScriptedSet set(config);
    const vb::Error error = SettleFailure(set);

    EXPECT_EQ(error.number(), CBillSettle::ErrCycle);
    EXPECT_EQ(error.source(), u"Ambervale.CBillSettle.DeleteBill"_s);
    // One line break for each of the three calls the error passed: 1, 2 and 1 again.
    EXPECT_EQ(error.description(), CycleText + u"\r\n\r\n\r\n"_s);
    EXPECT_EQ(Deleted(set.Sent()), QStringList{u"HX"_s});
}

TEST(BillSettleRun, FailedBatchStopsTheRunWithItsText)
{
    Config config;
    config.types = {Head(1, u"HA"_s), Head(2, u"HB"_s), Head(3, u"HC"_s), Head(4, u"HD"_s)};
    config.depends = {RefersTo(4, 3, u"FCID"_s)};
    const QString failed = u"alter table HC disable trigger all\r\n\r\ndelete a from HC as a  where "
                           "a.FDate<'2027-01-01'\r\n"_s;

    {
        ScriptedSet set(config);
        set.FailOn(u"delete a from HC"_s, u"Invalid column name 'FDate'."_s);
        const vb::Error error = SettleFailure(set);
        EXPECT_EQ(error.number(), qint32(0x80040E14));
        EXPECT_EQ(error.source(), u"Ambervale.CBillSettle.DeleteBill"_s);
        EXPECT_EQ(error.description(), u"Invalid column name 'FDate'.\r\n"_s + failed);
        // No enabling, no dropping: the first two types stay settled and their triggers off.
        EXPECT_EQ(Deleted(set.Sent()), (QStringList{u"HA"_s, u"HB"_s, u"HC"_s}));
    }
    {
        // Reached as a dependency of 4, the failure passes 4's handler too.
        config.types = {Head(4, u"HD"_s), Head(3, u"HC"_s)};
        ScriptedSet set(config);
        set.FailOn(u"delete a from HC"_s, u"Invalid column name 'FDate'."_s);
        EXPECT_EQ(SettleFailure(set).description(), u"Invalid column name 'FDate'.\r\n"_s + failed + u"\r\n"_s);
    }
}

TEST(BillSettleRun, RefusesBeforeAnyChange)
{
    {
        Config config;
        config.types = {Head(1, u"HA"_s)};
        config.settleDate.clear();
        ScriptedSet set(config);
        const vb::Error error = SettleFailure(set);
        EXPECT_EQ(error.number(), CBillSettle::ErrNoSettlePeriod);
        EXPECT_EQ(error.source(), u"BillSettle.CBillSettle2.LoadSettleDate"_s);
        EXPECT_EQ(error.description(), u"没有设置帐套结转期间"_s);
        EXPECT_EQ(set.recorded.Statements(), QStringList{SettleDateQuery});
    }
    {
        // A settled type depending on a type the configuration lacks.
        Config config;
        config.types = {Head(1, u"HA"_s), Head(2, u"HB"_s)};
        config.depends = {RefersTo(2, 99, u"FZID"_s)};
        ScriptedSet set(config);
        const vb::Error error = SettleFailure(set);
        EXPECT_EQ(error.number(), vb::err::SubscriptOutOfRange);
        EXPECT_TRUE(error.description().contains(u"99"_s));
        EXPECT_TRUE(set.Sent().isEmpty());
    }
}

} // namespace
