// UserGate.cUserMgr, the suite's user manager as the wizard's login meets it: it looks a
// user of the current account set up by name. The current account set is the one whose
// connection string this process published in its property text (PropsString), as the
// suite's components learn it.
#pragma once

#include "ado/Recordset.h"
#include "com/Com.h"

namespace suite {

class IUserMgr : public com::Object
{
public:
    // kind 0: the users of the given name, with FSafeMode, FPassword (packed; "" when none
    // is stored), FUserID and FForbidden. Raises when no account set is current or its
    // database cannot be read.
    virtual ado::RecordsetPtr getusers(qint16 kind, const QString& name) = 0;
};

class UserMgr : public IUserMgr
{
public:
    static constexpr auto ProgId = u"UserGate.cUserMgr";
    static constexpr auto Source = u"UserGate.cUserMgr";

    ado::RecordsetPtr getusers(qint16 kind, const QString& name) override;
};

} // namespace suite
