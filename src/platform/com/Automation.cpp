// BSTRs, VARIANTs, HRESULT mapping and the thread's error information.
#include "com/Automation.h"

#include <QUuid>
#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace com {

QString GUID::toString() const
{
    const QUuid uuid(Data1, Data2, Data3, Data4[0], Data4[1], Data4[2], Data4[3], Data4[4], Data4[5], Data4[6], Data4[7]);
    return uuid.toString(QUuid::WithBraces).toUpper();
}

GUID GUID::fromString(const QString& text, bool* ok)
{
    const QString trimmed = text.trimmed();
    // Braces are optional, and spaces around the text are trimmed.
    const QUuid uuid = QUuid::fromString(trimmed.startsWith(u'{') ? trimmed : u'{' + trimmed + u'}');
    // QUuid gives the null id for anything it cannot read.
    const bool valid = !uuid.isNull() || trimmed.count(u'0') == 32;
    if (ok)
        *ok = valid;
    GUID guid;
    // Text that cannot be read gives a default GUID.
    if (!valid)
        return guid;
    guid.Data1 = uuid.data1;
    guid.Data2 = uuid.data2;
    guid.Data3 = uuid.data3;
    std::memcpy(guid.Data4, uuid.data4, sizeof guid.Data4);
    return guid;
}

BSTR SysAllocString(const QString& text)
{
    const quint32 bytes = quint32(text.size()) * sizeof(char16_t);
    // The block is a 4-byte byte length, the characters, then a 2-byte terminator: "ab" takes 4 +
    // 4 + 2 bytes, and the returned pointer points past the length.
    auto* block = static_cast<char*>(std::malloc(sizeof(quint32) + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* chars = reinterpret_cast<char16_t*>(block + sizeof(quint32));
    std::memcpy(chars, text.utf16(), bytes);
    chars[text.size()] = 0;
    return chars;
}

void SysFreeString(BSTR text)
{
    // Frees from the length prefix, 4 bytes before the pointer; null is ignored.
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(quint32));
}

quint32 SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    quint32 bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof(quint32), sizeof bytes);
    // The prefix holds bytes, so 4 bytes give 2 characters.
    return bytes / sizeof(char16_t);
}

QString FromBSTR(BSTR text)
{
    // A null BSTR reads as an empty, not a null, QString.
    return text ? QString::fromUtf16(text, SysStringLen(text)) : QString(u""_s);
}

void VariantInit(VARIANT* v)
{
    *v = VARIANT();
}

void VariantClear(VARIANT* v)
{
    // Only BSTRs and interface pointers own anything; other types are only reset.
    switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    default: break;
    }
    VariantInit(v);
}

VARIANT ToVARIANT(const vb::Variant& value)
{
    VARIANT v;
    // Empty and Null are tested first; after them only bool, short, int, double and string
    // convert, and anything else, such as a 64-bit integer, raises TypeMismatch.
    if (vb::IsEmpty(value))
        v.vt = VT_EMPTY;
    else if (vb::IsNull(value))
        v.vt = VT_NULL;
    else if (value.typeId() == QMetaType::Bool) {
        v.vt = VT_BOOL;
        v.boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (value.typeId() == QMetaType::Short) {
        v.vt = VT_I2;
        v.iVal = value.value<qint16>();
    } else if (value.typeId() == QMetaType::Int) {
        v.vt = VT_I4;
        v.lVal = value.toInt();
    } else if (value.typeId() == QMetaType::Double) {
        v.vt = VT_R8;
        v.dblVal = value.toDouble();
    } else if (value.typeId() == QMetaType::QString) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value.toString());
    } else
        vb::Raise(vb::err::TypeMismatch, u"ToVARIANT"_s);
    return v;
}

vb::Variant FromVARIANT(const VARIANT& v)
{
    // By reference, only a VARIANT or a BSTR is followed, and only through a non-null pointer.
    if (v.vt & VT_BYREF) {
        const VARTYPE base = v.vt & ~VT_BYREF;
        if (base == VT_VARIANT && v.pvarVal)
            return FromVARIANT(*v.pvarVal);
        if (base == VT_BSTR && v.pbstrVal)
            return FromBSTR(*v.pbstrVal);
        vb::Raise(vb::err::TypeMismatch, u"FromVARIANT"_s);
    }
    switch (v.vt) {
    case VT_EMPTY: return vb::Empty();
    case VT_NULL: return vb::Null();
    // Kept as qint16, so a Short passed through ToVARIANT comes back as a Short.
    case VT_I2: return QVariant::fromValue<qint16>(v.iVal);
    case VT_I4: return qint32(v.lVal);
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal != VARIANT_FALSE;
    case VT_BSTR: return FromBSTR(v.bstrVal);
    default: vb::Raise(vb::err::TypeMismatch, u"FromVARIANT"_s);
    }
}

bool IsMissing(const VARIANT& v)
{
    // How a caller leaves out an optional argument.
    return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND;
}

namespace {
constexpr quint32 VbFacility = 0x800A0000;
}

HRESULT HResultOf(qint32 errNumber)
{
    // 1 to 65535 get the VB facility: 5 gives 0x800A0005; 0 gives E_FAIL, and other numbers pass
    // through unchanged.
    if (errNumber > 0 && errNumber <= 0xFFFF)
        return HRESULT(VbFacility | quint32(errNumber));
    return errNumber == 0 ? E_FAIL : errNumber;
}

qint32 ErrNumberOf(HRESULT hr)
{
    // The reverse of HResultOf: 0x800A0005 gives 5; any other HRESULT comes back as its own
    // (negative) number.
    if ((quint32(hr) & 0xFFFF0000u) == VbFacility)
        return qint32(quint32(hr) & 0xFFFFu);
    return hr;
}

namespace {

class ErrorInfo final : public IErrorInfo
{
public:
    ErrorInfo(QString source, QString description) : m_source(std::move(source)), m_description(std::move(description)) {}

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 1, the reference the creator owns.
    quint32 AddRef() override { return ++m_refs; }
    quint32 Release() override
    {
        const quint32 refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    HRESULT GetGUID(GUID* guid) override { return guid ? (*guid = IID_NULL, S_OK) : E_POINTER; }
    HRESULT GetSource(BSTR* source) override { return source ? (*source = SysAllocString(m_source), S_OK) : E_POINTER; }
    HRESULT GetDescription(BSTR* description) override
    {
        return description ? (*description = SysAllocString(m_description), S_OK) : E_POINTER;
    }
    HRESULT GetHelpFile(BSTR* helpFile) override { return helpFile ? (*helpFile = nullptr, S_OK) : E_POINTER; }
    HRESULT GetHelpContext(quint32* helpContext) override { return helpContext ? (*helpContext = 0, S_OK) : E_POINTER; }

private:
    std::atomic<quint32> m_refs{1};
    QString m_source;
    QString m_description;
};

// Each thread has its own slot for pending error information.
thread_local IErrorInfo* t_errorInfo = nullptr;

} // namespace

void SetErrorInfo(IErrorInfo* info)
{
    // AddRef comes before Release, so setting the object already held does not free it.
    if (info)
        info->AddRef();
    if (t_errorInfo)
        t_errorInfo->Release();
    t_errorInfo = info;
}

IErrorInfo* GetErrorInfo()
{
    // The slot is emptied and the reference passes to the caller, so the information is read at
    // most once.
    return std::exchange(t_errorInfo, nullptr);
}

IErrorInfo* CreateErrorInfo(const QString& source, const QString& description)
{
    return new ErrorInfo(source, description);
}

HRESULT FillExcepInfo(const vb::Error& error, EXCEPINFO* excepInfo)
{
    if (!excepInfo)
        return HResultOf(error.number());
    *excepInfo = EXCEPINFO();
    // The DISP_E_EXCEPTION returned below is what tells ErrorFromExcepInfo to read these fields.
    excepInfo->scode = HResultOf(error.number());
    excepInfo->bstrSource = SysAllocString(error.source());
    excepInfo->bstrDescription = SysAllocString(error.description());
    if (!error.helpFile().isEmpty())
        excepInfo->bstrHelpFile = SysAllocString(error.helpFile());
    excepInfo->dwHelpContext = quint32(error.helpContext());
    return DISP_E_EXCEPTION;
}

HRESULT SetErrorFrom(const vb::Error& error)
{
    IErrorInfo* info = CreateErrorInfo(error.source(), error.description());
    SetErrorInfo(info);
    info->Release();
    // The creator's reference is dropped; the thread's slot keeps the object.
    return HResultOf(error.number());
}

vb::Error ErrorFromExcepInfo(HRESULT hr, EXCEPINFO& excepInfo)
{
    // Any other failure takes its text from the thread's error information.
    if (hr != DISP_E_EXCEPTION)
        return ErrorFromErrorInfo(hr);
    // A zero scode falls back to wCode through HResultOf, so wCode 5 still yields number 5.
    vb::Error error(ErrNumberOf(excepInfo.scode ? excepInfo.scode : HResultOf(excepInfo.wCode)), FromBSTR(excepInfo.bstrSource),
                    FromBSTR(excepInfo.bstrDescription));
    SysFreeString(excepInfo.bstrSource);
    SysFreeString(excepInfo.bstrDescription);
    SysFreeString(excepInfo.bstrHelpFile);
    // The strings are freed and the structure reset, so a second call cannot free them again.
    excepInfo = EXCEPINFO();
    return error;
}

vb::Error ErrorFromErrorInfo(HRESULT hr)
{
    IErrorInfo* info = GetErrorInfo();
    if (!info)
        return vb::Error(ErrNumberOf(hr), QString(), QString());
    BSTR source = nullptr, description = nullptr;
    info->GetSource(&source);
    info->GetDescription(&description);
    vb::Error error(ErrNumberOf(hr), FromBSTR(source), FromBSTR(description));
    SysFreeString(source);
    SysFreeString(description);
    info->Release();
    return error;
}

} // namespace com
