// The results window: loading, the grid and its grouping, repair and re-check under the
// progress window, the commands, keys and viewers.
#include "check/frmCheckResult.h"

#include "ui_frmCheckResult.h"

#include <QKeyEvent>

frmCheckResult::frmCheckResult(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::frmCheckResult>())
{
    ui->setupUi(this);
}

frmCheckResult::~frmCheckResult() = default;

void frmCheckResult::InitSpread()
{
}

void frmCheckResult::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
}

void frmCheckResult::keyPressEvent(QKeyEvent* e)
{
    QDialog::keyPressEvent(e);
}

void frmCheckResult::keyReleaseEvent(QKeyEvent* e)
{
    QDialog::keyReleaseEvent(e);
}

void frmCheckResult::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
}
