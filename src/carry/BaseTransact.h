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
#include "vb/Variant.h"
#include <QString>
#include <memory>
#include <optional>

class KeyDict;

namespace BaseTransact {

// Connection strings (ConType): the server, user and password are the module's last
// login; provider "SQLOLEDB.1" always.
constexpr int ConTypeSqlLogin = 1;    // "User ID=", "Password=", "Server=", "database="
constexpr int ConTypeDataSource = 2;  // "User ID=", "Password=", "Data Source=", "Initial Catalog="
constexpr int ConTypeIntegrated = 3;  // "Integrated Security=SSPI", "Server=", "database="

// A step's FailureText: the translated message, a line break, the translated "错误描述:"
// and the description.
QString FailureText(const QString& message, const QString& description);

// Source and target checks, the account registry table (BaseTransactChecks.cpp).

// The connection string of the database in the form; "" for an empty name or an unknown form.
QString BuildConnectString(const QString& dbName, int conType);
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
// in t_RZAccount_gl; on success g_strNewDBName names it.
bool RestoreAccount(KeyDict& DctTransact, QString& failureText);
bool RestoreDatabase(const QString& backupFile, const QString& folder, const QString& acctName,
                     const QString& newDBName, const QString& sourceDB, QString& failureText);
// Whether the master login's server has a database of the name.
bool DatabaseExists(const QString& dbName);
// A connection opened on the string, client-side, without command time limit; closed when
// it could not be opened.
ado::ConnectionPtr OpenConnection(const QString& connectString);
// Whether a file (not a folder) is at the path; one trailing "\" is ignored.
bool FileExists(const QString& path);
// The trimmed path ending with "\"; "" for a blank path.
QString AddPathSlash(const QString& path);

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
