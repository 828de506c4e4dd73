/*
 * Moves painting to a pool thread while a semaphore holds the caller.
 */
#include "platform/PaintInPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace mirelto {

void paintInPool(const std::function<void()>& paint)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    // tryStart() refuses rather than queues, so the caller never waits behind other jobs.
    if (!pool->tryStart([&] {
            paint();
            done.release();
        })) {
        paint();
        return;
    }
    done.acquire();
}

} // namespace mirelto
