// CRZAc's existence test and drop of an account-set database (on Oracle its user,
// tablespace and data file), with the set's row in the account registry table.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "shared/Publics.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

bool CRZAc::ExistDatabase(const QString& StrUID)
{
    try {
        ado::Command command;
        command.setActiveConnection(mConnectString);
        command.setCommandType(ado::adCmdText);
        command.setCommandText(isOracle() ? QStringLiteral("Select * from All_Users where UserName = ?")
                                          : QStringLiteral("Select * from Sysdatabases Where name = ?"));
        command.Parameters().Append(command.CreateParameter(QString(), ado::type::WChar, ado::adParamInput, 128,
                                                            vb::UCase(StrUID)));
        const ado::RecordsetPtr found = command.Execute();
        const bool exists = found && found->State() == ado::adStateOpen && !found->Eof();
        if (exists)
            found->Close();
        return exists;
    } catch (const vb::Error&) {
        return false;
    }
}

bool CRZAc::DeleteDatabase(const QString& StrUID)
{
    try {
        if (IsOpen())
            mConnection->setDefaultDatabase(QStringLiteral("Master"));
        else
            Connection().Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);

        if (isOracle()) {
            mConnection->Execute(u"drop user " + StrUID + u" CASCADE");
            const auto fileOf = [&](const QString& tablespace) {
                const ado::RecordsetPtr files = mConnection->Execute(
                    u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = '" + Publics::SqlText(tablespace) + u"'");
                return vb::CStr(files->Fields().Item(QStringLiteral("File_Name")).Value());
            };
            QString dataFile = fileOf(vb::UCase(StrUID) + u"_DATA");
            if (!dataFile.contains(u'\\')) {
                // A bare name lies in the folder of the SYSTEM tablespace's file.
                const QString systemFile = fileOf(QStringLiteral("SYSTEM"));
                dataFile = vb::Left(systemFile, vb::InStrRev(systemFile, QStringLiteral("\\"))) + dataFile;
            }
            mConnection->Execute(u"DROP TABLESPACE " + StrUID + u"_DATA INCLUDING CONTENTS CASCADE CONSTRAINTS");
            vb::ErrObject ignored;
            vb::RunOn(ignored, [&] { winfs::FileSystemObject().DeleteFile(dataFile, true); });
        } else {
            mConnection->Execute(u"drop database " + Bracketed(StrUID));
        }
        mConnection->Execute(u"delete from t_RZAccount_gl where CDbName='" + Publics::SqlText(StrUID) + u"'");
        return true;
    } catch (const vb::Error& e) {
        SetFailure(QStringLiteral("删除账套失败！请检查账套是否正在使用!"), e.description());
        return false;
    }
}
