// KeyDict: the runtime library's keyed record of Variant values, the parameter carrier that
// the host, the wizard, the engine and the check engine hand each other.
//
// Keys keep the order in which they were first added (Key(1) is the oldest) and compare
// without regard to letter case, so "objDBType" and "ObjDBType" name one entry; the
// spelling first written is the one Key() gives back.
//
// A value may be an object, as VB's "Set dct(key) = obj": the object travels inside the
// Variant as a com::ObjectPtr (see ObjectValue/ObjectAs), so dictionaries and lists hold
// each other, shared for as long as any holder keeps them.
#pragma once

#include "com/Com.h"
#include "vb/Variant.h"

#include <QString>
#include <memory>
#include <vector>

Q_DECLARE_METATYPE(com::ObjectPtr)

// A Variant holding an object reference.
vb::Variant ObjectValue(com::ObjectPtr object);
bool IsObject(const vb::Variant& value);
// The object a Variant holds, as the interface asked for; null when it holds none or an
// object of another kind.
template <class T>
std::shared_ptr<T> ObjectAs(const vb::Variant& value)
{
    return std::dynamic_pointer_cast<T>(value.value<com::ObjectPtr>());
}

class KeyDict : public com::Object
{
public:
    int Count() const { return int(m_entries.size()); }
    // The key at a 1-based place; error 9 outside 1..Count.
    QString Key(int index) const;

    // The value under the key; Empty when the key is absent (the dictionary is not changed).
    vb::Variant Item(const QString& key) const;
    // Adds the key or replaces its value.
    void SetItem(const QString& key, const vb::Variant& value);
    // "Set Item(key) = object".
    void SetObject(const QString& key, com::ObjectPtr object) { SetItem(key, ObjectValue(std::move(object))); }
    template <class T>
    std::shared_ptr<T> Object(const QString& key) const
    {
        return ObjectAs<T>(Item(key));
    }

    bool Exists(const QString& key) const { return IndexOf(key) >= 0; }
    vb::Variant GetValue(const QString& key, const vb::Variant& defaultValue) const;

private:
    struct Entry
    {
        QString key;
        vb::Variant value;
    };
    // The place of the key in m_entries; -1 when absent.
    qsizetype IndexOf(const QString& key) const;

    std::vector<Entry> m_entries;
};
