// The process and machine facts of Win32.h, read from the host: dladdr for the module that
// holds this code, the host name for the computer name, getifaddrs for the address.
#include "win32/Win32.h"

#include "winfs/FileSystemObject.h"
#include "winfs/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace win32 {

namespace {

// The file of the shared object or executable that this function was linked into.
QString ContainingModuleFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ContainingModuleFile), &info) == 0 || !info.dli_fname)
        return QString();
    return QFile::decodeName(info.dli_fname);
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

qint32 GetCurrentProcessId()
{
    return qint32(getpid());
}

QString GetModuleFileName()
{
    return winfs::ToWindowsPath(QFileInfo(u"/proc/self/exe"_s).canonicalFilePath());
}

QString HostAddress()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return u"127.0.0.1"_s;
    QString address;
    for (const ifaddrs* i = interfaces; i && address.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text))
            address = QString::fromLatin1(text);
    }
    freeifaddrs(interfaces);
    return address.isEmpty() ? u"127.0.0.1"_s : address;
}

QString SystemDirectory()
{
    return winfs::FileSystemObject().GetSpecialFolder(winfs::SystemFolder);
}

} // namespace win32
