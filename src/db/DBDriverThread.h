#pragma once

#include "db/DBDriver.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace mirelto {

// The thread of one driver: whole operations run there one at a time, in
// the order they were asked for, so a tree load asked for during a run waits
// its turn. Completions are queued to the UI thread and dropped when their
// receiver is gone. Nothing here ever waits for the thread on the UI thread.
class DBDriverThread {
public:
    // `makeDriver` runs on the thread before the first operation (it may read
    // the keyring there).
    explicit DBDriverThread(std::function<std::unique_ptr<DBDriver>()> makeDriver);
    // Same as end().
    ~DBDriverThread();

    DBDriverThread(const DBDriverThread&) = delete;
    DBDriverThread& operator=(const DBDriverThread&) = delete;

    template <typename R>
    void run(QObject* receiver, std::function<R(DBDriver&)> work, std::function<void(R)> done)
    {
        QPointer<QObject> guard(receiver);
        post([guard, work = std::move(work), done = std::move(done)](DBDriver& driver) mutable {
            auto result = std::make_shared<R>(work(driver));
            deliver([guard, result, done = std::move(done)]() mutable {
                if (guard)
                    done(std::move(*result));
            });
        });
    }

    // Out of band: wakes whatever the driver is blocked on.
    void cancel();
    // Cancels, then queues close(); the thread ends after it by itself.
    // Later operations are dropped.
    void end();

    // Driver threads still running in this process.
    static int running();

private:
    struct State;
    void post(std::function<void(DBDriver&)> operation);
    static void deliver(std::function<void()> onMain);

    std::shared_ptr<State> state_;
};

} // namespace mirelto
