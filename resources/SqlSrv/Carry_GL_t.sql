-- Carry_GL_t.sql: general-ledger work of the carry-forward on the new account set.
--
-- The balance carry has already written the new period's opening balances and the marks
-- Ambervale/Year and Ambervale/Period. What belongs to the old periods goes: their
-- balances and vouchers. The period calendar is extended by one year, so that the new
-- set can be carried forward in its turn.

declare @y int
declare @p int
set @y = (select convert(int, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Year')
set @p = (select convert(int, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Period')

delete from t_Balance where FYear * 100 + FPeriod < @y * 100 + @p
delete from t_QuantityBalance where FYear * 100 + FPeriod < @y * 100 + @p
delete from t_ProfitAndLoss where FYear * 100 + FPeriod < @y * 100 + @p
delete from t_VoucherEntry where FVoucherID in (select FVoucherID from t_Voucher where FYear * 100 + FPeriod < @y * 100 + @p)
delete from t_Voucher where FYear * 100 + FPeriod < @y * 100 + @p
go

declare @y int
set @y = (select convert(int, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Year')

insert into t_Perioddate (FYear, FPeriod, FStartDate, FEndDate)
select d.FYear + 1, d.FPeriod, dateadd(year, 1, d.FStartDate), dateadd(year, 1, d.FEndDate)
from t_Perioddate d
where d.FYear = @y
  and not exists (select 1 from t_Perioddate n where n.FYear = d.FYear + 1 and n.FPeriod = d.FPeriod)
go
