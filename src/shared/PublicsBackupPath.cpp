// The backup folder last used on a database server, remembered in the registry under the
// server's name so that the folder browser can start there.
#include "shared/Publics.h"

#include "runtime/RegEditor.h"
#include "vb/vb.h"

using namespace Qt::StringLiterals;

namespace Publics {

QString GetBackupPathSetting(const QString& serverName)
{
    return vb::CStr(RegEditor().Read(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Sarnova\\BKPath"_s, serverName, u""_s));
}

} // namespace Publics
