// One check of a request wait against full capture lists (1,500 requests,
// 5,000 log lines, 500 errors, none matching), made as a wait with no time;
// and the round trip of a tap that an app on the real link answers at once.

#include "e2e/TestCenter.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace mirelto;

namespace {

void BM_RequestWaitCheckAgainstFullLists(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    // The hello comes first: it introduces the device that the later messages on this connection
    // belong to, and whose id the wait needs.
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "ios"}, {"device", "A"}}), false);
    for (int i = 0; i < 1500; ++i)
        store.handle(conn, JSONValue::object({{"t", "net.start"}, {"id", QString::number(i)}, {"method", "GET"},
                                              {"url", QStringLiteral("https://api.example.test/v1/items/%1").arg(i)}}),
                     false);
    for (int i = 0; i < 5000; ++i)
        store.handle(conn, JSONValue::object({{"t", "log"}, {"level", "info"}, {"msg", QStringLiteral("line %1").arg(i)}}),
                     false);
    for (int i = 0; i < 500; ++i)
        store.handle(conn, JSONValue::object({{"t", "error"}, {"msg", QStringLiteral("error %1").arg(i)}}), false);
    // Lets work that the messages posted run now, before the device list is read and outside the
    // measured loop.
    QCoreApplication::processEvents();
    const QUuid device = store.devices().at(0).id;
    TestCenter& center = *store.tests();
    TestStep step = TestStep::make(TestStep::Kind::waitForRequest);
    // The captured URLs all lie under /v1/items, so the check has to go through the lists without
    // a hit.
    step.url = QStringLiteral("/v2/orders");
    step.timeoutMs = 0;
    TaskScope scope;
    for (auto _ : state) {
        bool done = false;
        // The coroutine gets what it needs as parameters, which live in its frame. Captures would
        // belong to the lambda object, which is gone once this statement ends. The reference to
        // done holds because the loop below does not leave the round before it is set.
        scope.spawn([](TestCenter& c, TestStep s, QUuid d, bool& done) -> Task<void> {
            benchmark::DoNotOptimize(co_await c.waitForRequest(std::move(s), d));
            done = true;
        }(center, step, device, done));
        while (!done)
            QCoreApplication::processEvents();
    }
    // Had the list been shorter, the time would describe a smaller search than the name promises.
    if (store.requests().size() != 1500)
        state.SkipWithError("the requests were not captured");
}
BENCHMARK(BM_RequestWaitCheckAgainstFullLists)->Unit(benchmark::kMicrosecond);

// One check of a result wait over a full list of answers to other names.
void BM_ResultWaitCheckAgainstFullList(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "ios"}, {"device", "A"}}), false);
    // Fills the list exactly to its limit with cmd0, cmd1 and so on; none is called "deeplink",
    // the name waited for below.
    for (int i = 0; i < int(TestCenter::maxResults); ++i)
        store.handle(conn, JSONValue::object({{"t", "result"}, {"name", QStringLiteral("cmd%1").arg(i)}, {"ok", true}}),
                     false);
    QCoreApplication::processEvents();
    const QUuid device = store.devices().at(0).id;
    TestCenter& center = *store.tests();
    TaskScope scope;
    for (auto _ : state) {
        bool done = false;
        scope.spawn([](TestCenter& c, QUuid d, bool& done) -> Task<void> {
            benchmark::DoNotOptimize(co_await c.awaitResult(QStringLiteral("deeplink"), 0, 0, d));
            done = true;
        }(center, device, done));
        while (!done)
            QCoreApplication::processEvents();
    }
    // Checks that the answers were kept up to the limit, so the wait really had a full list to
    // search.
    if (center.results().size() != size_t(TestCenter::maxResults))
        state.SkipWithError("the answers were not filed");
}
BENCHMARK(BM_ResultWaitCheckAgainstFullList)->Unit(benchmark::kMicrosecond);

// Spins the main loop until `done` holds or `ms` passed.
template <typename F>
bool runUntil(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Asked once more after the loop, so a condition that came true during the last turn counts
    // even if the time ran out.
    return done();
}

// An app on its own thread that answers every tap at once with success.
class TapAnswerer {
public:
    // The thread starts in the initialiser list and does the whole exchange itself. If the
    // connection or the hello fails it ends with ready_ still false, and the benchmark gives up
    // after its own time limit.
    explicit TapAnswerer(quint16 port)
        : thread_([this, port] {
              test::RawLinkApp app(port);
              if (!app.ok() || !app.hello("Shop"))
                  return;
              ready_ = true;
              // Starts from bytes that already came in during the hello, so a command sent right
              // behind it is not lost.
              std::string pending = app.received();
              char buf[65536];
              while (!stop_) {
                  pollfd p{app.fd(), POLLIN, 0};
                  // Waits at most 20 ms at a time, so that stop_ is looked at again even when
                  // nothing arrives.
                  if (::poll(&p, 1, 20) <= 0)
                      continue;
                  const ssize_t r = ::recv(app.fd(), buf, sizeof buf, 0);
                  if (r <= 0)
                      return;
                  pending.append(buf, size_t(r));
                  // The drive ids ("e2e1", …) appear nowhere else.
                  for (size_t at; (at = pending.find("\"e2e")) != std::string::npos;) {
                      // Here at is the opening quote and end the closing one. For "e2e1" in quotes
                      // at position 10, end is 15, and substr(11, 4) gives e2e1.
                      const size_t end = pending.find('"', at + 1);
                      // The id is cut off by the end of this read; it stays in pending until the
                      // next one completes it.
                      if (end == std::string::npos)
                          break;
                      const std::string id = pending.substr(at + 1, end - at - 1);
                      // Drops the text up to and including the closing quote, so the same id is
                      // not answered twice.
                      pending.erase(0, end + 1);
                      app.sendAll(test::RawLinkApp::frame(R"({"t":"test.result","ok":true,"id":")" + id + "\"}"));
                  }
                  // A cut id is shorter than what stays.
                  if (pending.size() > 64)
                      pending.erase(0, pending.size() - 64);
              }
          })
    {
    }
    ~TapAnswerer()
    {
        // Must come before join(), or the thread would go on polling. Joining is needed because
        // destroying a std::thread that is still joinable ends the process.
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    // Declared last: members are initialised in this order, and the thread reads both flags as
    // soon as it starts.
    std::thread thread_;
};

// From the drive's start to its passed outcome: the tap sent over the link,
// the app's answer filed, the waiting step woken. Reports the median.
void BM_TapRoundTrip(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    store.start();
    if (!runUntil([&] { return store.serverOK(); }, 10000)) {
        state.SkipWithError("the link did not start");
        return;
    }
    // Declared after the store and so destroyed first: the answering thread has ended before the
    // store goes.
    TapAnswerer app(store.port());
    // Both ends have to agree. ready() says the app sent its hello, and the device entry says the
    // store has taken it in.
    if (!runUntil([&] { return app.ready() && !store.devices().empty() && store.devices().at(0).connected; }, 10000)) {
        state.SkipWithError("the app did not connect");
        return;
    }
    const QUuid device = store.devices().at(0).id;
    TestCenter& center = *store.tests();
    const JSONValue tap = JSONValue::object({{"t", "test.tap"}, {"testID", "buy"}});
    TaskScope scope;
    std::vector<double> ms;
    int failed = 0;
    for (auto _ : state) {
        std::optional<TestCenter::Outcome> outcome;
        QElapsedTimer clock;
        clock.start();
        scope.spawn([](TestCenter& c, JSONValue tap, QUuid d, std::optional<TestCenter::Outcome>& out) -> Task<void> {
            out = co_await c.drive(std::move(tap), d, 1000);
        }(center, tap, device, outcome));
        // Longer than the 1,000 given to the drive itself, so a tap without an answer normally
        // ends with the drive's own outcome.
        runUntil([&] { return outcome.has_value(); }, 5000);
        // Nanoseconds to milliseconds; the next line divides by 1,000 since the benchmark library
        // wants seconds. 2,500,000 ns is 2.5 ms and is reported as 0.0025.
        const double took = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1000);
        ms.push_back(took);
        if (!outcome || !outcome->ok)
            ++failed;
    }
    if (failed) {
        state.SkipWithError("a tap was not answered");
        return;
    }
    std::sort(ms.begin(), ms.end());
    // With 200 rounds this is element 100 of the sorted times, the upper of the two middle ones.
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    // A fixed figure to hold the median against; nothing in this benchmark polls at that interval.
    state.counters["poll_interval_ms"] = 30;
    std::printf("tap round trip: median %.3f ms, slowest %.3f ms over %zu taps (poll interval 30 ms)\n", median,
                ms.back(), ms.size());
}
BENCHMARK(BM_TapRoundTrip)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
