// CashRoll.ClsToNewDB, the suite's cash-management module as the carry-forward meets it:
// the module's own carry into the new account set. The module keeps where it stands in the
// set's t_SystemProfile (category "CN": CN_INIT_DONE, CN_CURRENT_YEAR, CN_CURRENT_PERIOD)
// and its books in t_CN_Account (the cash and bank accounts) and t_CN_Journal (their
// journal). The new set's journal starts with one opening entry per account that carries a
// balance, in place of the old periods' entries, as the ledger drops its old vouchers.
#pragma once

#include "com/Com.h"

#include <QString>

class KeyDict;

namespace suite {

class IToNewDB : public com::Object
{
public:
    // Checks that the module finished its initialisation and stands in the ledger's open
    // period, then replaces the journal entries before the new period by one opening entry
    // per account (dated the new period's start, "期初余额") and moves the module's period.
    // False with the reason in failureText; nothing changes then.
    virtual bool CnTurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText) = 0;
};

class ClsToNewDB : public IToNewDB
{
public:
    static constexpr auto ProgId = u"CashRoll.ClsToNewDB";

    bool CnTurnToNewDB(KeyDict& DctTransact, QString& newDbName, QString& failureText) override;
};

} // namespace suite
