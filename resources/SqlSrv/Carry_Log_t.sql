-- Carry_Log_t.sql: records the carry-forward in the new account set's log.

insert into t_Log (FDate, FUserID, FSubSys, FFunction, FDescription, FMachine)
select getdate(), 16394, 'Base', '账套结转',
       '结转新账套：' + y.FValue + '年第' + p.FValue + '期', ''
from t_SystemProfile y, t_SystemProfile p
where y.FCategory = 'Ambervale' and y.FKey = 'Year'
  and p.FCategory = 'Ambervale' and p.FKey = 'Period'
go
