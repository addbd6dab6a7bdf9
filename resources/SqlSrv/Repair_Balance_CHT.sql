-- 修復模版：期末餘額不等於期初加借方減貸方
--
-- 1. 先查出有問題的餘額記錄：
select FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,
       FBeginBalance, FDebit, FCredit, FEndBalance,
       FBeginBalance + FDebit - FCredit as FExpected
from t_Balance
where FEndBalance <> FBeginBalance + FDebit - FCredit
   or FEndBalanceFor <> FBeginBalanceFor + FDebitFor - FCreditFor

-- 2. 核對該科目本期已過賬憑證的借貸發生額（把 @Year、@Period、@AccountID 換成上面查到的值）：
-- select sum(case when e.FDC = 1 then e.FAmount else 0 end) as FDebit,
--        sum(case when e.FDC = 0 then e.FAmount else 0 end) as FCredit
-- from t_Voucher v inner join t_VoucherEntry e on e.FVoucherID = v.FVoucherID
-- where v.FYear = @Year and v.FPeriod = @Period and v.FPosted = 1 and e.FAccountID = @AccountID

-- 3. 發生額正確時，重算期末餘額：
-- update t_Balance
-- set FEndBalance = FBeginBalance + FDebit - FCredit,
--     FEndBalanceFor = FBeginBalanceFor + FDebitFor - FCreditFor
-- where FYear = @Year and FPeriod = @Period and FAccountID = @AccountID

-- 修復後請在檢查結果視窗中點擊[重新檢查]。
