// ItemList's bounds and appending.
#include "runtime/ItemList.h"

#include "vb/Error.h"

using namespace Qt::StringLiterals;

void ItemList::Append(const ItemList& other)
{
    // Copied first so that appending a list to itself doubles it instead of looping.
    const std::vector<vb::Variant> items = other.m_items;
    m_items.insert(m_items.end(), items.begin(), items.end());
}

const vb::Variant& ItemList::Item(int index) const
{
    if (index < LBound() || index > UBound())
        vb::Raise(vb::err::SubscriptOutOfRange, u"ItemList.Item"_s);
    return m_items[std::size_t(index - 1)];
}
