// The realtime page under a flooding WebSocket peer with its log at the
// 5,000 cap (the longest UI-thread turn), and one filter keystroke over
// 5,000 messages (refilter and redraw).

#include "api/ApiClient.h"
#include "api/BackendFiles.h"
#include "realtime/RealtimeClient.h"
#include "realtime/RealtimeLogModel.h"
#include "realtime/RealtimePeer.h"
#include "realtime/views/RealtimeView.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mirelto;
using namespace mirelto::test;

namespace {

void BM_RealtimePageUnderFlood(benchmark::State& state)
{
    RealtimePeer peer;
    if (!peer.ok()) {
        state.SkipWithError(peer.error().toStdString().c_str());
        return;
    }
    // Removes the stored realtime files before any client is constructed, so the page starts from
    // the same state in each run.
    QDir(BackendFiles::folder(RealtimeFiles::folder)).removeRecursively();
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    for (auto _ : state) {
        // The view is declared after the client it refers to and is therefore destroyed first. The
        // store sits outside the loop and outlives both.
        RealtimeClient client;
        RealtimeView view(client, store);
        view.resize(1200, 720);
        view.show();
        client.setUrl(peer.ws(QStringLiteral("/rate/10000/10")));
        // Connects through the page's own toggle instead of client.open(), so the run takes the
        // same path as a user.
        view.toggleConnection();
        if (!QTest::qWaitFor([&] { return client.state() == RealtimeClient::State::connected; }, 20000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        // Measured once the log is full.
        if (!QTest::qWaitFor([&] { return client.messages().size() == RealtimeClient::logLimit; }, 60000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        // Connecting and filling the log are over by now, so the longest turn covers only the
        // state where each new message meets a full log. The peer's flow of 10,000 messages a
        // second for ten seconds goes far past the 5,000 cap.
        TurnMeter turns;
        turns.start();
        if (!loopUntil(
            [&] {
                // Flushing on each poll brings waiting messages into the log before its last entry
                // is read. back() needs a log that is not empty, which the wait for the cap has
                // already ensured.
                client.flushLog();
                return client.messages().back().text == u"rate done";
            },
            60000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        turns.stop();
        std::printf("realtime page flood: 10000 msg/s, log at 5000, longest_turn=%.1f ms (most cpu in a turn %.1f ms)\n",
                    turns.longestMs(), turns.longestCpuMs());
        state.counters["longest_turn_ms"] = turns.longestMs();
        state.counters["longest_turn_cpu_ms"] = turns.longestCpuMs();
        client.disconnect();
    }
}
BENCHMARK(BM_RealtimePageUnderFlood)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_RealtimeFilterKeystroke(benchmark::State& state)
{
    QDir(BackendFiles::folder(RealtimeFiles::folder)).removeRecursively();
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    RealtimeClient client;
    // The log at its cap, through the client's own path: entries logged by sends
    // would need a peer, so a disconnected client takes invalid addresses.
    client.setUrl(QStringLiteral("ftp://x"));
    // Each open() with the refused address adds one entry, so this many calls fill the log without
    // a peer.
    for (int i = 0; i < RealtimeClient::logLimit; ++i)
        client.open();
    RealtimeView view(client, store);
    view.resize(1200, 720);
    view.show();
    // Lets the events queued by show() run now, so that they do not land in the first timed
    // keystroke.
    QCoreApplication::processEvents();
    const QStringList keys = {QStringLiteral("f"), QStringLiteral("ft"), QStringLiteral("ftp"), QStringLiteral("zz")};
    int k = 0;
    for (auto _ : state) {
        // The index cycles through "f", "ft", "ftp", "zz" and back to "f", so no two calls in a
        // row pass the same text and each one has a change to apply.
        view.setFilter(keys[k++ % keys.size()]);
        // repaint() draws at once and so falls inside the timing. update() would only queue a
        // paint event, and this loop never runs the event loop.
        view.logList()->viewport()->repaint();
    }
    // The rows left by whichever key came last, so the figure depends on the number of iterations.
    state.counters["rows"] = view.logModel()->rowCount();
}
BENCHMARK(BM_RealtimeFilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
