// The results window's commands on the sample set with its planted problems: its texts
// and tools, the view button with the displayer, the check logic through sp_helptext,
// F7 on the description and the repair note, and the busy guard of the viewers.
#include "CheckResultWindow.h"

#include "check/CheckResultRules.h"
#include "check/frmDisplayNote.h"
#include "check/frmDisplaySQL.h"
#include "com/Com.h"
#include "suite/DispBuilder.h"
#include "ui/CodeEditor.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

const QString Displayer = u"DispBuilderWindow"_s;

class frmCheckResultCommands : public check_test::CheckResultWindow
{
protected:
    ui::CommandBar& ABar() const { return *window->findChild<ui::CommandBar*>(u"ABar"_s); }

    // The displayer's table as "title|title" and "value|value" lines.
    static QStringList TableOf(QDialog* displayer)
    {
        const auto* grid = displayer->findChild<ui::Grid*>(u"grdLines"_s);
        QStringList lines;
        for (int r = 0; r <= grid->MaxRows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= grid->MaxCols(); ++c)
                cells << grid->Text(c, r);
            lines << cells.join(u'|');
        }
        return lines;
    }

    void PressF7On(int col, int row)
    {
        Spread().SetActiveCell(col, row);
        QTest::keyClick(Spread().view(), Qt::Key_F7);
    }
};

} // namespace

TEST_F(frmCheckResultCommands, ShowsItsTextsAndToolsWithHelpSwitchedOff)
{
    CheckPlanted();
    Open();
    EXPECT_EQ(window->findChild<QLabel*>(u"Panel1"_s)->text(), u"详细说明，修复说明列可通过F7查看完整描述"_s);
    EXPECT_TRUE(window->findChild<QLabel*>(u"LabNote"_s)->text().startsWith(u"注意：详细说明"_s));
    ui::CommandBar& bar = ABar();
    EXPECT_EQ(bar.BandToolCaption(u"Menu"_s, u"mnuFile"_s), u"文件(&F)"_s);
    EXPECT_EQ(bar.BandToolCaption(u"mnuFile"_s, u"mnuDataRefesh"_s), u"重检"_s);
    EXPECT_EQ(bar.BandToolTip(u"mnuFile"_s, u"mnuDataRefesh"_s), u"重新检查"_s);
    EXPECT_EQ(bar.BandToolCaption(u"mnuFile"_s, u"mnuFileExit"_s), u"退出(&X)"_s);
    EXPECT_EQ(bar.BandToolTip(u"BandToolBar"_s, u"mnuEditRepair"_s), u"全部修复"_s);
    EXPECT_EQ(bar.ToolCaption(u"mnuDataRefesh"_s), u"刷新"_s);
    EXPECT_FALSE(bar.IsToolVisible(u"help"_s));
    EXPECT_FALSE(bar.HandleKeyDown(Qt::Key_F1, {})); // switched off, its key too
}

TEST_F(frmCheckResultCommands, TheViewButtonShowsTheOffendingRowsInTheDisplayer)
{
    CheckPlanted();
    Open();
    QStringList table;
    QString caption;
    EXPECT_TRUE(WhileAnswering<QDialog>([&] { ClickCell(7, RowOf(1)); },
                                        [&](QDialog* shown) {
                                            caption = shown->windowTitle();
                                            table = TableOf(shown);
                                        },
                                        Displayer));
    EXPECT_EQ(caption, u"无表头的采购订单分录"_s);
    EXPECT_EQ(table,
              (QStringList{u"订单内码|分录号|物料|数量|金额"_s, u"9000001|1|5000001|5|62.5"_s, u"9000001|2|5000002|3|37.5"_s}));
    EXPECT_TRUE(boxes.boxes().empty());
}

// A displayer that records what it is asked to show; the hook runs when its columns are set,
// before the window reads the rows and lets waiting events run.
class RecordingDisplayer : public suite::DispBuilder
{
public:
    inline static int shows = 0;
    inline static std::function<void()> onCols;
    void SetCols(qint32 cols) override
    {
        DispBuilder::SetCols(cols);
        if (onCols)
            QTimer::singleShot(0, onCols);
    }
    void Show(qint32, qint32) override { ++shows; }
};

TEST_F(frmCheckResultCommands, ASecondViewClickWhileTheFirstOpensIsIgnored)
{
    CheckPlanted();
    Open();
    const int row = RowOf(1);
    com::ScopedRegistration displayer(u"V9Odurerura.DispBuilder"_s, [] { return std::make_shared<RecordingDisplayer>(); });
    RecordingDisplayer::shows = 0;
    RecordingDisplayer::onCols = [&] {
        RecordingDisplayer::onCols = nullptr;
        Q_EMIT Spread().ButtonClicked(7, row); // the grid's event, while the first click reads its rows
    };
    ClickCell(7, row);
    EXPECT_EQ(RecordingDisplayer::shows, 1);
    EXPECT_TRUE(boxes.boxes().empty()); // the first still read all its rows
    // The guard is cleared afterwards.
    ClickCell(7, row);
    EXPECT_EQ(RecordingDisplayer::shows, 2);
}

TEST_F(frmCheckResultCommands, AMissingDisplayerIsReportedAndTheNextClickWorks)
{
    CheckPlanted();
    Open();
    {
        com::ScopedRegistration missing(u"V9Odurerura.DispBuilder"_s, [] { return com::ObjectPtr(); });
        ClickCell(7, RowOf(1));
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].call.prompt.startsWith(u"查看检查结果出错，原因"_s));
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Critical);
    EXPECT_TRUE(WhileAnswering<QDialog>([&] { ClickCell(7, RowOf(1)); }, [](QDialog*) {}, Displayer));
}

// Every check of the product's catalogue is a procedure of the account set: it ran and found
// the planted rows, and 查看 shows its definition, without the template hint.
TEST_F(frmCheckResultCommands, TheCheckLogicShowsTheStoredProcedureThatFoundTheRows)
{
    CheckPlanted();
    Open();
    const int row = RowOf(4001);
    EXPECT_EQ(Rows().at(row - 1), u"科目余额期末数不等于期初加借方减贷方: 不通过"_s);
    EXPECT_GT(CheckRows(*ItemAt(row))->RecordCount(), 0);

    QString text;
    bool hinted = true;
    EXPECT_TRUE(WhileAnswering<frmDisplaySQL>([&] { ClickCell(12, row); },
                                              [&](frmDisplaySQL* viewer) {
                                                  text = viewer->SqlEdit()->Text();
                                                  hinted = vb::CBool(viewer->Dctpara()->Item(u"ShowSqlModal"_s));
                                              }));
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].call.prompt.toStdString();
    EXPECT_TRUE(text.startsWith(u"create procedure p_DBCheck_WrongClosingBalances"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"where FEndBalance<>FBeginBalance+FDebit-FCredit"_s)) << text.toStdString();
    EXPECT_FALSE(hinted);

    // Every other check's logic opens too.
    for (const int chkId : {1, 501, 3001, 4002, 4003, 5001, 6001})
        EXPECT_TRUE(WhileAnswering<frmDisplaySQL>([&] { ClickCell(12, RowOf(chkId)); }, [](frmDisplaySQL*) {})) << chkId;
    EXPECT_TRUE(boxes.boxes().empty());

    // A procedure the set no longer holds is reported, and the next click works again.
    db->Execute(u"drop procedure p_DBCheck_DuplicateUserNames"_s);
    EXPECT_FALSE(WhileAnswering<frmDisplaySQL>([&] { ClickCell(12, RowOf(5001)); }, [](frmDisplaySQL*) {}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].call.prompt.startsWith(u"查看检查逻辑时出错,错误原因:"_s));
    EXPECT_EQ(boxes.boxes()[0].call.buttons, vb::mb::Critical);
    EXPECT_TRUE(WhileAnswering<frmDisplaySQL>([&] { ClickCell(12, row); }, [](frmDisplaySQL*) {}));
}

// What a screen reader and a person meet in each language: the bars, the findings window's
// table and the SQL viewer's editor are named; the results window and the SQL viewer showing
// a check's logic are grabbed for a person to look at ($MIROVANE_SHOTS, else a folder in the
// temporary folder). The logic opens from the window in Simplified Chinese only, so the
// others show it in a viewer opened as the window opens it.
TEST_F(frmCheckResultCommands, NamesItsBarsAndViewersForAScreenReaderInEachLanguage)
{
    const QString shots = qEnvironmentVariable("MIROVANE_SHOTS", QDir::temp().filePath(u"mirovane-shots"_s)) + u"/check"_s;
    QDir().mkpath(shots);
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    for (const QString& language : {u"chs"_s, u"cht"_s, u"en"_s}) {
        OpenInLanguage(language);
        QStringList names;
        for (const QString& band : {u"Menu"_s, u"mnuFile"_s, u"BandToolBar"_s})
            names << nameOf(ABar().findChild<QWidget*>(band));

        QString caption;
        EXPECT_TRUE(WhileAnswering<QDialog>([&] { ClickCell(7, RowOf(4001)); },
                                            [&](QDialog* shown) {
                                                caption = shown->windowTitle();
                                                names << nameOf(shown->findChild<ui::Grid*>(u"grdLines"_s)->view());
                                            },
                                            Displayer));
        EXPECT_EQ(names.last(), caption);
        EXPECT_TRUE(window->grab().save(shots + u"/results-"_s + language + u".png"_s));

        frmDisplaySQL viewer;
        viewer.setDctpara(parameters);
        viewer.SqlEdit()->SetText(CheckResultRules::CheckLogicText(db, *ItemAt(RowOf(4001))));
        viewer.resize(720, 420);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        names << nameOf(viewer.SqlEdit());
        EXPECT_TRUE(viewer.grab().save(shots + u"/check-logic-"_s + language + u".png"_s));

        for (const QString& name : names) {
            EXPECT_FALSE(name.trimmed().isEmpty()) << language.toStdString() << " " << names.join(u',').toStdString();
            if (language == u"en"_s)
                EXPECT_FALSE(name.contains(QRegularExpression(u"[\\x{4e00}-\\x{9fff}]"_s))) << name.toStdString();
        }
    }
}

TEST_F(frmCheckResultCommands, F7ShowsTheDescriptionOrTheFullRepairNote)
{
    CheckPlanted([this] {
        db->Execute(u"update t_DBUpgradeScheme_t set FDescription = '先核对@*红色部分*@再执行' where FEntryID = 4011"_s);
    });
    Open();
    const int row = RowOf(4001);
    EXPECT_EQ(Spread().Text(9, row), u"先核对\r\n红色部分再执行"_s);

    QString caption;
    QString shown;
    QString red;
    EXPECT_TRUE(
        WhileAnswering<frmDisplayNote>([&] { PressF7On(9, row); },
                                       [&](frmDisplayNote* viewer) {
                                           caption = viewer->windowTitle();
                                           const auto* edit = viewer->findChild<QTextEdit*>(u"TxtNote"_s);
                                           shown = edit->toPlainText();
                                           for (auto block = edit->document()->begin(); block.isValid(); block = block.next())
                                               for (auto it = block.begin(); !it.atEnd(); ++it)
                                                   if (it.fragment().charFormat().foreground().color() == QColor(255, 0, 0))
                                                       red += it.fragment().text();
                                       }));
    EXPECT_EQ(caption, u"修复说明"_s);
    EXPECT_EQ(shown, u"    先核对红色部分再执行"_s);
    EXPECT_EQ(red, u"红色部分"_s);

    EXPECT_TRUE(WhileAnswering<frmDisplayNote>([&] { PressF7On(5, row); },
                                               [&](frmDisplayNote* viewer) { caption = viewer->windowTitle(); }));
    EXPECT_EQ(caption, u"详细说明"_s);

    EXPECT_FALSE(WhileAnswering<frmDisplayNote>([&] { PressF7On(4, row); }, [](frmDisplayNote*) {}));
}

TEST_F(frmCheckResultCommands, TheWindowsKeysReachTheToolbarShortcuts)
{
    CheckPlanted();
    Open();
    db->Execute(u"update t_User set FName = '张伟2' where FUserID = 4"_s); // renamed by hand
    QTest::keyClick(Spread().view(), Qt::Key_F5);                          // the re-check's key
    EXPECT_TRUE(Rows().contains(u"用户名称重复: 通过"_s));
}
