// Registration and activation of in-process servers, as the registry holds them: a ProgID
// names a CLSID; the CLSID names the shared library that serves it; the library's
// DllGetClassObject gives the class factory that creates the object. Registration writes
// the keys a server's DllRegisterServer writes (ProgID, CLSID with InprocServer32 and its
// threading model, type library, interface) into the registry store.
#pragma once

#include "com/Automation.h"
#include "com/TypeLib.h"

#include <QString>
#include <vector>

namespace com {

// The exports an in-process server's library offers.
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// The CLSID a ProgID is registered with; CO_E_CLASSSTRING when none.
HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid);

// Creates an object of a registered in-process class and asks it for the interface: the
// library is loaded on first use and stays loaded. REGDB_E_CLASSNOTREG when the class has
// no server; CO_E_DLLNOTFOUND or CO_E_ERRORINDLL (with error information naming the
// library and the cause) when its library cannot be loaded or lacks its export.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);

// Writes and removes the registration of a type library's class served by the library at
// the Windows path.
void RegisterServer(const TypeLibDesc& typeLib, const QString& libraryPath);
void UnregisterServer(const TypeLibDesc& typeLib);
// regsvr32: loads the library at the host path and calls its DllRegisterServer, or its
// DllUnregisterServer; CO_E_DLLNOTFOUND or CO_E_ERRORINDLL, with error information, when
// the library cannot be loaded or lacks the export.
HRESULT RegisterLibrary(const QString& hostPath, bool unregister = false);
// The library path registered for a class; "" when none.
QString InprocServerPath(const CLSID& clsid);

// VB's CreateObject for a registered class: the object's IDispatch (the caller releases
// it); raises 429 when the class is not registered or cannot be created, with the cause.
IDispatch* CreateDispatchObject(const QString& progId);

// A late-bound method call: the member's dispatch id by name, then Invoke with the
// arguments given first to last. A failure raises the error the object reported, with its
// number, source and description.
vb::Variant CallByName(IDispatch* object, const QString& member, std::vector<VARIANT>& arguments);

} // namespace com
