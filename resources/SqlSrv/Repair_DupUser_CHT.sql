-- 修復模版：用戶名稱重複
--
-- 1. 查出重名的用戶：
select u.FUserID, u.FName, u.FDescription
from t_User u
where u.FName in (select FName from t_User group by FName having count(*) > 1)
order by u.FName, u.FUserID

-- 2. 為除第一個以外的同名用戶改名（把 @UserID 換成要改名的用戶內碼，@NewName 換成新名稱）：
-- update t_User set FName = @NewName where FUserID = @UserID

-- 修復後請在檢查結果視窗中點擊[重新檢查]。
