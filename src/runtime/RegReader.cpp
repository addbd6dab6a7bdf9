// RegReader over the registry store.
#include "runtime/RegReader.h"

#include "registry/Registry.h"

bool RegReader::Read(quint32 rootKey, const QString& keyPath, const QString& valueName, vb::Variant& value) const
{
    const QString root = RootKeyName(rootKey);
    if (root.isEmpty())
        return false;
    // The handle's name and a backslash are prefixed, so LocalMachine with "SOFTWARE\X" reads
    // "HKEY_LOCAL_MACHINE\SOFTWARE\X" from the store.
    const auto found = registry::Read(root + u'\\' + keyPath, valueName);
    if (!found)
        return false;
    value = *found;
    return true;
}
