-- Repair template: closing balances that differ from opening plus debit minus credit
--
-- 1. Find the balance rows in question:
select FYear, FPeriod, FAccountID, FDetailID, FCurrencyID,
       FBeginBalance, FDebit, FCredit, FEndBalance,
       FBeginBalance + FDebit - FCredit as FExpected
from t_Balance
where FEndBalance <> FBeginBalance + FDebit - FCredit
   or FEndBalanceFor <> FBeginBalanceFor + FDebitFor - FCreditFor

-- 2. Compare with the posted vouchers of the account in that period (replace @Year,
--    @Period and @AccountID by the values found above):
-- select sum(case when e.FDC = 1 then e.FAmount else 0 end) as FDebit,
--        sum(case when e.FDC = 0 then e.FAmount else 0 end) as FCredit
-- from t_Voucher v inner join t_VoucherEntry e on e.FVoucherID = v.FVoucherID
-- where v.FYear = @Year and v.FPeriod = @Period and v.FPosted = 1 and e.FAccountID = @AccountID

-- 3. When the debits and credits are right, recompute the closing balance:
-- update t_Balance
-- set FEndBalance = FBeginBalance + FDebit - FCredit,
--     FEndBalanceFor = FBeginBalanceFor + FDebitFor - FCreditFor
-- where FYear = @Year and FPeriod = @Period and FAccountID = @AccountID

-- After the repair, press [Check again] in the check results window.
