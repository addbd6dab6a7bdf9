// The registry store: the Windows registry as the system reads and writes it, kept in one
// JSON file in the product home. Keys are written the way the system writes them
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Sarnova\BKPath"); key paths and value names compare
// without regard to case, and the case first written is kept for display. Every change
// is written through at once; one that cannot be written raises error 75 and is dropped.
// A store file that cannot be read raises error 75 too, and is never written over.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace registry {

using namespace Qt::StringLiterals;

// The product home: $MIROVANE_HOME, else ~/.local/share/mirovane. Created on first use and
// kept the owner's alone (0700), as the store file is (0600).
QString ProductHome();

// The source of the errors the store raises.
inline const QString ErrorSource = u"Registry"_s;

// A value under a key; nullopt when the key or the value is missing.
std::optional<QVariant> Read(const QString& keyPath, const QString& valueName);
// Writes a value, creating the key and its parents as needed.
void Write(const QString& keyPath, const QString& valueName, const QVariant& value);
bool KeyExists(const QString& keyPath);
void CreateKey(const QString& keyPath);
bool DeleteValue(const QString& keyPath, const QString& valueName);
// Deletes a key with its subkeys and values.
bool DeleteKey(const QString& keyPath);
// The names of the key's direct subkeys, by name without regard to case.
QStringList SubKeys(const QString& keyPath);
QStringList ValueNames(const QString& keyPath);

// The canonical spelling of a key path: backslashes, no doubled or trailing separators.
QString NormalizeKey(const QString& keyPath);

} // namespace registry
