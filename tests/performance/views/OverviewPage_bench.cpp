// The overview page's two-second tick over 1,500 requests: the recompute and
// a full repaint, on the UI thread. With 1 MB response bodies the store's
// byte budget keeps only the newest of them; with 80 KB bodies it keeps all.

#include "performance/views/OverviewView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// The argument is the size of each response body in bytes. Filling the store and showing the
// window happen before the loop, so the timings cover just the tick and the repaint.
void BM_OverviewTick(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.hello(conn, *JSONValue::parseUtf8(R"({"app":"Shop","platform":"ios","device":"D"})").value, false);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString body(int(state.range(0)), u'x');
    // Starts lie one second apart and end just before now, spread over 40 hosts. One request in
    // nine fails with 503, so the error figures have work to do too.
    for (int i = 0; i < 1500; ++i) {
        JSONValue start = JSONValue::object({{"t", "net.start"},
                                             {"id", QString::number(i)},
                                             {"method", "POST"},
                                             {"url", QStringLiteral("https://api%1.shop.test/v1/items/%2").arg(i % 40).arg(i)},
                                             {"ts", double(now - 1500000 + i * 1000)},
                                             {"body", "{}"}});
        store.handle(conn, start, false);
        store.handle(conn,
                     JSONValue::object({{"t", "net.end"}, {"id", QString::number(i)}, {"status", i % 9 ? 200 : 503},
                                        {"ms", double(i % 400)}, {"body", body}}),
                     false);
    }
    OverviewView view(store);
    view.resize(1300, 900);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    // The first layout and paint are finished here, so they do not weigh on the first round.
    view.flush();
    QTest::qWait(50);
    qint64 longest = 0;
    qint64 tickAt = now;
    for (auto _ : state) {
        // The clock is simulated: each round moves it two seconds on, however long the round took,
        // so no tick repeats the moment of the last.
        tickAt += 2000;
        QElapsedTimer t;
        t.start();
        view.tick(QDateTime::fromMSecsSinceEpoch(tickAt, Qt::UTC));
        // repaint() paints before it returns, while update() would leave the painting to the event
        // loop, outside the timer.
        view.repaint();
        longest = std::max(longest, t.nsecsElapsed());
    }
    // Shows that the page really held the requests; a page without stats reports 0.
    state.counters["requests"] = double(view.stats() ? view.stats()->requests : 0);
    state.counters["longest_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_OverviewTick)->Arg(1 << 20)->Arg(80 << 10)->Unit(benchmark::kMillisecond);

} // namespace
