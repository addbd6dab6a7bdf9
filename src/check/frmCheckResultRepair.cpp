// The results window's repair and re-check. A repair of one row or of all rows runs inside
// the progress window's activation (Bar): the job applies each row's chosen scheme, checks
// the item again at once, writes the outcome into the row and the report item, and checks
// the items its relation list names. The re-check tool checks again the items that were
// repaired by hand; the exit question offers a repair of all rows before leaving.
#include "check/frmCheckResult.h"

#include "check/CheckResultRules.h"
#include "check/frmDisplaySQL.h"
#include "shared/Bar.h"
#include "shared/EventGuard.h"
#include "shared/Publics.h"
#include "shared/PumpedWork.h"
#include "shared/WaitCursor.h"
#include "shared/mdlLanguage.h"
#include "ui/CodeEditor.h"
#include "ui/Grid.h"
#include "ui/MsgBox.h"
#include "ui_frmCheckResult.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

using namespace Qt::StringLiterals;
using namespace CheckResultRules;
using PumpedWork::RunWhilePumping;
using ui::CellKind;
using ui::GridBlock;

namespace {

QString Text(const vb::Variant& value)
{
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

ado::ConnectionPtr OpenCheckedSet(const KeyDict& Dctpara)
{
    return Publics::getConnection(vb::CStr(Dctpara.Item(u"sCnn"_s)));
}

// SQL on the account set may run long on a large set: the windows keep painting and the
// progress window animating meanwhile. Components run as they are, on this thread.
bool Recheck(const ado::ConnectionPtr& conn, KeyDict& item, KeyDict& Dctpara)
{
    if (HasSqlCheck(item))
        return RunWhilePumping([&] { return RecheckItem(conn, item, Dctpara); });
    return RecheckItem(conn, item, Dctpara);
}

void Repair(const ado::ConnectionPtr& conn, const ChosenScheme& scheme, KeyDict& Dctpara)
{
    if (scheme.IsProcedure())
        RunWhilePumping([&] { RunRepair(conn, scheme, Dctpara); });
    else
        RunRepair(conn, scheme, Dctpara);
}

} // namespace

void frmCheckResult::StartRepair(int row)
{
    m_targetRow = row;
    try {
        m_ProgBar = std::make_unique<Bar>();
        connect(m_ProgBar.get(), &Bar::Active, this, Publics::Handler(this, &frmCheckResult::m_ProgBar_Active));
        m_ProgBar->Show();
        m_ProgBar.reset();
        if (row == 0)
            RefreshGrid(false);
    } catch (const vb::Error& error) {
        // What the job itself does not report (a rebuild of the grid after the repair of all
        // rows) is told the same way, and the window stays usable.
        m_ProgBar.reset();
        ShowError(u"修复数据出错,错误原因:%1", error);
    }
}

void frmCheckResult::m_ProgBar_Active()
{
    m_ProgBar->SetMsg(mdlLanguage::GetLangText(u"开始进行修复"_s));
    bool anyStillFailing = false;
    if (m_targetRow < 1) {
        // Every row is taken as it stood when the repair began: a related item's re-check
        // rebuilds and re-sorts the grid midway, which must neither skip a row that moved
        // up nor lose the scheme its row had chosen.
        for (const RowToRepair& target : RowsToRepair())
            if (!RepairItem(RowOfItem(target.position), target.position, target.entry, false))
                anyStillFailing = true;
    } else {
        RepairRow(m_targetRow, true);
    }
    m_ProgBar->Unload();
    if (anyStillFailing)
        ShowStillFailing();
}

std::vector<frmCheckResult::RowToRepair> frmCheckResult::RowsToRepair() const
{
    std::vector<RowToRepair> rows;
    const ui::Grid& spread = *ui->Spread;
    const int count = spread.MaxRows();
    for (int r = 1; r <= count; ++r)
        if (!IsGroupRow(r))
            rows.push_back({PositionOf(spread.Text(ColPosition, r)), spread.Text(ColScheme, r)});
    return rows;
}

bool frmCheckResult::IsGroupRow(int row) const
{
    return ui->Spread->CellKindAt(1, row) == CellKind::Picture;
}

int frmCheckResult::RowOfItem(qint32 position) const
{
    const ui::Grid& spread = *ui->Spread;
    for (int r = 1; r <= spread.MaxRows(); ++r)
        if (!IsGroupRow(r) && PositionOf(spread.Text(ColPosition, r)) == position)
            return r;
    return 0;
}

bool frmCheckResult::RepairRow(int row, bool bSingle)
{
    const ui::Grid& spread = *ui->Spread;
    return RepairItem(row, PositionOf(spread.Text(ColPosition, row)), spread.Text(ColScheme, row), bSingle);
}

bool frmCheckResult::RepairItem(int row, qint32 position, const QString& entry, bool bSingle)
{
    bool result = false;
    try {
        ado::ConnectionPtr conn = OpenCheckedSet(*m_Dctpara);
        result = true;
        bool stillFailing = false;
        if (position >= 1 && !entry.isEmpty()) {
            const auto item = m_VctCheckRpt->Object<KeyDict>(position);
            const QString caption = Text(item->Item(u"FCaption"_s));
            const QString repairing = mdlLanguage::FormatLangText(u"正在修复:%1"_s, caption);
            if (m_ProgBar)
                m_ProgBar->SetMsg(repairing);
            if (vb::CLng(item->Item(u"FSuccess"_s)) == 0) {
                const ChosenScheme scheme = ChosenScheme::FromEntry(entry);
                if (!scheme.HasAction()) {
                    ShowOutcome(row, *item, OutcomeWithoutAction(scheme.canPass));
                } else if (!scheme.IsTemplate()) {
                    if (m_ProgBar)
                        m_ProgBar->SetMsg(repairing);
                    Repair(conn, scheme, *m_Dctpara);
                    const RepairOutcome outcome = OutcomeOfRepair(Recheck(conn, *item, *m_Dctpara), scheme.canPass);
                    ShowOutcome(row, *item, outcome);
                    if (outcome.fails) {
                        result = false;
                        stillFailing = true;
                    }
                } else if (bSingle) {
                    if (m_ProgBar)
                        m_ProgBar->SetMsg(mdlLanguage::FormatLangText(u"正在打开修复模版:%1"_s, caption));
                    ShowRepairTemplate(TemplatePath(scheme.procedure, mdlLanguage::QueryCurrentLanguage()));
                }
                item->SetItem(u"FSchemeID"_s, scheme.schemeId);
                const QList<qint32> related = RelatedIds(item->Item(u"FRelation"_s));
                if (!related.isEmpty()) {
                    for (qint32 id : related)
                        RecheckRelated(id);
                    RefreshGrid(false);
                }
            }
        }
        conn->Close();
        if (stillFailing && bSingle)
            ShowStillFailing();
    } catch (const vb::Error& error) {
        ShowError(u"修复数据出错,错误原因:%1", error);
    }
    return result;
}

void frmCheckResult::ShowOutcome(int row, KeyDict& item, const RepairOutcome& outcome)
{
    if (outcome.passes)
        item.SetItem(u"FSuccess"_s, 1);
    if (row < 1)
        return;
    ui::Grid& spread = *ui->Spread;
    if (!outcome.text.isEmpty())
        spread.SetText(ColResult, row, mdlLanguage::GetLangText(outcome.text));
    if (outcome.lockButtons)
        for (int col : {ColRepair, ColView}) {
            spread.SetCellKind(GridBlock(col, row), CellKind::Edit);
            spread.SetLocked(GridBlock(col, row), true);
        }
}

void frmCheckResult::ShowStillFailing()
{
    Publics::ShowMsgBox(
        mdlLanguage::GetLangText(u"修复后仍存在非法数据，可能存在其他相关未修复检查点或无法自动修复全部非法数据。"_s) + u"\r\n"_s
            + mdlLanguage::GetLangText(u"请修复其他检查点或选择其他修复方案。"_s),
        vb::mb::Information);
}

void frmCheckResult::ShowRepairTemplate(const QString& path)
{
    frmDisplaySQL viewer(this);
    m_Dctpara->SetItem(u"ShowSqlModal"_s, true);
    viewer.setDctpara(m_Dctpara);
    const auto stream = winfs::FileSystemObject().OpenTextFile(path, winfs::ForReading, false, winfs::TristateFalse);
    const QString text = stream->ReadAll();
    stream->Close();
    viewer.SqlEdit()->SetText(text);
    viewer.exec();
}

void frmCheckResult::RecheckAll()
{
    WaitCursor hourGlass;
    try {
        ado::ConnectionPtr conn = OpenCheckedSet(*m_Dctpara);
        const ui::Grid& spread = *ui->Spread;
        const int count = spread.MaxRows();
        for (int r = 1; r <= count; ++r) {
            const qint32 position = PositionOf(spread.Text(ColPosition, r));
            const QString entry = spread.Text(ColScheme, r);
            if (IsGroupRow(r) || !IsRepairCandidate(*m_VctCheckRpt, position, entry))
                continue;
            const ChosenScheme scheme = ChosenScheme::FromEntry(entry);
            const auto item = m_VctCheckRpt->Object<KeyDict>(position);
            if (!IsHandRepair(*item, scheme))
                continue;
            Recheck(conn, *item, *m_Dctpara);
            item->SetItem(u"FSchemeID"_s, scheme.schemeId);
        }
        conn->Close();
    } catch (const vb::Error& error) {
        ShowError(u"修复数据出错,错误原因:%1", error);
    }
}

void frmCheckResult::RecheckRelated(int FChkID)
{
    for (const vb::Variant& value : *m_VctCheckRpt) {
        const auto item = ObjectAs<KeyDict>(value);
        if (vb::CLng(item->Item(u"FChkID"_s)) != FChkID)
            continue;
        // A related item that cannot be checked keeps what it had.
        try {
            ado::ConnectionPtr conn = OpenCheckedSet(*m_Dctpara);
            Recheck(conn, *item, *m_Dctpara);
            conn->Close();
        } catch (const vb::Error&) {
        }
        return;
    }
}

void frmCheckResult::AskRepairBeforeExit()
{
    try {
        const ui::Grid& spread = *ui->Spread;
        bool repairable = false;
        for (int r = 1; r <= spread.MaxRows() && !repairable; ++r) {
            const qint32 position = PositionOf(spread.Text(ColPosition, r));
            const QString entry = spread.Text(ColScheme, r);
            repairable = !IsGroupRow(r) && IsRepairCandidate(*m_VctCheckRpt, position, entry)
                         && AsksBeforeExit(ChosenScheme::FromEntry(entry));
        }
        if (repairable
            && Publics::ShowMsgBox(mdlLanguage::GetLangText(u"您未进行修复,是否按照所选修复方式进行修复?"_s),
                                   vb::mb::YesNo + vb::mb::Information)
                   == vb::result::Yes)
            StartRepair(0);
    } catch (const vb::Error& error) {
        ShowError(u"判断是否有检查点需要修复时出错,错误原因:%1", error);
    }
}
