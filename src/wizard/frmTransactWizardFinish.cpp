// Finish.
#include "wizard/frmTransactWizard.h"

#include "ui_frmTransactWizard.h"

void frmTransactWizard::cmdFinished_Click() {}
bool frmTransactWizard::UserLogin() { return false; }
