// RZErrorHandle.CheckADOError, the suite's ADO error checker: tells a real failure in a
// connection's error collection from the informational messages a server also reports
// there (SQL Server's "Changed database context to ..." and other warnings of SQL state
// class 01).
#pragma once

#include "ado/Errors.h"
#include "com/Com.h"

namespace suite {

class ICheckADOError : public com::Object
{
public:
    virtual bool IsError(const ado::Error& error) = 0;
};

class CheckADOError : public ICheckADOError
{
public:
    static constexpr auto ProgId = u"RZErrorHandle.CheckADOError";

    // False for a record with no number or a warning (SQL state starting "01"); True
    // otherwise.
    bool IsError(const ado::Error& error) override;
};

} // namespace suite
