// Two threads on one shared state at once, as a worker thread of the carry and the window's
// thread meet: the tests of what both may use show no fault, and in the ThreadSanitizer
// build no race.
#pragma once

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

namespace testing_support {

// Runs the work on this thread while another thread repeats its own, both released together;
// the other keeps repeating until the work has ended, so the two overlap however the
// machine schedules them.
inline void RunWhileAnotherThreadRepeats(const std::function<void()>& repeated, const std::function<void()>& work)
{
    std::latch start(2);
    std::atomic<bool> done = false;
    std::thread other([&] {
        start.arrive_and_wait();
        do
            repeated();
        while (!done);
    });
    start.arrive_and_wait();
    work();
    done = true;
    other.join();
}

} // namespace testing_support
