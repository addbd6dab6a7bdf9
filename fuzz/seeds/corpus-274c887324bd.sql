create table t (id int, f float, r real, d decimal(10,2))
create index t_f on t (f)
insert t values (1, 7.1, 0.91, 1.25)
declare @i int, @v varchar(3)
set @i = 1
select id, isnull(@v, 'abcdef'), cast(f as varchar), convert(varchar(30), r, 2) from t where (f > @i and r <= 51.3) or not (id between 7 and 20) or f in (0.91, 1e0, 2)
select f * 1e308, cast(1e308 as real) from t where d < f
