-- Upgrade_2801_t.sql: upgrades an account set of version 2.8.01.12 to 2.9.01.12.
--
-- 2.9 keeps the version the data check was prepared for and records when bills were
-- closed, so that settlement can keep orders still open at the cut-off.

if not exists (select 1 from t_SystemProfile where FCategory = 'Base' and FKey = 'SettleCheckInit')
insert into t_SystemProfile (FCategory, FKey, FValue, FDescription, FLevel, FReadonly)
values ('Base', 'SettleCheckInit', '', '数据检查已初始化的版本', '0', 1)
go

if not exists (select 1 from sysobjects where xtype = 'U' and name = 't_BillClose')
create table t_BillClose (
    FBillType    int not null,
    FInterID     int not null,
    FCloseYear   int not null,
    FClosePeriod int not null,
    primary key (FBillType, FInterID)
)
go

update t_SystemProfile set FValue = '2.9.01.12' where FCategory = 'Base' and FKey in ('ServicePack', 'Version')
go
