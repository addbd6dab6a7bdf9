// clsUpgradeCheck: the pre-upgrade data check of one account set. The check is driven by
// tables of the account set: a catalogue of check items (t_DBUpgradeCheck_t), their repair
// schemes (t_DBUpgradeScheme_t) and a report per version (t_DBUpgradeReport_t). The engine
// prepares the check data (InitDB), adds the report rows of new items (InitTemplate), runs
// every item (UpgradeCheck) into the report VctCheckRpt, and writes the report back
// (SaveRpt). Progress and results reach the caller through the signals, synchronously.
//
// Shared check types, all KeyDicts or ItemLists:
//   Dctpara      "sCnn", "CheckVer", optional "Ver" and "bInit", "bNotPass", "bHaveWarnning",
//                "ShowSqlModal"; handed by reference to every check and repair component.
//   VctCheckRpt  an ItemList of DctCheckItem in FIndex order.
//   DctCheckItem "FSuccess", "Rs" (an ado::RecordsetPtr, null for nothing), "FChkID",
//                "FEntryID", "FID", "FIndex", "FCaption", "FDescription", "FProcedureType",
//                "FProcedure", "FRptCaption", "FTitle", "FSchemeID", "FMustFix", "FRelation",
//                "FSysTem", "FScheme" (an ItemList of DctScheme).
//   DctScheme    "FSchemeID", "FID", "FName", "FDescription", "FProcedureType", "FProcedure",
//                "FIsDefault", "FCanPass".
#pragma once

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "vb/Error.h"

#include <QObject>
#include <memory>

Q_DECLARE_METATYPE(ado::RecordsetPtr)

// A check item's component ("COM"): created by its ProgID, it gives the offending rows of
// the account set named by Dctpara("sCnn"), or nothing. It may read and add keys of Dctpara.
class ICheckComponent : public com::Object
{
public:
    virtual ado::RecordsetPtr Check(KeyDict& Dctpara) = 0;
};

// A repair scheme's component: created by the ProgID in the scheme's procedure, it repairs
// the data of the account set named by Dctpara("sCnn"). It may read and change Dctpara.
class IRepairComponent : public com::Object
{
public:
    virtual void Repair(KeyDict& Dctpara) = 0;
};

// The rows of a DctCheckItem's "Rs"; null when the item holds none.
ado::RecordsetPtr CheckRows(const KeyDict& item);

class clsUpgradeCheck : public QObject
{
    Q_OBJECT
public:
    explicit clsUpgradeCheck(QObject* parent = nullptr);

    std::shared_ptr<ItemList> VctCheckRpt() const { return m_report; }
    void setVctCheckRpt(std::shared_ptr<ItemList> report) { m_report = std::move(report); }

    // Runs the check-data scripts of DBCheckLst.Lst on the account set and records the
    // version in Dctpara("CheckVer"). Failed batches only add their text to sMsg.
    bool InitDB(KeyDict& Dctpara, QString& sMsg);
    // Adds a not-passed report row for every catalogue item the version has none for.
    bool InitTemplate(KeyDict& Dctpara, QString& sMsg);
    // Runs strSql without a time-out; sErr gets the failure's description.
    bool ExecSpecialSql(const QString& strSql, const ado::ConnectionPtr& oCn, QString& sErr);
    // Checks the items of the version and builds VctCheckRpt; sets Dctpara's "bNotPass"
    // and "bHaveWarnning". bCheckSuccess also runs items that passed before;
    // bResetSuccessFlag first marks every report row of the version as not passed.
    bool UpgradeCheck(KeyDict& Dctpara, QString& sMsg, bool bCheckSuccess = false, bool bResetSuccessFlag = false);
    // Writes each item's FSuccess and FSchemeID to its report row.
    bool SaveRpt(const KeyDict& Dctpara);

Q_SIGNALS:
    void SetCheckMsg(const QString& sMsg);
    void SetProcBar(int Value);
    void SetProcBarMax(int Value);
    void SetCheckResult(bool bPass, bool bHaveWarnning);

private:
    static void ShowFailure(const QString& templateText, const vb::Error& error);
    void ExecuteSqlFile(const QString& sFile, const QString& sCnn, QString& sErr);
    ado::RecordsetPtr RunCheckProcedure(const ado::ConnectionPtr& conn, const QString& sProcType, const QString& sProc,
                                        KeyDict& Dctpara, QString& sErrMsg);

    std::shared_ptr<ItemList> m_report;
};
