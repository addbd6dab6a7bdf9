// The check engine on a sample set with planted problems: the preparation lays the
// catalogue and the report rows, a run finds every planted problem with its rows, the
// events come in order with their texts, and the saved report is what the next run reads.
#include "CheckSampleSet.h"

#include "support/MsgBoxRecorder.h"

#include <QMap>

using namespace Qt::StringLiterals;
using check_test::CheckSampleSet;
using check_test::SignalLog;

namespace {

// Offending rows of each planted problem, by catalogue item; 3001 is not planted.
const QMap<int, int> Planted = {{1, 2}, {501, 1}, {4001, 1}, {4002, 2}, {4003, 1}, {5001, 1}, {6001, 1}};
// The order in which report items come, by FChkID. Each item's FID is its 1-based position in this
// list.
const QList<int> CatalogueOrder = {1, 501, 3001, 4001, 4002, 4003, 5001, 6001};
// i * 90 / 8, halves to the even number (22.5 gives 22, 67.5 gives 68).
const int Progress[] = {11, 22, 34, 45, 56, 68, 79, 90};

// Uses CheckSampleSet as it stands.
class clsUpgradeCheckRun : public CheckSampleSet
{};

TEST_F(clsUpgradeCheckRun, PreparationRunsTheCheckScriptsAndMakesTheReportRowsOnce)
{
    MakePlanted();
    clsUpgradeCheck engine;
    SignalLog log(engine);
    // The log is attached before Prepare, so the preparation's signals are recorded.
    Prepare(engine);

    // InitDB stores the set's version in CheckVer for the later calls.
    EXPECT_EQ(vb::CStr(Dctpara.Item(u"CheckVer"_s)), info.version);
    // One message and one bar step per script, then the bar jumps to 10 when the scripts are done.
    EXPECT_EQ(log.lines,
              (QStringList{u"msg:正在初始化检查数据"_s, u"msg:正在执行:DBCheck_Profile_t.sql"_s, u"bar:1"_s,
                           u"msg:正在执行:DBCheck_Catalog_t.sql"_s, u"bar:2"_s, u"bar:10"_s, u"msg:正在初始化检查项"_s}));
    // The profile value records which version was prepared.
    EXPECT_EQ(Scalar(db, u"select FValue from t_SystemProfile where FCategory='Base' and FKey='SettleCheckInit'"_s).toString(),
              info.version);
    const QString reportRows =
        u"select count(*) from t_DBUpgradeReport_t where FVersion='"_s + info.version + u"' and FSuccess=0 and FSchemeID=0"_s;
    // Eight rows, one per catalogue item, each not yet passed and with no scheme.
    EXPECT_EQ(Scalar(db, reportRows).toInt(), 8);

    // A second preparation keeps the rows; a new catalogue item gets one of its own.
    db->Execute(u"insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FProcedureType, FProcedure)"
                " values (7001, '10.3ToNew', 80, 'x', 'PROC', 'select 1 where 1=0')"_s);
    // This item belongs to another version, so InitTemplate must give it no report row.
    db->Execute(u"insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FProcedureType, FProcedure)"
                " values (7002, 'Other', 90, 'y', 'PROC', 'select 1')"_s);
    QString sMsg;
    // With bInit false, InitDB must not run the scripts again. If they ran, the count checked next
    // would not be 1.
    Dctpara.SetItem(u"bInit"_s, false);
    ASSERT_TRUE(engine.InitDB(Dctpara, sMsg));
    EXPECT_EQ(Scalar(db, u"select count(*) from t_DBUpgradeCheck_t where FID = 7001"_s).toInt(), 1)
        << "the scripts ran again although bInit was False";
    ASSERT_TRUE(engine.InitTemplate(Dctpara, sMsg));
    // The eight rows kept plus one for 7001 make 9; 7002 gets none.
    EXPECT_EQ(Scalar(db, u"select count(*) from t_DBUpgradeReport_t where FVersion = '"_s + info.version + u"'"_s).toInt(), 9);
    EXPECT_EQ(Scalar(db, u"select count(*) from t_DBUpgradeReport_t where FID = 7001 and FSuccess = 0"_s).toInt(), 1);
}

TEST_F(clsUpgradeCheckRun, EveryItemRunsAndTheFailedOnesCarryTheirRows)
{
    MakePlanted();
    clsUpgradeCheck engine;
    Prepare(engine);
    // Attached after Prepare, so only the run's signals are recorded.
    SignalLog log(engine);
    QString sMsg;
    // The last argument is the reset; with true, every item runs again.
    ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));
    EXPECT_EQ(sMsg, QString());

    const auto report = engine.VctCheckRpt();
    ASSERT_EQ(report->Count(), CatalogueOrder.size());
    QStringList expected;
    for (int i = 1; i <= report->Count(); ++i) {
        const auto item = report->Object<KeyDict>(i);
        const int chkId = CatalogueOrder[i - 1];
        SCOPED_TRACE(chkId);
        EXPECT_EQ(vb::CLng(item->Item(u"FChkID"_s)), chkId);
        EXPECT_EQ(vb::CLng(item->Item(u"FID"_s)), i);
        const ado::RecordsetPtr rows = CheckRows(*item);
        ASSERT_TRUE(rows);
        // The rows of each item come back detached from the connection.
        EXPECT_EQ(rows->ActiveConnection(), nullptr);
        // Planted.value returns 0 for 3001, which passes with an empty recordset.
        EXPECT_EQ(rows->RecordCount(), Planted.value(chkId));
        EXPECT_EQ(vb::CLng(item->Item(u"FSuccess"_s)), Planted.contains(chkId) ? 0 : 1);
        // Each item gives its message, then its bar step from Progress.
        expected << u"msg:正在检查："_s + item->Item(u"FCaption"_s).toString() << u"bar:"_s + QString::number(Progress[i - 1]);
    }
    // The run ends with not passed (0) and a warning (1).
    expected << u"msg:检查完成"_s << u"result:0,1"_s;
    EXPECT_EQ(log.lines, expected) << log.lines.join(u'\n').toStdString();
    // 501 must be fixed; 1, 5001 and 6001 need not be.
    EXPECT_TRUE(vb::CBool(Dctpara.Item(u"bNotPass"_s)));
    EXPECT_TRUE(vb::CBool(Dctpara.Item(u"bHaveWarnning"_s)));

    const auto orderLines = ItemOf(*report, 1);
    // FSuccess and Rs come first in the item's keys, in that order.
    EXPECT_EQ(orderLines->Key(1), u"FSuccess"_s);
    EXPECT_EQ(orderLines->Key(2), u"Rs"_s);
    EXPECT_EQ(orderLines->Item(u"FCaption"_s).toString(), u"采购订单分录缺少订单表头"_s);
    EXPECT_EQ(orderLines->Item(u"FRptCaption"_s).toString(), u"无表头的采购订单分录"_s);
    EXPECT_EQ(orderLines->Item(u"FTitle"_s).toString(), u"订单内码|分录号|物料|数量|金额"_s);
    const auto schemes = orderLines->Object<ItemList>(u"FScheme"_s);
    ASSERT_EQ(schemes->Count(), 2);
    EXPECT_EQ(vb::CLng(schemes->Object<KeyDict>(1)->Item(u"FSchemeID"_s)), 101);
    EXPECT_EQ(schemes->Object<KeyDict>(1)->Item(u"FName"_s).toString(), u"删除无表头的分录"_s);
    // 4002 refers to 4001 through FRelation.
    EXPECT_EQ(vb::CLng(ItemOf(*report, 4002)->Item(u"FRelation"_s)), 4001);

    const std::pair<int, QString> modules[] = {{1, u"供应链"_s},  {501, u"应收应付"_s}, {3001, u"HR"_s},
                                               {4001, u"财务"_s}, {5001, u"基础"_s},    {6001, u"公用"_s}};
    for (const auto& [chkId, module] : modules)
        EXPECT_EQ(ItemOf(*report, chkId)->Item(u"FSysTem"_s).toString(), module) << chkId;
}

TEST_F(clsUpgradeCheckRun, SavedReportIsWhatTheNextRunReads)
{
    MakePlanted();
    clsUpgradeCheck engine;
    Prepare(engine);
    QString sMsg;
    ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));

    // The results window chose a scheme for 501 and repaired it.
    const auto settled = ItemOf(*engine.VctCheckRpt(), 501);
    // Does what the results window does after choosing scheme 50101 and repairing the item.
    settled->SetItem(u"FSchemeID"_s, 50101);
    settled->SetItem(u"FSuccess"_s, 1);
    // A separate engine saves, so SaveRpt depends only on the report set on it and on sCnn.
    clsUpgradeCheck saver;
    saver.setVctCheckRpt(engine.VctCheckRpt());
    ASSERT_TRUE(saver.SaveRpt(Dctpara));

    const ado::RecordsetPtr rows = db->Execute(u"select r.FID, r.FSuccess, r.FSchemeID from t_DBUpgradeReport_t r"
                                               " where r.FVersion = '"_s
                                               + info.version + u"' order by r.FID"_s);
    // Eight rows, one per catalogue item of this version.
    ASSERT_EQ(rows->RecordCount(), 8);
    for (; !rows->Eof(); rows->MoveNext()) {
        const int chkId = rows->Fields()[0].Value().toInt();
        // Planted items other than 501 stay failed; everything else is saved as passed.
        EXPECT_EQ(rows->Fields()[1].Value().toInt(), Planted.contains(chkId) && chkId != 501 ? 0 : 1) << chkId;
        EXPECT_EQ(rows->Fields()[2].Value().toInt(), chkId == 501 ? 50101 : 0) << chkId;
    }
    // The earlier version's report, whose rows come first, is left as it was.
    EXPECT_EQ(Scalar(db, u"select count(*) from t_DBUpgradeReport_t where FVersion <> '"_s + info.version
                             + u"' and (FSuccess <> 1 or FSchemeID <> 0)"_s)
                  .toInt(),
              0);

    // Without the reset, only the items still failing run; the others keep their stored
    // state and get a recordset that was never opened.
    clsUpgradeCheck again;
    // The reset is false here, so stored successes are kept and those items do not run.
    ASSERT_TRUE(again.UpgradeCheck(Dctpara, sMsg, false, false));
    const auto report = again.VctCheckRpt();
    for (const int chkId : CatalogueOrder) {
        const auto item = ItemOf(*report, chkId);
        const bool ran = Planted.contains(chkId) && chkId != 501;
        EXPECT_EQ(vb::CLng(item->Item(u"FSuccess"_s)), ran ? 0 : 1) << chkId;
        // Skipped items get a recordset in the closed state; items that ran get an open one.
        EXPECT_EQ(CheckRows(*item)->State(), ran ? ado::adStateOpen : ado::adStateClosed) << chkId;
    }
    // The scheme saved for 501 is read back.
    EXPECT_EQ(vb::CLng(ItemOf(*report, 501)->Item(u"FSchemeID"_s)), 50101);
    EXPECT_TRUE(vb::CBool(Dctpara.Item(u"bNotPass"_s))) << "4001 to 4003 must still be fixed";
}

TEST_F(clsUpgradeCheckRun, AVersionWithoutReportRowsPasses)
{
    MakePlanted();
    clsUpgradeCheck engine;
    Prepare(engine);
    // No report rows exist for this version, so the run has nothing to check.
    Dctpara.SetItem(u"CheckVer"_s, u"3.0.99.12"_s);
    SignalLog log(engine);
    QString sMsg;
    ASSERT_TRUE(engine.UpgradeCheck(Dctpara, sMsg, false, true));
    EXPECT_EQ(engine.VctCheckRpt()->Count(), 0);
    // With no items, only the final message comes, and the result is passed with no warning.
    EXPECT_EQ(log.lines, (QStringList{u"msg:检查完成"_s, u"result:1,0"_s}));
    EXPECT_FALSE(vb::CBool(Dctpara.Item(u"bNotPass"_s)));
    EXPECT_FALSE(vb::CBool(Dctpara.Item(u"bHaveWarnning"_s)));
    // The eight rows of the prepared version keep FSuccess 0.
    EXPECT_EQ(Scalar(db, u"select count(*) from t_DBUpgradeReport_t where FSuccess = 0"_s).toInt(), 8)
        << "the reset touches only the rows of its own version";
}

TEST_F(clsUpgradeCheckRun, NothingToSaveWritesNothing)
{
    testing_support::MsgBoxRecorder boxes;
    KeyDict nowhere;
    nowhere.SetItem(u"sCnn"_s, u"Provider=SQLOLEDB.1;User ID=sa;Password=x;Server=NOSUCH;database=none"_s);
    clsUpgradeCheck saver;
    // With no report set, SaveRpt returns true without reaching the server, which does not exist.
    EXPECT_TRUE(saver.SaveRpt(nowhere));
    saver.setVctCheckRpt(std::make_shared<ItemList>());
    // An empty report does the same, and no box is shown in either case.
    EXPECT_TRUE(saver.SaveRpt(nowhere));
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
