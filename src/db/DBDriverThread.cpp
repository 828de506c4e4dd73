#include "db/DBDriverThread.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace mirelto {

namespace {
std::atomic<int> liveThreads{0};
}

struct DBDriverThread::State {
    std::function<std::unique_ptr<DBDriver>()> makeDriver;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(DBDriver&)>> queue;
    bool ending = false;

    // Guards the driver against cancel() while it is made or dropped.
    std::mutex driverMutex;
    std::unique_ptr<DBDriver> driver;

    void loop()
    {
        for (;;) {
            std::function<void(DBDriver&)> operation;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return ending || !queue.empty(); });
                if (queue.empty())
                    break;
                operation = std::move(queue.front());
                queue.pop_front();
            }
            DBDriver* d = nullptr;
            {
                std::lock_guard lock(driverMutex);
                d = driver.get();
            }
            // An empty operation is the last one: close what was opened.
            if (!operation) {
                if (d)
                    d->close();
                break;
            }
            if (!d) {
                std::unique_ptr<DBDriver> made = makeDriver();
                std::lock_guard lock(driverMutex);
                driver = std::move(made);
                d = driver.get();
                // An end asked for while the driver was being made.
                std::lock_guard ended(mutex);
                if (d && ending)
                    d->cancel();
            }
            if (d)
                operation(*d);
        }
        std::unique_ptr<DBDriver> gone;
        {
            std::lock_guard lock(driverMutex);
            gone = std::move(driver);
        }
    }
};

DBDriverThread::DBDriverThread(std::function<std::unique_ptr<DBDriver>()> makeDriver)
    : state_(std::make_shared<State>())
{
    state_->makeDriver = std::move(makeDriver);
    ++liveThreads;
    // The thread holds the state itself, so it can finish after this object
    // is gone without anyone waiting for it.
    std::thread([state = state_] {
        state->loop();
        --liveThreads;
    }).detach();
}

DBDriverThread::~DBDriverThread()
{
    end();
}

void DBDriverThread::post(std::function<void(DBDriver&)> operation)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->ending)
            return;
        state_->queue.push_back(std::move(operation));
    }
    state_->wake.notify_one();
}

void DBDriverThread::cancel()
{
    std::lock_guard lock(state_->driverMutex);
    if (state_->driver)
        state_->driver->cancel();
}

void DBDriverThread::end()
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->ending)
            return;
        // What waits behind the blocked operation is not wanted any more.
        state_->queue.clear();
        state_->queue.push_back({});
        state_->ending = true;
    }
    cancel();
    state_->wake.notify_one();
}

int DBDriverThread::running()
{
    return liveThreads.load();
}

void DBDriverThread::deliver(std::function<void()> onMain)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(onMain), Qt::QueuedConnection);
}

} // namespace mirelto
