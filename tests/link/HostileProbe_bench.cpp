// Hostile peers against the real link server and capture store in one
// process with their event loop, each probe a client on loopback, while an
// ordinary app asks the store for an answer every 100 ms. Each probe reports
// what it pushes on (sockets still held, memory kept, the longest main-loop
// turn) and the ordinary app's slowest answer.
//
//   bench_link --benchmark_filter=BM_Probe

#include "app/SidebarModel.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace mirelto;
using test::RawLinkApp;

namespace {

double statusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = field;
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0)
            return std::stod(line.substr(name.size())) / 1024.0;
    }
    return 0;
}

void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// An ordinary app: says hello, then asks every 100 ms and times the answer.
class OrdinaryApp {
public:
    explicit OrdinaryApp(quint16 port) : port_(port) {}

    void start()
    {
        thread_ = std::thread([this] {
            RawLinkApp app(port_);
            if (!app.ok() || !app.hello("Ordinary")) {
                failed_ = true;
                return;
            }
            std::string tail;
            for (int i = 0; !stop_; ++i) {
                const auto sent = std::chrono::steady_clock::now();
                if (!app.sendAll(RawLinkApp::frame(R"({"t":"state.patch","name":"ask)" + std::to_string(i) + R"(","ops":[]})"))
                    || !waitForRefresh(app.fd(), tail)) {
                    failed_ = true;
                    return;
                }
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                slowest_ = std::max(slowest_.load(), ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    double slowestMs() const { return failed_ ? -1 : slowest_.load(); }

private:
    static bool waitForRefresh(int fd, std::string& tail)
    {
        char buf[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 120000) <= 0)
                return false;
            const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r <= 0)
                return false;
            tail.append(buf, size_t(r));
            const size_t at = tail.find("state.refresh");
            if (at != std::string::npos) {
                tail.erase(0, at + 13);
                return true;
            }
            if (tail.size() > 64)
                tail.erase(0, tail.size() - 64);
        }
    }

    quint16 port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<double> slowest_{0};
};

// The store listening, an ordinary app asking, and a main loop that runs
// until the probe's thread ends, timing its longest turn.
struct Harness {
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    SidebarModel sidebar{store};
    std::unique_ptr<OrdinaryApp> ordinary;
    double longestTurnMs = 0;

    Harness()
    {
        store.start();
        runWhile([&] { return !store.serverOK(); });
        ordinary = std::make_unique<OrdinaryApp>(store.port());
    }

    void runWhile(const std::function<bool()>& going)
    {
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        qint64 last = 0;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestTurnMs = std::max(longestTurnMs, double(now - last) / 1e6);
            last = now;
            if (!going())
                loop.quit();
        });
        clock.start();
        tick.start(1);
        loop.exec();
    }

    // Runs `probe` on its own thread with the ordinary app asking meanwhile.
    void run(const std::function<void()>& probe)
    {
        std::atomic<bool> done{false};
        ordinary->start();
        runWhile([] { return false; }, 300);
        longestTurnMs = 0;
        std::thread t([&] {
            probe();
            done = true;
        });
        runWhile([&] { return !done.load(); });
        t.join();
        // The answers after the probe count too: a stall may outlast it.
        runWhile([] { return false; }, 1000);
        ordinary->stop();
        asked = true;
    }

    void runWhile(const std::function<bool()>& going, int forMs)
    {
        QElapsedTimer clock;
        clock.start();
        runWhile([&] { return going() || clock.elapsed() < forMs; });
    }

    void report(benchmark::State& state, const char* what, double value)
    {
        const double slowest = asked ? ordinary->slowestMs() : -1;
        state.counters[what] = value;
        state.counters["app_slowest_ms"] = slowest;
        state.counters["longest_turn_ms"] = longestTurnMs;
        std::printf("probe: %s=%.1f ordinary app slowest=%.1f ms longest turn=%.1f ms\n", what, value, slowest,
                    longestTurnMs);
        std::fflush(stdout);
    }
    bool asked = false;
};

// Sends the frames `make(i)` gives for i < count in 64 KiB writes, then a
// patch, and waits for its answer: the store has taken everything before it.
void sendAllAndWait(RawLinkApp& app, int count, const std::function<std::string(int)>& make)
{
    std::string chunk;
    for (int i = 0; i < count; ++i) {
        chunk += make(i);
        if (chunk.size() > 64 * 1024) {
            if (!app.sendAll(chunk))
                return;
            chunk.clear();
        }
    }
    chunk += RawLinkApp::frame(R"({"t":"state.patch","name":"end","ops":[]})");
    if (app.sendAll(chunk))
        app.readUntil("state.refresh", 600000);
}

bool closedByPeer(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// 20 handshakes sent one byte a second and 200 sockets that never upgrade:
// how many the server still holds after 15 s.
void BM_ProbeIdleSockets(benchmark::State& state)
{
    for (auto _ : state) {
        Harness h;
        int held = 0;
        h.run([&] {
            std::vector<std::unique_ptr<RawLinkApp>> socks;
            for (int i = 0; i < 220; ++i)
                socks.push_back(std::make_unique<RawLinkApp>(h.store.port(), false));
            const std::string head = "GET / HTTP/1.1\r\nHost: x\r\n";
            for (int s = 0; s < 15; ++s) {
                for (int i = 0; i < 20; ++i)
                    socks[size_t(i)]->sendAll(std::string(1, head[size_t(s) % head.size()]));
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            for (const auto& s : socks)
                held += closedByPeer(s->fd()) ? 0 : 1;
        });
        h.report(state, "held_of_220", held);
    }
}
BENCHMARK(BM_ProbeIdleSockets)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A peer that pings and never reads: the memory still held after it closed.
void BM_ProbePinger(benchmark::State& state)
{
    for (auto _ : state) {
        Harness h;
        const double before = statusMB("VmRSS:");
        h.run([&] {
            RawLinkApp p(h.store.port());
            int small = 4096;
            ::setsockopt(p.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            const std::string pings = RawLinkApp::pings(256);
            // At most about 700 MB of pings.
            for (int i = 0; i < 20000 && p.sendAll(pings); ++i) {
            }
        });
        h.runWhile([] { return false; }, 2000);
        h.report(state, "rss_kept_MB", statusMB("VmRSS:") - before);
    }
}
BENCHMARK(BM_ProbePinger)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Requests with 64 KiB bodies: the peak memory.
void BM_ProbeLargeBodies(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state) {
        Harness h;
        resetPeakRss();
        h.run([&] {
            RawLinkApp app(h.store.port());
            if (!app.hello("Bodies"))
                return;
            const std::string body(64 * 1024, 'b');
            sendAllAndWait(app, count, [&](int i) {
                return RawLinkApp::frame(R"({"t":"net.start","id":")" + std::to_string(i)
                                         + R"(","method":"POST","url":"https://a.test/","body":")" + body + "\"}");
            });
        });
        h.report(state, "peak_rss_MB", statusMB("VmHWM:"));
    }
}
BENCHMARK(BM_ProbeLargeBodies)->Arg(8000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// New device keys on one connection, then bursts of lines: the longest
// main-loop turn (the sidebar's work) while the lines come.
void BM_ProbeDeviceKeys(benchmark::State& state)
{
    const int keys = int(state.range(0));
    for (auto _ : state) {
        Harness h;
        RawLinkApp app(h.store.port());
        std::atomic<bool> sent{false};
        std::thread hellos([&] {
            sendAllAndWait(app, keys, [](int i) {
                return RawLinkApp::frame(R"({"t":"hello","app":"Key )" + std::to_string(i) + "\"}");
            });
            sent = true;
        });
        h.runWhile([&] { return !sent.load(); });
        hellos.join();
        const double devices = double(h.store.devices().size());
        h.run([&] {
            for (int burst = 0; burst < 10; ++burst) {
                std::string chunk;
                for (int i = 0; i < 200; ++i)
                    chunk += RawLinkApp::frame(R"({"t":"log","level":"error","msg":"burst"})");
                app.sendAll(chunk);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        state.counters["devices"] = devices;
        h.report(state, "devices_kept", devices);
    }
}
BENCHMARK(BM_ProbeDeviceKeys)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A session file of hellos: how long opening it holds the main thread.
void BM_ProbeHelloSession(benchmark::State& state)
{
    const int hellos = int(state.range(0));
    std::string file = R"({"format":"mirelto-session","messages":[)";
    for (int i = 0; i < hellos; ++i) {
        file += (i ? "," : "");
        file += R"({"c":"1","at":1700000000000,"m":{"t":"hello","app":"S )" + std::to_string(i) + "\"}}";
    }
    file += "]}";
    const QByteArray bytes = QByteArray::fromStdString(file);
    for (auto _ : state) {
        Harness h;
        double ms = 0;
        std::atomic<bool> go{false};
        h.longestTurnMs = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, [&] {
            h.store.loadSession(bytes, QStringLiteral("hellos.mirelto"));
            go = true;
        });
        h.runWhile([&] { return !go.load(); });
        ms = double(clock.elapsed());
        h.report(state, "open_ms", ms);
    }
}
BENCHMARK(BM_ProbeHelloSession)->Arg(20000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// New plugin, plugin-data and storage ids from one app: the memory they add.
void BM_ProbePluginIds(benchmark::State& state)
{
    const int ids = int(state.range(0));
    for (auto _ : state) {
        Harness h;
        const double before = statusMB("VmRSS:");
        h.run([&] {
            RawLinkApp app(h.store.port());
            if (!app.hello("Plugins"))
                return;
            sendAllAndWait(app, ids, [](int i) {
                const std::string id = std::to_string(i);
                return RawLinkApp::frame(R"({"t":"plugin","id":"p)" + id + R"(","title":"Plugin )" + id + "\"}")
                    + RawLinkApp::frame(R"({"t":"plugin.data","id":"p)" + id + R"(","value":{"n":1}})")
                    + RawLinkApp::frame(R"({"t":"storage","name":"s)" + id + R"(","items":{"k":"v"}})");
            });
        });
        h.report(state, "rss_added_MB", statusMB("VmRSS:") - before);
    }
}
BENCHMARK(BM_ProbePluginIds)->Arg(200000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
