create table t (a int) insert t select 1 from /*repeat 4000*/(select 1 as x from /*end*/t/*repeat 4000*/) d/*end*/
