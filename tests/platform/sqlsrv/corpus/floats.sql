-- float and real, written from SQL Server's documented behaviour: approximate numbers that
-- compare by value with every other number, take precedence over decimal, money and int in
-- a result's type, convert to text in the default style (six digits, scientific where
-- needed), and overflow with an error. Each case runs on a new database; GO ends a batch.

-- case: FloatColumnComparedWithWholeNumbers
create table t (id int, FRate float)
insert t values (1, 7.1)
insert t values (2, 0.91)
insert t values (3, 1)
select (select count(*) from t where FRate > 1), (select count(*) from t where FRate < 1),
       (select count(*) from t where not (FRate between 1 and 7)), (select count(*) from t where FRate in (1, 0.91))
-- row: 1|1|2|2

-- case: RealColumnComparedWithVariablesAndDecimals
create table t (id int, r real)
create index t_r on t (r)
insert t values (1, 150)
insert t values (2, 99.5)
declare @i int, @d decimal(5,2)
select @i = 100, @d = 99.50
select (select id from t where r > @i), (select id from t where r = @d), (select count(*) from t where r between 99 and 200)
-- row: 1|2|2

-- case: RealIsStoredAtSinglePrecision
create table t (r real, f float)
insert t values (0.1, 0.1)
select case when r = f then 'same' else 'rounded' end, case when r = cast(0.1 as real) then 'same' else 'rounded' end from t
-- row: rounded|same

-- case: FloatBeatsDecimalMoneyAndIntInAResultsType
create table t (f float, i int, d decimal(10,2), m money)
insert t values (179.25, 100, 0.5, 2)
insert t values (0.75, 1, 1.5, 4)
select sum(f * i), avg(f), min(f + d), max(f * m) from t
-- row: 17925.75|90|2.25|358.5

-- case: FloatToTextInTheDefaultStyleAndStyles1And2
select cast(1000000e0 as varchar(20)), cast(123456.789e0 as varchar(20)), cast(0.0001e0 as varchar(20)),
       cast(1e-5 as varchar(20)), convert(varchar(30), 1e0 / 3, 1), convert(varchar(30), 1e0 / 3, 2)
-- row: 1e+006|123457|0.0001|1e-005|3.3333333e-001|3.333333333333333e-001

-- case: FloatArithmeticOverflowIsAnError
declare @f float
set @f = 1e308
select @f * 10
select 'after'
-- errors: 8115
-- row: after

-- case: RealConversionOverflowIsAnError
select cast(1e308 as real)
select 'after'
-- errors: 8115
-- row: after

-- case: FloatLiteralOutOfRangeIsAnError
select 1e400
go
select 'next batch'
-- errors: 168
-- row: next batch

-- case: IsNullTakesTheTypeOfItsFirstArgument
declare @v varchar(3), @i int, @d decimal(5,1)
select isnull(@v, 'abcdef'), isnull(@i, 2.7), isnull(@d, 1.25)
-- row: abc|2|1.3
