// The wizard's data-check page.
#include "wizard/frmTransactWizard.h"

#include "check/clsUpgradeCheck.h"
#include "ui_frmTransactWizard.h"

void frmTransactWizard::cmdCheck_Click() {}
bool frmTransactWizard::DataCheck() { return false; }
void frmTransactWizard::SaveSettleDateToSourceDatabase() {}
void frmTransactWizard::SaveCheckReport() {}
void frmTransactWizard::CmdShow_Click() {}
void frmTransactWizard::ConnectCheckEvents(clsUpgradeCheck*) {}
void frmTransactWizard::m_objUpgradeCheck_SetCheckMsg(const QString&) {}
void frmTransactWizard::m_objUpgradeCheck_SetProcBar(int) {}
void frmTransactWizard::m_objUpgradeCheck_SetProcBarMax(int) {}
void frmTransactWizard::m_objUpgradeCheck_SetCheckResult(bool, bool) {}
void frmTransactWizard::ShowErrMsg(const QString&, const QString&) {}
