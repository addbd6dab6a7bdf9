// The ADO error checker's rule.
#include "suite/ErrorHandle.h"

namespace suite {

bool CheckADOError::IsError(const ado::Error& error)
{
    if (error.Number() == 0)
        return false;
    return !error.SQLState().startsWith(QStringLiteral("01"));
}

} // namespace suite
