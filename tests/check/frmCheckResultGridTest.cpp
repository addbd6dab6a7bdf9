// The results window's grid on the sample set with its planted problems: the findings
// grouped under their results with counts, what each kind of row offers, the preselected
// schemes and their notes, collapsing and expanding a group, and an empty report.
#include "CheckResultWindow.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace {

class frmCheckResultGrid : public check_test::CheckResultWindow
{};

} // namespace

TEST_F(frmCheckResultGrid, ShowsThePlantedFindingsGroupedByResultWithTheirCounts)
{
    CheckPlanted();
    Open();
    EXPECT_EQ(window->windowTitle(), u"检查结果处理"_s);
    EXPECT_EQ(Rows(), (QStringList{
                          u"[检查结果:不通过(4)]"_s,
                          u"往来单据核销金额超过单据金额: 不通过"_s,
                          u"科目余额期末数不等于期初加借方减贷方: 不通过"_s,
                          u"余额表引用了不存在的科目: 不通过"_s,
                          u"凭证借贷不平衡: 不通过"_s,
                          u"[检查结果:警告(3)]"_s,
                          u"采购订单分录缺少订单表头: 警告"_s,
                          u"用户名称重复: 警告"_s,
                          u"日志引用了不存在的用户: 警告"_s,
                          u"[检查结果:通过(1)]"_s,
                          u"工资类别结账期间不一致: 通过"_s,
                      }));
    const ui::Grid& grid = Spread();
    EXPECT_EQ(grid.MaxCols(), 13);
    EXPECT_EQ(grid.Text(4, 0), u"检查项"_s);
    EXPECT_TRUE(grid.IsColHidden(13));
    EXPECT_FALSE(grid.IsColHidden(12)); // the check logic is offered in Simplified Chinese
    EXPECT_TRUE(grid.IsBold(6, 0));     // the column the rows are grouped by
}

TEST_F(frmCheckResultGrid, FailedRowsOfferViewSchemesAndRepairPassedRowsNothing)
{
    CheckPlanted();
    Open();
    const ui::Grid& grid = Spread();
    using ui::CellKind;

    const int failed = RowOf(4001);
    EXPECT_EQ(grid.CellKindAt(7, failed), CellKind::Button);
    EXPECT_EQ(grid.CellKindAt(8, failed), CellKind::Combo);
    EXPECT_EQ(grid.CellKindAt(10, failed), CellKind::Button);
    EXPECT_EQ(grid.ButtonText(10, failed), u"修复"_s);
    EXPECT_EQ(grid.CellKindAt(12, failed), CellKind::Button);
    EXPECT_EQ(grid.ComboList(8, failed).size(), 2);
    EXPECT_EQ(grid.ComboIndex(8, failed), 0); // the default scheme
    EXPECT_EQ(grid.Text(9, failed), u"期末余额改为期初余额加借方减贷方（本位币与原币）。"_s);

    const int passed = RowOf(3001);
    for (int col : {7, 8, 10})
        EXPECT_EQ(grid.CellKindAt(col, passed), CellKind::StaticText) << col;

    // A scheme without procedure leaves no repair button; a template scheme offers one.
    const int byHand = RowOf(4003);
    EXPECT_EQ(grid.CellKindAt(10, byHand), CellKind::Edit);
    EXPECT_TRUE(grid.IsLocked(10, byHand));
    EXPECT_EQ(grid.ButtonText(10, RowOf(5001)), u"模版"_s);

    // The rows alternate by the item's place in the report, not by the row.
    EXPECT_EQ(grid.BackColor(4, RowOf(1)), QColor(239, 235, 214));
    EXPECT_EQ(grid.BackColor(4, RowOf(501)), QColor(247, 243, 231));
    const int header = RowOf(501) - 1;
    EXPECT_EQ(grid.BackColor(3, header), QColor(222, 215, 198));
    EXPECT_EQ(grid.ForeColor(3, header), QColor(0, 0, 192));
    EXPECT_TRUE(grid.IsBold(2, header));
}

TEST_F(frmCheckResultGrid, PreselectsTheSchemeChosenLastAndStoresTheShownOne)
{
    CheckPlanted([this] { db->Execute(u"update t_DBUpgradeReport_t set FSchemeID = 6012 where FID = 6001"_s); });
    Open();
    const ui::Grid& grid = Spread();
    EXPECT_EQ(Publics::GetPackedField(grid.Text(8, RowOf(6001)), 0), u"保留日志"_s);
    // Every shown scheme becomes the item's chosen one.
    EXPECT_EQ(vb::CLng(ItemAt(RowOf(501))->Item(u"FSchemeID"_s)), 50101);
}

TEST_F(frmCheckResultGrid, AClickOnAGroupPictureCollapsesAndExpandsItsRows)
{
    CheckPlanted();
    Open();
    const ui::Grid& grid = Spread();
    const int header = RowOf(1) - 1;
    ASSERT_TRUE(IsGroupRow(header));
    const QPixmap expanded = grid.Picture(1, header);

    ClickCell(1, header);
    for (int r = header + 1; r <= header + 3; ++r)
        EXPECT_TRUE(grid.IsRowHidden(r)) << r;
    EXPECT_FALSE(grid.IsRowHidden(header + 4)); // the next group
    EXPECT_NE(grid.Picture(1, header).toImage(), expanded.toImage());

    ClickCell(1, RowOf(501)); // an item row's first column does nothing
    EXPECT_TRUE(grid.IsRowHidden(header + 1));

    ClickCell(1, header);
    for (int r = header + 1; r <= header + 3; ++r)
        EXPECT_FALSE(grid.IsRowHidden(r)) << r;
    EXPECT_EQ(grid.Picture(1, header).toImage(), expanded.toImage());
}

TEST_F(frmCheckResultGrid, AllPassedItemsMakeOneGroupWithoutButtonsOrCombos)
{
    CheckPlanted();
    for (const vb::Variant& value : *report)
        ObjectAs<KeyDict>(value)->SetItem(u"FSuccess"_s, 1);
    Open();
    const QStringList rows = Rows();
    EXPECT_EQ(rows.first(), u"[检查结果:通过(8)]"_s);
    EXPECT_EQ(rows.size(), 9);
    for (int r = 2; r <= Spread().MaxRows(); ++r)
        for (int col : {7, 8, 10})
            EXPECT_EQ(Spread().CellKindAt(col, r), ui::CellKind::StaticText) << r << "," << col;
}

TEST_F(frmCheckResultGrid, OnlyItemsWithACheckOfferItsRowsAndOnlySqlChecksItsLogic)
{
    CheckPlanted();
    ItemOf(*report, 4003)->SetItem(u"FProcedure"_s, u""_s);
    ItemOf(*report, 1)->SetItem(u"FProcedureType"_s, u"COM"_s);
    Open();
    const ui::Grid& grid = Spread();
    EXPECT_EQ(grid.CellKindAt(7, RowOf(4003)), ui::CellKind::StaticText);
    EXPECT_EQ(grid.CellKindAt(12, RowOf(4003)), ui::CellKind::StaticText);
    EXPECT_EQ(grid.CellKindAt(7, RowOf(1)), ui::CellKind::Button);
    EXPECT_EQ(grid.CellKindAt(12, RowOf(1)), ui::CellKind::StaticText);
    EXPECT_EQ(grid.CellKindAt(12, RowOf(501)), ui::CellKind::Button);
}

TEST_F(frmCheckResultGrid, AnEmptyReportShowsTheCaptionsOnly)
{
    CheckPlanted();
    report = std::make_shared<ItemList>();
    Open();
    EXPECT_EQ(Spread().MaxRows(), 0);
    EXPECT_EQ(Spread().Text(6, 0), u"检查结果"_s);
}

// Every text of the window itself in the language; MIROVANE_GRAB_DIR names a folder for
// PNGs of the window as the user sees it in each language.
TEST_F(frmCheckResultGrid, SpeaksTheLanguageOfTheSuiteAndHidesTheCheckLogicOutsideChinese)
{
    const QString grabDir = qEnvironmentVariable("MIROVANE_GRAB_DIR");
    for (const QString& language : {u"chs"_s, u"en"_s, u"cht"_s}) {
        OpenInLanguage(language);
        window->resize(1180, 520);
        QTest::qWait(20);
        if (!grabDir.isEmpty())
            window->grab().save(grabDir + u"/frmCheckResult_"_s + language + u".png"_s);

        const ui::Grid& grid = Spread();
        EXPECT_EQ(grid.IsColHidden(12), language != u"chs"_s) << language.toStdString();
        if (language != u"en"_s)
            continue;
        // Nothing of the window's own is left in Chinese.
        QStringList texts{window->windowTitle(), window->findChild<QLabel*>(u"LabNote"_s)->text(),
                          window->findChild<QLabel*>(u"Panel1"_s)->text()};
        for (int col = 1; col <= grid.MaxCols(); ++col)
            texts << grid.Text(col, 0);
        for (int r = 1; r <= grid.MaxRows(); ++r)
            texts << grid.Text(2, r) << grid.Text(6, r) << grid.ButtonText(7, r) << grid.ButtonText(10, r);
        const auto& bar = *window->findChild<ui::CommandBar*>(u"ABar"_s);
        const std::pair<QString, QString> bandTools[] = {
            {u"Menu"_s, u"mnuFile"_s},
            {u"Menu"_s, u"mnuHelp"_s},
            {u"mnuFile"_s, u"mnuEditRepair"_s},
            {u"mnuFile"_s, u"mnuDataRefesh"_s},
            {u"mnuFile"_s, u"mnuFileExit"_s},
            {u"BandToolBar"_s, u"mnuEditRepair"_s},
            {u"BandToolBar"_s, u"mnuDataRefesh"_s},
            {u"BandToolBar"_s, u"mnuFileExit"_s},
        };
        for (const auto& [band, tool] : bandTools)
            texts << bar.BandToolCaption(band, tool) << bar.BandToolTip(band, tool);
        texts << bar.BandCaption(u"mnuFile"_s);
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_s))) << text.toStdString();
    }
}

// A screen reader reads each cell as it shows: the buttons by their captions, the scheme by
// its name alone (not the ids, padding and SQL packed behind it), the result icon as the
// result and a group's toggle as what a click on it does; the subsystem column is wide
// enough for its names in each language, and every column fits the window as it opens and
// after it is made narrower, without scrolling sideways.
TEST_F(frmCheckResultGrid, CellsReadAsTheyShowAndSubsystemsFitInEachLanguage)
{
    CheckPlanted();
    const std::tuple<QString, QString, QString, QString, QString> cases[] = {
        {u"chs"_s, u"查看"_s, u"修复"_s, u"折叠"_s, u"展开"_s},
        {u"cht"_s, u"查看"_s, u"修復"_s, u"摺疊"_s, u"展開"_s},
        {u"en"_s, u"View"_s, u"Repair"_s, u"Collapse"_s, u"Expand"_s},
    };
    for (const auto& [language, view, repair, collapse, expand] : cases) {
        testing_support::UseLanguage(language);
        Open();
        const ui::Grid& grid = Spread();
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.view());
        ASSERT_TRUE(table && table->tableInterface());
        const auto name = [&](int col, int row) {
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row - 1, col - 1);
            return cell ? cell->text(QAccessible::Name) : QString();
        };
        const int failed = RowOf(4001);
        EXPECT_EQ(name(7, failed), view) << language.toStdString();
        EXPECT_EQ(name(10, failed), repair) << language.toStdString();
        EXPECT_EQ(name(8, failed), Publics::GetPackedField(grid.Text(8, failed), 0)) << language.toStdString();
        EXPECT_FALSE(name(8, failed).isEmpty() || name(8, failed).contains(u"  "_s) || name(8, failed).contains(u'|'));
        EXPECT_EQ(name(2, failed), grid.Text(6, failed)) << language.toStdString();
        EXPECT_FALSE(grid.Text(6, failed).isEmpty());
        ASSERT_TRUE(IsGroupRow(1));
        EXPECT_EQ(name(1, 1), collapse) << language.toStdString();
        ClickCell(1, 1);
        EXPECT_TRUE(grid.IsRowHidden(2));
        EXPECT_EQ(name(1, 1), expand) << language.toStdString();
        ClickCell(1, 1);

        // For a person to look at ($MIROVANE_SHOTS, else a folder in the temporary folder).
        const QString shots = qEnvironmentVariable("MIROVANE_SHOTS", QDir::temp().filePath(u"mirovane-shots"_s)) + u"/check"_s;
        QDir().mkpath(shots);
        EXPECT_TRUE(window->grab().save(shots + u"/results-with-findings-"_s + language + u".png"_s));

        const QFontMetrics metrics = grid.view()->fontMetrics();
        for (int r = 1; r <= grid.MaxRows(); ++r) {
            if (!IsGroupRow(r)) {
                EXPECT_GE(grid.CellRect(3, r).width(), metrics.horizontalAdvance(grid.Text(3, r)) + 6)
                    << language.toStdString() << " " << grid.Text(3, r).toStdString();
            }
        }
        for (const QSize size : {window->size(), QSize(900, 500)}) {
            window->resize(size);
            QApplication::processEvents();
            EXPECT_LE(grid.view()->horizontalHeader()->length(), grid.view()->viewport()->width())
                << language.toStdString() << " " << size.width();
        }
        window.reset();
    }
}
