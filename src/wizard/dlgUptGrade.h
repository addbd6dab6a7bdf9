// The upgrade-or-carry dialog: before an upgrade or a carry-forward of one account set it
// lets the user choose between the two, runs the suite's database check (DbProbe.CheckDB)
// on the set, and tells its caller whether it may go on.
#pragma once

#include "runtime/KeyDict.h"
#include "suite/DbProbe.h"

#include <QDialog>
#include <memory>

namespace Ui {
class dlgUptGrade;
}

class dlgUptGrade : public QDialog
{
    Q_OBJECT

public:
    explicit dlgUptGrade(QWidget* parent = nullptr);
    ~dlgUptGrade() override;

    // True after a successful check or Skip; False after Exit or any other close.
    bool m_bSuccess = false;

    // Keeps the dictionary (bUpGrade, DbName, AcctName read; CheckType, bCheckGoOn
    // written), shows the dialog modally and gives m_bSuccess. The check component may hand
    // back another dictionary; it then replaces the caller's.
    bool ShowForm(std::shared_ptr<KeyDict>& DctDbCheck);

    // The check component's reports: kind 1 a progress line in lblInfo, kind 2 an error
    // text in the notation dialog, kind 0 the text in a text window; other kinds nothing.
    void ShowCheckInfo(const QString& text, int kind);

private:
    void btnCheck_Click();
    void btnExit_Click();
    void btnSkip_Click();
    void Form_Load();
    void Form_Unload();
    void optTurnNew_Click();
    void optUptGrade_Click();
    void SetCaptions();

    std::unique_ptr<Ui::dlgUptGrade> ui;
    std::shared_ptr<KeyDict> m_DctDbCheck;
    std::shared_ptr<suite::ICheckDB> m_CheckDB;
};
