// CRZAc's state and its small services: connection strings, the class's connection, the
// process runner, the ADO error test, the folder write test and FailureText.
#include "dbadmin/CRZAc.h"

#include "ado/ConnectionString.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "shared/mdlLanguage.h"
#include "suite/ErrorHandle.h"
#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/FileSystemObject.h"

using namespace Qt::StringLiterals;

#ifndef MIROVANE_VERSION
// Used only when the build supplies no version, so OBJVersion then gives "0.0.0".
#define MIROVANE_VERSION "0.0.0"
#endif

std::shared_ptr<CRZAc> g_objRZAc;

// Creates the instance on the first call and hands out the same one after that. Resetting
// g_objRZAc makes the next call create a fresh instance.
std::shared_ptr<CRZAc> GetRZAc()
{
    if (!g_objRZAc)
        g_objRZAc = std::make_shared<CRZAc>();
    return g_objRZAc;
}

QString CRZAc::LangText(const QString& text) const
{
    return mdlLanguage::GetLangText(text);
}

void CRZAc::SetFailure(const QString& message, const QString& description)
{
    strMsg = LangText(message) + u"\r\n"_s + LangText(u"错误描述:"_s) + description;
}

ado::Connection& CRZAc::Connection()
{
    // Created empty and unopened. IsOpen tests the pointer first, so a reset connection counts as
    // closed.
    if (!mConnection)
        mConnection = std::make_shared<ado::Connection>();
    return *mConnection;
}

QString CRZAc::Bracketed(const QString& name)
{
    // Closing brackets are doubled so they cannot end the name early: "a]b" becomes "[a]]b]".
    return u'[' + QString(name).replace(u']', u"]]"_s) + u']';
}

QString CRZAc::OBJVersion()
{
    const QStringList parts = QString::fromLatin1(MIROVANE_VERSION).split(u'.');
    QStringList version;
    for (int i = 0; i < 3; ++i)
        version.append(vb::Trim(i < parts.size() && !parts[i].isEmpty() ? parts[i] : u"0"_s));
    return version.join(u'.');
}

QString CRZAc::GetConnectString(const QString& StrUID, const QString&)
{
    // Rebuilds Publics::g_strLoginPart from this instance's login before the string below uses it.
    Publics::SetLoginString(bWinNt, StrSysUID, StrSysPWD);
    // With a SQL login there is no database to name, so an empty name yields an empty string
    // rather than a partial one.
    if (StrUID.isEmpty() && !bWinNt)
        return QString();
    // A server or database name holding ";" or a quote is quoted, as the login part's values
    // are, so that it names what it says instead of cutting the string.
    return ado::SqlOleDbConnectString(Publics::g_strLoginPart, {{u"Server"_s, StrServerName}, {u"database"_s, StrUID}});
}

bool CRZAc::ExecCmd(const QString& cmdLine)
{
    int exitCode = -1;
    try {
        // A command that cannot be started counts as failed. Exit code 1 is accepted along with 0.
        exitCode = win32::RunAndWait(cmdLine, win32::Hide);
    } catch (const vb::Error&) {
        return false;
    }
    return exitCode == 0 || exitCode == 1;
}

void CRZAc::OpenConnect(const vb::Variant& StrUserConnectString, bool BClose)
{
    // An open connection is closed and dropped so the new one starts from fresh settings. A closed
    // one is simply reused by Connection().
    if (IsOpen()) {
        mConnection->Close();
        mConnection.reset();
    }
    // A command timeout of 0 lets long statements run without limit.
    Connection().setCommandTimeout(0);
    // With BClose the argument is ignored and the kept string is used.
    mConnection->Open(BClose ? mConnectString : vb::CStr(StrUserConnectString), QString(), QString(), ado::adOptionUnspecified);
}

bool CRZAc::HasADOError(ado::Connection& cn, bool bRaiseError)
{
    ado::Errors& errors = cn.Errors();
    if (errors.Count() == 0)
        return false;

    const QString crlf = u"\r\n"_s;
    QString text;
    qint32 number = 0;
    bool found = false;
    std::shared_ptr<suite::ICheckADOError> checker;
    // If the checker cannot be created, its creation error becomes the number reported, and each
    // ADO error is only listed in the text.
    try {
        checker = com::CreateObjectAs<suite::ICheckADOError>(QString::fromUtf16(suite::CheckADOError::ProgId));
    } catch (const vb::Error& e) {
        number = e.number();
        text = u"Number:" + QString::number(e.number()) + crlf + u"Description:" + e.description() + crlf;
        found = true;
    }
    for (int i = 0; i < errors.Count(); ++i) {
        const ado::Error& e = errors.Item(i);
        // The !found test comes first, so the checker is never called once a creation failure has
        // set found. The first error the checker calls real with a nonzero number supplies the
        // number; every error is appended to the text.
        if (!found && checker->IsError(e) && e.Number() != 0) {
            number = e.Number();
            found = true;
        }
        text += u"Number:" + QString::number(e.Number()) + crlf + u"Source:" + e.Source() + crlf + u"Description:"
                + e.Description() + crlf + u"NativeError:" + QString::number(e.NativeError()) + crlf + u"SQLState:" + e.SQLState()
                + crlf;
    }
    // Raised with an empty source. Without bRaiseError the caller learns only whether a real error
    // was found.
    if (found && bRaiseError)
        throw vb::Error(number, QString(), text);
    return found;
}

bool CRZAc::chkReadOnly(const QString& sFolderName, bool& bResult)
{
    try {
        const winfs::FileSystemObject files;
        // A missing folder and any failure to create or delete the file named "test" all end with
        // bResult False.
        if (!files.FolderExists(sFolderName))
            vb::Raise(vb::err::PathNotFound, u"CRZAc.chkReadOnly"_s);
        const QString testFile = winfs::FileSystemObject::BuildPath(sFolderName, u"test"_s);
        files.CreateTextFile(testFile, true, false)->Close();
        files.DeleteFile(testFile, true);
        bResult = true;
    } catch (const vb::Error&) {
        bResult = false;
    }
    return false;
}
