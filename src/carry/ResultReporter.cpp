// The one reporter of the process the carry-forward steps report through.
#include "carry/ResultReporter.h"

#include "shared/QueueHandOff.h"

namespace BaseTransact {

ResultReporter::ResultReporter()
{
    QueueHandOff::MarkPosting(this, &ResultReporter::RefreshpbarTag);
    QueueHandOff::MarkPosting(this, &ResultReporter::AppendResultInfoMation);
}

ResultReporter& Reporter()
{
    static ResultReporter reporter;
    return reporter;
}

} // namespace BaseTransact
