-- Carry_ARP_t.sql: receivables and payables work of the carry-forward on the new set.
--
-- Items settled in full before the new period are history: they stay in the old set and
-- leave the new one. Open items are carried as they are.

declare @d datetime
set @d = (select convert(datetime, FValue) from t_SystemProfile where FCategory = 'Ambervale' and FKey = 'Date')

delete from t_RP_Contact where FAmountSettled >= FAmount and FDate < @d
go
