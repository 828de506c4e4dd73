/*
 * Hands posted jobs to one worker thread: post() appends under the mutex and signals wake_, loop()
 * runs each job unlocked and signals idle_ when none is left.
 */
#include "platform/SerialQueue.h"

#include <QThread>

namespace mirelto {

SerialQueue::SerialQueue(const QString& name, unsigned long stopWaitMs) : name_(name), stopWaitMs_(stopWaitMs) {}

SerialQueue::~SerialQueue()
{
    QThread* thread = nullptr;
    {
        std::lock_guard guard(mutex_);
        stop_ = true;
        thread = thread_;
    }
    if (!thread)
        return;
    wake_.notify_all();
    // The thread object is deleted only once it has finished; deleting a running QThread aborts
    // the process.
    if (thread->wait(stopWaitMs_))
        delete thread;
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(work));
        // The thread starts with the first work, so a queue never used costs none.
        if (!thread_ && !stop_) {
            thread_ = QThread::create([this] { loop(); });
            thread_->setObjectName(name_);
            thread_->start();
        }
    }
    wake_.notify_one();
}

void SerialQueue::waitIdle()
{
    std::unique_lock guard(mutex_);
    idle_.wait(guard, [this] { return jobs_.empty() && !busy_; });
}

void SerialQueue::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(mutex_);
            // Cleared only after the finished job and its captures are destroyed, so waitIdle()
            // covers those too.
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
            wake_.wait(guard, [this] { return stop_ || !jobs_.empty(); });
            // Jobs still queued at stop are run first; the thread ends once none is left.
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        job();
    }
}

} // namespace mirelto
