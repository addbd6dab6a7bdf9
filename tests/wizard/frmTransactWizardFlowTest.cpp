// A source account set carried through the wizard's pages by its buttons: the chooser and
// what choosing fills in, the data check with its verdicts and the settle date, the target
// page's gate, and Finish with its refusals and its result.
#include "WizardFixture.h"

#include "ado/Recordset.h"
#include "carry/ResultReporter.h"
#include "check/frmCheckResult.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QAbstractSlider>
#include <QTest>
#include <utility>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

// Fixture for driving one wizard from the chooser through to Finish. It adds helpers that fill the
// target page, reach the Finish page, cancel the chooser, read a source profile value and list the
// registered set names. m_folder gives each test its own temporary folder to type as the target
// directory.
class FlowTest : public WizardTest
{
protected:
    // Fills the target page for a new set in the test's folder.
    void FillTarget(frmTransactWizard& w, const QString& number = u"2027"_s, const QString& name = u"新公司2027"_s)
    {
        // Defaults 2027 and 新公司2027 are the number and name that the Finish tests later look for
        // among the registered names. The folder is typed in Windows form through
        // winfs::ToWindowsPath, like the other paths these tests hand to the wizard.
        Edit(w, "txtAcctNum")->setText(number);
        Edit(w, "TxtAccName")->setText(name);
        Edit(w, "txtDBDir")->setText(winfs::ToWindowsPath(m_folder.path()));
    }

    // Chooses the source, passes its check and fills the target: Finish is next.
    void ReachFinish(frmTransactWizard& w)
    {
        // The page trace shows what each step does. The first Next runs the check and shows page
        // 3. The second Next goes to the target page, page 4. After FillTarget the third Next
        // reaches page 5, where Finish is on, matching the 4, 4, 5 pages of the target-gate test.
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        Button(w, "cmdNext")->click();
        FillTarget(w);
        Button(w, "cmdNext")->click();
    }

    // Cancels the chooser once it is up, after the boxes its listing shows.
    static void CancelChooser(QWidget& dialog)
    {
        // When the chooser's CancelButton is not there yet, as when the damaged-store box comes up
        // first, it waits 10 ms and then waits again for the next dialog to open. It keeps doing
        // this until a dialog with that button appears.
        if (auto* cancel = dialog.findChild<QPushButton*>(u"CancelButton"_s))
            cancel->click();
        else
            QTimer::singleShot(10, [] { WhenDialogOpens(CancelChooser); });
    }

    // Reads one FValue from the source's t_SystemProfile under category 'Ambervale'. The key is
    // pasted into the SQL text and is only ever a literal here. The unposted-voucher test expects
    // an empty string when no SettleDate row was written.
    static QString SourceProfile(const QString& key)
    {
        return Scalar(Connect(SourceDB),
                      u"select FValue from t_SystemProfile where FCategory='Ambervale' and FKey='"_s + key + u"'"_s)
            .toString();
    }

    static QStringList RegisteredNames()
    {
        // Walks the account manager's list from its first row until Eof and collects FAcctName.
        // The Finish tests use it to see whether a new set was registered, and how many times.
        QStringList names;
        for (auto list = suite::AcctMgr().GetAccountList(); !list->Eof(); list->MoveNext())
            names << list->Fields()[u"FAcctName"_s].Value().toString();
        return names;
    }

    // Target directory for the carry, removed with the fixture. The host-path test expects it to
    // hold no files when another folder was typed.
    QTemporaryDir m_folder;
};

TEST_F(FlowTest, ChoosingASourceFillsTheSourceTheTargetDefaultsAndTheSummary)
{
    MakeSource();
    QMap<QString, QString> seen;
    bool serverEnabled = true, finishEnabled = true;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        // Reads six edit fields by object name into the map, so that one Run collects everything
        // and the checks can follow after the window is gone.
        for (const char* name : {"txtDB", "txtYearPeriod", "Txtuid_1", "TxtPassword_1", "TxtYear", "TxtPeriod"})
            seen[QString::fromLatin1(name)] = Edit(w, name)->text();
        // The Tag properties are joined with '|' so that one comparison checks all five. The
        // expected order is Login, Password, Server, SourceDB, Password, while the visible
        // password field shows only spaces.
        seen[u"tags"_s] =
            QStringList{Edit(w, "Txtuid_0")->property("Tag").toString(), Edit(w, "TxtPassword_0")->property("Tag").toString(),
                        Combo(w, "Cobdbserver_0")->property("Tag").toString(), Edit(w, "txtDB")->property("Tag").toString(),
                        Edit(w, "TxtPassword_1")->property("Tag").toString()}
                .join(u'|');
        // Packs both DBMS boxes' texts and the source box's item data into one string, expected as
        // "SQL Server2000|SQL Server2000|1".
        seen[u"dbms"_s] = Combo(w, "cobDBMS_0")->currentText() + u'|' + Combo(w, "cobDBMS_1")->currentText() + u'|'
                          + Combo(w, "cobDBMS_0")->currentData().toString();
        seen[u"server"_s] = Combo(w, "Cobdbserver_1")->currentText();
        seen[u"summary"_s] = Find<QLabel>(w, "lblPreReport")->text();
        serverEnabled = Combo(w, "Cobdbserver_1")->isEnabled();
        finishEnabled = Button(w, "cmdFinished")->isEnabled();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(seen[u"txtDB"_s], SourceName);
    EXPECT_EQ(seen[u"txtYearPeriod"_s], u"2026年第12期"_s);
    EXPECT_EQ(seen[u"Txtuid_1"_s], Login);
    // The target password shows ten spaces, while its Tag (checked below) carries the real
    // password.
    EXPECT_EQ(seen[u"TxtPassword_1"_s], QString(10, u' '));
    EXPECT_EQ(seen[u"tags"_s], QStringList({Login, Password, Server, SourceDB, Password}).join(u'|'));
    // A source at 2026 period 12 proposes the next year's first period: 2027 and 1. Compare 2026/5
    // giving 2026/6 in the next test.
    EXPECT_EQ(seen[u"TxtYear"_s], u"2027"_s);
    EXPECT_EQ(seen[u"TxtPeriod"_s], u"1"_s);
    EXPECT_EQ(seen[u"server"_s], Server);
    EXPECT_EQ(seen[u"dbms"_s], u"SQL Server2000|SQL Server2000|1"_s);
    // After choosing, the target's server box is locked and Finish stays off, because no check has
    // passed yet.
    EXPECT_FALSE(serverEnabled);
    EXPECT_FALSE(finishEnabled);
    EXPECT_TRUE(seen[u"summary"_s].contains(u"账套名:"_s + SourceName)) << seen[u"summary"_s].toStdString();
    EXPECT_TRUE(seen[u"summary"_s].contains(u"账套实体名:"_s + SourceDB)) << seen[u"summary"_s].toStdString();
    EXPECT_TRUE(TakeBoxes().isEmpty());
}

TEST_F(FlowTest, ASourceInTheMiddleOfItsYearProposesItsNextPeriod)
{
    // Period 5 of 2026 is not the last of its year, so the proposal stays in 2026 with period 6.
    MakeSource(SourceDB, 2026, 5);
    QString year, period;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        year = Edit(w, "TxtYear")->text();
        period = Edit(w, "TxtPeriod")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(year, u"2026"_s);
    EXPECT_EQ(period, u"6"_s);
}

TEST_F(FlowTest, TheChooserRefusesWhatItCannotUse)
{
    // OLDSET is made as an older-version set. Only the "an older set" case chooses it; the other
    // cases are refused before any set is picked.
    MakeSource(u"OLDSET"_s, 2026, 12, {.olderVersion = true});
    struct Case
    {
        const char* name;
        std::function<void(frmTransactWizard&)> act;
        QString message;
    };
    // Each case pairs an action with the single box it must show. In every case txtDB must stay
    // empty, meaning nothing was chosen.
    const Case cases[] = {
        {"blank administrator",
         [](frmTransactWizard& w) {
             // A name of only spaces counts as blank, as the expected box shows.
             Edit(w, "Txtuid_0")->setText(u"  "_s);
             Button(w, "cmdSelDB")->click();
         },
         u"源数据库的账套管理用户名不能为空！"_s},
        {"blank middle-tier server",
         [](frmTransactWizard& w) {
             // An empty edit text in the middle-tier box is refused before the chooser opens.
             Combo(w, "Cobdbserver_0")->setEditText(QString());
             Button(w, "cmdSelDB")->click();
         },
         u"源数据库的中间层服务器不能为空！"_s},
        {"an older set", [](frmTransactWizard& w) { ChooseSource(w, u"OLDSET"_s); }, u"所选择账套不是当前版本!"_s},
        {"a database that is no account set",
         [](frmTransactWizard& w) {
             // The password is typed before cmdAll lists every database on the server. This lets
             // master be picked even though it is no registered set.
             Edit(w, "TxtPassword_0")->setText(Password);
             ChooseSource(w, u"master"_s, [](QWidget& chooser) { chooser.findChild<QPushButton*>(u"cmdAll"_s)->click(); });
         },
         u"所选数据库不是已登记的账套，不能结转。"_s},
        {"a damaged account-set store",
         [](frmTransactWizard& w) {
             // Overwrites the account-set store with 4096 'x' bytes, so it cannot be read as a
             // store. The box must name that store path.
             QFile store(suite::AcctMgr::StorePath());
             ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
             store.write(QByteArray(4096, 'x'));
             store.close();
             // The chooser may still open after the error box; CancelChooser then closes it once
             // it is up.
             WhenDialogOpens(CancelChooser);
             Button(w, "cmdSelDB")->click();
         },
         u"账套管理库"_s + suite::AcctMgr::StorePath() + u"无法使用：文件已损坏或不是账套管理库。"_s},
    };
    // Each case runs in its own Run, with its own wizard and its own chooser.
    for (const Case& c : cases) {
        QString db;
        Run([&](frmTransactWizard& w) {
            c.act(w);
            db = Edit(w, "txtDB")->text();
            // Unloads the chooser and, after the loop body, releases the default wizard. This
            // keeps one case's fields and verdicts from reaching the next case.
            frmSelDB::Unload();
            Button(w, "cmdCancel")->click();
        });
        // Exactly one box per case; streaming the case name labels the failure.
        EXPECT_EQ(TakeBoxes(), (Texts{c.message})) << c.name;
        EXPECT_EQ(db, QString()) << c.name;
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

TEST_F(FlowTest, ASetWhoseDatabaseIsGoneIsToldWithTheErrorAndTheChooserStays)
{
    // Registers set 09 with a connection to catalog GONE, a database no MakeSource created, so
    // choosing it must fail when it connects.
    suite::AcctMgr().AddAccount(u"09"_s, u"消失的公司"_s,
                                u"Provider=SQLOLEDB.1;User ID=sa;Password=Secret-1;Data Source=(local);Initial Catalog=GONE"_s, 0,
                                1, Server, Login, Password, u"GONE"_s, u"3.0.01.12"_s);
    QString db;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w, u"GONE"_s);
        db = Edit(w, "txtDB")->text();
        frmSelDB::Unload();
        Button(w, "cmdCancel")->click();
    });
    const Texts shown = TakeBoxes();
    ASSERT_EQ(shown.size(), 1);
    // Only the prefix naming cmdSelDB_Click and the database name are pinned. The rest of the text
    // comes from the database error.
    EXPECT_TRUE(shown.first().startsWith(u"frmTransactWizard::cmdSelDB_Click(), "_s)) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(u"GONE"_s)) << shown.first().toStdString();
    EXPECT_EQ(db, QString());
}

TEST_F(FlowTest, OpeningTheChooserAgainAsksForANewCheckEvenWhenItIsCancelled)
{
    MakeSource();
    QString db;
    bool finishEnabled = true;
    Run([&](frmTransactWizard& w) {
        // The check has passed and the target is filled before the user goes back, so the
        // cancelled chooser has to clear a verdict that really existed.
        ReachFinish(w);
        // Back on the source page, the chooser opened and cancelled.
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(1);
        WhenDialogOpens([](QWidget& chooser) { chooser.findChild<QPushButton*>(u"CancelButton"_s)->click(); });
        Button(w, "cmdSelDB")->click();
        // Cancelling keeps the chosen name in txtDB, yet Finish turns off: reopening the chooser
        // alone asks for a new check.
        db = Edit(w, "txtDB")->text();
        finishEnabled = Button(w, "cmdFinished")->isEnabled();
        // Going back to tab index 3 and pressing Next there yields the box that no check has been
        // made.
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(3);
        Button(w, "cmdNext")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(db, SourceName);
    EXPECT_FALSE(finishEnabled);
    EXPECT_EQ(TakeBoxes(), (Texts{u"未进行数据检查，不能进行账套结转!"_s}));
}

TEST_F(FlowTest, TheCheckOfAReadySetPassesWritesTheSettleDateAndOpensTheResults)
{
    MakeSource();
    QString verdict, colour;
    bool showEnabled = false, resultsShown = false;
    int page = -1;
    Run([&](frmTransactWizard& w) {
        // CmdShow before any check shows the box that there is nothing to show. It is the one box
        // this test expects.
        Button(w, "CmdShow")->click();
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        page = Page(w);
        verdict = Find<QLabel>(w, "lblDisplayResult")->text();
        colour = Find<QLabel>(w, "lblDisplayResult")->palette().color(QPalette::WindowText).name();
        showEnabled = Button(w, "CmdShow")->isEnabled();
        WhenDialogOpens([&](QWidget& results) {
            resultsShown = qobject_cast<frmCheckResult*>(&results) != nullptr;
            results.close();
        });
        Button(w, "CmdShow")->click();
        Button(w, "cmdNext")->click();
        // Packs two readings into one number: page 3 after the check and page 4 after the next
        // Next give 3*10+4 = 34.
        page = page * 10 + Page(w);
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), (Texts{u"没有检查信息可以显示!"_s}));
    EXPECT_EQ(page, 34);
    EXPECT_EQ(verdict, u"所有检查点检查通过，请继续或点击[检查结果]查看检查结果。"_s);
    // A verdict with no problems is black (#000000). A set with planted problems gets blue
    // (#0000ff) in the problems test.
    EXPECT_EQ(colour, u"#000000"_s);
    EXPECT_TRUE(showEnabled);
    EXPECT_TRUE(resultsShown);
    // The settle date is the first day of the proposed year and period, 2027 period 1, giving
    // 2027-01-01.
    EXPECT_EQ(SourceProfile(u"SettleDate"_s), u"2027-01-01"_s);
}

// The check page shows the verdict of the set now chosen, or none: none while a check runs
// (when no other set can be chosen) and none once another set is chosen.
TEST_F(FlowTest, TheCheckPageShowsTheVerdictOfTheSetChosenOrNone)
{
    MakeSource();
    // A second registered set, OTHER, is chosen later to see the first set's verdict cleared.
    MakeSource(u"OTHER"_s, 2026, 12, {}, u"别的公司"_s);
    QStringList seen;
    Run([&](frmTransactWizard& w) {
        auto* verdict = Find<QLabel>(w, "lblDisplayResult");
        auto* message = Find<QLabel>(w, "lblDisplayExecuteSQL");
        // Records the verdict, or "-" when it is hidden, together with the message label's text,
        // under a label for the moment.
        const auto look = [&](const QString& when) {
            seen << when + u": "_s + (verdict->isVisible() ? verdict->text() : u"-"_s) + u" / "_s + message->text();
        };
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        look(u"checked"_s);
        // Once the second check is under way, the user looks and tries to choose the other set.
        bool once = false;
        // Reacts only to the first progress step of the second check. std::exchange returns the
        // old flag, so every later step returns at once.
        QObject::connect(Find<QProgressBar>(w, "pgbShow"), &QProgressBar::valueChanged, &w, [&] {
            if (std::exchange(once, true))
                return;
            // Deferred with a zero timer, so it runs from the event loop the check keeps turning,
            // not inside the valueChanged emission.
            QTimer::singleShot(0, &w, [&] {
                seen << (verdict->isVisible() ? u"verdict while checking"_s : u"none while checking"_s);
                seen << (Button(w, "cmdCheck")->isEnabled() ? u"check on"_s : u"check off"_s);
                QAccessible::queryAccessibleInterface(Button(w, "cmdSelDB"))
                    ->actionInterface()
                    ->doAction(QAccessibleActionInterface::pressAction());
                // A pressed button clicks once its press has been shown, a moment later.
                QTest::qWait(400);
                // If the wizard is still the active modal widget, no chooser opened on top of it.
                seen << (QApplication::activeModalWidget() == &w ? u"no chooser"_s : u"chooser"_s);
            });
        });
        // Starts the second check from cmdCheck. The recorded lines show the verdict hidden and
        // cmdCheck off while it runs.
        Button(w, "cmdCheck")->click();
        ChooseSource(w, u"OTHER"_s);
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(3);
        // With OTHER chosen, the verdict is hidden and the message label is back to its opening
        // text, so Next at 464 finds no check.
        look(u"other chosen"_s);
        Button(w, "cmdNext")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(seen), (Texts{u"checked: 所有检查点检查通过，请继续或点击[检查结果]查看检查结果。 / 检查完成"_s,
                                  u"none while checking"_s, u"check off"_s, u"no chooser"_s, u"other chosen: - / 执行数据检查："_s}));
    EXPECT_EQ(TakeBoxes(), (Texts{u"未进行数据检查，不能进行账套结转!"_s}));
}

TEST_F(FlowTest, NoCheckRunsWithoutANewPeriodToTakeTheSettleDateFrom)
{
    MakeSource();
    int page = -1;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        // With an empty period there is no date to take the settle date from.
        Edit(w, "TxtPeriod")->clear();
        Button(w, "cmdNext")->click();
        // Expected page 4, the page the target-gate test also stays on with TxtPeriod focused,
        // rather than the check's page 3.
        page = Page(w);
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(3);
        Button(w, "cmdNext")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), (Texts{u"结转账套会计期间不能为空！"_s, u"未进行数据检查，不能进行账套结转!"_s}));
    EXPECT_EQ(page, 4);
    // Counts SettleDate rows directly; zero shows the refused check wrote nothing.
    EXPECT_EQ(Scalar(Connect(SourceDB), u"select count(*) from t_SystemProfile where FCategory='Ambervale' and FKey='SettleDate'"_s)
                  .toInt(),
              0);
}

TEST_F(FlowTest, TheChooserListsEveryDatabaseOfTheSourceServer)
{
    MakeSource();
    // LOOSE exists on the server but is not registered, so the chooser must list it with an empty
    // name column.
    Connect(u"master"_s)->Execute(u"create database LOOSE"_s);
    QStringList listed;
    Run([&](frmTransactWizard& w) {
        Edit(w, "TxtPassword_0")->setText(Password);
        WhenDialogOpens([&](QWidget& chooser) {
            chooser.findChild<QPushButton*>(u"cmdAll"_s)->click();
            auto* list = chooser.findChild<QTreeWidget*>(u"lvDB"_s);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0) + u'|' + list->topLevelItem(i)->text(1);
            chooser.findChild<QPushButton*>(u"CancelButton"_s)->click();
        });
        Button(w, "cmdSelDB")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), Texts());
    EXPECT_TRUE(listed.contains(SourceName + u'|' + SourceDB)) << listed.join(u' ').toStdString();
    EXPECT_TRUE(listed.contains(u"|LOOSE"_s)) << listed.join(u' ').toStdString();
}

TEST_F(FlowTest, AnUnpostedVoucherStopsTheCheckBeforeTheSettleDate)
{
    MakeSource(SourceDB, 2026, 12, {.unpostedVoucher = true});
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        Button(w, "cmdNext")->click();
        Button(w, "cmdCancel")->click();
    });
    // The unposted-voucher refusal comes first, from the check. The verdict that the check did not
    // pass follows at the second Next.
    EXPECT_EQ(TakeBoxes(), (Texts{u"存在未过账凭证，不能结转！"_s, u"数据检查未通过，不能进行账套结转!"_s}));
    EXPECT_EQ(SourceProfile(u"SettleDate"_s), QString());
}

TEST_F(FlowTest, ASetWithProblemsGetsTheBlueVerdictAndItsReportIsSaved)
{
    MakeSource(SourceDB, 2026, 12, {.plantProblems = true});
    QString verdict, colour;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        verdict = Find<QLabel>(w, "lblDisplayResult")->text();
        colour = Find<QLabel>(w, "lblDisplayResult")->palette().color(QPalette::WindowText).name();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(verdict, u"一部分检查点未通过检查，建议点击[检查结果]查看检查结果，并执行数据修复后再进行账套结转操作。"_s);
    EXPECT_EQ(colour, u"#0000ff"_s);
    // Failed check points are saved as report rows with FSuccess = 0.
    EXPECT_GT(Scalar(Connect(SourceDB), u"select count(*) from t_DBUpgradeReport_t where FSuccess = 0"_s).toInt(), 0);
}

TEST_F(FlowTest, TheTargetGateFocusesTheFirstWrongFieldAndKeepsThePage)
{
    MakeSource();
    QStringList focused;
    QList<int> pages;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        Button(w, "cmdNext")->click();
        // The third Next meets an empty target. It shows the blank-number box, keeps page 4 and
        // focuses txtAcctNum.
        Button(w, "cmdNext")->click();
        focused << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
        pages << Page(w);
        FillTarget(w);
        // Period 13 is out of range: the period box shows, focus goes to TxtPeriod and the page
        // stays 4.
        Edit(w, "TxtPeriod")->setText(u"13"_s);
        Button(w, "cmdNext")->click();
        focused << (w.focusWidget() ? w.focusWidget()->objectName() : QString());
        pages << Page(w);
        Edit(w, "TxtPeriod")->setText(u"1"_s);
        Button(w, "cmdNext")->click();
        // With period 1 the gate passes to page 5, and Finish on is recorded as 1, giving pages 4,
        // 4, 5, 1.
        pages << Page(w) << (Button(w, "cmdFinished")->isEnabled() ? 1 : 0);
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), (Texts{u"目标数据库的账套号不能为空！"_s, u"结转账套会计期间不合法！"_s}));
    EXPECT_EQ(focused, (QStringList{u"txtAcctNum"_s, u"TxtPeriod"_s}));
    EXPECT_EQ(pages, (QList<int>{4, 4, 5, 1}));
}

TEST_F(FlowTest, FinishCarriesTheSetAndReportsEveryStepOnTheResultPage)
{
    MakeSource();
    QString result, cancel;
    bool finishAfter = true, tagVisible = true;
    const bool carried = Run(
        [&](frmTransactWizard& w) {
            // Next from the opening page, before a source is chosen, must show no box; the boxes
            // checked after Run must be empty.
            Button(w, "cmdNext")->click();
            ChooseSource(w);
            Button(w, "cmdNext")->click();
            Button(w, "cmdNext")->click();
            FillTarget(w);
            Button(w, "cmdNext")->click();
            Button(w, "cmdFinished")->click();
            result = Find<QLabel>(w, "lblResult")->text();
            cancel = Button(w, "cmdCancel")->text();
            finishAfter = Button(w, "cmdFinished")->isEnabled();
            tagVisible = Find<QLabel>(w, "lblTag")->isVisible();
            // Closed by its frame, not by Cancel: the result flag stays.
            w.close();
        },
        std::make_unique<KeyDict>().get());
    EXPECT_TRUE(carried);
    EXPECT_EQ(TakeBoxes(), Texts());
    // The result text is split on CRLF. It starts with an empty line, has the check's success line
    // second and ends with the carry's success line.
    const QStringList lines = result.split(u"\r\n"_s);
    ASSERT_GE(lines.size(), 4) << result.toStdString();
    EXPECT_EQ(lines.first(), QString());
    EXPECT_EQ(lines.at(1), u"账套数据一致性检查成功完成。"_s);
    EXPECT_EQ(lines.last(), u"结转新账套成功！"_s);
    // After the carry, Cancel reads 完成 while Finish and lblTag are off.
    EXPECT_EQ(cancel, u"完成"_s);
    EXPECT_FALSE(finishAfter);
    EXPECT_FALSE(tagVisible);
    EXPECT_TRUE(RegisteredNames().contains(u"新公司2027"_s));
}

TEST_F(FlowTest, WhileTheCarryRunsItCannotBeCancelledAndItsFilesGoWhereTheHostPathSays)
{
    MakeSource();
    const QString books = m_folder.path() + u"/books"_s;
    ASSERT_TRUE(QDir().mkpath(books));
    QStringList visibleAfter;
    QString during, result;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        Button(w, "cmdNext")->click();
        Button(w, "cmdNext")->click();
        FillTarget(w);
        // Overrides the folder FillTarget typed with the books subfolder, so the files must land
        // there and not in m_folder's root.
        Edit(w, "txtDBDir")->setText(books);
        Button(w, "cmdNext")->click();
        // At the carry's first step the user tries every way out of the window.
        bool once = false;
        // Hooks the reporter's first RefreshpbarTag, the carry's first step. The lambda captures
        // locals of this Run body, so it is disconnected at 635 once Finish returns.
        const auto tries = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, &w, [&] {
            if (std::exchange(once, true))
                return;
            QTimer::singleShot(0, &w, [&] {
                // Cancel, Escape and the close box are each tried, and each leaves the window
                // visible.
                Button(w, "cmdCancel")->click();
                visibleAfter << u"cancel %1"_s.arg(w.isVisible());
                QTest::keyClick(&w, Qt::Key_Escape);
                visibleAfter << u"escape %1"_s.arg(w.isVisible());
                w.close();
                visibleAfter << u"close %1"_s.arg(w.isVisible());
                // Taken while the carry runs: it must hold the busy message exactly once. The
                // final text at 636 must no longer hold it.
                during = Find<QLabel>(w, "lblResult")->text();
            });
        });
        Button(w, "cmdFinished")->click();
        QObject::disconnect(tries);
        result = Find<QLabel>(w, "lblResult")->text();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(visibleAfter), (Texts{u"cancel 1"_s, u"escape 1"_s, u"close 1"_s}));
    // The reason is told while the carry runs and gives way to the outcome once it has ended.
    const QString busy = u"账套结转正在进行，请等待结转完成后再关闭。"_s;
    EXPECT_EQ(during.count(busy), 1) << during.toStdString();
    EXPECT_FALSE(result.contains(busy)) << result.toStdString();
    EXPECT_TRUE(result.endsWith(u"结转新账套成功！"_s)) << result.toStdString();
    // The backup and the new database's files are in the folder typed, named as they should be.
    const QStringList files = QDir(books).entryList(QDir::Files);
    // The backup is named after the new set with .Bak. Exactly one _Data.mdf file is made.
    EXPECT_TRUE(files.contains(u"新公司2027.Bak"_s)) << files.join(u' ').toStdString();
    EXPECT_EQ(files.filter(u"_Data.mdf"_s).size(), 1) << files.join(u' ').toStdString();
    EXPECT_EQ(Texts(QDir(m_folder.path()).entryList(QDir::Files)), Texts());
}

// While the carry runs the result page alone is shown: a click, a key or a screen reader's
// press on Previous, Next, a page header, the check's buttons or a target field does nothing,
// and after a carry that succeeded Finish stays off, however the user goes back and on.
TEST_F(FlowTest, WhileTheCarryRunsNothingButHelpAndCancelResponds)
{
    MakeSource();
    QStringList seen;
    // Presses through the accessibility action, a path that does not go through the button's
    // enabled click handling.
    const auto press = [](QWidget* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    Run([&](frmTransactWizard& w) {
        ReachFinish(w);
        auto* tabs = Find<QTabWidget>(w, "StbItem");
        bool once = false;
        const auto tries = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, &w, [&] {
            if (std::exchange(once, true))
                return;
            QTimer::singleShot(0, &w, [&] {
                // A mouse click, Alt+P, an accessible press and a click on the target tab's header
                // are tried in turn. Each reading stays on page 5.
                QTest::mouseClick(Button(w, "cmdPrev"), Qt::LeftButton);
                seen << u"prev clicked %1"_s.arg(Page(w));
                QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
                seen << u"alt+p %1"_s.arg(Page(w));
                press(Button(w, "cmdNext"));
                seen << u"next pressed %1"_s.arg(Page(w));
                // Clicks the centre of the target page's tab in the tab bar, as a user choosing
                // that header would.
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(frmTransactWizard::TargetPage).center());
                seen << u"header clicked %1"_s.arg(Page(w));
                press(Button(w, "cmdCheck"));
                // Typed text does not reach the field: the number stays 2027.
                QTest::keyClicks(Edit(w, "txtAcctNum"), u"1"_s);
                seen << u"number %1"_s.arg(Edit(w, "txtAcctNum")->text());
                // Only Help and Cancel are enabled while the carry runs, as the expected 0s and 1s
                // show.
                for (const char* name : {"cmdPrev", "cmdNext", "cmdFinished", "cmdCheck", "CmdShow", "cmdHelp", "cmdCancel"})
                    seen << u"%1 %2"_s.arg(QLatin1StringView(name)).arg(Find<QWidget>(w, name)->isEnabled());
            });
        });
        Button(w, "cmdFinished")->click();
        QObject::disconnect(tries);
        seen << u"finish after %1"_s.arg(Button(w, "cmdFinished")->isEnabled());
        // Back on the target page a new number and name pass the checks; Finish stays off.
        Button(w, "cmdPrev")->click();
        FillTarget(w, u"2028"_s, u"新公司2028"_s);
        Button(w, "cmdNext")->click();
        seen << u"back and on %1 finish %2"_s.arg(Page(w)).arg(Button(w, "cmdFinished")->isEnabled());
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(seen), (Texts{u"prev clicked 5"_s, u"alt+p 5"_s, u"next pressed 5"_s, u"header clicked 5"_s, u"number 2027"_s,
                                  u"cmdPrev 0"_s, u"cmdNext 0"_s, u"cmdFinished 0"_s, u"cmdCheck 0"_s, u"CmdShow 0"_s,
                                  u"cmdHelp 1"_s, u"cmdCancel 1"_s, u"finish after 0"_s, u"back and on 5 finish 0"_s}));
    EXPECT_EQ(TakeBoxes(), Texts());
    // One registration of 新公司2027 shows that none of the attempts started a second carry.
    EXPECT_EQ(RegisteredNames().count(u"新公司2027"_s), 1);
}

// The fields the wizard reads, as they stand: edits, boxes, check boxes and the year's control.
QStringList FieldStates(frmTransactWizard& w)
{
    // Walks every descendant of Body and records objectName=value for line edits, combo boxes,
    // checkable buttons and sliders. It skips all other widgets, including plain push buttons.
    QStringList states;
    for (QWidget* control : w.Body()->findChildren<QWidget*>()) {
        QString state;
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            state = edit->text();
        else if (auto* box = qobject_cast<QComboBox*>(control))
            state = box->currentText();
        else if (auto* check = qobject_cast<QAbstractButton*>(control); check && check->isCheckable())
            state = QString::number(check->isChecked());
        else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
            state = QString::number(slider->value());
        else
            continue;
        // The order follows findChildren, so lists taken before and after the same actions compare
        // entry by entry.
        states << control->objectName() + u'=' + state;
    }
    return states;
}

// While the carry runs, a screen reader's every action, value and text on every control but
// Help and Cancel changes nothing (Qt's own interfaces write into a field that is off), and no
// key moves the window off its result page or opens a window.
TEST_F(FlowTest, WhileTheCarryRunsNoControlAnswersAScreenReaderOrAKey)
{
    MakeSource();
    QStringList before, after, opened;
    int page = -1;
    Run([&](frmTransactWizard& w) {
        ReachFinish(w);
        bool once = false;
        const auto tries = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, &w, [&] {
            if (std::exchange(once, true))
                return;
            QTimer::singleShot(0, &w, [&] {
                // Every 10 ms, a modal window other than the wizard is recorded and closed, so one
                // opened by an action cannot block the loop. The timer lives only within this
                // deferred lambda.
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &w) {
                        opened << modal->objectName();
                        modal->close();
                    }
                });
                watch.start(10);
                before = FieldStates(w);
                // Every control but Help and Cancel gets each of its actions, its value plus one,
                // a "9" inserted into its text and, unless it is a button, a "9" set as its value.
                for (QWidget* control : w.Body()->findChildren<QWidget*>()) {
                    if (control == Button(w, "cmdHelp") || control == Button(w, "cmdCancel"))
                        continue;
                    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
                    if (!accessible)
                        continue;
                    if (QAccessibleActionInterface* actions = accessible->actionInterface())
                        for (const QString& action : actions->actionNames())
                            actions->doAction(action);
                    if (QAccessibleValueInterface* value = accessible->valueInterface())
                        value->setCurrentValue(value->currentValue().toInt() + 1);
                    if (QAccessibleEditableTextInterface* text = accessible->editableTextInterface())
                        text->insertText(0, u"9"_s);
                    if (!qobject_cast<QAbstractButton*>(control))
                        accessible->setText(QAccessible::Value, u"9"_s);
                }
                // Tab, Return, Space, Escape and the Ctrl page keys go to the focused widget, or
                // to the wizard when nothing has focus.
                const QKeySequence keys[] = {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape,
                                             Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown, Qt::CTRL | Qt::Key_PageUp};
                for (const QKeySequence& key : keys)
                    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &w, key);
                // Alt with each letter A to Z, made by offsetting from Qt::Key_A, covers every
                // mnemonic a control could have.
                for (char letter = 'A'; letter <= 'Z'; ++letter)
                    QTest::keyClick(&w, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
                // Lets events queued by the actions and keys be handled before the fields are read
                // again.
                QApplication::processEvents();
                after = FieldStates(w);
                page = Page(w);
            });
        });
        Button(w, "cmdFinished")->click();
        QObject::disconnect(tries);
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(page, frmTransactWizard::ResultPage);
    EXPECT_EQ(Texts(after), Texts(before));
    EXPECT_EQ(Texts(opened), Texts());
    EXPECT_EQ(TakeBoxes(), Texts());
    EXPECT_EQ(RegisteredNames().count(u"新公司2027"_s), 1);
}

TEST_F(FlowTest, FinishRefusesASourceNotReadyForTheCarry)
{
    struct Case
    {
        const char* name;
        fixtures::SampleOptions options;
        QString message;
    };
    const Case cases[] = {
        {"ledger not in use", {.glNotInUse = true}, u"总账系统没启用，不支持账套结转功能。"_s},
        {"fixed assets behind", {.fixedAssetsOutOfStep = true}, u"固定资产系统和总账系统当前期间不一致，不支持账套结转功能。"_s},
        {"ledger not initialised", {.notInitialised = true}, u"源账套尚未启用，请选择已启用的账套。"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own database, company, number and new name: SET1, 公司1,
        // N1, 新公司1 and so on, so cases do not meet.
        const QString db = u"SET%1"_s.arg(++n);
        MakeSource(db, 2026, 12, c.options, u"公司%1"_s.arg(n));
        bool finishEnabled = false;
        Run([&](frmTransactWizard& w) {
            ChooseSource(w, db);
            Button(w, "cmdNext")->click();
            Button(w, "cmdNext")->click();
            FillTarget(w, u"N%1"_s.arg(n), u"新公司%1"_s.arg(n));
            Button(w, "cmdNext")->click();
            // Clears the boxes shown so far, so only Finish's refusal is counted.
            TakeBoxes();
            Button(w, "cmdFinished")->click();
            finishEnabled = Button(w, "cmdFinished")->isEnabled();
            Button(w, "cmdCancel")->click();
        });
        EXPECT_EQ(TakeBoxes(), (Texts{c.message})) << c.name;
        // A refused Finish stays enabled, so the user can try again once the source is ready.
        EXPECT_TRUE(finishEnabled) << c.name;
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

// A target field changed after the target page was passed is checked again by Finish:
// nothing is carried and the field is shown.
TEST_F(FlowTest, FinishChecksTheTargetFieldsAgain)
{
    MakeSource();
    QString focused;
    int page = 0;
    bool finishEnabled = false;
    Run([&](frmTransactWizard& w) {
        ReachFinish(w);
        TakeBoxes();
        // The year changes after the target page has been passed. Finish must check it again,
        // refuse 20x7, focus TxtYear and stay on page 4.
        Edit(w, "TxtYear")->setText(u"20x7"_s);
        Button(w, "cmdFinished")->click();
        focused = w.focusWidget() ? w.focusWidget()->objectName() : QString();
        page = Page(w);
        finishEnabled = Button(w, "cmdFinished")->isEnabled();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), (Texts{u"结转账套会计年度不合法！"_s}));
    EXPECT_EQ(focused, u"TxtYear"_s);
    EXPECT_EQ(page, 4);
    EXPECT_TRUE(finishEnabled);
    // Nothing is registered under the default name, so no carry took place.
    EXPECT_FALSE(RegisteredNames().contains(u"新公司2027"_s));
}

TEST_F(FlowTest, FinishWantsAChosenSourceAndAPassedCheck)
{
    MakeSource(SourceDB, 2026, 12, {.depreciationNotDone = true});
    Run([&](frmTransactWizard& w) {
        // Finish as the user could reach it through the headers, state by state.
        Button(w, "cmdFinished")->setEnabled(true);
        Button(w, "cmdFinished")->click();
        ChooseSource(w);
        // With a source but no check, Finish shows the box that no check has been made.
        Button(w, "cmdFinished")->setEnabled(true);
        Button(w, "cmdFinished")->click();
        // The depreciation refusal and the verdict that the check did not pass make up the last
        // two boxes, shown in that order.
        Button(w, "cmdCheck")->click();
        Button(w, "cmdFinished")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(TakeBoxes(), (Texts{u"没有选择源账套"_s, u"未进行数据检查，不能进行账套结转!"_s,
                                  u"本期还未完成折旧计提工作，不能结转！"_s, u"数据检查未通过，不能进行账套结转!"_s}));
}

} // namespace
} // namespace wizard_test
