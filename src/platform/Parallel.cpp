/*
 * Spreads numbered parts over a pool kept for the life of the process, then waits on one future
 * for each part handed to it.
 */
#include "platform/Parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace mirelto::Parallel {

int width()
{
    // hardware_concurrency() may return 0 when the count is unknown; that becomes 1.
    return std::clamp(int(std::thread::hardware_concurrency()), 1, most);
}

void run(int parts, const std::function<void(int)>& part)
{
    // Its threads live on, keeping their memory.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(most);
        return p;
    }();
    std::vector<std::future<void>> running;
    for (int i = 1; i < parts; ++i) {
        // std::function needs a copyable callable and packaged_task is move-only, hence the shared
        // pointer.
        auto task = std::make_shared<std::packaged_task<void()>>([&part, i] { part(i); });
        running.push_back(task->get_future());
        pool->start([task] { (*task)(); });
    }
    if (parts > 0)
        part(0);
    for (std::future<void>& f : running)
        f.get();
}

} // namespace mirelto::Parallel
