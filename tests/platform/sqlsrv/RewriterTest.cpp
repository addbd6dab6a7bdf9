// The statement forms the system sends, translated and run on a small fixture: the bill
// settlement's clear-link updates, deletes and trigger switches, and the forms its other
// batches use (UPDATE ... FROM, DELETE ... FROM ... JOIN, IF EXISTS, SELECT INTO, ...).
#include "TsqlFixture.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::testing {
namespace {

class RewriterTest : public TsqlTest
{
protected:
    // Heads 1..4 (type 21; 4 is after the cut-off), their lines, and purchase orders of
    // which only 100 still exists.
    void SetUp() override
    {
        TsqlTest::SetUp();
        run(u"create table ICStockBill (FInterID int not null primary key, FTranType int, FDate datetime, "
            "FOrderInterID int default 0, FOrderType int default 0, FNote varchar(20) null)\n"
            "create table ICStockBillEntry (FInterID int not null, FEntryID int not null, FQty decimal(18,2), "
            "FOrderInterID int, FSourceTranType int, FSourceInterID int)\n"
            "create table POOrder (FInterID int primary key, FDate datetime)\n"
            "insert ICStockBill (FInterID, FTranType, FDate, FOrderInterID) values (1, 21, '2025-03-01', 100)\n"
            "insert ICStockBill (FInterID, FTranType, FDate, FOrderInterID) values (2, 21, '2025-06-01', 200)\n"
            "insert ICStockBill (FInterID, FTranType, FDate, FOrderInterID) values (3, 21, '2025-09-01', 0)\n"
            "insert ICStockBill (FInterID, FTranType, FDate, FOrderInterID) values (4, 21, '2026-02-01', 0)\n"
            "insert ICStockBillEntry values (1, 1, 5, 100, 71, 100)\n"
            "insert ICStockBillEntry values (2, 1, 0, 200, 71, 200)\n"
            "insert ICStockBillEntry values (3, 1, 0, 0, 0, 0)\n"
            "insert ICStockBillEntry values (3, 2, 0, 0, 0, 0)\n"
            "insert ICStockBillEntry values (9, 1, 1, 0, 0, 0)\n"
            "insert POOrder values (100, '2025-01-01')"_s);
    }
    QStringList heads() { return rows(u"select FInterID, FOrderInterID from ICStockBill order by FInterID"_s); }
};

// The bare FInterID in the subquery binds to POOrder, the innermost table that has it, and not to
// the alias t. Head 2's link 200 finds no order and is set to 0, head 1's 100 is kept, and heads 3
// and 4 already fail FOrderInterID>0.
TEST_F(RewriterTest, ClearsHeadLinksToRemovedBills)
{
    run(u"update t set t.FOrderInterID= 0,FOrderType=0 from ICStockBill as t where FTranType=21 and FOrderInterID>0 "
        "and not exists (select 1 from POOrder where  t.FOrderInterID=FInterID)"_s);
    EXPECT_EQ(heads(), (QStringList{u"1|100"_s, u"2|0"_s, u"3|0"_s, u"4|0"_s}));
}

TEST_F(RewriterTest, ClearsLineLinksThroughTheHead)
{
    run(u"update b set FOrderInterID= 0,FSourceInterID=0 from ICStockBill as a left join ICStockBillEntry as b "
        "on a.FInterID= b.FInterID where FTranType=21 and b.FSourceTranType=71 and  b.FOrderInterID>0 "
        "AND not exists (select 1 from POOrder where  b.FOrderInterID=FInterID)"_s);
    EXPECT_EQ(
        rows(u"select FInterID, FOrderInterID, FSourceInterID from ICStockBillEntry where FEntryID = 1 order by FInterID"_s),
        (QStringList{u"1|100|100"_s, u"2|0|0"_s, u"3|0|0"_s, u"9|0|0"_s}));
}

TEST_F(RewriterTest, ClearsOrderLinksWithCaseAssignmentsSeeingOldValues)
{
    run(u"update b set b.FOrderInterID = 0,b.FSourceTranType = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 "
        "ELSE b.FSourceTranType END,b.FSourceInterID = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE "
        "b.FSourceInterID END from ICStockBill as a left join ICStockBillEntry as b on a.FInterID= b.FInterID "
        "where FTranType=21 and  b.FOrderInterID>0 AND not exists (select 1 from POOrder where b.FOrderInterID=POOrder.FInterID)"_s);
    EXPECT_EQ(rows(u"select FOrderInterID, FSourceTranType, FSourceInterID from ICStockBillEntry where FInterID = 2"_s),
              QStringList{u"0|0|0"_s});
    EXPECT_EQ(rows(u"select FOrderInterID, FSourceTranType, FSourceInterID from ICStockBillEntry where FInterID = 1"_s),
              QStringList{u"100|71|100"_s});
}

TEST_F(RewriterTest, DeletesBillsInLineFormWithExternalAndDownLinkConditions)
{
    // T_Ext marks bills 2 and 3 for 2026, so only these two can pass the exists condition.
    run(u"create table T_Ext (FID int, FYear int)\ninsert T_Ext values (2, 2026)\ninsert T_Ext values (3, 2026)"_s);
    // Bill 2 is referred to by a later bill of another type: it stays.
    run(u"create table POInStock (FInterID int, FDate datetime)\ncreate table POInStockEntry (FInterID int, FSourceInterID int, FSourceTranType int)\n"
        "insert POInStock values (50, '2026-03-01')\ninsert POInStockEntry values (50, 2, 21)"_s);
    // The aliases a1 and b1 name different tables in the two subqueries, each scoped to its own
    // query. In the last subquery the bare FDate binds to POInStock. The derived table b sums only
    // non-zero lines, so a head without such lines gets a NULL FQty from the LEFT JOIN, which the
    // is null test admits.
    const QString batch =
        u"alter table ICStockBill disable trigger all\r\n\r\n"
        "delete a from ICStockBill as a left join (select a1.FInterID,isnull(sum(b1.FQty),0) as FQty from ICStockBill as a1 "
        "left join ICStockBillEntry as b1 on a1.FInterID=b1.FInterID where FTranType=21 and (b1.FQty <>0 ) group by a1.FInterID) as b "
        "on a.FInterID=b.FInterID where  a.FTranType=21 and a.FDate<'2026-01-01' and (b.FQty=0 or b.FQty is null)"
        "and exists (select 1 from T_Ext where FID=a.FInterID and FYear=2026)"
        " and not exists (select 1 from POInStock as a1 left join POInStockEntry as b1 on a1.FInterID= b1.FInterID where "
        "b1.FSourceTranType=21 and  b1.FSourceInterID= a.FInterID and FDate >= '2026-01-01')\r\n"
        "delete b from ICStockBillEntry as b left join ICStockBill as a on b.FInterID = a.FInterID where a.FInterID is null"_s;
    // The second DELETE finds headless lines through the NULL a.FInterID of its LEFT JOIN. It must
    // run after the first DELETE to take the two lines of 3 along with the orphan line of 9.
    run(batch);
    // 1 has a non-zero line, 2 is referred to, 4 is after the cut-off; 3 goes with its lines,
    // and so does the orphan line of 9.
    EXPECT_EQ(rows(u"select FInterID from ICStockBill order by FInterID"_s), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    // DISTINCT only matters for heads with several lines. Heads 1 and 2 are left with one line
    // each, and head 4 never had any.
    EXPECT_EQ(rows(u"select distinct FInterID from ICStockBillEntry order by FInterID"_s), (QStringList{u"1"_s, u"2"_s}));
}

TEST_F(RewriterTest, DeletesBillsInHeadForm)
{
    // Only head 3 is dated before the cut-off and has no order link. Heads 1 and 2 carry 100 and
    // 200, and head 4 is dated 2026-02-01.
    run(u"delete a from ICStockBill as a  where a.FTranType=21 and a.FDate<'2026-01-01' and  a.FOrderInterID=0\r\n"_s);
    EXPECT_EQ(rows(u"select FInterID from ICStockBill order by FInterID"_s), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
}

TEST_F(RewriterTest, DropsTheSettlementTablesWhenTheyExist)
{
    // Only T_BillSettle is created, so the first IF drops it and the second finds no T_BillDepend
    // and does nothing.
    run(u"create table T_BillSettle (FBillType int)"_s);
    const QString batch =
        u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillSettle')\r\n\tdrop table T_BillSettle\r\n"
        "if exists (select 1 from sysobjects where xtype='U' and name ='T_BillDepend')\r\n\tdrop table T_BillDepend"_s;
    run(batch);
    // The names are given in lower case against stored mixed-case names, so both counts also show
    // that sysobjects names match regardless of case.
    EXPECT_EQ(rows(u"select count(*) from sysobjects where name = 't_billsettle'"_s), QStringList{u"0"_s});
    EXPECT_EQ(rows(u"select count(*) from sysobjects where xtype = 'U' and name = 'icstockbill'"_s), QStringList{u"1"_s});
    run(batch); // neither exists now: nothing to do
}

TEST_F(RewriterTest, RunsTheSystemsOtherStatementForms)
{
    run(u"create table t_rp_systemprofile (fcategory varchar(20), fkey varchar(40), fvalue varchar(255))\n"
        "insert into t_rp_systemprofile values ('ARP', 'FFinishInitAP', '1')\n"
        "insert into t_rp_systemprofile values ('arp', 'FFinishInitAR', '1')"_s);
    // Both rows add to the sum of 2 although only one category is spelt 'arp' in lower case, so
    // the text comparison ignores case.
    EXPECT_EQ(
        rows(
            u"select sum(convert(int,fvalue))as FIsUsed from t_rp_systemprofile where fcategory='arp' and fkey in('FFinishInitAP','FFinishInitAR')"_s),
        QStringList{u"2"_s});
    // No row has fkey 'New', so NOT EXISTS holds and FFinishInitAP's value becomes '0'.
    run(u"If NOT Exists(select 1 from t_rp_systemprofile where fkey = 'New') Update t_rp_systemprofile set fvalue = '0' where fkey = 'FFinishInitAP'"_s);
    // The two statements share one line with no separator. The delete and then the insert leave
    // FFinishInitAR at '5'.
    run(u"Delete from t_rp_systemprofile where fkey='FFinishInitAR' Insert into t_rp_systemprofile values ('arp', 'FFinishInitAR', '5')"_s);
    // fvalue is varchar, so + concatenates: '5' + '0' gives '50', not a sum.
    run(u"Update t_rp_systemprofile set fvalue = fvalue + '0' where fkey = 'FFinishInitAR'\r\nUpdate t_rp_systemprofile set fcategory = 'X' where fkey = 'FFinishInitAP'\r\n"_s);
    // Ordered by fkey, FFinishInitAP comes before FFinishInitAR, giving X|0 then arp|50.
    EXPECT_EQ(rows(u"select fcategory, fvalue from t_rp_systemprofile order by fkey"_s), (QStringList{u"X|0"_s, u"arp|50"_s}));
}

TEST_F(RewriterTest, SelectsIntoTemporaryAndNewTables)
{
    // #heads takes heads 1 and 2. The second SELECT INTO runs in the same batch, so it must see
    // the temporary table the first one created.
    run(u"select FInterID, FDate into #heads from ICStockBill where FInterID < 3\n"
        "select h.FInterID into t_Copy from #heads as h"_s);
    EXPECT_EQ(rows(u"select count(*) from #heads"_s), QStringList{u"2"_s});
    // The table made by SELECT INTO is also found under the dbo schema name.
    EXPECT_EQ(rows(u"select FInterID from dbo.t_Copy"_s), (QStringList{u"1"_s, u"2"_s}));
    // SELECT INTO a table that already exists fails with 2714 instead of adding rows.
    EXPECT_EQ(errorOf(u"select 1 as a into t_Copy"_s), 2714);
    const QList<ado::Result> results = run(u"select FDate from #heads"_s);
    // The datetime column keeps the type number 135 in the result's column description after
    // passing through SELECT INTO.
    EXPECT_EQ(results.first().rowSet.columns.first().type, 135);
}

TEST_F(RewriterTest, AltersTablesKeepingDataAndIndexes)
{
    // The index exists before the ALTERs, and the update fills FNote so that the widening ALTER
    // COLUMN has data to keep.
    run(u"create index ix_note on ICStockBill (FNote)\n"
        "alter table ICStockBill add FCheck int null default 0, FMemo varchar(10) null\n"
        "update ICStockBill set FNote = 'n' + convert(varchar(5), FInterID)\n"
        "alter table ICStockBill alter column FNote varchar(100) null"_s);
    const QList<ado::Result> results = run(u"select FNote, FCheck, FMemo from ICStockBill where FInterID = 3"_s);
    // definedSize reports the widened varchar(100), not the original 20.
    EXPECT_EQ(results.first().rowSet.columns.first().definedSize, 100);
    // Row 3 keeps its note 'n3' through ALTER COLUMN. FCheck reads 0 from its default, and FMemo,
    // which has no default, reads NULL.
    EXPECT_EQ(rows(u"select FNote, FCheck, FMemo from ICStockBill where FInterID = 3"_s), QStringList{u"n3|0|NULL"_s});
    // The index created before the ALTERs still exists, and a second index of the same name is
    // refused with 1913.
    EXPECT_EQ(rows(u"select count(*) from sysindexes where name = 'ix_note'"_s), QStringList{u"1"_s});
    EXPECT_EQ(errorOf(u"create index ix_note on ICStockBill (FDate)"_s), 1913);
    run(u"drop index ICStockBill.ix_note"_s);
}

TEST_F(RewriterTest, AddsAndDropsConstraintsKeepingData)
{
    // Row 5 goes in while DF_Memo exists and row 6 goes in after the constraint is dropped, so
    // only row 5 takes 'none'.
    run(u"alter table ICStockBill add FMemo varchar(10) null\n"
        "alter table ICStockBill add constraint DF_Memo default ('none') for FMemo\n"
        "insert ICStockBill (FInterID, FTranType) values (5, 1)\n"
        "alter table ICStockBill drop constraint DF_Memo\n"
        "insert ICStockBill (FInterID, FTranType) values (6, 1)"_s);
    EXPECT_EQ(rows(u"select FInterID, isnull(FMemo, '-') from ICStockBill where FInterID >= 5 order by 1"_s),
              (QStringList{u"5|none"_s, u"6|-"_s}));
    // WITH NOCHECK adds the key over the existing row (1,'a'). From then on a second FID 1 is
    // refused with 2627.
    run(u"create table t_K (FID int not null, FName varchar(10))\ninsert t_K values (1, 'a')\n"
        "alter table t_K with nocheck add constraint PK_K primary key clustered (FID)"_s);
    EXPECT_EQ(errorOf(u"insert t_K values (1, 'b')"_s), 2627);
    // Once the key is dropped the duplicate is accepted, leaving two rows.
    run(u"alter table t_K drop constraint PK_K\ninsert t_K values (1, 'b')"_s);
    EXPECT_EQ(rows(u"select count(*) from t_K"_s), QStringList{u"2"_s});
    // Dropping a constraint that does not exist fails with 3728.
    EXPECT_EQ(errorOf(u"alter table t_K drop constraint PK_Nothing"_s), 3728);
}

TEST_F(RewriterTest, NamesOtherDatabasesAndMaster)
{
    // AIS2025 is added beside the session's current database, which db_name() below reports as
    // AIS2026.
    catalog->add(u"AIS2025"_s);
    // AIS2025.dbo.t_Old and AIS2025..t_Old name the same table. master..sysdatabases is filled
    // here so that db_name has a row to read.
    run(u"create table AIS2025.dbo.t_Old (FID int)\ninsert into AIS2025..t_Old values (7)\n"
        "create table master.dbo.sysdatabases (name varchar(128), dbid int)\ninsert master..sysdatabases values ('AIS2026', 7)"_s);
    // The unqualified sysdatabases resolves to the table in master, joining t_Old's 7 to dbid 7.
    EXPECT_EQ(rows(u"select o.FID from AIS2025..t_Old as o join sysdatabases as d on d.dbid = o.FID"_s), QStringList{u"7"_s});
    EXPECT_EQ(rows(u"select db_name(7), db_name()"_s), QStringList{u"AIS2026|AIS2026"_s});
    // t_Old exists only in AIS2025, so the unqualified name fails with 208 while AIS2026 is
    // current.
    EXPECT_EQ(errorOf(u"select * from t_Old"_s), 208);
    run(u"use AIS2025"_s);
    EXPECT_EQ(engine->currentDatabase(), u"AIS2025"_s);
    EXPECT_EQ(rows(u"select FID from t_Old"_s), QStringList{u"7"_s});
    // sysfiles of AIS2025 lists a data file and a log file named after it, in fileid order.
    EXPECT_EQ(rows(u"select name from sysfiles order by fileid"_s), (QStringList{u"AIS2025_Data"_s, u"AIS2025_Log"_s}));
    EXPECT_TRUE(engine->holds(u"AIS2025"_s));
    EXPECT_FALSE(engine->holds(u"AIS2026"_s));

    // A database whose name holds a quote is named safely in the SQL built for it.
    catalog->add(u"O'Brien"_s);
    run(u"use [O'Brien]\ncreate table t_Q (FID int, FName varchar(10))"_s);
    // The trigger body names t_Q with no database, and it is created while O'Brien is current.
    run(u"create trigger tr_Q on t_Q for insert as update t_Q set FName = 'fired'"_s);
    run(u"use AIS2025"_s);
    // The insert runs from AIS2025 through the qualified name, yet the trigger still updates
    // O'Brien's t_Q, as the 'fired' value below shows.
    run(u"insert into [O'Brien]..t_Q (FID) values (1)"_s);
    EXPECT_EQ(rows(u"select FName from [O'Brien]..t_Q"_s), QStringList{u"fired"_s});
    // syscolumns, read through the quoted database name, holds the two columns of t_Q.
    EXPECT_EQ(rows(u"select count(*) from [O'Brien]..syscolumns"_s), QStringList{u"2"_s});

    // A procedure's body, like a trigger's, names the tables of its own database.
    run(u"use [O'Brien]"_s);
    run(u"create procedure p_Q as select FName from t_Q"_s);
    // A procedure whose body holds USE can be created; only running it fails, with 154.
    run(u"create procedure p_Use as use AIS2025"_s);
    run(u"use AIS2025"_s);
    EXPECT_EQ(rows(u"exec [O'Brien]..p_Q"_s), QStringList{u"fired"_s});
    // Running p_Q from AIS2025 leaves the current database unchanged.
    EXPECT_EQ(engine->currentDatabase(), u"AIS2025"_s);
    EXPECT_EQ(errorOf(u"exec [O'Brien]..p_Use"_s), 154);
}

// SQLite attaches no file inside a transaction: the databases a batch names are opened
// before its BEGIN TRAN runs.
TEST_F(RewriterTest, NamesAnotherDatabaseInsideTheBatchsOwnTransaction)
{
    catalog->add(u"AIS2025"_s);
    run(u"create table AIS2025..t_Old (FID int)"_s);
    // After release, holds no longer reports AIS2025, so the batch below is the one that must open
    // it, with its own BEGIN TRAN pending.
    engine->release(u"AIS2025"_s);
    ASSERT_FALSE(engine->holds(u"AIS2025"_s));
    // AIS2025 is named in two forms, one of them inside an IF. Both inserts must land, and the
    // count of 2 checks this.
    run(u"begin tran\ninsert into AIS2025.dbo.t_Old values (1)\nif 1 = 1 insert into AIS2025..t_Old values (2)\ncommit"_s);
    EXPECT_EQ(rows(u"select count(*) from AIS2025..t_Old"_s), QStringList{u"2"_s});
}

TEST_F(RewriterTest, StoresAndRunsProcedures)
{
    // @total has a default and is OUTPUT. The first SELECT only assigns, and RETURN hands 5 to the
    // caller.
    run(u"create procedure p_Count @type int, @total int = 0 output as\n"
        "select @total = count(*) from ICStockBill where FTranType = @type\n"
        "select FInterID from ICStockBill where FTranType = @type and FInterID > 3\n"
        "return 5"_s);
    // Four heads have type 21, so @n gets 4 and @r takes the RETURN value 5.
    EXPECT_EQ(rows(u"declare @n int, @r int\nexec @r = p_Count 21, @n output\nselect @n, @r"_s), QStringList{u"4|5"_s});
    // @total is left at its default, and the only row returned comes from the second SELECT: head
    // 4, the one above 3.
    EXPECT_EQ(rows(u"exec p_Count @type = 21"_s), QStringList{u"4"_s});
    ado::Parameter type;
    type.name = u"@type"_s;
    type.value = 21;
    // executeProcedure passes the named parameter directly. Its first result holds the single row
    // for head 4.
    EXPECT_EQ(engine->executeProcedure(u"p_Count"_s, {type}).first().rowSet.rows.size(), 1);
    // The stored name is found through the upper-case 'P_COUNT', and its xtype is P.
    EXPECT_EQ(rows(u"select xtype from sysobjects where name = 'P_COUNT'"_s), QStringList{u"P"_s});
    // sp_helptext returns one row per line of the procedure's four-line text.
    EXPECT_EQ(rows(u"sp_helptext p_Count"_s).size(), 4);
    // Creating the procedure again under the same name fails with 2714.
    EXPECT_EQ(errorOf(u"create procedure p_Count as select 1"_s), 2714);
    // object_id gives the procedure an id above 1000000 and the table a positive one. An unknown
    // name gives NULL, shown here as -1.
    EXPECT_EQ(
        rows(u"select object_id('p_Count') - 1000000 > 0, object_id('ICStockBill') > 0, isnull(object_id('nothing'), -1)"_s),
        QStringList{u"1|1|-1"_s});
    // Brackets, the schema and lower case all resolve to the stored spelling ICStockBill.
    EXPECT_EQ(rows(u"select object_name(object_id('[dbo].[icstockbill]'))"_s), QStringList{u"ICStockBill"_s});
    run(u"drop procedure p_Count"_s);
    // After DROP PROCEDURE the name no longer runs, failing with 2812.
    EXPECT_EQ(errorOf(u"exec p_Count 21"_s), 2812);
}

TEST_F(RewriterTest, HandsServerStatementsInsideCompoundOnesToTheServer)
{
    // With no admin handler set, DROP DATABASE inside an IF fails with 50000.
    EXPECT_EQ(errorOf(u"if 1 = 1 drop database AIS2025"_s), 50000);
    QStringList dropped;
    // The handler receives the parsed statement. It takes the DropDatabaseStatement alternative,
    // collects its names, and returns no results.
    engine->setAdminHandler([&](const AdminStatement& statement) {
        dropped += std::get<DropDatabaseStatement>(statement).names;
        return QList<ado::Result>();
    });
    // No head 99 exists, so the IF's condition holds and the inner DROP DATABASE reaches the
    // handler.
    run(u"if not exists (select 1 from ICStockBill where FInterID = 99) drop database AIS2025"_s);
    EXPECT_EQ(dropped, QStringList{u"AIS2025"_s});
}

TEST_F(RewriterTest, RunsDynamicSqlAndTransactions)
{
    // The statement text is built from the variable at run time and deletes POOrder's only row,
    // 100.
    run(u"declare @t varchar(30) set @t = 'POOrder' exec ('delete from ' + @t)"_s);
    EXPECT_EQ(rows(u"select count(*) from POOrder"_s), QStringList{u"0"_s});
    // @id gets 8 through sp_executesql's parameter definition list.
    run(u"exec sp_executesql N'insert POOrder (FInterID) values (@id)', N'@id int', @id = 8"_s);
    // The rollback inside the batch discards row 9.
    run(u"begin tran insert POOrder (FInterID) values (9) rollback tran"_s);
    // The transaction opened on the engine spans the next run, so commitTrans keeps row 10.
    engine->beginTrans();
    run(u"insert POOrder (FInterID) values (10)"_s);
    engine->commitTrans();
    EXPECT_EQ(rows(u"select FInterID from POOrder order by 1"_s), (QStringList{u"8"_s, u"10"_s}));
}

} // namespace
} // namespace sqlsrv::testing

namespace sqlsrv::testing {
namespace {

TEST_F(RewriterTest, FiresTriggersForEachRowUntilSwitchedOff)
{
    // t_Log records which bill each trigger call saw, with its link before and after the change.
    run(u"create table t_Log (FInterID int, FEvent varchar(10), FOld int, FNew int)"_s);
    // On UPDATE both pseudo-tables hold the changed heads, so the first INSERT logs them and the
    // second finds none. On DELETE inserted is empty, so only the second INSERT logs.
    run(u"create trigger tr_Bill on ICStockBill for insert, update, delete as\n"
        "insert t_Log select i.FInterID, 'changed', d.FOrderInterID, i.FOrderInterID from inserted as i left join deleted as d on d.FInterID = i.FInterID\n"
        "insert t_Log select FInterID, 'gone', FOrderInterID, null from deleted where FInterID not in (select FInterID from inserted)"_s);
    // Heads 1 and 2 go from 100 and 200 to 101 and 201. Head 3 is deleted with link 0 and logged
    // with FNew NULL, which the query shows as -1.
    run(u"update ICStockBill set FOrderInterID = FOrderInterID + 1 where FInterID <= 2\ndelete ICStockBill where FInterID = 3"_s);
    EXPECT_EQ(rows(u"select FInterID, FEvent, FOld, isnull(FNew, -1) from t_Log order by FInterID"_s),
              (QStringList{u"1|changed|100|101"_s, u"2|changed|200|201"_s, u"3|gone|0|-1"_s}));
    EXPECT_EQ(rows(u"select xtype from sysobjects where name = 'tr_Bill'"_s), QStringList{u"TR"_s});

    // A trigger another session creates fires here too.
    Engine other(*catalog, u"AIS2026"_s);
    // The trigger is created by a second Engine on the same catalog and database, executing each
    // statement ParseBatch returns.
    for (
        const Statement& statement : ParseBatch(
            u"create trigger tr_Order on POOrder for insert as insert t_Log (FInterID, FEvent) select FInterID, 'order' from inserted"_s))
        other.execute(statement, {});
    // The insert made in this session fires the other session's trigger once.
    run(u"insert POOrder values (300, '2026-01-01')"_s);
    EXPECT_EQ(rows(u"select count(*) from t_Log where FEvent = 'order'"_s), QStringList{u"1"_s});

    // Switched off, the trigger stays off for every later session until switched on.
    run(u"alter table ICStockBill disable trigger all"_s);
    // A new engine replaces the session, so the disabled state must outlive the session that set
    // it.
    engine = std::make_unique<Engine>(*catalog, u"AIS2026"_s);
    // Deleting head 4 adds no log row, so the count stays at the three from before.
    run(u"delete ICStockBill where FInterID = 4"_s);
    EXPECT_EQ(rows(u"select count(*) from t_Log where FEvent in ('changed', 'gone')"_s), QStringList{u"3"_s});
    // With the triggers enabled again, inserting head 5 logs one 'changed' row, with FOld NULL
    // from the empty deleted table.
    run(u"alter table ICStockBill enable trigger all\ninsert ICStockBill (FInterID, FTranType) values (5, 1)"_s);
    EXPECT_EQ(rows(u"select count(*) from t_Log where FInterID = 5"_s), QStringList{u"1"_s});

    // TRUNCATE TABLE fires no trigger.
    run(u"create table t_Copy (FInterID int)\ninsert t_Copy values (1)\n"
        "create trigger tr_Copy on t_Copy for delete as insert t_Log (FInterID, FEvent) values (0, 'truncated')\n"
        "truncate table t_Copy"_s);
    // TRUNCATE removed row 1 without logging anything.
    EXPECT_EQ(rows(u"select count(*) from t_Log where FEvent = 'truncated'"_s), QStringList{u"0"_s});
    run(u"insert t_Copy values (2)\ndelete t_Copy"_s);
    // The plain DELETE fires tr_Copy once, so exactly one 'truncated' row appears.
    EXPECT_EQ(rows(u"select count(*) from t_Log where FEvent = 'truncated'"_s), QStringList{u"1"_s});

    // A failing trigger fails its statement, which then leaves no trace.
    run(u"drop trigger tr_Bill\ncreate trigger tr_Refuse on ICStockBill after delete as select 1 / 0"_s);
    // The delete of every head fails through the trigger's 1 / 0, with 8134.
    EXPECT_EQ(errorOf(u"delete ICStockBill"_s), 8134);
    // Heads 1, 2 and 5 all remain, so the failed DELETE was undone as a whole.
    EXPECT_EQ(rows(u"select count(*) from ICStockBill"_s), QStringList{u"3"_s});
}

} // namespace
} // namespace sqlsrv::testing

namespace sqlsrv::testing {
namespace {

TEST_F(RewriterTest, RunsTheIdiomsOfUpgradeScripts)
{
    // The view does not exist yet, so the first IF skips DROP VIEW. FCheckerID is added before
    // p_Open is created, and p_Open's body selects that column.
    run(u"set nocount on\nset ansi_nulls on\nset transaction isolation level read uncommitted\n"
        "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[v_Open]') and OBJECTPROPERTY(id, N'IsView') = 1)\n"
        "drop view [dbo].[v_Open]\n"
        "create view v_Open as select FInterID from ICStockBill where FDate >= '2026-01-01'\n"
        "if not exists (select * from syscolumns where id = object_id('ICStockBill') and name = 'FCheckerID')\n"
        "alter table ICStockBill add FCheckerID int null\n"
        "create procedure p_Open as select FInterID, FCheckerID from ICStockBill where FInterID in (select FInterID from v_Open)"_s);
    // Only head 4 is dated from 2026 on, so v_Open has one row.
    EXPECT_EQ(rows(u"select count(*) from v_Open"_s), QStringList{u"1"_s});
    // The filegroup, FILLFACTOR and TEXTIMAGE_ON clauses are accepted, and the primary key still
    // holds, as the 2627 below shows.
    run(u"CREATE TABLE [dbo].[t_Scheme] ([FID] [int] NOT NULL, [FName] [nvarchar] (80) NULL, "
        "CONSTRAINT [PK_Scheme] PRIMARY KEY CLUSTERED ([FID]) WITH FILLFACTOR = 90 ON [PRIMARY]) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]\n"
        "create view v_Scheme as select top 100 percent FID, FName from t_Scheme order by FName"_s);
    EXPECT_EQ(errorOf(u"insert t_Scheme values (1, 'a') insert t_Scheme values (1, 'b')"_s), 2627);
    // INSERT ... EXEC fills #open with the rows p_Open returns.
    run(u"create table #open (FInterID int, FCheckerID int)\ninsert #open exec p_Open"_s);
    // Head 4 has no FCheckerID value, so its NULL shows as 0.
    EXPECT_EQ(rows(u"select FInterID, isnull(FCheckerID, 0) from #open"_s), QStringList{u"4|0"_s});
    // With NOCOUNT on, changes report no counts.
    EXPECT_TRUE(run(u"update ICStockBill set FNote = 'x'"_s).isEmpty());
    // Options that would change results here are refused rather than ignored.
    EXPECT_EQ(errorOf(u"set rowcount 10"_s), 102);
    // DATEFORMAT is refused with the same 102 as ROWCOUNT.
    EXPECT_EQ(errorOf(u"set dateformat dmy"_s), 102);
}

} // namespace
} // namespace sqlsrv::testing
