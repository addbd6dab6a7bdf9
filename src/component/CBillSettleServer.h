// The registered class CBillSettle as the host sees it: the dual interface _CBillSettle,
// reached by vtable or by IDispatch, over the engine's bill settlement and ShowMain, which
// opens the carry-forward wizard. Errors leave it as COM errors: by exception information
// through Invoke, by the thread's error information through the vtable.
#pragma once

#include "component/MirovaneTypeLib.h"

#include <QString>
#include <atomic>

class CBillSettleServer final : public Mirovane::_CBillSettle, public com::ISupportErrorInfo
{
public:
    CBillSettleServer();

    // The methods themselves; both raise what they meet.
    static vb::Variant ShowMain(const QString& sCommand);
    static void SettleBills(const QString& sConnection);

    // Objects alive: the library can be unloaded only when none is.
    static int LiveObjects();

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    quint32 AddRef() override;
    quint32 Release() override;

    com::HRESULT GetTypeInfoCount(quint32* count) override;
    com::HRESULT GetTypeInfo(quint32 index, com::LCID lcid, com::ITypeInfo** typeInfo) override;
    com::HRESULT GetIDsOfNames(const com::IID& reserved, char16_t** names, quint32 count, com::LCID lcid,
                               com::DISPID* dispIds) override;
    com::HRESULT Invoke(com::DISPID member, const com::IID& reserved, com::LCID lcid, quint16 flags, com::DISPPARAMS* params,
                        com::VARIANT* result, com::EXCEPINFO* excepInfo, quint32* argErr) override;

    com::HRESULT SettleBills(com::BSTR sConnection) override;
    com::HRESULT ShowMain(com::BSTR* sCommand, com::VARIANT* result) override;

    com::HRESULT InterfaceSupportsErrorInfo(const com::IID& iid) override;

private:
    ~CBillSettleServer();

    std::atomic<quint32> m_refs{1};
};
