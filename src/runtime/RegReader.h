// RegReader: the runtime library's plain registry reader, addressed the Windows way by a
// root key handle (hkey::LocalMachine = HKEY_LOCAL_MACHINE) and a key path below it.
#pragma once

#include "runtime/RegEditor.h"

class RegReader
{
public:
    // True with the value filled in when the value exists; false, value untouched, when the
    // root handle is not a root key or the key or value is missing.
    bool Read(quint32 rootKey, const QString& keyPath, const QString& valueName, vb::Variant& value) const;
};
