// The wizard's shell through its widgets: opening with and without the host's arguments,
// the captions and the pages that cannot be chosen, the gates of Next with their messages,
// Previous, help, Cancel and the progress line.
#include "WizardFixture.h"

#include "com/Com.h"
#include "shared/Publics.h"
#include "suite/ChmHelp.h"

#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

// Stands for the suite's help; keeps the topics asked for.
class FakeHelp : public suite::IChmHelp
{
public:
    // Keeps only the topic number and the kind; the other arguments are ignored.
    void ShowHELP(qint32 helpNumber, qint16, const QString&, qint32, const QString&, qint32 kind) override
    {
        topics.append({helpNumber, kind});
    }
    QList<std::pair<qint32, qint32>> topics;
};

// Parses host argument text into a KeyDict the way the host does, and fails the test if the text
// does not parse.
KeyDict CommandLine(const QString& text)
{
    KeyDict dct;
    EXPECT_TRUE(Publics::ParseCmdLine(text, dct)) << text.toStdString();
    return dct;
}

using ShellTest = WizardTest;

TEST_F(ShellTest, OpenedWithoutTheHostsArgumentsTheWindowHoldsEveryPageHeader)
{
    // For each language the window is built again, and ReleaseDefaultInstance at the end of each
    // pass makes the next Run build its captions afresh.
    for (const QString& language : {u"chs"_s, u"cht"_s, u"en"_s}) {
        testing_support::UseLanguage(language);
        QStringList cut;
        Run([&](frmTransactWizard& w) {
            // Lets pending layout run, so the tab rectangles are final before they are measured.
            QApplication::processEvents();
            const QTabBar* headers = Find<QTabWidget>(w, "StbItem")->tabBar();
            for (int i = 0; i < headers->count(); ++i)
                if (!headers->rect().contains(headers->tabRect(i)))
                    cut << headers->tabText(i);
            Button(w, "cmdCancel")->click();
        });
        EXPECT_EQ(cut, QStringList()) << language.toStdString();
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

TEST_F(ShellTest, OpensWithoutTheHostsArgumentsOnTheSourcePageWithTheFirstLoadDefaults)
{
    QString title, user, dbms, server, yearFlag;
    // The flags start at the opposite of what is expected, so a Run that never reaches the lambda
    // fails these checks instead of passing them.
    bool dbmsEnabled = true, welcomeChoosable = true, summaryChoosable = true, finishEnabled = true, tagShown = true;
    int page = -1;
    Run([&](frmTransactWizard& w) {
        title = w.windowTitle();
        page = Page(w);
        user = Edit(w, "Txtuid_0")->text();
        dbms = Combo(w, "cobDBMS_0")->currentText();
        dbmsEnabled = Combo(w, "cobDBMS_0")->isEnabled();
        server = Combo(w, "Cobdbserver_0")->currentText();
        yearFlag = Find<QLabel>(w, "lblYearFlag")->text();
        // Tabs 0 and 2 are the welcome and summary pages, which cannot be chosen by their headers.
        welcomeChoosable = Find<QTabWidget>(w, "StbItem")->isTabEnabled(0);
        summaryChoosable = Find<QTabWidget>(w, "StbItem")->isTabEnabled(2);
        finishEnabled = Button(w, "cmdFinished")->isEnabled();
        tagShown = Find<QProgressBar>(w, "pbarTag")->isVisible();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(title, u"账套结转工具"_s);
    EXPECT_FALSE(tagShown);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(user, Login);
    EXPECT_EQ(dbms, u"MS SQLServer"_s);
    EXPECT_FALSE(dbmsEnabled);
    EXPECT_EQ(server, Publics::GetComputerNameStr());
    EXPECT_EQ(yearFlag, u"当前会计年度期间："_s);
    EXPECT_FALSE(welcomeChoosable);
    EXPECT_FALSE(summaryChoosable);
    EXPECT_FALSE(finishEnabled);
}

TEST_F(ShellTest, ACompleteArgumentTextFillsTheSourceYetNextWantsASourceFromTheChooser)
{
    MakeSource();
    KeyDict params = CommandLine(u"/S(local) /Usa /PSecret-1 /N"_s + SourceDB + u" /T7"_s);
    QString yearPeriod, yearFlag, targetUser, password;
    int openedOn = -1, afterNext = -1;
    // Run returns the dialog's result, which stays false because the wizard is left by Cancel.
    const bool result = Run(
        [&](frmTransactWizard& w) {
            // With the host's arguments the wizard opens on page 0; without them it opens on page
            // 1, as the previous test shows.
            openedOn = Page(w);
            Button(w, "cmdNext")->click();
            // After the first Next the source page shows period 12 of 2026 from the database and
            // uses the source-database caption, and the target login repeats the user and password
            // from the arguments.
            yearPeriod = Edit(w, "txtYearPeriod")->text();
            yearFlag = Find<QLabel>(w, "lblYearFlag")->text();
            targetUser = Edit(w, "Txtuid_1")->text();
            password = Edit(w, "TxtPassword_1")->text();
            // Filled fields are not enough: the second Next stays on page 1 because no set was
            // picked in the chooser.
            Button(w, "cmdNext")->click();
            afterNext = Page(w);
            Button(w, "cmdCancel")->click();
        },
        &params);
    EXPECT_FALSE(result);
    EXPECT_EQ(openedOn, 0);
    EXPECT_EQ(yearPeriod, u"2026年第12期"_s);
    EXPECT_EQ(yearFlag, u"源数据库当前会计年度期间："_s);
    EXPECT_EQ(targetUser, u"sa"_s);
    EXPECT_EQ(password, u"Secret-1"_s);
    EXPECT_EQ(afterNext, 1);
    EXPECT_EQ(TakeBoxes(), (Texts{u"没有选择源账套"_s}));
}

TEST_F(ShellTest, NextOnTheSourcePageRefusesWhatIsMissingInOrder)
{
    MakeSource(u"NOTSTARTED"_s, 2026, 12, {.glNotInUse = true});
    struct Case
    {
        const char* name;
        QString arguments; // empty: opened without them
        QString message;
    };
    const Case cases[] = {
        {"no database", QString(), u"源数据库的数据实体不能为空！"_s},
        {"a database of no year or period", u"/S(local) /Usa /PSecret-1 /NMISSING"_s, u"该账套未启用,不能进行结转!"_s},
        {"no source chosen", u"/S(local) /Usa /PSecret-1 /N"_s + SourceDB, u"没有选择源账套"_s},
    };
    // This default source is the one the third case names; the first two cases name no database
    // and a missing one.
    MakeSource();
    for (const Case& c : cases) {
        KeyDict params;
        if (!c.arguments.isEmpty())
            params = CommandLine(c.arguments);
        int page = -1;
        bool dbFocused = false;
        Run(
            [&](frmTransactWizard& w) {
                // When arguments open the wizard on the welcome page, one extra Next reaches the
                // source page before the Next under test.
                if (Page(w) == 0)
                    Button(w, "cmdNext")->click();
                Button(w, "cmdNext")->click();
                page = Page(w);
                dbFocused = w.focusWidget() == Edit(w, "txtDB");
                Button(w, "cmdCancel")->click();
            },
            c.arguments.isEmpty() ? nullptr : &params);
        EXPECT_EQ(page, 1) << c.name;
        EXPECT_EQ(TakeBoxes().value(0), c.message) << c.name;
        if (c.arguments.isEmpty()) {
            EXPECT_TRUE(dbFocused) << c.name;
        }
        // Releasing the instance makes the next case open a new window and not reuse this one's
        // state.
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

TEST_F(ShellTest, TheCheckPageLetsNoOneOnBeforeACheckPassedAndPreviousSkipsTheSummary)
{
    // depreciationNotDone makes the fixed-asset module refuse the check, so the check runs but
    // does not pass.
    MakeSource(SourceDB, 2026, 12, {.depreciationNotDone = true});
    QStringList messages;
    QList<int> pages;
    Run([&](frmTransactWizard& w) {
        // Reached by its header, before any check.
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(3);
        Button(w, "cmdNext")->click();
        pages << Page(w);
        messages << TakeBoxes();
        // Previous from the check page lands on the source page (1), skipping the summary (2).
        Button(w, "cmdPrev")->click();
        pages << Page(w);
        // A check that the fixed-asset module refuses has run and not passed.
        ChooseSource(w);
        // From the source page with a chosen set, Next goes to the check page and runs the check,
        // whose refusal is the second message; the following Next stays on page 3 with the third
        // message.
        Button(w, "cmdNext")->click();
        pages << Page(w);
        messages << TakeBoxes();
        Button(w, "cmdNext")->click();
        pages << Page(w);
        messages << TakeBoxes();
        for (int page : {5, 4})
            Find<QTabWidget>(w, "StbItem")->setCurrentIndex(page), Button(w, "cmdPrev")->click(), pages << Page(w);
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(pages, (QList<int>{3, 1, 3, 3, 4, 3}));
    EXPECT_EQ(Texts(messages), (Texts{u"未进行数据检查，不能进行账套结转!"_s, u"本期还未完成折旧计提工作，不能结转！"_s,
                                      u"数据检查未通过，不能进行账套结转!"_s}));
}

TEST_F(ShellTest, F1OnTheWindowOrItsTabsOpensTheHelpTopic)
{
    auto help = std::make_shared<FakeHelp>();
    com::ScopedRegistration binding(QString::fromUtf16(suite::ChmHelp::ProgId), [help] { return help; });
    Run([&](frmTransactWizard& w) {
        // F1 on the window, F1 on the tab bar and the Help button each ask for the same topic and
        // kind, so three equal entries are expected.
        QTest::keyClick(&w, Qt::Key_F1);
        QTest::keyClick(Find<QTabWidget>(w, "StbItem")->tabBar(), Qt::Key_F1);
        Button(w, "cmdHelp")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(help->topics, (QList<std::pair<qint32, qint32>>(3, {380126, 2})));
}

TEST_F(ShellTest, TheProgressLineAndTheResultTextShowWhatTheCarryForwardReports)
{
    QString result, tag;
    int value = -1, lowHeight = 0;
    bool tagHiddenAtOpening = false;
    // Opening with arguments keeps the tag label hidden at first; the database name NONE is not
    // needed by anything this test calls.
    KeyDict params = CommandLine(u"/S(local) /Usa /PSecret-1 /NNONE"_s);
    Run(
        [&](frmTransactWizard& w) {
            tagHiddenAtOpening = !Find<QLabel>(w, "lblTag")->isVisible();
            lowHeight = w.height();
            // Each appended line is preceded by CRLF, so two appends give \r\n第一行\r\n第二行.
            w.AppendResultInfoMation(u"第一行"_s);
            w.AppendResultInfoMation(u"第二行"_s);
            w.RefreshpbarTag(u"正在备份"_s, 30);
            result = Find<QLabel>(w, "lblResult")->text();
            tag = Find<QLabel>(w, "lblTag")->text();
            value = Find<QProgressBar>(w, "pbarTag")->value();
            Button(w, "cmdCancel")->click();
        },
        &params);
    EXPECT_TRUE(tagHiddenAtOpening);
    // Integer division makes the bound 409 pixels, a height the opening window must reach.
    EXPECT_GE(lowHeight, 6135 / 15);
    EXPECT_EQ(result, u"\r\n第一行\r\n第二行"_s);
    EXPECT_EQ(tag, u"正在备份"_s);
    EXPECT_EQ(value, 30);
}

TEST_F(ShellTest, CancelClosesTheWindowWithAFalseResultAndTheNextOpeningRebuildsIt)
{
    KeyDict params = CommandLine(u"/S(local) /Usa /PSecret-1 /NNONE"_s);
    EXPECT_FALSE(Run([](frmTransactWizard& w) { Button(w, "cmdCancel")->click(); }, &params));
    QString user;
    // No ReleaseDefaultInstance is called between the two runs, so this is not a first load, and
    // the default login is left empty.
    Run(
        [&](frmTransactWizard& w) {
            // The second opening loads the window afresh without the first-load defaults.
            user = Edit(w, "Txtuid_0")->text();
            Button(w, "cmdCancel")->click();
        },
        &params);
    EXPECT_EQ(user, QString());
}

// At every page, with the focus in one of its fields, Cancel, Escape and the window's close
// box each close the window with a false result and ask nothing.
TEST_F(ShellTest, CancelEscapeAndTheCloseBoxLeaveFromEveryPage)
{
    MakeSource();
    struct Page
    {
        const char* name;
        int nexts; // clicks of Next from the source page, -1 the summary's header
        const char* focus;
    };
    const Page pages[] = {{"welcome", 0, "cmdNext"},  {"source", 0, "Txtuid_0"},    {"summary", -1, "cmdNext"},
                          {"check", 1, "cmdCheck"},    {"target", 2, "txtAcctNum"}};
    // Each way of leaving gets the focused field, which Escape needs as its target; Cancel and
    // close work on the window itself.
    const std::pair<const char*, std::function<void(frmTransactWizard&, QWidget*)>> ways[] = {
        {"cancel", [](frmTransactWizard& w, QWidget*) { Button(w, "cmdCancel")->click(); }},
        {"escape", [](frmTransactWizard&, QWidget* focused) { QTest::keyClick(focused, Qt::Key_Escape); }},
        {"close box", [](frmTransactWizard& w, QWidget*) { w.close(); }},
    };
    for (const Page& page : pages) {
        for (const auto& [way, leave] : ways) {
            bool visibleAfter = true;
            KeyDict params;
            const bool result = Run(
                [&](frmTransactWizard& w) {
                    if (page.name != std::string_view("welcome")) {
                        Button(w, "cmdNext")->click();
                        // Every page except the welcome one is reached by first going to the
                        // source page and choosing a set there.
                        ChooseSource(w);
                    }
                    if (page.nexts < 0)
                        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(frmTransactWizard::SummaryPage);
                    for (int i = 0; i < page.nexts; ++i)
                        Button(w, "cmdNext")->click();
                    auto* focused = Find<QWidget>(w, page.focus);
                    focused->setFocus();
                    leave(w, focused);
                    visibleAfter = w.isVisible();
                    // If the window stayed open, it is closed with Accepted so Run returns and the
                    // false-result check below catches the way that failed.
                    if (visibleAfter)
                        w.done(QDialog::Accepted);
                },
                &params);
            EXPECT_FALSE(result) << page.name << " " << way;
            EXPECT_FALSE(visibleAfter) << page.name << " " << way;
            // No boxes are expected: leaving from any page asks for no confirmation.
            EXPECT_EQ(TakeBoxes(), Texts()) << page.name << " " << way;
            frmTransactWizard::ReleaseDefaultInstance();
        }
    }
}

} // namespace
} // namespace wizard_test
