// CRZAc, the account-set database class: what an account set's database needs on SQL Server
// or on Oracle. It signs in to a server (CheckRight, which also creates or widens the
// account registry table t_RZAccount_gl in the server's system database), builds the
// connection strings of its databases, probes a database's list, version, type and state,
// makes Oracle users and data sources, runs outside tools, tests connections for real
// errors, and drops databases with their registry rows. It also backs account sets up and
// restores them under new names, renames, reindexes, carries and upgrades them, reads and
// writes their system profile, currency and periods, and runs SQL scripts against them.
// Its file members (drives, folders, the backup description file) are RZAcFiles', shared
// with its remote twin.
//
// A method that fails leaves FailureText in strMsg: the translated message, CR LF, the
// translated "错误描述:" and the error's description. It shows nothing and raises nothing,
// except the methods documented as raising and the carry, which warns when it cannot run.
#pragma once

#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "suite/RZAcFiles.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class KeyDict;

class CRZAc : public suite::RZAcFiles
{
public:
    // The database server (SQL Server) or Oracle service name of every connection string.
    QString StrServerName;
    // The login; an empty user means integrated security (bWinNt).
    QString StrSysUID;
    QString StrSysPWD;
    bool bWinNt = false;
    // The system connection string that CheckRight accepted on an existing registry table.
    QString g_ConnectString;

    // "major.minor.revision" of this component.
    static QString OBJVersion();

    // The connection string of a database with the current login: "Provider=SQLOLEDB.1",
    // the login part, ";Server=", StrServerName, ";database=" and the name, each name quoted
    // when it holds ";" or a quote. "" for an empty name unless the login is integrated.
    // StrPWD is not used.
    QString GetConnectString(const QString& StrUID, const QString& StrPWD = QString());
    // Runs a command line hidden and waits; True for exit codes 0 and 1.
    bool ExecCmd(const QString& cmdLine);
    // Signs in to the server's system database (Oracle: the user's own schema) and makes
    // the account registry table usable. With bOnlyGetStr only the string is kept.
    bool CheckRight(const QString& StrUID, const QString& StrPWD, const QString& StrServer, bool bOnlyGetStr = false);
    // Makes sure an ODBC data source named after the Oracle service exists.
    bool CreateDsn(const QString& StrServerName);
    // The names of the server's databases (Oracle: users). Errors go to the caller.
    ado::RecordsetPtr GetDatabaseList();
    // The account set's service-pack text, else its version text; "" on failure.
    QString GetDatabaseVersion(const QString& StrDbName);
    // The account set's type as the 0-based index into CreateDB.lst's types; 0 on failure.
    qint32 GetDatabaseType(const QString& sConnect);
    // Oracle: the account-set user with its tablespaces.
    bool CreateUser(const QString& StrUID, const QString& StrPWD);
    // The registry table's rows, ordered by database: one element per row in each list
    // (dates as "yyyy-mm-dd", Null as ""). Expects the connection on the system database;
    // an empty table leaves the lists as they were.
    bool GetListView(QStringList& StrAccName, QStringList& StrDbName, QStringList& DBuildDate, QStringList& DDuplicateDate,
                     QStringList& cDBVersion);
    // True when the account set has closed its initialisation.
    bool ifUse(const QString& StrDbName);
    // (Re)opens the class's connection on the kept string (BClose) or on the given one.
    void OpenConnect(const vb::Variant& StrUserConnectString, bool BClose);
    // Accepted for the suite's callers and ignored.
    com::ObjectPtr Props() const { return nullptr; }
    void setProps(const com::ObjectPtr&) {}
    // Whether the connection holds a real error (as the suite's checker tells them); with
    // bRaiseError the first one is raised with every error's details as its description.
    bool HasADOError(ado::Connection& cn, bool bRaiseError = true);
    // Whether a file can be written in the folder, into bResult; the result is always False.
    bool chkReadOnly(const QString& sFolderName, bool& bResult);
    // The size of a SQL Server database's files (lBackupType 0) or log files (2).
    qint32 GetDBSize(const QString& StrServerName, const QString& strVersion, const QString& StrAccName, const QString& StrUID,
                     const QString& StrPWD, qint32 lBackupType);
    // Whether the database (Oracle: user) exists, by name without regard to case.
    bool ExistDatabase(const QString& StrUID);
    // Drops the database (Oracle: its user, tablespace and data file) and its registry row.
    bool DeleteDatabase(const QString& StrUID);

    // Backup and restore (CRZAcBackup.cpp, CRZAcRestore.cpp). A backup writes its description
    // file (the backup's name ending ".dbb") through the directory accessor and dates the
    // registry row; a restore takes the logical file names the accessor last read from a
    // description, puts the new files in StrPath as <name>_Data.mdf and <name>_log.ldf, reads
    // the restored set's version into StrDBVersion and registers the new database. A name
    // already taken is refused before anything is written.
    bool ExportDatabase(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                        const QString& strVersion, const QString& StrAccName, const QString& StrUID, const QString& StrPWD,
                        qint32 lBackupType);
    // StrFileName lists the backups (or their descriptions) to restore, separated by CR.
    bool ImportDatabase(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                        const QString& StrAccName, const QString& StrUID, const QString& StrPWD);
    // The full backup described by CompleteDB, then the differential backup StrFileName.
    bool ImportDatabaseI(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                         const QString& StrAccName, const QString& StrUID, const QString& StrPWD, const QString& CompleteDB);
    // dicFiles' entries but the last, in order, then the log backup StrFileName.
    bool ImportDatabaseL(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                         const QString& StrAccName, const QString& StrUID, const QString& StrPWD, const KeyDict& dicFiles);

    // Maintenance (CRZAcMaintenance.cpp). A new account-set name in the registry table.
    bool RenameDatabase(const QString& StrOldName, const QString& StrNewName);
    // Runs the set's own index rebuild, q9Reindex.
    bool ReindexDatabase(const QString& StrUID);
    // The source set of the wizard (g_strSrc*) backed up into StrDataFilePath, restored as
    // StrUID, carried by Carry.sql and registered as StrAccName.
    bool CarryDatabase(const QString& StrAccName, const QString& StrUID, const QString& StrDataFilePath);

    // System profile, currency and periods (CRZAcProfile.cpp), on the class's connection.
    QString GetProfile(const QString& category, const QString& Key);
    void SaveSystemProfile(const QString& category, const QString& Key, const QString& Value, const QString& Level,
                           bool Readonly);
    // The base currency (FCurrencyID 1): read into the arguments, or with BRead False
    // written from them into the database StrDbName.
    void GetCyInfo(QString& StrCyId, QString& StrCyName, qint16& IScale, bool BRead);
    // Appends each period's start date to DateCol; whether the definition is valid.
    static bool GetPeriods(qint16 nYear, qint16 PeriodCount, const QString& pers, QList<QDate>& DateCol);
    // The days of month m (folded into 1..12); February has 28.
    static qint16 GetMaxDays(qint16 m);
    // Validates the ledger's settings and writes the closing marks of GL, PA and FA.
    bool CloseInit(const QString& StrUID);

    // Scripts (CRZAcScripts.cpp). Runs one statement on the class's connection; strMsg gets
    // a query's rows as a text table, the success text or the failure.
    void ExecSql(const QString& strSql);
    // Runs Upgrade.Lst's scripts from sVer's section on, then records the target version
    // in the set and in the registry table.
    bool UpgradeDB(const QString& sDB, const QString& sVer, const QString& StrPWD);
    // The target version: line 2 of Upgrade.Lst. Errors go to the caller.
    static QString GetVersion();
    // Replaces the log file of a SQL Server database: detaches the database, renames its log
    // file to "<log>_bak" through the server's command shell and attaches the data file
    // alone, so that the server makes a new log. False on any failure, with no text; a
    // failure after the detach leaves the database detached.
    bool ResetDbLogFile(const QString& name);

protected:
    QString LangText(const QString& text) const override;

private:
    // strMsg = FailureText of the message and the description.
    void SetFailure(const QString& message, const QString& description);
    // The class's connection, created on first use.
    ado::Connection& Connection();
    bool IsOpen() const { return mConnection && mConnection->State() == ado::adStateOpen; }
    // A database name between square brackets, its closing brackets doubled.
    static QString Bracketed(const QString& name);
    // CheckRight's steps on an opened system connection.
    void CreateRegistryTable();
    void WidenRegistryTable(const ado::RecordsetPtr& table);
    // The component's SQL folder (AppSqlDir): the component's folder and "SqlSrv\".
    static QString AppSqlDir();
    // Today as the registry table's dates are written, "yyyy-mm-dd".
    static QString Today();
    // The directory accessor, or this instance when none is set (a local server).
    suite::RZAcFiles& DirAccessor();
    // The restores' shared steps: refusing a taken name, the restore statement of one
    // backup, and the closing steps that read the version and register the new database.
    bool NameTaken(const QString& StrUID);
    void OpenForRestore();
    bool RequireBackupFile(QString backupPath);
    QString RestoreStatement(const QString& head, const QString& StrUID, const QString& backupPath, const QString& options,
                             const QString& StrPath);
    bool FinishImport(const QString& StrAccName, const QString& StrUID);
    // One batch of a script: its guard may cancel it, "insertfile" binds files; False when
    // such a file is missing (strMsg says which).
    bool ExecStatement(const QString& statement, ado::Connection& cn);
    // Runs a script file batch by batch (a line holding only "go", "/" on Oracle, ends a
    // batch). A batch that ExecStatement refuses raises error 1 with strMsg; the batch
    // being collected or run is left in batch.
    void RunBatchScript(const QString& path, ado::Connection& cn, QString& batch);

    ado::ConnectionPtr mConnection;
    ado::RecordsetPtr mRecordset;
    QString mConnectString;
    QString mDataFilePath;
};

// The one shared instance of the process, empty until GetRZAc first creates it.
extern std::shared_ptr<CRZAc> g_objRZAc;
std::shared_ptr<CRZAc> GetRZAc();
