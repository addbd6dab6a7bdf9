// The wizard's result page as the carry-forward engine sees it: the steps report a progress
// text with its percent and lines of the result list to whichever page the wizard set.
#pragma once

#include <QString>

namespace BaseTransact {

class IResultPage
{
public:
    virtual ~IResultPage() = default;
    virtual void RefreshpbarTag(const QString& text, int value) = 0;
    virtual void AppendResultInfoMation(const QString& text) = 0;
};

// The page the steps report to; null (the default) reports nowhere. Not owned.
void SetResultPage(IResultPage* page);
// The page SetResultPage gave; null when none.
IResultPage* ResultPage();

} // namespace BaseTransact
