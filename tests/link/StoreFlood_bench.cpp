// The real link server and capture store in one process with their event
// loop, flooded by apps on loopback: each app sends its messages (half "log",
// a quarter "net.start", a quarter "net.end" with a 400-byte JSON body) as
// fast as the link takes them, then a "state.patch" for a store it never sent,
// and is done when the "state.refresh" answer comes back, which the store
// writes only after it has taken in everything the app sent before.
//
// Reports messages per second from the first send to the last answer, the
// process's peak RSS during the run and the longest main-loop turn (the
// longest gap between two ticks of a 1 ms timer on the main thread, which is
// how long a window could not have repainted), both in wall-clock time and
// in the main thread's own CPU time, which a loaded machine does not stretch.
//
//   bench_link --benchmark_filter=BM_StoreFlood/8/25000

#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace mirelto;

namespace {

using test::RawLinkApp;

const std::string& body()
{
    static const std::string b = [] {
        std::string s = "{\\\"items\\\":[";
        for (int i = 0; i < 8; ++i) {
            char item[96];
            snprintf(item, sizeof item, "%s{\\\"id\\\":%d,\\\"name\\\":\\\"item %d\\\",\\\"price\\\":%g}", i ? "," : "",
                     i, i, i * 1.5);
            s += item;
        }
        return s + "]}";
    }();
    return b;
}

// Message i of app k, as the kits write them.
std::string payload(int k, int i, long long now)
{
    char buf[1024];
    switch (i % 4) {
    case 0:
    case 1:
        snprintf(buf, sizeof buf, R"({"t":"log","level":"info","msg":"request %d of app %d done","ts":%lld})", i, k,
                 now + i);
        break;
    case 2:
        snprintf(buf, sizeof buf,
                 R"({"t":"net.start","id":"%d-%d","method":"GET","url":"https://api.example.test/items?page=%d","ts":%lld,"headers":{"Accept":"application/json"}})",
                 k, i, i, now + i);
        break;
    default:
        snprintf(buf, sizeof buf,
                 R"({"t":"net.end","id":"%d-%d","status":200,"ms":12,"headers":{"Content-Type":"application/json"},"body":"%s","ts":%lld})",
                 k, i - 1, body().c_str(), now + i);
        break;
    }
    return buf;
}

// Sends app k's messages in 64 KiB writes, then the closing patch, and waits
// for its answer.
bool flood(RawLinkApp& app, int k, int count)
{
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string chunk;
    chunk.reserve(80 * 1024);
    for (int i = 0; i < count; ++i) {
        chunk += RawLinkApp::frame(payload(k, i, now));
        if (chunk.size() >= 64 * 1024) {
            if (!app.sendAll(chunk))
                return false;
            chunk.clear();
        }
    }
    chunk += RawLinkApp::frame("{\"t\":\"state.patch\",\"name\":\"flood-end-" + std::to_string(k) + "\",\"ops\":[]}");
    return app.sendAll(chunk) && app.readUntil("state.refresh", 600000);
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double peakRssMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_StoreFlood(benchmark::State& state)
{
    const int apps = int(state.range(0));
    const int perApp = int(state.range(1));
    double rate = 0;
    double peak = 0;
    double longestTurnMs = 0;
    double longestTurnCpuMs = 0;
    for (auto _ : state) {
        resetPeakRss();
        std::unique_ptr<AppStore> owned = composeStore(test::freePort());
        AppStore& store = *owned;
        store.start();
        {
            QEventLoop wait;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                if (store.serverOK())
                    wait.quit();
            });
            poll.start(5);
            wait.exec();
        }
        std::vector<std::unique_ptr<RawLinkApp>> links(static_cast<size_t>(apps));
        std::vector<std::thread> connecting;
        for (int k = 0; k < apps; ++k) {
            connecting.emplace_back([&, k] {
                auto app = std::make_unique<RawLinkApp>(store.port());
                if (app->ok() && app->hello("Flood" + std::to_string(k)))
                    links[size_t(k)] = std::move(app);
            });
        }
        // Registration needs the store's event loop: run it until every app has its rules.
        {
            QEventLoop wait;
            QTimer poll;
            QElapsedTimer limit;
            limit.start();
            QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
                int registered = 0;
                for (const Device& d : store.devices())
                    registered += d.connected ? 1 : 0;
                if (registered == apps || limit.elapsed() > 20000)
                    wait.quit();
            });
            poll.start(5);
            wait.exec();
        }
        for (auto& t : connecting)
            t.join();
        bool all = true;
        for (const auto& app : links)
            all = all && app;
        if (!all) {
            state.SkipWithError("not every app registered");
            return;
        }

        QEventLoop loop;
        std::atomic<int> finished{0};
        std::atomic<int> failed{0};
        qint64 lastTick = 0;
        qint64 longestGapNs = 0;
        qint64 lastCpu = threadCpuNs();
        qint64 longestCpuNs = 0;
        QElapsedTimer clock;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGapNs = std::max(longestGapNs, now - lastTick);
            lastTick = now;
            const qint64 cpu = threadCpuNs();
            longestCpuNs = std::max(longestCpuNs, cpu - lastCpu);
            lastCpu = cpu;
            if (finished.load() == apps)
                loop.quit();
        });
        clock.start();
        probe.start(1);
        std::vector<std::thread> threads;
        for (int k = 0; k < apps; ++k) {
            threads.emplace_back([&, k] {
                if (!flood(*links[size_t(k)], k, perApp))
                    ++failed;
                ++finished;
            });
        }
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        probe.stop();
        for (auto& t : threads)
            t.join();
        links.clear();
        if (failed.load() > 0) {
            state.SkipWithError("an app's link ended before its answer");
            return;
        }
        rate = double(apps) * perApp / seconds;
        peak = peakRssMB();
        longestTurnMs = double(longestGapNs) / 1e6;
        longestTurnCpuMs = double(longestCpuNs) / 1e6;
        std::printf("store flood: apps=%d msgs=%lld seconds=%.3f rate=%.0f/s peak_rss=%.0f MB longest_turn=%.1f ms "
                    "(cpu %.1f ms)\n",
                    apps, (long long)apps * perApp, seconds, rate, peak, longestTurnMs, longestTurnCpuMs);
        std::fflush(stdout);
    }
    state.counters["msgs_per_s"] = rate;
    state.counters["peak_rss_MB"] = peak;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpuMs;
}
BENCHMARK(BM_StoreFlood)->Args({8, 5000})->Args({8, 25000})->Args({8, 250000})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
