-- Upgrade_2901_t.sql: upgrades an account set of version 2.9.01.12 to 3.0.01.12.
--
-- 3.0 lets bill settlement ask further conditions of a bill (T_BillExternalCondition); the
-- standard condition keeps a purchase order until it was closed before the cut-off.

if not exists (select 1 from sysobjects where xtype = 'U' and name = 'T_BillExternalCondition')
create table T_BillExternalCondition (
    FBillType  int          not null,
    FLinkTable varchar(50)  not null,
    FLinkField varchar(50)  not null,
    FCondition varchar(255) not null
)
go

if not exists (select 1 from T_BillExternalCondition where FBillType = 71 and FLinkTable = 't_BillClose')
insert into T_BillExternalCondition values (71, 't_BillClose', 'FInterID', 'FBillType=71 and FCloseYear*100+FClosePeriod<@Year*100+@Period')
go

update t_SystemProfile set FValue = '3.0.01.12' where FCategory = 'Base' and FKey in ('ServicePack', 'Version')
go
