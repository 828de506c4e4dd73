#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace mirelto;

namespace {

// A queue starts its thread with its first work: one that is never used, or
// is waited on before anything was posted, must neither hang nor lose what
// comes later; work posted from several threads runs one item at a time, in
// each poster's order, on the queue's own named thread.
TEST(SerialQueue, RunsWorkInOrderOnItsThreadFromTheFirstPostOn)
{
    { SerialQueue unused(QStringLiteral("test.unused")); }

    SerialQueue queue(QStringLiteral("test.queue"));
    queue.waitIdle();

    constexpr int posters = 4;
    constexpr int perPoster = 500;
    std::mutex mutex;
    std::vector<std::vector<int>> seen(posters);
    std::set<QThread*> threads;
    std::set<QString> names;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threadsPosting;
    for (int p = 0; p < posters; ++p) {
        threadsPosting.emplace_back([&, p] {
            for (int i = 0; i < perPoster; ++i) {
                queue.post([&, p, i] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    {
                        std::lock_guard guard(mutex);
                        seen[size_t(p)].push_back(i);
                        threads.insert(QThread::currentThread());
                        names.insert(QThread::currentThread()->objectName());
                    }
                    running.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread& t : threadsPosting)
        t.join();
    queue.waitIdle();

    EXPECT_FALSE(overlapped.load());
    for (int p = 0; p < posters; ++p) {
        ASSERT_EQ(seen[size_t(p)].size(), size_t(perPoster));
        for (int i = 0; i < perPoster; ++i)
            ASSERT_EQ(seen[size_t(p)][size_t(i)], i);
    }
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
    EXPECT_EQ(names, std::set<QString>{QStringLiteral("test.queue")});
}

} // namespace
