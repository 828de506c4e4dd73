#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace mirelto {

// Asynchronous work on the main thread, written as C++20 coroutines. A Task
// starts when it is awaited (or spawned) and resumes its awaiter when it ends,
// passing on its value or its exception. Every awaitable of this header
// resumes on the thread that suspended, through that thread's event loop, so
// a coroutine never runs on a worker thread and needs no locks.
//
// Coroutines that are member functions capture `this`: keep them in a
// TaskScope owned by that object, so that they are destroyed with it rather
// than resumed after it is gone.
//
// GCC 12 destroys a lambda with captures that is written inside a co_await
// expression twice. Build such an awaitable into a named variable first:
//     auto reading = KeychainStore::async<R>([items] { ... });
//     R result = co_await reading;
template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    // The awaiter is running the task's first stretch right now; set when it
    // ends there, without having suspended.
    bool runningInline = false;
    bool endedInline = false;

    // Back to the awaiter: to the call that started the task when it ended
    // without suspending (so a loop of such awaits does not grow the stack,
    // which symmetric transfer alone does not promise in unoptimised builds),
    // else straight into the awaiting coroutine.
    struct Final {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> done) noexcept
        {
            TaskPromiseBase& promise = done.promise();
            if (promise.runningInline) {
                promise.endedInline = true;
                return std::noop_coroutine();
            }
            return promise.continuation ? promise.continuation : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U>
    void return_value(U&& result)
    {
        value.emplace(std::forward<U>(result));
    }
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take()
    {
        if (error)
            std::rethrow_exception(error);
    }
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Destroying a task that has not finished abandons it: its frame, and
    // with it every awaitable it is suspended on, is destroyed unresumed.
    ~Task()
    {
        if (handle_)
            handle_.destroy();
    }

    bool valid() const { return bool(handle_); }

    auto operator co_await() && noexcept
    {
        struct Awaiter {
            Handle handle;
            bool await_ready() const noexcept { return !handle || handle.done(); }
            bool await_suspend(std::coroutine_handle<> awaiting)
            {
                promise_type& promise = handle.promise();
                promise.continuation = awaiting;
                promise.runningInline = true;
                handle.resume();
                promise.runningInline = false;
                return !promise.endedInline;
            }
            T await_resume() { return handle.promise().take(); }
        };
        return Awaiter{handle_};
    }

private:
    Handle handle_;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept
{
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept
{
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// Awaits an API that reports through a callback. `start` is given a context
// object and the function to call with the result; it must not call that
// function after the context is gone (Qt's own APIs drop deliveries to a
// destroyed context). The context lives as long as the wait, so abandoning
// the awaiting coroutine cancels what the context guards.
template <typename T>
class Callback {
public:
    using Deliver = std::function<void(T)>;
    using Start = std::function<void(QObject* context, Deliver deliver)>;

    explicit Callback(Start start) : start_(std::move(start)), state_(std::make_shared<State>()) {}
    Callback(Callback&&) noexcept = default;
    Callback(const Callback&) = delete;
    // An abandoned wait deletes its context, which cancels the delivery; one
    // that ends inside the delivery keeps the context until that returns.
    ~Callback() = default;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        state_->context = std::make_unique<QObject>();
        state_->suspending = true;
        std::weak_ptr<State> weak = state_;
        start_(state_->context.get(), [weak](T value) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state || state->result)
                return;
            state->result.emplace(std::move(value));
            if (state->suspending || !state->waiting)
                return;
            std::exchange(state->waiting, {}).resume();
        });
        state_->suspending = false;
        if (state_->result)
            return false;
        state_->waiting = awaiting;
        return true;
    }
    T await_resume() { return std::move(*state_->result); }

private:
    struct State {
        std::unique_ptr<QObject> context;
        std::optional<T> result;
        std::coroutine_handle<> waiting;
        bool suspending = false;
    };
    Start start_;
    std::shared_ptr<State> state_;
};

// Resumes after `delay`, through a timer of the current thread.
Callback<bool> sleepFor(std::chrono::milliseconds delay);

// A sleep that the owner can end early, for waits that poll: the poll after
// an event runs on the next turn rather than at the next tick. One sleeper at
// a time; many wakes within one turn resume it once.
class Alarm {
public:
    Alarm() = default;
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;

    // Resumes after `delay` with false, or earlier with true when woken.
    Callback<bool> sleep(std::chrono::milliseconds delay);
    // Ends the current sleep on a later turn of the event loop; nothing when
    // no one sleeps.
    void wake();
    bool sleeping() const;

private:
    struct Sleeper {
        QPointer<QObject> context;
        Callback<bool>::Deliver deliver;
        // Woken or timed out: the sleep is over or about to be.
        bool woken = false;
    };
    std::shared_ptr<Sleeper> sleeper_;
};

// Keeps the coroutines started for one owner and destroys the unfinished ones
// with it. Make it the owner's last member, so that it goes before anything a
// suspended coroutine refers to.
class TaskScope {
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts the task on a later turn of this thread's event loop and returns
    // at once. `done` runs when it ends, with its exception or none; it does
    // not run for a task abandoned by the scope's end.
    void spawn(Task<void> task, std::function<void(std::exception_ptr)> done = {});

    // Tasks spawned and not yet ended.
    size_t running() const { return roots_.size(); }

    struct Root;

private:
    friend struct Root;
    std::unique_ptr<QObject> anchor_;
    std::unordered_set<void*> roots_;
};

} // namespace mirelto
