// The directory accessor: this computer's shared CRZAc, or the remote twin on another
// server's machine.
#include "dbadmin/DirAccessor.h"

#include "dbadmin/CRZAc.h"
#include "shared/GlobalState.h"
#include "shared/Publics.h"
#include "suite/FarFolder.h"
#include "vb/Strings.h"

namespace Publics {

std::shared_ptr<suite::RZAcFiles> GetDirAccessor(const QString& server, const QString& user, const QString& password)
{
    g_objDirAccessor.reset();
    try {
        if (!IsLocalServer(GetServerMachine(server))) {
            const auto remote = com::CreateObjectAs<suite::FarFolder>(QString::fromUtf16(suite::FarFolder::ProgId));
            remote->InitPRZAc(vb::Trim(server), vb::Trim(user), vb::Trim(password));
            return remote;
        }
        return GetRZAc();
    } catch (const vb::Error&) {
        return nullptr;
    }
}

} // namespace Publics
