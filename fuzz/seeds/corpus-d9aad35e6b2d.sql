Insert into t_DBUpgradeReport_t(FVersion,FID,FSchemeID,FSuccess)
Select '9.0',FID,0,0
From t_DBUpgradeCheck_t where FVersion ='10.3ToNew'
and FID not in (select FID from t_DBUpgradeReport_t where FVersion='9.0')
