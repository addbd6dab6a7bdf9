// The type library of libMirovane.so: the one creatable class CBillSettle, ProgID
// "Mirovane.CBillSettle", and its default dual interface _CBillSettle. These identities,
// vtable slots and dispatch ids are the component's external interface and never change.
#pragma once

#include "com/Automation.h"
#include "com/TypeLib.h"

namespace Mirovane {

inline constexpr com::GUID LIBID_Mirovane{0xA8EC9348, 0x952D, 0x4E8F, {0x88, 0x83, 0x5C, 0xB3, 0x10, 0x72, 0xCF, 0x27}};
inline constexpr com::CLSID CLSID_CBillSettle{0xA21E3678, 0x179E, 0x4F93, {0x99, 0xD8, 0x99, 0x9F, 0xE1, 0x2C, 0x54, 0x64}};
inline constexpr com::IID IID__CBillSettle{0xDDBF093D, 0x622A, 0x4C3F, {0xB1, 0x42, 0x2F, 0x31, 0xE2, 0xBE, 0x3E, 0xC8}};
inline constexpr auto ProgId = u"Mirovane.CBillSettle";

inline constexpr com::DISPID DISPID_SettleBills = 0x60030000;
inline constexpr com::DISPID DISPID_ShowMain = 0x6003000F;

// The default interface: IDispatch's seven slots, then SettleBills (slot 7) and ShowMain
// (slot 8).
struct _CBillSettle : com::IDispatch
{
    virtual com::HRESULT SettleBills(com::BSTR sConnection) = 0;
    // sCommand is in and out, by reference, and optional: null when omitted. The result is
    // always Empty.
    virtual com::HRESULT ShowMain(com::BSTR* sCommand, com::VARIANT* result) = 0;
};

// The library's type information, from which registration and dispatch are driven.
const com::TypeLibDesc& TypeLibrary();

} // namespace Mirovane
