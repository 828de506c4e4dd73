#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QThread;

namespace mirelto {

// A named worker thread that runs posted work one item at a time, in order.
// The thread is started by the first post.
class SerialQueue {
public:
    // `stopWaitMs`: how long the destructor waits for the running item; a
    // call that never returns (a hung D-Bus peer) must not hold the process
    // at exit, so the thread is then left behind.
    explicit SerialQueue(const QString& name, unsigned long stopWaitMs = 3000);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work);
    // Blocks until everything posted so far has run. Not for the queue's own
    // thread.
    void waitIdle();

private:
    void loop();

    QString name_;
    // Guarded by the mutex.
    QThread* thread_ = nullptr;
    unsigned long stopWaitMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
};

} // namespace mirelto
