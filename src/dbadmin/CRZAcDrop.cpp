// CRZAc's existence test and drop of an account-set database (on Oracle its user,
// tablespace and data file), with the set's row in the account registry table.
#include "dbadmin/CRZAc.h"

#include "ado/Command.h"
#include "shared/Publics.h"
#include "vb/vb.h"
#include "winfs/FileSystemObject.h"

using namespace Qt::StringLiterals;

bool CRZAc::ExistDatabase(const QString& StrUID)
{
    try {
        ado::Command command;
        // Runs on the kept system string through its own command, independent of whether the
        // class's connection is open.
        command.setActiveConnection(mConnectString);
        command.setCommandType(ado::adCmdText);
        command.setCommandText(isOracle() ? u"Select * from All_Users where UserName = ?"_s
                                          : u"Select * from Sysdatabases Where name = ?"_s);
        // The name is bound as a parameter of up to 128 characters and uppercased first.
        command.Parameters().Append(
            command.CreateParameter(QString(), ado::type::WChar, ado::adParamInput, 128, vb::UCase(StrUID)));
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
        // An open connection is moved to Master first, so the drop is not issued from inside the
        // database it removes.
        if (IsOpen())
            mConnection->setDefaultDatabase(u"Master"_s);
        else
            Connection().Open(mConnectString, QString(), QString(), ado::adOptionUnspecified);

        if (isOracle()) {
            mConnection->Execute(u"drop user " + StrUID + u" CASCADE");
            const auto fileOf = [&](const QString& tablespace) {
                const ado::RecordsetPtr files = mConnection->Execute(u"Select * from DBA_DATA_FILES Where TABLESPACE_NAME = '"
                                                                     + Publics::SqlText(tablespace) + u"'");
                return vb::CStr(files->Fields().Item(u"File_Name"_s).Value());
            };
            // The data file's path is read before the tablespace is dropped, while the dictionary
            // still lists it.
            QString dataFile = fileOf(vb::UCase(StrUID) + u"_DATA");
            if (!dataFile.contains(u'\\')) {
                // A bare name lies in the folder of the SYSTEM tablespace's file.
                const QString systemFile = fileOf(u"SYSTEM"_s);
                // Example: "U1_DATA.DBF" next to the SYSTEM file "C:\ORA\SYSTEM01.DBF" becomes
                // "C:\ORA\U1_DATA.DBF".
                dataFile = vb::Left(systemFile, vb::InStrRev(systemFile, u"\\"_s)) + dataFile;
            }
            mConnection->Execute(u"DROP TABLESPACE " + StrUID + u"_DATA INCLUDING CONTENTS CASCADE CONSTRAINTS");
            vb::ErrObject ignored;
            // A failure to delete the file is swallowed, and the drop still counts as done.
            vb::RunOn(ignored, [&] { winfs::FileSystemObject().DeleteFile(dataFile, true); });
        } else {
            mConnection->Execute(u"drop database " + Bracketed(StrUID));
        }
        // The registry row goes only after the drop succeeded. A failure at any earlier step
        // leaves the row in place.
        mConnection->Execute(u"delete from t_RZAccount_gl where CDbName='" + Publics::SqlText(StrUID) + u"'");
        return true;
    } catch (const vb::Error& e) {
        SetFailure(u"删除账套失败！请检查账套是否正在使用!"_s, e.description());
        return false;
    }
}
