// The SQL viewer's loading, toolbar and saving, and the operations without a control: the
// select-all and running the text.
#include "check/frmDisplaySQL.h"

#include "ado/Connection.h"
#include "check/DisplayViewer.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "ui/CodeEditor.h"
#include "ui/MsgBox.h"
#include "ui_frmDisplaySQL.h"
#include "vb/vb.h"

#include <QLabel>
#include <QRegularExpression>
#include <QToolBar>

using namespace Qt::StringLiterals;

frmDisplaySQL::frmDisplaySQL(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::frmDisplaySQL>())
{
    ui->setupUi(this);
    m_statusPanel = DisplayViewer::AddStatusPanel(ui->StatusBar);
    DisplayViewer::ConnectButtons(this, ui->tb, [this] { SaveFile(); });
}

frmDisplaySQL::~frmDisplaySQL() = default;

ui::CodeEditor* frmDisplaySQL::SqlEdit()
{
    // The window is loaded before the editor is handed out, so text a caller sets before exec is
    // not followed by the highlighting setup. ShowRepairTemplate relies on this.
    Load();
    return ui->SqlEdit;
}

void frmDisplaySQL::showEvent(QShowEvent* e)
{
    // Load is also reached through SqlEdit; m_loaded makes the later of the two calls do nothing.
    Publics::Guarded([this] { Load(); });
    QDialog::showEvent(e);
}

void frmDisplaySQL::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

void frmDisplaySQL::Form_Load()
{
    mdlLanguage::SetFormFont(this);
    setWindowTitle(mdlLanguage::GetLangText(u"SQL模版"_s));
    ui->SqlEdit->setAccessibleName(mdlLanguage::GetLangText(u"SQL语句"_s));
    DisplayViewer::LoadToolbar(ui->tb);
    SetupHighlighting();

    // A missing parameter dictionary or key counts as false. Because m_Dctpara is shared, the flag
    // that ShowRepairTemplate sets stays in the results window's parameters for later viewers too.
    const bool showSqlModal = m_Dctpara && vb::CBool(m_Dctpara->GetValue(u"ShowSqlModal"_s, false));
    const QString note = showSqlModal ? mdlLanguage::GetLangText(
                             u"对SQL模版,请更改相关参数后将SQL拷贝到[查询分析器]中执行，执行后请回到向导界面[重新检查]"_s)
                                      : mdlLanguage::GetLangText(u"就绪"_s);
    m_statusPanel->setText(note);
    // The same note is shown both in the status panel and in the label.
    ui->LabNote->setText(note);
}

void frmDisplaySQL::SetupHighlighting()
{
    ui->SqlEdit->ClearKeywords();
    for (const QString& keyword : {u"SELECT"_s, u"FROM"_s, u"WHERE"_s, u"INNER"_s, u"LEFT"_s, u"RIGHT"_s, u"GROUP"_s, u"JOIN"_s,
                                   u"ORDER"_s, u"BY"_s, u"ON"_s, u"AND"_s, u"OR"_s, u"UPDATE"_s, u"DELETE"_s})
        ui->SqlEdit->AddKeyword(keyword, 1);
    // The marks where the user must put values.
    ui->SqlEdit->AddKeyword(u"?"_s, 3);
    // The full-width question mark is marked as well as the ASCII one, so that either placeholder
    // is shown in red.
    ui->SqlEdit->AddKeyword(u"？"_s, 3);
    ui->SqlEdit->SetGroupColor(3, QColor(255, 0, 0));
}

void frmDisplaySQL::SaveFile()
{
    DisplayViewer::SaveText(this, ui->SqlEdit->Text(), mdlLanguage::GetLangText(u"保存SQL文件"_s),
                            mdlLanguage::GetLangText(u"SQL文本 (*.sql)|*.sql"_s), u"sql"_s);
}

void frmDisplaySQL::SqlEdit_KeyDown(int KeyCode, Qt::KeyboardModifiers Shift)
{
    // The modifiers must equal Control exactly, so Ctrl+Shift+A selects nothing.
    if (KeyCode == 65 && Shift == Qt::ControlModifier)
        SqlEdit()->selectAll();
}

void frmDisplaySQL::ExecuteSql()
{
    Load();
    if (Publics::ShowMsgBox(mdlLanguage::GetLangText(u"将执行下面文本框中所有SQL语句，是否继续？"_s),
                            vb::mb::YesNo + vb::mb::Question)
        != vb::result::Yes)
        return;
    // The buttons are found by their object names.
    for (QAction* button : ui->tb->actions())
        if (button->objectName() == u"exec" || button->objectName() == u"close")
            button->setEnabled(false);
    try {
        // With no parameters, an empty connection string is passed on.
        const QString connectString = m_Dctpara ? vb::CStr(m_Dctpara->GetValue(u"sCnn"_s, QString())) : QString();
        // The whole text goes in a single Execute. A failure to connect and a failure to run are
        // both caught below.
        Publics::getConnection(connectString)->Execute(BlankGoLines(ui->SqlEdit->Text()));
        Publics::ShowMsgBox(mdlLanguage::GetLangText(u"执行成功!"_s), vb::mb::Information);
    } catch (const vb::Error& error) {
        Publics::ShowMsgBox(mdlLanguage::FormatLangText(u"执行Sql语句出错，原因：%1"_s, error.description()),
                            vb::mb::Exclamation);
    }
}

QString frmDisplaySQL::BlankGoLines(const QString& text)
{
    // The lookbehind needs a "\n" before "go", so a "go" on the first line stays. The lookahead
    // needs a line end or the end of the text, so "go " with a trailing space stays. For example,
    // "select 1\r\nGO\r\nselect 2" becomes "select 1\r\n  \r\nselect 2".
    static const QRegularExpression goLine(u"(?<=\\n)go(?=\\r?\\n|\\z)"_s, QRegularExpression::CaseInsensitiveOption);
    return QString(text).replace(goLine, u"  "_s);
}
