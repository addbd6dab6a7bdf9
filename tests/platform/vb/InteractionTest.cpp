// DoEvents, the screen's mouse pointer and VB's Err object, one for each thread.
#include "vb/vb.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

TEST(DoEvents, RunsWhatWaitsInTheEventQueue)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    vb::DoEvents();
    EXPECT_TRUE(ran);
}

TEST(MousePointer, TheHourglassCoversTheApplicationUntilSetBack)
{
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
    vb::SetMousePointer(vb::pointer::Hourglass);
    vb::SetMousePointer(vb::pointer::Hourglass); // a second time changes nothing
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Hourglass);

    vb::SetMousePointer(vb::pointer::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(vb::MousePointer(), vb::pointer::Default);
}

TEST(Err, IsOneObjectForEachThread)
{
    EXPECT_FALSE(vb::Err().pending());
    vb::RunOn(vb::Err(), [] { throw vb::Error(1001, u"getConnection"_s, u"down"_s); });
    EXPECT_EQ(vb::Err().Number(), 1001);
    EXPECT_EQ(vb::Err().error().source(), u"getConnection"_s);
    // A statement that completes leaves the error where it was.
    EXPECT_TRUE(vb::RunOn(vb::Err(), [] {}));
    EXPECT_EQ(vb::Err().Number(), 1001);

    // A worker thread finds none of this thread's error, and what it swallows stays its own.
    qint32 pendingOnWorker = -1;
    std::thread([&] {
        pendingOnWorker = vb::Err().Number();
        vb::RunOn(vb::Err(), [] { vb::Raise(vb::err::Overflow); });
    }).join();
    EXPECT_EQ(pendingOnWorker, 0);
    EXPECT_EQ(vb::Err().Number(), 1001);
    vb::Err().Clear();
    EXPECT_FALSE(vb::Err().pending());
}

TEST(Raise, GivesVbsOwnDescription)
{
    try {
        vb::Raise(vb::err::Overflow, u"CLng"_s);
        FAIL() << "Raise returned";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 6);
        EXPECT_EQ(e.source(), u"CLng"_s);
        EXPECT_EQ(e.description(), u"Overflow"_s);
        EXPECT_STREQ(e.what(), "6 (CLng): Overflow");
    }
}
