// Bill settlement on the embedded server: a sample account set settled at the cut-off of
// the new year with its standard configuration (which bills go, which stay, links to removed
// bills cleared, no line left without its head, triggers on again, configuration dropped);
// bills dated the day before, on and the day after the cut-off in every dated bill table,
// and a head condition that keeps bills their date would let go; a set without its
// carry-forward marks refused before any change; and a run that fails in its third type,
// leaving the first two settled with their triggers off.
#include "carry/CBillSettle.h"

#include "fixtures/SampleSet.h"
#include "sqlsrv/Server.h"
#include "sqlsrv/SqlOleDb.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using fixtures::SampleSet;

namespace {

const QString Server = u"(local)"_s;
const QString Login = u"sa"_s;
const QString Password = u"Settle-1"_s;

class BillSettleDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sqlsrv::RegisterProvider();
        if (!sqlsrv::Server::Exists(Server))
            sqlsrv::Server::Create(Server, Login, Password);
    }

    // A sample set of 2026 at its last period, with the marks the carry-forward writes for
    // 2027/1 unless told otherwise.
    ado::ConnectionPtr MakeSample(const QString& name, bool marks = true)
    {
        connectString = SampleSet::Create(Server, Login, Password, name, 2026, 12).connectString;
        auto db = SampleSet::Connect(connectString);
        if (marks)
            db->Execute(u"insert into t_SystemProfile (FCategory, FKey, FValue, FDescription) "
                        "select 'Ambervale', 'Year', '2027', 'For Amber Vale Ulvan' union all "
                        "select 'Ambervale', 'Period', '1', 'For Amber Vale Ulvan' union all "
                        "select 'Ambervale', 'YearPeriod', '2027-01', 'For Amber Vale Ulvan' union all "
                        "select 'Ambervale', 'Date', '2027-01-01', 'For Amber Vale Ulvan'"_s);
        return db;
    }

    static QStringList Column(const ado::ConnectionPtr& db, const QString& sql)
    {
        QStringList values;
        for (ado::RecordsetPtr rows = db->Execute(sql); rows->State() == ado::adStateOpen && !rows->Eof(); rows->MoveNext())
            values << rows->Fields()[0].Value().toString();
        return values;
    }

    static int Count(const ado::ConnectionPtr& db, const QString& sql) { return Column(db, sql).first().toInt(); }

    QString connectString;
};

// The settlement's rules written once more as plain queries: an order goes when it is
// dated before the cut-off, was closed before the new period and no bill of the new year
// refers to it through its lines.
const QString KeptPurchaseOrders =
    u"select o.FInterID from POOrder o where not (o.FDate < '2027-01-01' and exists (select 1 from t_BillClose c "
    "where c.FBillType = 71 and c.FInterID = o.FInterID and c.FCloseYear * 100 + c.FClosePeriod < 202701) "
    "and not exists (select 1 from POInStock s inner join POInStockEntry e on e.FInterID = s.FInterID "
    "where e.FOrderType = 71 and e.FOrderInterID = o.FInterID and s.FDate >= '2027-01-01')) order by o.FInterID"_s;
const QString KeptSalesOrders =
    u"select o.FInterID from SEOrder o where not (o.FDate < '2027-01-01' and not exists (select 1 from ICStockBill s "
    "inner join ICStockBillEntry e on e.FInterID = s.FInterID where e.FOrderInterID = o.FInterID and s.FDate >= "
    "'2027-01-01')) order by o.FInterID"_s;

TEST_F(BillSettleDatabase, SettlesASampleSetAtTheCutOff)
{
    auto db = MakeSample(u"Settle2026"_s);
    const QStringList keptPurchase = Column(db, KeptPurchaseOrders);
    const QStringList keptSales = Column(db, KeptSalesOrders);
    const QStringList counted{u"POOrder"_s,     u"SEOrder"_s,       u"POInStock"_s,  u"QMInspect"_s,
                              u"ICStockBill"_s, u"ICSubContract"_s, u"ICPurchase"_s, u"ICSale"_s};
    QMap<QString, int> before;
    for (const QString& table : counted)
        before[table] = Count(db, u"select count(*) from " + table);
    ASSERT_EQ(Count(db, u"select count(*) from ICStockBillEntry where FSourceTranType = 0"_s), 0);

    CBillSettle().SettleBills(connectString);

    EXPECT_EQ(Column(db, u"select FInterID from POOrder order by FInterID"_s), keptPurchase);
    EXPECT_EQ(Column(db, u"select FInterID from SEOrder order by FInterID"_s), keptSales);
    EXPECT_LT(keptPurchase.size(), before[u"POOrder"_s]);
    EXPECT_LT(keptSales.size(), before[u"SEOrder"_s]);
    // Old notices, inspections, receipts and deliveries go too, the new year's stay;
    // subcontract orders and invoices are not settled here.
    for (const QString& table : {u"POInStock"_s, u"QMInspect"_s, u"ICStockBill"_s}) {
        const int now = Count(db, u"select count(*) from " + table);
        EXPECT_LT(now, before[table]) << table.toStdString();
        EXPECT_GT(now, 0) << table.toStdString();
    }
    for (const QString& table : {u"ICSubContract"_s, u"ICPurchase"_s, u"ICSale"_s})
        EXPECT_EQ(Count(db, u"select count(*) from " + table), before[table]) << table.toStdString();
    // Inspections are dated by period: an old one stays only while its order does.
    EXPECT_EQ(Count(db, u"select count(*) from QMInspect where FYearPeriod < '2027-01' and FOrderInterID = 0"_s), 0);

    // No link of a remaining bill points at a removed one, and cleared links lost their
    // further fields as configured.
    const QString dangling[] = {
        u"select count(*) from POInStockEntry e where e.FOrderType = 71 and e.FOrderInterID > 0 and not exists "
        "(select 1 from POOrder o where o.FInterID = e.FOrderInterID)"_s,
        u"select count(*) from QMInspect q where q.FOrderInterID > 0 and not exists (select 1 from POOrder o where "
        "o.FInterID = q.FOrderInterID)"_s,
        u"select count(*) from ICStockBill b where b.FInspectInterID > 0 and not exists (select 1 from QMInspect q "
        "where q.FInterID = b.FInspectInterID)"_s,
        u"select count(*) from ICStockBillEntry e where e.FSourceTranType = 72 and not exists (select 1 from "
        "POInStock s where s.FInterID = e.FSourceInterID)"_s,
        u"select count(*) from ICStockBillEntry e where e.FSourceTranType = 71 and not exists (select 1 from "
        "POOrder o where o.FInterID = e.FSourceInterID)"_s,
        u"select count(*) from ICStockBill b inner join ICStockBillEntry e on e.FInterID = b.FInterID where "
        "b.FTranType = 21 and e.FOrderInterID > 0 and not exists (select 1 from SEOrder o where o.FInterID = "
        "e.FOrderInterID)"_s,
    };
    for (const QString& query : dangling)
        EXPECT_EQ(Count(db, query), 0) << query.toStdString();
    EXPECT_GT(Count(db, u"select count(*) from ICStockBillEntry where FSourceTranType = 0 and FSourceInterID = 0 "
                        "and FSourceEntryID = 0 and FSourceBillNo = ''"_s),
              0);
    EXPECT_EQ(Count(db, u"select count(*) from ICStockBillEntry where FSourceTranType = 0 and FSourceBillNo <> ''"_s), 0);

    for (const auto& [lines, head] : {std::pair{u"POOrderEntry"_s, u"POOrder"_s},
                                      {u"POInStockEntry"_s, u"POInStock"_s},
                                      {u"ICStockBillEntry"_s, u"ICStockBill"_s},
                                      {u"SEOrderEntry"_s, u"SEOrder"_s}})
        EXPECT_EQ(Count(db, u"select count(*) from " + lines + u" e where not exists (select 1 from " + head
                                + u" h where h.FInterID = e.FInterID)"),
                  0)
            << lines.toStdString();

    // The mass delete fired no trigger; afterwards the triggers work again.
    EXPECT_EQ(Count(db, u"select count(*) from t_Log where FDescription like 'POOrder %'"_s), 0);
    db->Execute(u"delete from POOrder where FInterID = "_s + keptPurchase.first());
    EXPECT_EQ(Count(db, u"select count(*) from t_Log where FDescription like 'POOrder %'"_s), 1);

    EXPECT_EQ(Count(db, u"select count(*) from sysobjects where xtype = 'U' and name in ('t_billsettle', "
                        "'t_billdepend')"_s),
              0);
    EXPECT_EQ(Count(db, u"select count(*) from sysobjects where xtype = 'U' and name = 'T_BillExternalCondition'"_s), 1);
}

// Bills of the standard configuration's types, free of links, dated the day before (id
// base + 1), on (+ 2) and the day after (+ 3) the cut-off 2027-01-01: a settled type lets
// only the first go, with its lines; a type that is not settled keeps all three.
TEST_F(BillSettleDatabase, TheCutOffDayBelongsToTheNewYearAndAHeadConditionKeepsItsBills)
{
    auto db = MakeSample(u"Edge2026"_s);
    struct Edge
    {
        QString table, tranType, lines;
        bool settled;
    };
    const Edge edges[] = {
        {u"POOrder"_s, {}, u"POOrderEntry"_s, true},
        {u"SEOrder"_s, {}, u"SEOrderEntry"_s, true},
        {u"POInStock"_s, u"72"_s, u"POInStockEntry"_s, true},
        {u"POInStock"_s, u"73"_s, u"POInStockEntry"_s, true},
        {u"ICStockBill"_s, u"1"_s, u"ICStockBillEntry"_s, true},
        {u"ICStockBill"_s, u"21"_s, u"ICStockBillEntry"_s, true},
        {u"ICSubContract"_s, {}, {}, false},
        {u"ICPurchase"_s, u"75"_s, {}, false},
        {u"ICPurchase"_s, u"76"_s, {}, false},
        {u"ICSale"_s, u"80"_s, {}, false},
        {u"ICSale"_s, u"86"_s, {}, false},
    };
    const QString days[] = {u"2026-12-31"_s, u"2027-01-01"_s, u"2027-01-02"_s};
    const auto base = [](int edge) { return 8100000 + 10 * edge; };
    for (int e = 0; e < int(std::size(edges)); ++e) {
        const Edge& edge = edges[e];
        for (int day = 1; day <= 3; ++day) {
            const QString id = QString::number(base(e) + day);
            db->Execute(u"insert into " + edge.table + u" (FInterID, FBillNo, FDate, FCheckStatus"
                        + (edge.tranType.isEmpty() ? u")"_s : u", FTranType)"_s) + u" values (" + id + u", 'EDGE" + id + u"', '"
                        + days[day - 1] + u"', 1" + (edge.tranType.isEmpty() ? u")"_s : u", " + edge.tranType + u')'));
            if (!edge.lines.isEmpty())
                db->Execute(u"insert into " + edge.lines + u" (FInterID, FEntryID, FItemID) values (" + id + u", 1, 5000001)");
            if (edge.table == u"POOrder")
                db->Execute(u"insert into t_BillClose (FBillType, FInterID, FCloseYear, FClosePeriod) values (71, " + id
                            + u", 2026, 12)");
        }
    }
    // Inspections are dated by period: the period before, of and after the cut-off.
    db->Execute(u"insert into QMInspect (FInterID, FBillNo, FYearPeriod) select 8109001, 'EDGE8109001', '2026-12' "
                "union all select 8109002, 'EDGE8109002', '2027-01' union all select 8109003, 'EDGE8109003', '2027-02'"_s);
    // Sales orders settle only when checked: an old unchecked one stays.
    db->Execute(u"update t_billsettle set FCondition = 'a.FCheckStatus=1' where fbilltype = 81"_s);
    db->Execute(u"insert into SEOrder (FInterID, FBillNo, FDate, FCheckStatus) values (8109101, 'EDGE8109101', "
                "'2026-12-31', 0)"_s);

    CBillSettle().SettleBills(connectString);

    // The ids that remain between from and to, as one text.
    const auto kept = [&db](const QString& table, int from, int to) {
        return Column(db, u"select FInterID from " + table + u" where FInterID between " + QString::number(from) + u" and "
                              + QString::number(to) + u" order by FInterID")
            .join(u' ')
            .toStdString();
    };
    const auto ids = [](int first, int last) {
        QStringList list;
        for (int id = first; id <= last; ++id)
            list << QString::number(id);
        return list.join(u' ').toStdString();
    };
    for (int e = 0; e < int(std::size(edges)); ++e) {
        const Edge& edge = edges[e];
        SCOPED_TRACE(QString(edge.table + u' ' + edge.tranType).toStdString());
        const int first = base(e) + (edge.settled ? 2 : 1);
        EXPECT_EQ(kept(edge.table, base(e) + 1, base(e) + 3), ids(first, base(e) + 3));
        if (!edge.lines.isEmpty())
            EXPECT_EQ(kept(edge.lines, base(e) + 1, base(e) + 3), ids(first, base(e) + 3));
    }
    EXPECT_EQ(kept(u"QMInspect"_s, 8109001, 8109003), ids(8109002, 8109003));
    EXPECT_EQ(kept(u"SEOrder"_s, 8109101, 8109101), ids(8109101, 8109101));
}

TEST_F(BillSettleDatabase, SetWithoutCarryForwardMarksIsLeftAsItIs)
{
    auto db = MakeSample(u"Unmarked2026"_s, false);
    const QString bills = u"select (select count(*) from POOrder) + (select count(*) from ICStockBill) + "
                          "(select count(*) from t_billsettle)"_s;
    const int before = Count(db, bills);
    try {
        CBillSettle().SettleBills(connectString);
        ADD_FAILURE() << "settled without a settle period";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.number(), CBillSettle::ErrNoSettlePeriod);
    }
    EXPECT_EQ(Count(db, bills), before);
}

// Three types in three tables, each table logging its deletes through a trigger; the third
// type names a date column its table lacks.
TEST_F(BillSettleDatabase, FailureInTheThirdTypeLeavesTheFirstTwoSettled)
{
    auto master = SampleSet::Connect(SampleSet::ConnectString(Server, Login, Password, u"master"_s));
    master->Execute(u"create database Broken2026"_s);
    connectString = SampleSet::ConnectString(Server, Login, Password, u"Broken2026"_s);
    auto db = SampleSet::Connect(connectString);
    const QString schema[] = {
        u"create table t_SystemProfile (FCategory varchar(50), FKey varchar(50), FValue varchar(255))"_s,
        u"insert into t_SystemProfile values ('Ambervale', 'Date', '2027-01-01')"_s,
        u"create table t_rp_systemprofile (FCategory varchar(50), FKey varchar(50), FValue varchar(255))"_s,
        u"create table t_DeleteLog (FTable varchar(10))"_s,
        u"create table t_billsettle (fbilltype int, FIsSettle int, FTypeField varchar(50), FHeadTable varchar(50), "
        "FBodyTable varchar(50), FHeadKey varchar(50), FBodyKey varchar(50), FCondition varchar(255), "
        "FDateField varchar(50), FDateType int)"_s,
        u"create table t_billdepend (FBillType int, FDirection int, FDependType int, FLinkPosition int, "
        "FLinkTypeField varchar(50), FLinkInterIdField varchar(50), FClearField varchar(255))"_s,
        u"create table T_BillExternalCondition (FBillType int, FLinkTable varchar(50), FLinkField varchar(50), "
        "FCondition varchar(255))"_s,
        u"insert into t_billsettle values (1, 1, '', 'HA', '', 'FInterID', '', '', 'FDate', 0)"_s,
        u"insert into t_billsettle values (2, 1, '', 'HB', '', 'FInterID', '', '', 'FDate', 0)"_s,
        u"insert into t_billsettle values (3, 1, '', 'HC', '', 'FInterID', '', '', 'FNoSuchDate', 0)"_s,
    };
    for (const QString& sql : schema)
        db->Execute(sql);
    for (const QString& table : {u"HA"_s, u"HB"_s, u"HC"_s}) {
        db->Execute(u"create table " + table + u" (FInterID int, FDate datetime)");
        db->Execute(u"insert into " + table + u" values (1, '2026-05-01')");
        db->Execute(u"insert into " + table + u" values (2, '2027-02-01')");
        db->Execute(u"create trigger tr_" + table + u" on " + table
                    + u" for delete as insert into t_DeleteLog "
                      "select '"
                    + table + u"' from deleted");
    }

    try {
        CBillSettle().SettleBills(connectString);
        ADD_FAILURE() << "the third type settled";
    } catch (const vb::Error& error) {
        EXPECT_EQ(error.source(), u"Ambervale.CBillSettle.DeleteBill"_s);
        EXPECT_TRUE(error.description().endsWith(u"\r\nalter table HC disable trigger all\r\n\r\ndelete a from HC "
                                                 "as a  where a.FNoSuchDate<'2027-01-01'\r\n"_s))
            << error.description().toStdString();
    }
    for (const QString& table : {u"HA"_s, u"HB"_s})
        EXPECT_EQ(Column(db, u"select FInterID from " + table), QStringList{u"2"_s}) << table.toStdString();
    EXPECT_EQ(Count(db, u"select count(*) from HC"_s), 2);
    // The first two tables' triggers stay off: deleting there now logs nothing.
    db->Execute(u"delete from HA"_s);
    db->Execute(u"delete from HB"_s);
    EXPECT_EQ(Count(db, u"select count(*) from t_DeleteLog"_s), 0);
    EXPECT_EQ(Count(db, u"select count(*) from sysobjects where name in ('t_billsettle', 't_billdepend')"_s), 2);
}

} // namespace
