// The suite's displayer and notation dialog, created by ProgID and driven as real windows:
// what they show, in each language, and how they close.
#include "support/SuiteLanguage.h"
#include "com/Com.h"
#include "suite/DispBuilder.h"
#include "suite/Notation.h"
#include "suite/SuiteComponents.h"
#include "ui/Grid.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using testing_support::UseSuiteLanguage;

// Runs look at the modal window once it is up, then closes it with its close button.
void WhenModalIsUp(std::function<void(QDialog&)> look)
{
    // A zero-delay timer fires once an event loop runs, which here is the modal window's own loop,
    // so the window is already active. Callers must therefore call this before the blocking show.
    QTimer::singleShot(0, [look] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        look(*window);
        // Clicking btnClose ends the modal loop, so the blocking call in the test can return.
        window->findChild<QPushButton*>(u"btnClose"_s)->click();
    });
}

// MIROVANE_GRAB_DIR names a folder for PNGs of the windows as the user sees them.
void Grab(QWidget& window, const QString& name)
{
    // Without the variable, nothing is grabbed or written.
    if (!qEnvironmentVariableIsEmpty("MIROVANE_GRAB_DIR"))
        window.grab().save(qEnvironmentVariable("MIROVANE_GRAB_DIR") + u'/' + name + u".png"_s);
}

QStringList GridRow(const ui::Grid& grid, int row)
{
    QStringList cells;
    // Grid columns count from 1, and row 0 holds the titles.
    for (int c = 1; c <= grid.MaxCols(); ++c)
        cells << grid.Text(c, row);
    return cells;
}

std::shared_ptr<suite::IDispBuilder> NewDisplayer()
{
    suite::RegisterComponents();
    return com::CreateObjectAs<suite::IDispBuilder>(u"V9Odurerura.DispBuilder"_s);
}

} // namespace

TEST(DispBuilder, SplitsALineIntoItsColumnsValues)
{
    // SplitLine returns exactly columns values. A trailing bar ends the line without adding a
    // value, missing values are padded with null strings, and spaces are kept.
    const std::tuple<QString, int, QStringList> cases[] = {
        {u"1001|甲|"_s, 2, {u"1001"_s, u"甲"_s}},
        {u"|  |"_s, 2, {QString(), u"  "_s}},
        {u"a|"_s, 3, {u"a"_s, QString(), QString()}},
        // A value holding a bar keeps it in the last column rather than losing it.
        {u"a|b|c|d|"_s, 2, {u"a"_s, u"b|c|d"_s}},
        {u"no bar"_s, 1, {u"no bar"_s}},
        {u""_s, 1, {QString()}},
    };
    for (const auto& [line, columns, values] : cases)
        EXPECT_EQ(suite::DispBuilder::SplitLine(line, columns), values) << line.toStdString();
}

TEST(DispBuilder, ShowsTheLinesAsATableUnderTheTitles)
{
    // Titles and data stay as given in every language. Only the close button's text follows the
    // suite language.
    const std::pair<QString, QString> languages[] = {{u"chs"_s, u"关闭"_s}, {u"cht"_s, u"關閉"_s}, {u"en"_s, u"Close"_s}};
    for (const auto& [language, close] : languages) {
        UseSuiteLanguage(language);
        auto displayer = NewDisplayer();
        displayer->SetCols(3);
        displayer->SetCaption(u"借贷不平的凭证"_s);
        displayer->SetTitles(u"凭证号|借方金额|贷方金额"_s);
        displayer->Add(u"记-0001|1200.00|1100.00|"_s);
        // The empty value between the last two bars shows as an empty third cell.
        displayer->Add(u"记-0017|50.00||"_s);
        bool looked = false;
        WhenModalIsUp([&](QDialog& window) {
            EXPECT_EQ(window.windowTitle(), u"借贷不平的凭证"_s);
            auto* grid = window.findChild<ui::Grid*>(u"grdLines"_s);
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(GridRow(*grid, 0), (QStringList{u"凭证号"_s, u"借方金额"_s, u"贷方金额"_s}));
            EXPECT_EQ(grid->MaxRows(), 2);
            EXPECT_EQ(GridRow(*grid, 1), (QStringList{u"记-0001"_s, u"1200.00"_s, u"1100.00"_s}));
            EXPECT_EQ(GridRow(*grid, 2), (QStringList{u"记-0017"_s, u"50.00"_s, QString()}));
            EXPECT_EQ(window.findChild<QPushButton*>(u"btnClose"_s)->text(), close);
            // The cells cannot be edited.
            EXPECT_FALSE(bool(grid->view()->item(0, 0)->flags() & Qt::ItemIsEditable)) << "read-only";
            // A screen reader names the table by the window.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(grid->view())->text(QAccessible::Name), u"借贷不平的凭证"_s);
            Grab(window, u"DispBuilder_"_s + language);
            looked = true;
        });
        // With a first argument of 1, Show blocks until the window closes. That is why looked and
        // the window count are checked after it returns.
        displayer->Show(1, 2);
        EXPECT_TRUE(looked);
        EXPECT_EQ(QApplication::topLevelWidgets().count(), 0) << "the modal window is gone once closed";
    }
}

TEST(DispBuilder, TakesItsColumnsFromTheTitlesWhenNotToldAndEmptyListsShowEmpty)
{
    UseSuiteLanguage(u"chs"_s);
    auto displayer = NewDisplayer();
    // There is no SetCols call, so the two titles set the column count and the trailing bar adds
    // none. With no Add calls, the grid has no data rows.
    displayer->SetTitles(u"物料|数量|"_s);
    bool looked = false;
    WhenModalIsUp([&](QDialog& window) {
        auto* grid = window.findChild<ui::Grid*>(u"grdLines"_s);
        EXPECT_EQ(grid->MaxCols(), 2);
        EXPECT_EQ(grid->MaxRows(), 0);
        looked = true;
    });
    displayer->Show(1, 2);
    EXPECT_TRUE(looked);
}

TEST(DispBuilder, AWindowShownWithoutWaitingOutlivesItsBuilderUntilClosed)
{
    UseSuiteLanguage(u"chs"_s);
    QPointer<QDialog> window;
    {
        auto displayer = NewDisplayer();
        displayer->SetTitles(u"a"_s);
        displayer->Add(u"1|"_s);
        // A first argument of 0 returns at once with the window visible. The window outlives the
        // builder's scope and deletes itself when closed, which the QPointer observes as null.
        displayer->Show(0, 2);
        window = std::static_pointer_cast<suite::DispBuilder>(displayer)->window();
        ASSERT_NE(window, nullptr);
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->findChild<QPushButton*>(u"btnClose"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 1000)) << "deleted once closed";
}

TEST(Notation, ShowsTheTextReadOnlyUnderTheCaptionUntilClosed)
{
    // The text is repeated forty times. Its CRLF line ends appear as plain newlines in the edit
    // box.
    const QString text = u"凭证 记-0001 借贷不平。\r\n凭证 记-0017 借贷不平。\r\n"_s.repeated(40);
    const std::pair<QString, QString> languages[] = {{u"chs"_s, u"关闭"_s}, {u"cht"_s, u"關閉"_s}, {u"en"_s, u"Close"_s}};
    for (const auto& [language, close] : languages) {
        UseSuiteLanguage(language);
        auto notation = com::CreateObjectAs<suite::INotation>(u"DiReduzade.Notation"_s);
        // A MaxBuf of 0 shows the whole text.
        notation->SetMaxBuf(0);
        notation->SetText(text);
        bool looked = false;
        WhenModalIsUp([&](QDialog& window) {
            EXPECT_EQ(window.objectName(), u"NotationDialog"_s);
            EXPECT_EQ(window.windowTitle(), u"账套数据错误信息"_s);
            auto* note = window.findChild<QPlainTextEdit*>(u"txtNote"_s);
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->isReadOnly());
            EXPECT_EQ(note->toPlainText(), QString(text).replace(u"\r\n"_s, u"\n"_s));
            EXPECT_EQ(window.findChild<QPushButton*>(u"btnClose"_s)->text(), close);
            Grab(window, u"Notation_"_s + language);
            looked = true;
        });
        // The caption passed to ShowDialog becomes the window title, and the call blocks until the
        // window is closed.
        notation->ShowDialog(u"账套数据错误信息"_s);
        EXPECT_TRUE(looked);
    }
}

TEST(Notation, ShowsAtMostMaxBufCharacters)
{
    suite::RegisterComponents();
    auto notation = com::CreateObjectAs<suite::INotation>(u"DiReduzade.Notation"_s);
    notation->SetMaxBuf(5);
    notation->SetText(u"0123456789"_s);
    QString shown;
    WhenModalIsUp([&](QDialog& window) { shown = window.findChild<QPlainTextEdit*>(u"txtNote"_s)->toPlainText(); });
    notation->ShowDialog(u"x"_s);
    // MaxBuf limits only what is shown: five characters appear, while Text still returns all ten.
    EXPECT_EQ(shown, u"01234"_s);
    EXPECT_EQ(notation->Text(), u"0123456789"_s);
}
