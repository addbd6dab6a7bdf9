// Registration keys of an in-process server and activation through its library.
#include "com/Activation.h"

#include "registry/Registry.h"
#include "winfs/Paths.h"

#include <QHash>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace com {

namespace {

const QString ClassesRoot = u"HKEY_CLASSES_ROOT\\"_s;

QString ClsidKey(const CLSID& clsid)
{
    return ClassesRoot + u"CLSID\\"_s + clsid.toString();
}

QString Version(const TypeLibDesc& typeLib)
{
    // Major 1 and minor 0 give "1.0".
    return QString::number(typeLib.majorVersion) + u'.' + QString::number(typeLib.minorVersion);
}

// The library loaded for a host path, kept for the life of the process.
void* LoadLibrary(const QString& hostPath, QString& failure)
{
    static QHash<QString, void*> loaded;
    // The cache is keyed by the exact path text; handles are never closed, and failed loads are
    // not cached, so they are tried again next time.
    if (void* handle = loaded.value(hostPath))
        return handle;
    // RTLD_NOW resolves every symbol at load, so unresolved symbols fail here; RTLD_LOCAL keeps
    // the library's symbols out of later lookups by other libraries.
    void* handle = dlopen(hostPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        failure = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    loaded.insert(hostPath, handle);
    return handle;
}

HRESULT Fail(HRESULT hr, const QString& description)
{
    IErrorInfo* info = CreateErrorInfo(u"CoCreateInstance"_s, description);
    // SetErrorInfo takes its own reference, so releasing the creator's one leaves the thread as
    // sole owner; the source is CoCreateInstance even when RegisterLibrary fails.
    SetErrorInfo(info);
    info->Release();
    return hr;
}

} // namespace

const FuncDesc* InterfaceDesc::Find(const QString& memberName) const
{
    // Member names compare without regard to case; the first match wins.
    for (const FuncDesc& func : funcs)
        if (func.name.compare(memberName, Qt::CaseInsensitive) == 0)
            return &func;
    return nullptr;
}

const FuncDesc* InterfaceDesc::Find(DISPID memberId) const
{
    for (const FuncDesc& func : funcs)
        if (func.memberId == memberId)
            return &func;
    return nullptr;
}

HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid)
{
    const auto value = registry::Read(ClassesRoot + progId + u"\\CLSID"_s, QString());
    bool ok = false;
    // A missing value leaves *clsid untouched and ok false; a value GUID::fromString cannot read
    // also gives CO_E_CLASSSTRING.
    if (value)
        *clsid = GUID::fromString(value->toString(), &ok);
    return ok ? S_OK : CO_E_CLASSSTRING;
}

QString InprocServerPath(const CLSID& clsid)
{
    const auto value = registry::Read(ClsidKey(clsid) + u"\\InprocServer32"_s, QString());
    return value ? value->toString() : QString();
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const QString path = InprocServerPath(clsid);
    if (path.isEmpty())
        return REGDB_E_CLASSNOTREG;

    QString failure;
    QString hostPath;
    try {
        // The registry holds a Windows path; a path that cannot be mapped becomes CO_E_DLLNOTFOUND
        // with the path and the reason.
        hostPath = winfs::ToHostPath(path);
    } catch (const vb::Error& error) {
        return Fail(CO_E_DLLNOTFOUND, path + u": "_s + error.description());
    }
    void* library = LoadLibrary(hostPath, failure);
    if (!library)
        return Fail(CO_E_DLLNOTFOUND, failure);
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject)
        return Fail(CO_E_ERRORINDLL, path + u": no DllGetClassObject"_s);

    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // A failure of the library's own export is returned as is, with no error information set here.
    if (Failed(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is only needed for this one creation; the object holds its own references.
    factory->Release();
    return hr;
}

HRESULT RegisterLibrary(const QString& hostPath, bool unregister)
{
    QString failure;
    void* library = LoadLibrary(hostPath, failure);
    if (!library)
        return Fail(CO_E_DLLNOTFOUND, failure);
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto registration = reinterpret_cast<DllRegisterServerFn>(dlsym(library, name));
    if (!registration)
        return Fail(CO_E_ERRORINDLL, hostPath + u": no "_s + QString::fromLatin1(name));
    // The export's HRESULT is passed back unchanged.
    return registration();
}

void RegisterServer(const TypeLibDesc& typeLib, const QString& libraryPath)
{
    const CoClassDesc& coClass = typeLib.coClass;
    const QString libid = typeLib.libid.toString();
    const QString version = Version(typeLib);

    const QString typeLibKey = ClassesRoot + u"TypeLib\\"_s + libid + u'\\' + version;
    registry::Write(typeLibKey, QString(), typeLib.name);
    // The locale is written in hex: 0 gives "0", 0x409 gives "409".
    registry::Write(typeLibKey + u'\\' + QString::number(typeLib.lcid, 16) + u"\\win64"_s, QString(), libraryPath);
    registry::Write(typeLibKey + u"\\FLAGS"_s, QString(), u"0"_s);

    const InterfaceDesc& iface = typeLib.defaultInterface;
    const QString interfaceKey = ClassesRoot + u"Interface\\"_s + iface.iid.toString();
    registry::Write(interfaceKey, QString(), iface.name);
    registry::Write(interfaceKey + u"\\ProxyStubClsid32"_s, QString(), CLSID_PSOAInterface.toString());
    registry::Write(interfaceKey + u"\\TypeLib"_s, QString(), libid);
    registry::Write(interfaceKey + u"\\TypeLib"_s, u"Version"_s, version);

    const QString classKey = ClsidKey(coClass.clsid);
    registry::Write(classKey, QString(), coClass.progId);
    registry::Write(classKey + u"\\InprocServer32"_s, QString(), libraryPath);
    registry::Write(classKey + u"\\InprocServer32"_s, u"ThreadingModel"_s, coClass.threadingModel);
    registry::Write(classKey + u"\\ProgID"_s, QString(), coClass.progId);
    registry::Write(classKey + u"\\TypeLib"_s, QString(), libid);
    registry::Write(classKey + u"\\VERSION"_s, QString(), version);
    registry::CreateKey(classKey + u"\\Programmable"_s);

    registry::Write(ClassesRoot + coClass.progId, QString(), coClass.progId);
    // The key that CLSIDFromProgID reads.
    registry::Write(ClassesRoot + coClass.progId + u"\\CLSID"_s, QString(), coClass.clsid.toString());
}

void UnregisterServer(const TypeLibDesc& typeLib)
{
    // TypeLib\{libid} goes whole, with every version under it.
    registry::DeleteKey(ClassesRoot + typeLib.coClass.progId);
    registry::DeleteKey(ClsidKey(typeLib.coClass.clsid));
    registry::DeleteKey(ClassesRoot + u"Interface\\"_s + typeLib.defaultInterface.iid.toString());
    registry::DeleteKey(ClassesRoot + u"TypeLib\\"_s + typeLib.libid.toString());
}

IDispatch* CreateDispatchObject(const QString& progId)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    IDispatch* object = nullptr;
    if (!Failed(hr))
        hr = CoCreateInstance(clsid, nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (Failed(hr)) {
        const vb::Error cause = ErrorFromErrorInfo(hr);
        // The text is VB's 429 message, then the ProgID and the HRESULT in upper-case hex in
        // parentheses, then the cause's description when it has one.
        QString description = vb::ErrorText(vb::err::CantCreateObject) + u" ("_s + progId + u": 0x"_s
                              + QString::number(quint32(hr), 16).toUpper() + u')';
        if (!cause.description().isEmpty())
            description += u": "_s + cause.description();
        throw vb::Error(vb::err::CantCreateObject, progId, description);
    }
    return object;
}

vb::Variant CallByName(IDispatch* object, const QString& member, std::vector<VARIANT>& arguments)
{
    std::u16string nameText = member.toStdU16String();
    char16_t* names[] = {nameText.data()};
    DISPID memberId = 0;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &memberId);
    // Any lookup failure becomes MethodNotSupported with the member as its source.
    if (Failed(hr))
        throw vb::Error(vb::err::MethodNotSupported, member, vb::ErrorText(vb::err::MethodNotSupported));

    // Invoke takes the arguments last first.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params;
    // The copies share the caller's BSTRs and interfaces; the arguments stay the caller's to
    // clear.
    params.rgvarg = reversed.data();
    params.cArgs = quint32(reversed.size());
    VARIANT result;
    EXCEPINFO excepInfo;
    quint32 argErr = 0;
    // Called as a method only, with no named arguments.
    hr = object->Invoke(memberId, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &excepInfo, &argErr);
    if (Failed(hr))
        throw ErrorFromExcepInfo(hr, excepInfo);
    vb::Variant value = FromVARIANT(result);
    // The value is converted before clearing, which frees a returned BSTR or releases a returned
    // interface.
    VariantClear(&result);
    return value;
}

} // namespace com
