// The user manager's look-up: the property text this process published names the account
// set; its t_User table answers.
#include "suite/UserMgr.h"

#include "ado/Connection.h"
#include "suite/ShareProps.h"
#include "suite/SuiteText.h"
#include "vb/vb.h"
#include "win32/Win32.h"

using namespace Qt::StringLiterals;

namespace suite {

namespace {

// The connection string of the account set this process works on.
QString CurrentConnectString()
{
    const QString props = vb::CStr(ShareProps().getproperty(win32::GetCurrentProcessId(), u"PropsString"_s));
    const QString connectString = PropsConnectString(props);
    if (connectString.isEmpty())
        throw vb::Error(vb::err::InvalidCall, QString::fromUtf16(UserMgr::Source), LangText(u"本进程没有当前账套。"_s));
    return connectString;
}

} // namespace

ado::RecordsetPtr UserMgr::getusers(qint16 kind, const QString& name)
{
    if (kind != 0)
        vb::Raise(vb::err::InvalidCall, QString::fromUtf16(Source));
    const auto connection = std::make_shared<ado::Connection>();
    connection->Open(CurrentConnectString());
    QString literal = name;
    literal.replace(u'\'', u"''"_s);
    const ado::RecordsetPtr users = connection->Execute(
        u"select FSafeMode, isnull(FPassword, '') as FPassword, FUserID, FForbidden from t_User where FName = N'"_s + literal
        + u"'"_s);
    users->setActiveConnection(nullptr);
    connection->Close();
    return users;
}

} // namespace suite
