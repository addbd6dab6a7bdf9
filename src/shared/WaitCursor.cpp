// The hour-glass guard over Publics' counter.
#include "shared/WaitCursor.h"

#include "shared/Publics.h"

WaitCursor::WaitCursor()
{
    Publics::BeginWaitCursor();
}

WaitCursor::~WaitCursor()
{
    Publics::EndWaitCursor();
}
