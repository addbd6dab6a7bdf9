// Long database work (a repair's statement, a carry-forward's step) runs on a worker thread
// while the user-interface thread keeps turning its event loop, so that the windows repaint,
// animate and answer assistive tools instead of freezing until the work ends. The caller
// still waits for the result, as a synchronous call does: the work's value or error comes
// back to it.
//
// Only the worker touches what the work uses until it has ended, and no input is taken
// meanwhile, so nothing of the waiting window runs in between. Work that shows a window
// (a message box, the wait cursor) stays on the caller's thread.
#pragma once

#include "vb/Interaction.h"

#include <QEventLoop>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

namespace PumpedWork {

template <class Work>
auto RunWhilePumping(Work work) -> std::invoke_result_t<Work>
{
    using Result = std::invoke_result_t<Work>;
    QEventLoop loop;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result{};
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                result = work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Painting, timers and progress reported by the work go on; input waits until the work
    // has ended, also in a DoEvents of a progress handler.
    const vb::InputHeld noInput;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

} // namespace PumpedWork
