-- AccountSet.sql: the tables, indexes and procedures of one account set.
--
-- Run once on a new, empty database. An account set holds one company's books: the system
-- profile that records where every module stands, the period calendar, the chart of accounts
-- with its detail items and currencies, vouchers and the balances they post to, the
-- subsystems' open periods, payroll, fixed assets, cash, receivables and payables, the
-- business documents ("bills") that year-end settlement clears, and the tables of the
-- pre-upgrade data check. Batches end at lines holding only "go".
--
-- Sign convention: every balance is debit minus credit; a credit balance is negative.

-- ---------------------------------------------------------------------------------------
-- System profile: one row per setting, keyed by category and key. Categories: Base
-- (version, account-set type), General (company), GL, IC (logistics), PA (payroll),
-- FA (fixed assets), CN (cash), Ambervale (carry-forward marks).
create table t_SystemProfile (
    FCategory    varchar(30)   not null,
    FKey         varchar(50)   not null,
    FValue       nvarchar(255) null,
    FDescription nvarchar(255) null,
    FLevel       varchar(10)   null default '0',
    FReadonly    int           not null default 0,
    primary key (FCategory, FKey)
)
go

-- The receivables and payables modules keep their settings apart (category ARP).
create table t_RP_SystemProfile (
    FCategory    varchar(30)   not null,
    FKey         varchar(50)   not null,
    FValue       nvarchar(255) null,
    FDescription nvarchar(255) null,
    primary key (FCategory, FKey)
)
go

-- Period calendar: every accounting period of every year the set has used.
create table t_Perioddate (
    FYear      int      not null,
    FPeriod    int      not null,
    FStartDate datetime not null,
    FEndDate   datetime not null,
    primary key (FYear, FPeriod)
)
go

-- Subsystems and their periods: one row per subsystem and period; Fcheckout 0 marks a
-- period still open. FSubSysID numbers the module (1 GL, 2 IC, 3 FA, 4 CN, 5 AR, 6 AP, 7 PA).
create table t_SubSys (
    FSubSysID int          not null,
    Fnumber   varchar(20)  not null,
    FName     nvarchar(80) not null,
    Fyear     int          not null,
    Fperiod   int          not null,
    Fcheckout int          not null default 0,
    Fused     int          not null default 1,
    primary key (Fnumber, Fyear, Fperiod)
)
go

-- Operation log of the set's users.
create table t_Log (
    FLogID       int identity(1,1) primary key,
    FDate        datetime      not null,
    FUserID      int           not null,
    FSubSys      varchar(20)   not null,
    FFunction    nvarchar(80)  not null,
    FDescription nvarchar(255) null,
    FMachine     varchar(80)   null
)
go

-- Users of the account set. FSID is the security identifier of a user who logs in with a
-- Windows domain account; it means nothing on another domain. FSafeMode is how the user's
-- password is checked (0 the stored FPassword, 1 a dynamic-password device, 2 an e-key);
-- FPassword is the stored password in its packed form.
create table t_User (
    FUserID      int           not null primary key,
    FName        nvarchar(80)  not null,
    FDescription nvarchar(255) null,
    FGroupID     int           not null default 0,
    FForbidden   int           not null default 0,
    FSID         varchar(100)  null,
    FSafeMode    int           not null default 0,
    FPassword    nvarchar(255) null
)
go

-- Currencies; FCurrencyID 1 is the base currency.
create table t_Currency (
    FCurrencyID  int           not null primary key,
    FNumber      varchar(10)   not null,
    FName        nvarchar(40)  not null,
    FScale       int           not null default 2,
    FExchangeRate decimal(18,6) not null default 1
)
go

-- Chart of accounts. FGroupID: 1 assets, 2 liabilities, 3 equity, 4 cost, 5 profit and
-- loss. FDC: 1 for a debit-side account, -1 for a credit-side one. FDetail marks accounts
-- kept by detail item, FQuantity those kept with quantities too.
create table t_Account (
    FAccountID int           not null primary key,
    FNumber    varchar(30)   not null,
    FName      nvarchar(80)  not null,
    FGroupID   int           not null,
    FDC        int           not null,
    FDetail    int           not null default 0,
    FQuantity  int           not null default 0,
    FCurrencyID int          not null default 1
)
go

-- Detail items (customers, suppliers, departments, stock items) that accounts and bills
-- refer to. FItemClassID: 1 customer, 2 department, 3 employee, 4 stock item, 8 supplier.
create table t_Item (
    FItemID      int          not null primary key,
    FItemClassID int          not null,
    FNumber      varchar(30)  not null,
    FName        nvarchar(80) not null
)
go

-- Vouchers and their entries: what the general ledger posts to the balances.
create table t_Voucher (
    FVoucherID int          not null primary key,
    FYear      int          not null,
    FPeriod    int          not null,
    FDate      datetime     not null,
    FNumber    int          not null,
    FExplanation nvarchar(255) null,
    FChecked   int          not null default 0,
    FPosted    int          not null default 0
)
go

create table t_VoucherEntry (
    FVoucherID  int            not null,
    FEntryID    int            not null,
    FAccountID  int            not null,
    FDetailID   int            not null default 0,
    FCurrencyID int            not null default 1,
    FDC         int            not null,
    FAmountFor  decimal(20,2)  not null default 0,
    FAmount     decimal(20,2)  not null default 0,
    FQuantity   decimal(20,4)  not null default 0,
    primary key (FVoucherID, FEntryID)
)
go

-- Ledger balances by year, period, account, detail item and currency. The "For" columns
-- are in the row's own currency, the others in the base currency.
create table t_Balance (
    FYear            int           not null,
    FPeriod          int           not null,
    FAccountID       int           not null,
    FDetailID        int           not null default 0,
    FCurrencyID      int           not null default 1,
    FBeginBalanceFor decimal(20,2) not null default 0,
    FDebitFor        decimal(20,2) not null default 0,
    FCreditFor       decimal(20,2) not null default 0,
    FYtdDebitFor     decimal(20,2) not null default 0,
    FYtdCreditFor    decimal(20,2) not null default 0,
    FEndBalanceFor   decimal(20,2) not null default 0,
    FBeginBalance    decimal(20,2) not null default 0,
    FDebit           decimal(20,2) not null default 0,
    FCredit          decimal(20,2) not null default 0,
    FYtdDebit        decimal(20,2) not null default 0,
    FYtdCredit       decimal(20,2) not null default 0,
    FEndBalance      decimal(20,2) not null default 0
)
go
create index ix_Balance_Period on t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
go

-- Quantity balances of the accounts kept with quantities.
create table t_QuantityBalance (
    FYear         int           not null,
    FPeriod       int           not null,
    FAccountID    int           not null,
    FDetailID     int           not null default 0,
    FCurrencyID   int           not null default 1,
    FBeginQty     decimal(20,4) not null default 0,
    FDebitQty     decimal(20,4) not null default 0,
    FCreditQty    decimal(20,4) not null default 0,
    FYtdDebitQty  decimal(20,4) not null default 0,
    FYtdCreditQty decimal(20,4) not null default 0,
    FEndQty       decimal(20,4) not null default 0
)
go
create index ix_QuantityBalance_Period on t_QuantityBalance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
go

-- Amounts of the profit-and-loss accounts per period and year to date.
create table t_ProfitAndLoss (
    FYear         int           not null,
    FPeriod       int           not null,
    FAccountID    int           not null,
    FDetailID     int           not null default 0,
    FCurrencyID   int           not null default 1,
    FAmountFor    decimal(20,2) not null default 0,
    FYtdAmountFor decimal(20,2) not null default 0,
    FAmount       decimal(20,2) not null default 0,
    FYtdAmount    decimal(20,2) not null default 0
)
go
create index ix_ProfitAndLoss_Period on t_ProfitAndLoss (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
go

-- ---------------------------------------------------------------------------------------
-- Payroll: one row per payroll group (FItemClassID) with the year, period and payment
-- number (FputNo) it stands at; and the funds' balances per employee.
create table t_PA_pama (
    FItemClassID int          not null primary key,
    FName        nvarchar(80) not null,
    Fyear        int          not null,
    Fperiod      int          not null,
    FputNo       int          not null default 1
)
go

create table t_PAFund_Balance (
    FItemID   int           not null,
    FFundType int           not null,
    FYear     int           not null,
    FPeriod   int           not null,
    FAmount   decimal(20,2) not null default 0,
    primary key (FItemID, FFundType, FYear, FPeriod)
)
go

-- ---------------------------------------------------------------------------------------
-- Fixed assets: the asset cards and their values per period. A period's depreciation is
-- done when every card in use has its row for that period.
create table t_FACard (
    FAssetID    int           not null primary key,
    FNumber     varchar(30)   not null,
    FName       nvarchar(80)  not null,
    FStartDate  datetime      not null,
    FOrgValue   decimal(20,2) not null,
    FLifePeriods int          not null,
    FDisposed   int           not null default 0
)
go

create table t_FABalance (
    FAssetID   int           not null,
    FYear      int           not null,
    FPeriod    int           not null,
    FOrgValue  decimal(20,2) not null,
    FDepr      decimal(20,2) not null default 0,
    FAccumDepr decimal(20,2) not null default 0,
    primary key (FAssetID, FYear, FPeriod)
)
go

-- Cash management: bank and cash accounts and their journal.
create table t_CN_Account (
    FCashAccountID int           not null primary key,
    FNumber        varchar(30)   not null,
    FName          nvarchar(80)  not null,
    FAccountID     int           not null,
    FCurrencyID    int           not null default 1
)
go

create table t_CN_Journal (
    FJournalID     int           not null primary key,
    FCashAccountID int           not null,
    FYear          int           not null,
    FPeriod        int           not null,
    FDate          datetime      not null,
    FDebit         decimal(20,2) not null default 0,
    FCredit        decimal(20,2) not null default 0,
    FExplanation   nvarchar(255) null
)
go

-- Receivables and payables: open items per contact. FRPType 1 receivable, 2 payable.
create table t_RP_Contact (
    FID           int           not null primary key,
    FRPType       int           not null,
    FCustomerID   int           not null,
    FDate         datetime      not null,
    FAmount       decimal(20,2) not null,
    FAmountSettled decimal(20,2) not null default 0
)
go

-- ---------------------------------------------------------------------------------------
-- Business documents. Each bill is a head row and its lines, keyed by FInterID; lines
-- refer to the bill they came from (FOrderInterID/FOrderType for orders, FSource... for
-- any other source).

-- Purchase orders (bill type 71).
create table POOrder (
    FInterID     int          not null primary key,
    FBillNo      varchar(50)  not null,
    FDate        datetime     not null,
    FSupplyID    int          not null default 0,
    FStatus      int          not null default 0,
    FCheckStatus int          not null default 0,
    FCancellation int         not null default 0
)
go
create table POOrderEntry (
    FInterID int           not null,
    FEntryID int           not null,
    FItemID  int           not null,
    FQty     decimal(20,4) not null default 0,
    FPrice   decimal(20,4) not null default 0,
    FAmount  decimal(20,2) not null default 0,
    primary key (FInterID, FEntryID)
)
go

-- Subcontract orders (bill type 1007105).
create table ICSubContract (
    FInterID     int          not null primary key,
    FBillNo      varchar(50)  not null,
    FDate        datetime     not null,
    FSupplyID    int          not null default 0,
    FCheckStatus int          not null default 0
)
go
create table ICSubContractEntry (
    FInterID int           not null,
    FEntryID int           not null,
    FItemID  int           not null,
    FQty     decimal(20,4) not null default 0,
    FAmount  decimal(20,2) not null default 0,
    primary key (FInterID, FEntryID)
)
go

-- Receiving notices (72) and return notices (73) share one head table.
create table POInStock (
    FInterID     int          not null primary key,
    FBillNo      varchar(50)  not null,
    FTranType    int          not null,
    FDate        datetime     not null,
    FSupplyID    int          not null default 0,
    FCheckStatus int          not null default 0
)
go
create table POInStockEntry (
    FInterID        int           not null,
    FEntryID        int           not null,
    FItemID         int           not null,
    FQty            decimal(20,4) not null default 0,
    FOrderInterID   int           not null default 0,
    FOrderType      int           not null default 0,
    FOrderBillNo    varchar(50)   not null default '',
    FOrderEntryID   int           not null default 0,
    FSourceTranType int           not null default 0,
    FSourceInterID  int           not null default 0,
    FSourceEntryID  int           not null default 0,
    FSourceBillNo   varchar(50)   not null default '',
    primary key (FInterID, FEntryID)
)
go
create index ix_POInStockEntry_Order on POInStockEntry (FOrderInterID)
go

-- Quality inspections (711): head only, kept by accounting period ("yyyy-mm").
create table QMInspect (
    FInterID      int          not null primary key,
    FBillNo       varchar(50)  not null,
    FYearPeriod   varchar(7)   not null,
    FOrderInterID int          not null default 0,
    FResult       int          not null default 1
)
go

-- Stock bills: purchase receipts (1) and sales deliveries (21) share one head table.
create table ICStockBill (
    FInterID        int          not null primary key,
    FBillNo         varchar(50)  not null,
    FTranType       int          not null,
    FDate           datetime     not null,
    FInspectInterID int          not null default 0,
    FCheckStatus    int          not null default 0
)
go
create table ICStockBillEntry (
    FInterID        int           not null,
    FEntryID        int           not null,
    FItemID         int           not null,
    FQty            decimal(20,4) not null default 0,
    FAmount         decimal(20,2) not null default 0,
    FOrderInterID   int           not null default 0,
    FSourceTranType int           not null default 0,
    FSourceInterID  int           not null default 0,
    FSourceEntryID  int           not null default 0,
    FSourceBillNo   varchar(50)   not null default '',
    primary key (FInterID, FEntryID)
)
go
create index ix_ICStockBillEntry_Source on ICStockBillEntry (FSourceInterID)
go
create index ix_ICStockBillEntry_Order on ICStockBillEntry (FOrderInterID)
go

-- Sales orders (81).
create table SEOrder (
    FInterID     int          not null primary key,
    FBillNo      varchar(50)  not null,
    FDate        datetime     not null,
    FCustID      int          not null default 0,
    FCheckStatus int          not null default 0
)
go
create table SEOrderEntry (
    FInterID int           not null,
    FEntryID int           not null,
    FItemID  int           not null,
    FQty     decimal(20,4) not null default 0,
    FAmount  decimal(20,2) not null default 0,
    primary key (FInterID, FEntryID)
)
go

-- Purchase invoices: VAT invoices (75) and ordinary invoices (76) share one head table. Their
-- lines refer to the receipts they invoice (FSource...) and to the order behind them.
-- Payables hooks an invoice to its payments (FHookStatus 2).
create table ICPurchase (
    FInterID      int          not null primary key,
    FBillNo       varchar(50)  not null,
    FTranType     int          not null,
    FDate         datetime     not null,
    FSupplyID     int          not null default 0,
    FCheckStatus  int          not null default 0,
    FHookStatus   int          not null default 0,
    FCancellation int          not null default 0
)
go
create table ICPurchaseEntry (
    FInterID        int           not null,
    FEntryID        int           not null,
    FItemID         int           not null,
    FQty            decimal(20,4) not null default 0,
    FAmount         decimal(20,2) not null default 0,
    FOrderInterID   int           not null default 0,
    FOrderType      int           not null default 0,
    FOrderBillNo    varchar(50)   not null default '',
    FOrderEntryID   int           not null default 0,
    FSourceTranType int           not null default 0,
    FSourceInterID  int           not null default 0,
    FSourceEntryID  int           not null default 0,
    FSourceBillNo   varchar(50)   not null default '',
    primary key (FInterID, FEntryID)
)
go
create index ix_ICPurchaseEntry_Source on ICPurchaseEntry (FSourceInterID)
go

-- Sales invoices: VAT invoices (80) and ordinary invoices (86) share one head table; their
-- lines refer to the deliveries they invoice. Receivables hooks them to receipts of payment.
create table ICSale (
    FInterID      int          not null primary key,
    FBillNo       varchar(50)  not null,
    FTranType     int          not null,
    FDate         datetime     not null,
    FCustID       int          not null default 0,
    FCheckStatus  int          not null default 0,
    FHookStatus   int          not null default 0,
    FCancellation int          not null default 0
)
go
create table ICSaleEntry (
    FInterID        int           not null,
    FEntryID        int           not null,
    FItemID         int           not null,
    FQty            decimal(20,4) not null default 0,
    FAmount         decimal(20,2) not null default 0,
    FOrderInterID   int           not null default 0,
    FSourceTranType int           not null default 0,
    FSourceInterID  int           not null default 0,
    FSourceEntryID  int           not null default 0,
    FSourceBillNo   varchar(50)   not null default '',
    primary key (FInterID, FEntryID)
)
go
create index ix_ICSaleEntry_Source on ICSaleEntry (FSourceInterID)
go

-- When a bill was closed: an order may be settled only once it was closed before the
-- cut-off (see T_BillExternalCondition).
create table t_BillClose (
    FBillType    int not null,
    FInterID     int not null,
    FCloseYear   int not null,
    FClosePeriod int not null,
    primary key (FBillType, FInterID)
)
go

-- A deleted purchase order is written to the log; year-end settlement switches the head
-- tables' triggers off so that its mass delete is not logged bill by bill.
create trigger tr_POOrder_Delete on POOrder for delete as
insert into t_Log (FDate, FUserID, FSubSys, FFunction, FDescription, FMachine)
select getdate(), 16394, 'SCM', 'Delete', 'POOrder ' + FBillNo, '' from deleted
go

-- ---------------------------------------------------------------------------------------
-- Bill settlement configuration: the bill types and their tables, how bills depend on each
-- other, and further conditions a bill must meet before it is settled. SettleProfile_t.sql
-- fills the standard configuration; settlement drops the first two tables when it is done.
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

create table T_BillExternalCondition (
    FBillType  int          not null,
    FLinkTable varchar(50)  not null,
    FLinkField varchar(50)  not null,
    FCondition varchar(255) not null
)
go

-- ---------------------------------------------------------------------------------------
-- Pre-upgrade data check: the catalogue of check items, their repair schemes, and the
-- report per account-set version. Texts come in three languages: the column itself
-- (Simplified Chinese), "_en" and "_cht".
create table t_DBUpgradeCheck_t (
    FID             int           not null primary key,
    FVersion        varchar(30)   not null,
    FIndex          int           not null,
    FCaption        nvarchar(255) not null,
    FCaption_en     nvarchar(255) null,
    FCaption_cht    nvarchar(255) null,
    FDescription    nvarchar(1000) null,
    FDescription_en nvarchar(1000) null,
    FDescription_cht nvarchar(1000) null,
    FRptCaption     nvarchar(255) null,
    FRptCaption_en  nvarchar(255) null,
    FRptCaption_cht nvarchar(255) null,
    FTitle          nvarchar(255) null,
    FTitle_en       nvarchar(255) null,
    FTitle_cht      nvarchar(255) null,
    FProcedureType  varchar(10)   not null,
    FProcedure      text          null,
    FMustFix        int           not null default 0,
    FRelation       varchar(255)  null
)
go

create table t_DBUpgradeScheme_t (
    FEntryID        int           not null primary key,
    FID             int           not null,
    FName           nvarchar(255) not null,
    FName_en        nvarchar(255) null,
    FName_cht       nvarchar(255) null,
    FDescription    nvarchar(1000) null,
    FDescription_en nvarchar(1000) null,
    FDescription_cht nvarchar(1000) null,
    FProcedureType  varchar(10)   null,
    FProcedure      text          null,
    FIsDefault      int           not null default 0,
    FCanPass        int           not null default 0
)
go

create table t_DBUpgradeReport_t (
    FEntryID  int identity(1,1) primary key,
    FVersion  varchar(30) not null,
    FID       int         not null,
    FSchemeID int         not null default 0,
    FSuccess  int         not null default 0
)
go

-- ---------------------------------------------------------------------------------------
-- Maintenance: rebuilds the indexes of the largest tables (the account-set optimisation of
-- the administration tool) and records when it last ran.
create procedure q9Reindex as
begin
    drop index t_Balance.ix_Balance_Period
    create index ix_Balance_Period on t_Balance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
    drop index t_QuantityBalance.ix_QuantityBalance_Period
    create index ix_QuantityBalance_Period on t_QuantityBalance (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
    drop index t_ProfitAndLoss.ix_ProfitAndLoss_Period
    create index ix_ProfitAndLoss_Period on t_ProfitAndLoss (FYear, FPeriod, FAccountID, FDetailID, FCurrencyID)
    drop index POInStockEntry.ix_POInStockEntry_Order
    create index ix_POInStockEntry_Order on POInStockEntry (FOrderInterID)
    drop index ICStockBillEntry.ix_ICStockBillEntry_Source
    create index ix_ICStockBillEntry_Source on ICStockBillEntry (FSourceInterID)
    drop index ICStockBillEntry.ix_ICStockBillEntry_Order
    create index ix_ICStockBillEntry_Order on ICStockBillEntry (FOrderInterID)
    delete from t_SystemProfile where FCategory = 'Base' and FKey = 'LastReindex'
    insert into t_SystemProfile (FCategory, FKey, FValue, FDescription, FLevel, FReadonly)
    values ('Base', 'LastReindex', convert(varchar(19), getdate(), 120), 'Last index rebuild', '0', 1)
end
go
