#pragma once
// Handlers are connected through guard(): an error that escapes a handler goes to the
// default error box and the event loop goes on, instead of unwinding through Qt.
#include <exception>
#include <utility>

namespace platform {

// Shows the error the caller is handling (inside a catch block) in the default error box.
void showCurrentException(std::exception_ptr error);

template <class F>
auto guard(F f)
{
    return [f = std::move(f)](auto&&...) {
        try {
            f();
        } catch (...) {
            showCurrentException(std::current_exception());
        }
    };
}

// Runs f and drops every error it raises.
template <class F>
void swallow(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

} // namespace platform
