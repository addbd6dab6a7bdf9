// RegEditor over the registry store, refusing paths outside the five root keys.
#include "runtime/RegEditor.h"

#include "registry/Registry.h"
#include "vb/Error.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The handle column serves only RootKeyName; RequireRootKey compares the name column.
constexpr std::pair<quint32, const char*> kRootKeys[] = {
    {hkey::ClassesRoot, "HKEY_CLASSES_ROOT"},     {hkey::CurrentUser, "HKEY_CURRENT_USER"},
    {hkey::LocalMachine, "HKEY_LOCAL_MACHINE"},   {hkey::Users, "HKEY_USERS"},
    {hkey::CurrentConfig, "HKEY_CURRENT_CONFIG"},
};

void RequireRootKey(const QString& keyPath, const QString& source)
{
    // Only the text before the first backslash of the normalized path is compared, ignoring case,
    // so "hkey_current_user\Software" passes and "Software\X" does not.
    const QString root = registry::NormalizeKey(keyPath).section(u'\\', 0, 0);
    for (const auto& [handle, name] : kRootKeys) {
        if (root.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return;
    }
    throw vb::Error(vb::err::InvalidCall, source, u"The registry key \"%1\" does not begin with a root key"_s.arg(keyPath));
}

} // namespace

QString RootKeyName(quint32 handle)
{
    for (const auto& [root, name] : kRootKeys) {
        if (root == handle)
            return QLatin1String(name);
    }
    // A handle not in the table gives an empty name, which RegReader takes as no root key.
    return QString();
}

vb::Variant RegEditor::Read(const QString& keyPath, const QString& valueName, const vb::Variant& defaultValue) const
{
    RequireRootKey(keyPath, u"RegEditor.Read"_s);
    // The check comes first, so a bad path raises even when a default is given; a missing key or
    // value yields defaultValue through value_or.
    return registry::Read(keyPath, valueName).value_or(defaultValue);
}

void RegEditor::Write(const QString& keyPath, const QString& valueName, const vb::Variant& value) const
{
    RequireRootKey(keyPath, u"RegEditor.Write"_s);
    registry::Write(keyPath, valueName, value);
}
