Update t_DBUpgradeReport_t Set FSuccess=1,FSchemeID=1 where FEntryID=1
Update t_DBUpgradeReport_t Set FSuccess=0,FSchemeID=0 where FEntryID=2
