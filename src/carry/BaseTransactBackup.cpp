// BaseTransact's copy of the source set: the source database is backed up into a file in
// the folder the user chose and restored from it under a new "REZ" name with its files in
// the same folder, both through the master connection of the last master login. The
// server's account registry table learns the backup date of the source and the new
// database. Also the small shared openers and path tests of the later steps.
#include "carry/BaseTransact.h"

#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

#include <QDateTime>
#include <QThread>

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

QString Today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

// Claims the name of the database restored now: "REZ", the date and the time of day, marked
// unfinished before anything is restored under it. A name that another run holds, or a
// database of the server has, is left to it: this run takes the next second's, three seconds
// in all. Empty, with the failure text set, when none could be had.
QString ClaimNewDatabaseName(QString& failureText)
{
    constexpr int Seconds = 3;
    QStringList taken;
    for (int second = 1;; ++second) {
        const QDateTime now = QDateTime::currentDateTime();
        const QString name = u"REZ" + now.toString(u"yyyyMMdd"_s) + now.toString(u"HHmmss"_s);
        QString failure;
        const Marked marked = DatabaseExists(name) ? Marked::Taken : MarkUnfinished(g_strServer, name, failure);
        if (marked == Marked::Yes)
            return name;
        if (marked == Marked::Failed) {
            failureText = mdlLanguage::GetLangText(u"恢复账套失败！错误描述:"_s) + failure;
            return {};
        }
        taken.append(name);
        if (second == Seconds) {
            failureText = mdlLanguage::GetLangText(u"恢复账套失败！错误描述:"_s)
                          + mdlLanguage::GetLangText(u"新账套的数据库名都已被同时进行的其他结转或已有的数据库占用："_s)
                          + taken.join(u", "_s);
            return {};
        }
        QThread::msleep(1000 - now.time().msec());
    }
}

// RestoreDatabase, telling also whether the RESTORE statement was sent: from then on a
// failure may leave the new database on the server.
bool RestoreAsNewDatabase(const QString& backupFile, const QString& folder, const QString& acctName,
                          const QString& newDBName, const QString& sourceDB, QString& failureText, bool& restoreSent);

// The master connection, opened again on the kept master connection string when it is
// not open.
ado::Connection& OpenMaster()
{
    if (!g_cnnMaster)
        g_cnnMaster = std::make_shared<ado::Connection>();
    if (g_cnnMaster->State() != ado::adStateOpen)
        g_cnnMaster->Open(g_strMasterConnectString);
    return *g_cnnMaster;
}

// Reopens the master connection object on another database of the server.
ado::Connection& ReopenMaster(const QString& connectString)
{
    if (!g_cnnMaster)
        g_cnnMaster = std::make_shared<ado::Connection>();
    if (g_cnnMaster->State() == ado::adStateOpen)
        g_cnnMaster->Close();
    g_cnnMaster->Open(connectString);
    return *g_cnnMaster;
}

void CloseMaster()
{
    if (g_cnnMaster && g_cnnMaster->State() == ado::adStateOpen)
        g_cnnMaster->Close();
}

// After a failed step the master connection object may still be open on the source or the
// new database, which would keep that database from being dropped; it is closed, and its
// recordset released, so the next step opens them afresh.
void ReleaseMasterAfterFailure()
{
    try {
        g_rsMaster.reset();
        CloseMaster();
    } catch (const vb::Error&) {
    }
}

// Backing up a full database leaves its log to grow; the log is emptied after the backup,
// and a server that cannot do so is no reason to fail.
void TruncateLog(const QString& database)
{
    try {
        g_cnnMaster->Execute(u"BACKUP LOG " + database + u" WITH NO_LOG");
    } catch (const vb::Error&) {
    }
    try {
        CloseMaster();
    } catch (const vb::Error&) {
    }
}

struct LogicalNames
{
    QString data;
    QString log;
};

// The logical names of a database's data and log file, in file order.
LogicalNames ReadLogicalNames(const QString& sourceDB)
{
    LogicalNames names;
    const ado::ConnectionPtr source = OpenConnection(BuildConnectString(vb::Trim(sourceDB), ConTypeSqlLogin));
    const ado::RecordsetPtr files = source->Execute(u"select name from sysfiles  order by fileid"_s);
    if (files->State() == ado::adStateOpen && !files->Eof()) {
        names.data = vb::Trim(vb::CStr(files->Fields().Item(u"Name"_s).Value()));
        files->MoveNext();
        if (!files->Eof())
            names.log = vb::Trim(vb::CStr(files->Fields().Item(u"Name"_s).Value()));
        files->Close();
    }
    source->Close();
    return names;
}

// The data version of the new database, "1.0" when it has none.
QString ReadVersion(const QString& newDBName)
{
    ReopenMaster(BuildConnectString(vb::Trim(newDBName), ConTypeSqlLogin));
    g_rsMaster = std::make_shared<ado::Recordset>();
    g_rsMaster->Open(u"select FValue from t_systemprofile  "
                     u" where FCategory='Base' and FKey='Version' "_s,
                     g_cnnMaster);
    QString version = u"1.0"_s;
    if (g_rsMaster->State() == ado::adStateOpen && !g_rsMaster->Eof()) {
        const vb::Variant value = g_rsMaster->Fields().Item(u"FValue"_s).Value();
        if (!vb::IsNull(value))
            version = vb::CStr(value);
    }
    g_rsMaster->Close();
    g_cnnMaster->Close();
    return version;
}

} // namespace

bool BackupAccount(KeyDict& DctTransact, QString& failureText)
{
    g_strSourceDB = vb::CStr(DctTransact.Item(u"SourceDB"_s));
    g_strBackupDir = vb::CStr(DctTransact.Item(u"ObjDbDir"_s));
    g_strBackupFile =
        vb::Trim(AddPathSlash(vb::Trim(g_strBackupDir)) + vb::Trim(vb::CStr(DctTransact.Item(u"ObjDbName"_s)))) + u".Bak";
    return BackupDatabase(g_strBackupFile, g_strSourceDB, failureText);
}

bool BackupDatabase(const QString& backupFile, const QString& dbName, QString& failureText)
{
    const QString database = vb::Trim(dbName);
    try {
        ado::Connection& master = OpenMaster();
        master.setCommandTimeout(0);
        master.Execute(u"backup Database " + database + u" to disk='" + Publics::SqlText(backupFile) + u"' with init");
        master.Close();
        ReopenMaster(BuildConnectString(database, ConTypeSqlLogin));
    } catch (const vb::Error& e) {
        failureText = FailureText(u"备份失败！"_s, e.description());
        return false;
    }
    TruncateLog(database);
    try {
        ReopenMaster(g_strMasterConnectString)
            .Execute(u"update t_RZAccount_gl set DDuplicateDate='" + vb::Trim(Today()) + u"'  where CDbName='"
                     + Publics::SqlText(database) + u"'");
    } catch (const vb::Error& e) {
        failureText = FailureText(u"在写账套信息时出错!"_s, e.description());
        return false;
    }
    return true;
}

bool RestoreAccount(KeyDict& DctTransact, QString& failureText)
{
    g_strSourceDB = vb::CStr(DctTransact.Item(u"SourceDB"_s));
    const QString acctName = vb::CStr(DctTransact.Item(u"ObjDbName"_s));
    // Without the source on this server there is nothing to restore, and no name of an
    // earlier run may stand for this one's database.
    if (!DatabaseExists(g_strSourceDB)) {
        g_strNewDBName.clear();
        failureText = mdlLanguage::GetLangText(u"恢复账套失败！"_s);
        return false;
    }
    g_strNewDBName = ClaimNewDatabaseName(failureText);
    if (g_strNewDBName.isEmpty())
        return false;
    bool restoreSent = false;
    if (RestoreAsNewDatabase(g_strBackupFile, g_strBackupDir, acctName, g_strNewDBName, g_strSourceDB, failureText,
                             restoreSent))
        return true;
    // Before its RESTORE the run made nothing under the name; from then on the database may
    // be there, unlisted in t_RZAccount_gl, and the name stays for the failure to drop it.
    if (!restoreSent) {
        ClearUnfinishedMark(g_strNewDBName);
        g_strNewDBName.clear();
    }
    return false;
}

bool RestoreDatabase(const QString& backupFile, const QString& folder, const QString& acctName, const QString& newDBName,
                     const QString& sourceDB, QString& failureText)
{
    bool restoreSent = false;
    return RestoreAsNewDatabase(backupFile, folder, acctName, newDBName, sourceDB, failureText, restoreSent);
}

namespace {

bool RestoreAsNewDatabase(const QString& backupFile, const QString& folder, const QString& acctName,
                          const QString& newDBName, const QString& sourceDB, QString& failureText, bool& restoreSent)
{
    const QString targetFolder = vb::Trim(AddPathSlash(folder));
    const QString newName = vb::Trim(newDBName);
    if (DatabaseExists(newDBName)) {
        failureText = mdlLanguage::GetLangText(u"恢复账套失败！"_s);
        return false;
    }
    try {
        const LogicalNames logical = ReadLogicalNames(sourceDB);
        ado::Connection& master = OpenMaster();
        master.setCommandTimeout(0);
        restoreSent = true;
        master.Execute(u"RESTORE DATABASE " + newName + u" from disk='" + Publics::SqlText(backupFile) + u"' with recovery "
                       + u" , move '" + Publics::SqlText(logical.data) + u"' to '" + Publics::SqlText(targetFolder + newName)
                       + u"_Data.mdf'" + u" ,move '" + Publics::SqlText(logical.log) + u"' to '"
                       + Publics::SqlText(targetFolder + newName) + u"_log.ldf'  , replace");
        CloseMaster();
        const QString version = ReadVersion(newName);
        ReopenMaster(g_strMasterConnectString)
            .Execute(u"insert into t_RZAccount_gl(CAcc_Name,CDbName,DBuildDate,cdbversion) values('"
                     + Publics::SqlText(vb::Trim(acctName)) + u"','" + Publics::SqlText(newName) + u"','" + Today() + u"','"
                     + Publics::SqlText(version) + u"')");
        CloseMaster();
    } catch (const vb::Error& e) {
        failureText = mdlLanguage::GetLangText(u"恢复账套失败！错误描述:"_s) + e.description();
        ReleaseMasterAfterFailure();
        return false;
    }
    return true;
}

} // namespace

bool DatabaseExists(const QString& dbName)
{
    ado::Command command;
    command.setActiveConnection(g_strMasterConnectString);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(u"Select * from Sysdatabases Where name = ?"_s);
    command.Parameters().Append(command.CreateParameter(QString(), ado::type::VarChar, ado::adParamInput, 128, dbName.toUpper()));
    const ado::RecordsetPtr rows = command.Execute();
    return rows->State() == ado::adStateOpen && !rows->Eof();
}

ado::ConnectionPtr OpenConnection(const QString& connectString)
{
    auto connection = std::make_shared<ado::Connection>();
    try {
        connection->Open(connectString);
    } catch (const vb::Error&) {
        // Handed back closed: the caller's first statement reports the failure.
    }
    connection->setCursorLocation(ado::adUseClient);
    connection->setCommandTimeout(0);
    return connection;
}

bool FileExists(const QString& path)
{
    QString file = path;
    if (file.size() >= 2 && file.endsWith(u'\\'))
        file.chop(1);
    try {
        return winfs::FileSystemObject().FileExists(file);
    } catch (const vb::Error&) {
        return false;
    }
}

QString AddPathSlash(const QString& path)
{
    return Publics::WithBackslash(path);
}

} // namespace BaseTransact
