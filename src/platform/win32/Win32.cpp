// The process and machine facts of Win32.h, read from the host: dladdr for the module that
// holds this code, the host name for the
// computer name.
#include "win32/Win32.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <unistd.h>

namespace win32 {

namespace {

// The file of the shared object or executable that this function was linked into.
QString ContainingModuleFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ContainingModuleFile), &info) == 0 || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace

QString AppPath()
{
    const QString configured = qEnvironmentVariable("MIROVANE_APP_PATH");
    if (!configured.isEmpty())
        return QFileInfo(configured).absoluteFilePath();
    return QFileInfo(ContainingModuleFile()).absolutePath();
}

QString ComputerName()
{
    QString name = qEnvironmentVariable("MIROVANE_COMPUTERNAME");
    if (name.isEmpty()) {
        // NetBIOS names are the host name's first label, at most 15 characters.
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        name = QString::fromLocal8Bit(host).section(u'.', 0, 0).left(15);
    }
    return name.toUpper();
}

} // namespace win32
