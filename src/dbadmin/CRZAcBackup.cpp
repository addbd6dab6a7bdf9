// CRZAc's backup of an account-set database: a full, differential or log backup on SQL
// Server (the export tool on Oracle), the backup description file written beside it, and
// the backup date recorded in the server's account registry table.
#include "dbadmin/CRZAc.h"

#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "vb/vb.h"

#include <QDate>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The backup's description lies beside it: the last four characters become ".dbb".
QString DescriptionPath(const QString& backupFile)
{
    return backupFile.left(std::max<qsizetype>(0, backupFile.size() - 4)) + u".dbb"_s;
}

bool IsNetworkPath(const QString& path)
{
    return vb::Trim(path).startsWith(u"\\\\"_s);
}

} // namespace

QString CRZAc::Today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

suite::RZAcFiles& CRZAc::DirAccessor()
{
    return Publics::g_objDirAccessor ? *Publics::g_objDirAccessor : *this;
}

bool CRZAc::ExportDatabase(const QString& StrFileName, const QString& StrPath, const QString& StrServerName,
                           const QString& strVersion, const QString& StrAccName, const QString& StrUID, const QString& StrPWD,
                           qint32 lBackupType)
{
    const QString folder = FormatPath(StrPath);
    const QString database = vb::Trim(StrUID);
    try {
        Connection().setCommandTimeout(0);
        // Both systems date the registry row on this connection at the end.
        if (!IsOpen())
            mConnection->Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);
    } catch (const vb::Error& e) {
        SetFailure(u"备份失败！"_s, e.description());
        return false;
    }

    if (isOracle()) {
        if (!ExecCmd(u"exp80.exe " + StrUID + u"/" + StrPWD + u"@" + StrServerName + u" file=" + StrFileName + u" Owner=" + StrUID
                     + u" log=" + vb::Trim(folder) + u"err.log")) {
            SetFailure(u"备份失败！"_s, QString());
            return false;
        }
    } else {
        try {
            QString statement;
            const QString target = u" TO DISK = N'" + Publics::SqlText(StrFileName) + u"' WITH  INIT , NOUNLOAD , ";
            const QString tail = u"Name = N'" + Publics::SqlText(StrUID) + u" backup', NOSKIP , STATS = 10, NOFORMAT";
            switch (lBackupType) {
            case 0: statement = u"BACKUP DATABASE " + Bracketed(StrUID) + target + tail; break;
            case 1: statement = u"BACKUP DATABASE " + Bracketed(StrUID) + target + u"DIFFERENTIAL, " + tail; break;
            case 2: statement = u"BACKUP LOG " + Bracketed(StrUID) + target + tail; break;
            // Without a backup there is nothing to describe or to date.
            default: vb::Raise(vb::err::InvalidCall, u"CRZAc.ExportDatabase"_s);
            }
            mConnection->Execute(statement);
        } catch (const vb::Error& e) {
            SetFailure(u"备份失败！"_s, e.description());
            return false;
        }
        try {
            HasADOError(*mConnection, true);
            mConnection->setDefaultDatabase(StrUID);
            mRecordset = mConnection->Execute(u"select name from sysfiles  order by fileid"_s);
            if (mRecordset->State() == ado::adStateOpen && !mRecordset->Eof()) {
                strDbDataFileName = vb::Trim(vb::CStr(mRecordset->Fields().Item(u"Name"_s).Value()));
                mRecordset->MoveNext();
                strDbLogFileName = vb::Trim(vb::CStr(mRecordset->Fields().Item(u"Name"_s).Value()));
            }
        } catch (const vb::Error& e) {
            // A full backup is complete without the names; the others need them to restore.
            if (lBackupType != 0) {
                SetFailure(u"备份失败！"_s, e.description());
                return false;
            }
        }
    }

    // A network path is written by this process itself, not by the server's twin.
    suite::RZAcFiles& writer = IsNetworkPath(StrFileName) ? static_cast<suite::RZAcFiles&>(*this) : DirAccessor();
    const QString dataName = isOracle() ? QString() : strDbDataFileName;
    const QString logName = isOracle() ? QString() : strDbLogFileName;
    try {
        if (!writer.RWriteFile(DescriptionPath(StrFileName), StrAccName, StrUID, GetServerDomainName(), Today(), strVersion,
                               dataName, logName, isOracle() ? 0 : lBackupType)) {
            strMsg = LangText(u"在写服务器端文件时出错"_s);
            return false;
        }
    } catch (const vb::Error& e) {
        SetFailure(u"在写服务器端说明性文件时出错!"_s, e.description());
        return false;
    }

    try {
        if (isOracle()) {
            mConnection->Execute(u"update t_RZAccount_gl set DDuplicateDate=SYSDATE where CDbName='" + Publics::SqlText(database)
                                 + u"'");
        } else {
            mConnection->setDefaultDatabase(u"master"_s);
            mConnection->Execute(u"update t_RZAccount_gl set DDuplicateDate='" + Today() + u"'  where CDbName='"
                                 + Publics::SqlText(database) + u"'");
        }
    } catch (const vb::Error& e) {
        SetFailure(u"在写账套信息时出错!"_s, e.description());
        return false;
    }
    return true;
}
