// The SQL viewer's loading, toolbar and saving.
#include "check/frmDisplaySQL.h"

#include "check/DisplayViewer.h"
#include "shared/EventGuard.h"
#include "shared/mdlLanguage.h"
#include "ui/CodeEditor.h"
#include "ui_frmDisplaySQL.h"
#include "vb/vb.h"

#include <QLabel>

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
    Load();
    return ui->SqlEdit;
}

void frmDisplaySQL::showEvent(QShowEvent* e)
{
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
    DisplayViewer::LoadToolbar(ui->tb);
    SetupHighlighting();

    const bool showSqlModal = m_Dctpara && vb::CBool(m_Dctpara->GetValue(u"ShowSqlModal"_s, false));
    const QString note = showSqlModal ? mdlLanguage::GetLangText(
                             u"对SQL模版,请更改相关参数后将SQL拷贝到[查询分析器]中执行，执行后请回到向导界面[重新检查]"_s)
                                      : mdlLanguage::GetLangText(u"就绪"_s);
    m_statusPanel->setText(note);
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
    ui->SqlEdit->AddKeyword(u"？"_s, 3);
    ui->SqlEdit->SetGroupColor(3, QColor(255, 0, 0));
}

void frmDisplaySQL::SaveFile()
{
    DisplayViewer::SaveText(this, ui->SqlEdit->Text(), mdlLanguage::GetLangText(u"保存SQL文件"_s),
                            mdlLanguage::GetLangText(u"SQL文本 (*.sql)|*.sql"_s), u"sql"_s);
}
