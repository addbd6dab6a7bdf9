// The exports of libMirovane.so as an in-process server: the class factory of CBillSettle,
// whether the library may be unloaded, and its registration. The suite's components and
// the embedded server's provider are made known when the first class object is asked for,
// before any code of the component runs.
#include "component/CBillSettleServer.h"

#include "carry/BaseTransact.h"
#include "com/Activation.h"
#include "sqlsrv/SqlOleDb.h"
#include "suite/SuiteComponents.h"
#include "winfs/Paths.h"

#include <QFileInfo>
#include <dlfcn.h>

using namespace com;

namespace {

std::atomic<int> g_locks{0};

class ClassFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is one static object of the library.
    quint32 AddRef() override { return 2; }
    quint32 Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* server = new CBillSettleServer;
        const HRESULT hr = server->QueryInterface(iid, object);
        server->Release();
        return hr;
    }

    HRESULT LockServer(bool lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

// Also the host's start: a carry-forward killed in an earlier process leaves its
// half-made database behind, and it goes before this process begins any work.
void RegisterComponentsOnce()
{
    static const bool registered = [] {
        suite::RegisterComponents();
        sqlsrv::RegisterProvider();
        BaseTransact::DropUnfinishedDatabases();
        return true;
    }();
    Q_UNUSED(registered);
}

// This library's own file, in its Windows form, as the registration records it.
QString LibraryPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&RegisterComponentsOnce), &info);
    return winfs::ToWindowsPath(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath());
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == Mirovane::CLSID_CBillSettle))
        return CLASS_E_CLASSNOTAVAILABLE;
    RegisterComponentsOnce();
    static ClassFactory factory;
    return factory.QueryInterface(iid, object);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return CBillSettleServer::LiveObjects() == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    try {
        RegisterServer(Mirovane::TypeLibrary(), LibraryPath());
        return S_OK;
    } catch (const vb::Error& error) {
        return SetErrorFrom(error);
    }
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    try {
        UnregisterServer(Mirovane::TypeLibrary());
        return S_OK;
    } catch (const vb::Error& error) {
        return SetErrorFrom(error);
    }
}

} // extern "C"
