// The wizard's target page.
#include "wizard/frmTransactWizard.h"

#include "ui_frmTransactWizard.h"

bool frmTransactWizard::AcceptNameKey(const QString&, QChar, qint32) const { return true; }
void frmTransactWizard::cmdSelDir_Click() {}
bool frmTransactWizard::ValidateInput() { return false; }
bool frmTransactWizard::ValidateTarget() { return false; }
