// The wizard's data-check page: the fixed-asset module's two questions, the settle date
// written into the source set, the check engine run with its events on the page, the
// verdict that gates Next and Finish, and the results window on the last report.
#include "wizard/frmTransactWizard.h"

#include "ado/Connection.h"
#include "check/clsUpgradeCheck.h"
#include "check/frmCheckResult.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/AssetRoll.h"
#include "suite/Notation.h"
#include "ui/MsgBox.h"
#include "ui_frmTransactWizard.h"
#include "vb/Interaction.h"
#include "vb/vb.h"
#include "wizard/WizardSupport.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

// The guards run in order: an enabled set, a chosen source, then a valid new year and period. Only
// after them is the page held and DataCheck run. m_bPassed and m_bChecked are the flags
// cmdFinished_Click tests, and after a vb::Error both keep the values they had before the click.
void frmTransactWizard::cmdCheck_Click()
{
    // An empty year-and-period box is taken to mean the chosen set is not enabled, as the warning
    // says.
    if (ui->txtYearPeriod->text().isEmpty()) {
        Publics::ShowWarning(u"该账套未启用,不能进行结转!"_s);
        return;
    }
    if (m_strSrcConnect.isEmpty()) {
        Publics::ShowWarning(u"没有选择源账套"_s);
        return;
    }
    // The settle date is read for the new year and period: without them there is none.
    if (const auto failure = TransactRules::CheckNewYearAndPeriod(ReadFields(), m_lPeriodConst)) {
        ShowFieldFailure(*failure);
        return;
    }
    // The window answers while the check runs, held on this page: no second check starts
    // inside the first and no other set is chosen under it.
    ClearVerdict();
    BeginPageWork(CheckPage);
    ui->cmdCheck->setEnabled(false);
    // The guard runs on every exit after this point. It releases the page hold and enables Check
    // again, and it tests ui first because it can run after the window's controls are gone.
    const auto checked = qScopeGuard([this] {
        EndPageWork();
        if (ui)
            ui->cmdCheck->setEnabled(true);
    });
    try {
        // m_bChecked is set only after DataCheck returns, so a check that throws never counts as
        // run.
        m_bPassed = DataCheck();
        m_bChecked = true;
    } catch (const vb::Error& error) {
        Publics::ShowMsgBox(error.description(), vb::mb::Exclamation);
    }
}

// The page shows the verdict of the set now chosen, or none: a new choice or a new check
// takes the last one away.
void frmTransactWizard::ClearVerdict()
{
    // The verdict label stays hidden until m_objUpgradeCheck_SetCheckResult shows it again.
    ui->lblDisplayResult->setVisible(false);
    ui->lblDisplayExecuteSQL->setText(GetLangText(u"执行数据检查："_s));
    ui->pgbShow->setValue(0);
}

// The fixed-asset gates come first: depreciation must be done and no voucher may be left unposted.
// Then the settle date is written and a fresh check engine runs with its events on this page. The
// result is false on a gate, an init failure or an engine message. Otherwise it is true unless the
// engine left bNotPass true in m_dctCheckPara.
bool frmTransactWizard::DataCheck()
{
    std::shared_ptr<suite::IChangeDB> fixedAssets;
    try {
        fixedAssets = com::CreateObjectAs<suite::IChangeDB>(QString::fromUtf16(suite::ChangeDB::ProgId));
        if (!fixedAssets->CheckIsDeprMain(m_strSrcConnect)) {
            WizardSupport::ShowNotice(u"本期还未完成折旧计提工作，不能结转！"_s);
            return false;
        }
        if (!fixedAssets->CheckIsHasNotPostVoucherMain(m_strSrcConnect)) {
            WizardSupport::ShowNotice(u"存在未过账凭证，不能结转！"_s);
            return false;
        }
        // The component is let go once its two questions are answered, before the long check.
        fixedAssets.reset();
        // Check Results stays off until m_objUpgradeCheck_SetCheckResult turns it on, so the
        // window never opens on a report being rebuilt.
        ui->CmdShow->setEnabled(false);
        SaveSettleDateToSourceDatabase();
        ui->pgbShow->setMaximum(100);
        ui->pgbShow->setValue(0);

        // Each check gets a new engine. Deleting the old QObject drops its connections, so only
        // the new engine's events reach the page.
        delete m_objUpgradeCheck;
        m_objUpgradeCheck = new clsUpgradeCheck(this);
        ConnectCheckEvents(m_objUpgradeCheck);
        // The same dictionary later carries the engine's bNotPass. SaveCheckReport and the results
        // window use it too.
        m_dctCheckPara = std::make_shared<KeyDict>();
        m_dctCheckPara->SetItem(u"sCnn"_s, m_strSrcConnect);
        QString sMsg;
        // The check stops with the bar at zero only when InitDB succeeds and InitTemplate then
        // fails.
        if (m_objUpgradeCheck->InitDB(*m_dctCheckPara, sMsg) && !m_objUpgradeCheck->InitTemplate(*m_dctCheckPara, sMsg)) {
            ui->pgbShow->setValue(0);
            ShowErrMsg(sMsg, GetLangText(u"数据检查过程出现如下错误"_s));
            return false;
        }
        // A report is taken and saved only when UpgradeCheck returns true. Even then, a non-empty
        // sMsg makes the check fail.
        if (m_objUpgradeCheck->UpgradeCheck(*m_dctCheckPara, sMsg, false, true)) {
            m_vctCheckRpt = m_objUpgradeCheck->VctCheckRpt();
            SaveCheckReport();
            if (!sMsg.isEmpty()) {
                ShowErrMsg(sMsg, GetLangText(u"数据检查过程出现如下错误"_s));
                return false;
            }
        }
        // If the engine never set bNotPass, GetValue gives false and the check passes.
        return !vb::CBool(m_dctCheckPara->GetValue(u"bNotPass"_s, false));
    } catch (const vb::Error& error) {
        // On an error the component and engine are released, and the error is raised again under
        // this method's name.
        fixedAssets.reset();
        delete m_objUpgradeCheck;
        WizardSupport::RaiseFrom(error, u"DataCheck"_s);
    }
}

// The start date of the typed year and period is looked up in t_Perioddate and stored as the
// Ambervale SettleDate profile row of the source set. Nothing happens when no source is chosen.
void frmTransactWizard::SaveSettleDateToSourceDatabase()
{
    if (m_strSrcConnect.isEmpty())
        return;
    const auto connection = std::make_shared<ado::Connection>();
    try {
        connection->Open(m_strSrcConnect);
        // The year and period are typed by the user: the year goes in as a quoted text, the
        // period as the number it starts with, so no typed text becomes part of the statement.
        const ado::RecordsetPtr rows =
            connection->Execute(u"Select Convert(VARCHAR(10),FStartDate,121) As FStartDate From t_Perioddate Where FYear='"_s
                                + Publics::SqlText(ui->TxtYear->text()) + u"' And FPeriod="_s
                                + QString::number(vb::CLng(vb::Val(ui->TxtPeriod->text()))));
        // When no period row matches, the date is empty and the profile row is still written with
        // an empty FValue.
        const QString date = rows->Eof() ? QString() : vb::CStr(rows->Fields().Item(u"FStartDate"_s).Value());
        // Delete and Insert go in one batch, so the key is left with a single row. Style 121 cut
        // to VARCHAR(10) gives the yyyy-mm-dd part.
        connection->Execute(u"Delete From t_SystemProfile Where FCategory='Ambervale' And FKey='SettleDate'\r\n"_s
                            u"Insert Into t_Systemprofile( FCategory, FKey, FValue, FDescription) Values("_s
                            u"'Ambervale','SettleDate','"_s
                            + date + u"','"_s + Publics::SqlText(GetLangText(u"清理日期"_s)) + u"')"_s);
        connection->Close();
    } catch (const vb::Error& error) {
        // Close is called only on an open connection, so a failed Open leads straight to the
        // raise.
        if (connection->State() == ado::adStateOpen)
            connection->Close();
        WizardSupport::RaiseFrom(error, u"SaveSettleDateToSourceDatabase"_s);
    }
}

// A separate engine object is used only to write m_vctCheckRpt with the check's parameters.
void frmTransactWizard::SaveCheckReport()
{
    clsUpgradeCheck saver;
    saver.setVctCheckRpt(m_vctCheckRpt);
    saver.SaveRpt(*m_dctCheckPara);
}

// An empty message shows no window.
void frmTransactWizard::ShowErrMsg(const QString& Msg, const QString& sTitle)
{
    if (Msg.isEmpty())
        return;
    const auto notation = com::CreateObjectAs<suite::INotation>(QString::fromUtf16(suite::Notation::ProgId));
    notation->SetMaxBuf(0);
    notation->SetText(Msg);
    notation->ShowDialog(sTitle);
}

void frmTransactWizard::CmdShow_Click()
{
    // A null report and an empty one get the same warning.
    if (!m_vctCheckRpt || m_vctCheckRpt->Count() == 0) {
        Publics::ShowWarning(u"没有检查信息可以显示!"_s);
        return;
    }
    frmCheckResult results(this);
    results.setVctCheckRpt(m_vctCheckRpt);
    results.setDctpara(m_dctCheckPara);
    results.exec();
    // The report the window holds when it closes replaces the wizard's, so the next viewing shows
    // it.
    m_vctCheckRpt = results.VctCheckRpt();
}

void frmTransactWizard::ConnectCheckEvents(clsUpgradeCheck* check)
{
    using Publics::Handler;
    connect(check, &clsUpgradeCheck::SetCheckMsg, this, Handler(this, &frmTransactWizard::m_objUpgradeCheck_SetCheckMsg));
    connect(check, &clsUpgradeCheck::SetProcBar, this, Handler(this, &frmTransactWizard::m_objUpgradeCheck_SetProcBar));
    connect(check, &clsUpgradeCheck::SetProcBarMax, this, Handler(this, &frmTransactWizard::m_objUpgradeCheck_SetProcBarMax));
    connect(check, &clsUpgradeCheck::SetCheckResult, this,
            Handler(this, &frmTransactWizard::m_objUpgradeCheck_SetCheckResult));
}

void frmTransactWizard::m_objUpgradeCheck_SetCheckMsg(const QString& sMsg)
{
    try {
        ui->lblDisplayExecuteSQL->setText(sMsg);
        // DoEvents lets the label repaint during the long check. It is also why cmdCheck_Click
        // holds the page.
        vb::DoEvents();
    } catch (const vb::Error& error) {
        Publics::ShowMsgBox(mdlLanguage::FormatLangText(u"m_objUpgradeCheck_SetCheckMsg失败！原因：%1"_s, error.description()),
                            vb::mb::Information);
    }
}

void frmTransactWizard::m_objUpgradeCheck_SetProcBar(int Value)
{
    // A value above the maximum is dropped, not clamped: with a maximum of 100, a value of 120
    // leaves the bar where it was.
    if (ui->pgbShow->maximum() >= Value)
        ui->pgbShow->setValue(Value);
    vb::DoEvents();
}

void frmTransactWizard::m_objUpgradeCheck_SetProcBarMax(int Value)
{
    // The engine's maximum replaces the 100 that DataCheck set.
    ui->pgbShow->setMaximum(Value);
    vb::DoEvents();
}

void frmTransactWizard::m_objUpgradeCheck_SetCheckResult(bool bPass, bool bHaveWarnning)
{
    try {
        ui->pgbShow->setValue(ui->pgbShow->maximum());
        // A warning alone turns the label's text and colour to failure. m_bPassed, though, comes
        // only from bNotPass in DataCheck.
        const bool failed = bHaveWarnning || !bPass;
        ui->lblDisplayResult->setText(
            GetLangText(failed ? u"一部分检查点未通过检查，建议点击[检查结果]查看检查结果，并执行数据修复后再进行账套结转操作。"_s
                               : u"所有检查点检查通过，请继续或点击[检查结果]查看检查结果。"_s));
        QPalette palette = ui->lblDisplayResult->palette();
        palette.setColor(QPalette::WindowText, failed ? QColor(0, 0, 255) : QColor(0, 0, 0));
        ui->lblDisplayResult->setPalette(palette);
        ui->lblDisplayResult->setVisible(true);
        ui->CmdShow->setEnabled(true);
    } catch (const vb::Error& error) {
        Publics::ShowMsgBox(mdlLanguage::FormatLangText(u"m_objUpgradeCheck_SetCheckResult失败！原因：%1"_s, error.description()),
                            vb::mb::Information);
    }
}
