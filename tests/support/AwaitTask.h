#pragma once

#include "platform/Task.h"

#include <QTest>

#include <exception>
#include <optional>

namespace mirelto::test {

// How a task ended: its value, or its exception; neither when it did not
// end in time.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool ended = false;

    // The exception as its type, when it is one.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <>
struct Outcome<void> : Outcome<bool> {};

namespace detail {
template <typename T>
Task<void> into(Task<T> task, Outcome<T>& outcome)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        outcome.value = true;
    } else {
        outcome.value.emplace(co_await std::move(task));
    }
}
} // namespace detail

// Runs a task to its end while the event loop turns, at most `timeoutMs`.
template <typename T>
Outcome<T> awaitTask(Task<T> task, int timeoutMs = 30000)
{
    Outcome<T> outcome;
    TaskScope scope;
    scope.spawn(detail::into(std::move(task), outcome), [&](std::exception_ptr error) {
        outcome.error = error;
        outcome.ended = true;
    });
    // A task that does not end in time leaves `ended` false for the caller to check.
    (void)QTest::qWaitFor([&] { return outcome.ended; }, timeoutMs);
    return outcome;
}

} // namespace mirelto::test
