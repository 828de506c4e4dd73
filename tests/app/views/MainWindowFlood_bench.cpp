// The main window as a user sees it, on the logs page, while eight apps flood
// the real link with 250,000 messages each (half log lines, a quarter
// request starts, a quarter request ends with a small JSON body). Prints the
// rate from the first frame to the store's answer to the last, the peak RSS,
// the paints of the log list per second during the flood, and the turns of
// the main event loop in CPU time: the longest and the 99th percentile.
// QT_QPA_PLATFORM=xcb with a DISPLAY runs it under X.

#include "app/views/MainWindow.h"
#include "panels/views/LogsView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// The process's peak resident set, in MB.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    qint64 paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One app: "hello", then its messages made in slices as it sends them (so
// the sender's own memory stays small), then a patch of a store it never
// sent, whose answer says the store has read everything before it.
void app(quint16 port, int index, int messages, std::atomic<int>& ready, const std::atomic<bool>& go,
         std::atomic<bool>& failed, std::atomic<int>& answered)
{
    test::RawLinkApp link(port);
    if (!link.ok() || !link.hello("Flood " + std::to_string(index))) {
        failed = true;
        ++ready;
        return;
    }
    ++ready;
    while (!go)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string body = R"({\"items\":[{\"id\":0,\"name\":\"item 0\",\"price\":0},{\"id\":1,\"name\":\"item 1\",\"price\":1.5},{\"id\":2,\"name\":\"item 2\",\"price\":3}]})";
    const long long now = QDateTime::currentMSecsSinceEpoch();
    const std::string app = std::to_string(index);
    std::string slice;
    for (int i = 0; i < messages && !failed; ++i) {
        const std::string n = std::to_string(i);
        const std::string ts = std::to_string(now + i);
        switch (i % 4) {
        case 0:
        case 1:
            slice += test::RawLinkApp::frame(R"({"t":"log","level":"info","msg":"request )" + n + " of app " + app
                                             + R"( done","ts":)" + ts + "}");
            break;
        case 2:
            slice += test::RawLinkApp::frame(R"({"t":"net.start","id":")" + app + "-" + n
                                             + R"(","method":"GET","url":"https://api.example.test/items?page=)" + n
                                             + R"(","ts":)" + ts + R"(,"headers":{"Accept":"application/json"}})");
            break;
        default:
            slice += test::RawLinkApp::frame(R"({"t":"net.end","id":")" + app + "-" + std::to_string(i - 1)
                                             + R"(","status":200,"ms":12,"headers":{"Content-Type":"application/json"},"body":")"
                                             + body + R"(","ts":)" + ts + "}");
            break;
        }
        if (slice.size() > 256 * 1024) {
            if (!link.sendAll(slice))
                failed = true;
            slice.clear();
        }
    }
    slice += test::RawLinkApp::frame(R"({"t":"state.patch","name":"flood-end-)" + app + R"(","ops":[]})");
    if (!link.sendAll(slice) || !link.readUntil("state.refresh", 600000))
        failed = true;
    ++answered;
}

void BM_MainWindowLogsPageFlood(benchmark::State& state)
{
    const int apps = int(state.range(0));
    const int perApp = int(state.range(1));
    for (auto _ : state) {
        const quint16 port = test::freePort();
        std::unique_ptr<AppStore> owned = composeStore(port);
        AppStore& store = *owned;
        MainWindow window(store);
        window.resize(1280, 940);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        if (!QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) {
            state.SkipWithError("the link server did not listen");
            return;
        }
        std::atomic<int> ready = 0;
        std::atomic<bool> go = false;
        std::atomic<bool> failed = false;
        std::atomic<int> answered = 0;
        std::vector<std::thread> senders;
        for (int k = 0; k < apps; ++k)
            senders.emplace_back(app, port, k, perApp, std::ref(ready), std::cref(go), std::ref(failed),
                                 std::ref(answered));
        if (!QTest::qWaitFor([&] { return ready == apps; }, 30000) || failed) {
            go = failed = true;
            for (auto& t : senders)
                t.join();
            state.SkipWithError("the apps did not register");
            return;
        }
        // Until an app connects the window shows how to connect one.
        LogsView* logs = nullptr;
        if (!QTest::qWaitFor([&] { return (logs = window.findChild<LogsView*>()) && logs->isVisible(); }, 10000)) {
            go = failed = true;
            for (auto& t : senders)
                t.join();
            state.SkipWithError("the window does not show the logs page");
            return;
        }
        PaintCounter paints(logs->list()->viewport());
        // The first paints of the page (fonts, pictures of the surfaces) are
        // not part of the flood.
        QTest::qWait(200);

        // The main thread's own time per turn, so a loaded machine does not
        // lengthen it.
        test::LoopTurns turns;
        const double rssBefore = peakRssMb();
        const qint64 paintsBefore = paints.paints;
        QElapsedTimer total;
        total.start();
        go = true;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (answered == apps || total.elapsed() > 900000)
                loop.quit();
        });
        poll.start();
        loop.exec();
        const double seconds = double(total.nsecsElapsed()) / 1e9;
        const qint64 floodPaints = paints.paints - paintsBefore;
        turns.stop();
        for (auto& t : senders)
            t.join();
        if (failed || answered != apps) {
            state.SkipWithError("the apps' messages did not all arrive");
            return;
        }
        std::vector<qint64> turnsCpu = turns.cpuNs();
        std::sort(turnsCpu.begin(), turnsCpu.end());
        const auto at = [&](double q) {
            return turnsCpu.empty() ? 0.0 : double(turnsCpu[size_t(q * double(turnsCpu.size() - 1))]) / 1e6;
        };
        state.counters["msgs_per_s"] = double(apps) * perApp / seconds;
        state.counters["peak_rss_mb"] = peakRssMb();
        state.counters["peak_rss_before_mb"] = rssBefore;
        state.counters["paints_per_s"] = double(floodPaints) / seconds;
        state.counters["turn_cpu_max_ms"] = at(1.0);
        state.counters["turn_cpu_p99_ms"] = at(0.99);
        state.counters["turns"] = double(turnsCpu.size());
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_MainWindowLogsPageFlood)
    ->Args({8, 250000})
    ->Args({8, 25000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller names a platform (xcb under X).
    test::prepareEnvironment();
    // Qt's own Unix event dispatcher says when it wakes and when it blocks.
    qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
