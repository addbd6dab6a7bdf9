// BaseTransact: the carry-forward engine's module. It carries a source account set into a
// new account set for the new year, step by step, and gives the wizard its readers of the
// source set and of the account-set manager's defaults. The module is one namespace over
// several files named by topic (checks, backup, manager, source, carry, scripts); its state
// lives in BaseTransactState.h. Steps report failure through a Boolean result and a
// FailureText by reference: the translated message, a line break, the translated
// "错误描述:" and the error's description.
#pragma once
#include "ado/Command.h"
#include "ado/Connection.h"
#include "carry/BaseTransactState.h"
#include "carry/ResultReporter.h"
#include "vb/Variant.h"
#include <QString>
#include <memory>
#include <optional>

class KeyDict;

namespace BaseTransact {

// Connection strings (ConType): the server, user and password are the module's last
// login; provider "SQLOLEDB.1" always.
constexpr int ConTypeSqlLogin = 1;   // "User ID=", "Password=", "Server=", "database="
constexpr int ConTypeDataSource = 2; // "User ID=", "Password=", "Data Source=", "Initial Catalog="
constexpr int ConTypeIntegrated = 3; // "Integrated Security=SSPI", "Server=", "database="

// A step's FailureText: the translated message, a line break, the translated "错误描述:"
// and the description.
QString FailureText(const QString& message, const QString& description);

// Source and target checks, the account registry table (BaseTransactChecks.cpp).

// The connection string of the database in the form; "" for an empty name or an unknown form.
QString BuildConnectString(const QString& dbName, int conType);
// The same with the login and server given rather than the module's last login.
QString BuildConnectString(const QString& dbName, int conType, const QString& user, const QString& password,
                           const QString& server);
// Logs in to "master" of the server, keeps the login, the master connection and its string
// in the module, and makes sure master holds t_RZAccount_gl with all its columns.
bool ConnectMaster(const QString& user, const QString& password, const QString& server, QString& failureText);
// ConnectMaster with the source login (User, SourcePassword, Sourcedbserver).
bool CheckSourceServer(KeyDict& DctTransact, QString& failureText);
// ConnectMaster with the target login (ObjUid, ObjPassword, Objdbserver).
bool CheckTargetServer(KeyDict& DctTransact, QString& failureText);
// The payroll pre-checks: each gives a new record with IsOk (Boolean) and ErrInfo (the
// translated reason when IsOk is False, else ""). A failing connection or statement raises.
std::shared_ptr<KeyDict> CheckPayrollPeriodClose(const QString& connectString);
std::shared_ptr<KeyDict> CheckPayrollFundInit(const QString& connectString);
std::shared_ptr<KeyDict> CheckPayrollPeriod(const QString& connectString, qint32 newYear, qint32 newPeriod);
// The general ledger's in-use flag of the source set (kept source connection string):
// Fused, 0 for Null, Empty when the ledger has no row. Failures raise.
vb::Variant IsSourceGLUsed();

// Backup and restore as a new database (BaseTransactBackup.cpp).

// Backs SourceDB up into ObjDbDir\ObjDbName.Bak on the master connection's server.
bool BackupAccount(KeyDict& DctTransact, QString& failureText);
bool BackupDatabase(const QString& backupFile, const QString& dbName, QString& failureText);
// Restores the backup as a new database "REZ" + yyyymmdd + hhmmss in ObjDbDir and lists it
// in t_RZAccount_gl; on success g_strNewDBName names it. The name is this run's alone and
// marked unfinished (MarkUnfinished) before the restore: when another run or a database
// holds this second's name, the next second's is taken, three seconds in all.
bool RestoreAccount(KeyDict& DctTransact, QString& failureText);
bool RestoreDatabase(const QString& backupFile, const QString& folder, const QString& acctName, const QString& newDBName,
                     const QString& sourceDB, QString& failureText);
// Whether the master login's server has a database of the name.
bool DatabaseExists(const QString& dbName);
// A connection opened on the string, client-side, without command time limit; closed when
// it could not be opened.
ado::ConnectionPtr OpenConnection(const QString& connectString);
// Whether a file (not a folder) is at the path; one trailing "\" is ignored.
bool FileExists(const QString& path);
// The trimmed path ending with "\"; "" for a blank path.
QString AddPathSlash(const QString& path);

// Databases of runs that were killed (BaseTransactUnfinished.cpp).

enum class Marked { Yes, Taken, Failed };
// Marks the database a run is about to restore as unfinished, on the server of the name. The
// mark claims the name: Taken when another run's mark, live or left, holds it; Failed when
// the mark cannot be written, with the cause as VB's file error describes it in `failure`.
Marked MarkUnfinished(const QString& server, const QString& database, QString& failure);
// The run has settled its database: carried, kept by a failure on purpose, or dropped.
void ClearUnfinishedMark(const QString& database);
// The run could not drop its database: the mark stays, let go, for the next sweep to drop it.
void LeaveUnfinishedMark(const QString& database);
// Drops every database marked unfinished whose run is gone (the process was killed), with
// its line in the server's account registry table. The wizard and the host call it when
// they start; a run calls it before it begins.
void DropUnfinishedDatabases();

// Account-set manager accessors (BaseTransactManager.cpp). Failures raise.

QString GetActMgrUserID();
QString GetActMgrServerName();
QString GetActMgrDBMSName();
// The manager's database systems: FName, FVersion, FTypeID.
ado::RecordsetPtr GetDBMSList();

// Source period and profile readers (BaseTransactSource.cpp).

// Keeps the source login and connection string in the module and adds Year, Period,
// PeriodConst and the inventory and receivable/payable periods to the source record;
// what cannot be read stays unset.
void GetSourcePeriodInfo(KeyDict& dctSource);
void GetICAndARAPPeriods(const QString& connectString, KeyDict& dctSource);
// FValue of t_SystemProfile / t_RP_SystemProfile: 0 for Null; without a row the default,
// or "" when none is given; Empty on an error.
vb::Variant GetSystemProfileValue(const QString& connectString, const QString& category, const QString& key,
                                  const std::optional<vb::Variant>& defaultValue = std::nullopt);
vb::Variant GetRPSystemProfileValue(const QString& connectString, const QString& category, const QString& key,
                                    const std::optional<vb::Variant>& defaultValue = std::nullopt);
// The same on the kept source connection string, with the default 0.
vb::Variant GetSourceProfileValue(const QString& category, const QString& key);
vb::Variant GetSourceRPProfileValue(const QString& category, const QString& key);
void ClearCommandParameters(ado::Command& command);

} // namespace BaseTransact

// Balance and period carry into the new year (BaseTransactCarry.cpp), each on the new
// database through the module's login; the new year and period are the module's.
namespace BaseTransact {

// Opening balances of the new year and period (t_Balance, t_QuantityBalance,
// t_ProfitAndLoss) from the closing balances of the set's current GL period, which then
// becomes the new one; all in one transaction.
bool CarryBalances(const QString& newDBName, QString& failureText);
// The new set starts in the new period, and every subsystem's earliest open period moves
// to it; a subsystem already past it refuses the carry. t_SubSys keeps the new period only.
bool SetNewAccountInfo(const QString& newDBName, QString& failureText);
// The carry-forward marks of category "Ambervale" (Year, Period, YearPeriod, Date) from
// NewYear and NewPeriod of DctTransact and the period calendar.
bool EditNewDataBaseIncludeFin(const QString& newDBName, QString& failureText, KeyDict& DctTransact);

// Carry-forward scripts, related data and registration (BaseTransactScripts.cpp).

// RZComSqlDir: the product's working folder and "SqlSrv\".
QString GetSqlDirectory();
// Ambervale_t.lst in that folder.
QString GetListFilePath();
// When the folder holds the named file, the name becomes its full path and the result True.
bool LocateSqlFile(QString& fileName);
// Runs the scripts Ambervale_t.lst lists for the new set's service pack, File1, File2, ...
// up to the first that is not there (an error when that one names a ".sql" file).
bool ExecuteListSqlFiles(const QString& newDBName, QString& failureText);
// Runs SettleProfile_t.sql, which prepares the settlement configuration.
bool ExecuteProfileSqlFile(const QString& newDBName, QString& failureText);
// Appends the result line of the subsystem whose tag the script's path holds, if any.
void ReportSubsystemCarried(const QString& scriptPath);
// Empties the new set's log (t_Log) when deleteLog is set.
bool DeleteUnusedData(const QString& newDBName, QString& failureText, bool deleteLog);
// Registers the new database with the account-set manager as ObjNumber / ObjDbName;
// False when the manager refuses or anything on the way fails.
bool RegisterNewAccount(KeyDict& DctTransact);
// Hands the fixed-asset module's detail functions to the data-flow component, for the set
// of the property text "ConnectString={...}". Failures raise.
void RefreshFADetailFunc(QString& propsText);

} // namespace BaseTransact

// The carry-forward procedure (BaseTransactProcedure.cpp).
namespace BaseTransact {

// "chs", "cht" or "en" for the current language, asked afresh.
QString CurrentLanguageCode();
// PropsString for the suite's components on the set of the connection string:
// "ConnectString={...};UserName=Administrator;UserID=16394;LANGUAGE=" and the language code.
QString BuildPropsString(const QString& connectString);
// Carries the source set of DctTransact into a new account set for the new year and
// registers it, reporting every step to the result page. A failure is told in one warning
// box and ends the run; from the balance carry on it also drops the half-made database,
// except when only the unused-data step or the registration failed. True only when every
// step including the registration succeeded.
bool TransactAccount(KeyDict& DctTransact);

} // namespace BaseTransact
