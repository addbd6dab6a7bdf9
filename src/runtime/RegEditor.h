// RegEditor: the runtime library's registry class. Keys are full paths that begin with the
// root key's name ("HKEY_LOCAL_MACHINE\SOFTWARE\Sarnova\BKPath"), over the registry store.
// The root keys' names and the handles Windows gives them live here too, for RegReader.
#pragma once

#include "vb/Variant.h"

#include <QString>

// The predefined root key handles, as the Windows constants.
namespace hkey {
constexpr quint32 ClassesRoot = 0x80000000;
constexpr quint32 CurrentUser = 0x80000001;
constexpr quint32 LocalMachine = 0x80000002;
constexpr quint32 Users = 0x80000003;
constexpr quint32 CurrentConfig = 0x80000005;
} // namespace hkey

// "HKEY_LOCAL_MACHINE" for hkey::LocalMachine and so on; empty for any other handle.
QString RootKeyName(quint32 handle);

class RegEditor
{
public:
    // The value, or the default when the key or the value is missing. A path that does not
    // begin with a root key's name raises error 5.
    vb::Variant Read(const QString& keyPath, const QString& valueName, const vb::Variant& defaultValue) const;
    // Writes the value, creating the key and its parents when needed.
    void Write(const QString& keyPath, const QString& valueName, const vb::Variant& value) const;
};
