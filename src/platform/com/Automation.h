// The binary side of COM and OLE Automation that an in-process server and its client share:
// GUIDs, HRESULTs, the IUnknown / IDispatch / IClassFactory / IErrorInfo slot layouts, BSTRs,
// a VARIANT subset, dispatch parameters and exception information, and the thread's error
// information. Only the registered class crosses this boundary; every other component is a
// C++ object of the component registry (Com.h).
//
// The interfaces are structs of pure virtual functions without a virtual destructor, so
// that their vtables hold exactly the slots COM numbers (IUnknown 0-2, IDispatch 3-6, an
// interface's own members from 7); objects free themselves in Release.
#pragma once

#include "vb/Error.h"
#include "vb/Variant.h"

#include <QString>
#include <QtGlobal>

namespace com {

using HRESULT = qint32;
using DISPID = qint32;
using LCID = quint32;
using VARTYPE = quint16;
using BSTR = char16_t*;

struct GUID
{
    quint32 Data1 = 0;
    quint16 Data2 = 0;
    quint16 Data3 = 0;
    quint8 Data4[8] = {};

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, as the registry holds it.
    QString toString() const;
    // The GUID of a text in that form (braces optional, any case); nullopt-like: ok is false
    // when the text is not a GUID.
    static GUID fromString(const QString& text, bool* ok = nullptr);
    friend bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = qint32(0x80004001);
constexpr HRESULT E_NOINTERFACE = qint32(0x80004002);
constexpr HRESULT E_POINTER = qint32(0x80004003);
constexpr HRESULT E_FAIL = qint32(0x80004005);
constexpr HRESULT E_UNEXPECTED = qint32(0x8000FFFF);
constexpr HRESULT CLASS_E_NOAGGREGATION = qint32(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = qint32(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = qint32(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = qint32(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = qint32(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = qint32(0x800401F9);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = qint32(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = qint32(0x80020004);
constexpr HRESULT DISP_E_UNKNOWNNAME = qint32(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = qint32(0x80020007);
constexpr HRESULT DISP_E_EXCEPTION = qint32(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = qint32(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = qint32(0x8002000F);

constexpr bool Failed(HRESULT hr)
{
    return hr < 0;
}

// The member kind of IDispatch::Invoke the class answers.
constexpr quint16 DISPATCH_METHOD = 1;

// The VARIANT subset the registered class speaks.
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_BYREF = 0x4000,
};
constexpr qint16 VARIANT_TRUE = -1;
constexpr qint16 VARIANT_FALSE = 0;

struct IUnknown;
struct IDispatch;

struct VARIANT
{
    VARTYPE vt = VT_EMPTY;
    quint16 wReserved1 = 0, wReserved2 = 0, wReserved3 = 0;
    union
    {
        qint16 iVal;
        qint32 lVal;
        double dblVal;
        qint16 boolVal;
        HRESULT scode;
        BSTR bstrVal;
        BSTR* pbstrVal;
        VARIANT* pvarVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        void* record[2]; // the widest member: the union is two pointers wide
    };
    VARIANT() : record{nullptr, nullptr} {}
};
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*));

struct DISPPARAMS
{
    VARIANT* rgvarg = nullptr; // the arguments, last first
    DISPID* rgdispidNamedArgs = nullptr;
    quint32 cArgs = 0;
    quint32 cNamedArgs = 0;
};

struct EXCEPINFO
{
    quint16 wCode = 0;
    quint16 wReserved = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    BSTR bstrHelpFile = nullptr;
    quint32 dwHelpContext = 0;
    void* pvReserved = nullptr;
    void* pfnDeferredFillIn = nullptr;
    HRESULT scode = 0;
};

struct ITypeInfo;

struct IUnknown
{
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual quint32 AddRef() = 0;
    virtual quint32 Release() = 0;
};

struct IDispatch : IUnknown
{
    virtual HRESULT GetTypeInfoCount(quint32* count) = 0;
    virtual HRESULT GetTypeInfo(quint32 index, LCID lcid, ITypeInfo** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const IID& reserved, char16_t** names, quint32 count, LCID lcid, DISPID* dispIds) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& reserved, LCID lcid, quint16 flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, quint32* argErr) = 0;
};

struct IClassFactory : IUnknown
{
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

struct IErrorInfo : IUnknown
{
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(quint32* helpContext) = 0;
};

struct ISupportErrorInfo : IUnknown
{
    virtual HRESULT InterfaceSupportsErrorInfo(const IID& iid) = 0;
};

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IErrorInfo{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ISupportErrorInfo{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_NULL{};

// BSTR: UTF-16 characters after a 32-bit byte count, with a terminating zero. A null BSTR
// is the empty text.
BSTR SysAllocString(const QString& text);
void SysFreeString(BSTR text);
quint32 SysStringLen(BSTR text);
QString FromBSTR(BSTR text);

// VARIANTs: init, clear (frees an owned BSTR, releases an owned interface), and the
// conversions to and from the system's Variant. By-reference variants are read through.
void VariantInit(VARIANT* v);
void VariantClear(VARIANT* v);
// The VARIANT of a Variant: Empty, Null, 16- and 32-bit integers, doubles, Booleans and
// texts; anything else raises error 13 (type mismatch).
VARIANT ToVARIANT(const vb::Variant& value);
vb::Variant FromVARIANT(const VARIANT& v);
// A missing optional argument as Invoke receives it.
bool IsMissing(const VARIANT& v);

// VB's error numbers and HRESULTs: VB's own small numbers travel as 0x800A0000 + number,
// everything else (an HRESULT already) as it is.
HRESULT HResultOf(qint32 errNumber);
qint32 ErrNumberOf(HRESULT hr);

// The thread's error information: what a failing call left for its caller.
void SetErrorInfo(IErrorInfo* info);
// Takes the thread's error information (the caller releases it); null when there is none.
IErrorInfo* GetErrorInfo();
// A new error object carrying source and description (reference count 1).
IErrorInfo* CreateErrorInfo(const QString& source, const QString& description);

// What a server does with a raised error at the boundary: the dispatch route fills the
// exception information (DISP_E_EXCEPTION is returned), the vtable route sets the thread's
// error information and returns the error's HRESULT.
HRESULT FillExcepInfo(const vb::Error& error, EXCEPINFO* excepInfo);
HRESULT SetErrorFrom(const vb::Error& error);
// What a client does with a failed call: the error with number, source and description,
// from the exception information of a dispatch call, else from the thread's error
// information, else the HRESULT alone.
vb::Error ErrorFromExcepInfo(HRESULT hr, EXCEPINFO& excepInfo);
vb::Error ErrorFromErrorInfo(HRESULT hr);

} // namespace com
