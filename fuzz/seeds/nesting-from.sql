create table t (a int) select * from /*repeat 10000*/(/*end*/t/*repeat 10000*/)/*end*/
