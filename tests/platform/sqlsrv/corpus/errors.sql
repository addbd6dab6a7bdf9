-- T-SQL semantics of errors, batches and transactions, written from SQL Server's documented
-- behaviour. Each case runs on a new database; GO ends a batch. "errors" lists the numbers
-- of every error the case's batches report, in order; each "row" is a row of the last result
-- set, its values joined by "|"; "not yet" names what the server does not do yet.

-- case: DuplicateKeyEndsOnlyItsStatement
create table t (id int primary key)
insert t values (1)
insert t values (1)
insert t values (2)
select id from t order by id
-- errors: 2627
-- row: 1
-- row: 2

-- case: NullIntoNotNullEndsOnlyItsStatement
create table t (id int not null, name varchar(10) not null)
insert t values (1, 'a')
insert t values (2, null)
insert t values (3, 'c')
select id from t order by id
-- errors: 515
-- row: 1
-- row: 3

-- case: TruncationEndsOnlyItsStatement
create table t (name varchar(3))
insert t values ('abcdef')
insert t values ('abc')
select name from t
-- errors: 8152
-- row: abc

-- case: DivideByZeroEndsOnlyItsStatement
declare @x int
set @x = 0
select 1 / @x
select 'after'
-- errors: 8134
-- row: after

-- case: ConversionErrorEndsTheBatch
create table t (id int)
insert t values (1)
select convert(int, 'abc')
insert t values (2)
go
select count(*) from t
-- errors: 245
-- row: 1

-- case: MissingTableEndsTheBatch
select * from no_such_table
select 'after'
-- errors: 208

-- case: ErrorIsSetAfterEveryStatement
create table t (id int primary key)
declare @a int, @b int, @c int
insert t values (1)
set @a = @@error
insert t values (1)
set @b = @@error
set @c = @@error
select @a, @b, @c
-- errors: 2627
-- row: 0|2627|0

-- case: ErrorIsReadRightAfterTheFailure
create table t (id int primary key)
insert t values (1)
insert t values (1)
if @@error <> 0 select 'failed' else select 'ran'
-- errors: 2627
-- row: failed

-- case: FailedStatementLeavesTheTransactionOpen
create table t (id int primary key)
begin transaction
insert t values (1)
insert t values (1)
insert t values (2)
select @@trancount
go
commit transaction
select id from t order by id
-- errors: 2627
-- row: 1
-- row: 2

-- case: RollbackAfterAFailedStatementUndoesTheEarlierOnes
create table t (id int primary key)
begin transaction
insert t values (1)
insert t values (1)
if @@error <> 0 rollback transaction
select count(*), @@trancount from t
-- errors: 2627
-- row: 0|0

-- case: XactAbortRollsBackAndEndsTheBatch
create table t (id int primary key)
set xact_abort on
begin transaction
insert t values (1)
insert t values (1)
insert t values (2)
commit transaction
go
select count(*), @@trancount from t
-- errors: 2627
-- row: 0|0

-- case: XactAbortEndsTheBatchWithoutATransaction
create table t (id int primary key)
set xact_abort on
insert t values (1)
insert t values (1)
insert t values (2)
go
select count(*) from t
-- errors: 2627
-- row: 1

-- case: XactAbortOffAgainLetsTheBatchGoOn
create table t (id int primary key)
set xact_abort on
set xact_abort off
insert t values (1)
insert t values (1)
insert t values (2)
select count(*) from t
-- errors: 2627
-- row: 2

-- case: ConversionErrorEndsTheBatchAndItsTransaction
create table t (id int)
begin transaction
insert t values (1)
select convert(int, 'x')
go
select @@trancount, count(*) from t
-- errors: 245
-- row: 0|0

-- case: MissingTableEndsTheBatchButNotItsTransaction
create table t (id int)
begin transaction
insert t values (1)
select * from no_such_table
go
select @@trancount, count(*) from t
commit
-- errors: 208
-- row: 1|1

-- case: EveryFailureOfTheBatchIsReported
create table t (id int primary key, name varchar(2) not null)
insert t values (1, 'a')
insert t values (1, 'b')
insert t values (2, null)
insert t values (3, 'abc')
select 1 / 0
select count(*) from t
-- errors: 2627 515 8152 8134
-- row: 1

-- case: RaiserrorLetsTheBatchGoOn
raiserror ('checked %d', 16, 1, 5)
select @@error
-- errors: 50000
-- row: 50000

-- case: FailureInsideAProcedureLetsItGoOn
create table t (id int primary key)
go
create procedure p as
insert t values (1)
insert t values (1)
insert t values (2)
go
exec p
select count(*) from t
-- errors: 2627
-- row: 2

-- case: FailureInsideAnIfBlockLetsItGoOn
create table t (id int primary key)
insert t values (1)
if 1 = 1
begin
    insert t values (1)
    insert t values (3)
end
select count(*) from t
-- errors: 2627
-- row: 2

-- case: SubqueryOfMoreThanOneRowAsAValue
create table t (id int)
insert t values (1)
insert t values (2)
select (select id from t)
select 'after'
-- errors: 512
-- row: after

-- case: SubqueryOfOneRowOrNoneAsAValue
create table t (id int)
insert t values (1)
select (select id from t where id = 1), isnull((select id from t where id = 9), -1)
-- row: 1|-1

-- case: SubqueryInAComparisonOfMoreThanOneRow
create table t (id int)
insert t values (1)
insert t values (2)
select count(*) from t where id = (select id from t)
-- errors: 512

-- case: ColumnNeitherGroupedNorAggregated
create table t (a int, b int)
insert t values (1, 2)
select a, b, count(*) from t group by a
-- errors: 8120

-- case: ColumnWithAnAggregateAndNoGroupBy
create table t (a int, b int)
insert t values (1, 2)
select a, sum(b) from t
-- errors: 8120

-- case: GroupedColumnsAndAggregatesRun
create table t (a int, b int)
insert t values (1, 2)
insert t values (1, 3)
insert t values (2, 5)
select a, sum(b), count(*) + a from t group by a order by a
-- row: 1|5|3
-- row: 2|5|3

-- case: ValueIntoAnIdentityColumn
create table t (id int identity(1, 1), name varchar(10))
insert t (id, name) values (5, 'x')
select count(*) from t
-- errors: 544
-- row: 0

-- case: IdentityInsertOnTakesTheValue
create table t (id int identity(1, 1), name varchar(10))
set identity_insert t on
insert t (id, name) values (5, 'x')
set identity_insert t off
insert t (name) values ('y')
select id, name from t order by id
-- row: 5|x
-- row: 6|y

-- case: IdentitySeedAndIncrement
create table t (id int identity(100, 5), name varchar(10))
insert t (name) values ('a')
insert t (name) values ('b')
insert t (name) values ('c')
select id from t order by id
-- row: 100
-- row: 105
-- row: 110

-- case: MinusOfANegatedOperand
select - - 21, 79 - - - 6, -(-4) * - - 2
-- row: 21|73|8

-- case: InformationSchemaTablesAndViews
create table t_Account (FID int not null, FName varchar(80) null)
go
create view v_Account as select FID from t_Account
go
select TABLE_NAME, TABLE_TYPE from INFORMATION_SCHEMA.TABLES where TABLE_NAME in ('t_Account', 'v_Account') order by TABLE_NAME
-- row: t_Account|BASE TABLE
-- row: v_Account|VIEW

-- case: InformationSchemaColumns
create table t_Account (FID int not null, FName varchar(80) null)
select COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 't_Account' order by ORDINAL_POSITION
-- row: FID|1|NO|int|NULL
-- row: FName|2|YES|varchar|80

-- case: InformationSchemaTestsExistence
create table t_Account (FID int)
if exists (select * from INFORMATION_SCHEMA.TABLES where TABLE_NAME = 't_Account') select 'yes' else select 'no'
-- row: yes

-- case: InformationSchemaViews
create table t (a int)
go
create view v as select a from t
go
select TABLE_NAME from INFORMATION_SCHEMA.VIEWS
-- row: v

-- case: UpdateAndDeleteThroughAView
create table t (id int, name varchar(10))
insert t values (1, 'a')
insert t values (2, 'b')
insert t values (3, 'c')
go
create view v as select id, name from t where id > 1
go
update v set name = 'z' where id = 2
delete from v where id = 3
select id, name from t order by id
-- row: 1|a
-- row: 2|z

-- case: TempTableOfAProcedureIsDroppedWhenItEnds
create procedure p as
create table #t (a int)
insert #t values (1)
go
exec p
select * from #t
-- errors: 208

-- case: HundredsOfOrTermsRun
create table t (a int)
insert t values (250)
select count(*) from t where a = 0 or a = 1 or a = 2 or a = 3 or a = 4 or a = 5 or a = 6 or a = 7 or a = 8 or a = 9 or a = 10 or a = 11 or a = 12 or a = 13 or a = 14 or a = 15 or a = 16 or a = 17 or a = 18 or a = 19 or a = 20 or a = 21 or a = 22 or a = 23 or a = 24 or a = 25 or a = 26 or a = 27 or a = 28 or a = 29 or a = 30 or a = 31 or a = 32 or a = 33 or a = 34 or a = 35 or a = 36 or a = 37 or a = 38 or a = 39 or a = 40 or a = 41 or a = 42 or a = 43 or a = 44 or a = 45 or a = 46 or a = 47 or a = 48 or a = 49 or a = 50 or a = 51 or a = 52 or a = 53 or a = 54 or a = 55 or a = 56 or a = 57 or a = 58 or a = 59 or a = 60 or a = 61 or a = 62 or a = 63 or a = 64 or a = 65 or a = 66 or a = 67 or a = 68 or a = 69 or a = 70 or a = 71 or a = 72 or a = 73 or a = 74 or a = 75 or a = 76 or a = 77 or a = 78 or a = 79 or a = 80 or a = 81 or a = 82 or a = 83 or a = 84 or a = 85 or a = 86 or a = 87 or a = 88 or a = 89 or a = 90 or a = 91 or a = 92 or a = 93 or a = 94 or a = 95 or a = 96 or a = 97 or a = 98 or a = 99 or a = 100 or a = 101 or a = 102 or a = 103 or a = 104 or a = 105 or a = 106 or a = 107 or a = 108 or a = 109 or a = 110 or a = 111 or a = 112 or a = 113 or a = 114 or a = 115 or a = 116 or a = 117 or a = 118 or a = 119 or a = 120 or a = 121 or a = 122 or a = 123 or a = 124 or a = 125 or a = 126 or a = 127 or a = 128 or a = 129 or a = 130 or a = 131 or a = 132 or a = 133 or a = 134 or a = 135 or a = 136 or a = 137 or a = 138 or a = 139 or a = 140 or a = 141 or a = 142 or a = 143 or a = 144 or a = 145 or a = 146 or a = 147 or a = 148 or a = 149 or a = 150 or a = 151 or a = 152 or a = 153 or a = 154 or a = 155 or a = 156 or a = 157 or a = 158 or a = 159 or a = 160 or a = 161 or a = 162 or a = 163 or a = 164 or a = 165 or a = 166 or a = 167 or a = 168 or a = 169 or a = 170 or a = 171 or a = 172 or a = 173 or a = 174 or a = 175 or a = 176 or a = 177 or a = 178 or a = 179 or a = 180 or a = 181 or a = 182 or a = 183 or a = 184 or a = 185 or a = 186 or a = 187 or a = 188 or a = 189 or a = 190 or a = 191 or a = 192 or a = 193 or a = 194 or a = 195 or a = 196 or a = 197 or a = 198 or a = 199 or a = 200 or a = 201 or a = 202 or a = 203 or a = 204 or a = 205 or a = 206 or a = 207 or a = 208 or a = 209 or a = 210 or a = 211 or a = 212 or a = 213 or a = 214 or a = 215 or a = 216 or a = 217 or a = 218 or a = 219 or a = 220 or a = 221 or a = 222 or a = 223 or a = 224 or a = 225 or a = 226 or a = 227 or a = 228 or a = 229 or a = 230 or a = 231 or a = 232 or a = 233 or a = 234 or a = 235 or a = 236 or a = 237 or a = 238 or a = 239 or a = 240 or a = 241 or a = 242 or a = 243 or a = 244 or a = 245 or a = 246 or a = 247 or a = 248 or a = 249 or a = 250
-- row: 1

-- case: ChangesThroughAViewReachOnlyTheRowsItShows
create table t (id int, name varchar(10), status int)
insert t values (1, 'a', 1)
insert t values (1, 'a', 0)
go
create view v as select id, name from t where status = 1
go
update v set name = 'z' where id = 1
delete from v where name = 'nothing'
select name, status from t order by status
-- row: a|0
-- row: z|1

-- case: AViewOfTwoTablesCannotBeChangedThroughWhole
create table a (id int, x int)
create table b (id int, y int)
insert a values (1, 1)
insert b values (1, 2)
go
create view v as select a.id, x, y from a join b on a.id = b.id
go
delete from v
select count(*) from a
-- errors: 4405
-- row: 1

-- case: UpdateOfAnIdentityColumn
create table t (id int identity(1, 1), name varchar(10))
insert t (name) values ('a')
update t set name = 'b', ID = 5
update t set name = 'c'
select id, name from t
-- errors: 8102
-- row: 1|c

-- case: RollbackToANameThatIsNoSavepointLeavesTheTransaction
create table t (id int)
begin transaction outer_tran
insert t values (1)
rollback transaction inner_one
select @@trancount, count(*) from t
rollback transaction OUTER_TRAN
select @@trancount, count(*) from t
rollback transaction outer_tran
select @@trancount, count(*) from t
-- errors: 6401 6401
-- row: 0|0

-- case: RollbackToTheTransactionsNameInAVariable
create table t (id int)
declare @name varchar(20)
set @name = 'work'
begin tran @name
insert t values (1)
rollback tran @name
select @@trancount, count(*) from t
-- row: 0|0

-- case: RollbackInATriggerUndoesTheStatementAndEndsTheBatch
create table t (id int)
create table l (id int)
go
create trigger tr on t for insert as
if exists (select * from inserted where id < 0) rollback transaction
go
insert l values (1)
insert t values (-1)
insert l values (2)
go
insert t values (5)
select (select count(*) from t), (select count(*) from l), @@trancount
-- errors: 3609
-- row: 1|1|0

-- case: RollbackInATriggerUndoesTheWholeTransaction
create table t (id int)
create table l (id int)
go
create trigger tr on t for delete as rollback tran
go
insert t values (1)
begin transaction
insert l values (1)
delete t
commit transaction
go
select (select count(*) from t), (select count(*) from l), @@trancount
-- errors: 3609
-- row: 1|0|0

-- case: ProcedureEndingWithAnotherTransactionCount
create table t (id int)
go
create procedure opens as begin transaction insert t values (1)
go
create procedure closes as rollback transaction
go
exec opens
select @@trancount
exec closes
select @@trancount, count(*) from t
-- errors: 266 266
-- row: 0|0

-- case: DistinctOrderedByWhatItDoesNotSelect
create table t (a int, b int)
insert t values (2, 1)
insert t values (1, 2)
select distinct a from t order by b
-- errors: 145

-- case: DistinctOrderedByWhatItSelects
create table t (a int, b int)
insert t values (2, 1)
insert t values (1, 2)
insert t values (1, 2)
select distinct t.a, b + 1 as c from t order by a desc, c, b + 1, 1
-- row: 2|2
-- row: 1|3

-- case: ViewColumnWithoutAName
create table t (a int)
go
create view v as select a, a + 1 from t
-- errors: 4511

-- case: ViewOrderedWithoutTop
create table t (a int)
go
create view v as select a from t order by a
-- errors: 1033

-- case: ViewWithAColumnListOrTopTakesWhatItNeeds
create table t (a int)
insert t values (3)
go
create view v (x, y) as select a, a + 1 from t
go
create view w as select top 100 percent a, a * 2 as twice from t order by a
go
select x, y, twice from v join w on v.x = w.a
-- row: 3|4|6

-- case: AggregateOfAnAggregate
create table t (a int)
select sum(max(a)) from t
-- errors: 130

-- case: AggregateOfASubquery
create table t (a int)
select sum((select max(a) from t)) from t
-- errors: 130

-- case: NameLongerThan128Characters
create table t (a int)
go
select a as aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa from t
go
select a as [bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb] from t
go
select count(*) as [cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc] from t
-- errors: 103 103
-- row: 0

-- case: RoundKeepsTheTypeOfItsArgument
select round(748.58, -3)
go
select convert(varchar(10), round(748.58, -2)), convert(varchar(10), round(-748.58, -2)), convert(varchar(10), round(748.58, 1))
-- errors: 8115
-- row: 700.00|-700.00|748.60

-- case: GroupByASelectItemsAliasNamesAColumn
create table t (a int, b int)
insert t values (1, 2)
go
select a as x, count(*) from t group by x
go
select 1 as z group by z
go
select a as b, count(*) from t group by b
go
select a + 1 as a, count(*) from t group by a
-- errors: 207 207 8120
-- row: 2|1

-- case: RaiserrorInATriggerIsAMessageAndTheTriggerGoesOn
create table t (id int)
create table l (id int)
go
create trigger tr on t for insert as
begin
    if exists (select * from inserted where id < 0)
    begin
        raiserror ('negative id', 16, 1)
        rollback transaction
        return
    end
    if exists (select * from inserted where id = 0)
    begin
        rollback transaction
        raiserror ('zero id', 16, 1)
    end
    if exists (select * from inserted where id > 100)
        raiserror ('large id', 16, 1)
    insert l select id from inserted
end
go
insert t values (500)
insert t values (1)
go
begin transaction
insert t values (2)
insert t values (-1)
insert t values (3)
go
insert t values (0)
go
select (select count(*) from t), (select count(*) from l), @@trancount
-- errors: 50000 50000 3609 50000 3609
-- row: 2|2|0

-- case: AllColumnsNameTheirOwnInAViewAndADistinctOrder
create table t (a int, b int)
insert t values (1, 2)
insert t values (1, 2)
go
create view v as select * from t
go
create view w as select t.*, a + b as c from t
go
select distinct * from v order by b
select distinct w.* from w order by a, c
-- row: 1|2|3
