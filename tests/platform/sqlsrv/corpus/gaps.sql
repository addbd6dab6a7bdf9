-- T-SQL semantics of identity columns and text, written from SQL Server's documented
-- behaviour. Each case runs on a new database; GO ends a batch. "errors" lists the numbers
-- of every error the case's batches report, in order; each "row" is a row of the last result
-- set, its values joined by "|".

-- case: InsertWithoutColumnListSkipsIdentity
create table t (id int identity(1, 1), name varchar(10), amount int)
insert t values ('a', 10)
insert into t values ('b', 20), ('c', 30)
select id, name, amount from t order by id
-- row: 1|a|10
-- row: 2|b|20
-- row: 3|c|30

-- case: InsertWithoutColumnListGivingTheIdentityValueFails
create table t (id int identity, name varchar(10))
insert t values (5, 'a')
insert t values ('b')
select id, name from t
-- errors: 213
-- row: 1|b

-- case: InsertSelectWithoutColumnListSkipsIdentity
create table s (name varchar(10), d datetime)
insert s values ('x', '20260105')
go
create table t (id int identity(10, 1), name varchar(10), d datetime)
go
insert t select name, d from s
insert t values ('y', '2026-01-06')
select id, name, convert(varchar(10), d, 112) from t order by id
-- row: 10|x|20260105
-- row: 11|y|20260106

-- case: InsertWithoutColumnListIntoTableWithoutIdentity
create table t (a int, b varchar(5))
insert t values (1, 'x')
select a, b from t
-- row: 1|x

-- case: DataLengthOfUnicodeColumnsCountsTwoBytesACharacter
create table t (a nvarchar(10), b nchar(4), c varchar(10), d char(4))
insert t values (N'abc', N'ab', 'abc', 'ab')
select datalength(a), datalength(b), datalength(c), datalength(d), datalength(t.a) from t
-- row: 6|8|3|4|6

-- case: DataLengthOfUnicodeColumnInAJoinAndAVariable
create table p (id int, name nvarchar(20))
create table q (id int, code varchar(20))
insert p values (1, N'xyz')
insert q values (1, 'xyz')
declare @n int
select @n = datalength(name) from p
select @n, datalength(code), datalength(p.name) + datalength(q.code) from p join q on p.id = q.id
-- row: 6|3|9
