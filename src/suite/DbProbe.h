// DbProbe.CheckDB, the suite's database-check component as the upgrade-or-carry dialog
// meets it. It checks one account set before an upgrade or a carry-forward: the set must be
// registered with the account-set manager under its database name (DbName), its database
// must open with the registered connection string, and no voucher may have entries whose
// debits and credits differ - the one fault that neither an upgrade nor a carry-forward can
// repair. It changes nothing in the account set.
#pragma once

#include "com/Com.h"

#include <QString>
#include <memory>

class KeyDict;

namespace ado {
class Connection;
}

namespace suite {

// Whether a voucher of the open account set has entries whose debits and credits differ.
bool HasUnbalancedVoucher(ado::Connection& connection);

class ICheckDB : public com::Object
{
public:
    // Checks the account set the dictionary's DbName names; True when it may go on. The
    // component may hand back another dictionary in place of the one it was given.
    // Raises when the set is not registered or its database cannot be opened.
    virtual bool StartCheck(std::shared_ptr<KeyDict>& DctDbCheck) = 0;
};

class CheckDB : public ICheckDB
{
public:
    static constexpr auto ProgId = u"DbProbe.CheckDB";
    static constexpr auto Source = u"DbProbe.CheckDB";

    bool StartCheck(std::shared_ptr<KeyDict>& DctDbCheck) override;
};

} // namespace suite
