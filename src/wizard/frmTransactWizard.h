// The carry-forward wizard: the modal six-page window in which a user carries one account
// set into a new year. Pages: welcome (0), source (1), summary (2), data check (3), target
// (4) and result (5). The form is thin: each page's handlers live in a file of their own
// (frmTransactWizardSource.cpp, ...Check.cpp, ...Target.cpp, ...Finish.cpp), and the rules
// of the target checks, of Finish and the building of DctTransact live in TransactRules
// without any widget.
//
// There is one wizard per process, created on first use (DefaultInstance). Closing the
// window unloads it: its controls are rebuilt at the next load, while the wizard's own
// fields keep their values for the life of the process.
//
// Progress of the carry-forward and of the data check reaches the wizard the same way: as
// Qt signals (BaseTransact's result reporter and clsUpgradeCheck), connected to the slots
// below while the work runs.
#pragma once

#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "wizard/TransactRules.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class QWidget;
class clsUpgradeCheck;

namespace Ui {
class frmTransactWizard;
}

class frmTransactWizard : public QDialog
{
    Q_OBJECT

public:
    // The pages of the tab control StbItem.
    enum Page { WelcomePage = 0, SourcePage = 1, SummaryPage = 2, CheckPage = 3, TargetPage = 4, ResultPage = 5 };

    // The wizard of the process, created on first use.
    static frmTransactWizard& DefaultInstance();
    // Ends the wizard of the process (when the component unloads); the next
    // DefaultInstance creates a fresh one.
    static void ReleaseDefaultInstance();

    explicit frmTransactWizard(QWidget* parent = nullptr);
    ~frmTransactWizard() override;

    // Handed to the check engine by the data-check page.
    std::shared_ptr<ItemList> m_vctInfo;
    // The check engine of the last data check; null before the first.
    QPointer<clsUpgradeCheck> m_objUpgradeCheck;

    // Opens the window modally on the host's parsed argument text (Server, User, PWD,
    // DBName; DBMS and ZTType may be absent) and gives the result flag when it closes:
    // True only after a carry-forward succeeded and the window was not cancelled.
    bool ShowMe(KeyDict& params);
    // Opens the window modally without the host's arguments: it starts on the source page
    // with the first-load defaults.
    void ShowModal();

    // Shows Msg in the suite's notation dialog under the title; an empty Msg shows nothing.
    void ShowErrMsg(const QString& Msg, const QString& sTitle = QString());

    // The length of a text in the units the name fields are limited in: 1 for a character
    // below code 256, 2 for any other.
    static qint32 GetLength(const QString& text);

    // Checks the user of the source page's name and password boxes against the suite's
    // user manager; True when the user may go on. Every refusal is told in a message box.
    bool UserLogin();

    // Asks the suite's database check about the set of the connection string under the
    // hour-glass; when it finds a problem (or cannot tell), asks whether to carry the set
    // anyway. False only when the user answers No.
    bool CheckDBBeforeCarry(const QString& connectString);

    // The window's controls, while it is loaded (tests find them by object name).
    QWidget* Body() const { return m_body.get(); }

public Q_SLOTS:
    // A progress step of the carry-forward on the progress line; the text is shown as given
    // (the caller translates it), the value is 0 to 100. Pumps pending window messages once.
    void RefreshpbarTag(const QString& text, int value);
    // Adds a line to the result text of the last page.
    void AppendResultInfoMation(const QString& text);

    // Cancel, Escape and the close button; refused while a carry-forward runs.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shell (frmTransactWizard.cpp).
    void Load();
    void Unload();
    void Form_Load();
    void Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void LoadCaptions();
    void RefreshButtons();
    void SwitchHeaders();
    void InitialData();
    void InitBaseInfo(KeyDict& params);
    void ShowTagProgress(bool show);
    void SelectPage(Page page);
    Page CurrentPage() const;
    void StbItem_Click();
    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdHelp_Click();
    void cmdCancel_Click();
    bool RefusedWhileCarrying();
    static QString CarryingNotice();
    void BeginPageWork(Page page);
    void EndPageWork();
    bool FilterEvent(QObject* watched, QEvent* event);
    void ConnectHandlers();
    void SetBuddies();
    void NameUnlabelledControls();
    void SetResultText(const QString& text);
    void FollowYearField(const QString& year);
    void ShowYearPeriod(qint32 year, qint32 period);

    // Source page (frmTransactWizardSource.cpp).
    void cmdSelDB_Click();
    bool TakeSourceSet(const QString& acctName, const QString& dbName);
    QString SourceServerConnectString() const;
    bool CheckIsCurrentVersion(const QString& connectString);
    QString GetDatabaseVerrion(const QString& connectString);
    void ShowPreReport(KeyDict& DctAcctInfo);
    void GetSubsystemPeriods(KeyDict& DctAcctInfo);

    // Data-check page (frmTransactWizardCheck.cpp).
    void cmdCheck_Click();
    void ClearVerdict();
    bool DataCheck();
    void SaveSettleDateToSourceDatabase();
    void SaveCheckReport();
    void CmdShow_Click();
    void ConnectCheckEvents(clsUpgradeCheck* check);
    void m_objUpgradeCheck_SetCheckMsg(const QString& sMsg);
    void m_objUpgradeCheck_SetProcBar(int Value);
    void m_objUpgradeCheck_SetProcBarMax(int Value);
    void m_objUpgradeCheck_SetCheckResult(bool bPass, bool bHaveWarnning);

    // Target page (frmTransactWizardTarget.cpp).
    bool AcceptNameKey(const QString& text, QChar key, qint32 limit) const;
    TransactRules::WizardFields ReadFields() const;
    void ShowFieldFailure(const TransactRules::FieldFailure& failure);
    void cmdSelDir_Click();
    // The source checks (Finish only) and then the target checks; the first failure
    // selects its page, focuses its field and shows its message.
    bool ValidateInput();
    bool ValidateTarget();

    // Finish (frmTransactWizardFinish.cpp).
    void cmdFinished_Click();
    bool RunCarryForward(KeyDict& DctTransact);

    std::unique_ptr<Ui::frmTransactWizard> ui;
    std::unique_ptr<QWidget> m_body;

    // The wizard's own fields, kept while the window is unloaded.
    bool m_bResult = false;
    qint32 m_lPeriodConst = 0;
    QString m_strZTType;
    QString m_strSrcConnect;
    bool m_bBaseInfoLoaded = false;
    bool m_bChecked = false;
    bool m_bPassed = false;
    // The page whose work runs while the window keeps answering: the check page while a data
    // check runs, the result page while a carry-forward runs. The window is held on it.
    std::optional<Page> m_workingPage;
    bool m_bFinishBeforeWork = false;
    // The user was told that a running carry-forward cannot be cancelled; a carry-forward
    // succeeded since the window was loaded.
    bool m_bToldCarrying = false;
    bool m_bCarried = false;
    std::shared_ptr<KeyDict> m_dctCheckPara;
    std::shared_ptr<ItemList> m_vctCheckRpt;

    // The source set's subsystem periods, read when a source is chosen; Finish's rules.
    TransactRules::SourcePeriods m_periods;
};
