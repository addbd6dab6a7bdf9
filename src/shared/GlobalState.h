// The process-wide state the shared services keep: the login part of CRZAc's connection
// strings, the middle-tier machine of the account-set manager, and the current directory
// accessor. The shared CRZAc instance itself (g_objRZAc) lives with its class in dbadmin.
// All are plain variables of the one thread, released when the process ends.
#pragma once

#include <QString>
#include <memory>

namespace suite {
class RZAcFiles;
}

namespace Publics {

// ";Integrated Security=SSPI;Persist Security Info=False" or ";User ID=...;Password=...":
// written by SetLoginString only.
extern QString g_strLoginPart;
// The machine on which the account-set manager is created; "" for this computer.
extern QString g_strMidServer;
// The shared CRZAc for this computer, or the remote twin on the database server (the
// object whose file members the backup, restore and folder browser use).
extern std::shared_ptr<suite::RZAcFiles> g_objDirAccessor;

// The source account set chosen on the wizard's source page: its version, name and
// database; CRZAc's carry backs that set up.
extern QString g_strSrcVersion;
extern QString g_strSrcAcctName;
extern QString g_strSrcDBName;

} // namespace Publics
