create table t (a int) update t set a = 1 from t join /*repeat 10000*/(/*end*/t u/*repeat 10000*/)/*end*/ on u.a = t.a
