// The wizard's target page: the typing limits of the account number and name, the folder
// browser for the new database's files, and the checks of the source and target fields
// (the rules themselves are TransactRules'; this file reads the fields and shows the
// first failure on its page and field).
#include "wizard/frmTransactWizard.h"

#include "dbadmin/DirAccessor.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "ui/MsgBox.h"
#include "ui_frmTransactWizard.h"
#include "vb/vb.h"
#include "wizard/frmSelDir.h"

using namespace Qt::StringLiterals;

namespace {

// The text a control keeps beside its visible one (VB's Tag).
QString Tag(const QWidget* control)
{
    return control->property("Tag").toString();
}

// The key code a name box's filter sees for a typed character: its code below 256, and a
// negative code for a double-byte character.
int KeyCodeOf(QChar key)
{
    return key.unicode() < 256 ? int(key.unicode()) : -int(key.unicode());
}

} // namespace

bool frmTransactWizard::AcceptNameKey(const QString& text, QChar key, qint32 limit) const
{
    // Keys that add no character (Tab, Backspace, Delete, Enter, copy, paste, ...) pass
    // unmeasured: the keyboard must still move on from a field, and a full field must still
    // be corrected.
    if (key.unicode() < 32 || key.unicode() == 0x7f)
        return true;
    return Publics::IsValidNameKey(KeyCodeOf(key)) && GetLength(text + key) <= limit;
}

void frmTransactWizard::cmdSelDir_Click()
{
    const QString server = ui->Cobdbserver_1->currentText();
    Publics::g_objDirAccessor = Publics::GetDirAccessor(server, ui->Txtuid_1->text(), Tag(ui->TxtPassword_1));
    if (!Publics::g_objDirAccessor) {
        Publics::ShowWarning(u"登录失败：用户名或口令错误！"_s);
        return;
    }
    frmSelDir browser(this);
    browser.CurrFullPath = ui->txtDBDir->text();
    browser.CurrServer = server.toUpper();
    browser.JustExtName = false;
    browser.CurrExtName = u".dbb"_s;
    browser.Form_Load();
    browser.exec();
    if (!browser.CurrFullPath.isEmpty())
        ui->txtDBDir->setText(browser.CurrFullPath);
}

TransactRules::WizardFields frmTransactWizard::ReadFields() const
{
    TransactRules::WizardFields f;
    f.sourceUser = ui->Txtuid_0->text();
    f.sourceUserTag = Tag(ui->Txtuid_0);
    f.sourcePassword = ui->TxtPassword_0->text();
    f.sourcePasswordTag = Tag(ui->TxtPassword_0);
    f.sourceServer = ui->Cobdbserver_0->currentText();
    f.sourceServerTag = Tag(ui->Cobdbserver_0);
    f.sourceDB = ui->txtDB->text();
    f.sourceDBTag = Tag(ui->txtDB);
    f.sourceDBMS = ui->cobDBMS_0->currentText();
    f.sourceDBType = ui->cobDBMS_0->currentData().toInt();
    f.targetUser = ui->Txtuid_1->text();
    f.targetPassword = ui->TxtPassword_1->text();
    f.targetPasswordTag = Tag(ui->TxtPassword_1);
    f.targetServer = ui->Cobdbserver_1->currentText();
    f.targetDBMS = ui->cobDBMS_1->currentText();
    f.acctNumber = ui->txtAcctNum->text();
    f.acctName = ui->TxtAccName->text();
    f.dbDir = ui->txtDBDir->text();
    f.year = ui->TxtYear->text();
    f.period = ui->TxtPeriod->text();
    f.tranLog = ui->chkLog->isChecked() ? 1 : 0;
    f.ZTType = m_strZTType;
    return f;
}

// Selects the failure's page, focuses its field when it names one that can take the focus,
// and shows the message, unless it was told already (an empty message).
void frmTransactWizard::ShowFieldFailure(const TransactRules::FieldFailure& failure)
{
    if (failure.page >= 0)
        SelectPage(Page(failure.page));
    if (auto* field = failure.field.isEmpty() ? nullptr : m_body->findChild<QWidget*>(failure.field);
        field && field->isEnabled())
        field->setFocus();
    if (failure.message.isEmpty())
        return;
    if (failure.translated)
        Publics::ShowMsgBox(failure.message, vb::mb::Exclamation);
    else
        Publics::ShowWarning(failure.message);
}

bool frmTransactWizard::ValidateTarget()
{
    try {
        if (const auto failure = TransactRules::CheckTargetFields(ReadFields(), m_lPeriodConst)) {
            ShowFieldFailure(*failure);
            return false;
        }
        return true;
    } catch (const vb::Error& error) {
        // The account-set manager could not be asked: the input cannot be taken as valid.
        Publics::ShowMsgBox(error.description(), vb::mb::Exclamation);
        return false;
    }
}

bool frmTransactWizard::ValidateInput()
{
    if (const auto failure = TransactRules::CheckSourceFields(ReadFields())) {
        ShowFieldFailure(*failure);
        return false;
    }
    return ValidateTarget();
}
