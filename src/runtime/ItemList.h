// ItemList: the runtime library's 1-based list of Variants or objects (the check report,
// a check item's repair schemes). Items are enumerated in the order they were added.
#pragma once

#include "runtime/KeyDict.h"

#include <vector>

class ItemList : public com::Object
{
public:
    int Count() const { return int(m_items.size()); }
    // Lower and upper bound: 1 and Count, so an empty list has an upper bound of 0.
    int LBound() const { return 1; }
    int UBound() const { return Count(); }

    void Add(const vb::Variant& item) { m_items.push_back(item); }
    void Add(com::ObjectPtr object) { m_items.push_back(ObjectValue(std::move(object))); }
    // Appends every item of the other list (objects stay shared, not copied).
    void Append(const ItemList& other);

    // The item at a 1-based index; error 9 outside LBound..UBound.
    const vb::Variant& Item(int index) const;
    template <class T>
    std::shared_ptr<T> Object(int index) const
    {
        return ObjectAs<T>(Item(index));
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<vb::Variant> m_items;
};
