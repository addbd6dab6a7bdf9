// The results window: loading and layout, the grid built from the report and grouped by
// result under collapsible header rows, and the commands, keys and viewers. Repair and
// re-check are in frmCheckResultRepair.cpp.
#include "check/frmCheckResult.h"

#include "check/CheckResultRules.h"
#include "check/clsUpgradeCheck.h"
#include "check/frmDisplayNote.h"
#include "check/frmDisplaySQL.h"
#include "shared/Bar.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/DispBuilder.h"
#include "ui/CodeEditor.h"
#include "ui/CommandBar.h"
#include "ui/Grid.h"
#include "ui/MsgBox.h"
#include "ui_frmCheckResult.h"
#include "vb/vb.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace CheckResultRules;
using ui::CellKind;
using ui::GridBlock;

namespace {

// Shows a check report in a grid, one row per report item, sorted and grouped by result under
// collapsible header rows, and routes the grid's buttons, F7 and the toolbar tools to viewers and
// repair. On first show, Load runs Form_Load once: captions, font, then InitSpread fills rows from
// m_VctCheckRpt, then GroupRows sorts them and inserts the header rows. A hidden position column
// ties each data row to its 1-based report index, so lookups still work after sorting and header
// insertion. The level and toggle pictures are drawn once into labels on the form in the
// constructor and read back from there. Resizes of the client area lay out the note and the grid
// and refit the two note columns.
struct ColumnFormat
{
    const char16_t* caption;
    // The grid kind for the whole column; InitSpread later turns single cells to StaticText where
    // a row has no button or combo to offer.
    CellKind kind;
    int maxLength; // edit cells
    bool locked;
    // Passed to SetColWidth and, through ColPixels, used as the widest the two note columns may
    // grow in FitNoteColumns.
    double width;
    // Null leaves the column without a button caption; a non-null text is translated through Tr.
    const char16_t* buttonText;
};

// In column order; an edit cell's length 0 means no limit.
const ColumnFormat Columns[] = {
    {u"", CellKind::StaticText, 0, false, 2, nullptr},       {u"标识", CellKind::Picture, 0, false, 4, nullptr},
    {u"子系统", CellKind::Edit, 20, true, 6, nullptr},       {u"检查项", CellKind::Edit, 400, true, 20, nullptr},
    {u"详细说明", CellKind::Edit, 1500, false, 24, nullptr}, {u"检查结果", CellKind::Edit, 0, true, 8, nullptr},
    {u"结果查看", CellKind::Button, 0, false, 8, u"查看"},   {u"修复方式", CellKind::Combo, 0, false, 16, nullptr},
    {u"修复说明", CellKind::Edit, 3000, false, 24, nullptr}, {u"修复", CellKind::Button, 0, false, 7, u"修复"},
    {u"", CellKind::StaticText, 0, true, 0, nullptr},        {u"检查逻辑", CellKind::Button, 0, false, 8, u"查看"},
    {u"FID", CellKind::StaticText, 0, false, 20, nullptr},
};

// Applied to every item row in InitSpread; group rows inserted later keep the grid's own height.
constexpr double ItemRowHeight = 18;
// The least the description and repair-note columns shrink to, in characters.
constexpr double NoteColLeastWidth = 10;

QString Tr(const char16_t* text)
{
    // The literal itself is the lookup key, so the Chinese text doubles as the default and the
    // translation key.
    return mdlLanguage::GetLangText(QString::fromUtf16(text));
}

QString Text(const vb::Variant& value)
{
    // A Null field becomes an empty string, so callers can test isEmpty instead of checking for
    // Null.
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

// The pictures of the result levels and of the group rows, drawn rather than shipped.
QPixmap LevelPicture(ResultLevel level)
{
    // A level outside the three cases leaves this 16 by 16 pixmap fully transparent.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPen white(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (level) {
    case ResultLevel::Passed:
        p.setBrush(QColor(46, 160, 67));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(white);
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
        break;
    case ResultLevel::Error:
        p.setBrush(QColor(207, 34, 46));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(white);
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case ResultLevel::Warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        p.fillPath(triangle, QColor(230, 162, 0));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 12.3));
        break;
    }
    }
    return picture;
}

QPixmap GroupPicture(bool collapsed)
{
    // A grey 11 by 11 box with a horizontal bar; the vertical bar added when collapsed turns the
    // minus into a plus.
    QPixmap picture(11, 11);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, 10, 10);
    p.setPen(Qt::black);
    p.drawLine(2, 5, 8, 5);
    if (collapsed)
        p.drawLine(5, 2, 5, 8);
    return picture;
}

} // namespace

frmCheckResult::frmCheckResult(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmCheckResult>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The pictures are kept in these labels; LevelPictureOf and ShowGroupToggle read them back for
    // every row.
    ui->ImgOK->setPixmap(LevelPicture(ResultLevel::Passed));
    ui->ImgErr->setPixmap(LevelPicture(ResultLevel::Error));
    ui->ImgWarn->setPixmap(LevelPicture(ResultLevel::Warning));
    ui->pluspict->setPixmap(GroupPicture(true));
    ui->minuspict->setPixmap(GroupPicture(false));
    m_statusPanel = new QLabel(ui->StatusBar);
    m_statusPanel->setObjectName(u"Panel1"_s);
    ui->StatusBar->addWidget(m_statusPanel, 1);
    // Resizes of ClientArea reach eventFilter, which lays out the note and the grid.
    ui->ClientArea->installEventFilter(this);

    using Publics::Handler;
    connect(ui->Spread, &ui::Grid::Click, this, Handler(this, &frmCheckResult::Spread_Click));
    connect(ui->Spread, &ui::Grid::ButtonClicked, this, Handler(this, &frmCheckResult::Spread_ButtonClicked));
    connect(ui->Spread, &ui::Grid::KeyDown, this,
            Handler([this](int key, Qt::KeyboardModifiers modifiers) { Spread_KeyDown(key, int(modifiers)); }));
    BuildToolbar();
}

frmCheckResult::~frmCheckResult() = default;

void frmCheckResult::showEvent(QShowEvent* e)
{
    // Loading waits for the first show rather than construction, so the report and parameters set
    // on the form before showing are in place.
    Publics::Guarded([this] { Load(); });
    QDialog::showEvent(e);
}

bool frmCheckResult::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ClientArea && event->type() == QEvent::Resize)
        Publics::Guarded([this] { Form_Resize(); });
    return QDialog::eventFilter(watched, event);
}

void frmCheckResult::Load()
{
    // The exit tool only hides the window, so a later show reuses the grid that is already built
    // instead of rebuilding it.
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void frmCheckResult::Form_Load()
{
    LoadCaptions();
    mdlLanguage::SetFormFont(this);
    InitSpread();
    // Grouping needs the filled rows, so it must follow InitSpread; it also sorts them by result.
    GroupRows(ColResult, false);
    SwitchOffHelp();
}

// The menu bar, the File menu and the toolbar, holding the tools by key. F5 checks again;
// F1 would call help, which the window switches off.
void frmCheckResult::BuildToolbar()
{
    ui::CommandBar& bar = *ui->ABar;
    using Kind = ui::CommandBar::BandKind;
    // Tools must exist before the bands that reference them by key.
    for (const char16_t* key : {u"mnuFile", u"mnuEditRepair", u"mnuDataRefesh", u"mnuFileExit", u"mnuHelp", u"help"})
        bar.AddTool(QString::fromUtf16(key));
    bar.SetToolShortcut(u"mnuDataRefesh"_s, QKeySequence(Qt::Key_F5));
    bar.SetToolShortcut(u"help"_s, QKeySequence(Qt::Key_F1));
    bar.AddBand(u"Menu"_s, Kind::MenuBar);
    bar.AddBand(u"mnuFile"_s, Kind::Popup);
    bar.AddBand(u"BandToolBar"_s, Kind::ToolBar);
    // mnuFile is both a menu-bar tool and a popup band; this links the tool to the band it drops
    // down.
    bar.SetToolDropDown(u"mnuFile"_s, u"mnuFile"_s);
    bar.AddBandTool(u"Menu"_s, u"mnuFile"_s);
    bar.AddBandTool(u"Menu"_s, u"mnuHelp"_s);
    for (const char16_t* key : {u"mnuEditRepair", u"mnuDataRefesh", u"mnuFileExit"})
        bar.AddBandTool(u"mnuFile"_s, QString::fromUtf16(key));
    for (const char16_t* key : {u"mnuEditRepair", u"mnuDataRefesh", u"mnuFileExit", u"help"})
        bar.AddBandTool(u"BandToolBar"_s, QString::fromUtf16(key));
    connect(&bar, &ui::CommandBar::ToolClick, this, Publics::Handler(this, &frmCheckResult::ABar_ToolClick));
}

void frmCheckResult::LoadCaptions()
{
    setWindowTitle(Tr(u"检查结果处理"));
    // The grid has no label; a screen reader names it by the window.
    ui->Spread->view()->setAccessibleName(windowTitle());
    m_statusPanel->setText(Tr(u"就绪"));

    ui::CommandBar& bar = *ui->ABar;
    const struct
    {
        const char16_t* key;
        const char16_t* caption;
    } tools[] = {
        {u"mnuHelp", u"帮助(&H)"},   {u"help", u"帮助"},          {u"mnuFile", u"文件(&F)"},
        {u"mnuEditRepair", u"修复"}, {u"mnuDataRefesh", u"刷新"},
    };
    // Tool-level captions; the band-level entries below set captions per band, so the same tool
    // can read differently in the menu and on the toolbar.
    for (const auto& tool : tools)
        bar.SetToolCaption(QString::fromUtf16(tool.key), Tr(tool.caption));

    const struct
    {
        const char16_t* band;
        const char16_t* key;
        const char16_t* caption;
        const char16_t* tip;
    } bandTools[] = {
        {u"Menu", u"mnuFile", u"文件(&F)", nullptr},
        {u"mnuFile", u"mnuEditRepair", u"修复", u"全部修复"},
        {u"mnuFile", u"mnuDataRefesh", u"重检", u"重新检查"},
        {u"mnuFile", u"mnuFileExit", u"退出(&X)", u"退出"},
        {u"BandToolBar", u"mnuEditRepair", u"修复", u"全部修复"},
        {u"BandToolBar", u"mnuDataRefesh", u"重检", u"重新检查"},
        {u"BandToolBar", u"mnuFileExit", u"退出", u"退出"},
        {u"BandToolBar", u"help", u"帮助", u"帮助"},
    };
    for (const auto& tool : bandTools) {
        const QString band = QString::fromUtf16(tool.band);
        const QString key = QString::fromUtf16(tool.key);
        bar.SetBandToolCaption(band, key, Tr(tool.caption));
        // A null tip leaves the band tool without a tooltip, as for the menu-bar File entry.
        if (tool.tip)
            bar.SetBandToolTip(band, key, Tr(tool.tip));
    }
    bar.SetBandCaption(u"mnuFile"_s, Tr(u"文件(&F)"));
    // Shown nowhere; a screen reader names the bars by them.
    bar.SetBandCaption(u"Menu"_s, Tr(u"菜单栏"));
    bar.SetBandCaption(u"BandToolBar"_s, Tr(u"工具栏"));

    ui->LabNote->setText(Tr(u"注意：详细说明，修复说明列可通过F7查看完整描述。  修复流程：对检查不通过的项目先[查看]检查结果--"
                            u"分析后选择[修复方式]--按照[修复说明]进行[修复](若手工修复请[重新检查])"));
    m_statusPanel->setText(Tr(u"详细说明，修复说明列可通过F7查看完整描述"));
}

void frmCheckResult::SwitchOffHelp()
{
    ui->ABar->SetToolVisible(u"help"_s, false);
}

// The note above the grid and the grid below it fill the area between the bars.
void frmCheckResult::Form_Resize()
{
    const QSize area = ui->ClientArea->size();
    // 16 pixels are left over for the margins; the max keeps a tiny window from giving negative
    // sizes.
    const int width = std::max(0, area.width() - 16);
    // The note wraps, so its height follows the width it gets.
    const int wrapped = ui->FraNote->heightForWidth(width);
    // heightForWidth gives a non-positive value when the note's height does not depend on width,
    // so the size hint is used instead.
    const int noteHeight = wrapped > 0 ? wrapped : ui->FraNote->sizeHint().height();
    ui->FraNote->setGeometry(2, 4, width, noteHeight);
    // 4 above the note and 4 between note and grid; for an 800 by 600 area and a 40-pixel note the
    // grid starts at 48 and is 548 high.
    const int top = 4 + noteHeight + 4;
    ui->Spread->setGeometry(2, top, width, std::max(0, area.height() - top - 4));
    FitNoteColumns();
}

// The description and the repair note share the room the other columns leave, between a
// readable least and their own width, so that a narrow window or a language with longer
// names needs no sideways scrolling; F7 shows their whole texts.
void frmCheckResult::FitNoteColumns()
{
    ui::Grid& spread = *ui->Spread;
    QTableWidget* table = spread.view();
    int others = 0;
    // Grid columns are 1-based while the table view's are 0-based, hence col - 1.
    for (int col = 1; col <= spread.MaxCols(); ++col)
        if (col != ColDescription && col != ColNote && !spread.IsColHidden(col))
            others += table->columnWidth(col - 1);
    // For a 1000-pixel viewport and 600 pixels of other columns, each note column gets 200 before
    // clamping.
    const int room = (table->viewport()->width() - others) / 2;
    for (int col : {ColDescription, ColNote})
        table->setColumnWidth(col - 1,
                              std::clamp(room, spread.ColPixels(NoteColLeastWidth), spread.ColPixels(Columns[col - 1].width)));
}

void frmCheckResult::InitSpread()
{
    ui::Grid& spread = *ui->Spread;
    // Redraw stays off for the whole rebuild and is turned back on at the end.
    spread.SetRedraw(false);
    spread.ClearText(GridBlock::All());
    spread.SetMaxCols(ColumnCount);
    // Without a report the grid gets zero rows and the loop below does nothing.
    const int count = m_VctCheckRpt ? m_VctCheckRpt->Count() : 0;
    spread.SetMaxRows(count);

    const bool chineseOnly = mdlLanguage::QueryCurrentLanguage() == mdlLanguage::LanguageChs;
    for (int col = 1; col <= ColumnCount; ++col) {
        const ColumnFormat& format = Columns[col - 1];
        const GridBlock column = GridBlock::Column(col);
        const QString caption = QString::fromUtf16(format.caption);
        // Row 0 is the header; the position column's caption and empty captions are not
        // translated.
        spread.SetText(col, 0, col == ColPosition || caption.isEmpty() ? caption : mdlLanguage::GetLangText(caption));
        spread.SetCellKind(column, format.kind);
        if (format.kind == CellKind::Edit) {
            spread.SetMultiLine(column, true);
            spread.SetMaxLength(column, format.maxLength);
        }
        spread.SetLocked(column, format.locked);
        if (format.buttonText)
            spread.SetButtonText(column, Tr(format.buttonText));
        spread.SetColWidth(col, format.width);
    }
    // The check-logic column is shown only when the current language is Chinese.
    spread.SetColHidden(ColLogic, !chineseOnly);
    // The position column holds the report index that later lookups read through PositionOf.
    spread.SetColHidden(ColPosition, true);

    for (int i = 1; i <= count; ++i) {
        const auto item = m_VctCheckRpt->Object<KeyDict>(i);
        spread.SetBackColor(GridBlock::Row(i), ItemRowColour(i));
        spread.SetRowHeight(i, ItemRowHeight);
        spread.SetText(ColCaption, i, Text(item->Item(u"FCaption"_s)));
        spread.SetText(ColSystem, i, Text(item->Item(u"FSysTem"_s)));
        spread.SetText(ColDescription, i, WithoutSpanMarks(Text(item->Item(u"FDescription"_s))));
        // Written before GetRepairNote below, which reads this cell to find the report item to
        // update.
        spread.SetText(ColPosition, i, QString::number(i));

        const ResultLevel level = LevelOf(*item);
        // The level text goes with the picture so the cell has a name a screen reader can read.
        spread.SetPicture(GridBlock(ColLevel, i), LevelPictureOf(level), LevelText(level));
        spread.SetText(ColResult, i, LevelText(level));
        const bool hasCheck = !Text(item->Item(u"FProcedure"_s)).isEmpty();
        if (level != ResultLevel::Passed) {
            const GridBlock scheme(ColScheme, i);
            spread.ClearComboList(scheme);
            spread.SetComboList(scheme, SchemeList(item->Object<ItemList>(u"FScheme"_s).get()));
            // The combo index is chosen before GetRepairNote, which reads the chosen scheme's text
            // from this cell.
            spread.SetComboIndex(scheme, PreselectedScheme(*item));
            // Besides returning the short note, this sets up the repair cell and writes FSchemeID
            // into the report item.
            spread.SetText(ColNote, i, GetRepairNote(i, false));
            if (!hasCheck)
                spread.SetCellKind(GridBlock(ColView, i), CellKind::StaticText);
        } else {
            for (int col : {ColView, ColScheme, ColRepair})
                spread.SetCellKind(GridBlock(col, i), CellKind::StaticText);
        }
        // The logic button stays only when there is a procedure whose type, in upper case, is
        // PROC.
        if (!(hasCheck && vb::UCase(Text(item->Item(u"FProcedureType"_s))) == u"PROC"_s))
            spread.SetCellKind(GridBlock(ColLogic, i), CellKind::StaticText);
    }
    // The subsystem names are short in Chinese; a translation may need more room.
    spread.WidenColToText(ColSystem);
    FitNoteColumns();
    spread.SetRedraw(true);
}

QPixmap frmCheckResult::LevelPictureOf(ResultLevel level) const
{
    switch (level) {
    // Passed falls through to the OK picture, as does any other value.
    case ResultLevel::Error: return ui->ImgErr->pixmap();
    case ResultLevel::Warning: return ui->ImgWarn->pixmap();
    case ResultLevel::Passed: break;
    }
    return ui->ImgOK->pixmap();
}

QString frmCheckResult::GetRepairNote(int row, bool bFull)
{
    ui::Grid& spread = *ui->Spread;
    const QString entry = spread.Text(ColScheme, row);
    const QString note = RepairNote(entry, bFull);
    if (bFull)
        return note;

    const GridBlock repair(ColRepair, row);
    const RepairCell cell = RepairCellOf(entry);
    // With no repair action the cell becomes a locked edit cell, so no button can be clicked.
    if (cell == RepairCell::None) {
        spread.SetCellKind(repair, CellKind::Edit);
        spread.SetLocked(repair, true);
    } else {
        spread.SetCellKind(repair, CellKind::Button);
        spread.SetButtonText(repair, Tr(cell == RepairCell::TemplateButton ? u"模版" : u"修复"));
        spread.SetLocked(repair, false);
    }
    const qint32 position = PositionOf(spread.Text(ColPosition, row));
    // Group rows and rows without a valid position are skipped; only a positive position names a
    // report item.
    if (position > 0)
        m_VctCheckRpt->Object<KeyDict>(position)->SetItem(u"FSchemeID"_s, ChosenScheme::FromEntry(entry).schemeId);
    return note;
}

void frmCheckResult::GroupRows(int col, bool bInsertCol)
{
    ui::Grid& spread = *ui->Spread;
    vb::SetMousePointer(vb::pointer::Hourglass);
    spread.SetRedraw(false);
    SetSortHeaderBold(col);
    SortByColumn(col);
    int keyCol = col;
    if (bInsertCol) {
        // Inserting a column at 1 shifts the grouping key one column to the right.
        spread.InsertCols(1, 1);
        keyCol = col + 1;
    }
    spread.SetColWidth(ColGroup, 2);
    spread.SetBackColor(GridBlock(ColGroup, 1, ColGroup, spread.MaxRows()), GroupBackColour());

    // Stores the child count in the header row's item data for ToggleGroup and appends the count
    // to the header text.
    const auto finishGroup = [&](int groupRow, int count) {
        spread.SetRowItemData(groupRow, count);
        spread.SetText(ColLevel, groupRow, GroupHeaderText(spread.Text(ColLevel, groupRow), count));
    };
    // A trimmed key will not match this single space, so the first data row opens a group.
    QString previousKey = u" "_s;
    int groupStart = 0;
    int i = 1;
    // LastDataRow is re-read on each pass because every inserted header row lengthens the grid.
    while (i <= spread.LastDataRow()) {
        const QString key = vb::UCase(vb::Trim(spread.Text(keyCol, i)));
        if (key != previousKey) {
            if (groupStart > 0)
                finishGroup(groupStart, i - groupStart - 1);
            previousKey = key;
            groupStart = i;
            // The key text is read before the insert, which moves that data row down one place;
            // ++i steps onto it.
            InsertGroupRow(i, spread.Text(keyCol, i));
            ++i;
        }
        spread.SetCellBorder(GridBlock(ColLevel, i), ui::BorderEdge::Left);
        ++i;
    }
    if (groupStart > 0)
        finishGroup(groupStart, spread.LastDataRow() - groupStart);
    // Drops trailing empty rows so the scroll range ends at the last data row.
    spread.SetMaxRows(spread.LastDataRow());
    spread.SetRedraw(true);
    vb::DoEvents();
    vb::SetMousePointer(vb::pointer::Default);
}

void frmCheckResult::SetSortHeaderBold(int col)
{
    ui->Spread->SetBold(GridBlock(col, 0), true);
}

void frmCheckResult::SortByColumn(int col)
{
    ui->Spread->SortRows(1, ui->Spread->LastDataRow(), col);
}

void frmCheckResult::InsertGroupRow(int row, const QString& text)
{
    ui::Grid& spread = *ui->Spread;
    // The whole header row is made static text so it shows no buttons or combos from its column
    // kinds.
    spread.InsertRows(row, 1);
    const int lastCol = spread.MaxCols();
    const GridBlock wholeRow(1, row, lastCol, row);
    spread.SetCellKind(wholeRow, CellKind::StaticText);
    spread.SetBackColor(wholeRow, GroupBackColour());
    spread.SetForeColor(wholeRow, GroupForeColour());
    spread.SetBold(wholeRow, true);
    SetPictureCell(row, ColGroup);
    ShowGroupToggle(row, false);
    spread.SetText(ColLevel, row, text);
    // The last column holds the collapse flag: "0" is expanded, "1" collapsed, as read by
    // ToggleGroup.
    spread.SetText(lastCol, row, u"0"_s);
    spread.SetOutline(wholeRow);
}

void frmCheckResult::SetPictureCell(int row, int col)
{
    ui->Spread->SetCellKind(GridBlock(col, row), CellKind::Picture);
}

// The toggle shows, and names for a screen reader, what a click on it does.
void frmCheckResult::ShowGroupToggle(int row, bool collapsed)
{
    ui->Spread->SetPicture(GridBlock(ColGroup, row), collapsed ? ui->pluspict->pixmap() : ui->minuspict->pixmap(),
                           Tr(collapsed ? u"展开" : u"折叠"));
}

void frmCheckResult::ToggleGroup(int row)
{
    ui::Grid& spread = *ui->Spread;
    const int flagCol = spread.MaxCols();
    // A header with flag "0" is expanded, so this click collapses it.
    const bool collapse = spread.Text(flagCol, row) == u"0"_s;
    ShowGroupToggle(row, collapse);
    spread.SetText(flagCol, row, collapse ? u"1"_s : u"0"_s);
    spread.SetRedraw(false);
    const int count = spread.RowItemData(row);
    // The child rows are the count stored by GroupRows right after the header; a count of 1 at
    // header 4 hides or shows row 5 only.
    for (int k = 1; k <= count; ++k)
        spread.SetRowHidden(row + k, collapse);
    spread.SetRedraw(true);
}

void frmCheckResult::Spread_Click(int col, int row)
{
    // Only group header rows get a picture in the group column, so clicks on data rows and on row
    // 0 are ignored.
    if (col == ColGroup && row >= 1 && ui->Spread->CellKindAt(ColGroup, row) == CellKind::Picture)
        ToggleGroup(row);
}

void frmCheckResult::RefreshGrid(bool bRecheck)
{
    if (bRecheck)
        RecheckAll();
    ui->Spread->hide();
    // Setting zero rows drops the old header rows before InitSpread rebuilds from the report.
    ui->Spread->SetMaxRows(0);
    InitSpread();
    GroupRows(ColResult, false);
    ui->Spread->show();
}

// Commands, keys and viewers.

void frmCheckResult::ABar_ToolClick(const QString& key)
{
    if (key == u"mnuEditRepair"_s) {
        // Row 0 stands for no single grid row here, unlike the per-row call from the repair
        // button.
        StartRepair(0);
    } else if (key == u"mnuDataRefesh"_s) {
        // A failure while the grid is rebuilt has no handler of its own; it is told as a
        // failed re-check, and the window stays usable.
        try {
            RefreshGrid(true);
        } catch (const vb::Error& error) {
            ShowError(u"修复数据出错,错误原因:%1", error);
        }
    } else if (key == u"mnuFileExit"_s) {
        // Hiding, not closing, keeps the built grid; showEvent will not load it again.
        AskRepairBeforeExit();
        hide();
    }
}

void frmCheckResult::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc leaves at once, without the question the exit tool asks.
        reject();
        return;
    }
    // Keys other than Esc go first to the command bar so that its shortcuts, such as F5, work.
    Publics::Guarded([&] { HandToolbarKey(e, true); });
}

void frmCheckResult::keyReleaseEvent(QKeyEvent* e)
{
    Publics::Guarded([&] { HandToolbarKey(e, false); });
}

// The toolbar-menu control gets the window's keys so that its shortcuts work.
void frmCheckResult::HandToolbarKey(QKeyEvent* e, bool down)
{
    const bool handled =
        down ? ui->ABar->HandleKeyDown(e->key(), e->modifiers()) : ui->ABar->HandleKeyUp(e->key(), e->modifiers());
    // Keys the command bar does not take go on to the dialog's default handling, such as Enter.
    if (!handled) {
        if (down)
            QDialog::keyPressEvent(e);
        else
            QDialog::keyReleaseEvent(e);
    }
}

void frmCheckResult::Spread_ButtonClicked(int col, int row)
{
    // These columns only raise clicks where the row left a Button cell; other columns are ignored.
    switch (col) {
    case ColView: ViewCheckResult(row); break;
    case ColRepair: StartRepair(row); break;
    case ColLogic: ViewCheckLogic(row); break;
    default: break;
    }
}

void frmCheckResult::Spread_KeyDown(int keyCode, int shift)
{
    ui::Grid& spread = *ui->Spread;
    const int col = spread.ActiveCol();
    const int row = spread.ActiveRow();
    // Only F7 on the description or repair-note column of a data row opens the viewer.
    if (keyCode != Qt::Key_F7 || (col != ColDescription && col != ColNote) || row < 1)
        return;
    frmDisplayNote viewer(this);
    // The repair note is rebuilt in full, since the cell holds only the short form; the
    // description cell already has its whole text.
    viewer.setsNote(col == ColNote ? GetRepairNote(row, true) : spread.Text(col, row));
    viewer.setsCaption(spread.Text(col, 0));
    viewer.exec();
}

// Sets the busy flag for one viewer action and clears it on every way out.
class frmCheckResult::BusyGuard
{
public:
    // entered is true only when the flag was clear, so only the outer action owns the flag and
    // clears it.
    explicit BusyGuard(bool& busy) : m_busy(busy), m_entered(!busy) { m_busy = true; }
    ~BusyGuard()
    {
        if (m_entered)
            m_busy = false;
    }
    bool entered() const { return m_entered; }

private:
    bool& m_busy;
    bool m_entered;
};

void frmCheckResult::ViewCheckResult(int row)
{
    const BusyGuard busy(m_busy);
    // A second click during an action, possible through DoEvents in the record loop, returns here
    // without disturbing the outer flag.
    if (!busy.entered())
        return;
    try {
        const auto item = m_VctCheckRpt->Object<KeyDict>(PositionOf(ui->Spread->Text(ColPosition, row)));
        const ado::RecordsetPtr rows = CheckRows(*item);
        // A check that found nothing (or never ran) has nothing to show.
        if (!rows || rows->State() != ado::adStateOpen || rows->RecordCount() < 1)
            return;
        rows->MoveFirst();
        // A record set can report records and still be at its end after MoveFirst; nothing is
        // shown then.
        if (rows->Eof() || rows->Bof())
            return;
        const auto displayer = com::CreateObjectAs<suite::IDispBuilder>(u"V9Odurerura.DispBuilder"_s);
        // One displayer column per record-set field, and each record becomes one line through
        // DisplayerLine.
        displayer->SetCols(rows->Fields().Count());
        displayer->SetCaption(Text(item->Item(u"FRptCaption"_s)));
        displayer->SetTitles(vb::Trim(Text(item->Item(u"FTitle"_s))));
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString line = DisplayerLine(*rows);
            // Lets the window process events while long results are copied; the busy flag blocks
            // re-entry meanwhile.
            vb::DoEvents();
            displayer->Add(line);
        }
        displayer->Show(1, 2);
    } catch (const vb::Error& error) {
        ShowError(u"查看检查结果出错，原因%1", error);
    }
}

void frmCheckResult::ViewCheckLogic(int row)
{
    const BusyGuard busy(m_busy);
    if (!busy.entered())
        return;
    try {
        const qint32 position = PositionOf(ui->Spread->Text(ColPosition, row));
        ado::ConnectionPtr conn = Publics::getConnection(vb::CStr(m_Dctpara->Item(u"sCnn"_s)));
        QString text;
        if (position > 0)
            text = CheckLogicText(conn, *m_VctCheckRpt->Object<KeyDict>(position));
        // The connection is closed before the viewer opens, so it is not held during the modal
        // dialog.
        conn->Close();
        if (text.isEmpty())
            return;
        // Written into the shared parameter dictionary, which the viewer receives on the next
        // line.
        m_Dctpara->SetItem(u"ShowSqlModal"_s, false);
        frmDisplaySQL viewer(this);
        viewer.setDctpara(m_Dctpara);
        viewer.SqlEdit()->SetText(text);
        viewer.exec();
    } catch (const vb::Error& error) {
        ShowError(u"查看检查逻辑时出错,错误原因:%1", error);
    }
}

void frmCheckResult::ShowError(const char16_t* templateText, const vb::Error& error)
{
    // The error description fills the template's %1 through the language formatter; the message
    // box is shown as critical.
    Publics::ShowMsgBox(mdlLanguage::FormatLangText(QString::fromUtf16(templateText), error.description()), vb::mb::Critical);
}
