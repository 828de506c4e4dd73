#pragma once

#include "platform/Task.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace mirelto {

namespace detail {
template <typename T>
struct BackgroundOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};
} // namespace detail

// Runs `work` on the global thread pool and resumes the awaiting coroutine on
// the main thread with its value, or rethrows what it threw. For pure work
// on copies: `work` must not touch objects of the main thread.
template <typename T>
Task<T> inBackground(std::function<T()> work)
{
    using Outcome = detail::BackgroundOutcome<T>;
    Callback<Outcome> waiting([work = std::move(work)](QObject* context, typename Callback<Outcome>::Deliver deliver) mutable {
        QPointer<QObject> guard(context);
        // The work moves to the pool whole: what it holds (megabytes, a large
        // item) is neither copied nor freed on this thread.
        QThreadPool::globalInstance()->start([work = std::move(work), guard, deliver = std::move(deliver)]() mutable {
            auto outcome = std::make_shared<Outcome>();
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, outcome, deliver = std::move(deliver)] {
                    if (guard)
                        deliver(std::move(*outcome));
                },
                Qt::QueuedConnection);
        });
    });
    Outcome outcome = co_await waiting;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

} // namespace mirelto
