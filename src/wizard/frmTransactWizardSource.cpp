// The wizard's source page: choosing the account set to carry, its version check, the
// summary text and the periods of its subsystems.
#include "wizard/frmTransactWizard.h"

#include "ui_frmTransactWizard.h"

void frmTransactWizard::cmdSelDB_Click() {}
bool frmTransactWizard::CheckIsCurrentVersion(const QString&) { return false; }
QString frmTransactWizard::GetDatabaseVerrion(const QString&) { return {}; }
void frmTransactWizard::ShowPreReport(KeyDict&) {}
void frmTransactWizard::GetSubsystemPeriods(KeyDict&) {}
