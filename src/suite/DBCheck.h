// DEROZerArodu.DBCheck, the suite's database check that the wizard may ask before a
// carry-forward. It looks at one account set's data through its connection string and
// changes nothing: True when it finds no fault, False when a voucher's entries do not
// balance (a fault the carry-forward would take into the new year), Null when the database
// holds no vouchers table, so it is no account set the check can judge.
#pragma once

#include "com/Com.h"
#include "vb/Variant.h"

#include <QString>

namespace suite {

class IDBCheck : public com::Object
{
public:
    // Raises when the connection string does not open.
    virtual vb::Variant Check(const QString& connectString) = 0;
};

class DBCheck : public IDBCheck
{
public:
    static constexpr auto ProgId = u"DEROZerArodu.DBCheck";

    vb::Variant Check(const QString& connectString) override;
};

} // namespace suite
