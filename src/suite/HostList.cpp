// The server enumeration over the product home's servers and the registry store.
#include "suite/HostList.h"

#include "registry/Registry.h"
#include "runtime/ObjFactory.h"
#include "sqlsrv/Server.h"

#include "win32/Win32.h"

#include <QDir>
#include <arpa/inet.h>

using namespace Qt::StringLiterals;

namespace suite {

namespace {

QString HostsKeyPath()
{
    return QString::fromUtf16(HostsKey);
}

// The embedded servers of this product home, named as clients write them.
QStringList EmbeddedServers()
{
    QStringList names;
    const QDir folder(registry::ProductHome() + u"/servers"_s);
    for (const QString& entry : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = QString(entry).replace(u'$', u'\\');
        if (sqlsrv::Server::Exists(name))
            names.append(name);
    }
    return names;
}

// The machine part of a server name ("HOST\INST" gives "HOST").
QString MachineOf(const QString& server)
{
    const qsizetype slash = server.indexOf(u'\\');
    return slash > 0 ? server.left(slash) : server;
}

} // namespace

QList<HostItem> HostList::Items()
{
    QStringList names = EmbeddedServers();
    for (const QString& recorded : registry::ValueNames(HostsKeyPath())) {
        if (!names.contains(recorded, Qt::CaseInsensitive))
            names.append(recorded);
    }
    QList<HostItem> items;
    for (const QString& name : names)
        items.append(HostItem{name});
    return items;
}

qint32 ReadTcp(const QString& host, QString& address)
{
    const QString name = host.trimmed();
    if (ObjFactory::IsThisComputer(name) || sqlsrv::Server::Exists(name)) {
        address = win32::HostAddress();
        return 1;
    }
    if (const auto recorded = registry::Read(HostsKeyPath(), MachineOf(name)); recorded && !recorded->toString().isEmpty()) {
        address = recorded->toString();
        return 1;
    }
    in_addr literal{};
    if (inet_pton(AF_INET, name.toLatin1().constData(), &literal) == 1) {
        address = name;
        return 1;
    }
    return 0;
}

} // namespace suite
