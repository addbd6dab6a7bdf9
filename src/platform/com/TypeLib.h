// A type library as data: the identities, flags, members, vtable slots, dispatch ids and
// parameters of one creatable class and its default dual interface. The server's
// registration, name lookup and dispatch are driven by it, so the identities are written
// down once.
#pragma once

#include "com/Automation.h"

#include <QString>
#include <vector>

namespace com {

enum ParamFlag : quint16 {
    PARAMFLAG_FIN = 0x1,
    PARAMFLAG_FOUT = 0x2,
    PARAMFLAG_FRETVAL = 0x8,
    PARAMFLAG_FOPT = 0x10,
};

enum TypeFlag : quint32 {
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FHIDDEN = 0x10,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
};

struct ParamDesc
{
    QString name;
    VARTYPE type;  // VT_BYREF marks a parameter passed by reference
    quint16 flags; // ParamFlag
};

struct FuncDesc
{
    DISPID memberId;
    int vtableSlot;
    QString name;
    std::vector<ParamDesc> params; // the result, when there is one, is the last, PARAMFLAG_FRETVAL
};

struct InterfaceDesc
{
    QString name;
    IID iid;
    quint32 typeFlags;
    std::vector<FuncDesc> funcs;

    // The member of a name (without regard to case) or of a dispatch id; null when none.
    const FuncDesc* Find(const QString& memberName) const;
    const FuncDesc* Find(DISPID memberId) const;
};

struct CoClassDesc
{
    QString name;
    CLSID clsid;
    quint32 typeFlags;
    QString progId;
    QString threadingModel;
};

struct TypeLibDesc
{
    QString name;
    GUID libid;
    quint16 majorVersion;
    quint16 minorVersion;
    LCID lcid;
    std::vector<GUID> imports;
    InterfaceDesc defaultInterface;
    CoClassDesc coClass;
};

// The standard OLE automation type library, which every automation library imports.
inline constexpr GUID LIBID_stdole2{0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The proxy and stub of automation-compatible interfaces.
inline constexpr CLSID CLSID_PSOAInterface{0x00020424, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

} // namespace com
