// CRZAc's restores of an account-set database under a new name: a full restore or a chain
// of backups, a full backup followed by a differential one, and a chain ended by a log
// backup; each puts the new files in the chosen folder, reads the restored set's version
// and registers the new database in the server's account registry table.
#include "dbadmin/CRZAc.h"

#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "vb/vb.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A backup named by its description (x.dbb) or by itself: the last three characters
// become "bak".
QString BackupOf(const QString& path)
{
    // "D:\a.dbb" becomes "D:\a.bak" and "a.bak" stays the same. Text shorter than three characters
    // becomes just "bak".
    return path.left(std::max<qsizetype>(0, path.size() - 3)) + u"bak"_s;
}

// The paths of a list separated by carriage returns, blank pieces left out, so that the
// last real piece is the one restored with recovery.
QStringList ListedPaths(const QString& list)
{
    QStringList paths;
    // Splits on carriage returns only; the trim also removes the line feed of a CRLF. Example:
    // "a.dbb\r\nb.dbb\r" gives ["a.dbb","b.dbb"].
    for (const QString& piece : list.split(u'\r')) {
        if (!piece.trimmed().isEmpty())
            paths.append(piece.trimmed());
    }
    return paths;
}

} // namespace

bool CRZAc::NameTaken(const QString& StrUID)
{
    // RESTORE ... REPLACE would overwrite another set's database: an existing name is
    // refused on both systems before anything is written.
    if (!ExistDatabase(vb::Trim(StrUID)))
        return false;
    // A taken name leaves this message and makes the import stop.
    strMsg = LangText(u"恢复失败！已经存在这样的数据实体名了"_s);
    return true;
}

bool CRZAc::RequireBackupFile(QString backupPath)
{
    const QString named = backupPath;
    // On a missing file, sets strMsg naming the path as passed in and returns false.
    if (DirAccessor().ExistFile(backupPath))
        return true;
    strMsg = LangText(u"用于恢复的数据文件"_s) + named + LangText(u"不存在，恢复失败!"_s);
    return false;
}

// Builds RESTORE … with two MOVE clauses that map the logical data and log names held by
// DirAccessor to <StrPath><UID>_Data.mdf and _log.ldf. Example: folder "D:\d\" and UID "acc2" give
// 'D:\d\acc2_Data.mdf'. options must end with ", " because "move" follows it directly.
QString CRZAc::RestoreStatement(const QString& head, const QString& StrUID, const QString& backupPath, const QString& options,
                                const QString& StrPath)
{
    suite::RZAcFiles& accessor = DirAccessor();
    const QString files = vb::Trim(StrPath) + vb::Trim(StrUID);
    return head + u"'" + Publics::SqlText(backupPath) + u"' " + options + u"move '" + Publics::SqlText(accessor.strDbDataFileName)
           + u"' to '" + Publics::SqlText(files + u"_Data.mdf") + u"',move '" + Publics::SqlText(accessor.strDbLogFileName)
           + u"' to '" + Publics::SqlText(files + u"_log.ldf") + u"'";
}

void CRZAc::OpenForRestore()
{
    // A command timeout of 0 means no limit in ADO. A connection that is already open is kept on
    // its current database.
    Connection().setCommandTimeout(0);
    if (!IsOpen())
        mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
}

// On Oracle, creates the user, checks the file and runs imp80 with a full import and a log in the
// folder. On SQL Server, restores each listed backup in order with REPLACE, and every backup
// except the last uses NORECOVERY. Both paths end in FinishImport.
bool CRZAc::ImportDatabase(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                           const QString& StrAccName, const QString& StrUID, const QString& StrPWD)
{
    const QString folder = FormatPath(StrPath);
    if (NameTaken(StrUID))
        return false;

    if (isOracle()) {
        if (!CreateUser(StrUID, StrPWD) || !RequireBackupFile(StrFileName))
            return false;
        if (!ExecCmd(u"imp80.exe " + StrUID + u"/" + StrPWD + u"@" + StrServerName + u" file=" + StrFileName + u" full=y"
                     + u" log=" + vb::Trim(folder) + u"err.log")) {
            strMsg = LangText(u"恢复失败!"_s);
            return false;
        }
        return FinishImport(StrAccName, StrUID);
    }

    try {
        OpenForRestore();
        const QStringList paths = ListedPaths(StrFileName);
        for (int i = 0; i < paths.size(); ++i) {
            const QString backup = BackupOf(paths[i]);
            if (!RequireBackupFile(backup))
                return false;
            // Only the last backup brings the database online; the earlier ones leave it restoring
            // so the next backup can apply.
            const QString recovery = i + 1 == paths.size() ? u"recovery"_s : u"norecovery"_s;
            mConnection->Execute(RestoreStatement(u"RESTORE DATABASE " + vb::Trim(StrUID) + u" from disk=", StrUID, backup,
                                                  u"with " + recovery + u", ", folder)
                                 + u"  , replace");
        }
        // Drops the connection so that FinishImport opens a new one on the restored database.
        mConnection->Close();
        mConnection.reset();
    } catch (const vb::Error& e) {
        strMsg = LangText(u"错误描述:"_s) + e.description();
        mConnection.reset();
        return false;
    }
    return FinishImport(StrAccName, StrUID);
}

// Restores a full backup and then a differential one on SQL Server only. The differential's
// description is the first \r piece of StrFileName. CompleteDB is the full backup's description.
// An empty first piece restores nothing but still registers the name through FinishImport.
bool CRZAc::ImportDatabaseI(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                            const QString& StrAccName, const QString& StrUID, const QString& StrPWD, const QString& CompleteDB)
{
    if (isOracle()) {
        strMsg = LangText(u"恢复失败！Oracle上不能恢复!!"_s);
        return false;
    }
    const QString folder = FormatPath(StrPath);
    if (NameTaken(StrUID))
        return false;
    const QString differential = StrFileName.section(u'\r', 0, 0);
    if (!differential.isEmpty()) {
        const QString differentialBackup = BackupOf(differential);
        if (!RequireBackupFile(differentialBackup))
            return false;
        QString complete = CompleteDB;
        if (!DirAccessor().ExistFile(complete)) {
            strMsg = LangText(u"用于增量恢复的最近完全备份的数据文件"_s) + CompleteDB + LangText(u"不存在，恢复失败!"_s);
            return false;
        }
        // Unlike BackupOf, this replaces the last four characters, so "x.dbb" becomes "x.BAK".
        const QString fullBackup = CompleteDB.left(std::max<qsizetype>(0, CompleteDB.size() - 4)) + u".BAK";
        const QString head = u"RESTORE DATABASE " + Bracketed(vb::Trim(StrUID)) + u" FROM  DISK =";
        try {
            OpenForRestore();
            // The full backup is restored with NORECOVERY, then the differential with RECOVERY.
            mConnection->Execute(RestoreStatement(head, StrUID, fullBackup, u"WITH  FILE = 1,NORECOVERY,REPLACE, "_s, folder));
            mConnection->Execute(
                RestoreStatement(head, StrUID, differentialBackup, u"WITH  FILE = 1,RECOVERY,REPLACE, "_s, folder));
        } catch (const vb::Error& e) {
            strMsg = LangText(u"错误描述:"_s) + e.description();
            mConnection.reset();
            return false;
        }
    }
    return FinishImport(StrAccName, StrUID);
}

// Restores the backups at dicFiles positions 1 through Count()-1 in that order with NORECOVERY. It
// then restores the log backup named by the first \r piece of StrFileName with RECOVERY and
// finishes with FinishImport.
bool CRZAc::ImportDatabaseL(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                            const QString& StrAccName, const QString& StrUID, const QString& StrPWD, const KeyDict& dicFiles)
{
    const QString folder = FormatPath(StrPath);
    if (NameTaken(StrUID))
        return false;
    const QString name = Bracketed(vb::Trim(StrUID));
    try {
        OpenForRestore();
        for (int i = 1; i <= dicFiles.Count() - 1; ++i) {
            const QString backup = BackupOf(vb::CStr(dicFiles.Item(dicFiles.Key(i))));
            if (!RequireBackupFile(backup))
                return false;
            mConnection->Execute(RestoreStatement(u"RESTORE DATABASE " + name + u" FROM  DISK =", StrUID, backup,
                                                  u"WITH  FILE = 1,NORECOVERY,REPLACE, "_s, folder));
        }
        // The log backup's name is derived through BackupOf, like the others.
        const QString logBackup = BackupOf(StrFileName.section(u'\r', 0, 0));
        if (!RequireBackupFile(logBackup))
            return false;
        mConnection->Execute(u"RESTORE Log " + name + u" FROM  DISK ='" + Publics::SqlText(logBackup)
                             + u"'  WITH  FILE = 1,RECOVERY,REPLACE");
    } catch (const vb::Error& e) {
        strMsg = LangText(u"错误描述:"_s) + e.description();
        mConnection.reset();
        return false;
    }
    return FinishImport(StrAccName, StrUID);
}

// Opens the new database with client-side cursors and reads Base/Version into StrDBVersion, using
// "1.0" when there is no row. It clears user SIDs when the server's domain differs from
// strDomainName. It then inserts the registry row through mConnectString, and errors on that
// insert are ignored.
bool CRZAc::FinishImport(const QString& StrAccName, const QString& StrUID)
{
    const QString database = vb::Trim(StrUID);
    try {
        if (IsOpen())
            mConnection->Close();
        Connection().setCursorLocation(ado::adUseClient);
        mConnection->Open(GetConnectString(database), QString(), QString(), ado::adOptionUnspecified);
        mRecordset = mConnection->Execute(u"select FValue from t_systemprofile   where FCategory='Base' and FKey='Version' "_s);
        StrDBVersion = mRecordset->State() == ado::adStateOpen && !mRecordset->Eof()
                           ? vb::CStr(mRecordset->Fields().Item(u"FValue"_s).Value())
                           : u"1.0"_s;
        // User security identifiers of another domain mean nothing here.
        if (GetServerDomainName().compare(strDomainName, Qt::CaseInsensitive) != 0)
            mConnection->Execute(u"update t_user Set FSID=NULL"_s);
        mRecordset.reset();
        mConnection->Close();
        mConnection.reset();
    } catch (const vb::Error& e) {
        strMsg = LangText(u"错误描述:"_s) + e.description();
        mRecordset.reset();
        mConnection.reset();
        return false;
    }

    // The database is restored: a registry row that cannot be written does not undo it.
    vb::ErrObject ignored;
    vb::RunOn(ignored, [&] {
        Connection().Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        // Oracle takes SYSDATE; SQL Server takes today's date as a quoted literal.
        const QString date = isOracle() ? u"SYSDATE"_s : u"'" + Today() + u"'";
        mConnection->Execute(u"insert into t_RZAccount_gl(CAcc_Name,CDbName,DBuildDate,cdbversion) values('"
                             + Publics::SqlText(vb::Trim(StrAccName)) + u"','" + Publics::SqlText(database) + u"'," + date + u",'"
                             + Publics::SqlText(StrDBVersion) + u"')");
    });
    vb::RunOn(ignored, [&] { mConnection->Close(); });
    // The connection is released whether or not the close succeeded.
    mConnection.reset();
    return true;
}
