// The directory accessor of Publics: the object through which folders and files of the
// database server are read and written. It lives beside CRZAc because for this computer it
// is the shared CRZAc instance itself.
#pragma once

#include <QString>
#include <memory>

namespace suite {
class RZAcFiles;
}

namespace Publics {

// Releases g_objDirAccessor, then gives the shared CRZAc for a server of this computer, or
// the remote twin signed in on the server's machine. Any failure (the twin missing, the
// login refused) gives an empty reference.
std::shared_ptr<suite::RZAcFiles> GetDirAccessor(const QString& server, const QString& user, const QString& password);

} // namespace Publics
