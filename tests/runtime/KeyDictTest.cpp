// KeyDict and ItemList as their callers rely on them: insertion order, keys without regard
// to case, defaults, bounds, and objects shared between containers.
#include "runtime/ItemList.h"
#include "runtime/KeyDict.h"
#include "support/ErrorNumber.h"
#include "vb/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

TEST(KeyDict, KeepsInsertionOrderAndIgnoresKeyCase)
{
    KeyDict dct;
    dct.SetItem(u"Server"_s, u"SRV1"_s);
    dct.SetItem(u"objDBType"_s, 1);
    // A second spelling of the key updates its value but keeps the first spelling and its place.
    dct.SetItem(u"ObjDBType"_s, 2); // the same key, spelt as another caller spells it
    dct.SetItem(u"User"_s, u"sa"_s);

    ASSERT_EQ(dct.Count(), 3);
    // Key positions are one-based, in insertion order.
    EXPECT_EQ(dct.Key(1), u"Server"_s);
    EXPECT_EQ(dct.Key(2), u"objDBType"_s);
    EXPECT_EQ(dct.Key(3), u"User"_s);
    EXPECT_EQ(dct.Item(u"OBJDBTYPE"_s).toInt(), 2);
    EXPECT_TRUE(dct.Exists(u"server"_s));
    EXPECT_FALSE(dct.Exists(u"PWD"_s));
    // Both 0 and Count + 1 are outside the range 1 to 3.
    EXPECT_EQ(ErrorNumberOf([&] { dct.Key(0); }), vb::err::SubscriptOutOfRange);
    EXPECT_EQ(ErrorNumberOf([&] { dct.Key(4); }), vb::err::SubscriptOutOfRange);
}

TEST(KeyDict, AbsentKeysGiveEmptyOrTheDefaultWithoutBeingAdded)
{
    KeyDict dct;
    dct.SetItem(u"FSuccess"_s, vb::Null());
    // A missing key reads as Empty, and the Count of 1 below shows that the read did not add it.
    EXPECT_TRUE(vb::IsEmpty(dct.Item(u"Missing"_s)));
    EXPECT_EQ(dct.GetValue(u"Missing"_s, 7).toInt(), 7);
    // A stored Null is a value, not an absent key.
    EXPECT_TRUE(vb::IsNull(dct.GetValue(u"FSuccess"_s, 7)));
    EXPECT_EQ(dct.Count(), 1);
}

TEST(KeyDict, HoldsObjectsSharedWithTheirOtherHolders)
{
    auto schemes = std::make_shared<ItemList>();
    auto item = std::make_shared<KeyDict>();
    // The dictionary holds the same shared list, so schemes added later are seen through item.
    item->SetObject(u"FScheme"_s, schemes);
    ItemList report;
    report.Add(item);

    auto scheme = std::make_shared<KeyDict>();
    scheme->SetItem(u"FName"_s, u"重建索引"_s);
    schemes->Add(scheme);

    // The path runs from report item 1 to its FScheme list and then to that list's item 1.
    const auto seen = report.Object<KeyDict>(1)->Object<ItemList>(u"FScheme"_s);
    ASSERT_TRUE(seen);
    // It is the same object, not a copy.
    EXPECT_EQ(seen.get(), schemes.get());
    EXPECT_EQ(seen->Object<KeyDict>(1)->Item(u"FName"_s).toString(), u"重建索引"_s);
    // An object entry counts as an object; a plain value does not.
    EXPECT_TRUE(IsObject(item->Item(u"FScheme"_s)));
    EXPECT_FALSE(IsObject(scheme->Item(u"FName"_s)));
    // Asking for the wrong kind of object gives none.
    EXPECT_FALSE(item->Object<KeyDict>(u"FScheme"_s));
}

TEST(ItemList, IsOneBasedWithAnUpperBoundOfZeroWhenEmpty)
{
    ItemList list;
    EXPECT_EQ(list.LBound(), 1);
    EXPECT_EQ(list.UBound(), 0);
    // On an empty list even index 1 is out of range.
    EXPECT_EQ(ErrorNumberOf([&] { list.Item(1); }), vb::err::SubscriptOutOfRange);

    list.Add(u"a"_s);
    list.Add(2);
    EXPECT_EQ(list.UBound(), 2);
    EXPECT_EQ(list.Item(1).toString(), u"a"_s);
    EXPECT_EQ(list.Item(2).toInt(), 2);
    EXPECT_EQ(ErrorNumberOf([&] { list.Item(0); }), vb::err::SubscriptOutOfRange);
    EXPECT_EQ(ErrorNumberOf([&] { list.Item(3); }), vb::err::SubscriptOutOfRange);
}

TEST(ItemList, AppendsAnotherListAndEnumeratesInOrder)
{
    ItemList list;
    list.Add(1);
    ItemList other;
    other.Add(2);
    other.Add(3);
    list.Append(other);
    // Appending a list to itself adds its three items once, giving six, rather than growing
    // without end.
    list.Append(list);

    QList<int> seen;
    for (const vb::Variant& item : list)
        seen << item.toInt();
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 1, 2, 3}));
    // The appended list is not changed.
    EXPECT_EQ(other.Count(), 2);
}
