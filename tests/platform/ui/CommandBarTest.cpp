// The toolbar-menu control: bands of tools, captions and tips, switched-off tools, clicks
// and the keys a window hands over.
#include "ui/CommandBar.h"

#include "support/ErrorNumber.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;
using ui::CommandBar;

namespace {

// The bands of the results window: a menu bar with a File menu, and a toolbar.
void BuildBands(CommandBar& bar)
{
    // Each tool key is registered first; placing an unknown key on a band is refused (see the
    // refusal test below).
    for (const QString& key : {u"mnuFile"_s, u"mnuEditRepair"_s, u"mnuDataRefesh"_s, u"mnuFileExit"_s, u"mnuHelp"_s, u"help"_s})
        bar.AddTool(key);
    // The popup band shares the key "mnuFile" with a tool; the two name spaces are separate.
    bar.AddBand(u"Menu"_s, CommandBar::BandKind::MenuBar);
    bar.AddBand(u"mnuFile"_s, CommandBar::BandKind::Popup);
    bar.AddBand(u"BandToolBar"_s, CommandBar::BandKind::ToolBar);
    // Ties the tool to the popup band, so the tool's action on the menu bar carries that QMenu
    // (checked below); pointing it at a toolbar band is refused.
    bar.SetToolDropDown(u"mnuFile"_s, u"mnuFile"_s);
    bar.AddBandTool(u"Menu"_s, u"mnuFile"_s);
    bar.AddBandTool(u"Menu"_s, u"mnuHelp"_s);
    // These three tools also go on the toolbar below, so each of them has two band actions that
    // must both report the same tool key.
    for (const QString& key : {u"mnuEditRepair"_s, u"mnuDataRefesh"_s, u"mnuFileExit"_s})
        bar.AddBandTool(u"mnuFile"_s, key);
    for (const QString& key : {u"mnuEditRepair"_s, u"mnuDataRefesh"_s, u"mnuFileExit"_s, u"help"_s})
        bar.AddBandTool(u"BandToolBar"_s, key);
}

// Actions hidden on the band are skipped, so only what the user sees is compared.
QStringList VisibleTexts(QWidget* band)
{
    QStringList texts;
    for (QAction* action : band->actions()) {
        if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

} // namespace

// A caption set on a band tool wins on that band only; other bands keep following the tool's
// caption, even after it changes.
TEST(CommandBar, ABandToolShowsItsOwnCaptionAndTipElseTheTools)
{
    CommandBar bar;
    BuildBands(bar);
    bar.SetToolCaption(u"mnuEditRepair"_s, u"修复"_s);
    bar.SetToolCaption(u"mnuDataRefesh"_s, u"刷新"_s);
    bar.SetToolCaption(u"mnuFile"_s, u"文件(&F)"_s);
    bar.SetToolCaption(u"mnuHelp"_s, u"帮助(&H)"_s);
    bar.SetBandToolCaption(u"mnuFile"_s, u"mnuDataRefesh"_s, u"重检"_s);
    bar.SetBandToolTip(u"mnuFile"_s, u"mnuDataRefesh"_s, u"重新检查"_s);
    bar.SetBandToolTip(u"BandToolBar"_s, u"mnuEditRepair"_s, u"全部修复"_s);
    bar.SetBandCaption(u"mnuFile"_s, u"文件(&F)"_s);
    // A later caption of the tool does not replace a band's own.
    bar.SetToolCaption(u"mnuDataRefesh"_s, u"刷新!"_s);

    EXPECT_EQ(bar.BandToolCaption(u"mnuFile"_s, u"mnuDataRefesh"_s), u"重检"_s);
    EXPECT_EQ(bar.BandToolCaption(u"BandToolBar"_s, u"mnuDataRefesh"_s), u"刷新!"_s);
    EXPECT_EQ(bar.BandToolTip(u"mnuFile"_s, u"mnuDataRefesh"_s), u"重新检查"_s);
    // A band tool's tip is expected as the tooltip on a toolbar action and as the status tip on a
    // menu action.
    EXPECT_EQ(bar.BandToolAction(u"BandToolBar"_s, u"mnuEditRepair"_s)->toolTip(), u"全部修复"_s);
    EXPECT_EQ(bar.BandToolAction(u"mnuFile"_s, u"mnuDataRefesh"_s)->statusTip(), u"重新检查"_s);
    EXPECT_EQ(VisibleTexts(bar.BandWidget(u"Menu"_s)), (QStringList{u"文件(&F)"_s, u"帮助(&H)"_s}));
    // A popup band's caption becomes its menu title; the menu bar entry shows the tool caption
    // instead.
    EXPECT_EQ(qobject_cast<QMenu*>(bar.BandWidget(u"mnuFile"_s))->title(), u"文件(&F)"_s);
    EXPECT_EQ(bar.BandToolAction(u"Menu"_s, u"mnuFile"_s)->menu(), bar.BandWidget(u"mnuFile"_s));
    // Keys are found without regard to case.
    EXPECT_EQ(bar.ToolCaption(u"MNUFILE"_s), u"文件(&F)"_s);
}

// A screen reader names each band by its caption, read without the mnemonic's mark.
TEST(CommandBar, EachBandIsNamedByItsCaption)
{
    // Accessible names drop the "&" that marks a mnemonic and turn "&&" into a single "&", so
    // "Save && &Print" is read as "Save & Print".
    CommandBar bar;
    BuildBands(bar);
    bar.SetBandCaption(u"mnuFile"_s, u"文件(&F)"_s);
    bar.SetBandCaption(u"Menu"_s, u"Menu bar"_s);
    // The third argument gives the band its caption when it is created.
    bar.AddBand(u"Tools"_s, CommandBar::BandKind::ToolBar, u"Save && &Print"_s);
    const std::pair<QString, QString> cases[] = {
        {u"mnuFile"_s, u"文件(F)"_s}, {u"Menu"_s, u"Menu bar"_s}, {u"Tools"_s, u"Save & Print"_s}};
    for (const auto& [band, name] : cases)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.BandWidget(band))->text(QAccessible::Name), name) << band.toStdString();
}

// Every call below must fail with InvalidCall. The duplicate cases differ from existing keys only
// in case ("Help", "menu", "HELP"), so keys are compared without regard to case.
TEST(CommandBar, UnknownKeysAndDuplicatesAreRefused)
{
    CommandBar bar;
    BuildBands(bar);
    const std::function<void()> calls[] = {
        [&] { bar.SetToolCaption(u"nope"_s, u"x"_s); },
        [&] { bar.AddBandTool(u"nope"_s, u"help"_s); },
        [&] { bar.AddBandTool(u"Menu"_s, u"nope"_s); },
        [&] { bar.SetBandToolCaption(u"Menu"_s, u"help"_s, u"x"_s); }, // not on that band
        [&] { bar.AddTool(u"Help"_s); },
        [&] { bar.AddBand(u"menu"_s, CommandBar::BandKind::ToolBar); },
        [&] { bar.SetToolDropDown(u"mnuFile"_s, u"BandToolBar"_s); },
        [&] { bar.AddBandTool(u"BandToolBar"_s, u"HELP"_s); }, // once on a band
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorNumberOf(call), vb::err::InvalidCall);
}

// A tool switched off loses its toolbar button and its action is disabled. Neither trigger() nor
// its F1 shortcut through HandleKeyDown may emit ToolClick.
TEST(CommandBar, AToolSwitchedOffIsNeitherShownNorUsable)
{
    CommandBar bar;
    BuildBands(bar);
    bar.SetToolCaption(u"help"_s, u"帮助"_s);
    bar.SetToolShortcut(u"help"_s, QKeySequence(Qt::Key_F1));
    bar.resize(400, 80);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* toolBar = qobject_cast<QToolBar*>(bar.BandWidget(u"BandToolBar"_s));
    QAction* help = bar.BandToolAction(u"BandToolBar"_s, u"help"_s);
    EXPECT_TRUE(toolBar->widgetForAction(help)->isVisible());

    bar.SetToolVisible(u"help"_s, false);
    QSignalSpy clicks(&bar, &CommandBar::ToolClick);
    EXPECT_FALSE(bar.IsToolVisible(u"help"_s));
    // The button's visibility is polled, because the toolbar may hide it only after pending events
    // run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toolBar->widgetForAction(help)->isVisible(); }, 1000));
    EXPECT_FALSE(help->isEnabled());
    help->trigger();
    EXPECT_FALSE(bar.HandleKeyDown(Qt::Key_F1, Qt::NoModifier));
    EXPECT_EQ(clicks.count(), 0);

    // Switching the tool back on restores its shortcut: HandleKeyDown takes F1 again and yields
    // exactly one click.
    bar.SetToolVisible(u"help"_s, true);
    EXPECT_TRUE(bar.HandleKeyDown(Qt::Key_F1, Qt::NoModifier));
    EXPECT_EQ(clicks.count(), 1);
}

// A mouse click on the toolbar button and a trigger of the menu action both emit ToolClick with
// the tool's key, not the band's.
TEST(CommandBar, EveryBandToolClicksWithTheToolsKey)
{
    CommandBar bar;
    BuildBands(bar);
    bar.SetToolCaption(u"mnuFileExit"_s, u"退出"_s);
    bar.resize(400, 80);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy clicks(&bar, &CommandBar::ToolClick);
    auto* toolBar = qobject_cast<QToolBar*>(bar.BandWidget(u"BandToolBar"_s));
    QTest::mouseClick(toolBar->widgetForAction(bar.BandToolAction(u"BandToolBar"_s, u"mnuFileExit"_s)), Qt::LeftButton);
    bar.BandToolAction(u"mnuFile"_s, u"mnuEditRepair"_s)->trigger();
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toString(), u"mnuFileExit"_s);
    EXPECT_EQ(clicks[1][0].toString(), u"mnuEditRepair"_s);
}

TEST(CommandBar, HandedKeysThatAreShortcutsClickTheirToolOnce)
{
    CommandBar bar;
    BuildBands(bar);
    bar.SetToolShortcut(u"mnuEditRepair"_s, QKeySequence(Qt::CTRL | Qt::Key_R));
    QSignalSpy clicks(&bar, &CommandBar::ToolClick);

    // The tool is on two bands; the key clicks it once.
    EXPECT_TRUE(bar.HandleKeyDown(Qt::Key_R, Qt::ControlModifier));
    // The key-up of a key the control took is also reported as taken.
    EXPECT_TRUE(bar.HandleKeyUp(Qt::Key_R, Qt::ControlModifier));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toString(), u"mnuEditRepair"_s);
    // Other keys, and key-ups of keys the control did not take, are the window's.
    EXPECT_FALSE(bar.HandleKeyDown(Qt::Key_R, Qt::NoModifier));
    // Ctrl+R went down and up already, so this plain R key-up is not the control's.
    EXPECT_FALSE(bar.HandleKeyUp(Qt::Key_R, Qt::NoModifier));
    EXPECT_FALSE(bar.HandleKeyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(clicks.count(), 1);
    // The menu shows the shortcut.
    EXPECT_EQ(bar.BandToolAction(u"mnuFile"_s, u"mnuEditRepair"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

// The bar lives inside an ordinary window, and Alt+F is sent to that window. The "&F" in the File
// caption must reach the menu bar so that the key opens the File menu.
TEST(CommandBar, AltWithAMenuCaptionsLetterOpensItsMenu)
{
    QWidget window;
    auto* bar = new CommandBar(&window);
    BuildBands(*bar);
    bar->SetToolCaption(u"mnuFile"_s, u"文件(&F)"_s);
    bar->SetToolCaption(u"mnuEditRepair"_s, u"修复"_s);
    window.resize(400, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* menu = qobject_cast<QMenu*>(bar->BandWidget(u"mnuFile"_s));
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 1000));
    // Closing the popup keeps an open menu from outliving the test.
    menu->close();
}
