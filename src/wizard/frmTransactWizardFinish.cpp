// Finish: the gates of the chosen source and its data check, the period rules of the
// source's subsystems, the field checks, then DctTransact handed to the carry-forward,
// whose progress and result lines the wizard receives through the engine's reporter.
#include "wizard/frmTransactWizard.h"

#include "carry/BaseTransact.h"
#include "dbadmin/CRZAc.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "suite/DBCheck.h"
#include "ui/MsgBox.h"
#include "ui_frmTransactWizard.h"
#include "vb/vb.h"
#include "wizard/WizardSupport.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;
using mdlLanguage::GetLangText;

namespace {

// A period notice, its "%1" and "%2" filled.
void ShowPeriodNotice(const TransactRules::PeriodNotice& notice)
{
    // A notice without arguments is shown as given. One with arguments goes through
    // FormatLangText.
    WizardSupport::ShowNotice(notice.arguments.isEmpty() ? notice.text
                                                         : mdlLanguage::FormatLangText(notice.text, notice.arguments));
}

// A signal connection that ends with its scope.
class ScopedConnection
{
public:
    // Copying is deleted so each connection is dropped exactly once, when its owner leaves scope.
    explicit ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

} // namespace

// The gates run in order: a chosen source, a run check, a passed check, the general ledger in use,
// the subsystem period rules, the field checks, and the source set in use on the target server.
// Each refusal enables Finish again. Only a full carry-forward sets m_bResult and relabels Cancel
// as the finish button.
void frmTransactWizard::cmdFinished_Click()
{
    try {
        if (m_strSrcConnect.isEmpty()) {
            Publics::ShowWarning(u"没有选择源账套"_s);
            return;
        }
        if (!m_bChecked) {
            Publics::ShowWarning(u"未进行数据检查，不能进行账套结转!"_s);
            return;
        }
        if (!m_bPassed) {
            Publics::ShowWarning(u"数据检查未通过，不能进行账套结转!"_s);
            return;
        }
        ui->cmdFinished->setEnabled(false);
        // The number is kept in m_periods beside the periods GetSubsystemPeriods filled, and
        // FirstPeriodNotice then judges them all.
        m_periods.GLUsed = vb::CLng(BaseTransact::IsSourceGLUsed());
        if (m_periods.GLUsed == 0) {
            ShowPeriodNotice({u"总账系统没启用，不支持账套结转功能。"_s, {}});
            ui->cmdFinished->setEnabled(true);
            return;
        }
        if (const auto notice = TransactRules::FirstPeriodNotice(m_periods)) {
            ShowPeriodNotice(*notice);
            ui->cmdFinished->setEnabled(true);
            return;
        }
        // The wait cursor lasts until the try block ends, on every path after this point.
        const WaitCursor hourGlass;
        if (!ValidateInput()) {
            ui->cmdFinished->setEnabled(true);
            return;
        }
        // The User, SourcePassword and SourceDB entries of the built dictionary supply the login
        // for the server check below.
        const std::shared_ptr<KeyDict> DctTransact = TransactRules::BuildDctTransact(ReadFields());
        ShowTagProgress(true);
        const std::shared_ptr<CRZAc> rzac = GetRZAc();
        rzac->StrServerName = ui->Cobdbserver_1->currentText();
        rzac->StrSysUID = vb::CStr(DctTransact->Item(u"User"_s));
        rzac->StrSysPWD = vb::CStr(DctTransact->Item(u"SourcePassword"_s));
        if (!rzac->ifUse(vb::CStr(DctTransact->Item(u"SourceDB"_s)))) {
            Publics::ShowWarning(u"源账套尚未启用，请选择已启用的账套。"_s);
            ui->cmdFinished->setEnabled(true);
            return;
        }
        AppendResultInfoMation(GetLangText(u"账套数据一致性检查成功完成。"_s));
        // A failed carry-forward hides the progress tag and leaves m_bResult untouched.
        if (!RunCarryForward(*DctTransact)) {
            ShowTagProgress(false);
            ui->cmdFinished->setEnabled(true);
            return;
        }
        m_bResult = true;
        AppendResultInfoMation(GetLangText(u"结转新账套成功！"_s));
        ShowTagProgress(false);
        ui->cmdCancel->setText(GetLangText(u"完成"_s));
    } catch (const vb::Error& error) {
        Publics::ShowWarning(error.description());
    }
}

// TransactAccount with its progress and result lines shown on this window.
bool frmTransactWizard::RunCarryForward(KeyDict& DctTransact)
{
    // The reporter is shared, and its two signals reach this window only while the two connections
    // live, which is for this call alone.
    BaseTransact::ResultReporter& reporter = BaseTransact::Reporter();
    const ScopedConnection progress(
        connect(&reporter, &BaseTransact::ResultReporter::RefreshpbarTag, this, Publics::Handler(this, &frmTransactWizard::RefreshpbarTag)));
    const ScopedConnection lines(connect(&reporter, &BaseTransact::ResultReporter::AppendResultInfoMation, this,
                                         Publics::Handler(this, &frmTransactWizard::AppendResultInfoMation)));
    // The flag is cleared before each run, so a refusal from an earlier run does not carry over.
    m_bToldCarrying = false;
    BeginPageWork(ResultPage);
    const auto carried = qScopeGuard([this] {
        EndPageWork();
        // The reason Cancel was refused gives way to the outcome.
        if (ui)
            SetResultText(ui->lblResult->text().remove(u"\r\n"_s + CarryingNotice()));
    });
    // The outcome is kept in m_bCarried as well as returned.
    m_bCarried = BaseTransact::TransactAccount(DctTransact);
    return m_bCarried;
}

// An error, a Null answer or a false answer all count as a problem. The user then chooses, and No
// gives false. The cursor is set back to the default on both paths.
bool frmTransactWizard::CheckDBBeforeCarry(const QString& connectString)
{
    bool result = true;
    vb::SetMousePointer(vb::pointer::Hourglass);
    // The check's errors are passed over: a set it could not judge counts as one with a
    // problem, so the user decides.
    bool passed = false;
    try {
        const auto check = com::CreateObjectAs<suite::IDBCheck>(QString::fromUtf16(suite::DBCheck::ProgId));
        const vb::Variant answer = check->Check(connectString);
        passed = !vb::IsNull(answer) && vb::CBool(answer);
    } catch (const vb::Error&) {
    }
    if (!passed) {
        vb::SetMousePointer(vb::pointer::Default);
        if (Publics::ShowMsgBox(GetLangText(u"账套检查中发现问题，"_s) + u"\r\n"_s
                                    + GetLangText(u"建议您按照提示操作后再结转该账套，您是否继续?"_s),
                                vb::mb::YesNo + vb::mb::Question)
            == vb::result::No)
            result = false;
    }
    vb::SetMousePointer(vb::pointer::Default);
    return result;
}
