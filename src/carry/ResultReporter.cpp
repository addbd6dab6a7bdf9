// The one reporter of the process that the carry-forward steps report to.
#include "carry/ResultReporter.h"

namespace BaseTransact {

ResultReporter& Reporter()
{
    static ResultReporter reporter;
    return reporter;
}

} // namespace BaseTransact
