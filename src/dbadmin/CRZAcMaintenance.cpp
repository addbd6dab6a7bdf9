// CRZAc's maintenance of account sets: a new name in the account registry table, the set's
// own index rebuild, and the carry that makes a new set from the wizard's source set by a
// full backup, a restore under the new name, the carry script and registration.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace {

// The password of an Oracle account-set user, passed on to the backup and the restore.
const QString OracleSetPassword = u"sarnova"_s;

// SQL Server's "Could not find stored procedure", as ADO raises it.
constexpr qint32 ErrorsInCommand = qint32(0x80040E14);
constexpr qint32 NoSuchProcedure = 2812;

} // namespace

bool CRZAc::RenameDatabase(const QString& StrOldName, const QString& StrNewName)
{
    try {
        if (IsOpen())
            mConnection->Close();
        Connection().Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        mConnection->Execute(u"update t_RZAccount_gl set Cacc_name='" + Publics::SqlText(StrNewName) + u"' where cacc_name='"
                             + Publics::SqlText(vb::Trim(StrOldName)) + u"'");
        mConnection->Close();
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

bool CRZAc::ReindexDatabase(const QString& StrUID)
{
    try {
        // Always on the named set: the class's connection is usually left on the system
        // database, where the procedure would be missing or rebuild the wrong set.
        if (IsOpen())
            mConnection->Close();
        Connection().Open(GetConnectString(vb::Trim(StrUID), OracleSetPassword), QString(), QString(), ado::adOptionUnspecified);
        ado::Command command;
        command.setActiveConnection(mConnection);
        command.setCommandType(ado::adCmdStoredProc);
        command.setCommandTimeout(0);
        command.setCommandText(u"q9Reindex"_s);
        command.Execute();
        mConnection->Close();
        return true;
    } catch (const vb::Error& e) {
        // Only a missing procedure means a set from before the release that brought it;
        // a failure inside the procedure is reported as such.
        ado::Errors& errors = Connection().Errors();
        if (e.number() == ErrorsInCommand && errors.Count() > 0 && errors.Item(0).NativeError() == NoSuchProcedure)
            strMsg = LangText(u"当前账套尚未升级到9.1版，优化账套功能不可使用。"_s);
        else
            SetFailure(u"优化账套失败."_s, e.description());
        return false;
    }
}

bool CRZAc::CarryDatabase(const QString& StrAccName, const QString& StrUID, const QString& StrDataFilePath)
{
    mDataFilePath = vb::Trim(StrDataFilePath);
    const auto checkFolder = [&](const QString& what) -> QString {
        return LangText(what) + LangText(u"请检查目录"_s) + StrDataFilePath + LangText(u"是否存在，以及系统空间是否充足"_s);
    };
    if (ExistDatabase(StrUID)) {
        strMsg = LangText(u"结转失败！已经存在这样的数据实体名了"_s);
        return false;
    }
    try {
        if (IsOpen())
            mConnection->Close();
        Connection().setConnectionTimeout(3600);
        mConnection->setCommandTimeout(3600);
        mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
    } catch (const vb::Error& e) {
        strMsg = e.description();
        return false;
    }
    if (isOracle()) {
        Publics::ShowWarning(u"Oracle 暂未实现此功能。"_s);
        return false;
    }

    const std::shared_ptr<CRZAc> shared = GetRZAc();
    const QString backupFile = FormatPath(StrDataFilePath) + StrAccName + u".bak";
    if (!shared->ExportDatabase(backupFile, StrDataFilePath, StrServerName, Publics::g_strSrcVersion, Publics::g_strSrcAcctName,
                                Publics::g_strSrcDBName, OracleSetPassword, 0)) {
        strMsg = checkFolder(u"无法备份数据库"_s);
        return false;
    }
    // Loads the logical file names that the restore moves.
    QString description = FormatPath(StrDataFilePath) + StrAccName + u".dbb";
    shared->DirAccessor().RReadFile(description);
    if (!shared->ImportDatabase(backupFile, StrDataFilePath, StrServerName, StrAccName, StrUID, OracleSetPassword)) {
        strMsg = checkFolder(u"无法恢复数据库"_s);
        return false;
    }

    try {
        if (IsOpen())
            mConnection->Close();
        mConnection.reset();
        Connection().Open(GetConnectString(vb::Trim(StrUID), OracleSetPassword), QString(), QString(), ado::adOptionUnspecified);
        QString batch;
        RunBatchScript(AppSqlDir() + u"Carry.sql"_s, *mConnection, batch);
    } catch (const vb::Error& e) {
        Publics::ShowWarning(e.description());
        strMsg = checkFolder(u"无法进行结转"_s);
        return false;
    }

    vb::ErrObject ignored;
    vb::RunOn(ignored, [&] { mConnection->Execute(u"EXEC sp_configure 'remote login timeout',0 RECONFIGURE"_s); });
    vb::RunOn(ignored, [&] {
        mConnection->Close();
        mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
        // The restore has registered the new set already; one carry leaves one row.
        const QString name = Publics::SqlText(vb::Trim(StrUID));
        mConnection->Execute(u"if not exists (select 1 from t_rzaccount_gl where CDbName='" + name
                             + u"') insert t_rzaccount_gl(CAcc_Name,CDbName,DBuildDate,CDbVersion) values('"
                             + Publics::SqlText(vb::Trim(StrAccName)) + u"','" + name + u"','" + Today() + u"','"
                             + Publics::SqlText(shared->StrDBVersion) + u"')");
    });
    return true;
}
