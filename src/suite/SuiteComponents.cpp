// Every stand-in of the suite's components, under its ProgID.
#include "suite/SuiteComponents.h"

#include "suite/AcctMgr.h"
#include "suite/ChmHelp.h"
#include "suite/FormTextLoader.h"
#include "suite/LangInfo.h"
#include "suite/ResLoader.h"
#include "suite/ShareProps.h"
#include "suite/SharedPropertyManager.h"

#include <QTextBrowser> // ChmHelp holds its viewer by QPointer

namespace suite {

namespace {
template <class Component>
void RegisterComponent()
{
    com::Register(QString::fromUtf16(Component::ProgId), [] { return std::make_shared<Component>(); });
}
} // namespace

void RegisterComponents()
{
    RegisterComponent<LangInfo>();
    RegisterComponent<ResLoader>();
    RegisterComponent<FormTextLoader>();
    RegisterComponent<ShareProps>();
    RegisterComponent<SharedPropertyGroupManager>();
    RegisterComponent<ChmHelp>();
    RegisterComponent<AcctMgr>();
}

} // namespace suite
