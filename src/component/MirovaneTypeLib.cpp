// The type library's content.
#include "component/MirovaneTypeLib.h"

using namespace Qt::StringLiterals;
using namespace com;

namespace Mirovane {

// Built on the first call and kept for the life of the process, so registration and dispatch
// always read the same description through the returned reference.
const TypeLibDesc& TypeLibrary()
{
    // Version 1.0, importing stdole2. Each interface entry pairs a dispatch id with its vtable
    // slot (7 and 8), matching _CBillSettle's declaration. ShowMain's last parameter is its return
    // value. The class entry is creatable and is registered with the Apartment threading model.
    static const TypeLibDesc library{
        u"Mirovane"_s,
        LIBID_Mirovane,
        1,
        0,
        0x0409,
        {LIBID_stdole2},
        {u"_CBillSettle"_s,
         IID__CBillSettle,
         TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION,
         {
             {DISPID_SettleBills, 7, u"SettleBills"_s, {{u"sConnection"_s, VT_BSTR, PARAMFLAG_FIN}}},
             {DISPID_ShowMain,
              8,
              u"ShowMain"_s,
              {{u"sCommand"_s, VT_BSTR | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT},
               {u"retval"_s, VT_VARIANT | VT_BYREF, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}}},
         }},
        {u"CBillSettle"_s, CLSID_CBillSettle, TYPEFLAG_FCANCREATE, QString::fromUtf16(ProgId), u"Apartment"_s},
    };
    return library;
}

} // namespace Mirovane
