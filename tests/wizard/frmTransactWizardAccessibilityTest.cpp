// The wizard as a screen reader meets it: the controls no label names carry names of their
// own in each language, and a carry-forward's progress can be followed while it runs.
#include "WizardFixture.h"

#include "carry/ResultReporter.h"
#include "check/frmDisplayNote.h"
#include "check/frmDisplaySQL.h"
#include "com/Com.h"
#include "shared/Bar.h"
#include "suite/ChmHelp.h"
#include "suite/DispBuilder.h"
#include "suite/Notation.h"
#include "ui/CodeEditor.h"
#include "wizard/dlgUptGrade.h"

#include <QAccessible>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace wizard_test {
namespace {

// Returns the name the accessibility layer reports for a control. When a control has no interface,
// it returns a placeholder, so the comparison fails showing that text instead of crashing.
QString AccessibleName(QObject* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : u"(not accessible)"_s;
}

// What a screen reader would get wrong in the shown part of a window's accessible tree: a
// control it can reach or work that has no name, a control greyed on screen that it hears
// as enabled (a tab as its tab bar shows it).
void FindSilent(QAccessibleInterface* node, const QString& where, QStringList& faults)
{
    // Roles counted as something a user can reach or work, whether or not the node reports itself
    // focusable.
    static const QList<QAccessible::Role> interactive = {
        QAccessible::PushButton, QAccessible::CheckBox,   QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,  QAccessible::ScrollBar,   QAccessible::Slider,
        QAccessible::Table,      QAccessible::List,       QAccessible::Tree,        QAccessible::PageTab,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::MenuItem, QAccessible::MenuBar,
        QAccessible::PopupMenu,  QAccessible::ToolBar,
    };
    // Cells and list or tree items count only when they are editable or checkable; other items are
    // left to their view.
    static const QList<QAccessible::Role> items = {QAccessible::Cell, QAccessible::ListItem, QAccessible::TreeItem};
    // An invisible node is skipped together with all its children.
    if (!node || node->state().invisible)
        return;
    const QAccessible::State state = node->state();
    const QAccessible::Role role = node->role();
    QObject* object = node->object();
    // Labels each fault with the window, the object's name and class (or its role in hex when no
    // object stands behind the node), then its current name.
    const QString what = where + u": "_s
                         + (object ? QString(object->objectName() + u' ' + QString::fromLatin1(object->metaObject()->className()))
                                   : QString(u"role 0x"_s + QString::number(role, 16)))
                         + u' ' + node->text(QAccessible::Name);
    const bool takesInput = items.contains(role) ? state.editable || state.checkable
                                                 : interactive.contains(role) || state.focusable;
    // Separators are never required to have a name, even when they are focusable.
    if (takesInput && role != QAccessible::Separator && node->text(QAccessible::Name).trimmed().isEmpty())
        faults << u"unnamed "_s + what;
    // A widget disabled on screen whose interface does not report disabled is a fault.
    if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isEnabled() && !state.disabled)
        faults << u"told enabled "_s + what;
    // A tab has no widget of its own, so its on-screen state is read from its QTabBar at the
    // node's index among the bar's children.
    if (QAccessibleInterface* parent = node->parent(); role == QAccessible::PageTab && parent) {
        if (auto* bar = qobject_cast<QTabBar*>(parent->object());
            bar && !bar->isTabEnabled(parent->indexOfChild(node)) && !state.disabled)
            faults << u"told enabled "_s + what;
    }
    for (int i = 0; i < node->childCount(); ++i)
        FindSilent(node->child(i), where, faults);
}

// Collects every window looked at and every fault found across a whole test; the test checks both
// lists at its end.
class AccessibilityTest : public WizardTest
{
protected:
    // Looks at the window as it is up: its title and its accessible tree.
    void Look(QWidget& window, const QString& where)
    {
        // Pending events are processed first, so shows and layout changes are applied before the
        // tree is read.
        QApplication::processEvents();
        looked << where;
        if (window.windowTitle().trimmed().isEmpty())
            faults << u"untitled "_s + where;
        FindSilent(QAccessible::queryAccessibleInterface(&window), where, faults);
    }

    // Runs the act that shows a modal window above the given one and looks at it once it is
    // up, then closes it as Escape does.
    void LookAtModal(const QString& where, const std::function<void()>& act, QWidget* beneath = nullptr)
    {
        // The poll runs every 10 ms while act is blocked in the modal's exec. It looks at the
        // first modal that is not the one beneath, once, then rejects it, which lets act return.
        // If no such modal ever appears, seen stays false and the check fails.
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The window beneath is excluded because it is still the active modal widget until the
            // new one is up.
            if (!seen && modal && modal != beneath) {
                seen = true;
                Look(*modal, where);
                modal->reject();
            }
        });
        poll.start();
        act();
        poll.stop();
        EXPECT_TRUE(seen) << where.toStdString();
    }

    QStringList looked;
    QStringList faults;
};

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
        // Starts empty except for the language, so a control that is never read shows up as an
        // empty entry in the comparison.
        Expected seen{c.language, {}, {}, {}, {}, {}, {}, {}};
        Run([&](frmTransactWizard& w) {
            // The set list is read inside the callback, while the chooser window is still open.
            ChooseSource(w, SourceDB, [&](QWidget& chooser) {
                seen.setList = AccessibleName(chooser.findChild<QTreeWidget*>(u"lvDB"_s));
            });
            seen.chooseSet = AccessibleName(Button(w, "cmdSelDB"));
            seen.chooseFolder = AccessibleName(Button(w, "cmdSelDir"));
            seen.year = AccessibleName(Find<QScrollBar>(w, "UpYear"));
            // The name sits on the combo's line edit, the part a screen reader reaches, so that is
            // what is read.
            seen.server = AccessibleName(Combo(w, "Cobdbserver_1")->lineEdit());
            // Registered before the click, because the click blocks in the browser's exec until
            // the browser closes.
            WhenDialogOpens([&](QWidget& browser) {
                seen.path = AccessibleName(browser.findChild<QLineEdit*>(u"txtPath"_s));
                seen.folders = AccessibleName(browser.findChild<QTreeWidget*>(u"TreeView1"_s));
                browser.findChild<QPushButton*>(u"CmdExit"_s)->click();
            });
            Button(w, "cmdSelDir")->click();
            Button(w, "cmdCancel")->click();
        });
        // The language is left out of the row, so only the names are compared.
        const auto row = [](const Expected& e) {
            return Texts{e.chooseSet, e.chooseFolder, e.year, e.server, e.setList, e.path, e.folders};
        };
        EXPECT_EQ(row(seen), row(c)) << c.language.toStdString();
        // Releasing the default instance makes the next language's run start from a new wizard.
        frmTransactWizard::ReleaseDefaultInstance();
    }
}

// Every window the tool shows, in each language, as a screen reader meets it: every control
// it can reach or work has a name, every window a title, and what is greyed is told greyed.
TEST_F(AccessibilityTest, EveryWindowNamesItsControlsAndTellsWhatIsOff)
{
    MakeSource();
    // The year grows by one per language, from 2027, so each run carries into a new account
    // number, name and folder.
    int year = 2026;
    for (const QString& language : {u"chs"_s, u"cht"_s, u"en"_s}) {
        testing_support::UseLanguage(language);
        ++year;
        const auto at = [&](const QString& window) -> QString { return language + u' ' + window; };
        QTemporaryDir folder;
        KeyDict params;
        Run(
            [&](frmTransactWizard& w) {
                auto* tabs = Find<QTabWidget>(w, "StbItem");
                Look(w, at(u"wizard welcome"_s));
                Button(w, "cmdNext")->click();
                ChooseSource(w, SourceDB, [&](QWidget& chooser) { Look(chooser, at(u"frmSelDB"_s)); });
                Look(w, at(u"wizard source"_s));
                // The login's refusal is a message box.
                const vb::MsgBoxResponder recorder = vb::SetMsgBoxResponder([&](QMessageBox& box, const vb::MsgBoxCall&) {
                    Look(box, at(u"message box"_s));
                    return vb::result::OK;
                });
                // An unknown user makes the login refuse, which brings up the message box looked
                // at above.
                Edit(w, "Txtuid_0")->setText(u"nobody"_s);
                w.UserLogin();
                vb::SetMsgBoxResponder(recorder);
                Edit(w, "Txtuid_0")->setText(Login);
                // The summary tab is visited directly, then the source tab is made current again
                // so Next goes on from there.
                tabs->setCurrentIndex(frmTransactWizard::SummaryPage);
                Look(w, at(u"wizard summary"_s));
                tabs->setCurrentIndex(frmTransactWizard::SourcePage);
                Button(w, "cmdNext")->click();
                Look(w, at(u"wizard check"_s));
                LookAtModal(at(u"frmCheckResult"_s), [&] { Button(w, "CmdShow")->click(); }, &w);
                Button(w, "cmdNext")->click();
                Look(w, at(u"wizard target"_s));
                LookAtModal(at(u"frmSelDir"_s), [&] { Button(w, "cmdSelDir")->click(); }, &w);
                Edit(w, "txtAcctNum")->setText(QString::number(year));
                Edit(w, "TxtAccName")->setText(u"新公司%1"_s.arg(year));
                Edit(w, "txtDBDir")->setText(winfs::ToWindowsPath(folder.path()));
                Button(w, "cmdNext")->click();
                Look(w, at(u"wizard result"_s));
                bool once = false;
                // std::exchange returns the old value and sets once to true, so the wizard is
                // looked at a single time: when the progress first reaches 40.
                const auto during = QObject::connect(&BaseTransact::Reporter(), &BaseTransact::ResultReporter::RefreshpbarTag, &w,
                                                     [&](const QString&, int value) {
                                                         if (value >= 40 && !std::exchange(once, true))
                                                             Look(w, at(u"wizard carrying"_s));
                                                     });
                Button(w, "cmdFinished")->click();
                // Disconnected before the later looks, so the carry's signals cannot add a look
                // after it ends.
                QObject::disconnect(during);
                Look(w, at(u"wizard carried"_s));
                Button(w, "cmdCancel")->click();
            },
            &params);
        frmTransactWizard::ReleaseDefaultInstance();

        auto upgrade = std::make_shared<KeyDict>();
        upgrade->SetItem(u"DbName"_s, SourceDB);
        upgrade->SetItem(u"AcctName"_s, SourceName);
        upgrade->SetItem(u"CheckType"_s, 7);
        dlgUptGrade dialog;
        LookAtModal(at(u"dlgUptGrade"_s), [&] { dialog.ShowForm(upgrade); });

        frmDisplaySQL sql;
        sql.SqlEdit()->SetText(u"create procedure p_DBCheck_Sample as select 1"_s);
        LookAtModal(at(u"frmDisplaySQL"_s), [&] { sql.exec(); });
        frmDisplayNote note;
        note.setsCaption(u"检查说明"_s);
        note.setsNote(u"说明"_s);
        LookAtModal(at(u"frmDisplayNote"_s), [&] { note.exec(); });

        // The progress window is looked at from inside its own Active signal, then unloaded there,
        // so Show does not stay blocked.
        Bar bar;
        QObject::connect(&bar, &Bar::Active, [&] {
            if (QWidget* progress = QApplication::activeModalWidget())
                Look(*progress, at(u"FrmProgBar"_s));
            bar.Unload();
        });
        bar.Show();

        auto displayer = com::CreateObjectAs<suite::IDispBuilder>(u"V9Odurerura.DispBuilder"_s);
        displayer->SetCaption(u"借贷不平的凭证"_s);
        displayer->SetTitles(u"凭证号|借方金额|"_s);
        displayer->Add(u"记-0001|1200.00|"_s);
        LookAtModal(at(u"DispBuilder"_s), [&] { displayer->Show(1, 2); });
        auto notation = com::CreateObjectAs<suite::INotation>(u"DiReduzade.Notation"_s);
        notation->SetText(u"凭证 记-0001 借贷不平。"_s);
        LookAtModal(at(u"Notation"_s), [&] { notation->ShowDialog(u"账套数据错误信息"_s); });
        // The help window stays up beside the wizard; F1 opens it.
        suite::ChmHelp help;
        help.ShowHELP(380126, 0, QString(), 0, QString(), 2);
        // The help window is not modal, so it is looked at directly rather than through
        // LookAtModal.
        Look(*help.window(), at(u"ChmHelp"_s));
    }
    // Nineteen looks per language: twelve through the wizard's pages and its dialogs, seven for
    // the standalone windows. A window that never came up shows as a shortfall.
    EXPECT_EQ(looked.size(), 3 * 19) << looked.join(u" | "_s).toStdString();
    EXPECT_EQ(Texts(faults), Texts());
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
        // Choosing a source sets which page headers are on, as the expectation below records.
        ChooseSource(w);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Find<QTabWidget>(w, "StbItem")->tabBar());
        for (int i = 0; bar && i < bar->childCount(); ++i) {
            QAccessibleInterface* tab = bar->child(i);
            tabs << tab->text(QAccessible::Name) + (tab->state().disabled ? u" off"_s : u" on"_s);
        }
        // Presses the first header, which is off; the page must stay at 1, as pageAfterPress
        // checks.
        if (bar && bar->childCount() > 0 && bar->child(0)->actionInterface())
            bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        pageAfterPress = Page(w);
        WhenDialogOpens([&](QWidget& browser) {
            QAccessibleInterface* path = QAccessible::queryAccessibleInterface(browser.findChild<QLineEdit*>(u"txtPath"_s));
            // Collects every label the accessibility layer relates to the path field; exactly one
            // is expected.
            for (const auto& [label, relation] : path->relations(QAccessible::Label))
                pathLabels << label->text(QAccessible::Name);
            browser.findChild<QPushButton*>(u"CmdExit"_s)->click();
        });
        // The fifth page is made current, and the folder button is clicked from there.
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
    // Every 5 ms the reader asks, but it gets its turn only when the carry turns the event loop.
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
                // Only changes are recorded, so a step heard many times in a row appears once.
                if (heard.isEmpty() || heard.last() != said)
                    heard << said;
            });
            reader.start();
            // The click returns only after the carry ends, so every reading in heard was taken
            // while it ran.
            Button(w, "cmdFinished")->click();
            reader.stop();
            w.close();
        },
        std::make_unique<KeyDict>().get());
    ASSERT_EQ(TakeBoxes(), Texts());
    // Both steps must be heard, in this order; other entries in heard are allowed.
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
