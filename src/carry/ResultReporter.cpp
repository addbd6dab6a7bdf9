// The one reporter of the process the carry-forward steps report through.
#include "carry/ResultReporter.h"

namespace BaseTransact {

ResultReporter& Reporter()
{
    static ResultReporter reporter;
    return reporter;
}

} // namespace BaseTransact
