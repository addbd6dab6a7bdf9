// Definitions of the shared services' process-wide state.
#include "shared/GlobalState.h"

#include "suite/RZAcFiles.h"

namespace Publics {

QString g_strLoginPart;
QString g_strMidServer;
std::shared_ptr<suite::RZAcFiles> g_objDirAccessor;

QString g_strSrcVersion;
QString g_strSrcAcctName;
QString g_strSrcDBName;

} // namespace Publics
