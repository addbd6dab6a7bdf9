// The upgrade-or-carry dialog's handlers: the preselected option from bUpGrade, the user's
// choice written back as CheckType, and the check component's answer as the result.
#include "wizard/dlgUptGrade.h"

#include "runtime/CommonUtil.h"
#include "shared/EventGuard.h"
#include "shared/mdlLanguage.h"
#include "suite/Notation.h"
#include "ui/MsgBox.h"
#include "ui_dlgUptGrade.h"
#include "vb/vb.h"

#include <QCursor>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {
// A dictionary value as VB's "&" joins it: Empty and Null give no text.
QString TextOf(const vb::Variant& value)
{
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}
} // namespace

dlgUptGrade::dlgUptGrade(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::dlgUptGrade>())
{
    // The ui widgets exist only after setupUi, so it must run before the connects below.
    ui->setupUi(this);
    using Publics::Handler;
    connect(ui->btnCheck, &QPushButton::clicked, this, Handler(this, &dlgUptGrade::btnCheck_Click));
    connect(ui->btnSkip, &QPushButton::clicked, this, Handler(this, &dlgUptGrade::btnSkip_Click));
    connect(ui->btnExit, &QPushButton::clicked, this, Handler(this, &dlgUptGrade::btnExit_Click));
    // clicked, not toggled: the preselection in Form_Load must not write CheckType.
    connect(ui->optUptGrade, &QRadioButton::clicked, this, Handler(this, &dlgUptGrade::optUptGrade_Click));
    connect(ui->optTurnNew, &QRadioButton::clicked, this, Handler(this, &dlgUptGrade::optTurnNew_Click));
}

dlgUptGrade::~dlgUptGrade() = default;

bool dlgUptGrade::ShowForm(std::shared_ptr<KeyDict>& DctDbCheck)
{
    m_DctDbCheck = DctDbCheck;
    // A new check component is created on every ShowForm call, replacing any kept from an earlier
    // one.
    m_CheckDB = com::CreateObjectAs<suite::ICheckDB>(QString::fromUtf16(suite::CheckDB::ProgId));
    Form_Load();
    exec();
    // This copies back before Form_Unload resets m_DctDbCheck. In the other order the caller would
    // get back an empty pointer.
    DctDbCheck = m_DctDbCheck;
    Form_Unload();
    return m_bSuccess;
}

void dlgUptGrade::SetCaptions()
{
    setWindowTitle(GetLangText(u"数据有效性检查"_s));
    ui->frmSelect->setTitle(GetLangText(u"选择操作"_s));
    ui->optUptGrade->setText(GetLangText(u"升级当前账套"_s));
    ui->optTurnNew->setText(GetLangText(u"结转到新账套"_s));
    ui->chkGoon->setText(GetLangText(u"发现错误后继续检查"_s));
    ui->frmInfo->setTitle(GetLangText(u"提示"_s));
    ui->btnCheck->setText(GetLangText(u"检查"_s));
    ui->btnSkip->setText(GetLangText(u"跳过"_s));
    ui->btnExit->setText(GetLangText(u"退出"_s));
}

void dlgUptGrade::Form_Load()
{
    vb::ErrObject err;
    vb::RunOn(err, [&] {
        com::ObjectPtr none;
        mdlLanguage::LoadFormText(this, none);
    });
    // The captions are set after LoadFormText, so its texts are replaced by the GetLangText ones.
    SetCaptions();
    const vb::Variant upGrade = m_DctDbCheck->Item(u"bUpGrade"_s);
    // Empty or Null counts as false, so a missing bUpGrade preselects optTurnNew. CBool is only
    // reached with a real value; for example, 1 preselects optUptGrade.
    const bool bUpGrade = !vb::IsEmpty(upGrade) && !vb::IsNull(upGrade) && vb::CBool(upGrade);
    QRadioButton* chosen = bUpGrade ? ui->optUptGrade : ui->optTurnNew;
    chosen->setChecked(true);
    chosen->setFocus();
    // DbName is put between the two fragments, so DbName "Acc01" names the log RplogAcc01.Log.
    ui->lblAlert->setText(GetLangText(u" 注意：在检测数据有效性的同时将尝试修复一些无效的数据，并生成日志文件Rplog"_s)
                          + TextOf(m_DctDbCheck->Item(u"DbName"_s)) + GetLangText(u".Log于系统目录的RZCOM目录中，请查看。"_s));
    const QString acctName = TextOf(m_DctDbCheck->Item(u"AcctName"_s));
    // An AcctName of "Demo" makes the title end in "－[Demo]". An empty or Null name leaves the
    // title as it is.
    if (!acctName.isEmpty())
        setWindowTitle(windowTitle() + GetLangText(u"－["_s) + acctName + u']');
}

void dlgUptGrade::Form_Unload()
{
    // This drops only the dialog's reference; the caller's pointer still holds the dictionary.
    m_DctDbCheck.reset();
}

void dlgUptGrade::optUptGrade_Click()
{
    // CheckType 1 means upgrade the current set; optTurnNew writes 2 for carrying forward.
    m_DctDbCheck->SetItem(u"CheckType"_s, vb::Variant(qint32(1)));
}

void dlgUptGrade::optTurnNew_Click()
{
    m_DctDbCheck->SetItem(u"CheckType"_s, vb::Variant(qint32(2)));
}

void dlgUptGrade::btnCheck_Click()
{
    setCursor(Qt::WaitCursor);
    // The check box is stored as the integer 1 or 0, not as a bool.
    m_DctDbCheck->SetItem(u"bCheckGoOn"_s, vb::Variant(qint32(ui->chkGoon->isChecked() ? 1 : 0)));
    // A failing check component must not leave the hour-glass behind nor end the program:
    // its error is shown and the dialog stays open for another try, Skip or Exit.
    try {
        // A false answer shows no message and leaves the dialog open for another try, Skip or
        // Exit.
        m_bSuccess = m_CheckDB->StartCheck(m_DctDbCheck);
    } catch (const vb::Error& e) {
        m_bSuccess = false;
        unsetCursor();
        vb::MsgBox(e.description(), 16);
        return;
    }
    unsetCursor();
    if (m_bSuccess) {
        vb::MsgBox(GetLangText(u"数据有效性查完成，可以继续!"_s), 0);
        // done ends exec in ShowForm, which then returns m_bSuccess.
        done(QDialog::Accepted);
    }
}

void dlgUptGrade::btnSkip_Click()
{
    // m_bSuccess is set before done because ShowForm reads it after exec returns.
    m_bSuccess = true;
    done(QDialog::Accepted);
}

void dlgUptGrade::btnExit_Click()
{
    m_bSuccess = false;
    done(QDialog::Rejected);
}

void dlgUptGrade::ShowCheckInfo(const QString& text, int kind)
{
    vb::ErrObject err;
    vb::RunOn(err, [&] {
        switch (kind) {
        case 1: ui->lblInfo->setText(text); break;
        case 2:
            if (!text.isEmpty()) {
                // A new notation object is created for each kind-2 report. Empty text opens no
                // dialog.
                const auto notation = com::CreateObjectAs<suite::INotation>(QString::fromUtf16(suite::Notation::ProgId));
                notation->SetMaxBuf(0);
                notation->SetText(text);
                notation->ShowDialog(GetLangText(u"账套数据错误信息"_s));
            }
            break;
        case 0: GetCommonUtil().ShowText(text); break;
        default: break;
        }
    });
}
