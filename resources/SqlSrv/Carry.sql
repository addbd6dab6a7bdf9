-- Carry.sql: makes a restored copy of an account set ready to live as a set of its own.
--
-- The copy starts with an empty log, without the source's data-check report and with the
-- check data to be prepared again, and without the source's settlement mark.

delete from t_Log
go

delete from t_DBUpgradeReport_t
update t_SystemProfile set FValue = '' where FCategory = 'Base' and FKey = 'SettleCheckInit'
go

delete from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'SettleDate'
go
