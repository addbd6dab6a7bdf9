-- Carry_PA_t.sql: payroll work of the carry-forward on the new account set.
--
-- Every payroll group opens the new period with its first payment, and the funds' latest
-- balances become the balances of the new period.

declare @y int
declare @p int
set @y = (select convert(int, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Year')
set @p = (select convert(int, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Period')

update t_PA_pama set Fyear = @y, Fperiod = @p, FputNo = 1
update t_SystemProfile set FValue = convert(varchar(10), @y) where FCategory = 'PA' and FKey = 'CurrentYear'
update t_SystemProfile set FValue = convert(varchar(10), @p) where FCategory = 'PA' and FKey = 'CurrentPeriod'

insert into t_PAFund_Balance (FItemID, FFundType, FYear, FPeriod, FAmount)
select b.FItemID, b.FFundType, @y, @p, b.FAmount
from t_PAFund_Balance b
where b.FYear * 100 + b.FPeriod = (select max(l.FYear * 100 + l.FPeriod) from t_PAFund_Balance l
                                   where l.FItemID = b.FItemID and l.FFundType = b.FFundType)
  and b.FYear * 100 + b.FPeriod < @y * 100 + @p

delete from t_PAFund_Balance where FYear * 100 + FPeriod < @y * 100 + @p
go
