// CBillSettle: the host's registered class, here its bill settlement. SettleBills removes
// from an account set the business documents ("bills") dated before the new year's cut-off
// that no later bill refers to, with their lines, after clearing links to bills already
// removed. Which tables hold which bill type and how bills refer to each other is read from
// the set's configuration tables (t_billsettle, t_billdepend, T_BillExternalCondition); every
// type is settled by one batch of Transact-SQL built here, after the types it refers to.
//
// The records are the runtime library's KeyDict and ItemList, as the rest of the engine
// hands them around: DctSettleInfo holds BillsInfo (bill-type text -> DctBillInfo), Tables
// (head tables whose triggers are off), SettleDate (the set's "Ambervale" profile rows) and
// ARAPUsed (whether receivables or payables finished their initialisation).
//
// ARAPUsed: when receivables or payables are in use, an invoice (types 75, 76, 80, 86) is
// done only once hooked and checked, or cancelled; LoadBillsInfo writes that test into the
// invoices' Condition. Invoices are never settled by this class, and a dependency's
// Condition enters no statement, so the test stays in the records for whoever reads them.
//
// The steps are static members: they keep no state between calls, and the tests compare
// the statements they build. The host reaches only SettleBills.
#pragma once

#include "ado/Connection.h"
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"

#include <QString>
#include <memory>

class CBillSettle
{
public:
    // Hexadecimal 80040064 and 80040065.
    static constexpr qint32 ErrCycle = -2147221404;
    static constexpr qint32 ErrNoSettlePeriod = -2147221403;

    // Settles the bills of the account set the connection string names. Raises the first
    // error; what ran before it stays done.
    void SettleBills(const QString& sConnection);

    // The set's "Ambervale" profile values by key; 80040065 when the set has none.
    static std::shared_ptr<KeyDict> LoadSettleDate(const ado::ConnectionPtr& connection);
    // True when receivables or payables finished their initialisation.
    static bool LoadARAPUsed(const ado::ConnectionPtr& connection);
    // BillsInfo: one DctBillInfo per configured bill type, in the order read.
    static std::shared_ptr<KeyDict> LoadBillsInfo(const ado::ConnectionPtr& connection, KeyDict& DctSettleInfo);
    // Raises, before anything changes, when a type that will be settled depends on a type
    // the configuration lacks: its statements need that type's tables.
    static void CheckDependTypes(const KeyDict& BillsInfo);
    // Settles one bill type after the types it refers to; raises on failure.
    static void DeleteBill(const ado::ConnectionPtr& connection, qint32 billType, KeyDict& DctSettleInfo,
                           KeyDict& DctVisitedTypes);

    // Statement builders.
    static std::shared_ptr<ItemList> GetClearLinkSqls(qint32 billType, const KeyDict& BillsInfo);
    static QString GetDeleteBillSql(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate);
    static std::shared_ptr<ItemList> GetDownLinkConditions(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate);
    static QString GetDeleteOrphanBodySql(qint32 billType, const KeyDict& DctBillInfo);
    static QString GetDisableTriggerSql(const QString& table);
    static std::shared_ptr<ItemList> GetEnableTriggerSqls(const KeyDict& Tables);
    // The clear-link statements of a type followed by its delete statement.
    static std::shared_ptr<ItemList> GetBillSettleSqls(qint32 billType, const KeyDict& BillsInfo, const KeyDict& SettleDate);

    // Runs the items as one batch, each after a line break; an empty list runs nothing.
    static void ExecuteSqls(const ado::ConnectionPtr& connection, const ItemList& sqls);
    // Drops T_BillSettle and T_BillDepend where they exist.
    static void DropSettleTables(const ado::ConnectionPtr& connection);
};
