// The statements of bill settlement, compared as whole texts for every form: head and line
// links, the order-link and production-order variants, the line form and head form of the
// delete statement, external conditions with their placeholders, down-link tests, lines
// without a head, triggers. The configuration goes through LoadBillsInfo as the settlement
// reads it.
#include "CBillSettleConfig.h"

#include "support/ErrorNumber.h"

#include <gtest/gtest.h>

using namespace billsettle_test;

namespace {

// 10: a bill without lines; 20: a bill with lines, several types in its head table, a
// condition and every kind of link; 30: a bill dated by period; 40: a later bill referring
// to 20 through its lines; 55, 72, 88: the production-order and order-link variants.
Config Sample()
{
    // Types 10 to 88 are each a row of the type table; the tests take the columns' meaning from
    // the statements they expect, such as the last column set to 1 for 30 making its cut-off a
    // year-period text ('2027-01') instead of a date.
    Config c;
    c.types = {
        {10, 1, "", "HA", "", "FID", "", "", "FDate", 0},
        {20, 1, "FTranType", "HB", "HBEntry", "FInterID", "FInterID", "a.FCheckStatus=1", "FDate", 0},
        {30, 1, "", "HC", "", "FInterID", "", "", "FYearPeriod", 1},
        {40, 1, "", "HD", "HDEntry", "FInterID", "FInterID", "", "FDate", 0},
        {55, 1, "", "HE", "HEEntry", "FInterID", "FInterID", "", "FDate", 0},
        {72, 1, "FTranType", "POInStock", "POInStockEntry", "FInterID", "FInterID", "", "FDate", 0},
        {88, 1, "FTranType", "HM", "HMEntry", "FInterID", "FInterID", "a.FStatus=3", "FDate", 0},
    };
    // The second column 0 makes the first type refer to the third, 1 makes the third a later bill
    // referring to the first; the fourth column chooses a head link (1, an update of the head as
    // t) or a line link (2, an update of the lines as b).
    c.depends = {
        {20, 0, 10, 2, "FSourceTranType", "FSourceInterID", "FSourceEntryID=0"},
        {20, 0, 30, 2, "", "FSourceInterID", ""},
        {20, 0, 30, 1, "", "FInspectID", ""},
        {20, 0, 10, 1, "FHeadType", "FHeadID", ""},
        {20, 1, 40, 2, "FSrcType", "FSrcID", ""},
        {20, 1, 30, 1, "", "FBID", ""},
        {10, 0, 30, 2, "", "FX", ""},
        {55, 0, 10, 2, "", "FICMOInterID", ""},
        {72, 0, 10, 2, "FOrderType", "FOrderInterID", ""},
        {88, 0, 10, 1, "", "FICMOInterID", ""},
    };
    // In the delete statement the table name and text get @Year and @Period replaced by 2027 and
    // 1, while the lower-case @year is left as it stands.
    c.conditions = {{20, "t_Close@Year", "FInterID", "FCloseYear*100+FClosePeriod<@Year*100+@Period and x='@year'"}};
    return c;
}

// Builds the sample configuration once per test, loaded by LoadBillsInfo as the settlement would
// load it.
class BillSettleSqls : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so set must stay after config, and bills and
    // settleDate after both.
    Config config = Sample();
    ScriptedSet set{config};
    std::shared_ptr<KeyDict> bills = set.BillsInfo();
    KeyDict settleDate = SettleDateOf(config);

    // Turns the variant list into plain strings so that a whole list can be compared in one
    // expectation.
    QStringList ClearLinks(qint32 type) const
    {
        QStringList texts;
        const auto sqls = CBillSettle::GetClearLinkSqls(type, *bills);
        for (const vb::Variant& sql : *sqls)
            texts << sql.toString();
        return texts;
    }
};

TEST_F(BillSettleSqls, ClearLinksPerDependencyOnWhatItRefersTo)
{
    // One statement per row where 20 refers to another type, in configuration order; the two
    // down-link rows add none. A type column adds a test of the referred type and is cleared too,
    // and the extra text FSourceEntryID=0 joins the set list.
    const QStringList expected20{
        u"update b set FSourceInterID= 0,FSourceEntryID=0,FSourceTranType=0 from HB as a left join HBEntry as b on "
        "a.FInterID= b.FInterID where FTranType=20 and b.FSourceTranType=10 and  b.FSourceInterID>0 AND not exists "
        "(select 1 from HA where  b.FSourceInterID=FID)"_s,
        u"update b set FSourceInterID= 0 from HB as a left join HBEntry as b on a.FInterID= b.FInterID where "
        "FTranType=20 and  b.FSourceInterID>0 AND not exists (select 1 from HC where  b.FSourceInterID=FInterID)"_s,
        u"update t set t.FInspectID= 0 from HB as t where FTranType=20 and FInspectID>0 and not exists (select 1 "
        "from HC where  t.FInspectID=FInterID)"_s,
        u"update t set t.FHeadID= 0,FHeadType=0 from HB as t where FTranType=20 and FHeadID>0 and not exists "
        "(select 1 from HA where  t.FHeadID=FID)"_s,
    };
    EXPECT_EQ(ClearLinks(20), expected20);

    // 55 has no type column, so its statement lacks any FTranType test; 72's two statements come
    // back as a single item joined by a line break, testing POOrder and ICSubContract instead of
    // HA.
    const std::pair<qint32, QString> variants[] = {
        {55, u"update b set FICMOInterID= 0 from HE as a left join HEEntry as b on a.FInterID= b.FInterID where  "
             "b.FICMOInterID>0 AND FOrderEntryID = 0  AND not exists (select 1 from HA where  b.FICMOInterID=FID)"_s},
        {88, u"update t set t.FICMOInterID= 0 from HM as t where FTranType=88 and FICMOInterID>0  AND FOrderEntryID "
             "= 0 and not exists (select 1 from HA where  t.FICMOInterID=FID)"_s},
        {72, u"update b set b.FOrderInterID = 0,b.FOrderType = 0,b.FOrderBillNo = '',b.FOrderEntryID =0,"
             "b.FSourceTranType = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceTranType END,"
             "b.FSourceInterID = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceInterID END,"
             "b.FSourceEntryID = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceEntryID END,"
             "b.FSourceBillNo = CASE WHEN b.FSourceTranType IN (71,1007101) THEN '' ELSE b.FSourceBillNo END"
             " from POInStock as a left join POInStockEntry as b on a.FInterID= b.FInterID where FTranType=72 and "
             "b.FOrderType=10 and  b.FOrderInterID>0 AND b.FOrderType IN (71,1007101) AND not exists (select 1 from "
             "POOrder where b.FOrderInterID=POOrder.FInterID)\r\n"
             "update b set b.FOrderInterID = 0,b.FOrderType = 0,b.FOrderBillNo = '',b.FOrderEntryID =0,"
             "b.FSourceTranType = CASE WHEN b.FSourceTranType IN (1007105) THEN 0 ELSE b.FSourceTranType END,"
             "b.FSourceInterID = CASE WHEN b.FSourceTranType IN (1007105) THEN 0 ELSE b.FSourceInterID END,"
             "b.FSourceEntryID = CASE WHEN b.FSourceTranType IN (1007105) THEN 0 ELSE b.FSourceEntryID END,"
             "b.FSourceBillNo = CASE WHEN b.FSourceTranType IN (1007105) THEN '' ELSE b.FSourceBillNo END"
             " from POInStock as a left join POInStockEntry as b on a.FInterID= b.FInterID where FTranType=72 and "
             "b.FOrderType=10 and  b.FOrderInterID>0 AND b.FOrderType IN (1007105) AND not exists (select 1 from "
             "ICSubContract where b.FOrderInterID=ICSubContract.FInterID)"_s},
    };
    for (const auto& [type, text] : variants)
        EXPECT_EQ(ClearLinks(type), QStringList{text}) << type;
    // Type 30 refers to nothing, so it has no links to clear.
    EXPECT_TRUE(ClearLinks(30).isEmpty());
}

TEST_F(BillSettleSqls, DeleteStatementTakesTheLineOrHeadForm)
{
    // The cut-off literal in each case comes from the settle date derived from the sample
    // configuration.
    const std::pair<qint32, QString> cases[] = {
        // Line form: one sum and one null test for the repeated line column, one ANY term
        // per line link, head links tested on the head, the external condition with the new
        // period (case-sensitive) and the tests of later bills referring to this one.
        {20, u"delete a from HB as a left join (select a1.FInterID,isnull(sum(b1.FSourceInterID),0) as FSourceInterID "
             "from HB as a1 left join HBEntry as b1 on a1.FInterID=b1.FInterID where FTranType=20 and "
             "(FSourceTranType=10 or b1.FSourceInterID <>0 ) group by a1.FInterID) as b on a.FInterID=b.FInterID where "
             " a.FTranType=20 and a.FDate<'2027-01-01' and a.FCheckStatus=1 and (b.FSourceInterID=0 or b.FSourceInterID "
             "is null) and  a.FInspectID=0 and ( a.FHeadID= 0 or a.FHeadType<>10)"
             "and exists (select 1 from t_Close2027 where FInterID=a.FInterID and "
             "FCloseYear*100+FClosePeriod<2027*100+1 and x='@year')"
             " and not exists (select 1 from HD as a1 left join HDEntry as b1 on a1.FInterID= b1.FInterID where "
             "b1.FSrcType=20 and  b1.FSrcID= a.FInterID and FDate >= '2027-01-01')"
             " and not exists (select 1 from HC as a1  where  a1.FBID= a.FInterID and FYearPeriod >= '2027-01')"_s},
        // A line link without a line table is not used.
        {10, u"delete a from HA as a  where a.FDate<'2027-01-01'"_s},
        {30, u"delete a from HC as a  where a.FYearPeriod<'2027-01'"_s},
        // A line table but only head links: the head form.
        {88, u"delete a from HM as a  where a.FTranType=88 and a.FDate<'2027-01-01' and a.FStatus=3 and  "
             "a.FICMOInterID=0"_s},
        {55, u"delete a from HE as a left join (select a1.FInterID,isnull(sum(b1.FICMOInterID),0) as FICMOInterID "
             "from HE as a1 left join HEEntry as b1 on a1.FInterID=b1.FInterID where (b1.FICMOInterID <>0 ) group by "
             "a1.FInterID) as b on a.FInterID=b.FInterID where  a.FDate<'2027-01-01' and (b.FICMOInterID=0 or "
             "b.FICMOInterID is null)"_s},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(CBillSettle::GetDeleteBillSql(type, *bills, settleDate), text) << type;

    // The run's list for a type holds its clear-link statements and then its delete, four plus one
    // for 20; items are numbered from 1.
    const auto settleSqls = CBillSettle::GetBillSettleSqls(20, *bills, settleDate);
    ASSERT_EQ(settleSqls->Count(), 5);
    EXPECT_EQ(settleSqls->Item(1).toString(), ClearLinks(20).first());
    EXPECT_EQ(settleSqls->Item(5).toString(), cases[0].second);
}

TEST_F(BillSettleSqls, CutOffIsAQuotedLiteral)
{
    // A settle date holding quotes must stay inside one literal: each single quote is doubled, so
    // the whole text is compared as a date.
    settleDate.SetItem(u"Date"_s, u"2027-01-01' or '1'='1"_s);
    EXPECT_EQ(CBillSettle::GetDeleteBillSql(10, *bills, settleDate),
              u"delete a from HA as a  where a.FDate<'2027-01-01'' or ''1''=''1'"_s);
}

TEST_F(BillSettleSqls, OrphanLinesAndTriggers)
{
    // Deletes the lines of 20 whose head row is gone; 10 has no line table and gets an empty text.
    EXPECT_EQ(CBillSettle::GetDeleteOrphanBodySql(20, *bills->Object<KeyDict>(u"20"_s)),
              u"delete b from HBEntry as b left join HB as a on b.FInterID = a.FInterID where a.FInterID is null"_s);
    EXPECT_EQ(CBillSettle::GetDeleteOrphanBodySql(10, *bills->Object<KeyDict>(u"10"_s)), QString());

    EXPECT_EQ(CBillSettle::GetDisableTriggerSql(u"POOrder"_s), u"alter table POOrder disable trigger all"_s);
    // HB and POOrder-style names repeat across types, so the enable list is taken from a
    // dictionary of table names.
    KeyDict tables;
    tables.SetItem(u"POOrder"_s, 1);
    tables.SetItem(u"ICStockBill"_s, 1);
    tables.SetItem(u"poorder"_s, 1);
    // POOrder and poorder count as one table: the first spelling is kept and order of insertion
    // holds, giving two statements.
    const auto enable = CBillSettle::GetEnableTriggerSqls(tables);
    ASSERT_EQ(enable->Count(), 2);
    EXPECT_EQ(enable->Item(1).toString(), u"alter table POOrder enable trigger all"_s);
    EXPECT_EQ(enable->Item(2).toString(), u"alter table ICStockBill enable trigger all"_s);
}

TEST_F(BillSettleSqls, RecordsKeepTheConfigurationAndMarkDownLinks)
{
    // Records are keyed by the type number as text, one per configured type, seven here.
    const auto b = bills->Object<KeyDict>(u"20"_s);
    ASSERT_TRUE(b);
    EXPECT_EQ(bills->Count(), 7);
    EXPECT_EQ(b->Item(u"BillType"_s).toInt(), 20);
    // A record starts not executed; DownLink is 1 for 20 because of its two rows where later types
    // refer to it, and 0 for 10, which none refer to.
    EXPECT_EQ(b->Item(u"Executed"_s).toInt(), 0);
    EXPECT_EQ(b->Item(u"DownLink"_s).toInt(), 1);
    EXPECT_EQ(bills->Object<KeyDict>(u"10"_s)->Item(u"DownLink"_s).toInt(), 0);
    // Depends holds all six rows of 20, down links included; 30 has none.
    EXPECT_EQ(b->Object<ItemList>(u"Depends"_s)->Count(), 6);
    EXPECT_EQ(b->Object<ItemList>(u"ExternalConditions"_s)->Count(), 1);
    EXPECT_EQ(bills->Object<KeyDict>(u"30"_s)->Object<ItemList>(u"Depends"_s)->Count(), 0);
}

// With receivables or payables in use, an invoice's record carries the hook test; no
// other record changes, and a Null sum (neither key present) means not in use.
TEST(BillSettleRecords, InvoicesCarryTheHookTestWhileReceivablesOrPayablesAreUsed)
{
    Config config;
    config.types = {
        {75, 1, "FTranType", "ICPurchase", "ICPurchaseEntry", "FInterID", "FInterID", "", "FDate", 0},
        {1, 1, "FTranType", "ICStockBill", "ICStockBillEntry", "FInterID", "FInterID", "a.FCheckStatus=1", "FDate", 0}};
    // A Null sum, 0 and 2 are tried; Null and 0 both read as 0 through toInt, so only 2 counts as
    // in use.
    for (const QVariant& sum : {QVariant(vb::Null()), QVariant(0), QVariant(2)}) {
        config.arapSum = sum;
        ScriptedSet set(config);
        // A fresh connection on the configuration provider, which ScriptedSet answers from
        // arapSum.
        auto connection = std::make_shared<ado::Connection>();
        connection->Open(u"Provider=BILLCFG"_s);
        const bool used = CBillSettle::LoadARAPUsed(connection);
        EXPECT_EQ(used, sum.toInt() != 0) << sum.toString().toStdString();
        // Records are built with the in-use flag just read, so the flag alone decides 75's
        // condition.
        const auto bills = set.BillsInfo(used);
        const vb::Variant condition = bills->Object<KeyDict>(u"75"_s)->Item(u"Condition"_s);
        // 75's configured condition is empty, yet while in use it becomes the hook test and
        // otherwise stays Null.
        if (used)
            EXPECT_EQ(condition.toString(), u"((FHookStatus=2 and FCheckStatus=1) or FCancellation=1)"_s);
        else
            EXPECT_TRUE(vb::IsNull(condition));
        // Type 1 keeps the condition from its configuration row in both cases.
        EXPECT_EQ(bills->Object<KeyDict>(u"1"_s)->Item(u"Condition"_s).toString(), u"a.FCheckStatus=1"_s);
    }
}

} // namespace
