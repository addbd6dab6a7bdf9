-- 修复模版：用户名称重复
--
-- 1. 查出重名的用户：
select u.FUserID, u.FName, u.FDescription
from t_User u
where u.FName in (select FName from t_User group by FName having count(*) > 1)
order by u.FName, u.FUserID

-- 2. 为除第一个以外的同名用户改名（把 @UserID 换成要改名的用户内码，@NewName 换成新名称）：
-- update t_User set FName = @NewName where FUserID = @UserID

-- 修复后请在检查结果窗口中点击[重新检查]。
