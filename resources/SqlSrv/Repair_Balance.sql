-- 修复模版：期末余额不等于期初加借方减贷方
--
-- 1. 先查出有问题的余额记录：
select FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,
       FBeginBalance, FDebit, FCredit, FEndBalance,
       FBeginBalance + FDebit - FCredit as FExpected
from t_Balance
where FEndBalance <> FBeginBalance + FDebit - FCredit
   or FEndBalanceFor <> FBeginBalanceFor + FDebitFor - FCreditFor

-- 2. 核对该科目本期已过账凭证的借贷发生额（把 @Year、@Period、@AccountID 换成上面查到的值）：
-- select sum(case when e.FDC = 1 then e.FAmount else 0 end) as FDebit,
--        sum(case when e.FDC = 0 then e.FAmount else 0 end) as FCredit
-- from t_Voucher v inner join t_VoucherEntry e on e.FVoucherID = v.FVoucherID
-- where v.FYear = @Year and v.FPeriod = @Period and v.FPosted = 1 and e.FAccountID = @AccountID

-- 3. 发生额正确时，重算期末余额：
-- update t_Balance
-- set FEndBalance = FBeginBalance + FDebit - FCredit,
--     FEndBalanceFor = FBeginBalanceFor + FDebitFor - FCreditFor
-- where FYear = @Year and FPeriod = @Period and FAccountID = @AccountID

-- 修复后请在检查结果窗口中点击[重新检查]。
