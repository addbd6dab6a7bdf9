// Shared property groups: asking again for a group or a property hands out the existing
// one with its modes and value; a Standard group ends with its last reference, a Process
// group lives on; modes outside the defined two are refused.
#include "suite/SharedPropertyManager.h"
#include "support/ErrorNumber.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using suite::SharedPropertyGroupManager;

namespace {

struct Created
{
    std::shared_ptr<suite::ISharedPropertyGroup> group;
    qint32 isolation;
    qint32 release;
    bool exists;
};

Created CreateGroup(const QString& name, qint32 isolation, qint32 release)
{
    Created c{nullptr, isolation, release, true};
    c.group = SharedPropertyGroupManager().CreatePropertyGroup(name, c.isolation, c.release, c.exists);
    return c;
}

} // namespace

TEST(SharedPropertyManager, AGroupAndItsPropertiesAreReusedByName)
{
    const Created first = CreateGroup(u"Info"_s, suite::spm::LockSetGet, suite::spm::Process);
    EXPECT_FALSE(first.exists);
    bool exists = true;
    first.group->CreateProperty(u"UserName"_s, exists)->setValue(u"Administrator"_s);
    EXPECT_FALSE(exists);

    // A second caller asking with other modes gets the group as it was created.
    const Created second = CreateGroup(u"INFO"_s, suite::spm::LockMethod, suite::spm::Standard);
    EXPECT_TRUE(second.exists);
    EXPECT_EQ(second.isolation, suite::spm::LockSetGet);
    EXPECT_EQ(second.release, suite::spm::Process);
    const auto property = second.group->CreateProperty(u"username"_s, exists);
    EXPECT_TRUE(exists);
    EXPECT_EQ(property->Value().toString(), u"Administrator"_s);

    bool created = true;
    EXPECT_FALSE(second.group->CreateProperty(u"PropsString"_s, created)->Value().isValid());
    EXPECT_FALSE(created);
}

TEST(SharedPropertyManager, ReleaseModeDecidesHowLongAGroupLives)
{
    {
        const Created kept = CreateGroup(u"Kept"_s, suite::spm::LockSetGet, suite::spm::Process);
        const Created passing = CreateGroup(u"Passing"_s, suite::spm::LockSetGet, suite::spm::Standard);
        bool exists = false;
        auto property = passing.group->CreateProperty(u"Value"_s, exists);
        property->setValue(1);
        // A property still held keeps its Standard group alive.
        const Created again = CreateGroup(u"Passing"_s, suite::spm::LockSetGet, suite::spm::Standard);
        EXPECT_TRUE(again.exists);
    }
    EXPECT_TRUE(CreateGroup(u"Kept"_s, suite::spm::LockSetGet, suite::spm::Process).exists);
    EXPECT_FALSE(CreateGroup(u"Passing"_s, suite::spm::LockSetGet, suite::spm::Standard).exists);
}

TEST(SharedPropertyManager, RefusesUnknownModes)
{
    const std::pair<qint32, qint32> cases[] = {{2, 0}, {0, 2}, {-1, 1}};
    for (const auto& [isolation, release] : cases) {
        EXPECT_EQ(testing_support::ErrorNumberOf([&] { CreateGroup(u"Bad"_s, isolation, release); }), vb::err::InvalidCall)
            << isolation << " " << release;
    }
}
