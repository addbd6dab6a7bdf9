-- SettleProfile_t.sql: prepares the bill-settlement configuration of a new account set.
--
-- Runs on the new set just before its old bills are settled. Settlement drops t_billsettle
-- and t_billdepend when it is done, so a set carried forward before has neither: they are
-- made again here. Each standard bill type and dependency is added only where the set has
-- no row of its own for it, so a configuration the customer adjusted stays as it is.
--
-- Bill types: 71 purchase order, 1007105 subcontract order, 72 receiving notice, 73 return
-- notice, 711 quality inspection, 1 purchase receipt, 21 sales delivery, 81 sales order, and
-- the invoices 75 and 76 (purchase) and 80 and 86 (sales).
-- The purchase chain is a diamond: a receipt (1) comes from a notice (72) and an inspection
-- (711), and both of those come from an order (71). A receipt may also come straight from an
-- order, through the same source column as from a notice.
-- Subcontract orders belong to subcontracting, which carries them itself (FIsSettle 0); the
-- notices that refer to them still clear and test their links. Invoices belong to
-- receivables and payables and are never settled; the receipts and deliveries they invoice
-- stay while an invoice of the new year refers to them.

if not exists (select 1 from sysobjects where xtype = 'U' and name = 't_billsettle')
create table t_billsettle (
    fbilltype   int          not null primary key,
    FName       nvarchar(80) null,
    FIsSettle   int          not null default 1,
    FTypeField  varchar(50)  null,
    FHeadTable  varchar(50)  not null,
    FBodyTable  varchar(50)  null,
    FHeadKey    varchar(50)  not null,
    FBodyKey    varchar(50)  null,
    FCondition  varchar(255) null,
    FDateField  varchar(50)  not null,
    FDateType   int          not null default 0
)
go

if not exists (select 1 from sysobjects where xtype = 'U' and name = 't_billdepend')
create table t_billdepend (
    FBillType         int          not null,
    FDirection        int          not null,
    FDependType       int          not null,
    FLinkPosition     int          not null,
    FLinkTypeField    varchar(50)  null,
    FLinkInterIdField varchar(50)  not null,
    FClearField       varchar(255) null
)
go

if not exists (select 1 from sysobjects where xtype = 'U' and name = 'T_BillExternalCondition')
create table T_BillExternalCondition (
    FBillType  int          not null,
    FLinkTable varchar(50)  not null,
    FLinkField varchar(50)  not null,
    FCondition varchar(255) not null
)
go

-- Bill types. FDateType 0 compares FDateField with the first day of the new period,
-- 1 compares it with the new period written "yyyy-mm".
if not exists (select 1 from t_billsettle where fbilltype = 71)
insert into t_billsettle values (71, '采购订单', 1, '', 'POOrder', 'POOrderEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 1007105)
insert into t_billsettle values (1007105, '委外订单', 0, '', 'ICSubContract', 'ICSubContractEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 72)
insert into t_billsettle values (72, '收料通知单', 1, 'FTranType', 'POInStock', 'POInStockEntry', 'FInterID', 'FInterID', 'a.FCheckStatus=1', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 73)
insert into t_billsettle values (73, '退料通知单', 1, 'FTranType', 'POInStock', 'POInStockEntry', 'FInterID', 'FInterID', 'a.FCheckStatus=1', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 711)
insert into t_billsettle values (711, '质检单', 1, '', 'QMInspect', '', 'FInterID', '', '', 'FYearPeriod', 1)
if not exists (select 1 from t_billsettle where fbilltype = 1)
insert into t_billsettle values (1, '外购入库单', 1, 'FTranType', 'ICStockBill', 'ICStockBillEntry', 'FInterID', 'FInterID', 'a.FCheckStatus=1', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 21)
insert into t_billsettle values (21, '销售出库单', 1, 'FTranType', 'ICStockBill', 'ICStockBillEntry', 'FInterID', 'FInterID', 'a.FCheckStatus=1', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 81)
insert into t_billsettle values (81, '销售订单', 1, '', 'SEOrder', 'SEOrderEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 75)
insert into t_billsettle values (75, '采购专用发票', 1, 'FTranType', 'ICPurchase', 'ICPurchaseEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 76)
insert into t_billsettle values (76, '采购普通发票', 1, 'FTranType', 'ICPurchase', 'ICPurchaseEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 80)
insert into t_billsettle values (80, '销售专用发票', 1, 'FTranType', 'ICSale', 'ICSaleEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
if not exists (select 1 from t_billsettle where fbilltype = 86)
insert into t_billsettle values (86, '销售普通发票', 1, 'FTranType', 'ICSale', 'ICSaleEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
go

-- Dependencies. FDirection 0: this type refers to FDependType, which is settled first and
-- whose removed bills' links are cleared. FDirection 1: FDependType refers to this type,
-- whose bills stay while a later referring bill exists. FLinkPosition 1 head, 2 lines.
if not exists (select 1 from t_billdepend where FBillType = 72 and FDependType = 71 and FDirection = 0)
insert into t_billdepend values (72, 0, 71, 2, 'FOrderType', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 72 and FDependType = 1007105 and FDirection = 0)
insert into t_billdepend values (72, 0, 1007105, 2, 'FOrderType', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 73 and FDependType = 71 and FDirection = 0)
insert into t_billdepend values (73, 0, 71, 2, '', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 711 and FDependType = 71 and FDirection = 0)
insert into t_billdepend values (711, 0, 71, 1, '', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 1 and FDependType = 72 and FDirection = 0)
insert into t_billdepend values (1, 0, 72, 2, 'FSourceTranType', 'FSourceInterID', 'FSourceEntryID=0,FSourceBillNo=''''')
if not exists (select 1 from t_billdepend where FBillType = 1 and FDependType = 711 and FDirection = 0)
insert into t_billdepend values (1, 0, 711, 1, '', 'FInspectInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 1 and FDependType = 71 and FDirection = 0)
insert into t_billdepend values (1, 0, 71, 2, 'FSourceTranType', 'FSourceInterID', 'FSourceEntryID=0,FSourceBillNo=''''')
if not exists (select 1 from t_billdepend where FBillType = 21 and FDependType = 81 and FDirection = 0)
insert into t_billdepend values (21, 0, 81, 2, '', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 71 and FDependType = 72 and FDirection = 1)
insert into t_billdepend values (71, 1, 72, 2, 'FOrderType', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 81 and FDependType = 21 and FDirection = 1)
insert into t_billdepend values (81, 1, 21, 2, '', 'FOrderInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 75 and FDependType = 1 and FDirection = 0)
insert into t_billdepend values (75, 0, 1, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 76 and FDependType = 1 and FDirection = 0)
insert into t_billdepend values (76, 0, 1, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 80 and FDependType = 21 and FDirection = 0)
insert into t_billdepend values (80, 0, 21, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 86 and FDependType = 21 and FDirection = 0)
insert into t_billdepend values (86, 0, 21, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 1 and FDependType = 75 and FDirection = 1)
insert into t_billdepend values (1, 1, 75, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 1 and FDependType = 76 and FDirection = 1)
insert into t_billdepend values (1, 1, 76, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 21 and FDependType = 80 and FDirection = 1)
insert into t_billdepend values (21, 1, 80, 2, 'FSourceTranType', 'FSourceInterID', '')
if not exists (select 1 from t_billdepend where FBillType = 21 and FDependType = 86 and FDirection = 1)
insert into t_billdepend values (21, 1, 86, 2, 'FSourceTranType', 'FSourceInterID', '')
go

-- A purchase order is settled only once it was closed before the new period.
if not exists (select 1 from T_BillExternalCondition where FBillType = 71 and FLinkTable = 't_BillClose')
insert into T_BillExternalCondition values (71, 't_BillClose', 'FInterID', 'FBillType=71 and FCloseYear*100+FClosePeriod<@Year*100+@Period')
go
