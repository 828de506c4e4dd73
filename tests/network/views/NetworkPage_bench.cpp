// 100,000 requests (a start and an end each) streamed by an app over the
// real link into the real store while the network page shows them. Prints
// the longest turn of the main event loop (from waking to blocking again),
// the longest the model took to take in one turn's changes, the longest
// paint of any part of the page and the table's paints, and the rate.

#include "app/views/GlobalActions.h"
#include "network/RequestTableModel.h"
#include "network/views/NetTableView.h"
#include "network/views/NetworkView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestMain.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"
#include "ui/FrameClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTest>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Times what the page itself does per event: the model taking in a turn's
// changes, and painting.
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;
    QObject* flushTimer = nullptr;
    QWidget* page = nullptr;
    qint64 longestFlush = 0;
    qint64 longestPaint = 0;
    QObject* table = nullptr;
    std::vector<qint64> tablePaints;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool flush = receiver == flushTimer && event->type() == QEvent::Timer;
        const bool paint = page && event->type() == QEvent::Paint && receiver->isWidgetType()
            && (receiver == page || page->isAncestorOf(static_cast<QWidget*>(receiver)));
        if (!flush && !paint)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        qint64& longest = flush ? longestFlush : longestPaint;
        longest = std::max(longest, t.nsecsElapsed());
        if (paint && receiver == table)
            tablePaints.push_back(t.nsecsElapsed());
        return done;
    }
};

// One app on its own thread: "hello", then the requests and a closing log
// line, as fast as the link takes them.
void app(quint16 port, int requests, std::atomic<bool>& failed, const std::atomic<bool>& done)
{
    test::RawLinkApp link(port);
    if (!link.ok() || !link.hello("Flood")) {
        failed = true;
        return;
    }
    const long long now = QDateTime::currentMSecsSinceEpoch();
    std::string batch;
    for (int i = 0; i < requests && !failed; ++i) {
        batch += test::RawLinkApp::frame("{\"t\":\"net.start\",\"id\":\"" + std::to_string(i)
                                         + "\",\"method\":\"GET\",\"url\":\"https://api.shop.test/v1/items/"
                                         + std::to_string(i % 977) + "?page=" + std::to_string(i)
                                         + "\",\"ts\":" + std::to_string(now + i) + "}");
        batch += test::RawLinkApp::frame("{\"t\":\"net.end\",\"id\":\"" + std::to_string(i)
                                         + "\",\"status\":200,\"ms\":12,\"size\":2048,"
                                           "\"headers\":{\"Content-Type\":\"application/json\"}}");
        if (batch.size() > 256 * 1024) {
            if (!link.sendAll(batch))
                failed = true;
            batch.clear();
        }
    }
    batch += test::RawLinkApp::frame(R"({"t":"log","msg":"flood over"})");
    if (!link.sendAll(batch))
        failed = true;
    // Open until the store has read everything.
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void BM_StreamedThroughTheLinkWithThePageShown(benchmark::State& state)
{
    const int requests = int(state.range(0));
    for (auto _ : state) {
        const quint16 port = test::freePort();
        std::unique_ptr<AppStore> owned = composeStore(port);
        AppStore& store = *owned;
        store.start();
        if (!QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) {
            state.SkipWithError("the link server did not listen");
            return;
        }
        NetworkView view(store, new GlobalActions(store));
        view.resize(1300, 800);
        view.show();
        auto* timing = static_cast<TimingApp*>(QCoreApplication::instance());
        // The model takes a frame's changes in at a tick of the window's clock.
        timing->flushTimer = FrameClock::of(&view.model())->findChild<QTimer*>();
        timing->page = &view;
        timing->table = view.table()->viewport();
        (void)QTest::qWaitForWindowExposed(&view);
        store.follow(AppMode::frontend);

        // The main thread's own time in a turn: on a loaded machine the wall
        // time of a turn also holds the time the thread waited for a core.
        test::LoopTurns turns;

        // The first paint of the page (shadows, icons, fonts) is not part of the flood.
        QTest::qWait(100);
        timing->longestFlush = 0;
        timing->longestPaint = 0;
        timing->tablePaints.clear();
        std::atomic<bool> failed = false;
        std::atomic<bool> done = false;
        QElapsedTimer total;
        total.start();
        std::thread sender(app, port, requests, std::ref(failed), std::cref(done));
        // A real event loop, which blocks between turns as the application's does.
        QEventLoop loop;
        bool over = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            over = !store.logs().empty() && store.logs().back().message == u"flood over";
            if (over || failed || total.elapsed() > 600000)
                loop.quit();
        });
        poll.start();
        loop.exec();
        const double seconds = double(total.nsecsElapsed()) / 1e9;
        // Let the last turn's model change and paint happen.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        turns.stop();
        done = true;
        sender.join();
        if (!over || failed) {
            state.SkipWithError("the app's messages did not all arrive");
            return;
        }
        const auto longest = [](const std::vector<qint64>& times) {
            return times.empty() ? 0.0 : double(*std::max_element(times.begin(), times.end())) / 1e6;
        };
        state.counters["longest_turn_ms"] = longest(turns.wallNs());
        state.counters["longest_turn_cpu_ms"] = longest(turns.cpuNs());
        state.counters["longest_model_turn_ms"] = double(timing->longestFlush) / 1e6;
        state.counters["longest_paint_ms"] = double(timing->longestPaint) / 1e6;
        std::vector<qint64> paints = timing->tablePaints;
        std::sort(paints.begin(), paints.end());
        if (!paints.empty()) {
            state.counters["table_paint_median_ms"] = double(paints[paints.size() / 2]) / 1e6;
            state.counters["table_paint_longest_ms"] = double(paints.back()) / 1e6;
        }
        state.counters["table_paints"] = double(paints.size());
        timing->page = nullptr;
        timing->table = nullptr;
        timing->flushTimer = nullptr;
        state.counters["turns"] = double(turns.cpuNs().size());
        state.counters["requests_per_s"] = requests / seconds;
        state.counters["rows"] = view.model().rowCount();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StreamedThroughTheLinkWithThePageShown)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One repaint of the table with the store's 1,500 requests, as each turn of
// a flood asks for.
void BM_TableRepaint(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.hello(conn, *JSONValue::parseUtf8(R"({"app":"Shop","platform":"ios","device":"D"})").value, false);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < int(state.range(0)); ++i) {
        store.handle(conn,
                     *JSONValue::parseUtf8(QStringLiteral(R"({"t":"net.start","id":"%1","method":"GET","url":"https://api.shop.test/v1/items/%1?page=2","ts":%2})")
                                               .arg(i)
                                               .arg(now + i)
                                               .toUtf8())
                          .value,
                     false);
        store.handle(conn, *JSONValue::parseUtf8(QStringLiteral(R"({"t":"net.end","id":"%1","status":200,"ms":12,"size":900})").arg(i).toUtf8()).value, false);
    }
    NetworkView view(store, new GlobalActions(store));
    view.resize(1300, 800);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    view.model().flush();
    QTest::qWait(50);
    for (auto _ : state)
        view.table()->viewport()->repaint();
    state.counters["rows"] = view.model().rowCount();
}
BENCHMARK(BM_TableRepaint)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own Unix event dispatcher says when it wakes and when it blocks.
    qputenv("QT_NO_GLIB", "1");
    TimingApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
