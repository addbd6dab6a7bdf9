// The ADO error checker's rule.
#include "suite/ErrorHandle.h"

using namespace Qt::StringLiterals;

namespace suite {

bool CheckADOError::IsError(const ado::Error& error)
{
    if (error.Number() == 0)
        return false;
    return !error.SQLState().startsWith(u"01"_s);
}

} // namespace suite
