// ObjFactory: the runtime library's middle-tier object factory. A component is created on
// a named machine; this computer is the only machine reachable here, so any other name
// fails the way an unreachable RPC server does.
#pragma once

#include "com/Com.h"

#include <QString>

class ObjFactory
{
public:
    // Creates the registered class on the machine ("" for this computer, also its name in
    // any case, its address, "localhost", "127.0.0.1", "." and "(local)"). The flag is passed
    // True by every caller and changes nothing here. Another machine raises error 462 with
    // the class name as source and "The remote server machine does not exist or is
    // unavailable"; a class with no factory here raises 429 as CreateObject does.
    void CreateObject(const QString& progId, const QString& machineName, bool flag, com::ObjectPtr& object) const;

    // Whether a machine name means this computer.
    static bool IsThisComputer(const QString& machineName);
};

// The object factory, created on first use and kept for the process.
ObjFactory& GetObjFactory();
