// The grid's cells are QTableWidgetItems carrying their kind and settings in item roles, so
// that sorting and inserting move a cell with everything set on it. One delegate paints the
// kinds a plain table cannot (buttons, combos, pictures, borders) and gives each editable
// kind its editor.
#include "ui/Grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Item roles that carry each cell's kind and settings. They start above Qt::UserRole, so they
// never clash with Qt's own roles. Because they live in the item, QTableWidgetItem::clone copies
// them to a new cell, and takeItem/setItem moves them with the cell.
enum Role {
    KindRole = Qt::UserRole + 1,
    MultiLineRole,
    MaxLengthRole,
    LockedRole,
    ButtonTextRole,
    ComboListRole,
    ComboIndexRole,
    PictureRole,
    PictureNameRole,
    BorderRole,
    BorderColorRole,
};

// Room left and right of a column's characters, in pixels.
constexpr int CellMargin = 3;

// An item whose kind was never set holds an invalid variant and counts as static text. A freshly
// made GridCell is therefore a plain text cell until SetCellKind gives it another kind.
CellKind KindOf(const QVariant& kind)
{
    return kind.isValid() ? CellKind(kind.toInt()) : CellKind::StaticText;
}

// Recomputes the flags from the kind and the lock, so it must run after either one changes.
// ForEachCell calls it after every change. Only unlocked Edit and Combo cells become editable.
// Static text, buttons and pictures stay selectable but never editable.
void UpdateFlags(QTableWidgetItem& item)
{
    const CellKind kind = KindOf(item.data(KindRole));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!item.data(LockedRole).toBool() && (kind == CellKind::Edit || kind == CellKind::Combo))
        flags |= Qt::ItemIsEditable;
    item.setFlags(flags);
}

// What a combo entry shows: the text before its padding (a run of spaces that pushes hidden
// fields far to the right), or all of it.
QString VisiblePart(const QString& entry)
{
    // indexOf gives -1 when there is no double space, and left(-1) returns the whole string. For
    // example, "Apple     12" gives "Apple", and "Apple" stays "Apple".
    return entry.left(entry.indexOf(u"  ")).trimmed();
}

// What a cell shows, which is what a screen reader reads for it: a button its caption, a
// combo its selected entry without what is padded out of sight, a picture the name it was
// given, any other cell its text.
QString ShownText(const QTableWidgetItem& item)
{
    // Stored text is used for all kinds except three. For button, combo and picture cells, the
    // text a reader hears comes from the role that the delegate draws.
    switch (KindOf(item.data(KindRole))) {
    case CellKind::Button: return item.data(ButtonTextRole).toString();
    case CellKind::Combo: return VisiblePart(item.text());
    case CellKind::Picture: return item.data(PictureNameRole).toString();
    default: return item.text();
    }
}

// A cell of the grid, naming itself for assistive tools by what it shows.
class GridCell : public QTableWidgetItem
{
public:
    // Returns a GridCell, so copies made from a column's defaults in NewCellItem keep the
    // accessible-text override below.
    QTableWidgetItem* clone() const override { return new GridCell(*this); }
    // Only the accessible text is computed. Every other role comes from what was stored with
    // setData.
    QVariant data(int role) const override
    {
        return role == Qt::AccessibleTextRole ? QVariant(ShownText(*this)) : QTableWidgetItem::data(role);
    }
};

// The selected entry's text, or none.
void SelectComboEntry(QTableWidgetItem& item, int index)
{
    // An out-of-range index, such as 5 with entries {"A", "B"}, clears the choice to -1 and
    // empties the text. The text stored is the whole entry, padding included, so Text() returns it
    // unshortened.
    const QStringList entries = item.data(ComboListRole).toStringList();
    if (index < 0 || index >= entries.size())
        index = -1;
    item.setData(ComboIndexRole, index);
    item.setText(index >= 0 ? entries[index] : QString());
}

// The default {1, 0} is an empty span: a loop from first to last runs zero times.
struct Range
{
    int first = 1;
    int last = 0;
};

// A block's span along one axis: -1 takes 1..count; otherwise first..second, clipped.
Range Resolve(int first, int second, int count, int lowest)
{
    // For example, with count 10 and lowest 1: Resolve(3, -1) gives 3..3, Resolve(0, 5) gives
    // 1..5, and Resolve(8, 20) gives 8..10. The -1 case ignores lowest, so "all rows" never takes
    // in the caption row 0.
    if (first == -1)
        return {1, count};
    if (second == -1 || second < first)
        second = first;
    return {std::max(first, lowest), std::min(second, count)};
}

// Drops what was typed beyond the limit, just before the cursor, so the text round it stays.
// "accepted" is the length of the text before the change (-1 until the editor is filled);
// a text that was longer when the editing began may shrink but not grow.
void LimitTypedText(QPlainTextEdit* editor, int maxLength, qsizetype& accepted)
{
    // Called from textChanged. Its own setPlainText fires textChanged again, and that nested call
    // finds no excess and records the new length. Example: maxLength 10 and accepted 10, then the
    // text grows to 13 with the cursor at 8. The excess is 3 and the start is 5, so characters
    // 5..7 go and the cursor returns to 5.
    const QString text = editor->toPlainText();
    const qsizetype excess = text.size() - std::max<qsizetype>(maxLength, accepted);
    if (accepted < 0 || excess <= 0) {
        accepted = text.size();
        return;
    }
    const int cursorAt = editor->textCursor().position();
    const qsizetype start = std::max<qsizetype>(0, cursorAt - excess);
    QString kept = text;
    kept.remove(start, excess);
    editor->setPlainText(kept);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(start));
    editor->setTextCursor(cursor);
}

// The text as far as it fits the width. An ellipsis marks a cut inside the text; where the
// cut falls in a run of spaces (an entry padded far to the right) the text before it shows
// as it is.
QString ElideAtWidth(const QFontMetrics& metrics, const QString& text, int width)
{
    // elidedText returns the text unchanged when it fits. Otherwise the last character of the
    // result is the ellipsis, so kept counts the characters before it. Example: "Apple     12"
    // elided to "Apple…" gives kept 5. The rest, "     12", starts with two spaces, so "Apple" is
    // drawn with no ellipsis.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, width);
    if (elided == text)
        return text;
    const qsizetype kept = std::max<qsizetype>(0, elided.size() - 1);
    const QStringView rest = QStringView(text).mid(kept);
    return rest.startsWith(u"  ") || rest.trimmed().isEmpty() ? text.left(kept) : elided;
}

// The widest a drop-down list grows beyond its cell. Entries may carry hidden text far to
// the right of what the cell shows; a list this wide never reaches it.
constexpr int MaxListWidth = 400;

// The combo used as a combo cell's editor. Its list may be wider than the cell, up to
// MaxListWidth.
class CellComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Resizes only after the base class has placed the popup. The width is the widest entry plus
    // the scroll bar plus 4, capped at MaxListWidth and never narrower than the combo. Examples: a
    // combo 120 wide with a natural width of 600 gives 400; with a natural width of 80 it gives
    // 120.
    void showPopup() override
    {
        QComboBox::showPopup();
        // The list view sits inside the popup frame, so it is the parent that gets resized.
        QWidget* popup = view()->parentWidget();
        const int natural = view()->sizeHintForColumn(0) + view()->verticalScrollBar()->sizeHint().width() + 4;
        popup->resize(std::max(width(), std::min(natural, MaxListWidth)), popup->height());
    }
};

// Column captions wrap onto more lines where their column is narrow, and the caption row
// grows to hold them.
class GridHeader : public QHeaderView
{
public:
    // A minimum section size of 0 lets a column be sized down to nothing. Clickable sections make
    // sectionClicked fire, and Grid turns that into Click on row 0.
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
        setTextElideMode(Qt::ElideNone);
        setHighlightSections(false);
        setSectionsClickable(true);
        setMinimumSectionSize(0);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        const int width = sectionSize(logicalIndex) - 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        if (width <= 0 || !model())
            return size;
        const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : this->font());
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const int wrapped = metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, text).height();
        size.setHeight(std::max(size.height(), size.height() - metrics.height() + wrapped));
        return size;
    }
};

} // namespace

// Draws every cell by its kind and makes editors for Edit and Combo cells. It reads a cell's
// settings only from the roles the Grid stores in its items.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether static text may run on into empty static cells to its right. Grid::SetCellOverflow
    // sets it, and it is read only while painting.
    bool overflow = true;
    // The button cell held down by the mouse, drawn sunk in.
    QPersistentModelIndex pressed;

private:
    // One run of overflowing text. An invalid origin means no run. textLeft and textRight are
    // viewport x-coordinates of where the origin's text starts and ends.
    struct Overflow
    {
        QModelIndex origin;
        int textLeft = 0;
        int textRight = 0;
    };
    Overflow OverflowAt(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool PaintOverflow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    enum class Cut { Clip, Elide };
    static void PaintLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& cell, const QRect& textRect,
                          const QRect& clip, Cut cut);
    static void PaintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    void PaintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static void PaintCombo(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    static void PaintPicture(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
    static void PaintBorders(QPainter* painter, const QRect& rect, const QModelIndex& index);
};

// Content comes first, then grid lines, then borders. A cell's border is therefore drawn over the
// grid line on the same edge. Static text falls back to the stock painting when no text runs
// through it.
void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (KindOf(index.data(KindRole))) {
    case CellKind::Button: PaintButton(painter, option, index); break;
    case CellKind::Combo: PaintCombo(painter, option, index); break;
    case CellKind::Picture: PaintPicture(painter, option, index); break;
    case CellKind::StaticText:
        if (PaintOverflow(painter, option, index))
            break;
        QStyledItemDelegate::paint(painter, option, index);
        break;
    case CellKind::Edit: QStyledItemDelegate::paint(painter, option, index); break;
    }
    PaintGridLines(painter, option, index);
    PaintBorders(painter, option.rect, index);
}

namespace {

// The static text cell whose text runs on into this cell: the cell itself when its text is
// too wide and the next shown cell is an empty static one, or the nearest static cell with
// text to the left of an empty one, across empty static cells only.
QModelIndex OverflowOrigin(const QTableView& view, const QModelIndex& index)
{
    // Too wide means the text's advance exceeds the column width less CellMargin on both sides.
    const auto tooWide = [&view](const QModelIndex& cell) {
        const QVariant font = cell.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
        return metrics.horizontalAdvance(cell.data().toString()) > view.columnWidth(cell.column()) - 2 * CellMargin;
    };
    const auto isEmptyStatic = [](const QModelIndex& cell) {
        return KindOf(cell.data(KindRole)) == CellKind::StaticText && cell.data().toString().isEmpty();
    };
    // Hidden columns and columns of width 0 are stepped over as if absent.
    const auto shown = [&view](int column) { return !view.isColumnHidden(column) && view.columnWidth(column) > 0; };

    // A cell with text overflows only if it is too wide and the first shown column after it holds
    // an empty static cell. A non-empty or non-static neighbour stops it, as does no shown column
    // at all.
    if (!index.data().toString().isEmpty()) {
        if (!tooWide(index))
            return {};
        for (int c = index.column() + 1; c < view.model()->columnCount(); ++c) {
            if (shown(c))
                return isEmptyStatic(index.siblingAtColumn(c)) ? index : QModelIndex();
        }
        return {};
    }
    // An empty cell looks left past hidden columns and empty static cells. The first other cell
    // decides the matter: it is the origin only if it is static and too wide. Whether its text
    // actually reaches this far is settled by clipping when painting.
    for (int c = index.column() - 1; c >= 0; --c) {
        const QModelIndex cell = index.siblingAtColumn(c);
        if (!shown(c) || isEmptyStatic(cell))
            continue;
        const bool origin = KindOf(cell.data(KindRole)) == CellKind::StaticText && tooWide(cell);
        return origin ? cell : QModelIndex();
    }
    return {};
}

} // namespace

// Where the text running on into the cell ends, in the view's coordinates; no origin when
// no text runs on into it.
GridDelegate::Overflow GridDelegate::OverflowAt(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only static text cells take part. With overflow off, or when painting for a widget that is
    // not a QTableView, there is never a run.
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!overflow || !view || KindOf(index.data(KindRole)) != CellKind::StaticText)
        return {};
    const QModelIndex origin = OverflowOrigin(*view, index);
    if (!origin.isValid())
        return {};
    const QVariant font = origin.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
    // The text starts CellMargin inside the origin cell's left edge and ends one text width later.
    // The origin cell is measured in its own font.
    const int left = view->visualRect(origin).left() + CellMargin;
    return {origin, left, left + metrics.horizontalAdvance(origin.data().toString())};
}

// Paints a cell that an overflowing text crosses: the background, then the part of the
// text that falls in this cell, on one line from the left of the cell it belongs to.
bool GridDelegate::PaintOverflow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // textRect may start in a cell to the left. Clipping to this cell's rect keeps only the slice
    // that falls here. Example: origin at x 0, text 150 wide, column width 100. The rect spans
    // 3..153, and the cell at 100..199 draws the part from 100 to 153. The origin cell is painted
    // this way too, so its text is never elided.
    const Overflow run = OverflowAt(option, index);
    if (!run.origin.isValid())
        return false;
    PaintBackground(painter, option, index);
    const QRect textRect(run.textLeft, option.rect.top(), run.textRight - run.textLeft + 1, option.rect.height());
    PaintLine(painter, option, run.origin, textRect, option.rect, Cut::Clip);
    return true;
}

// The grid's lines are the cells' own right and bottom edges, so that a text running on
// into the next cell is not crossed by one.
void GridDelegate::PaintGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Pen width 0 draws a one-pixel cosmetic line.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QColor color = QColor::fromRgba(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
    const QRect& rect = option.rect;
    painter->save();
    painter->setPen(QPen(color, 0));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    // Without a run, textRight is 0 and the right edge is drawn. When the run ends beyond this
    // cell's right edge, the line is left out so it does not cut the text.
    if (OverflowAt(option, index).textRight <= rect.right())
        painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->restore();
}

// The cell's text on one line in its font and colour, cut off by the clip, or elided at the
// end of the text rectangle.
void GridDelegate::PaintLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& cell,
                             const QRect& textRect, const QRect& clip, Cut cut)
{
    // The foreground role wins over the palette's text colour. The clip may be narrower than
    // textRect, which is how overflow slices get drawn.
    painter->save();
    const QVariant font = cell.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    const QVariant foreground = cell.data(Qt::ForegroundRole);
    painter->setPen(foreground.canConvert<QBrush>() ? foreground.value<QBrush>().color() : option.palette.color(QPalette::Text));
    painter->setClipRect(clip);
    const QString text = cell.data().toString();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      cut == Cut::Elide ? ElideAtWidth(painter->fontMetrics(), text, textRect.width()) : text);
    painter->restore();
}

// Fills only when the cell has its own brush. Otherwise nothing is painted beneath the content.
void GridDelegate::PaintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>())
        painter->fillRect(option.rect, background.value<QBrush>());
}

// The button is inset by one pixel so that the grid lines and borders stay clear of it. It shows
// sunk only while Grid::eventFilter holds it in pressed. A locked button is drawn without
// State_Enabled.
void GridDelegate::PaintButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    PaintBackground(painter, option, index);
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(ButtonTextRole).toString();
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    button.state = index == pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!index.data(LockedRole).toBool())
        button.state |= QStyle::State_Enabled;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    painter->restore();
}

// The selected entry as far as the cell shows it (entries may carry hidden text far to the
// right), and a drop-down arrow at the right edge.
void GridDelegate::PaintCombo(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Example: a cell 100 wide at x 0 with a scroll bar extent of 16. The arrow covers 84..99 and
    // the text covers 3..82. A cell narrower than the extent is all arrow.
    PaintBackground(painter, option, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int arrowWidth = std::min(option.rect.width(), style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget));
    const QRect arrowRect(option.rect.right() - arrowWidth + 1, option.rect.top(), arrowWidth, option.rect.height());
    const QRect textRect = option.rect.adjusted(CellMargin, 0, -arrowWidth - 1, 0);

    PaintLine(painter, option, index, textRect, textRect, Cut::Elide);

    QStyleOption arrow;
    arrow.rect = arrowRect.adjusted(2, 2, -2, -2);
    arrow.palette = option.palette;
    arrow.state = index.data(LockedRole).toBool() ? QStyle::State_None : QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, widget);
}

// The picture is drawn at its own device-independent size, centred on the cell. One larger than
// the cell is cropped about its centre rather than scaled.
void GridDelegate::PaintPicture(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    PaintBackground(painter, option, index);
    const QPixmap picture = index.data(PictureRole).value<QPixmap>();
    if (picture.isNull())
        return;
    QRect target(QPoint(), picture.deviceIndependentSize().toSize());
    target.moveCenter(option.rect.center());
    painter->save();
    painter->setClipRect(option.rect);
    painter->drawPixmap(target.topLeft(), picture);
    painter->restore();
}

// One colour, the cell's BorderColorRole, serves every edge set. The lines lie on the cell's own
// rect, the same pixels as the grid lines.
void GridDelegate::PaintBorders(QPainter* painter, const QRect& rect, const QModelIndex& index)
{
    const BorderEdges edges = BorderEdges::fromInt(index.data(BorderRole).toInt());
    if (!edges)
        return;
    painter->save();
    painter->setPen(QPen(index.data(BorderColorRole).value<QColor>(), 0));
    if (edges & BorderEdge::Left)
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
    if (edges & BorderEdge::Right)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    if (edges & BorderEdge::Top)
        painter->drawLine(rect.topLeft(), rect.topRight());
    if (edges & BorderEdge::Bottom)
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// A max length of 0 means no limit. Static text, button and picture cells get no editor, so the
// view never opens one for them.
QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int maxLength = index.data(MaxLengthRole).toInt();
    switch (KindOf(index.data(KindRole))) {
    case CellKind::Edit:
        if (index.data(MultiLineRole).toBool()) {
            auto* editor = new QPlainTextEdit(parent);
            // Tab leaves the cell, as in every other cell.
            editor->setTabChangesFocus(true);
            // The editor is the connection's context, so the connection ends with the editor.
            // accepted starts at -1, so the first textChanged, which comes from setEditorData
            // filling the editor, only records the starting length.
            if (maxLength > 0)
                QObject::connect(
                    editor, &QPlainTextEdit::textChanged, editor,
                    [editor, maxLength, accepted = qsizetype(-1)]() mutable { LimitTypedText(editor, maxLength, accepted); });
            return editor;
        } else {
            // A single-line editor without a frame, so it sits flush in the cell.
            auto* editor = new QLineEdit(parent);
            editor->setFrame(false);
            // A text already longer keeps its length; a line edit would cut it.
            if (maxLength > 0)
                editor->setMaxLength(std::max(maxLength, int(index.data().toString().size())));
            return editor;
        }
    case CellKind::Combo: {
        // Entries are added whole, padding included, and the list does not elide them. Combined
        // with the width cap in showPopup, the padded-out text stays beyond the list's right edge.
        // Each entry's accessible text is set to its visible part.
        auto* editor = new CellComboBox(parent);
        editor->view()->setTextElideMode(Qt::ElideNone);
        const QStringList entries = index.data(ComboListRole).toStringList();
        editor->addItems(entries);
        for (int i = 0; i < entries.size(); ++i)
            editor->setItemData(i, VisiblePart(entries[i]), Qt::AccessibleTextRole);
        // A choice ends the editing at once, as a drop-down list in a cell does.
        auto* delegate = const_cast<GridDelegate*>(this);
        QObject::connect(editor, &QComboBox::activated, delegate, [delegate, editor] {
            Q_EMIT delegate->commitData(editor);
            Q_EMIT delegate->closeEditor(editor);
        });
        // Opens the list on the next event loop turn, once the view has placed and shown the
        // editor. One click on a combo cell thus shows its list straight away.
        QTimer::singleShot(0, editor, &QComboBox::showPopup);
        return editor;
    }
    case CellKind::StaticText:
    case CellKind::Button:
    case CellKind::Picture: break;
    }
    return nullptr;
}

// Each editor kind reads the role it edits. A combo takes its stored index, and -1 leaves it with
// no current entry.
void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        text->setPlainText(index.data(Qt::EditRole).toString());
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(index.data(Qt::EditRole).toString());
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(index.data(ComboIndexRole).toInt());
}

// A combo writes its index first and then the whole entry's text, the same pair SelectComboEntry
// keeps. No choice (-1) stores empty text.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        model->setData(index, text->toPlainText(), Qt::EditRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int chosen = combo->currentIndex();
        model->setData(index, chosen, ComboIndexRole);
        model->setData(index, chosen >= 0 ? combo->itemText(chosen) : QString(), Qt::EditRole);
    }
}

// Example: with a line spacing of 16 and a row 24 high, the multi-line editor is 80 high. Line
// editors and combos keep the cell's own rect.
void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QRect rect = option.rect;
    // A long text is edited in a box a few lines high, over the rows below the cell.
    if (qobject_cast<QPlainTextEdit*>(editor))
        rect.setHeight(std::max(rect.height(), option.fontMetrics.lineSpacing() * 5));
    editor->setGeometry(rect);
}

// Rows and columns are 1-based throughout Grid, and row 0 is the caption row. Event filters go on
// both the view and its viewport. Mouse presses reach the viewport, and key presses reach the
// view.
Grid::Grid(QWidget* parent) : QWidget(parent), m_view(new QTableWidget(this)), m_delegate(new GridDelegate(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    m_view->setObjectName(u"GridView"_s);
    m_view->setHorizontalHeader(new GridHeader(m_view));
    m_view->setItemDelegate(m_delegate);
    // Cells keep their own colours; the active cell shows by its focus frame.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(true);
    // The cells draw the grid's lines themselves (GridDelegate::PaintGridLines).
    m_view->setShowGrid(false);
    m_view->verticalHeader()->setHighlightSections(false);
    m_view->verticalHeader()->setMinimumSectionSize(0);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    // A caption click arrives as sectionClicked and is reported as Click with row 0. Cell clicks
    // go through OnCellClicked.
    connect(m_view, &QAbstractItemView::clicked, this, &Grid::OnCellClicked);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT Click(section + 1, 0); });
}

Grid::~Grid() = default;

// While off, the view does not repaint. Turning it on repaints the viewport once to show
// everything changed in the meantime.
void Grid::SetRedraw(bool on)
{
    m_redraw = on;
    m_view->setUpdatesEnabled(on);
    if (on)
        m_view->viewport()->update();
}

// Repaints because the delegate reads the flag only while painting.
void Grid::SetCellOverflow(bool on)
{
    m_delegate->overflow = on;
    m_view->viewport()->update();
}

bool Grid::CellOverflow() const
{
    return m_delegate->overflow;
}

// m_columnDefaults is kept the same length as the column count. Shrinking drops the defaults of
// removed columns. Each new column gets an empty caption item, so row 0 has an item there.
// Negative counts become 0.
void Grid::SetMaxCols(int count)
{
    count = std::max(count, 0);
    const int before = MaxCols();
    m_view->setColumnCount(count);
    m_columnDefaults.resize(count);
    for (int c = before; c < count; ++c)
        m_view->setHorizontalHeaderItem(c, new QTableWidgetItem);
}

int Grid::MaxCols() const
{
    return m_view->columnCount();
}

// m_rowItemData follows the row count. Example: going from 5 rows to 8 calls FillNewRows(6, 3),
// which fills rows 6..8 in the columns that have defaults.
void Grid::SetMaxRows(int count)
{
    count = std::max(count, 0);
    const int before = MaxRows();
    m_view->setRowCount(count);
    m_rowItemData.resize(count);
    if (count > before)
        FillNewRows(before + 1, count - before);
}

int Grid::MaxRows() const
{
    return m_view->rowCount();
}

// Returns null outside the grid, and also for cells that exist but were never given an item.
QTableWidgetItem* Grid::CellItem(int col, int row) const
{
    if (col < 1 || col > MaxCols() || row < 0 || row > MaxRows())
        return nullptr;
    return row == 0 ? m_view->horizontalHeaderItem(col - 1) : m_view->item(row - 1, col - 1);
}

// Requires col to be in 1..MaxCols. A clone of the column defaults carries every setting made for
// the whole column. Flags are recomputed for the new item.
QTableWidgetItem* Grid::NewCellItem(int col) const
{
    const auto& defaults = m_columnDefaults[col - 1];
    auto* item = defaults ? defaults->clone() : new GridCell;
    UpdateFlags(*item);
    return item;
}

// The second range check tells a cell outside the grid (null) from one that merely has no item
// yet.
QTableWidgetItem* Grid::EnsureCellItem(int col, int row)
{
    if (QTableWidgetItem* item = CellItem(col, row))
        return item;
    if (col < 1 || col > MaxCols() || row < 0 || row > MaxRows())
        return nullptr;
    if (row == 0) {
        m_view->setHorizontalHeaderItem(col - 1, new QTableWidgetItem);
        return m_view->horizontalHeaderItem(col - 1);
    }
    m_view->setItem(row - 1, col - 1, NewCellItem(col));
    return m_view->item(row - 1, col - 1);
}

// firstRow is 1-based. Columns without defaults stay itemless until something touches their cells.
void Grid::FillNewRows(int firstRow, int count)
{
    for (int c = 1; c <= MaxCols(); ++c) {
        if (!m_columnDefaults[c - 1])
            continue;
        for (int r = firstRow; r < firstRow + count; ++r)
            m_view->setItem(r - 1, c - 1, NewCellItem(c));
    }
}

// Calls apply(item, col, row) for every cell of the block, and for the defaults of its
// columns (row -1) when the block takes all rows.
template <class Apply>
void Grid::ForEachCell(const GridBlock& block, Apply apply)
{
    // Columns are clipped from 1 and rows from 0, so a block can name the caption row directly.
    // Row -1 covers rows 1..MaxRows.
    const Range cols = Resolve(block.col, block.col2, MaxCols(), 1);
    const Range rows = Resolve(block.row, block.row2, MaxRows(), 0);
    for (int c = cols.first; c <= cols.last; ++c) {
        // A whole-column change also goes to that column's defaults, created on first use. Rows
        // added later through FillNewRows are then made with the same settings.
        if (block.row == -1) {
            auto& defaults = m_columnDefaults[c - 1];
            if (!defaults)
                defaults = std::make_unique<GridCell>();
            apply(*defaults, c, -1);
            UpdateFlags(*defaults);
        }
        for (int r = rows.first; r <= rows.last; ++r) {
            QTableWidgetItem* item = EnsureCellItem(c, r);
            apply(*item, c, r);
            // Caption items (row 0) keep their flags.
            if (r > 0)
                UpdateFlags(*item);
        }
    }
}

// In a combo cell the text picks the entry equal to it, padding included. Text that is not in the
// list clears the choice. Captions and all other kinds just take the text.
void Grid::SetText(int col, int row, const QString& text)
{
    QTableWidgetItem* item = EnsureCellItem(col, row);
    if (!item)
        return;
    if (row > 0 && KindOf(item->data(KindRole)) == CellKind::Combo)
        SelectComboEntry(*item, int(item->data(ComboListRole).toStringList().indexOf(text)));
    else
        item->setText(text);
}

// A combo cell gives its whole selected entry, padding included.
QString Grid::Text(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? item->text() : QString();
}

// Combo cells also lose their selected index, not only their text.
void Grid::ClearText(const GridBlock& block)
{
    ForEachCell(block, [](QTableWidgetItem& item, int, int) {
        if (KindOf(item.data(KindRole)) == CellKind::Combo)
            SelectComboEntry(item, -1);
        else
            item.setText(QString());
    });
}

// Changing the kind keeps the text and every other setting of the cell.
void Grid::SetCellKind(const GridBlock& block, CellKind kind)
{
    ForEachCell(block, [kind](QTableWidgetItem& item, int, int) { item.setData(KindRole, int(kind)); });
}

// Cells with no item, and positions outside the grid, count as static text.
CellKind Grid::CellKindAt(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? KindOf(item->data(KindRole)) : CellKind::StaticText;
}

void Grid::SetMultiLine(const GridBlock& block, bool on)
{
    ForEachCell(block, [on](QTableWidgetItem& item, int, int) { item.setData(MultiLineRole, on); });
}

bool Grid::IsMultiLine(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item && item->data(MultiLineRole).toBool();
}

// Negative lengths become 0, meaning no limit. The limit applies only when an editor is made, so
// text already set is never cut.
void Grid::SetMaxLength(const GridBlock& block, int length)
{
    ForEachCell(block, [length](QTableWidgetItem& item, int, int) { item.setData(MaxLengthRole, std::max(length, 0)); });
}

int Grid::MaxLength(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? item->data(MaxLengthRole).toInt() : 0;
}

void Grid::SetLocked(const GridBlock& block, bool on)
{
    ForEachCell(block, [on](QTableWidgetItem& item, int, int) { item.setData(LockedRole, on); });
}

bool Grid::IsLocked(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item && item->data(LockedRole).toBool();
}

void Grid::SetButtonText(const GridBlock& block, const QString& text)
{
    ForEachCell(block, [&text](QTableWidgetItem& item, int, int) { item.setData(ButtonTextRole, text); });
}

QString Grid::ButtonText(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? item->data(ButtonTextRole).toString() : QString();
}

// A trailing tab leaves an empty last piece, which is dropped: "A\tB\t" gives {A, B}. An empty
// string splits into one empty piece that is dropped in turn, leaving an empty list. Every cell's
// choice is reset to none.
void Grid::SetComboList(const GridBlock& block, const QString& tabSeparated)
{
    QStringList entries = tabSeparated.split(u'\t');
    if (entries.last().isEmpty())
        entries.removeLast();
    ForEachCell(block, [&entries](QTableWidgetItem& item, int, int) {
        item.setData(ComboListRole, entries);
        SelectComboEntry(item, -1);
    });
}

void Grid::ClearComboList(const GridBlock& block)
{
    SetComboList(block, QString());
}

QStringList Grid::ComboList(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? item->data(ComboListRole).toStringList() : QStringList();
}

void Grid::SetComboIndex(const GridBlock& block, int index)
{
    ForEachCell(block, [index](QTableWidgetItem& item, int, int) { SelectComboEntry(item, index); });
}

// -1 when no index was ever stored, including cells with no item.
int Grid::ComboIndex(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    const QVariant index = item ? item->data(ComboIndexRole) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

// The name becomes the cell's accessible text.
void Grid::SetPicture(const GridBlock& block, const QPixmap& picture, const QString& name)
{
    ForEachCell(block, [&](QTableWidgetItem& item, int, int) {
        item.setData(PictureRole, picture);
        item.setData(PictureNameRole, name);
    });
}

QPixmap Grid::Picture(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? item->data(PictureRole).value<QPixmap>() : QPixmap();
}

void Grid::SetBackColor(const GridBlock& block, const QColor& color)
{
    ForEachCell(block, [&color](QTableWidgetItem& item, int, int) { item.setBackground(color); });
}

// A cell without its own brush reports the view's base colour.
QColor Grid::BackColor(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    if (!item || item->background().style() == Qt::NoBrush)
        return m_view->palette().color(QPalette::Base);
    return item->background().color();
}

void Grid::SetForeColor(const GridBlock& block, const QColor& color)
{
    ForEachCell(block, [&color](QTableWidgetItem& item, int, int) { item.setForeground(color); });
}

// A cell without its own brush reports the view's text colour.
QColor Grid::ForeColor(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    if (!item || item->foreground().style() == Qt::NoBrush)
        return m_view->palette().color(QPalette::Text);
    return item->foreground().color();
}

// Only the weight changes; the rest of the cell's font is kept.
void Grid::SetBold(const GridBlock& block, bool on)
{
    ForEachCell(block, [on](QTableWidgetItem& item, int, int) {
        QFont font = item.font();
        font.setBold(on);
        item.setFont(font);
    });
}

bool Grid::IsBold(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item && item->font().bold();
}

// Edges are added to those already set and never removed. The colour replaces the cell's colour
// for all of its edges.
void Grid::SetCellBorder(const GridBlock& block, BorderEdges edges, const QColor& color)
{
    ForEachCell(block, [edges, &color](QTableWidgetItem& item, int, int) {
        item.setData(BorderRole, (BorderEdges::fromInt(item.data(BorderRole).toInt()) | edges).toInt());
        item.setData(BorderColorRole, color);
    });
}

// Marks only the block's outer edges, though every cell in it takes the colour. Example: for
// columns 2..4 and rows 3..5, cell (2,3) gains Left and Top and cell (3,4) gains nothing. Column
// defaults (row -1) gain only Left or Right.
void Grid::SetOutline(const GridBlock& block, const QColor& color)
{
    const Range cols = Resolve(block.col, block.col2, MaxCols(), 1);
    const Range rows = Resolve(block.row, block.row2, MaxRows(), 0);
    ForEachCell(block, [&](QTableWidgetItem& item, int col, int row) {
        BorderEdges edges = BorderEdges::fromInt(item.data(BorderRole).toInt());
        edges.setFlag(BorderEdge::Left, edges.testFlag(BorderEdge::Left) || col == cols.first);
        edges.setFlag(BorderEdge::Right, edges.testFlag(BorderEdge::Right) || col == cols.last);
        edges.setFlag(BorderEdge::Top, edges.testFlag(BorderEdge::Top) || (row != -1 && row == rows.first));
        edges.setFlag(BorderEdge::Bottom, edges.testFlag(BorderEdge::Bottom) || (row != -1 && row == rows.last));
        item.setData(BorderRole, edges.toInt());
        item.setData(BorderColorRole, color);
    });
}

BorderEdges Grid::CellBorder(int col, int row) const
{
    const QTableWidgetItem* item = CellItem(col, row);
    return item ? BorderEdges::fromInt(item->data(BorderRole).toInt()) : BorderEdges();
}

// At least 1, so that ColWidth never divides by zero.
int Grid::CharWidth() const
{
    return std::max(1, m_view->fontMetrics().horizontalAdvance(u'0'));
}

// Example: 10 characters with a character width of 7 gives 70 + 6 = 76 pixels. Zero or negative
// gives 0.
int Grid::ColPixels(double chars) const
{
    return chars <= 0 ? 0 : qRound(chars * CharWidth()) + 2 * CellMargin;
}

// col -1 sets every column. Out-of-range columns are clipped away.
void Grid::SetColWidth(int col, double chars)
{
    const int pixels = ColPixels(chars);
    const Range cols = Resolve(col, col, MaxCols(), 1);
    for (int c = cols.first; c <= cols.last; ++c)
        m_view->setColumnWidth(c - 1, pixels);
}

// Only widens, never narrows. The cast reaches QAbstractItemView's public sizeHintForColumn, and
// the call still dispatches to the table's override.
void Grid::WidenColToText(int col)
{
    if (col < 1 || col > MaxCols())
        return;
    const int needed = static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(col - 1);
    if (needed > m_view->columnWidth(col - 1))
        m_view->setColumnWidth(col - 1, needed);
}

// This is ColPixels run backwards and rounded to hundredths. For example, 76 pixels at a character
// width of 7 gives 10.00. Hidden columns, and those no wider than the margins, report 0.
double Grid::ColWidth(int col) const
{
    if (col < 1 || col > MaxCols() || IsColHidden(col))
        return 0;
    const int pixels = m_view->columnWidth(col - 1);
    if (pixels <= 2 * CellMargin)
        return 0;
    return std::round(double(pixels - 2 * CellMargin) / CharWidth() * 100) / 100;
}

// Points become pixels at the view's logical DPI: 15 points at 96 DPI gives 20 pixels. Row -1 sets
// all rows, and row 0 resolves to an empty span.
void Grid::SetRowHeight(int row, double points)
{
    const int pixels = qRound(std::max(points, 0.0) * m_view->logicalDpiY() / 72.0);
    const Range rows = Resolve(row, row, MaxRows(), 1);
    for (int r = rows.first; r <= rows.last; ++r)
        m_view->setRowHeight(r - 1, pixels);
}

// Example: 20 pixels at 96 DPI gives 15.00 points. Hidden rows report 0.
double Grid::RowHeight(int row) const
{
    if (row < 1 || row > MaxRows() || IsRowHidden(row))
        return 0;
    return std::round(m_view->rowHeight(row - 1) * 72.0 / m_view->logicalDpiY() * 100) / 100;
}

// col -1 hides or shows every column.
void Grid::SetColHidden(int col, bool hidden)
{
    const Range cols = Resolve(col, col, MaxCols(), 1);
    for (int c = cols.first; c <= cols.last; ++c)
        m_view->setColumnHidden(c - 1, hidden);
}

bool Grid::IsColHidden(int col) const
{
    return col >= 1 && col <= MaxCols() && m_view->isColumnHidden(col - 1);
}

// row -1 hides or shows every row.
void Grid::SetRowHidden(int row, bool hidden)
{
    const Range rows = Resolve(row, row, MaxRows(), 1);
    for (int r = rows.first; r <= rows.last; ++r)
        m_view->setRowHidden(r - 1, hidden);
}

bool Grid::IsRowHidden(int row) const
{
    return row >= 1 && row <= MaxRows() && m_view->isRowHidden(row - 1);
}

// Whole rows move, across every column, together with their item data, height and hidden state.
// Fewer than two rows in range does nothing. A combo cell's key is its whole stored entry.
void Grid::SortRows(int row, int row2, int keyCol)
{
    const Range rows = Resolve(row, row2, MaxRows(), 1);
    if (keyCol < 1 || keyCol > MaxCols() || rows.first >= rows.last)
        return;
    struct Line
    {
        std::vector<QTableWidgetItem*> cells;
        QString key;
        qint32 itemData;
        int height;
        bool hidden;
    };
    std::vector<Line> lines;
    for (int r = rows.first; r <= rows.last; ++r) {
        // takeItem removes the item from the table without deleting it. The row is then empty
        // until its cells are set back.
        Line line{{}, Text(keyCol, r), m_rowItemData[r - 1], m_view->rowHeight(r - 1), IsRowHidden(r)};
        for (int c = 1; c <= MaxCols(); ++c)
            line.cells.push_back(m_view->takeItem(r - 1, c - 1));
        lines.push_back(std::move(line));
    }
    // The sort ignores case and is stable, so rows with equal keys keep their previous order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return QString::compare(a.key, b.key, Qt::CaseInsensitive) < 0; });
    for (int r = rows.first; r <= rows.last; ++r) {
        const Line& line = lines[r - rows.first];
        for (int c = 1; c <= MaxCols(); ++c)
            m_view->setItem(r - 1, c - 1, line.cells[c - 1]);
        m_rowItemData[r - 1] = line.itemData;
        m_view->setRowHidden(r - 1, line.hidden);
        // A hidden row only gets its hidden state back; its height is left as the view holds it.
        if (!line.hidden)
            m_view->setRowHeight(r - 1, line.height);
    }
}

// A position past the end appends: with 5 rows, 9 becomes 6. New rows get item data 0 and the
// cells of any column defaults.
void Grid::InsertRows(int row, int count)
{
    if (count <= 0)
        return;
    row = std::clamp(row, 1, MaxRows() + 1);
    for (int i = 0; i < count; ++i)
        m_view->insertRow(row - 1);
    m_rowItemData.insert(m_rowItemData.begin() + (row - 1), count, 0);
    FillNewRows(row, count);
}

// Each new column gets an empty caption item and no defaults. Inserting repeatedly at the same
// position keeps the vector aligned with the columns.
void Grid::InsertCols(int col, int count)
{
    if (count <= 0)
        return;
    col = std::clamp(col, 1, MaxCols() + 1);
    for (int i = 0; i < count; ++i) {
        m_view->insertColumn(col - 1);
        m_view->setHorizontalHeaderItem(col - 1, new QTableWidgetItem);
        m_columnDefaults.insert(m_columnDefaults.begin() + (col - 1), nullptr);
    }
}

void Grid::SetRowItemData(int row, qint32 data)
{
    if (row >= 1 && row <= MaxRows())
        m_rowItemData[row - 1] = data;
}

qint32 Grid::RowItemData(int row) const
{
    return row >= 1 && row <= MaxRows() ? m_rowItemData[row - 1] : 0;
}

// Scans from the bottom row up and returns the first row with any non-empty text. Captions are
// never counted, and a grid with no text gives 0.
int Grid::LastDataRow() const
{
    for (int r = MaxRows(); r >= 1; --r) {
        for (int c = 1; c <= MaxCols(); ++c) {
            if (const QTableWidgetItem* item = CellItem(c, r); item && !item->text().isEmpty())
                return r;
        }
    }
    return 0;
}

// With no current cell, currentColumn is -1, so this gives 0.
int Grid::ActiveCol() const
{
    return m_view->currentColumn() + 1;
}

int Grid::ActiveRow() const
{
    return m_view->currentRow() + 1;
}

// Takes 1-based numbers and converts them to the view's 0-based row and column.
void Grid::SetActiveCell(int col, int row)
{
    m_view->setCurrentCell(row - 1, col - 1);
}

// Viewport coordinates. The rect is empty for cells outside the grid and for hidden rows or
// columns.
QRect Grid::CellRect(int col, int row) const
{
    if (col < 1 || col > MaxCols() || row < 1 || row > MaxRows() || IsRowHidden(row) || IsColHidden(col))
        return {};
    return m_view->visualRect(m_view->model()->index(row - 1, col - 1));
}

bool Grid::IsPressableButton(int col, int row) const
{
    return CellKindAt(col, row) == CellKind::Button && !IsLocked(col, row);
}

// An unlocked combo opens its editor on this one click. The kind is checked again after Click,
// since its handler may have changed the cell.
void Grid::OnCellClicked(const QModelIndex& index)
{
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    // Taken before Click, whose handler may rebuild the grid.
    const bool button = IsPressableButton(col, row);
    const bool combo = CellKindAt(col, row) == CellKind::Combo && !IsLocked(col, row);
    Q_EMIT Click(col, row);
    if (button)
        Q_EMIT ButtonClicked(col, row);
    else if (combo && CellKindAt(col, row) == CellKind::Combo)
        m_view->edit(m_view->model()->index(row - 1, col - 1));
}

// Mouse events are never consumed, so clicked still reaches OnCellClicked. A left press on an
// unlocked button records it as pressed. Any other press, and every release, clears it. Repainting
// then shows the button raised or sunk.
bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex under = m_view->indexAt(mouse->position().toPoint());
        const bool press = event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton;
        // A press on empty space gives an invalid index, which maps to column 0 and row 0. That
        // position is not a button, so nothing is pressed.
        m_delegate->pressed = press && IsPressableButton(under.column() + 1, under.row() + 1) ? under : QModelIndex();
        m_view->viewport()->update();
    }
    // The table's own keys, and those a cell's editor leaves, which come on to the table.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // KeyDown is emitted for every key press that reaches the view, before Space is handled.
        Q_EMIT KeyDown(key->key(), key->modifiers());
        // Space presses the active button cell, as it presses a focused button.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && IsPressableButton(ActiveCol(), ActiveRow())) {
            Q_EMIT ButtonClicked(ActiveCol(), ActiveRow());
            // Consumed, so the view does not act on Space as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
