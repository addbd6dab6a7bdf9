select tr.FEntryID,tc.FID,tc.FIndex,tc.FCaption as FCaption,tc.FDescription as FDescription,tc.FProcedureType,FProcedure,tc.FRptCaption as FRptCaption,tc.FTitle as FTitle,tr.FSchemeID,tr.FSuccess,tc.FMustFix,tc.FRelation from t_DBUpgradeReport_t tr
inner join t_DBUpgradeCheck_t tc on tr.FID=tc.FID
where tr.FVersion='9.0' 
order by FIndex
