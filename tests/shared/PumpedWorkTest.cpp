// Long work on a worker thread while the caller's event loop turns.
#include "shared/PumpedWork.h"

#include "vb/Error.h"

#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;
using PumpedWork::RunWhilePumping;

TEST(RunWhilePumping, KeepsTheEventLoopTurningAndGivesBackTheWorksValueOrError)
{
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
    timer.start(5);
    const int value = RunWhilePumping([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_GE(turns, 5); // the timer kept firing while the work ran

    EXPECT_THROW(RunWhilePumping([] { vb::Raise(3021, u"work"_s); }), vb::Error);
}
