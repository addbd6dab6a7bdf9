// CRZAc's sign-in: the login probe that also makes the account registry table usable (it
// is created when missing and widened when an older version of the product made it), and
// the Oracle side's data source and account-set user.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "shared/Publics.h"
#include "suite/DsnMaker.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

using namespace Qt::StringLiterals;

namespace {

// The table's existence is tested by selecting from it. CheckRight treats any failure of this
// query as a missing table. When the query succeeds, its field list is what WidenRegistryTable
// inspects.
const QString RegistryTableCheck = u"select * from t_RZaccount_gl"_s;

// One column the registry table must have: the name searched in the table's column list,
// and its clause for SQL Server and Oracle when it is the first added and when it follows.
struct RequiredColumn
{
    // The name is matched as a case-insensitive substring of the comma-joined, lower-cased column
    // list, not as a whole column name.
    QString name;
    // Index 0 holds the SQL Server form and index 1 the Oracle form, chosen by `system` in
    // WidenRegistryTable. This form has no leading comma because it opens the ADD list.
    QString first[2];
    // Apart from cacc_name, the later forms begin with a comma to join an earlier clause.
    // cacc_name's later form is never reached: it is the first entry, so the ADD list is still
    // empty when it is considered.
    QString later[2];
};

// Order matters, because the first missing column takes its `first` form. On SQL Server, a table
// holding only cacc_name, cid and cdbname gets "alter table t_RZAccount_gl add dbuilddate
// datetime,DDuplicateDate datetime,cDBVersion varchar(20)".
const RequiredColumn RequiredColumns[] = {
    {u"cacc_name"_s,
     {u"cacc_name  varchar(255)"_s, u"cacc_name  varchar(255)"_s},
     {u"cacc_name  varchar(255)"_s, u"cacc_name  varchar(255)"_s}},
    {u"cid"_s, {u"cid int"_s, u"cid integer"_s}, {u",cid int"_s, u",cid integer"_s}},
    {u"cdbname"_s,
     {u"cdbname varchar(255)"_s, u"cdbname varchar(255)"_s},
     {u",cdbname varchar(255)"_s, u",cdbname varchar(255)"_s}},
    {u"dbuilddate"_s, {u"dbuilddate datetime"_s, u"dbuilddate date"_s}, {u",DBuildDate datetime"_s, u",DBuildDate date"_s}},
    {u"dduplicatedate"_s,
     {u"dduplicatedate datetime"_s, u"dduplicatedate date"_s},
     {u",DDuplicateDate datetime"_s, u",DDuplicateDate date"_s}},
    {u"cdbversion"_s,
     {u"cdbversion varchar(20)"_s, u"cdbversion varchar(20)"_s},
     {u",cDBVersion varchar(20)"_s, u",cDBVersion varchar(20)"_s}},
};

// Name columns that older versions made 20 characters wide.
const QString NarrowColumns[] = {u"cdbname"_s, u"cacc_name"_s};

} // namespace

// Stores the credentials and server in members and builds the connect string. When bOnlyGetStr is
// false, it opens a new connection, proves create-user rights on Oracle, and then creates or
// widens the registry table. mConnectString and StrServerName are set on each successful path.
// g_ConnectString is set only on the widen path. Login and rights failures go through SetFailure
// and return false.
bool CRZAc::CheckRight(const QString& StrUID, const QString& StrPWD, const QString& StrServer, bool bOnlyGetStr)
{
    // On Oracle the data source is ensured before connecting. CreateDsn's result does not change
    // the flow; a bad source shows up as the open failure below.
    if (isOracle())
        CreateDsn(StrServer);

    QString connectString;
    try {
        StrSysUID = StrUID;
        StrSysPWD = StrPWD;
        StrServerName = StrServer;
        // bWinNt is true exactly when the user name is empty.
        bWinNt = StrUID.isEmpty();
        // SQL Server passes "master" to GetConnectString and Oracle passes the user, both with the
        // given password.
        connectString = isOracle() ? GetConnectString(StrUID, StrPWD) : GetConnectString(u"master"_s, StrPWD);
        // Only stores the string: nothing is opened and mConnection is left as it was.
        if (bOnlyGetStr) {
            mConnectString = connectString;
            return true;
        }
        // Lets pending UI events run before the open blocks.
        vb::DoEvents();
        // Each login replaces any earlier connection with a new one.
        mConnection = std::make_shared<ado::Connection>();
        mConnection->Open(connectString, QString(), QString(), ado::adOptionUnspecified);
    } catch (const vb::Error& e) {
        SetFailure(u"登录的用户名/口令/数据库服务器名有误，请重新输入!"_s, e.description());
        return false;
    }

    // Creating and dropping a throwaway user proves this login can manage users, which CreateUser
    // needs. A failure of either statement is reported as missing rights.
    if (isOracle()) {
        try {
            mConnection->Execute(u"create user rz80_test_db identified by r"_s);
            mConnection->Execute(u"drop user rz80_test_db"_s);
        } catch (const vb::Error& e) {
            SetFailure(u"当前用户无权修改数据库，请以系统管理员身份运行安装程序！"_s, e.description());
            return false;
        }
    }

    // Any error here is read as "table missing". CreateRegistryTable swallows its own errors, so
    // this path returns true even when creation fails.
    ado::RecordsetPtr table;
    try {
        table = mConnection->Execute(RegistryTableCheck);
    } catch (const vb::Error&) {
        CreateRegistryTable();
        mConnectString = connectString;
        StrServerName = StrServer;
        return true;
    }

    // An error while altering columns fails the whole login with the registry-table message.
    try {
        WidenRegistryTable(table);
        // Only the probe recordset is closed; the connection stays open for later calls.
        table->Close();
        mConnectString = connectString;
        StrServerName = StrServer;
        g_ConnectString = connectString;
        return true;
    } catch (const vb::Error& e) {
        SetFailure(u"修改账套参数表有误！"_s, e.description());
        return false;
    }
}

// The two systems differ in types: SQL Server gets cid smallint and datetime columns, Oracle gets
// integer and date.
void CRZAc::CreateRegistryTable()
{
    const QString statement = isOracle()
                                  ? u"create table t_rzaccount_gl(cid integer,cacc_name varchar(255),cdbname varchar(255),"
                                    "DBuildDate date,DDuplicateDate Date,cDBVersion varchar(20))"_s
                                  : u"create table t_rzaccount_gl(cid smallint,cacc_name  varchar(255),cdbname    varchar(255),"
                                    "DBuildDate datetime,DDuplicateDate DateTime,cDBVersion varchar(20))"_s;
    try {
        mConnection->Execute(statement);
    } catch (const vb::Error&) {
        // A table that cannot be made now is reported by the first statement that needs it.
    }
}

// Runs in two passes. It first widens 20-character name columns one ALTER at a time, while the
// probe recordset is still open. It then adds every missing required column in a single ALTER
// TABLE ADD statement.
void CRZAc::WidenRegistryTable(const ado::RecordsetPtr& table)
{
    const ado::Fields fields = table->Fields();
    QString columns;
    for (int i = 0; i < fields.Count(); ++i) {
        const ado::Field field = fields.Item(i);
        const QString name = vb::LCase(vb::Trim(field.Name()));
        // Builds the list from trimmed, lower-cased names, for example "cid,cacc_name,cdbname".
        columns += (i == 0 ? QString() : u","_s) + name;
        // Every column is tested, the first too: an old table may begin with a narrow one.
        for (const QString& narrow : NarrowColumns) {
            // Only a defined size of exactly 20 triggers the widening, to varchar(255).
            if (name == narrow && field.DefinedSize() == 20)
                mConnection->Execute(u"alter table t_RZAccount_gl alter column " + narrow + u" varchar(255)");
        }
    }

    // This index selects column.first or column.later.
    const int system = isOracle() ? 1 : 0;
    QString additions;
    for (const RequiredColumn& column : RequiredColumns) {
        // Example: with columns "cacc_name,cdbname" on SQL Server, cid is missing and additions
        // becomes "cid int". dbuilddate then appends ",DBuildDate datetime".
        if (vb::InStr(vb::LCase(columns), column.name, vb::Compare::Text) > 0)
            continue;
        additions += additions.isEmpty() ? column.first[system] : column.later[system];
    }
    if (!additions.isEmpty())
        mConnection->Execute(u"alter table t_RZAccount_gl add " + additions);
}

// Obtains the DSN maker through COM by its ProgId, and registers dsnmaker.dll from the application
// folder when creation fails. It then creates an Oracle ODBC source named after the trimmed server
// only if no listed source matches. Errors land in strMsg and return false.
bool CRZAc::CreateDsn(const QString& StrServerName)
{
    const QString name = vb::Trim(StrServerName);
    const QString progId = QString::fromUtf16(suite::DsnMaker::ProgId);
    std::shared_ptr<suite::IDsnMaker> maker;
    try {
        // A failed first creation is swallowed so that registration and a second attempt can run.
        maker = com::CreateObjectAs<suite::IDsnMaker>(progId);
    } catch (const vb::Error&) {
    }
    try {
        if (!maker) {
            // Registers the DLL silently with regsvr32 before the retry.
            ExecCmd(u"Regsvr32 -s " + FormatPath(winfs::ToWindowsPath(win32::AppPath())) + u"dsnmaker.dll");
            maker = com::CreateObjectAs<suite::IDsnMaker>(progId);
        }
        QStringList sources;
        maker->GetDataSourceList(sources);
        bool exists = false;
        // Compares the trimmed and upper-cased names, so "orcl " matches "ORCL".
        for (const QString& source : sources)
            exists = exists || vb::UCase(vb::Trim(source)) == vb::UCase(name);
        if (!exists) {
            QString dsnName = name;
            maker->CreateDsn(dsnName, u"Microsoft ODBC for Oracle"_s, QString(), QString(), u"system"_s, u"manager"_s,
                             u"Dsn For Oracle"_s, true, QString());
        }
        return true;
    } catch (const vb::Error& e) {
        strMsg = e.description();
        return false;
    }
}

// Works on its own connection opened from mConnectString, with one-hour timeouts. It ensures the
// tablespace <UID>_DATA and the shared temporary tablespace exist, then creates the user on them
// and grants connect, resource and unlimited tablespace. Steps already run are not undone by this
// method when a later one fails. Errors go to strMsg.
bool CRZAc::CreateUser(const QString& StrUID, const QString& StrPWD)
{
    try {
        auto connection = std::make_shared<ado::Connection>();
        connection->setConnectionTimeout(3600);
        connection->setCommandTimeout(3600);
        connection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);

        mRecordset = connection->Execute(u"select * from DBA_TABLESPACES"_s);
        bool hasData = false;
        bool hasTemp = false;
        // For user "acct1" the looked-for tablespace is "ACCT1_DATA". Names from DBA_TABLESPACES
        // are trimmed and compared case-insensitively.
        const QString dataSpace = vb::UCase(StrUID) + u"_DATA";
        for (; mRecordset->State() == ado::adStateOpen && !mRecordset->Eof(); mRecordset->MoveNext()) {
            const QString name = vb::Trim(vb::CStr(mRecordset->Fields().Item(u"TABLESPACE_NAME"_s).Value()));
            hasData = hasData || name.compare(dataSpace, Qt::CaseInsensitive) == 0;
            hasTemp = hasTemp || name.compare(u"SARNOVA_TEMP", Qt::CaseInsensitive) == 0;
        }
        if (!hasData)
            connection->Execute(u"CREATE TABLESPACE " + StrUID + u"_DATA DATAFILE '"
                                + Publics::SqlText(FormatPath(mDataFilePath) + StrUID)
                                + u"_DATA' SIZE 10M AUTOEXTEND ON NEXT 1M");
        if (!hasTemp)
            connection->Execute(u"CREATE TABLESPACE SARNOVA_TEMP DATAFILE 'SARNOVA_TEMP' SIZE 10M "
                                "AUTOEXTEND ON NEXT 1M MAXSIZE 30M TEMPORARY"_s);
        const QString user = vb::Trim(StrUID);
        connection->Execute(u"create user " + user + u" identified by " + StrPWD + u" DEFAULT TABLESPACE " + StrUID
                            + u"_DATA TEMPORARY TABLESPACE SARNOVA_TEMP");
        connection->Execute(u"grant connect,Resource to " + user);
        connection->Execute(u"GRANT UNLIMITED TABLESPACE TO " + user);
        // The member recordset is closed only if still open and is then released, so nothing keeps
        // the scan alive.
        if (mRecordset->State() == ado::adStateOpen)
            mRecordset->Close();
        mRecordset.reset();
        connection->Close();
        return true;
    } catch (const vb::Error& e) {
        strMsg = e.description();
        return false;
    }
}
