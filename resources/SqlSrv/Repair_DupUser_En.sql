-- Repair template: user names used twice
--
-- 1. Find the users of the same name:
select u.FUserID, u.FName, u.FDescription
from t_User u
where u.FName in (select FName from t_User group by FName having count(*) > 1)
order by u.FName, u.FUserID

-- 2. Rename every user of the name but the first (replace @UserID by the user's id and
--    @NewName by the new name):
-- update t_User set FName = @NewName where FUserID = @UserID

-- After the repair, press [Check again] in the check results window.
