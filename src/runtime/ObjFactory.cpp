// ObjFactory: local creation through the component registry, refusal for other machines.
#include "runtime/ObjFactory.h"

#include "vb/Error.h"
#include "vb/Strings.h"
#include "win32/Win32.h"

using namespace Qt::StringLiterals;

bool ObjFactory::IsThisComputer(const QString& machineName)
{
    // The name is trimmed and compared without case, so " LocalHost " counts; a blank name matches
    // the empty entry.
    const QString name = vb::Trim(machineName);
    const QString localNames[] = {
        QString(), u"localhost"_s, u"."_s, u"(local)"_s, u"127.0.0.1"_s, win32::ComputerName(), win32::HostAddress()};
    for (const QString& local : localNames) {
        if (name.compare(local, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void ObjFactory::CreateObject(const QString& progId, const QString& machineName, bool flag, com::ObjectPtr& object) const
{
    // Another machine is refused before anything is created, and object keeps its earlier value.
    if (!IsThisComputer(machineName))
        throw vb::Error(vb::err::RpcServerUnavailable, progId, vb::ErrorText(vb::err::RpcServerUnavailable));
    // This is reached only for this computer; the flag takes no part in the creation.
    object = com::CreateObject(progId);
}

ObjFactory& GetObjFactory()
{
    static ObjFactory factory;
    return factory;
}
