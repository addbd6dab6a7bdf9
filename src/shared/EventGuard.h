// The one boundary between a form's handlers and Qt. An error that leaves a Qt event handler
// or a slot ends the process, while a VB form's error went to its handler's error trap: so
// every form reaches its handlers through these wrappers, which show an error that escapes
// a handler in the standard warning box (its description, exclamation icon, translated
// title) and give control back to Qt.
#pragma once

#include "shared/QueueHandOff.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace Publics {

// Shows the error being handled (inside a catch block) in the standard warning box. Never
// raises: a box that cannot be shown is dropped.
void ShowEscapedError() noexcept;

// Runs a handler; an error it raises is shown and the handler's result is the fallback.
template <class Body, class Result = std::invoke_result_t<Body&>>
Result Guarded(Body&& handler, Result fallback = Result()) noexcept
    requires(!std::is_void_v<Result>)
{
    try {
        return handler();
    } catch (...) {
        ShowEscapedError();
        return fallback;
    }
}

template <class Body>
void Guarded(Body&& handler) noexcept
    requires std::is_void_v<std::invoke_result_t<Body&>>
{
    try {
        handler();
    } catch (...) {
        ShowEscapedError();
    }
}

// A slot for connect() that runs the form's member through Guarded; the signal's leading
// arguments are handed on as the member takes them, also when another thread emitted them.
template <class Form, class... Args>
auto Handler(Form* form, void (Form::*member)(Args...))
{
    return [form, member](Args... args) {
        QueueHandOff::Delivered();
        Guarded([&] { (form->*member)(std::forward<Args>(args)...); });
    };
}

// A slot for connect() that runs a lambda (with the signal's arguments it takes) through Guarded.
template <class Slot>
auto Handler(Slot slot)
{
    return [slot = std::move(slot)]<class... Args>(Args&&... args)
               requires std::is_invocable_v<const Slot&, Args...>
    {
        QueueHandOff::Delivered();
        Guarded([&] { slot(std::forward<Args>(args)...); });
    };
}

} // namespace Publics
