/*
 * Turns timers into awaitables and keeps spawned coroutines alive. A sleep's timer is bound to the
 * Callback's context object, and an Alarm keeps the same delivery function so that it can end the
 * wait early. spawn() wraps a task in a Root coroutine, records its frame address in roots_ and
 * resumes it from the event loop. The frame leaves the set when it ends, or the scope's destructor
 * destroys it.
 */
#include "platform/Task.h"

#include <QTimer>

namespace mirelto {

Callback<bool> sleepFor(std::chrono::milliseconds delay)
{
    return Callback<bool>([delay](QObject* context, Callback<bool>::Deliver deliver) {
        QTimer::singleShot(delay, context, [deliver = std::move(deliver)] { deliver(true); });
    });
}

Callback<bool> Alarm::sleep(std::chrono::milliseconds delay)
{
    // Each sleep gets its own state, so wake() reaches only the newest one, and does nothing until
    // that sleep is awaited and has a context.
    auto sleeper = std::make_shared<Sleeper>();
    sleeper_ = sleeper;
    return Callback<bool>([delay, sleeper](QObject* context, Callback<bool>::Deliver deliver) {
        sleeper->context = context;
        sleeper->deliver = deliver;
        QTimer::singleShot(delay, context, [sleeper, deliver = std::move(deliver)] {
            sleeper->woken = true;
            deliver(false);
        });
    });
}

void Alarm::wake()
{
    const std::shared_ptr<Sleeper> sleeper = sleeper_;
    if (!sleeper || !sleeper->context || sleeper->woken)
        return;
    sleeper->woken = true;
    // Queued, so the sleeper never resumes inside wake()'s caller; if the timer delivers first,
    // the Callback ignores this second result.
    QMetaObject::invokeMethod(
        sleeper->context.data(), [deliver = sleeper->deliver] { deliver(true); }, Qt::QueuedConnection);
}

bool Alarm::sleeping() const
{
    return sleeper_ && sleeper_->context && !sleeper_->woken;
}

// The outermost coroutine of a spawned task: it awaits the task, reports how
// it ended and takes itself out of its scope.
struct TaskScope::Root {
    struct promise_type {
        TaskScope* scope = nullptr;

        Root get_return_object() noexcept { return Root{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept
        {
            struct Final {
                bool await_ready() noexcept { return false; }
                void await_suspend(std::coroutine_handle<promise_type> done) noexcept
                {
                    // The scope pointer lives in the frame, so the erase comes before the destroy,
                    // and nothing may touch the frame afterwards.
                    done.promise().scope->roots_.erase(done.address());
                    done.destroy();
                }
                void await_resume() noexcept {}
            };
            return Final{};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

namespace {

TaskScope::Root runRoot(Task<void> task, std::function<void(std::exception_ptr)> done)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The task still counts in running() here, and an exception thrown by the callback ends the
    // process.
    if (done)
        done(error);
}

} // namespace

TaskScope::TaskScope() : anchor_(std::make_unique<QObject>()) {}

TaskScope::~TaskScope()
{
    // Stops the queued starts first, then abandons what is suspended.
    anchor_.reset();
    // Moved out first, so destructors run by destroy() see an empty set. Each root frame owns its
    // task, so nested frames go with it.
    const auto roots = std::move(roots_);
    roots_.clear();
    for (void* address : roots)
        std::coroutine_handle<Root::promise_type>::from_address(address).destroy();
}

void TaskScope::spawn(Task<void> task, std::function<void(std::exception_ptr)> done)
{
    Root root = runRoot(std::move(task), std::move(done));
    // The root suspends at birth, so its scope is set before final_suspend() needs it.
    root.handle.promise().scope = this;
    roots_.insert(root.handle.address());
    void* address = root.handle.address();
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this, address] {
            if (roots_.contains(address))
                std::coroutine_handle<Root::promise_type>::from_address(address).resume();
        },
        Qt::QueuedConnection);
}

} // namespace mirelto
