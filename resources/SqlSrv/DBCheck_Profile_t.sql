-- DBCheck_Profile_t.sql: check-data script; makes sure the profile rows the data check
-- keeps its state in exist.
--
-- The check records the version its check data was prepared for in Base/SettleCheckInit by
-- updating that row; a set without the row would prepare the check data again on every run.

if not exists (select 1 from t_SystemProfile where FCategory = 'Base' and FKey = 'SettleCheckInit')
insert into t_SystemProfile (FCategory, FKey, FValue, FDescription, FLevel, FReadonly)
values ('Base', 'SettleCheckInit', '', '数据检查已初始化的版本', '0', 1)
go
