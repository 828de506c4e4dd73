#pragma once

#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

// Inline, so every program built from a few of the sources (the fuzzers)
// has it with the source that uses it.
namespace mirelto::Parallel {

// The most threads one piece of work is spread over.
constexpr int most = 8;

// Threads worth spreading work over: the processor's, at most `most`.
inline int width()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, most);
}

// Runs part(0) … part(parts - 1) and returns once all are done: part 0 on
// the calling thread, the others on a pool of their own that runs only such
// parts, which wait on nothing, so a caller on any thread (a pool's
// included) cannot stall for want of threads.
inline void run(int parts, const std::function<void(int)>& part)
{
    // Its threads live on, keeping their memory.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(most);
        return p;
    }();
    std::vector<std::future<void>> running;
    for (int i = 1; i < parts; ++i) {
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
