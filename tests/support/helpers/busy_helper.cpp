// A process that keeps four threads busy until it is killed: the stand-in for
// an app whose CPU, memory and threads are measured from outside.

#include <atomic>
#include <thread>
#include <vector>

int main()
{
    std::atomic<unsigned long> sink {0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&sink] {
            for (;;)
                sink.fetch_add(1, std::memory_order_relaxed);
        });
    for (std::thread& t : threads)
        t.join();
}
