// KeyDict's ordered, case-insensitive entries and the object-in-a-Variant helpers.
#include "runtime/KeyDict.h"

#include "vb/Error.h"

using namespace Qt::StringLiterals;

vb::Variant ObjectValue(com::ObjectPtr object)
{
    return vb::Variant::fromValue(std::move(object));
}

bool IsObject(const vb::Variant& value)
{
    // Only a Variant whose type is exactly com::ObjectPtr counts, which is the type ObjectValue
    // stores.
    return value.metaType() == QMetaType::fromType<com::ObjectPtr>();
}

QString KeyDict::Key(int index) const
{
    // Places are 1-based, as in VB, so the vector index is one less.
    if (index < 1 || index > Count())
        vb::Raise(vb::err::SubscriptOutOfRange, u"KeyDict.Key"_s);
    return m_entries[std::size_t(index - 1)].key;
}

qsizetype KeyDict::IndexOf(const QString& key) const
{
    // A linear, case-insensitive scan. SetItem never adds a key that already matches, so at most
    // one entry can match.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    }
    return -1;
}

vb::Variant KeyDict::Item(const QString& key) const
{
    return GetValue(key, vb::Empty());
}

void KeyDict::SetItem(const QString& key, const vb::Variant& value)
{
    const qsizetype at = IndexOf(key);
    // A replaced value keeps the entry's first spelling and its place; only a new key is appended,
    // at the end.
    if (at >= 0)
        m_entries[std::size_t(at)].value = value;
    else
        m_entries.push_back({key, value});
}

vb::Variant KeyDict::GetValue(const QString& key, const vb::Variant& defaultValue) const
{
    const qsizetype at = IndexOf(key);
    // An absent key gives the default without adding an entry.
    return at >= 0 ? m_entries[std::size_t(at)].value : defaultValue;
}
