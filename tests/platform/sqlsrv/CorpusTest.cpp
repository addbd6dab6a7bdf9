// Every SQL text the system sends, run on the embedded server through a Session against an
// account set and a master shaped as the system expects, each checked for its effect: the
// rows it returns, the rows it changes, or the error SQL Server gives. Placeholders that the
// system fills at run time carry realistic values; "{dir}" is a folder of the test's own.
#include "ServerFixture.h"
#include "sqlsrv/Session.h"
#include "sqlsrv/SqlOleDb.h"

using namespace Qt::StringLiterals;

namespace sqlsrv::test {

namespace {

// Name of the account database that SetUp creates and the default database of every case. The case
// texts and AccountSchema's seed rows spell the same name out literally, for example in backup
// file names and in 'AcctDemo2009..' prefixes, so changing it here alone would make those cases
// fail.
const QString Account = u"AcctDemo2009"_s;

// The account set's tables with a few rows each.
const char* const AccountSchema = R"(
create table t_SystemProfile (FCategory varchar(30), FKey varchar(50), FValue varchar(255), FDescription varchar(255), FLevel int, FReadonly bit)
insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'Version', '9.0')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'ServicePack', '9.04.01')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'AcctType', 'STANDARD')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('Base', 'SettleCheckInit', '9.0')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'Closed', '1')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'CurrentYear', '2009')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'CurrentPeriod', '12')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'InitClosed', '1')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'StartYear', '2008')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('GL', 'StartPeriod', '1')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('PA', 'CurrentYear', '2009')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('PA', 'CurrentPeriod', '12')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('PA', 'PaIsClsPeriodClose', '1')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('PA', 'FundInit', '0')
insert into t_SystemProfile (FCategory, FKey, FValue) values ('Ambervale', 'Year', '2009')
create table t_RP_SystemProfile (FCategory varchar(30), FKey varchar(50), FValue varchar(255))
insert into t_RP_SystemProfile values ('arp', 'FFinishInitAP', '1')
insert into t_RP_SystemProfile values ('arp', 'FFinishInitAR', '0')
insert into t_RP_SystemProfile values ('RP', 'FARCurYear', '2009')
insert into t_RP_SystemProfile values ('RP', 'FARCurPeriod', '12')
create table t_Perioddate (FYear int, FPeriod int, FStartDate datetime, FEndDate datetime)
insert into t_Perioddate values (2009, 12, '2009-12-01', '2009-12-31')
insert into t_Perioddate values (2010, 1, '2010-01-01', '2010-01-31')
create table t_SubSys (FNumber varchar(10), FName varchar(80), FYear int, FPeriod int, FCheckout int, FUsed int, FSubsysID int)
insert into t_SubSys values ('GL', 'General ledger', 2009, 12, 0, 1, 1)
insert into t_SubSys values ('GL', 'General ledger', 2009, 11, 1, 1, 1)
insert into t_SubSys values ('FA', 'Fixed assets', 2009, 12, 0, 0, 2)
create table t_Log (FDate datetime, FUserID int, FDescription varchar(255))
insert into t_Log values ('2009-12-30', 16394, 'posted')
insert into t_Log values ('2009-12-31', 16394, 'closed')
create table t_Balance (FYear int, FPeriod int, FAccountID int, FDetailID int, FCurrencyID int, FBeginBalanceFor money, FDebitFor money, FCreditFor money, FYtdDebitFor money, FYtdCreditFor money, FEndBalanceFor money, FBeginBalance money, FDebit money, FCredit money, FYtdDebit money, FYtdCredit money, FEndBalance money)
insert into t_Balance values (2009, 12, 1001, 0, 1, 10, 5, 3, 50, 30, 12, 10, 5, 3, 50, 30, 12)
insert into t_Balance values (2009, 12, 1002, 0, 1, 20, 0, 0, 0, 0, 20, 20, 0, 0, 0, 0, 20)
create table t_Currency (FCurrencyID int, FNumber varchar(10), FName varchar(40), FScale int)
insert into t_Currency values (1, 'RMB', 'Renminbi', 2)
create table t_user (FUserID int, FName varchar(40), FSID varchar(100))
insert into t_user values (16394, 'Administrator', 'S-1-5-21-1')
insert into t_user values (16395, 'Clerk', 'S-1-5-21-2')
create table T_PA_pama (FYear int, FPeriod int, FPutNo int)
insert into T_PA_pama values (2009, 12, 1)
create table t_PAFund_Balance (FItemID int)
create table t_billsettle (fbilltype int, FIsSettle int, FTypeField varchar(30), FHeadTable varchar(30), FBodyTable varchar(30), FHeadKey varchar(30), FBodyKey varchar(30), FCondition varchar(255), FDateField varchar(30), FDateType int)
insert into t_billsettle values (71, 1, 'FTranType', 'POOrder', 'POOrderEntry', 'FInterID', 'FInterID', '', 'FDate', 0)
create table t_billdepend (FBillType int, FDirection int, FDependType int, FLinkPosition int, FLinkTypeField varchar(30), FLinkInterIdField varchar(30), FClearField varchar(255))
insert into t_billdepend values (71, 1, 1, 2, 'FOrderType', 'FOrderInterID', '')
create table T_BillExternalCondition (FBillType int, FLinkTable varchar(30), FLinkField varchar(30), FCondition varchar(255))
insert into T_BillExternalCondition values (71, 'ICStockBill', 'FOrderInterID', 'FStatus=1')
create table POOrder (FInterID int, FTranType int, FDate datetime, FBillNo varchar(20), FStatus int)
insert into POOrder values (1, 71, '2008-06-01', 'POORD000001', 1)
insert into POOrder values (2, 71, '2009-11-01', 'POORD000002', 1)
create table POOrderEntry (FInterID int, FEntryID int, FItemID int, FQty decimal(18, 4))
insert into POOrderEntry values (1, 1, 100, 5)
insert into POOrderEntry values (2, 1, 100, 7)
insert into POOrderEntry values (9, 1, 100, 1)
create table ICStockBill (FInterID int, FTranType int, FOrderInterID int, FOrderType int, FOrderBillNo varchar(20), FOrderEntryID int, FSourceTranType int, FSourceInterID int, FSourceEntryID int, FSourceBillNo varchar(20), FICMOInterID int)
insert into ICStockBill values (10, 1, 1, 71, 'POORD000001', 1, 71, 1, 1, 'POORD000001', 0)
insert into ICStockBill values (11, 1, 7, 71, 'POORD000007', 1, 71, 7, 1, 'POORD000007', 0)
create table ICStockBillEntry (FInterID int, FEntryID int, FOrderInterID int, FOrderEntryID int)
insert into ICStockBillEntry values (10, 1, 7, 1)
insert into ICStockBillEntry values (10, 2, 1, 1)
create table ICSubContract (FInterID int, FTranType int, FICMOInterID int, FDate datetime)
insert into ICSubContract values (20, 55, 4, '2009-05-01')
create table t_DBUpgradeCheck_t (FVersion varchar(20), FID int, FIndex int, FCaption varchar(80), FDescription varchar(255), FProcedureType int, FProcedure varchar(255), FRptCaption varchar(80), FTitle varchar(80), FMustFix int, FRelation varchar(80))
insert into t_DBUpgradeCheck_t values ('10.3ToNew', 1, 1, 'Vouchers posted', 'All vouchers are posted', 1, 'select 1', 'Unposted', 'Vouchers', 1, '')
insert into t_DBUpgradeCheck_t values ('10.3ToNew', 2, 2, 'Periods closed', 'All periods are closed', 1, 'select 1', 'Open', 'Periods', 0, '')
create table t_DBUpgradeScheme_t (FEntryID int, FID int, FName varchar(80), FDescription varchar(255), FProcedureType int, FProcedure varchar(255), FIsDefault int, FCanPass int)
insert into t_DBUpgradeScheme_t values (1, 1, 'Post them', 'Posts every voucher', 1, 'select 1', 1, 0)
create table t_DBUpgradeReport_t (FEntryID int identity(1,1), FVersion varchar(20), FID int, FSchemeID int, FSuccess int)
insert into t_DBUpgradeReport_t (FVersion, FID, FSchemeID, FSuccess) values ('9.0', 1, 0, 0)
)";

// SetUp runs this in a batch of its own because CREATE PROCEDURE has to be the only statement in
// its batch. The update sets FUserID to its own value, so calling it touches t_Log's rows without
// changing any value. CorpusProcedures calls it through ADO, once where it exists and once on
// master where it does not.
const char* const ReindexProcedure = "create procedure q9Reindex as update t_Log set FUserID = FUserID";

// master's registry table as an older installation left it.
const char* const MasterSchema = R"(
create table t_rzaccount_gl(cid smallint,cacc_name varchar(20),cdbname varchar(20),DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))
insert into t_rzaccount_gl(cid, cacc_name, cdbname, DBuildDate, cDBVersion) values (1, 'Demo Co', 'AcctDemo2009', '2009-01-01', '9.0')
insert into t_rzaccount_gl(cid, cacc_name, cdbname, DBuildDate, cDBVersion) values (2, 'Gone Co', 'Gone2008', '2008-01-01', '8.0')
)";

// One statement with the effects it must have. Designated initializers leave every field that a
// case does not set at its default, and each default means "not checked". The checks are
// independent, so one case can expect an error and also check master afterwards, as
// RestoreWithWrongLogicalName does.
struct CorpusCase
{
    // Becomes the test's name through the generator given to INSTANTIATE_TEST_SUITE_P. GoogleTest
    // requires these names to be non-empty, unique within the suite and made only of letters,
    // digits and underscores.
    const char* name;
    // Cases that target master must set it explicitly. Unqualified table names in sql resolve in
    // this database, so statements written for the account set need no prefix.
    QString database = Account; // where the statement runs
    // Runs on a master session of its own after its placeholders are filled, and before sql. If it
    // fails, the exception leaves the test before sql runs. Several cases join shared statements
    // with line breaks, for example a full backup followed by RestoreNoRecovery.
    QString prepare = {};       // a batch run on master first
    // Its placeholders are filled before it runs. Each ? is bound, in order, to an entry of
    // parameters.
    QString sql;
    // One entry per ?, taken in order. For example, ProfileValue binds "GL" to FCategory and
    // "CurrentPeriod" to FKey.
    QList<ado::Parameter> parameters = {};
    // -1 leaves the count unchecked. Any other value is compared with the row count of the first
    // result that has a row set. For example, OpenPeriods keeps the GL and FA rows of 2009/12
    // whose fcheckout is 0, groups them by FNumber into two groups, and joins each back to exactly
    // one t_SubSys row, which gives 2.
    int rows = -1;       // rows of the first row set, when checked
    // -2 rather than 0 marks "unchecked", so that a case such as OldBillsWithBodies can still
    // expect 0. The expected value is a sum over every statement of the batch. For example,
    // SetCurrentPeriod matches CurrentPeriod under both GL and PA, which gives 2; SettleDateSaved
    // deletes 0 rows and inserts 1, which gives 1.
    qint64 changed = -2; // rows changed by the whole batch, when checked
    // 0 means the batch must succeed, because the test compares this field with the caught number
    // even when nothing was thrown. Only the first error the batch raises is compared.
    qint32 error = 0;    // SQL Server's number for a statement that must fail
    // Always runs on master, whatever database is, and only after sql has finished. A check on
    // another database therefore names it with a 'db..' prefix, as DropSettleTables does. It is
    // not passed through filled, so it must not contain placeholders.
    QString check = {};  // a query on master whose first value is compared
    // Compared as text with the first column of the first row. For example, a count(*) check
    // expects "2", not the number 2.
    QString checkValue = {};
    // When set, the case is skipped with this text before its prepare or sql runs.
    const char* skip = nullptr; // why the case cannot run yet
};

// Shown by GoogleTest in place of the case's bytes.
void PrintTo(const CorpusCase& c, std::ostream* out)
{
    *out << c.name;
}

// Builds a text parameter for the ? marks. The type defaults to the wide VarWChar.
// DatabaseExistsByUpperCasedName passes VarChar, so that the narrow type is covered by the same
// query as DatabaseExistsWide.
ado::Parameter Text(const QString& value, int type = ado::type::VarWChar)
{
    // Only the type and the value come from the caller. The other fields are the same for every
    // parameter this helper builds.
    return {QString(), type, 1, 128, value};
}

// Shared by BackupFull and by the prepare of every restore and differential case. That way the
// .bak file those cases read is always the file this statement writes into {dir}.
const QString BackupDemo = u"BACKUP DATABASE [AcctDemo2009] TO DISK = N'{dir}AcctDemo2009.bak' WITH  INIT , NOUNLOAD , "
                           u"Name = N'AcctDemo2009 backup', NOSKIP , STATS = 10, NOFORMAT"_s;
// The test expects 3035 when this runs on its own (BackupDifferentialWithoutFullBackup). It
// expects success once BackupDemo has run first, as in BackupDifferential's prepare.
const QString BackupDemoDifferential = u"BACKUP DATABASE [AcctDemo2009] TO DISK = N'{dir}AcctDemo2009.dif' WITH  INIT , "
                                       u"NOUNLOAD , DIFFERENTIAL, Name = N'AcctDemo2009 backup', NOSKIP , STATS = 10, NOFORMAT"_s;
// Restores BackupDemo's file under a new name with NORECOVERY, which leaves the copy restoring. It
// moves the logical files 'AcctDemo2009' and 'AcctDemo2009_log', the names the restore cases
// expect the account's files to have. The chain cases run it as prepare and then finish with a
// RECOVERY restore. OpenWhileRestoring instead expects a query on the unfinished copy to fail.
const QString RestoreNoRecovery = u"RESTORE DATABASE [REZ20100101090000] FROM  DISK ='{dir}AcctDemo2009.bak' WITH  FILE = 1,"
                                  u"NORECOVERY,REPLACE, move 'AcctDemo2009' to '{dir}REZ20100101090000_Data.mdf',move "
                                  u"'AcctDemo2009_log' to '{dir}REZ20100101090000_log.ldf'"_s;
// Expects 15, the number of t_SystemProfile rows that AccountSchema seeds: 4 Base, 6 GL, 4 PA and
// 1 Ambervale. A restored copy that lost any seed row would give a different count. The '..'
// prefix lets the query run from the check's master session.
const QString RestoredRows = u"select count(*) from REZ20100101090000..t_SystemProfile"_s;

// GoogleTest calls SetUp again for every case, so each count below comes only from the seed rows
// and the case's own prepare, never from an earlier case. For example, ListAccountDatabases joins
// the registry with sysdatabases; Gone2008 has no database, which leaves 1 row. LineLinkCleared
// sees bill 10's entries point at orders 7 and 1, of which only 7 is missing, so 1 row changes.
// OrphanBodies finds that only entry 9 lacks a POOrder head, which gives 1.
const CorpusCase
    Cases[] =
        {
            // The account registry table in master.
            {.name = "CreateRegistryTable",
             .database = u"master"_s,
             .sql =
                 u"create table t_rzaccount_gl(cid smallint,cacc_name  varchar(255),cdbname    varchar(255),DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s,
             .error = 2714},
            {.name = "SelectRegistry", .database = u"master"_s, .sql = u"select * from t_RZaccount_gl"_s, .rows = 2},
            {.name = "SelectRegistryOrdered",
             .database = u"master"_s,
             .sql = u"select * from t_RZAccount_gl order by Cdbname"_s,
             .rows = 2},
            {.name = "WidenRegistryName",
             .database = u"master"_s,
             .sql = u"alter table t_RZAccount_gl alter column cdbname varchar(255)"_s,
             .check = u"select count(*) from t_RZAccount_gl where cdbname = 'AcctDemo2009'"_s,
             .checkValue = u"1"_s},
            {.name = "WidenRegistryAccount",
             .database = u"master"_s,
             .sql = u"alter table t_RZAccount_gl alter column cacc_name varchar(255)"_s,
             .check = u"select count(*) from t_RZAccount_gl"_s,
             .checkValue = u"2"_s},
            {.name = "AddRegistryColumns",
             .database = u"master"_s,
             .sql = u"alter table t_RZAccount_gl add cAccNote varchar(20),cBuilder varchar(20)"_s,
             .check = u"select count(cAccNote) from t_RZAccount_gl"_s,
             .checkValue = u"0"_s},
            {.name = "InsertRegistryRow",
             .database = u"master"_s,
             .sql =
                 u"insert into t_RZAccount_gl(CAcc_Name,CDbName,DBuildDate,cdbversion) values('Demo Co 2010','REZ20100101090000','2010-01-01','9.0')"_s,
             .changed = 1,
             .check = u"select cdbversion from t_RZAccount_gl where CDbName='REZ20100101090000'"_s,
             .checkValue = u"9.0"_s},
            {.name = "InsertRegistryRowWithoutInto",
             .database = u"master"_s,
             .sql =
                 u"insert t_rzaccount_gl(CAcc_Name,CDbName,DBuildDate,CDbVersion) values('Copy Co','Copy2009','2010-01-02','9.0')"_s,
             .changed = 1},
            {.name = "RecordBackupDate",
             .database = u"master"_s,
             .sql = u"update t_RZAccount_gl set DDuplicateDate='2010-01-05'  where CDbName='AcctDemo2009'"_s,
             .changed = 1,
             .check = u"select convert(varchar(10), DDuplicateDate, 121) from t_RZAccount_gl where CDbName='AcctDemo2009'"_s,
             .checkValue = u"2010-01-05"_s},
            {.name = "RenameAccount",
             .database = u"master"_s,
             .sql = u"update t_RZAccount_gl set Cacc_name='Demo Company' where cacc_name='Demo Co'"_s,
             .changed = 1},
            {.name = "RecordVersion",
             .database = u"master"_s,
             .sql = u"update t_RZAccount_gl  set cdbversion ='9.1' Where cdbname='AcctDemo2009'"_s,
             .changed = 1},
            {.name = "UnregisterAccount",
             .database = u"master"_s,
             .sql = u"delete from t_RZAccount_gl where CDbName='AcctDemo2009'"_s,
             .changed = 1},
            {.name = "ListAccountDatabases",
             .database = u"master"_s,
             .sql = u"Select distinct g.cacc_name,g.cdbname From t_RzAccount_gl g,sysdatabases u where g.cdbname=u.name "_s,
             .rows = 1},

            // sysdatabases and sysfiles.
            {.name = "ListDatabases", .database = u"master"_s, .sql = u"Select Name from Sysdatabases"_s, .rows = 2},
            {.name = "DatabaseExistsByUpperCasedName",
             .database = u"master"_s,
             .sql = u"Select * from Sysdatabases Where name = ?"_s,
             .parameters = {Text(u"ACCTDEMO2009"_s, ado::type::VarChar)},
             .rows = 1},
            {.name = "DatabaseExistsWide",
             .database = u"master"_s,
             .sql = u"Select * from Sysdatabases Where name = ?"_s,
             .parameters = {Text(u"ACCTDEMO2009"_s)},
             .rows = 1},
            {.name = "DatabaseMissing",
             .database = u"master"_s,
             .sql = u"Select * from Sysdatabases Where name = ?"_s,
             .parameters = {Text(u"REZ20100101090000"_s)},
             .rows = 0},
            {.name = "LogicalFileNames", .sql = u"select name from sysfiles  order by fileid"_s, .rows = 2},
            {.name = "SysfilesOfAnotherDatabase",
             .database = u"master"_s,
             .sql = u"select * from AcctDemo2009.dbo.sysfiles"_s,
             .rows = 2},

            // Backups.
            {.name = "BackupFull",
             .database = u"master"_s,
             .sql = BackupDemo,
             .check = u"select count(*) from sysdatabases"_s,
             .checkValue = u"2"_s},
            {.name = "BackupDifferential", .database = u"master"_s, .prepare = BackupDemo, .sql = BackupDemoDifferential},
            {.name = "BackupDifferentialWithoutFullBackup",
             .database = u"master"_s,
             .sql = BackupDemoDifferential,
             .error = 3035},
            {.name = "BackupLogToDisk",
             .database = u"master"_s,
             .sql =
                 u"BACKUP LOG [AcctDemo2009] TO DISK = N'{dir}AcctDemo2009.trn' WITH  INIT , NOUNLOAD , Name = N'AcctDemo2009 backup', NOSKIP , STATS = 10, NOFORMAT"_s},
            {.name = "BackupShortForm",
             .database = u"master"_s,
             .sql = u"backup Database AcctDemo2009 to disk='{dir}AcctDemo2009.Bak' with init"_s},
            {.name = "BackupToMissingFolder",
             .database = u"master"_s,
             .sql = u"backup Database AcctDemo2009 to disk='{dir}nowhere\\x.Bak' with init"_s,
             .error = 3201},
            {.name = "BackupMissingDatabase",
             .database = u"master"_s,
             .sql = u"backup Database Gone2008 to disk='{dir}Gone.Bak' with init"_s,
             .error = 911},
            {.name = "TruncateLog", .sql = u"BACKUP LOG AcctDemo2009 WITH NO_LOG"_s},

            // Restores.
            {.name = "RestoreAsNewDatabase",
             .database = u"master"_s,
             .prepare = BackupDemo,
             .sql =
                 u"RESTORE DATABASE REZ20100101090000 from disk='{dir}AcctDemo2009.bak' with recovery  , move 'AcctDemo2009' to '{dir}REZ20100101090000_Data.mdf' ,move 'AcctDemo2009_log' to '{dir}REZ20100101090000_log.ldf'  , replace"_s,
             .check = RestoredRows,
             .checkValue = u"15"_s},
            {.name = "RestoreWithWrongLogicalName",
             .database = u"master"_s,
             .prepare = BackupDemo,
             .sql =
                 u"RESTORE DATABASE REZ20100101090000 from disk='{dir}AcctDemo2009.bak' with recovery  , move 'AcctDemo2009_Data' to '{dir}REZ_Data.mdf' ,move 'AcctDemo2009_log' to '{dir}REZ_log.ldf'  , replace"_s,
             .error = 3234,
             .check = u"select count(*) from sysdatabases"_s,
             .checkValue = u"2"_s},
            {.name = "RestoreOverExistingWithoutReplace",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\nCREATE DATABASE Other"_s,
             .sql =
                 u"RESTORE DATABASE Other FROM  DISK ='{dir}AcctDemo2009.bak' WITH  FILE = 1,RECOVERY, move 'AcctDemo2009' to '{dir}Other_Data.mdf',move 'AcctDemo2009_log' to '{dir}Other_log.ldf'"_s,
             .error = 3154},
            {.name = "RestoreKeepsRestoring",
             .database = u"master"_s,
             .prepare = BackupDemo,
             .sql = RestoreNoRecovery,
             .check = u"select count(*) from sysdatabases where name = 'REZ20100101090000' and status & 32 = 32"_s,
             .checkValue = u"1"_s},
            {.name = "RestoreCompletesAChain",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\n"_s + RestoreNoRecovery,
             .sql =
                 u"RESTORE DATABASE [REZ20100101090000] FROM  DISK ='{dir}AcctDemo2009.bak' WITH  FILE = 1,RECOVERY,REPLACE, move 'AcctDemo2009' to '{dir}REZ20100101090000_Data.mdf',move 'AcctDemo2009_log' to '{dir}REZ20100101090000_log.ldf'"_s,
             .check = RestoredRows,
             .checkValue = u"15"_s},
            {.name = "RestoreLogEndsAChain",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\nBACKUP LOG [AcctDemo2009] TO DISK = N'{dir}AcctDemo2009.trn' WITH  INIT\n"_s
                        + RestoreNoRecovery,
             .sql = u"RESTORE Log [REZ20100101090000] FROM  DISK ='{dir}AcctDemo2009.trn'  WITH  FILE = 1,RECOVERY,REPLACE"_s,
             .check = RestoredRows,
             .checkValue = u"15"_s},
            {.name = "RestoreDifferentialEndsAChain",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\n"_s + BackupDemoDifferential + u"\n"_s + RestoreNoRecovery,
             .sql =
                 u"RESTORE DATABASE [REZ20100101090000] FROM  DISK ='{dir}AcctDemo2009.dif' WITH  FILE = 1,RECOVERY,REPLACE, move 'AcctDemo2009' to '{dir}REZ20100101090000_Data.mdf',move 'AcctDemo2009_log' to '{dir}REZ20100101090000_log.ldf'"_s,
             .check = RestoredRows,
             .checkValue = u"15"_s},
            {.name = "RestoreDifferentialWithoutAChain",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\n"_s + BackupDemoDifferential,
             .sql =
                 u"RESTORE DATABASE [REZ20100101090000] FROM  DISK ='{dir}AcctDemo2009.dif' WITH  FILE = 1,RECOVERY,REPLACE, move 'AcctDemo2009' to '{dir}REZ20100101090000_Data.mdf',move 'AcctDemo2009_log' to '{dir}REZ20100101090000_log.ldf'"_s,
             .error = 3117},
            {.name = "OpenWhileRestoring",
             .database = u"master"_s,
             .prepare = BackupDemo + u"\n"_s + RestoreNoRecovery,
             .sql = u"select count(*) from REZ20100101090000..t_SystemProfile"_s,
             .error = 927},

            // Detach, attach, configuration, the shell.
            {.name = "DetachDatabase",
             .database = u"master"_s,
             .sql = u"EXEC sp_detach_db @dbname = 'AcctDemo2009'"_s,
             .check = u"select count(*) from sysdatabases"_s,
             .checkValue = u"1"_s},
            {.name = "AttachSingleFile",
             .database = u"master"_s,
             .prepare = u"EXEC sp_detach_db @dbname = 'AcctDemo2009'"_s,
             .sql = u"EXEC sp_attach_single_file_db @dbname = 'Reattached', @physname = '{data}'"_s,
             .check = u"select count(*) from Reattached..t_Currency"_s,
             .checkValue = u"1"_s},
            {.name = "ShellRefused",
             .database = u"master"_s,
             .sql = u"xp_cmdshell 'move {dir}a.ldf {dir}a.ldf_bak'"_s,
             .error = 15281},
            {.name = "RemoteLoginTimeout", .sql = u"EXEC sp_configure 'remote login timeout',0 RECONFIGURE"_s},
            {.name = "DropDatabase",
             .database = u"master"_s,
             .sql = u"drop database [AcctDemo2009]"_s,
             .check = u"select count(*) from sysdatabases"_s,
             .checkValue = u"1"_s},
            {.name = "DropMissingDatabase", .database = u"master"_s, .sql = u"drop database [Gone2008]"_s, .error = 3701},

            // The account set's profile.
            {.name = "ServicePack",
             .sql = u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='ServicePack'"_s,
             .rows = 1},
            {.name = "Version",
             .sql = u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='Version'"_s,
             .rows = 1},
            {.name = "AcctType",
             .sql = u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='AcctType'"_s,
             .rows = 1},
            {.name = "OldType",
             .sql = u"Select FValue From t_SystemProfile Where FCategory='Base' and FKey ='Type'"_s,
             .rows = 0},
            {.name = "RewriteType",
             .sql = u"update t_systemprofile set fvalue='INDUSTRY' Where FCategory='Base' and FKey ='AcctType'"_s,
             .changed = 1},
            {.name = "InitClosed",
             .sql = u"select FValue from t_Systemprofile where FKey='Closed' and FCategory='GL'"_s,
             .rows = 1},
            {.name = "RestoredVersion",
             .sql = u"select FValue from t_systemprofile   where FCategory='Base' and FKey='Version' "_s,
             .rows = 1},
            {.name = "ClearForeignSids", .sql = u"update t_user Set FSID=NULL"_s, .changed = 2},
            {.name = "GetProfile",
             .sql = u"select FValue,FReadonly from t_SystemProfile where FCategory='GL' and FKey='CurrentYear'"_s,
             .rows = 1},
            {.name = "ProfileRow",
             .sql = u"Select * From t_SystemProfile Where FCategory ='GL' and FKey='CurrentYear'"_s,
             .rows = 1},
            {.name = "SaveNewProfile",
             .sql = u"Insert Into t_SystemProfile(FCategory,FKey, FValue, FLevel, FReadonly) Values('GL','Carried','1','0',1)"_s,
             .changed = 1},
            {.name = "SaveProfile",
             .sql =
                 u"update t_SystemProfile Set FValue = '2010',FLevel ='0',FReadOnly =0 Where FCategory ='GL' and FKey='CurrentYear'"_s,
             .changed = 1},
            {.name = "Currency", .sql = u"Select FNumber, FName, FScale From t_Currency Where FCurrencyID = 1"_s, .rows = 1},
            {.name = "SaveCurrency",
             .sql = u"Update t_Currency Set FName = 'Yuan', FNumber = 'CNY', FScale=2  Where FCurrencyID =1"_s,
             .changed = 1},
            {.name = "UpgradeVersion",
             .sql = u"update t_SystemProfile Set FValue = '9.1' Where FCategory = 'Base' And FKey = 'Version'"_s,
             .changed = 1},
            {.name = "ReadVersion",
             .sql = u"Select FValue As FAcctVersion From t_SystemProfile Where FCategory='Base' and FKey='ServicePack' "_s,
             .rows = 1},
            {.name = "ReadTypeAndVersion",
             .sql =
                 u"Select FValue As FAcctType, '' As FAcctVersion From t_SystemProfile Where FCategory='Base' and FKey='Type' union Select '' As FAcctType, FValue As FAcctVersion From t_SystemProfile Where FCategory='Base' and FKey='ServicePack' "_s,
             .rows = 1},
            {.name = "PeriodsOfCategory",
             .sql = u"select FKey, FValue from t_systemprofile where fcategory=? and fkey in('CurrentYear','CurrentPeriod')"_s,
             .parameters = {Text(u"GL"_s)},
             .rows = 2},
            {.name = "ReceivablePeriods",
             .sql =
                 u"Select FKey, FValue from t_RP_SystemProfile  where FCategory=? and FKey in ('FARCurPeriod', 'FARCurYear','FAPCurPeriod', 'FAPCurYear') "_s,
             .parameters = {Text(u"RP"_s)},
             .rows = 2},
            {.name = "ProfileValue",
             .sql = u"Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?"_s,
             .parameters = {Text(u"GL"_s), Text(u"CurrentPeriod"_s)},
             .rows = 1},
            {.name = "ReceivableValue",
             .sql = u"Select FValue From t_RP_SystemProfile Where FCategory = ? And FKey = ?"_s,
             .parameters = {Text(u"RP"_s), Text(u"FARCurYear"_s)},
             .rows = 1},
            {.name = "CarryMarks", .sql = u"select FKey,Fvalue from t_Systemprofile where FCategory='Ambervale'"_s, .rows = 1},

            // Payroll checks and subsystems.
            {.name = "PayrollCloseFlag",
             .sql = u"Select FCategory,FKey,FValue From t_SystemProfile  Where FCategory='PA' And FKey='PaIsClsPeriodClose' "_s,
             .rows = 1},
            {.name = "PayrollGroups",
             .sql = u"Select Fyear,Fperiod,FputNo From T_PA_pama  Group by Fyear,Fperiod,FputNo"_s,
             .rows = 1},
            {.name = "PayrollFund", .sql = u"SELECT FItemID FROM t_PAFund_Balance"_s, .rows = 0},
            {.name = "PayrollFundInit",
             .sql = u"Select FCategory,FKey,FValue From t_SystemProfile  Where FCategory='PA' And FKey='FundInit' "_s,
             .rows = 1},
            {.name = "PayrollYear",
             .sql = u"SELECT FValue FROM t_SystemProfile WHERE FCategory='PA' and FKey='CurrentYear'"_s,
             .rows = 1},
            {.name = "PayrollPeriod",
             .sql = u"SELECT FValue FROM t_SystemProfile WHERE FCategory='PA' and FKey='CurrentPeriod'"_s,
             .rows = 1},
            {.name = "LedgerInUse", .sql = u"select Fused from t_subsys where Fsubsysid = 1 and Fnumber='GL'"_s, .rows = 2},
            {.name = "PayrollTableMissing", .sql = u"select * from t_PA_Missing"_s, .error = 208},

            // The carry into the new year.
            {.name = "CarryBalances",
             .sql =
                 u"insert into t_Balance( FYear, FPeriod, FAccountID, FDetailID, FCurrencyID, FBeginBalanceFor, FDebitFor, FCreditFor, FYtdDebitFor, FYtdCreditFor, FEndBalanceFor, FBeginBalance, FDebit, FCredit, FYtdDebit, FYtdCredit, FEndBalance) SELECT 2010, 1, FAccountID, FDetailID, FCurrencyID,  FEndBalanceFor, 0, 0, 0, 0, FEndBalanceFor, FEndBalance, 0, 0, 0, 0, FEndBalance  FROM t_Balance where FYear = 2009 And FPeriod = 12"_s,
             .changed = 2},
            {.name = "SetCurrentPeriod",
             .sql = u"Update t_SystemProfile set FValue = ? where  FKey = 'CurrentPeriod' "_s,
             .parameters = {Text(u"1"_s)},
             .changed = 2},
            {.name = "SetCurrentYear",
             .sql = u"Update t_SystemProfile Set FValue = ? Where  FKey = 'CurrentYear' "_s,
             .parameters = {Text(u"2010"_s)},
             .changed = 2},
            {.name = "SetInitClosed",
             .sql = u"Update t_SystemProfile set FValue = ? where FCategory = 'GL' and FKey = 'InitClosed'"_s,
             .parameters = {Text(u"1"_s)},
             .changed = 1},
            {.name = "SetStartYear",
             .sql = u"Update t_SystemProfile set FValue = ? where ( FCategory In ( 'GL') ) and FKey = 'StartYear'"_s,
             .parameters = {Text(u"2010"_s)},
             .changed = 1},
            {.name = "SetStartPeriod",
             .sql = u"Update t_SystemProfile set FValue = ? where ( FCategory In ( 'GL') ) and FKey = 'StartPeriod'"_s,
             .parameters = {Text(u"1"_s)},
             .changed = 1},
            {.name = "OpenPeriods",
             .sql =
                 u"Select b.FName,a.* From (SELECT Fnumber, min(fyear* 1000 + fperiod) AS MaxYear FROM t_SubSys where fcheckout=0 group by Fnumber) a Left join t_SubSys b on a.FNumber=b.FNumber And (b.fyear* 1000 + b.fperiod)=a.MaxYear"_s,
             .rows = 2},
            {.name = "MoveSubsystem",
             .sql =
                 u"If NOT Exists(select * from t_SubSys where Fnumber = 'GL' And Fyear = 2010 and Fperiod=1)  Update t_SubSys set Fyear = 2010,Fperiod=1 ,Fcheckout=0  where Fnumber = 'GL'  AND Fyear = 2009 AND Fperiod=12"_s,
             .changed = 1},
            {.name = "DropOtherPeriods", .sql = u"DELETE FROM t_SubSys WHERE Fyear <> 2009 OR  Fperiod <>12"_s, .changed = 1},
            {.name = "StartDate", .sql = u"select * from t_Perioddate where FYear=2010 and FPeriod=1"_s, .rows = 1},
            {.name = "CarryMarksRewritten",
             .sql =
                 u" DELETE FROM t_SystemProFile WHERE FCategory='Ambervale'\n"
                 u"insert into t_Systemprofile( FCategory, FKey, FValue, FDescription) values('Ambervale','Year',2010,'For Amber Vale Ulvan')\n"
                 u"insert into t_Systemprofile( FCategory, FKey, FValue, FDescription) values('Ambervale','Period',1,'For Amber Vale Ulvan') \n"
                 u"insert into t_Systemprofile( FCategory, FKey, FValue, FDescription) values('Ambervale','YearPeriod','2010-01','For Amber Vale Ulvan') \n"
                 u"insert into t_Systemprofile( FCategory, FKey, FValue, FDescription) values('Ambervale','Date','2010-01-01','For Amber Vale Ulvan') "_s,
             .changed = 5},
            {.name = "DeleteLog", .sql = u"delete from t_Log"_s, .changed = 2},
            {.name = "SettleDateOfPeriod",
             .sql =
                 u"Select Convert(VARCHAR(10),FStartDate,121) As FStartDate From t_Perioddate Where FYear='2010' And FPeriod=1"_s,
             .rows = 1},
            {.name = "SettleDateSaved",
             .sql =
                 u"Delete From t_SystemProfile Where FCategory='Ambervale' And FKey='SettleDate'\r\nInsert Into t_Systemprofile( FCategory, FKey, FValue, FDescription) Values('Ambervale','SettleDate','2010-01-01','清理日期')"_s,
             .changed = 1},

            // Bill settlement.
            {.name = "ReceivablesUsed",
             .sql =
                 u"select sum(convert(int,fvalue))as FIsUsed from t_rp_systemprofile where fcategory='arp' and fkey in('FFinishInitAP','FFinishInitAR')"_s,
             .rows = 1},
            {.name = "BillTypes", .sql = u"select * from t_billsettle"_s, .rows = 1},
            {.name = "BillDependencies", .sql = u"select * from t_billdepend"_s, .rows = 1},
            {.name = "BillConditions", .sql = u"select * from T_BillExternalCondition"_s, .rows = 1},
            {.name = "TriggersOff", .sql = u"alter table POOrder disable trigger all"_s},
            {.name = "TriggersOn",
             .sql = u"alter table POOrder enable trigger all\nalter table ICStockBill enable trigger all"_s},
            {.name = "HeadLinkCleared",
             .sql =
                 u"update t set t.FICMOInterID= 0 from ICSubContract as t where FTranType=55 and FICMOInterID>0 and not exists (select 1 from POOrder where  t.FICMOInterID=POOrder.FInterID)"_s,
             .changed = 1},
            {.name = "OrderLinkCleared",
             .sql =
                 u"update b set b.FOrderInterID = 0,b.FOrderType = 0,b.FOrderBillNo = '',b.FOrderEntryID =0,b.FSourceTranType = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceTranType END,b.FSourceInterID = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceInterID END,b.FSourceEntryID = CASE WHEN b.FSourceTranType IN (71,1007101) THEN 0 ELSE b.FSourceEntryID END,b.FSourceBillNo = CASE WHEN b.FSourceTranType IN (71,1007101) THEN '' ELSE b.FSourceBillNo END from ICStockBill as b where b.FOrderInterID>0 AND b.FOrderType IN (71,1007101) AND not exists (select 1 from POOrder where b.FOrderInterID=POOrder.FInterID)"_s,
             .changed = 1},
            {.name = "LineLinkCleared",
             .sql =
                 u"update b set FOrderInterID= 0,FOrderEntryID=0 from ICStockBill as a left join ICStockBillEntry as b on a.FInterID= b.FInterID where FTranType=1 and  b.FOrderInterID>0 AND not exists (select 1 from POOrder where  b.FOrderInterID=POOrder.FInterID)"_s,
             .changed = 1},
            {.name = "OldBillsWithBodies",
             .sql =
                 u"delete a from POOrder as a left join ICStockBill as b on a.FInterID=b.FOrderInterID where  a.FTranType=71 and a.FDate<'2009-01-01' and b.FInterID is null"_s,
             .changed = 0},
            {.name = "OldBillHeads",
             .sql = u"delete a from POOrder as a  where a.FTranType=71 and a.FDate<'2009-01-01' and FStatus=1"_s,
             .changed = 1},
            {.name = "OrphanBodies",
             .sql =
                 u"delete b from POOrderEntry as b left join POOrder as a on b.FInterID = a.FInterID where a.FInterID is null"_s,
             .changed = 1},
            {.name = "DropSettleTables",
             .sql = u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillSettle') drop table T_BillSettle\n"
                    u"if exists (select 1 from sysobjects where xtype='U' and name ='T_BillDepend') drop table T_BillDepend"_s,
             .check =
                 u"select count(*) from AcctDemo2009..sysobjects where xtype='U' and name in ('T_BillSettle', 'T_BillDepend')"_s,
             .checkValue = u"0"_s},

            // The data check.
            {.name = "CheckVersion",
             .sql = u"select FValue from t_systemprofile where FCateGory='Base' and FKey='ServicePack'"_s,
             .rows = 1},
            {.name = "CheckInitVersion",
             .sql = u"select FValue from t_systemprofile where FCateGory='Base' and FKey='SettleCheckInit'"_s,
             .rows = 1},
            {.name = "CheckInitDone",
             .sql = u"Update t_systemprofile set FValue='9.04.01' where FCateGory='Base' and FKey='SettleCheckInit'"_s,
             .changed = 1},
            {.name = "ReportRowsAdded",
             .sql =
                 u"Insert into t_DBUpgradeReport_t(FVersion,FID,FSchemeID,FSuccess)\r\nSelect '9.0',FID,0,0\r\nFrom t_DBUpgradeCheck_t where FVersion ='10.3ToNew'\r\nand FID not in (select FID from t_DBUpgradeReport_t where FVersion='9.0')\r\n"_s,
             .changed = 1},
            {.name = "ReportReset", .sql = u"Update t_DBUpgradeReport_t Set FSuccess=0 Where FVersion='9.0'"_s, .changed = 1},
            {.name = "ReportItems",
             .sql =
                 u"select tr.FEntryID,tc.FID,tc.FIndex,tc.FCaption as FCaption,tc.FDescription as FDescription,tc.FProcedureType,FProcedure,tc.FRptCaption as FRptCaption,tc.FTitle as FTitle,tr.FSchemeID,tr.FSuccess,tc.FMustFix,tc.FRelation from t_DBUpgradeReport_t tr\r\ninner join t_DBUpgradeCheck_t tc on tr.FID=tc.FID\r\nwhere tr.FVersion='9.0' \r\norder by FIndex\r\n"_s,
             .rows = 1},
            {.name = "ReportSchemes",
             .sql =
                 u"select ts.FEntryID as FSchemeID,ts.FID,ts.FName as FName,ts.FDescription as FDescription,ts.FProcedureType,ts.FProcedure,ts.FIsDefault,tr.FSuccess,ts.FCanPass\r\nfrom t_DBUpgradeScheme_t ts\r\ninner join t_DBUpgradeReport_t tr on ts.FID=tr.FID\r\nwhere tr.FVersion='9.0'\r\n"_s,
             .rows = 1},
            {.name = "ReportSaved",
             .sql =
                 u"Update t_DBUpgradeReport_t Set FSuccess=1,FSchemeID=1 where FEntryID=1\r\nUpdate t_DBUpgradeReport_t Set FSuccess=0,FSchemeID=0 where FEntryID=2\r\n"_s,
             .changed = 1},
};

// Parameterized fixture: ServerFixture supplies connect, windowsPath and server, and this class
// adds the account set and placeholder filling. CorpusProcedures reuses it as a plain fixture, so
// its tests start from the same databases.
class CorpusTest : public ServerFixture, public ::testing::WithParamInterface<CorpusCase>
{
protected:
    // GoogleTest calls this before every case and every CorpusProcedures test.
    void SetUp() override
    {
        // Runs first because connect and server come from the base fixture.
        ServerFixture::SetUp();
        {
            // The block ends the master session before the account session below is opened.
            auto master = connect(u"master"_s);
            // The account database has to exist before connect(Account) can open it.
            master->run(u"CREATE DATABASE "_s + Account, {});
            // Gives master the older, narrower registry table that the Widen and Add cases alter,
            // with two rows, of which only AcctDemo2009 has a database.
            master->run(QString::fromUtf8(MasterSchema), {});
        }
        auto account = connect(Account);
        // Sent as one batch, so every table is created before the inserts that follow it in the
        // text.
        account->run(QString::fromUtf8(AccountSchema), {});
        // Needs its own run because CREATE PROCEDURE must be the only statement in its batch.
        account->run(QString::fromUtf8(ReindexProcedure), {});
    }

    // Replaces the placeholders that case texts carry with paths from the fixture. The test passes
    // both prepare and sql through here, but not check.
    QString filled(QString sql) const
    {
        // Replaces every occurrence. BackupToMissingFolder adds a 'nowhere' subfolder that the
        // test never creates, which is why that backup is expected to fail.
        sql.replace(u"{dir}"_s, windowsPath(QString()));
        // The account's data file in the server's data folder. AttachSingleFile attaches it under
        // a new name after its prepare has detached the account.
        sql.replace(u"{data}"_s, server->windowsPathInDataFolder(Account + u".mdf"_s));
        return sql;
    }
};

// Builds the failure message shown when a caught error number differs from the expected one. It
// has the form "N: text / M: text".
QString Describe(const BatchError& error)
{
    QStringList texts;
    // Lists every error the batch raised, not only the first one that is compared, so the message
    // shows each error the batch raised.
    for (const SqlError& e : error.errors())
        texts.append(QString::number(e.number()) + u": "_s + e.message());
    return texts.join(u" / "_s);
}

// Runs one case: prepare, then sql on the case's database, then the row, change-count and master
// checks. Each check runs only when its field differs from the default.
TEST_P(CorpusTest, HasTheEffectSqlServerGives)
{
    const CorpusCase& c = GetParam();
    // Checked before prepare, so a skipped case runs nothing on the server.
    if (c.skip)
        GTEST_SKIP() << c.skip;
    // Always runs on master, whatever c.database is. For example,
    // RestoreOverExistingWithoutReplace creates the database Other here, so that its restore finds
    // a database already present.
    if (!c.prepare.isEmpty())
        connect(u"master"_s)->run(filled(c.prepare), {});

    // Stays empty when run throws, so a case that expects an error cannot also check rows.
    QList<ado::Result> results;
    // Stays 0 when nothing is thrown, which matches a case that must succeed.
    qint32 error = 0;
    {
        // The block closes the case's session before any check opens a master session.
        auto session = connect(c.database);
        try {
            // Binds c.parameters to the ? marks of the filled text.
            results = session->run(filled(c.sql), c.parameters);
        } catch (const BatchError& failure) {
            // Only the first error's number is compared. Any later errors appear only in the
            // Describe text.
            error = failure.errors().first().number();
            // Compared inside the handler so that a mismatch carries the server's messages.
            EXPECT_EQ(error, c.error) << Describe(failure).toStdString();
        }
    }
    // This second comparison catches a case that expects an error but ran without one, because
    // error is still 0 then. A mismatch in the handler fails both comparisons.
    EXPECT_EQ(error, c.error);
    if (c.rows >= 0) {
        // Skips the results that carry no row set, so the first actual row set is counted.
        // ReadTypeAndVersion's union, for example, gives one row set with one row, because the
        // 'Type' half matches nothing.
        const auto rowSet = std::find_if(results.begin(), results.end(), [](const ado::Result& r) { return r.hasRows; });
        // Stops the test here, so the dereference below never reaches end().
        ASSERT_NE(rowSet, results.end());
        EXPECT_EQ(rowSet->rowSet.rows.size(), c.rows);
    }
    // -2 is the sentinel for "unchecked", so an expected 0 is still compared.
    if (c.changed != -2) {
        qint64 changed = 0;
        // Adds the counts of every statement in the batch. Negative counts become 0 so they do not
        // lower the total. CarryMarksRewritten, for example, deletes 1 row and inserts 4, which
        // gives 5.
        for (const ado::Result& result : results)
            changed += qMax<qint64>(0, result.rowsAffected);
        EXPECT_EQ(changed, c.changed);
    }
    // Runs even after an expected error. RestoreWithWrongLogicalName uses this to confirm that its
    // failed restore left sysdatabases at two entries.
    if (!c.check.isEmpty()) {
        // A new master session, opened after the case's session has closed.
        const QList<ado::Result> checked = connect(u"master"_s)->run(c.check, {});
        // These two asserts guard the first() calls in the comparison below.
        ASSERT_FALSE(checked.isEmpty());
        ASSERT_FALSE(checked.first().rowSet.rows.isEmpty());
        // The value is turned into text before comparing. RecordBackupDate converts the date with
        // style 121 into varchar(10), which keeps only "2010-01-05".
        EXPECT_EQ(checked.first().rowSet.rows.first().first().toString(), c.checkValue);
    }
}

// Names each instance after CorpusCase::name, so the test names read
// Statements/CorpusTest.HasTheEffectSqlServerGives/ServicePack and so on.
INSTANTIATE_TEST_SUITE_P(Statements, CorpusTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) { return std::string(info.param.name); });

using CorpusProcedures = CorpusTest;

// The reindex procedure is called as a stored procedure through ADO; a database without it
// fails with SQL Server's 2812 as an ADO error of the command.
TEST_F(CorpusProcedures, ReindexRunsWhereItExistsAndFailsWhereItDoesNot)
{
    // The account has q9Reindex because SetUp created it there.
    auto account = connect(Account);
    // No exception is expected: the procedure runs and changes no stored value.
    EXPECT_NO_THROW(account->ExecuteProcedure(u"q9Reindex"_s, {}, 0));

    // master lacks the procedure, because SetUp created it only in the account database.
    auto master = connect(u"master"_s);
    try {
        master->ExecuteProcedure(u"q9Reindex"_s, {}, 0);
        // Reached only if the call returned instead of throwing.
        FAIL() << "ran a procedure that master does not have";
    } catch (const ado::ProviderError& error) {
        // Guards the indexing of records() below.
        ASSERT_FALSE(error.records().isEmpty());
        // The hex literal exceeds qint32's range, so the cast makes it compare as the signed
        // value.
        EXPECT_EQ(error.records()[0].number, qint32(0x80040E14));
        EXPECT_EQ(error.records()[0].nativeError, 2812);
        // Expects the server's exact message text, including the quotes around the name and the
        // final period.
        EXPECT_EQ(error.records()[0].description, u"Could not find stored procedure 'q9Reindex'.");
    }
}

// A missing table reaches ADO as DB_E_NOTABLE with SQLState 42S02.
TEST_F(CorpusProcedures, AMissingRegistryTableIsDbENoTable)
{
    // Same setup as the other tests, so master starts with the registry table from MasterSchema.
    auto master = connect(u"master"_s);
    // Drops the registry table that SetUp created, so the select below names a table that no
    // longer exists. The select spells the name with different letter case, and the test expects
    // the same failure regardless.
    master->run(u"drop table t_rzaccount_gl"_s, {});
    try {
        // Goes through Execute rather than run, so the failure arrives as an ado::ProviderError
        // with records, not as a BatchError.
        master->Execute(u"select * from t_RZaccount_gl"_s, {}, 30);
        // Reached only if the select succeeded.
        FAIL();
    } catch (const ado::ProviderError& error) {
        // Cast for the same reason as the literal in the test above.
        EXPECT_EQ(error.records()[0].number, qint32(0x80040E37));
        EXPECT_EQ(error.records()[0].nativeError, 208);
        // Compared as text.
        EXPECT_EQ(error.records()[0].sqlState, u"42S02");
    }
    // The same session recreates the table right after the failure, showing that the session still
    // runs statements. The definition matches MasterSchema's.
    EXPECT_NO_THROW(master->Execute(
        u"create table t_rzaccount_gl(cid smallint,cacc_name varchar(20),cdbname varchar(20),DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s,
        {}, 30));
}

} // namespace

} // namespace sqlsrv::test
