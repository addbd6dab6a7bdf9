// The spreadsheet grid: the product's one grid control, a table of typed cells over a
// QTableWidget, addressed the way the system's forms address a spreadsheet.
//
// In short:
// - Columns and rows count from 1; row 0 is the caption row (SetText(col, 0, caption));
//   captions wrap in narrow columns.
// - A GridBlock names cells col..col2 x row..row2; -1 for a column or a row means all of
//   them (1 to MaxCols or MaxRows). Every Set... taking a block applies to each of its cells;
//   a block of all rows also becomes the default of its columns for rows added later.
// - Cell kinds (CellKind): static text, edit (SetMultiLine, SetMaxLength, SetLocked), push
//   button (SetButtonText; ButtonClicked), combo (SetComboList of Tab-separated entries,
//   SetComboIndex 0-based, ClearComboList; its Text is the selected entry), picture
//   (SetPicture, centred at its own size, with the name a screen reader reads for it). New
//   cells are static text.
// - Looks: SetBackColor, SetForeColor, SetBold, SetCellBorder (edges of each cell),
//   SetOutline (round a block); ColWidth in character units, RowHeight in points;
//   SetColHidden, SetRowHidden; SetRedraw(false) holds painting while many cells change;
//   a static text too wide for its cell runs on over empty static cells (SetCellOverflow).
// - Rows: SetMaxRows/SetMaxCols, InsertRows/InsertCols (the grid grows; nothing is pushed
//   out), SortRows by one key column, SetRowItemData (a number kept with a row, moving with
//   it), LastDataRow (the last row with text in any cell).
// - Events (signals): Click(col, row) for any click, row 0 on a caption; ButtonClicked(col,
//   row) after it for an unlocked button cell (Space on the active one too); KeyDown(key,
//   modifiers) before the grid acts on a key, and for the keys a cell's editor leaves, with
//   the active cell in ActiveCol()/ActiveRow(). Keys are Qt's (Qt::Key_F7).
#pragma once

#include <QColor>
#include <QFlags>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QTableWidget;
class QTableWidgetItem;
class QModelIndex;

namespace ui {

class GridDelegate;

// Cells col..col2 of rows row..row2. A -1 in col (or row) takes every column (row) and makes
// col2 (row2) irrelevant.
struct GridBlock
{
    int col = -1;
    int row = -1;
    int col2 = -1;
    int row2 = -1;

    GridBlock() = default;
    GridBlock(int col, int row) : col(col), row(row), col2(col), row2(row) {}
    GridBlock(int col, int row, int col2, int row2) : col(col), row(row), col2(col2), row2(row2) {}

    static GridBlock All() { return {}; }
    static GridBlock Column(int col) { return {col, -1, col, -1}; }
    static GridBlock Row(int row) { return {-1, row, -1, row}; }
};

enum class CellKind { StaticText, Edit, Button, Combo, Picture };

enum class BorderEdge { Left = 1, Right = 2, Top = 4, Bottom = 8 };
Q_DECLARE_FLAGS(BorderEdges, BorderEdge)

class Grid : public QWidget
{
    Q_OBJECT

public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // Painting held (false) or resumed and brought up to date (true).
    void SetRedraw(bool on);
    bool Redraw() const { return m_redraw; }
    // A static text too wide for its cell runs on over the empty static cells to its right,
    // on one line (on unless switched off).
    void SetCellOverflow(bool on);
    bool CellOverflow() const;

    void SetMaxCols(int count);
    int MaxCols() const;
    void SetMaxRows(int count);
    int MaxRows() const;

    // Text of one cell; row 0 is the caption of the column. Cells outside the grid read empty
    // and ignore writes. On a combo cell the text selects the entry equal to it, if any.
    void SetText(int col, int row, const QString& text);
    QString Text(int col, int row) const;
    void ClearText(const GridBlock& block);

    void SetCellKind(const GridBlock& block, CellKind kind);
    CellKind CellKindAt(int col, int row) const;
    void SetMultiLine(const GridBlock& block, bool on);
    bool IsMultiLine(int col, int row) const;
    // The most characters a user can type into an edit cell; 0 for no limit. Text the
    // program sets is kept whole.
    void SetMaxLength(const GridBlock& block, int length);
    int MaxLength(int col, int row) const;
    // A locked cell cannot be edited, chosen from or pressed.
    void SetLocked(const GridBlock& block, bool on);
    bool IsLocked(int col, int row) const;

    void SetButtonText(const GridBlock& block, const QString& text);
    QString ButtonText(int col, int row) const;

    // The entries are separated by Tabs; a Tab after the last entry ends it. Setting or
    // clearing the list leaves no entry selected.
    void SetComboList(const GridBlock& block, const QString& tabSeparated);
    void ClearComboList(const GridBlock& block);
    QStringList ComboList(int col, int row) const;
    // Selects entry index (0-based); an index outside the list selects none.
    void SetComboIndex(const GridBlock& block, int index);
    int ComboIndex(int col, int row) const;

    // Drawn centred in the cell at its own size, clipped by the cell; the name is what a
    // screen reader reads for the cell while it shows the picture.
    void SetPicture(const GridBlock& block, const QPixmap& picture, const QString& name);
    QPixmap Picture(int col, int row) const;

    void SetBackColor(const GridBlock& block, const QColor& color);
    QColor BackColor(int col, int row) const;
    void SetForeColor(const GridBlock& block, const QColor& color);
    QColor ForeColor(int col, int row) const;
    void SetBold(const GridBlock& block, bool on);
    bool IsBold(int col, int row) const;

    // Adds a line on the named edges of every cell of the block.
    void SetCellBorder(const GridBlock& block, BorderEdges edges, const QColor& color = Qt::black);
    // Adds a line round the block as a whole.
    void SetOutline(const GridBlock& block, const QColor& color = Qt::black);
    BorderEdges CellBorder(int col, int row) const;

    // Width in the grid's character units (the width of a "0" in its font, plus a small
    // margin); 0 makes the column zero-wide. A hidden column measures 0. -1 sets all.
    void SetColWidth(int col, double chars);
    double ColWidth(int col) const;
    // The pixels a column of the width in character units takes.
    int ColPixels(double chars) const;
    // Widens the column until the text of each of its cells fits on one line; never narrows it.
    void WidenColToText(int col);
    // Height in points; a hidden row measures 0. -1 sets all rows.
    void SetRowHeight(int row, double points);
    double RowHeight(int row) const;
    void SetColHidden(int col, bool hidden);
    bool IsColHidden(int col) const;
    void SetRowHidden(int row, bool hidden);
    bool IsRowHidden(int row) const;

    // Orders rows row..row2 (-1: all) ascending by the text of keyCol, without regard to
    // case; rows with equal keys keep their order. Whole rows move: cells, heights, hidden
    // state and item data.
    void SortRows(int row, int row2, int keyCol);
    // Inserts count empty rows (columns) before row (col); MaxRows (MaxCols) grows by count.
    void InsertRows(int row, int count);
    void InsertCols(int col, int count);

    void SetRowItemData(int row, qint32 data);
    qint32 RowItemData(int row) const;

    // The last row holding text in any cell, 0 when none does.
    int LastDataRow() const;

    int ActiveCol() const;
    int ActiveRow() const;
    void SetActiveCell(int col, int row);

    // Where a cell is drawn, in the coordinates of view()->viewport(); empty when hidden.
    QRect CellRect(int col, int row) const;
    // The table underneath, for whole-grid settings (headers, grid lines, scrolling).
    QTableWidget* view() const { return m_view; }

Q_SIGNALS:
    void Click(int col, int row);
    void ButtonClicked(int col, int row);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Apply>
    void ForEachCell(const GridBlock& block, Apply apply);
    QTableWidgetItem* CellItem(int col, int row) const;
    QTableWidgetItem* EnsureCellItem(int col, int row);
    QTableWidgetItem* NewCellItem(int col) const;
    void FillNewRows(int firstRow, int count);
    void OnCellClicked(const QModelIndex& index);
    bool IsPressableButton(int col, int row) const;
    int CharWidth() const;

    QTableWidget* m_view;
    GridDelegate* m_delegate;
    // The defaults of columns addressed over all their rows, cloned into new rows.
    std::vector<std::unique_ptr<QTableWidgetItem>> m_columnDefaults;
    std::vector<qint32> m_rowItemData;
    bool m_redraw = true;
};

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::BorderEdges)
