// Every stand-in of the suite's components, under its ProgID.
#include "suite/SuiteComponents.h"

#include "suite/AcctMgr.h"
#include "suite/AssetRoll.h"
#include "suite/CashRoll.h"
#include "suite/ChmHelp.h"
#include "suite/DBCheck.h"
#include "suite/DatasUpdate.h"
#include "suite/DbProbe.h"
#include "suite/DispBuilder.h"
#include "suite/DsnMaker.h"
#include "suite/ErrorHandle.h"
#include "suite/FarFolder.h"
#include "suite/FormTextLoader.h"
#include "suite/HostList.h"
#include "suite/LangInfo.h"
#include "suite/LogServer.h"
#include "suite/Notation.h"
#include "suite/ResLoader.h"
#include "suite/ShareProps.h"
#include "suite/SharedPropertyManager.h"
#include "suite/UptSql.h"
#include "suite/UserMgr.h"

#include <QTextBrowser> // ChmHelp holds its viewer by QPointer

namespace suite {

namespace {
// Binds the type's ProgId, converted from its UTF-16 literal, to a factory that makes a new shared
// instance on every creation. The type needs a static ProgId and a default constructor.
template <class Component>
void RegisterComponent()
{
    // The lambda captures nothing, so every object created under the ProgID is a fresh one. What
    // ShareProps and the property manager share lives in their function-local stores, not in the
    // instances.
    com::Register(QString::fromUtf16(Component::ProgId), [] { return std::make_shared<Component>(); });
}
} // namespace

// Each type is bound under its own ProgId. Calling this again binds the same names once more,
// replacing the earlier bindings.
void RegisterComponents()
{
    RegisterComponent<LangInfo>();
    RegisterComponent<ResLoader>();
    RegisterComponent<FormTextLoader>();
    RegisterComponent<ShareProps>();
    RegisterComponent<SharedPropertyGroupManager>();
    RegisterComponent<ChmHelp>();
    RegisterComponent<HostList>();
    RegisterComponent<FarFolder>();
    RegisterComponent<CheckADOError>();
    RegisterComponent<DsnMaker>();
    RegisterComponent<AcctMgr>();
    RegisterComponent<DatasUpdate>();
    RegisterComponent<LogServer>();
    RegisterComponent<ChangeDB>();
    RegisterComponent<ClsToNewDB>();
    RegisterComponent<CheckDB>();
    RegisterComponent<DBCheck>();
    RegisterComponent<UserMgr>();
    RegisterComponent<UptSql>();
    RegisterComponent<DispBuilder>();
    RegisterComponent<Notation>();
}

} // namespace suite
