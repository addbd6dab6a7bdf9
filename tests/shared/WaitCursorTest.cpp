// The hour-glass: nested guards show it from the first request to the last release, and
// an unmatched end only moves the counter.
#include "shared/Publics.h"
#include "shared/WaitCursor.h"
#include "vb/Interaction.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(WaitCursor, NestedGuardsShowTheHourglassFromFirstToLast)
{
    ASSERT_EQ(vb::MousePointer(), vb::pointer::Default);
    {
        WaitCursor outer;
        EXPECT_EQ(vb::MousePointer(), vb::pointer::Hourglass);
        {
            WaitCursor inner;
            inner.setWaitMessage(u"listing servers"_s);
        }
        EXPECT_EQ(vb::MousePointer(), vb::pointer::Hourglass);
    }
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);

    // A release when an error leaves the holder ends its request too.
    try {
        WaitCursor guard;
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
}

TEST(WaitCursor, AnEndWithoutBeginLeavesTheNextBeginWithoutHourglass)
{
    Publics::EndWaitCursor();   // -1: nothing raised
    Publics::BeginWaitCursor(); // 0
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
    Publics::BeginWaitCursor(); // 1
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Hourglass);
    Publics::EndWaitCursor(); // 0
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
}
