-- Carry_SCM_t.sql: supply-chain work of the carry-forward on the new account set.
--
-- Settlement has removed the old bills; their closing records go with them.

delete from t_BillClose where FBillType = 71 and FInterID not in (select FInterID from POOrder)
delete from t_BillClose where FBillType = 81 and FInterID not in (select FInterID from SEOrder)
go
