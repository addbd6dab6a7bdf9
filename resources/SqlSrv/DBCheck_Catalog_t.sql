-- DBCheck_Catalog_t.sql: check-data script; lays the catalogue of the pre-upgrade data
-- check for "10.3ToNew" and the repair schemes of its items.
--
-- The catalogue is product data: it is replaced whole at every preparation, while the
-- report rows of t_DBUpgradeReport_t (which refer to the items by FID) keep their state.
-- Item FIDs place an item in its module: 1-499 supply chain, 500-999 receivables and
-- payables, 3000-3999 HR, 4000-4999 finance, 5000-5999 basic data.
-- A check ("PROC") is a stored procedure this script makes anew in the account set, so that
-- the results window can show its definition (to Chinese users, hence its comment); the rows
-- it returns are the offending data. A repair scheme is a statement that repairs ("PROC"), a
-- template to repair by hand ("TXT", a file beside the component), a repair component
-- ("COM", by ProgID), or no procedure at all.

delete from t_DBUpgradeScheme_t where FID in (select FID from t_DBUpgradeCheck_t where FVersion = '10.3ToNew')
delete from t_DBUpgradeCheck_t where FVersion = '10.3ToNew'
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_POLinesWithoutOrder' and xtype = 'P') drop procedure p_DBCheck_POLinesWithoutOrder
go
create procedure p_DBCheck_POLinesWithoutOrder
as
-- 所属订单已不存在的采购订单分录
select e.FInterID,e.FEntryID,e.FItemID,e.FQty,e.FAmount
from POOrderEntry e
left join POOrder h on h.FInterID=e.FInterID
where h.FInterID is null
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_ItemsSettledBeyondAmount' and xtype = 'P') drop procedure p_DBCheck_ItemsSettledBeyondAmount
go
create procedure p_DBCheck_ItemsSettledBeyondAmount
as
-- 核销金额超过单据金额的往来单据
select FID,FRPType,FCustomerID,FDate,FAmount,FAmountSettled
from t_RP_Contact
where FAmountSettled>FAmount
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_PayrollGroupsBehind' and xtype = 'P') drop procedure p_DBCheck_PayrollGroupsBehind
go
create procedure p_DBCheck_PayrollGroupsBehind
as
-- 结账期间或发放次数落后于其他类别的工资类别
select p.FItemClassID,p.FName,p.Fyear,p.Fperiod,p.FputNo
from t_PA_pama p
where (p.Fyear*1000+p.Fperiod)*100+p.FputNo<(select max((Fyear*1000+Fperiod)*100+FputNo) from t_PA_pama)
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_WrongClosingBalances' and xtype = 'P') drop procedure p_DBCheck_WrongClosingBalances
go
create procedure p_DBCheck_WrongClosingBalances
as
-- 期末余额不等于期初加借方减贷方的余额记录
select FYear,FPeriod,FAccountID,FDetailID,FCurrencyID,FBeginBalance,FDebit,FCredit,FEndBalance
from t_Balance
where FEndBalance<>FBeginBalance+FDebit-FCredit
or FEndBalanceFor<>FBeginBalanceFor+FDebitFor-FCreditFor
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_BalancesWithoutAccount' and xtype = 'P') drop procedure p_DBCheck_BalancesWithoutAccount
go
create procedure p_DBCheck_BalancesWithoutAccount
as
-- 科目已不存在的余额记录
select b.FYear,b.FPeriod,b.FAccountID,b.FDetailID,b.FCurrencyID,b.FDebit,b.FCredit
from t_Balance b
left join t_Account a on a.FAccountID=b.FAccountID
where a.FAccountID is null
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_UnbalancedVouchers' and xtype = 'P') drop procedure p_DBCheck_UnbalancedVouchers
go
create procedure p_DBCheck_UnbalancedVouchers
as
-- 借方合计不等于贷方合计的凭证
select FVoucherID,sum(case when FDC=1 then FAmount else 0 end) as FDebit,sum(case when FDC=0 then FAmount else 0 end) as FCredit
from t_VoucherEntry
group by FVoucherID
having sum(case when FDC=1 then FAmount else -FAmount end)<>0
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_DuplicateUserNames' and xtype = 'P') drop procedure p_DBCheck_DuplicateUserNames
go
create procedure p_DBCheck_DuplicateUserNames
as
-- 被多个用户使用的用户名称
select FName,count(*) as FCount
from t_User
group by FName
having count(*)>1
go

if exists (select 1 from sysobjects where name = 'p_DBCheck_LogsWithoutUser' and xtype = 'P') drop procedure p_DBCheck_LogsWithoutUser
go
create procedure p_DBCheck_LogsWithoutUser
as
-- 用户已不存在的日志
select l.FLogID,l.FDate,l.FUserID,l.FSubSys,l.FFunction
from t_Log l
left join t_User u on u.FUserID=l.FUserID
where u.FUserID is null
go

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (1, '10.3ToNew', 10, '采购订单分录缺少订单表头', 'Purchase order lines without an order head', '採購訂單分錄缺少訂單表頭',
    '采购订单分录所属的订单已不存在，结转后这些分录无法再被引用。', 'The order these purchase order lines belong to no longer exists; after the carry-forward nothing can refer to them.', '採購訂單分錄所屬的訂單已不存在，結轉後這些分錄無法再被引用。',
    '无表头的采购订单分录', 'Purchase order lines without a head', '無表頭的採購訂單分錄',
    '订单内码|分录号|物料|数量|金额', 'Order id|Line|Item|Quantity|Amount', '訂單內碼|分錄號|物料|數量|金額',
    'PROC', 'p_DBCheck_POLinesWithoutOrder', 0, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (501, '10.3ToNew', 15, '往来单据核销金额超过单据金额', 'Open items settled beyond their amount', '往來單據核銷金額超過單據金額',
    '核销金额大于单据金额的往来单据会在新账套中留下负的余额。', 'An item settled beyond its amount would open the new year with a negative balance.', '核銷金額大於單據金額的往來單據會在新賬套中留下負的餘額。',
    '超额核销的往来单据', 'Items settled beyond their amount', '超額核銷的往來單據',
    '单据内码|类型|往来单位|日期|金额|已核销', 'Item id|Kind|Contact|Date|Amount|Settled', '單據內碼|類型|往來單位|日期|金額|已核銷',
    'PROC', 'p_DBCheck_ItemsSettledBeyondAmount', 1, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (3001, '10.3ToNew', 20, '工资类别结账期间不一致', 'Payroll groups closed to different periods', '工資類別結賬期間不一致',
    '各工资类别必须结账到同一期间和发放次数才能结转。', 'Every payroll group must be closed to the same period and payment before the carry-forward.', '各工資類別必須結賬到同一期間和發放次數才能結轉。',
    '落后的工资类别', 'Payroll groups behind the others', '落後的工資類別',
    '类别|名称|年度|期间|发放次数', 'Group|Name|Year|Period|Payment', '類別|名稱|年度|期間|發放次數',
    'PROC', 'p_DBCheck_PayrollGroupsBehind', 1, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (4001, '10.3ToNew', 30, '科目余额期末数不等于期初加借方减贷方', 'Closing balances that differ from opening plus debit minus credit', '科目餘額期末數不等於期初加借方減貸方',
    '期末余额必须等于期初余额加本期借方减本期贷方，否则结转后的期初余额不正确。', 'A closing balance must equal the opening balance plus the debits less the credits of the period, or the new year opens with wrong balances.', '期末餘額必須等於期初餘額加本期借方減本期貸方，否則結轉後的期初餘額不正確。',
    '期末余额错误的余额记录', 'Balance rows with a wrong closing balance', '期末餘額錯誤的餘額記錄',
    '年度|期间|科目|核算项目|币别|期初|借方|贷方|期末', 'Year|Period|Account|Detail|Currency|Opening|Debit|Credit|Closing', '年度|期間|科目|核算項目|幣別|期初|借方|貸方|期末',
    'PROC', 'p_DBCheck_WrongClosingBalances', 1, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (4002, '10.3ToNew', 40, '余额表引用了不存在的科目', 'Balances of accounts that no longer exist', '餘額表引用了不存在的科目',
    '科目已被删除，但余额表中仍有它的余额记录。', 'The account was deleted but the balance table still holds rows for it.', '科目已被刪除，但餘額表中仍有它的餘額記錄。',
    '无科目的余额记录', 'Balance rows without an account', '無科目的餘額記錄',
    '年度|期间|科目|核算项目|币别|借方|贷方', 'Year|Period|Account|Detail|Currency|Debit|Credit', '年度|期間|科目|核算項目|幣別|借方|貸方',
    'PROC', 'p_DBCheck_BalancesWithoutAccount', 1, '4001')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (4003, '10.3ToNew', 50, '凭证借贷不平衡', 'Vouchers whose debits and credits differ', '憑證借貸不平衡',
    '凭证的借方合计必须等于贷方合计。', 'The debits of a voucher must add up to its credits.', '憑證的借方合計必須等於貸方合計。',
    '借贷不平衡的凭证', 'Unbalanced vouchers', '借貸不平衡的憑證',
    '凭证内码|借方|贷方', 'Voucher id|Debit|Credit', '憑證內碼|借方|貸方',
    'PROC', 'p_DBCheck_UnbalancedVouchers', 1, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (5001, '10.3ToNew', 60, '用户名称重复', 'User names used twice', '用戶名稱重複',
    '同名用户在新账套中无法区分。', 'Users of the same name cannot be told apart in the new account set.', '同名用戶在新賬套中無法區分。',
    '重复的用户名称', 'Duplicate user names', '重複的用戶名稱',
    '用户名称|数量', 'User name|Count', '用戶名稱|數量',
    'PROC', 'p_DBCheck_DuplicateUserNames', 0, '')

insert into t_DBUpgradeCheck_t (FID, FVersion, FIndex, FCaption, FCaption_en, FCaption_cht,
    FDescription, FDescription_en, FDescription_cht, FRptCaption, FRptCaption_en, FRptCaption_cht,
    FTitle, FTitle_en, FTitle_cht, FProcedureType, FProcedure, FMustFix, FRelation)
values (6001, '10.3ToNew', 70, '日志引用了不存在的用户', 'Log entries of users that no longer exist', '日誌引用了不存在的用戶',
    '用户已被删除，但日志中仍有他的操作记录。', 'The user was deleted but the log still holds entries of theirs.', '用戶已被刪除，但日誌中仍有他的操作記錄。',
    '无用户的日志记录', 'Log entries without a user', '無用戶的日誌記錄',
    '日志内码|日期|用户内码|子系统|功能', 'Entry|Date|User id|Subsystem|Function', '日誌內碼|日期|用戶內碼|子系統|功能',
    'PROC', 'p_DBCheck_LogsWithoutUser', 0, '')
go

-- Repair schemes. FIsDefault marks the scheme offered first; FCanPass 1 lets an item pass
-- without a repair, or when its repair leaves rows the check still finds.
-- DEROZerArodu.DBCheck is the suite's database check component; the one this installation
-- provides answers the carry-forward's question of whether a set is sound and repairs
-- nothing: choosing its scheme reports the error ("Type mismatch") and the item stays
-- failing until the scheme that deletes the lines repairs it.
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (101, 1, '删除无表头的分录', 'Delete the lines without a head', '刪除無表頭的分錄',
    '删除所属订单已不存在的采购订单分录。', 'Deletes the purchase order lines whose order no longer exists.', '刪除所屬訂單已不存在的採購訂單分錄。',
    'PROC', 'delete e from POOrderEntry e left join POOrder h on h.FInterID=e.FInterID where h.FInterID is null', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (102, 1, '由数据库检查组件修复', 'Repair with the database check component', '由資料庫檢查組件修復',
    '由系统的数据库检查组件处理无表头的分录。', 'The database check component of the suite deals with the lines.', '由系統的資料庫檢查組件處理無表頭的分錄。',
    'COM', 'DEROZerArodu.DBCheck', 0, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (50101, 501, '核销金额改为单据金额', 'Limit the settled amount to the item''s amount', '核銷金額改為單據金額',
    '超额核销的单据，核销金额改为单据金额。', 'Sets the settled amount of every item settled beyond its amount to the amount itself.', '超額核銷的單據，核銷金額改為單據金額。',
    'PROC', 'update t_RP_Contact set FAmountSettled=FAmount where FAmountSettled>FAmount', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (3011, 3001, '在工资系统中结账', 'Close the payroll groups in payroll', '在工資系統中結賬',
    '请在工资系统中将所有工资类别结账到同一期间和发放次数，然后重新检查。', 'Close every payroll group to the same period and payment in payroll, then check again.', '請在工資系統中將所有工資類別結賬到同一期間和發放次數，然後重新檢查。',
    '', '', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (4011, 4001, '按期初、借方、贷方重算期末', 'Recompute the closing balance', '按期初、借方、貸方重算期末',
    '期末余额改为期初余额加借方减贷方（本位币与原币）。', 'Sets every wrong closing balance to opening plus debit minus credit, in both currencies.', '期末餘額改為期初餘額加借方減貸方（本位幣與原幣）。',
    'PROC', 'update t_Balance set FEndBalance=FBeginBalance+FDebit-FCredit,FEndBalanceFor=FBeginBalanceFor+FDebitFor-FCreditFor where FEndBalance<>FBeginBalance+FDebit-FCredit or FEndBalanceFor<>FBeginBalanceFor+FDebitFor-FCreditFor', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (4012, 4001, '按模版手工修复', 'Repair by hand from the template', '按模版手工修復',
    '打开修复模版，核对凭证后手工修改余额。', 'Opens the repair template to correct the balances by hand after checking the vouchers.', '打開修復模版，核對憑證後手工修改餘額。',
    'TXT', 'Repair_Balance.sql', 0, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (4021, 4002, '删除无科目的余额', 'Delete the balances without an account', '刪除無科目的餘額',
    '删除科目已不存在的余额记录。', 'Deletes the balance rows of accounts that no longer exist.', '刪除科目已不存在的餘額記錄。',
    'PROC', 'delete b from t_Balance b left join t_Account a on a.FAccountID=b.FAccountID where a.FAccountID is null', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (4031, 4003, '在总账中修改凭证', 'Correct the vouchers in the general ledger', '在總賬中修改憑證',
    '请在总账中修改或作废借贷不平衡的凭证，然后重新检查。', 'Correct or cancel the unbalanced vouchers in the general ledger, then check again.', '請在總賬中修改或作廢借貸不平衡的憑證，然後重新檢查。',
    '', '', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (5011, 5001, '按模版改名', 'Rename from the template', '按模版改名',
    '打开修复模版，为重名用户改名。', 'Opens the repair template to rename the users of the same name.', '打開修復模版，為重名用戶改名。',
    'TXT', 'Repair_DupUser.sql', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (5012, 5001, '忽略', 'Ignore', '忽略',
    '重名用户不影响结转，可以忽略。', 'Users of the same name do not stop the carry-forward; the item may be passed.', '重名用戶不影響結轉，可以忽略。',
    '', '', 0, 1)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (5013, 5001, '停用后建的同名用户', 'Forbid the later users of a name', '停用後建的同名用戶',
    '同名用户中除最早建立的一个以外全部停用；名称仍然重复，但不影响结转。', 'Forbids every user of a name but the first; the names stay the same, which does not stop the carry-forward.', '同名用戶中除最早建立的一個以外全部停用；名稱仍然重複，但不影響結轉。',
    'PROC', 'update t_User set FForbidden=1 where exists (select 1 from t_User f where f.FName=t_User.FName and f.FUserID<t_User.FUserID)', 0, 1)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (6011, 6001, '删除无用户的日志', 'Delete the log entries without a user', '刪除無用戶的日誌',
    '删除已删除用户的日志记录。', 'Deletes the log entries of deleted users.', '刪除已刪除用戶的日誌記錄。',
    'PROC', 'delete l from t_Log l left join t_User u on u.FUserID=l.FUserID where u.FUserID is null', 1, 0)
insert into t_DBUpgradeScheme_t (FEntryID, FID, FName, FName_en, FName_cht, FDescription, FDescription_en, FDescription_cht, FProcedureType, FProcedure, FIsDefault, FCanPass)
values (6012, 6001, '保留日志', 'Keep the log', '保留日誌',
    '日志不影响结转；结转时可选择清空新账套的日志。', 'The log does not stop the carry-forward, which can empty the new set''s log.', '日誌不影響結轉；結轉時可選擇清空新賬套的日誌。',
    '', '', 0, 1)
go
