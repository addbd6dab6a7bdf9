// Repairs in the results window on the sample set with its planted problems: a row's
// repair by SQL, by a component and by a template, repairs that leave bad data, related
// items checked again, repair of all rows, the re-check after a hand repair, and the
// question asked when leaving with repairs not applied.
#include "CheckResultWindow.h"

#include "check/frmDisplaySQL.h"
#include "com/Com.h"
#include "ui/CodeEditor.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using testing_support::UseLanguage;

namespace {

const QString StillFailing = u"修复后仍存在非法数据，可能存在其他相关未修复检查点或无法自动修复全部非法数据。\r\n"
                             u"请修复其他检查点或选择其他修复方案。"_s;

class frmCheckResultRepair : public check_test::CheckResultWindow
{
protected:
    void RepairRowOf(int chkId) { ClickCell(10, RowOf(chkId)); }

    qint64 OrphanLines() const
    {
        return Count(u"select count(*) from POOrderEntry e left join POOrder h on h.FInterID=e.FInterID"
                     u" where h.FInterID is null"_s);
    }
};

// The database-check component as a repair: it deletes the order lines without their order
// on the set the parameters name.
class OrphanLineRepair : public IRepairComponent
{
public:
    void Repair(KeyDict& Dctpara) override
    {
        auto conn = std::make_shared<ado::Connection>();
        conn->Open(vb::CStr(Dctpara.Item(u"sCnn"_s)));
        conn->Execute(u"delete e from POOrderEntry e left join POOrder h on h.FInterID=e.FInterID"
                      u" where h.FInterID is null"_s);
        Dctpara.SetItem(u"Repaired"_s, true);
    }
};

// A check component that finds nothing.
class NothingFound : public ICheckComponent
{
public:
    ado::RecordsetPtr Check(KeyDict&) override { return nullptr; }
};

} // namespace

TEST_F(frmCheckResultRepair, ARowsSqlRepairFixesTheDataAndTheRowShowsItRepaired)
{
    CheckPlanted();
    Open();
    ChooseScheme(RowOf(1), 101);
    ASSERT_EQ(OrphanLines(), 2);
    RepairRowOf(1);

    EXPECT_EQ(OrphanLines(), 0);
    const int row = RowOf(1);
    EXPECT_EQ(Spread().Text(6, row), u"已修复通过"_s);
    EXPECT_EQ(vb::CLng(ItemAt(row)->Item(u"FSuccess"_s)), 1);
    EXPECT_EQ(vb::CLng(ItemAt(row)->Item(u"FSchemeID"_s)), 101);
    for (int col : {7, 10}) {
        EXPECT_EQ(Spread().CellKindAt(col, row), ui::CellKind::Edit) << col;
        EXPECT_TRUE(Spread().IsLocked(col, row)) << col;
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

// MIROVANE_GRAB_DIR names a folder for PNGs of the progress window during a repair.
TEST_F(frmCheckResultRepair, TheProgressWindowTellsWhatIsBeingRepaired)
{
    const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
    const std::pair<QString, QStringList> languages[] = {
        {u"chs"_s, {u"开始进行修复"_s, u"正在修复:往来单据核销金额超过单据金额"_s}},
        {u"en"_s, {u"Starting the repair"_s, u"Repairing: Open items settled beyond their amount"_s}},
    };
    for (const auto& [language, expected] : languages) {
        OpenInLanguage(language);
        QStringList messages;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* label = widget->findChild<QLabel*>(u"labMsg"_s);
                    label && widget->isVisible() && (messages.isEmpty() || messages.last() != label->text())) {
                    messages << label->text();
                    if (!grabDir.isEmpty())
                        widget->grab().save(grabDir + u"/FrmProgBar_repair_"_s + language + u".png"_s);
                }
        });
        watch.start();
        RepairRowOf(501);
        watch.stop();
        EXPECT_EQ(messages, expected);
    }
}

TEST_F(frmCheckResultRepair, AComponentSchemeRepairsThroughTheComponentAndAMissingOneIsReported)
{
    CheckPlanted();
    Open();
    ChooseScheme(RowOf(1), 102);
    RepairRowOf(1); // the installed component answers the carry's question, not a repair
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].call.prompt, u"修复数据出错,错误原因:Type mismatch"_s);
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Critical);
    EXPECT_EQ(Spread().Text(6, RowOf(1)), u"警告"_s);
    EXPECT_EQ(OrphanLines(), 2);

    com::ScopedRegistration component(u"DEROZerArodu.DBCheck"_s, [] { return std::make_shared<OrphanLineRepair>(); });
    RepairRowOf(1);
    EXPECT_EQ(OrphanLines(), 0);
    EXPECT_EQ(Spread().Text(6, RowOf(1)), u"已修复通过"_s);
    EXPECT_TRUE(vb::CBool(parameters->Item(u"Repaired"_s))); // the component's changes are kept
}

TEST_F(frmCheckResultRepair, AComponentCheckThatFindsNothingAfterTheRepairPassesTheRow)
{
    CheckPlanted();
    ItemOf(*report, 1)->SetItem(u"FProcedureType"_s, u"COM"_s);
    ItemOf(*report, 1)->SetItem(u"FProcedure"_s, u"Sample.OrderLineCheck"_s);
    com::ScopedRegistration check(u"Sample.OrderLineCheck"_s, [] { return std::make_shared<NothingFound>(); });
    Open();
    RepairRowOf(1);
    const int row = RowOf(1);
    EXPECT_EQ(Spread().Text(6, row), u"已修复通过"_s);
    EXPECT_EQ(Spread().CellKindAt(7, row), ui::CellKind::Edit);
    EXPECT_EQ(Spread().CellKindAt(10, row), ui::CellKind::Edit);
    EXPECT_EQ(ado::RecordsetPtr(CheckRows(*ItemAt(row))), nullptr);
}

TEST_F(frmCheckResultRepair, ARepairThatLeavesBadDataPassesOnlyWhereTheSchemeAllowsIt)
{
    // Forbidding the later users of a name leaves the names as they were.
    for (int canPass : {1, 0}) {
        CheckPlanted([&] {
            db->Execute(u"update t_DBUpgradeScheme_t set FCanPass = "_s + QString::number(canPass) + u" where FEntryID = 5013"_s);
        });
        Open();
        ChooseScheme(RowOf(5001), 5013);
        RepairRowOf(5001);
        const int row = RowOf(5001);
        EXPECT_EQ(Count(u"select count(*) from t_User where FForbidden = 1"_s), 1);
        if (canPass == 1) {
            EXPECT_EQ(Spread().Text(6, row), u"通过"_s);
            EXPECT_EQ(vb::CLng(ItemAt(row)->Item(u"FSuccess"_s)), 1);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_EQ(Spread().Text(6, row), u"已修复不通过"_s);
            EXPECT_EQ(vb::CLng(ItemAt(row)->Item(u"FSuccess"_s)), 0);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].call.prompt, StillFailing);
            EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Information);
        }
        window.reset();
        db.reset();
        fixtures::SampleSet::Connect(info.connectString)->Execute(u"use master drop database DEMO_TRADE"_s);
    }
}

TEST_F(frmCheckResultRepair, ASchemeWithoutProcedurePassesTheItemOnlyWhenItMay)
{
    CheckPlanted();
    Open();
    ChooseScheme(RowOf(6001), 6012); // keep the log: may pass
    RepairRowOf(6001);
    EXPECT_EQ(Spread().Text(6, RowOf(6001)), u"通过"_s);
    EXPECT_EQ(Count(u"select count(*) from t_Log where FUserID = 5"_s), 1);

    // The voucher is to be corrected by hand; the button is no button, but a repair of it
    // (as repair-all makes) changes nothing and says nothing.
    const int voucher = RowOf(4003);
    EXPECT_EQ(Spread().CellKindAt(10, voucher), ui::CellKind::Edit);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(frmCheckResultRepair, ATemplateOpensInTheSqlViewerInTheLanguageOfTheWindow)
{
    UseLanguage(u"en"_s);
    CheckPlanted();
    Open();
    QString shown;
    bool hinted = false;
    EXPECT_TRUE(WhileAnswering<frmDisplaySQL>([&] { RepairRowOf(5001); },
                                              [&](frmDisplaySQL* viewer) {
                                                  shown = viewer->SqlEdit()->Text();
                                                  hinted = vb::CBool(viewer->Dctpara()->Item(u"ShowSqlModal"_s));
                                              }));
    EXPECT_TRUE(shown.contains(u"rename"_s, Qt::CaseInsensitive)) << shown.left(200).toStdString();
    EXPECT_TRUE(hinted);
    // The item stays failing until it is checked again.
    EXPECT_EQ(vb::CLng(ItemAt(RowOf(5001))->Item(u"FSuccess"_s)), 0);
    EXPECT_EQ(vb::CLng(ItemAt(RowOf(5001))->Item(u"FSchemeID"_s)), 5011);
}

TEST_F(frmCheckResultRepair, AMissingTemplateIsReported)
{
    CheckPlanted([this] { db->Execute(u"update t_DBUpgradeScheme_t set FProcedure = 'Missing.sql' where FEntryID = 5011"_s); });
    Open();
    RepairRowOf(5001);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].call.prompt.startsWith(u"修复数据出错,错误原因:"_s));
}

TEST_F(frmCheckResultRepair, RelatedItemsAreCheckedAgainAndTheGridRebuilt)
{
    CheckPlanted();
    Open();
    const auto closing = ItemAt(RowOf(4001));
    db->Execute(u"update t_Balance set FEndBalance = FBeginBalance + FDebit - FCredit,"
                u" FEndBalanceFor = FBeginBalanceFor + FDebitFor - FCreditFor where FAccountID = 1001"_s); // by hand
    RepairRowOf(4002);
    EXPECT_EQ(vb::CLng(closing->Item(u"FSuccess"_s)), 1);
    // Rebuilt: both now stand in the passed group, whose header counts them.
    EXPECT_EQ(Rows(),
              (QStringList{u"[检查结果:不通过(2)]"_s, u"往来单据核销金额超过单据金额: 不通过"_s, u"凭证借贷不平衡: 不通过"_s,
                           u"[检查结果:警告(3)]"_s, u"采购订单分录缺少订单表头: 警告"_s, u"用户名称重复: 警告"_s,
                           u"日志引用了不存在的用户: 警告"_s, u"[检查结果:通过(3)]"_s, u"工资类别结账期间不一致: 通过"_s,
                           u"科目余额期末数不等于期初加借方减贷方: 通过"_s, u"余额表引用了不存在的科目: 通过"_s}));
}

TEST_F(frmCheckResultRepair, RepairAllRepairsEveryRowAsChosenPassingOverTemplatesAndRebuilds)
{
    CheckPlanted();
    Open();
    ChooseScheme(RowOf(6001), 6011);
    ClickTool(u"BandToolBar"_s, u"mnuEditRepair"_s);

    EXPECT_EQ(OrphanLines(), 0); // its row moved up when a related item rebuilt the grid
    EXPECT_EQ(Count(u"select count(*) from t_Log where FUserID = 5"_s), 0);
    EXPECT_EQ(Count(u"select count(*) from t_RP_Contact where FAmountSettled > FAmount"_s), 0);
    EXPECT_EQ(Rows(), (QStringList{
                          u"[检查结果:不通过(1)]"_s,
                          u"凭证借贷不平衡: 不通过"_s,
                          u"[检查结果:警告(1)]"_s,
                          u"用户名称重复: 警告"_s,
                          u"[检查结果:通过(6)]"_s,
                          u"采购订单分录缺少订单表头: 通过"_s,
                          u"往来单据核销金额超过单据金额: 通过"_s,
                          u"工资类别结账期间不一致: 通过"_s,
                          u"科目余额期末数不等于期初加借方减贷方: 通过"_s,
                          u"余额表引用了不存在的科目: 通过"_s,
                          u"日志引用了不存在的用户: 通过"_s,
                      }));
    EXPECT_TRUE(boxes.boxes().empty());
}

// In English the warnings are the last group; with no item passed before the repair, the
// last row of the grid is a warning, and the repair of all rows reaches it.
TEST_F(frmCheckResultRepair, RepairAllReachesTheLastRowWhereNoItemPassed)
{
    UseLanguage(u"en"_s);
    CheckPlanted([this] {
        db->Execute(u"update t_PA_pama set Fperiod = Fperiod - 1"
                    u" where FItemClassID = (select min(FItemClassID) from t_PA_pama)"_s);
    });
    Open();
    const QStringList before = Rows();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(before.join(u'|').contains(u"Passed("_s)) << before.join(u' ').toStdString();
    const QString last = before.last();
    ASSERT_TRUE(last.startsWith(Spread().Text(4, Spread().MaxRows()))) << last.toStdString();
    const int lastId = vb::CLng(ItemAt(Spread().MaxRows())->Item(u"FChkID"_s));

    ClickTool(u"BandToolBar"_s, u"mnuEditRepair"_s);

    EXPECT_EQ(lastId, 6001) << before.join(u' ').toStdString();
    EXPECT_EQ(Count(u"select count(*) from t_Log where FUserID = 5"_s), 0) << "the last row was not repaired";
    EXPECT_EQ(OrphanLines(), 0);
}

TEST_F(frmCheckResultRepair, RepairAllKeepsTheSchemeARowChoseWhenARebuildComesFirst)
{
    CheckPlanted();
    Open();
    ChooseScheme(RowOf(6001), 6012); // keep the log, chosen before 4002 rebuilds the grid
    ClickTool(u"BandToolBar"_s, u"mnuEditRepair"_s);
    EXPECT_EQ(Count(u"select count(*) from t_Log where FUserID = 5"_s), 1);
    EXPECT_EQ(vb::CLng(ItemAt(RowOf(6001))->Item(u"FSchemeID"_s)), 6012);
}

TEST_F(frmCheckResultRepair, RepairAllTellsOnceAtTheEndWhenRowsStillFail)
{
    CheckPlanted([this] { db->Execute(u"update t_DBUpgradeScheme_t set FCanPass = 0 where FEntryID = 5013"_s); });
    Open();
    ChooseScheme(RowOf(5001), 5013);
    ClickTool(u"mnuFile"_s, u"mnuEditRepair"_s);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].call.prompt, StillFailing);
    EXPECT_TRUE(Rows().contains(u"用户名称重复: 警告"_s));
}

TEST_F(frmCheckResultRepair, TheRecheckTakesUpRepairsMadeByHand)
{
    CheckPlanted();
    Open();
    // The unbalanced voucher corrected and the users renamed in the ledger, by hand.
    db->Execute(u"update t_VoucherEntry set FAmount = 300, FAmountFor = 300 where FVoucherID = "
                u"(select max(FVoucherID) from t_Voucher) and FEntryID = 2"_s);
    db->Execute(u"update t_User set FName = '张伟2' where FUserID = 4"_s);
    // A repair by SQL that the user did not start is not checked again.
    db->Execute(u"delete from t_Log where FUserID = 5"_s);
    ClickTool(u"BandToolBar"_s, u"mnuDataRefesh"_s);

    EXPECT_TRUE(Rows().contains(u"凭证借贷不平衡: 通过"_s));
    EXPECT_TRUE(Rows().contains(u"用户名称重复: 通过"_s));
    EXPECT_TRUE(Rows().contains(u"日志引用了不存在的用户: 警告"_s));
    EXPECT_EQ(vb::CLng(ItemAt(RowOf(4003))->Item(u"FSchemeID"_s)), 4031);
}

TEST_F(frmCheckResultRepair, LeavingWithARepairableRowAsksAndEscDoesNot)
{
    CheckPlanted();
    Open();
    boxes.Queue(vb::result::No);
    ClickTool(u"BandToolBar"_s, u"mnuFileExit"_s);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].call.prompt, u"您未进行修复,是否按照所选修复方式进行修复?"_s);
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::YesNo + vb::mb::Information);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OrphanLines(), 2);

    Open();
    boxes.Queue(vb::result::Yes);
    ClickTool(u"mnuFile"_s, u"mnuFileExit"_s);
    EXPECT_EQ(OrphanLines(), 0);
    EXPECT_FALSE(window->isVisible());

    Open();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

TEST_F(frmCheckResultRepair, LeavingAsksNothingWhenOnlyComponentAndTemplateSchemesRemain)
{
    CheckPlanted();
    Open();
    ClickTool(u"BandToolBar"_s, u"mnuEditRepair"_s); // leaves the voucher (by hand) and the users (template)
    ClickTool(u"BandToolBar"_s, u"mnuFileExit"_s);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(window->isVisible());
}
