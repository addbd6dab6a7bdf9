// The one result page of the process the carry-forward steps report to.
#include "carry/ResultPage.h"

namespace BaseTransact {

namespace {

IResultPage* g_resultPage = nullptr;

} // namespace

void SetResultPage(IResultPage* page)
{
    g_resultPage = page;
}

IResultPage* ResultPage()
{
    return g_resultPage;
}

} // namespace BaseTransact
