// The results window of the pre-upgrade data check. The opener hands it the check
// parameters and the report, shows it modally and reads the report back when it closes:
// the window writes each item's "FSuccess", "FSchemeID" and "Rs" in place as the user
// repairs items and checks them again.
//
// The grid shows one row per report item under collapsible header rows that group the
// items by their result; a row's combo offers the item's repair schemes. A repair of one
// row or of all rows runs inside the progress window; "TXT" schemes open their template in
// the SQL viewer for a repair by hand, which the re-check tool then checks again. The
// view buttons show the offending rows in the suite's displayer and a check's SQL in the
// SQL viewer; F7 shows a description or repair note in full. The rules of what a row
// shows and what a repair does are in CheckResultRules, testable without a window.
#pragma once

#include "check/CheckResultRules.h"
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "vb/Error.h"

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <vector>

class Bar;
class QLabel;

namespace Ui {
class frmCheckResult;
}

class frmCheckResult : public QDialog
{
    Q_OBJECT

public:
    explicit frmCheckResult(QWidget* parent = nullptr);
    ~frmCheckResult() override;

    // The check parameters: "sCnn" names the account set; the viewers get "ShowSqlModal".
    std::shared_ptr<KeyDict> Dctpara() const { return m_Dctpara; }
    void setDctpara(std::shared_ptr<KeyDict> dctpara) { m_Dctpara = std::move(dctpara); }

    // The report, set before the window is shown and read back after it closed.
    std::shared_ptr<ItemList> VctCheckRpt() const { return m_VctCheckRpt; }
    void setVctCheckRpt(std::shared_ptr<ItemList> report) { m_VctCheckRpt = std::move(report); }

    // Builds the grid's rows from the report (without grouping them).
    void InitSpread();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grid's columns.
    enum Column {
        ColGroup = 1,
        ColLevel = 2,
        ColSystem = 3,
        ColCaption = 4,
        ColDescription = 5,
        ColResult = 6,
        ColView = 7,
        ColScheme = 8,
        ColNote = 9,
        ColRepair = 10,
        ColSpacer = 11,
        ColLogic = 12,
        ColPosition = 13,
        ColumnCount = 13,
    };
    // A row as a repair of all rows takes it at its start: the item and its chosen scheme.
    struct RowToRepair
    {
        qint32 position;
        QString entry;
    };
    class BusyGuard;

    // Loading, captions and layout.
    void Load();
    void Form_Load();
    void BuildToolbar();
    void LoadCaptions();
    void SwitchOffHelp();
    void Form_Resize();
    void FitNoteColumns();

    // The grid: rows built from the report, grouped by their result under collapsible
    // header rows.
    QPixmap LevelPictureOf(CheckResultRules::ResultLevel level) const;
    QString GetRepairNote(int row, bool bFull);
    void GroupRows(int col, bool bInsertCol);
    void SetSortHeaderBold(int col);
    void SortByColumn(int col);
    void InsertGroupRow(int row, const QString& text);
    void SetPictureCell(int row, int col);
    void ShowGroupToggle(int row, bool collapsed);
    void ToggleGroup(int row);
    void RefreshGrid(bool bRecheck);
    bool IsGroupRow(int row) const;
    int RowOfItem(qint32 position) const;

    // Repair and re-check.
    void StartRepair(int row);
    void m_ProgBar_Active();
    std::vector<RowToRepair> RowsToRepair() const;
    bool RepairRow(int row, bool bSingle);
    bool RepairItem(int row, qint32 position, const QString& entry, bool bSingle);
    void ShowOutcome(int row, KeyDict& item, const CheckResultRules::RepairOutcome& outcome);
    void ShowStillFailing();
    void ShowRepairTemplate(const QString& path);
    void RecheckAll();
    void RecheckRelated(int FChkID);
    void AskRepairBeforeExit();

    // Commands, keys and viewers.
    void ABar_ToolClick(const QString& key);
    void HandToolbarKey(QKeyEvent* e, bool down);
    void Spread_Click(int col, int row);
    void Spread_ButtonClicked(int col, int row);
    void Spread_KeyDown(int keyCode, int shift);
    void ViewCheckResult(int row);
    void ViewCheckLogic(int row);
    void ShowError(const char16_t* templateText, const vb::Error& error);

    std::unique_ptr<Ui::frmCheckResult> ui;
    QLabel* m_statusPanel = nullptr;
    std::shared_ptr<KeyDict> m_Dctpara;
    std::shared_ptr<ItemList> m_VctCheckRpt;
    // The row a repair was started for; 0 for all rows.
    int m_targetRow = 0;
    // Set while a viewer action runs, so that a second click is ignored.
    bool m_busy = false;
    std::unique_ptr<Bar> m_ProgBar;
    bool m_loaded = false;
};
