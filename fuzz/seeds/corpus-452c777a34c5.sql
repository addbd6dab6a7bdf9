select ts.FEntryID as FSchemeID,ts.FID,ts.FName as FName,ts.FDescription as FDescription,ts.FProcedureType,ts.FProcedure,ts.FIsDefault,tr.FSuccess,ts.FCanPass
from t_DBUpgradeScheme_t ts
inner join t_DBUpgradeReport_t tr on ts.FID=tr.FID
where tr.FVersion='9.0'
