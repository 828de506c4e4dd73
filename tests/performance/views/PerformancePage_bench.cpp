// One perf message taken in while the performance page shows all ten charts
// at the store's 300 samples and a renders table of 5,000 components: the
// store's intake, the page's coalesced redraw and a full repaint, all on the
// UI thread.

#include "performance/views/PerformanceView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Builds one perf message with JS and native figures, enough to give all ten charts points. The
// values are remainders of i, so the lines keep moving while the same i gives the same message.
JSONValue message(qint64 ts, int i, bool renders)
{
    QByteArray line = R"({"t":"perf","ts":)" + QByteArray::number(ts) + R"(,"jsFps":)" + QByteArray::number(50 + i % 10)
        + R"(,"jsLag":)" + QByteArray::number(i % 17) + R"(,"commits":)" + QByteArray::number(i % 5)
        + R"(,"renderMs":)" + QByteArray::number(1.5 + i % 9) + R"(,"heapUsed":)" + QByteArray::number(qint64(40 + i % 30) * 1048576)
        + R"(,"native":{"cpu":)" + QByteArray::number(10 + i % 50) + R"(,"ramMB":)" + QByteArray::number(200 + i % 40)
        + R"(,"uiFps":)" + QByteArray::number(55 + i % 5) + R"(,"maxFps":120,"views":)" + QByteArray::number(300 + i % 20)
        + R"(,"layers":)" + QByteArray::number(100 + i % 7) + R"(,"threads":)" + QByteArray::number(40 + i % 3)
        + R"(,"janky":)" + QByteArray::number(i % 8) + "}";
    // The closing brace above ends just the native object. The outer one stays open until the
    // return, so the renders can still be added to it.
    if (renders) {
        line += R"(,"renders":[)";
        for (int c = 0; c < 5000; ++c)
            line += (c ? "," : "") + QByteArray(R"({"name":"Component)") + QByteArray::number(c) + R"(","count":)"
                + QByteArray::number((c * 37 + i) % 1000) + R"(,"ms":)" + QByteArray::number(c % 13) + "}";
        line += "]";
    }
    return *JSONValue::parseUtf8(line + "}").value;
}

void BM_PerfMessageWithTenFullCharts(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.hello(conn, *JSONValue::parseUtf8(R"({"app":"Shop","platform":"android","device":"D"})").value, false);
    const qint64 t0 = 1700000000000LL;
    int i = 0;
    // Fills the history to its cap. Only the first message carries the 5,000 components, and i
    // runs on into the timed loop so that the times keep rising.
    for (; i < int(AppStore::perfCap); ++i)
        store.handle(conn, message(t0 + i * 1000, i, i == 0), false);
    PerformanceView view(store);
    view.resize(1300, 900);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    view.flush();
    QTest::qWait(50);
    qint64 longest = 0;
    qint64 intake = 0;
    qint64 redraw = 0;
    qint64 paint = 0;
    for (auto _ : state) {
        // The message is built and parsed before the timer starts, so the intake figure covers the
        // store alone.
        const JSONValue next = message(t0 + i * 1000, i, false);
        ++i;
        QElapsedTimer t;
        t.start();
        store.handle(conn, next, false);
        // a, b and c are readings of one running timer, so the redraw is b - a and the paint c -
        // b, while c is the whole round.
        const qint64 a = t.nsecsElapsed();
        view.flush();
        const qint64 b = t.nsecsElapsed();
        view.repaint();
        const qint64 c = t.nsecsElapsed();
        intake += a;
        redraw += b - a;
        paint += c - b;
        // The slowest round is kept because an average would hide a single hitch.
        longest = std::max(longest, c);
    }
    // At least 1, so the averages below do not divide by zero.
    const double n = double(std::max<qint64>(1, state.iterations()));
    state.counters["intake_ms"] = double(intake) / n / 1e6;
    state.counters["redraw_ms"] = double(redraw) / n / 1e6;
    state.counters["paint_ms"] = double(paint) / n / 1e6;
    // Charts and rows are reported so that a run with too little on the page stands out: a full
    // one shows 10 charts and 5,000 rows.
    state.counters["charts"] = double(view.charts().size());
    state.counters["rows"] = double(view.rendersTable()->model()->rowCount());
    state.counters["longest_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_PerfMessageWithTenFullCharts)->Unit(benchmark::kMillisecond);

} // namespace
