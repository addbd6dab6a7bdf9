// The spreadsheet grid, driven as the forms drive it and, for its events, with the mouse and
// keys on the real table.
#include "ui/Grid.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::CellKind;
using ui::Grid;
using ui::GridBlock;

namespace {

// A grid of the given size, shown so that its cells have places on the screen.
struct ShownGrid
{
    // The grid is sized before it is shown so that CellRect gives real screen places. EXPECT is
    // used because ASSERT cannot stop a test from inside a constructor.
    explicit ShownGrid(int cols, int rows)
    {
        grid.resize(600, 400);
        grid.SetMaxCols(cols);
        grid.SetMaxRows(rows);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Columns and rows are 1-based. CellRect gives viewport coordinates, so the click lands in the
    // centre of the cell on the table's viewport.
    void ClickCell(int col, int row)
    {
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, grid.CellRect(col, row).center());
    }

    Grid grid;
};

// Reads rows 1 to MaxRows only, leaving out the caption row 0.
QStringList ColumnTexts(const Grid& grid, int col)
{
    QStringList texts;
    for (int r = 1; r <= grid.MaxRows(); ++r)
        texts << grid.Text(col, r);
    return texts;
}

// A 9 x 9 single-colour picture; pixel (4, 4) is its centre, which the picture tests check.
QPixmap Filled(const QColor& color)
{
    QPixmap picture(9, 9);
    picture.fill(color);
    return picture;
}

} // namespace

// -1 stands for "all", ranges are clipped to the grid, and a block wholly outside it touches
// nothing. Example: GridBlock(-1, 1, 99, 1) in a 3 x 3 grid covers columns 1 to 3 of row 1, so
// three cells are bold.
TEST(Grid, BlocksAddressCellsColumnsRowsAndAllWithMinusOne)
{
    struct Case
    {
        GridBlock block;
        QStringList bold; // "col,row" of the cells made bold in a 3 x 3 grid
    };
    const Case cases[] = {
        {GridBlock(2, 3), {u"2,3"_s}},
        {GridBlock(1, 1, 2, 2), {u"1,1"_s, u"2,1"_s, u"1,2"_s, u"2,2"_s}},
        {GridBlock::Column(3), {u"3,1"_s, u"3,2"_s, u"3,3"_s}},
        {GridBlock::Row(2), {u"1,2"_s, u"2,2"_s, u"3,2"_s}},
        {GridBlock(-1, 1, 99, 1), {u"1,1"_s, u"2,1"_s, u"3,1"_s}},
        {GridBlock(3, 3, 9, 9), {u"3,3"_s}}, // clipped by the grid
        {GridBlock(5, 1), {}},
    };
    for (const Case& c : cases) {
        Grid grid;
        grid.SetMaxCols(3);
        grid.SetMaxRows(3);
        grid.SetBold(c.block, true);
        QStringList bold;
        // The scan runs row by row, left to right, so each expected list is written in that order.
        for (int r = 1; r <= 3; ++r) {
            for (int col = 1; col <= 3; ++col) {
                if (grid.IsBold(col, r))
                    bold << u"%1,%2"_s.arg(col).arg(r);
            }
        }
        EXPECT_EQ(bold, c.bold) << c.bold.join(u' ').toStdString();
        EXPECT_FALSE(grid.IsBold(1, 0)) << "the caption row is addressed only by its number";
    }
}

// Row 0 texts are the column captions and are read from the horizontal header item of column index
// col - 1. ClearText on All empties only the data cells.
TEST(Grid, RowZeroHoldsTheCaptionsAndClearingAllLeavesThem)
{
    Grid grid;
    grid.SetMaxCols(2);
    grid.SetMaxRows(2);
    grid.SetText(1, 0, u"标识"_s);
    grid.SetText(2, 2, u"x"_s);
    grid.SetBold(GridBlock(1, 0), true);
    EXPECT_EQ(grid.view()->horizontalHeaderItem(0)->text(), u"标识"_s);
    EXPECT_TRUE(grid.view()->horizontalHeaderItem(0)->font().bold());
    EXPECT_EQ(grid.view()->horizontalHeaderItem(1)->text(), QString()) << "no default caption";
    grid.ClearText(GridBlock::All());
    EXPECT_EQ(grid.Text(2, 2), QString());
    EXPECT_EQ(grid.Text(1, 0), u"标识"_s);
    // Outside the grid nothing is read or written.
    grid.SetText(3, 1, u"x"_s);
    grid.SetText(1, 3, u"x"_s);
    EXPECT_EQ(grid.Text(3, 1), QString());
    EXPECT_EQ(grid.MaxCols(), 2);
    EXPECT_EQ(grid.MaxRows(), 2);
}

// Column-wide kind and button text must reach rows made later by SetMaxRows and by InsertRows. A
// single cell's kind moves with its row: inserting at row 1 pushes the Edit cell from (1,1) to
// (1,2).
TEST(Grid, AWholeColumnsSettingsReachRowsAddedLater)
{
    Grid grid;
    grid.SetMaxCols(2);
    grid.SetMaxRows(1);
    grid.SetCellKind(GridBlock::Column(2), CellKind::Button);
    grid.SetButtonText(GridBlock::Column(2), u"查看"_s);
    grid.SetCellKind(GridBlock(1, 1), CellKind::Edit); // one cell only
    grid.SetMaxRows(3);
    grid.InsertRows(1, 1);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(grid.CellKindAt(2, r), CellKind::Button) << r;
        EXPECT_EQ(grid.ButtonText(2, r), u"查看"_s) << r;
    }
    EXPECT_EQ(grid.CellKindAt(1, 2), CellKind::Edit) << "the edited cell moved down";
    EXPECT_EQ(grid.CellKindAt(1, 1), CellKind::StaticText);
    EXPECT_EQ(grid.CellKindAt(1, 4), CellKind::StaticText);
}

// Each case is a kind, a lock and the expected editability. Only Edit and Combo cells, and only
// when unlocked, get Qt::ItemIsEditable on the 0-based item behind cell (1,1).
TEST(Grid, OnlyUnlockedEditAndComboCellsCanBeEdited)
{
    const std::tuple<CellKind, bool, bool> cases[] = {
        {CellKind::StaticText, false, false}, {CellKind::Edit, false, true},  {CellKind::Edit, true, false},
        {CellKind::Combo, false, true},       {CellKind::Combo, true, false}, {CellKind::Button, false, false},
        {CellKind::Picture, false, false},
    };
    for (const auto& [kind, locked, editable] : cases) {
        Grid grid;
        grid.SetMaxCols(1);
        grid.SetMaxRows(1);
        grid.SetCellKind(GridBlock(1, 1), kind);
        grid.SetLocked(GridBlock(1, 1), locked);
        EXPECT_EQ(grid.IsLocked(1, 1), locked);
        EXPECT_EQ(bool(grid.view()->item(0, 0)->flags() & Qt::ItemIsEditable), editable) << int(kind) << " locked " << locked;
    }
}

// The list is split on Tab, and a trailing Tab adds no empty entry. With nothing selected the
// index is -1 and the text is empty.
TEST(Grid, AComboShowsItsSelectedEntryAsItsText)
{
    Grid grid;
    grid.SetMaxCols(1);
    grid.SetMaxRows(1);
    const GridBlock cell(1, 1);
    grid.SetCellKind(cell, CellKind::Combo);
    grid.SetComboList(cell, u"甲\t乙\t丙\t"_s);
    EXPECT_EQ(grid.ComboList(1, 1), (QStringList{u"甲"_s, u"乙"_s, u"丙"_s}));
    EXPECT_EQ(grid.ComboIndex(1, 1), -1);
    EXPECT_EQ(grid.Text(1, 1), QString());

    // An index out of range (3 on a three-entry list) behaves like -1: empty text and an index of
    // -1.
    const std::pair<int, QString> selections[] = {{1, u"乙"_s}, {0, u"甲"_s}, {3, QString()}, {-1, QString()}};
    for (const auto& [index, text] : selections) {
        grid.SetComboIndex(cell, index);
        EXPECT_EQ(grid.Text(1, 1), text) << index;
        EXPECT_EQ(grid.ComboIndex(1, 1), text.isEmpty() ? -1 : index);
    }
    // Setting a text that matches an entry selects it: "丙" is entry 2.
    grid.SetText(1, 1, u"丙"_s);
    EXPECT_EQ(grid.ComboIndex(1, 1), 2);
    // A new list drops the old selection, so the index goes back to -1.
    grid.SetComboList(cell, u"a\tb"_s);
    EXPECT_EQ(grid.ComboList(1, 1), (QStringList{u"a"_s, u"b"_s})) << "no Tab after the last entry";
    EXPECT_EQ(grid.ComboIndex(1, 1), -1);
    grid.SetComboIndex(cell, 1);
    grid.ClearComboList(cell);
    EXPECT_TRUE(grid.ComboList(1, 1).isEmpty());
    EXPECT_EQ(grid.Text(1, 1), QString());
}

// Clicking the combo cell opens a QComboBox editor on the viewport. activated is emitted by hand
// after setCurrentIndex, and processEvents lets the choice reach the cell before it is read back.
TEST(Grid, ChoosingAComboEntryWithTheMouseSetsTheCell)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock(1, 1), CellKind::Combo);
    grid.SetComboList(GridBlock(1, 1), u"甲\t乙\t"_s);
    grid.SetComboIndex(GridBlock(1, 1), 0);
    shown.ClickCell(1, 1);
    auto* combo = grid.view()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.ComboIndex(1, 1), 1);
    EXPECT_EQ(grid.Text(1, 1), u"乙"_s);

    // A locked combo does not open.
    grid.SetLocked(GridBlock(1, 1), true);
    // Lets pending events run before the second click.
    QTest::qWait(0);
    shown.ClickCell(1, 1);
    EXPECT_EQ(grid.view()->viewport()->findChild<QComboBox*>(), nullptr);
}

// With a limit of 5, typing "XYZ" in front of "abc" keeps only "XY", giving "XYabc". Return is
// dropped too, because a line break would pass the limit. Tab ends the editing and commits the
// text.
TEST(Grid, TypingIntoAMultiLineEditStopsAtItsMaximumLength)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock(1, 1), CellKind::Edit);
    grid.SetMultiLine(GridBlock(1, 1), true);
    grid.SetMaxLength(GridBlock(1, 1), 5);
    grid.SetText(1, 1, u"abc"_s);
    grid.SetActiveCell(1, 1);
    grid.view()->edit(grid.view()->model()->index(0, 0));
    auto* editor = grid.view()->viewport()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, u"XYZ"_s);
    EXPECT_EQ(editor->toPlainText(), u"XYabc"_s) << "what was typed beyond the limit is dropped";
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->toPlainText(), u"XYabc"_s);
    QTest::keyClick(editor, Qt::Key_Tab); // ends the editing
    EXPECT_EQ(grid.Text(1, 1), u"XYabc"_s);

    // Text set by the program is kept whole, and editing it may shorten it, never lengthen it.
    grid.SetText(1, 1, u"0123456789"_s);
    EXPECT_EQ(grid.Text(1, 1), u"0123456789"_s);
    // Deletes the first editor now, so findChild cannot return it in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first editor
    grid.view()->edit(grid.view()->model()->index(0, 0));
    editor = grid.view()->viewport()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, u"X"_s);
    EXPECT_EQ(editor->toPlainText(), u"0123456789"_s);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, u"YZ"_s);
    EXPECT_EQ(editor->toPlainText(), u"012345678"_s);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid.Text(1, 1), u"012345678"_s);
}

// The single-line editor: "ab" plus "cde" with a limit of 4 gives "abcd", and "abcdef" set by the
// program stays whole when "g" is typed.
TEST(Grid, ASingleLineEditCutsNeitherTypingNorAnOverlongTextBeyondItsLimit)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {u"ab"_s, u"cde"_s, u"abcd"_s},     // typing stops at the limit of 4
        {u"abcdef"_s, u"g"_s, u"abcdef"_s}, // a longer text set by the program stays whole
    };
    for (const auto& [before, typed, after] : cases) {
        ShownGrid shown(1, 1);
        Grid& grid = shown.grid;
        grid.SetCellKind(GridBlock(1, 1), CellKind::Edit);
        grid.SetMaxLength(GridBlock(1, 1), 4);
        grid.SetText(1, 1, before);
        grid.view()->edit(grid.view()->model()->index(0, 0));
        auto* editor = grid.view()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Puts the cursor after the last character without selecting, so typing appends.
        editor->end(false);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        EXPECT_EQ(grid.Text(1, 1), after) << before.toStdString();
    }
}

TEST(Grid, ColoursBoldAndPicturesStayWithTheirCells)
{
    Grid grid;
    grid.SetMaxCols(2);
    grid.SetMaxRows(2);
    grid.SetBackColor(GridBlock::All(), QColor(222, 215, 198));
    grid.SetForeColor(GridBlock::Row(1), QColor(0, 0, 192));
    grid.SetCellKind(GridBlock(1, 2), CellKind::Picture);
    grid.SetPicture(GridBlock(1, 2), Filled(Qt::red), u"红"_s);
    EXPECT_EQ(grid.BackColor(2, 2), QColor(222, 215, 198));
    EXPECT_EQ(grid.ForeColor(2, 1), QColor(0, 0, 192));
    // A cell with no fore colour of its own reads back the view palette's Text colour.
    EXPECT_EQ(grid.ForeColor(2, 2), grid.view()->palette().color(QPalette::Text));
    EXPECT_EQ(grid.Picture(1, 2).toImage().pixelColor(4, 4), QColor(Qt::red));
    EXPECT_TRUE(grid.Picture(2, 2).isNull());
}

// Widths are counted in widths of the character '0'. Heights are in points, turned into pixels as
// round(points * logical dpi / 72); at 96 dpi, 18 points is 24 pixels.
TEST(Grid, WidthsInCharactersAndHeightsInPointsReadBackAsSet)
{
    Grid grid;
    grid.SetMaxCols(3);
    grid.SetMaxRows(2);
    const int zero = grid.view()->fontMetrics().horizontalAdvance(u'0');
    grid.SetColWidth(1, 20);
    // Width 0 hides the column in the view (columnWidth(1) is 0) yet reads back as 0.
    grid.SetColWidth(2, 0);
    grid.SetColWidth(3, 2);
    EXPECT_EQ(grid.ColWidth(1), 20);
    EXPECT_EQ(grid.ColWidth(2), 0);
    EXPECT_EQ(grid.view()->columnWidth(1), 0);
    EXPECT_GE(grid.view()->columnWidth(0), 20 * zero);
    // A column set 2 characters wide is expected to come out wider than 2 '0's, so a small picture
    // fits.
    EXPECT_GT(grid.view()->columnWidth(2), 2 * zero) << "room for a small picture";
    // Row -1 sets every row's height.
    grid.SetRowHeight(-1, 18);
    EXPECT_EQ(grid.RowHeight(1), 18);
    EXPECT_EQ(grid.view()->rowHeight(1), qRound(18 * grid.view()->logicalDpiY() / 72.0));

    // A hidden column reads width 0 and a hidden row reads height 0. Showing the row again returns
    // its old 18 points.
    grid.SetColHidden(3, true);
    grid.SetRowHidden(2, true);
    EXPECT_TRUE(grid.IsColHidden(3));
    EXPECT_EQ(grid.ColWidth(3), 0);
    EXPECT_EQ(grid.RowHeight(2), 0);
    grid.SetRowHidden(2, false);
    EXPECT_EQ(grid.RowHeight(2), 18) << "a shown row gets its height back";
}

// WidenColToText makes column 1 wider than "Supply chain" plus 4 pixels. Column 2 keeps its set
// width of 6, because widening never narrows a column.
TEST(Grid, AColumnWidensToItsLongestTextButNeverNarrows)
{
    ShownGrid shown(2, 2);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock::Column(1), CellKind::Edit);
    grid.SetMultiLine(GridBlock::Column(1), true);
    grid.SetText(1, 1, u"供应链"_s);
    grid.SetText(1, 2, u"Supply chain"_s);
    grid.SetText(2, 1, u"总账"_s);
    grid.SetColWidth(-1, 6);
    grid.WidenColToText(1);
    grid.WidenColToText(2);
    const QFontMetrics metrics = grid.view()->fontMetrics();
    EXPECT_GT(grid.CellRect(1, 2).width(), metrics.horizontalAdvance(u"Supply chain"_s) + 4);
    EXPECT_EQ(grid.ColWidth(2), 6);
}

// Sorting rows 1 to 4 on column 2 carries each row's texts, item data, colour, height and hidden
// state with it. Equal keys keep their order, and row 5 is left alone.
TEST(Grid, SortMovesWholeRowsAndKeepsEqualKeysInOrder)
{
    Grid grid;
    grid.SetMaxCols(2);
    grid.SetMaxRows(5);
    const QString keys[] = {u"通过"_s, u"不通过"_s, u"警告"_s, u"不通过"_s, u"b"_s};
    for (int r = 1; r <= 5; ++r) {
        grid.SetText(1, r, QString::number(r));
        grid.SetText(2, r, keys[r - 1]);
        grid.SetRowItemData(r, r * 10);
        grid.SetBackColor(GridBlock::Row(r), QColor(r, r, r));
    }
    grid.SetRowHeight(3, 30);
    grid.SetRowHidden(4, true);
    grid.SortRows(1, 4, 2);
    // Rows 2 and 4 share "不通过", so they come first in their old order (2, 4), then row 3 ("警告"),
    // then row 1 ("通过").
    EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{u"2"_s, u"4"_s, u"3"_s, u"1"_s, u"5"_s}));
    // Old row 4 (data 40, hidden) is now row 2. Row 3 stays in place with its colour and its
    // height of 30.
    EXPECT_EQ(grid.RowItemData(2), 40);
    EXPECT_EQ(grid.BackColor(1, 3), QColor(3, 3, 3));
    EXPECT_EQ(grid.RowHeight(3), 30);
    EXPECT_TRUE(grid.IsRowHidden(2));
    EXPECT_FALSE(grid.IsRowHidden(4));

    // -1 for both ends sorts every row; "b" is expected before the CJK keys.
    grid.SortRows(-1, -1, 2);
    EXPECT_EQ(ColumnTexts(grid, 2), (QStringList{u"b"_s, u"不通过"_s, u"不通过"_s, u"警告"_s, u"通过"_s}));
}

// InsertRows(2, 1) puts an empty row before row 2. The old row 2 moves to row 3 with its item
// data, and the new row's data reads 0.
TEST(Grid, InsertedRowsAndColumnsGrowTheGridAndMoveWhatFollows)
{
    Grid grid;
    grid.SetMaxCols(2);
    grid.SetMaxRows(2);
    grid.SetText(1, 1, u"a"_s);
    grid.SetText(1, 2, u"b"_s);
    grid.SetRowItemData(2, 7);
    grid.SetText(2, 0, u"caption"_s);
    grid.InsertRows(2, 1);
    EXPECT_EQ(grid.MaxRows(), 3);
    EXPECT_EQ(ColumnTexts(grid, 1), (QStringList{u"a"_s, QString(), u"b"_s}));
    EXPECT_EQ(grid.RowItemData(2), 0);
    EXPECT_EQ(grid.RowItemData(3), 7);
    // A start past the last row appends the row at the end.
    grid.InsertRows(99, 1); // after the last row
    EXPECT_EQ(grid.MaxRows(), 4);

    // Inserting a column before column 1 also shifts the caption row, so the new column's caption
    // is empty.
    grid.InsertCols(1, 1);
    EXPECT_EQ(grid.MaxCols(), 3);
    EXPECT_EQ(grid.Text(2, 1), u"a"_s);
    EXPECT_EQ(grid.Text(3, 0), u"caption"_s);
    EXPECT_EQ(grid.Text(1, 0), QString());
}

// LastDataRow is 0 on an empty grid and counts only text. The picture in row 5 is ignored, even
// with its name "蓝".
TEST(Grid, LastDataRowIsTheLastRowWithTextInAnyCell)
{
    Grid grid;
    grid.SetMaxCols(3);
    grid.SetMaxRows(6);
    EXPECT_EQ(grid.LastDataRow(), 0);
    grid.SetText(3, 4, u"x"_s);
    grid.SetText(1, 2, u"y"_s);
    grid.SetCellKind(GridBlock(2, 5), CellKind::Picture);
    grid.SetPicture(GridBlock(2, 5), Filled(Qt::blue), u"蓝"_s);
    EXPECT_EQ(grid.LastDataRow(), 4);
    grid.SetText(3, 4, QString());
    EXPECT_EQ(grid.LastDataRow(), 2);
}

// An outline adds only the outer edges of its block to each cell. Along row 2, cell 1 gets Left,
// Top and Bottom, cell 2 gets Top and Bottom, and cell 3 gets Right, Top and Bottom.
TEST(Grid, BordersAddEdgesAndAnOutlineGoesRoundTheBlock)
{
    using ui::BorderEdge;
    Grid grid;
    grid.SetMaxCols(3);
    grid.SetMaxRows(3);
    grid.SetCellBorder(GridBlock(2, 1), BorderEdge::Left);
    grid.SetOutline(GridBlock(1, 2, 3, 2));
    EXPECT_EQ(grid.CellBorder(2, 1), ui::BorderEdges(BorderEdge::Left));
    EXPECT_EQ(grid.CellBorder(1, 2), BorderEdge::Left | BorderEdge::Top | BorderEdge::Bottom);
    EXPECT_EQ(grid.CellBorder(2, 2), BorderEdge::Top | BorderEdge::Bottom);
    EXPECT_EQ(grid.CellBorder(3, 2), BorderEdge::Right | BorderEdge::Top | BorderEdge::Bottom);
    EXPECT_EQ(grid.CellBorder(2, 3), ui::BorderEdges());
    // SetCellBorder adds Left to the outline edges (2,2) already has; it does not replace them.
    grid.SetCellBorder(GridBlock(2, 2), BorderEdge::Left);
    EXPECT_EQ(grid.CellBorder(2, 2), BorderEdge::Left | BorderEdge::Top | BorderEdge::Bottom);
}

// Every click emits Click with (col, row), including the locked cell and the header. ButtonClicked
// comes only from the unlocked button at (2,1). A locked cell still becomes the active cell.
TEST(Grid, AClickGivesTheCellAndAButtonCellAlsoItsButtonEvent)
{
    ShownGrid shown(3, 2);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock::Column(2), CellKind::Button);
    grid.SetButtonText(GridBlock::Column(2), u"修复"_s);
    grid.SetLocked(GridBlock(2, 2), true);
    QSignalSpy clicks(&grid, &Grid::Click);
    QSignalSpy buttons(&grid, &Grid::ButtonClicked);

    shown.ClickCell(1, 2);
    shown.ClickCell(2, 1);
    shown.ClickCell(2, 2); // locked
    EXPECT_EQ(grid.ActiveCol(), 2);
    EXPECT_EQ(grid.ActiveRow(), 2);
    // sectionViewportPosition(2) is the third column's header, so the click is reported as (3, 0).
    QTest::mouseClick(grid.view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.view()->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    ASSERT_EQ(clicks.count(), 4);
    EXPECT_EQ(clicks[0], (QVariantList{1, 2}));
    EXPECT_EQ(clicks[1], (QVariantList{2, 1}));
    EXPECT_EQ(clicks[2], (QVariantList{2, 2}));
    EXPECT_EQ(clicks[3], (QVariantList{3, 0}));
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons[0], (QVariantList{2, 1}));
}

// KeyDown is emitted while the active cell is still the one the key was pressed in, which the
// handler records as column 1. Space on a button cell emits ButtonClicked.
TEST(Grid, KeysComeWithTheActiveCellAndSpacePressesAButton)
{
    ShownGrid shown(2, 2);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock(2, 2), CellKind::Button);
    QSignalSpy keys(&grid, &Grid::KeyDown);
    QSignalSpy buttons(&grid, &Grid::ButtonClicked);
    grid.SetActiveCell(1, 2);
    grid.view()->setFocus();
    int activeColAtKey = 0;
    QObject::connect(&grid, &Grid::KeyDown, &grid, [&] { activeColAtKey = grid.ActiveCol(); });
    QTest::keyClick(grid.view(), Qt::Key_F7);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_F7));
    EXPECT_EQ(activeColAtKey, 1);
    QTest::keyClick(grid.view(), Qt::Key_Right);
    EXPECT_EQ(grid.ActiveCol(), 2);
    QTest::keyClick(grid.view(), Qt::Key_Space);
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons[0], (QVariantList{2, 2}));
}

// SetRedraw switches updatesEnabled on the view, so painting is held while text changes.
TEST(Grid, RedrawOffHoldsPaintingUntilSwitchedOn)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetRedraw(false);
    EXPECT_FALSE(grid.Redraw());
    EXPECT_FALSE(grid.view()->updatesEnabled());
    grid.SetText(1, 1, u"x"_s);
    grid.SetRedraw(true);
    EXPECT_TRUE(grid.view()->updatesEnabled());
}

// Each entry hides extra fields past 255 characters of padding. The open list must be at least the
// column's width, at most 400 pixels, and narrower than the first padded field, so the hidden tail
// stays out of sight.
TEST(Grid, ADropDownListNeverShowsTheHiddenTextOfLongEntries)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetColWidth(1, 16);
    grid.SetCellKind(GridBlock(1, 1), CellKind::Combo);
    // An entry padded far to the right, with fields the user is not meant to see.
    const QString entry = u"删除无效分录"_s.leftJustified(255) + u"3|1"_s.leftJustified(255) + u"PROC|delete t"_s;
    grid.SetComboList(GridBlock(1, 1), entry + u"\t"_s + u"A much longer scheme name than the cell"_s + u"\t"_s);
    shown.ClickCell(1, 1);
    auto* combo = grid.view()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 1000));
    const int listWidth = combo->view()->parentWidget()->width();
    EXPECT_GE(listWidth, grid.view()->columnWidth(0));
    EXPECT_LE(listWidth, 400);
    EXPECT_LT(listWidth, grid.view()->fontMetrics().horizontalAdvance(entry.left(255)));
    combo->hidePopup();
}

// What a screen reader reads for a cell of the table.
QString AccessibleName(const Grid& grid, int col, int row)
{
    // The table interface takes a 0-based row and then a column.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.view());
    QAccessibleInterface* cell = table && table->tableInterface() ? table->tableInterface()->cellAt(row - 1, col - 1) : nullptr;
    // A missing interface or cell gives "(no cell)", so the test fails on a readable value instead
    // of a null pointer.
    return cell ? cell->text(QAccessible::Name) : u"(no cell)"_s;
}

// Each cell is named by what it shows: a button by its text, a combo by its selected entry without
// the padded fields, an edit or static cell by its text, and a picture by the text given with it.
TEST(Grid, EachCellIsNamedForAScreenReaderByWhatItShows)
{
    ShownGrid shown(5, 2);
    Grid& grid = shown.grid;
    const QString padded = u"删除无效分录"_s.leftJustified(255) + u"3|1"_s.leftJustified(255) + u"PROC|delete t"_s;
    // A whole column of buttons: the rows inserted later are named too.
    grid.SetCellKind(GridBlock::Column(1), CellKind::Button);
    grid.SetButtonText(GridBlock::Column(1), u"查看"_s);
    grid.SetCellKind(GridBlock(2, 1, 2, 2), CellKind::Combo);
    grid.SetComboList(GridBlock(2, 1, 2, 2), padded + u"\t"_s + u"A plain entry"_s + u"\t"_s);
    grid.SetComboIndex(GridBlock(2, 1), 0);
    grid.SetComboIndex(GridBlock(2, 2), 1);
    grid.SetCellKind(GridBlock(3, 1), CellKind::Edit);
    grid.SetText(3, 1, u"可改的文字"_s);
    grid.SetText(4, 1, u"静态文字"_s);
    grid.SetCellKind(GridBlock(5, 1), CellKind::Picture);
    grid.SetPicture(GridBlock(5, 1), Filled(Qt::red), u"不通过"_s);
    // Inserting at row 1 shifts the set cells down by one. The column-wide button also names the
    // new row 1.
    grid.InsertRows(1, 1);

    // Row 1 is the inserted one.
    const std::tuple<int, int, QString> cases[] = {
        {1, 1, u"查看"_s},          {1, 3, u"查看"_s},       {2, 2, u"删除无效分录"_s}, // the padded fields stay hidden
        {2, 3, u"A plain entry"_s}, {3, 2, u"可改的文字"_s}, {4, 2, u"静态文字"_s}, {5, 2, u"不通过"_s},
    };
    for (const auto& [col, row, name] : cases)
        EXPECT_EQ(AccessibleName(grid, col, row), name) << col << "," << row;

    // The open drop-down list names its entries the same way.
    shown.ClickCell(2, 2);
    auto* combo = grid.view()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemData(0, Qt::AccessibleTextRole).toString(), u"删除无效分录"_s);
    EXPECT_EQ(combo->itemData(1, Qt::AccessibleTextRole).toString(), u"A plain entry"_s);
    combo->hidePopup();
}

// A key typed into an open cell editor still emits the grid's KeyDown, with the active cell
// unchanged.
TEST(Grid, KeysTypedIntoACellsEditorReachTheGridToo)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetCellKind(GridBlock(1, 1), CellKind::Edit);
    grid.SetMultiLine(GridBlock(1, 1), true);
    grid.SetActiveCell(1, 1);
    grid.view()->edit(grid.view()->model()->index(0, 0));
    auto* editor = grid.view()->viewport()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    QSignalSpy keys(&grid, &Grid::KeyDown);
    QTest::keyClick(editor, Qt::Key_F7);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_F7));
    EXPECT_EQ(grid.ActiveCol(), 1);
}

// The cells as painted: backgrounds, a centred picture, a border line and a button face.
TEST(Grid, PaintsEachKindOfCell)
{
    ShownGrid shown(4, 2);
    Grid& grid = shown.grid;
    const QColor back(247, 243, 231);
    grid.SetColWidth(-1, 8);
    grid.SetRowHeight(-1, 18);
    grid.SetBackColor(GridBlock::All(), back);
    grid.SetCellKind(GridBlock(1, 1), CellKind::Picture);
    grid.SetPicture(GridBlock(1, 1), Filled(Qt::red), u"红"_s);
    grid.SetCellBorder(GridBlock(2, 1), ui::BorderEdge::Left);
    grid.SetCellKind(GridBlock(3, 1), CellKind::Button);
    grid.SetButtonText(GridBlock(3, 1), u"修复"_s);
    grid.SetCellKind(GridBlock(4, 1), CellKind::Combo);
    grid.SetComboList(GridBlock(4, 1), u"甲\t"_s);
    grid.SetComboIndex(GridBlock(4, 1), 0);
    QCoreApplication::processEvents();
    // The grab may be taken at a device pixel ratio above 1, so the pixel helper scales logical
    // points into the image.
    const QImage painted = grid.view()->viewport()->grab().toImage();
    const auto pixel = [&](const QPoint& at) { return painted.pixelColor(at * painted.devicePixelRatio()); };

    // The 9 x 9 picture is centred: its colour is at the cell centre, while a pixel just inside
    // the corner is still background.
    EXPECT_EQ(pixel(grid.CellRect(1, 1).center()), QColor(Qt::red));
    EXPECT_EQ(pixel(grid.CellRect(1, 1).topLeft() + QPoint(1, 1)), back);
    // The Left border is drawn in black on the cell's first pixel column; three pixels in, only
    // background is expected.
    EXPECT_EQ(pixel(grid.CellRect(2, 1).topLeft() + QPoint(0, 5)), QColor(Qt::black));
    EXPECT_EQ(pixel(grid.CellRect(2, 1).topLeft() + QPoint(3, 5)), back);
    EXPECT_NE(pixel(grid.CellRect(3, 1).center() + QPoint(0, 6)), back) << "a button face is drawn";
    // An untouched cell in row 2 shows only the background colour.
    EXPECT_EQ(pixel(grid.CellRect(4, 2).center()), back);
}

// The cases say whether cell 2 should show cell 1's ink, given its kind and text and whether
// overflow is on. Cell 2's own ink is set to black, so any ink-coloured pixel inside it comes from
// cell 1's text.
TEST(Grid, AWideStaticTextRunsOnOverEmptyStaticCellsOnly)
{
    const QColor ink(0, 0, 192);
    // Whether the second cell shows ink when it is empty static, holds text, or is a button,
    // and with overflow switched off.
    const std::tuple<const char*, CellKind, QString, bool, bool> cases[] = {
        {"empty static", CellKind::StaticText, QString(), true, true},
        {"holding text", CellKind::StaticText, u"x"_s, true, false},
        {"a button", CellKind::Button, QString(), true, false},
        {"overflow off", CellKind::StaticText, QString(), false, false},
    };
    for (const auto& [name, kind, text, overflow, inked] : cases) {
        ShownGrid shown(3, 1);
        Grid& grid = shown.grid;
        grid.SetCellOverflow(overflow);
        grid.SetColWidth(-1, 4);
        grid.SetForeColor(GridBlock::All(), ink);
        grid.SetText(1, 1, u"检查结果:不通过(3)"_s);
        grid.SetCellKind(GridBlock(2, 1), kind);
        grid.SetText(2, 1, text);
        grid.SetForeColor(GridBlock(2, 1), Qt::black);
        QCoreApplication::processEvents();
        const QImage painted = grid.view()->viewport()->grab().toImage();
        const QRect second = grid.CellRect(2, 1);
        bool sawInk = false;
        // Edge pixels are skipped so grid lines and borders do not count.
        for (int x = second.left() + 1; x < second.right(); ++x) {
            for (int y = second.top() + 1; y < second.bottom(); ++y)
                sawInk = sawInk || painted.pixelColor(QPoint(x, y) * painted.devicePixelRatio()) == ink;
        }
        EXPECT_EQ(sawInk, inked) << name;
        // No grid line crosses a text that runs on; other cells keep theirs.
        const QPoint lineAbove(grid.CellRect(1, 1).right(), grid.CellRect(1, 1).top() + 1);
        EXPECT_EQ(painted.pixelColor(lineAbove * painted.devicePixelRatio()) == grid.BackColor(1, 1), inked) << name;
    }
}

// Pressing the mouse on a button cell changes its painted face, and releasing restores the raised
// face pixel for pixel.
TEST(Grid, AButtonCellSinksWhileHeldDown)
{
    ShownGrid shown(1, 1);
    Grid& grid = shown.grid;
    grid.SetColWidth(1, 10);
    grid.SetCellKind(GridBlock(1, 1), CellKind::Button);
    grid.SetButtonText(GridBlock(1, 1), u"查看"_s);
    QWidget* viewport = grid.view()->viewport();
    const QRect cell = grid.CellRect(1, 1);
    const auto face = [&] { return viewport->grab(cell).toImage(); };
    const QImage raised = face();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cell.center());
    EXPECT_NE(face(), raised);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(face(), raised);
}

// Two one-line captions leave the header height unchanged. Narrowing column 2 to 6 characters
// wraps "View result", so the header must grow by more than half a line.
TEST(Grid, CaptionsWrapInNarrowColumnsAndTheCaptionRowGrows)
{
    ShownGrid shown(2, 1);
    Grid& grid = shown.grid;
    grid.SetText(1, 0, u"x"_s);
    grid.SetColWidth(-1, 30);
    QCoreApplication::processEvents();
    const int oneLine = grid.view()->horizontalHeader()->height();
    grid.SetText(2, 0, u"View result"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.view()->horizontalHeader()->height(), oneLine);
    grid.SetColWidth(2, 6); // narrowed after the caption was shown
    QCoreApplication::processEvents();
    EXPECT_GT(grid.view()->horizontalHeader()->height(), oneLine + grid.view()->fontMetrics().height() / 2);
}
