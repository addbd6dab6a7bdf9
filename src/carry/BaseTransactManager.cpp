// BaseTransact's accessors of the account-set manager: the defaults the wizard fills in
// when it opens (the administrator's user id, the middle-tier server and the database
// system kept in the manager's profile) and the manager's list of database systems. Each
// asks a new manager and lets its failures reach the wizard.
#include "carry/BaseTransact.h"

#include "shared/Publics.h"
#include "suite/AcctMgr.h"

using namespace Qt::StringLiterals;

namespace BaseTransact {

namespace {

QString ManagerProfile(const QString& key)
{
    return Publics::GetAcctMgr()->GetProfile(key, u"ActMgr"_s, QString());
}

} // namespace

QString GetActMgrUserID()
{
    return ManagerProfile(u"UserID"_s);
}

QString GetActMgrServerName()
{
    return ManagerProfile(u"ServerName"_s);
}

QString GetActMgrDBMSName()
{
    return ManagerProfile(u"DBMSName"_s);
}

ado::RecordsetPtr GetDBMSList()
{
    return Publics::GetAcctMgr()->GetDBMSList();
}

} // namespace BaseTransact
