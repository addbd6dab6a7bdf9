-- T-SQL semantics of conversions, session options and statement boundaries, written from SQL
-- Server's documented behaviour. Each case runs on a new database; GO ends a batch. "errors"
-- lists the numbers of every error the case's batches report, in order; each "row" is a row
-- of the last result set, its values joined by "|".

-- case: DatetimeStylesOfConvert
create table s (style int)
insert s values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12), (13), (14), (20), (21)
insert s values (100), (101), (102), (103), (104), (105), (106), (107), (108), (109), (110), (111), (112), (113), (114)
insert s values (120), (121), (126)
declare @d datetime, @e datetime
set @d = '2025-12-31T13:05:09.123'
set @e = '2026-01-05T00:07:00'
select style, convert(varchar(30), @d, style), convert(varchar(30), @e, style) from s order by style
-- row: 0|Dec 31 2025  1:05PM|Jan  5 2026 12:07AM
-- row: 1|12/31/25|01/05/26
-- row: 2|25.12.31|26.01.05
-- row: 3|31/12/25|05/01/26
-- row: 4|31.12.25|05.01.26
-- row: 5|31-12-25|05-01-26
-- row: 6|31 Dec 25|05 Jan 26
-- row: 7|Dec 31, 25|Jan 05, 26
-- row: 8|13:05:09|00:07:00
-- row: 9|Dec 31 2025  1:05:09:123PM|Jan  5 2026 12:07:00:000AM
-- row: 10|12-31-25|01-05-26
-- row: 11|25/12/31|26/01/05
-- row: 12|251231|260105
-- row: 13|31 Dec 2025 13:05:09:123|05 Jan 2026 00:07:00:000
-- row: 14|13:05:09:123|00:07:00:000
-- row: 20|2025-12-31 13:05:09|2026-01-05 00:07:00
-- row: 21|2025-12-31 13:05:09.123|2026-01-05 00:07:00.000
-- row: 100|Dec 31 2025  1:05PM|Jan  5 2026 12:07AM
-- row: 101|12/31/2025|01/05/2026
-- row: 102|2025.12.31|2026.01.05
-- row: 103|31/12/2025|05/01/2026
-- row: 104|31.12.2025|05.01.2026
-- row: 105|31-12-2025|05-01-2026
-- row: 106|31 Dec 2025|05 Jan 2026
-- row: 107|Dec 31, 2025|Jan 05, 2026
-- row: 108|13:05:09|00:07:00
-- row: 109|Dec 31 2025  1:05:09:123PM|Jan  5 2026 12:07:00:000AM
-- row: 110|12-31-2025|01-05-2026
-- row: 111|2025/12/31|2026/01/05
-- row: 112|20251231|20260105
-- row: 113|31 Dec 2025 13:05:09:123|05 Jan 2026 00:07:00:000
-- row: 114|13:05:09:123|00:07:00:000
-- row: 120|2025-12-31 13:05:09|2026-01-05 00:07:00
-- row: 121|2025-12-31 13:05:09.123|2026-01-05 00:07:00.000
-- row: 126|2025-12-31T13:05:09.123|2026-01-05T00:07:00

-- case: ConvertToAShortTextKeepsTheStylesFirstCharacters
create table t (d datetime)
insert t values ('2025-12-31')
select convert(varchar(11), d, 106), convert(char(6), d, 112) from t
-- row: 31 Dec 2025|202512

-- case: StyleThatIsNoDatetimeStyle
declare @d datetime
set @d = '2025-12-31'
select convert(varchar(30), @d, 15)
select convert(varchar(30), @d, 99)
select 'after'
-- errors: 281 281
-- row: after

-- case: RowCountAfterAFailedStatementIsZero
create table t (id int primary key)
insert t values (1)
insert t values (1)
select @@rowcount
-- errors: 2627
-- row: 0

-- case: TriggerSwitchFollowedBySelect
create table t (id int)
go
create trigger tr on t for insert as update t set id = id + 10
go
alter table t disable trigger all
select count(*) from t
insert t values (1)
alter table t enable trigger tr
select id from t union all select 2
-- row: 1
-- row: 2

-- case: CaseOfTextAndIntegerResultsIsAnInteger
select case when 1 = 1 then '07' else 1 end, case when 1 = 0 then 'x' else 2 end, case when 1 = 1 then N' 8 ' else cast(1 as bigint) end + 1
-- row: 7|2|9

-- case: CaseOfATextColumnAndIntegersIsAnInteger
create table t (code varchar(5), name nvarchar(5), amount money, d datetime)
insert t values ('07', N'x', 2.5, '2026-01-05')
select case when 1 = 1 then name else 1 end from t
select 'after'
go
declare @v varchar(5)
set @v = '08'
select case when 1 = 1 then code else 0 end, case when 1 = 1 then @v else 0 end, case when 1 = 0 then name else 1 end, convert(varchar(10), case when 1 = 1 then amount else 0 end), convert(varchar(10), case when 1 = 1 then d else 0 end, 112) from t
-- errors: 245
-- row: 7|8|1|2.50|20260105

-- case: CaseOfTextAndIntegerResultsFailsOnATextThatIsNoNumber
select case when 1 = 1 then 'x' else 1 end
select 'after'
go
select 'next'
-- errors: 245
-- row: next

-- case: SettingsTheServerBehavesByAreTaken
set ansi_nulls on
set quoted_identifier on
set ansi_warnings on
set ansi_padding on
set concat_null_yields_null on
set ansi_null_dflt_on on
set arithabort off
set implicit_transactions off
set transaction isolation level read committed
set dateformat mdy
set language us_english
set lock_timeout 5000
set nocount on
select 'ran'
-- row: ran

-- case: AnsiNullsOffIsRefused
set ansi_nulls off
select 'ran'
-- errors: 102

-- case: ConcatNullYieldsNullOffIsRefused
set concat_null_yields_null off
select 'ran'
-- errors: 102

-- case: DateFormatOtherThanMonthFirstIsRefused
set dateformat ymd
select 'ran'
-- errors: 102

-- case: IsolationLevelThatIsNoneIsRefused
set transaction isolation level chaos
-- errors: 102
