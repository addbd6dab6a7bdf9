// The wizard as a screen reader meets it: the controls no label names carry names of their
// own in each language, and a carry-forward's progress can be followed while it runs.
#include "WizardFixture.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

QString AccessibleName(QObject* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : u"(not accessible)"_s;
}

class AccessibilityTest : public WizardTest
{};

TEST_F(AccessibilityTest, ControlsWithoutALabelAreNamedInEachLanguage)
{
    MakeSource();
    struct Expected
    {
        QString language, chooseSet, chooseFolder, year, server, setList, path, folders;
    };
    const Expected cases[] = {
        {u"chs"_s, u"选择数据库实体"_s, u"选择路径"_s, u"结转账套会计年度(Y)："_s, u"数据服务器(V)："_s, u"账套列表："_s,
         u"路径"_s, u"文件夹"_s},
        {u"cht"_s, u"選擇資料庫實體"_s, u"選擇路徑"_s, u"結轉帳套會計年度(Y)："_s, u"資料伺服器(V)："_s, u"帳套列表："_s,
         u"路徑"_s, u"資料夾"_s},
        {u"en"_s, u"Select Database"_s, u"Choose a Folder"_s, u"Accounting year:"_s, u"Data server:"_s,
         u"Account sets:"_s, u"Path"_s, u"Folders"_s},
    };
    for (const Expected& c : cases) {
        testing_support::UseLanguage(c.language);
        Expected seen{c.language, {}, {}, {}, {}, {}, {}, {}};
        Run([&](frmTransactWizard& w) {
            ChooseSource(w, SourceDB, [&](QWidget& chooser) {
                seen.setList = AccessibleName(chooser.findChild<QTreeWidget*>(u"lvDB"_s));
            });
            seen.chooseSet = AccessibleName(Button(w, "cmdSelDB"));
            seen.chooseFolder = AccessibleName(Button(w, "cmdSelDir"));
            seen.year = AccessibleName(Find<QScrollBar>(w, "UpYear"));
            seen.server = AccessibleName(Combo(w, "Cobdbserver_1")->lineEdit());
            WhenDialogOpens([&](QWidget& browser) {
                seen.path = AccessibleName(browser.findChild<QLineEdit*>(u"txtPath"_s));
                seen.folders = AccessibleName(browser.findChild<QTreeWidget*>(u"TreeView1"_s));
                browser.findChild<QPushButton*>(u"CmdExit"_s)->click();
            });
            Button(w, "cmdSelDir")->click();
            Button(w, "cmdCancel")->click();
        });
        const auto row = [](const Expected& e) {
            return Texts{e.chooseSet, e.chooseFolder, e.year, e.server, e.setList, e.path, e.folders};
        };
        EXPECT_EQ(row(seen), row(c)) << c.language.toStdString();
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

// A screen reader hears the page headers as they are on screen (the welcome and summary
// headers off, a press on them doing nothing) and the folder browser's path field labelled
// by its own label, not by the server's group.
TEST_F(AccessibilityTest, HeadersAndThePathFieldAreToldAsTheyAreShown)
{
    MakeSource();
    QStringList tabs;
    QStringList pathLabels;
    int pageAfterPress = -1;
    Run([&](frmTransactWizard& w) {
        ChooseSource(w);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Find<QTabWidget>(w, "StbItem")->tabBar());
        for (int i = 0; bar && i < bar->childCount(); ++i) {
            QAccessibleInterface* tab = bar->child(i);
            tabs << tab->text(QAccessible::Name) + (tab->state().disabled ? u" off"_s : u" on"_s);
        }
        if (bar && bar->childCount() > 0 && bar->child(0)->actionInterface())
            bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        pageAfterPress = Page(w);
        WhenDialogOpens([&](QWidget& browser) {
            QAccessibleInterface* path = QAccessible::queryAccessibleInterface(browser.findChild<QLineEdit*>(u"txtPath"_s));
            for (const auto& [label, relation] : path->relations(QAccessible::Label))
                pathLabels << label->text(QAccessible::Name);
            browser.findChild<QPushButton*>(u"CmdExit"_s)->click();
        });
        Find<QTabWidget>(w, "StbItem")->setCurrentIndex(4);
        Button(w, "cmdSelDir")->click();
        Button(w, "cmdCancel")->click();
    });
    EXPECT_EQ(Texts(tabs), (Texts{u"欢迎使用(W) off"_s, u"源数据库(S) on"_s, u"结转前摘要(Y) off"_s, u"数据检查(C) on"_s,
                                  u"目标数据库(O) on"_s, u"结转成效(R) on"_s}));
    EXPECT_EQ(pageAfterPress, 1);
    EXPECT_EQ(Texts(pathLabels), (Texts{u"路径："_s}));
}

// The carry runs on the window's own thread and turns its event loop at each step: a screen
// reader asking meanwhile (its questions wait in the event queue like a timer's turn) hears
// the progress bar named by the step that runs, with the step's percentage as its value.
TEST_F(AccessibilityTest, ACarrysProgressCanBeFollowedWhileItRuns)
{
    MakeSource();
    QTemporaryDir folder;
    QStringList heard;
    QTimer reader;
    reader.setInterval(5);
    Run(
        [&](frmTransactWizard& w) {
            Button(w, "cmdNext")->click();
            ChooseSource(w);
            Button(w, "cmdNext")->click();
            Button(w, "cmdNext")->click();
            Edit(w, "txtAcctNum")->setText(u"2027"_s);
            Edit(w, "TxtAccName")->setText(u"新公司2027"_s);
            Edit(w, "txtDBDir")->setText(winfs::ToWindowsPath(folder.path()));
            Button(w, "cmdNext")->click();
            auto* bar = Find<QProgressBar>(w, "pbarTag");
            QObject::connect(&reader, &QTimer::timeout, [&heard, bar] {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
                if (!bar->isVisible() || !accessible || !accessible->valueInterface())
                    return;
                const QString said = accessible->text(QAccessible::Name) + u' '
                                     + accessible->valueInterface()->currentValue().toString();
                if (heard.isEmpty() || heard.last() != said)
                    heard << said;
            });
            reader.start();
            Button(w, "cmdFinished")->click();
            reader.stop();
            w.close();
        },
        std::make_unique<KeyDict>().get());
    ASSERT_EQ(TakeBoxes(), Texts());
    const Texts steps{u"正在备份账套...... 18"_s, u"正在恢复账套...... 40"_s};
    Texts found;
    for (const QString& step : steps)
        if (heard.contains(step))
            found << step;
    EXPECT_EQ(found, steps) << heard.join(u" | "_s).toStdString();
    EXPECT_LT(heard.indexOf(steps[0]), heard.indexOf(steps[1]));
}

} // namespace
} // namespace wizard_test
