// ShowMain, and the COM frame of CBillSettle: reference counting, interfaces, name lookup
// and dispatch from the type library, and the conversion of raised errors at the boundary.
// Each call builds its own objects, so calls are independent and an object may be called
// any number of times.
#include "component/CBillSettleServer.h"

#include "carry/CBillSettle.h"
#include "runtime/KeyDict.h"
#include "shared/Publics.h"
#include "wizard/frmTransactWizard.h"

using namespace Qt::StringLiterals;
using namespace com;

namespace {

std::atomic<int> g_liveObjects{0};

// Runs a method at the boundary: a raised error becomes the HRESULT its number gives, with
// the error kept for the caller by the route the call came in; nothing else leaves either.
template <class Method>
HRESULT AtBoundary(EXCEPINFO* excepInfo, bool dispatch, Method method)
{
    try {
        method();
        return S_OK;
    } catch (const vb::Error& error) {
        return dispatch ? FillExcepInfo(error, excepInfo) : SetErrorFrom(error);
    } catch (const std::exception& failure) {
        const vb::Error error(E_UNEXPECTED, u"Mirovane.CBillSettle"_s, QString::fromLocal8Bit(failure.what()));
        return dispatch ? FillExcepInfo(error, excepInfo) : SetErrorFrom(error);
    }
}

const InterfaceDesc& Interface()
{
    return Mirovane::TypeLibrary().defaultInterface;
}

// The inputs of a member from Invoke's arguments (given last first): the count checked
// against the member's parameters, a missing optional one as Empty.
HRESULT ReadArguments(const FuncDesc& func, const DISPPARAMS* params, std::vector<const VARIANT*>& arguments)
{
    std::vector<const ParamDesc*> inputs;
    for (const ParamDesc& param : func.params)
        if (!(param.flags & PARAMFLAG_FRETVAL))
            inputs.push_back(&param);
    const quint32 given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    if (given > inputs.size())
        return DISP_E_BADPARAMCOUNT;
    arguments.clear();
    for (quint32 i = 0; i < inputs.size(); ++i) {
        const VARIANT* argument = i < given ? &params->rgvarg[given - 1 - i] : nullptr;
        if ((!argument || IsMissing(*argument)) && !(inputs[i]->flags & PARAMFLAG_FOPT))
            return DISP_E_PARAMNOTOPTIONAL;
        arguments.push_back(argument && !IsMissing(*argument) ? argument : nullptr);
    }
    return S_OK;
}

QString TextArgument(const VARIANT* argument)
{
    return argument ? vb::CStr(FromVARIANT(*argument)) : QString();
}

} // namespace

CBillSettleServer::CBillSettleServer()
{
    ++g_liveObjects;
}

CBillSettleServer::~CBillSettleServer()
{
    --g_liveObjects;
}

int CBillSettleServer::LiveObjects()
{
    return g_liveObjects;
}

vb::Variant CBillSettleServer::ShowMain(const QString& sCommand)
{
    KeyDict DctCmdLine;
    frmTransactWizard& wizard = frmTransactWizard::DefaultInstance();
    if (Publics::ParseCmdLine(sCommand, DctCmdLine))
        wizard.ShowMe(DctCmdLine);
    else
        wizard.ShowModal();
    return vb::Empty();
}

void CBillSettleServer::SettleBills(const QString& sConnection)
{
    CBillSettle().SettleBills(sConnection);
}

HRESULT CBillSettleServer::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Mirovane::IID__CBillSettle)
        *object = static_cast<Mirovane::_CBillSettle*>(this);
    else if (iid == IID_ISupportErrorInfo)
        *object = static_cast<ISupportErrorInfo*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

quint32 CBillSettleServer::AddRef()
{
    return ++m_refs;
}

quint32 CBillSettleServer::Release()
{
    const quint32 refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

// The type information is given as the type library's registration, not as ITypeInfo.
HRESULT CBillSettleServer::GetTypeInfoCount(quint32* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CBillSettleServer::GetTypeInfo(quint32, LCID, ITypeInfo** typeInfo)
{
    if (typeInfo)
        *typeInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT CBillSettleServer::GetIDsOfNames(const IID&, char16_t** names, quint32 count, LCID, DISPID* dispIds)
{
    if (!names || !dispIds)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (quint32 i = 0; i < count; ++i) {
        // Only the member name is looked up; parameters are passed by position.
        const FuncDesc* func = i == 0 ? Interface().Find(QString::fromUtf16(names[i])) : nullptr;
        dispIds[i] = func ? func->memberId : -1;
        if (!func)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CBillSettleServer::Invoke(DISPID member, const IID&, LCID, quint16 flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excepInfo, quint32* argErr)
{
    const FuncDesc* func = Interface().Find(member);
    if (!func || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    std::vector<const VARIANT*> arguments;
    if (const HRESULT hr = ReadArguments(*func, params, arguments); Failed(hr))
        return hr;
    if (result)
        VariantInit(result);
    if (argErr)
        *argErr = 0;

    return AtBoundary(excepInfo, true, [&] {
        if (member == Mirovane::DISPID_SettleBills)
            SettleBills(TextArgument(arguments[0]));
        else {
            const vb::Variant value = ShowMain(TextArgument(arguments[0]));
            if (result)
                *result = ToVARIANT(value);
        }
    });
}

HRESULT CBillSettleServer::SettleBills(BSTR sConnection)
{
    return AtBoundary(nullptr, false, [&] { SettleBills(FromBSTR(sConnection)); });
}

HRESULT CBillSettleServer::ShowMain(BSTR* sCommand, VARIANT* result)
{
    if (!result)
        return E_POINTER;
    VariantInit(result);
    return AtBoundary(nullptr, false, [&] { *result = ToVARIANT(ShowMain(sCommand ? FromBSTR(*sCommand) : QString())); });
}

HRESULT CBillSettleServer::InterfaceSupportsErrorInfo(const IID& iid)
{
    return iid == Mirovane::IID__CBillSettle ? S_OK : S_FALSE;
}
