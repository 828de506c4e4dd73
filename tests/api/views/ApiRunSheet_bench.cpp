// "Run collection" as the user sees it: the API client's page shown in the
// main window with the run sheet open while 500 and 1,000 GETs run one by one against the
// loopback server, beside newman running the same requests on the same
// server. Reports both rates, their ratio, and the longest and the
// 99th-percentile busy turn of the main loop in processor time.

#include "api/ApiClient.h"
#include "api/ApiRunnerBench.h"
#include "api/views/ApiClientView.h"
#include "api/views/ApiRunSheet.h"
#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QDir>

#include <QTest>

#include <benchmark/benchmark.h>


using namespace mirelto;
using namespace mirelto::test;

namespace {

void BM_RunSheetBesideNewman(benchmark::State& state)
{
    const int count = int(state.range(0));
    HTTPTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.route("/n", ServerReply::text(200, "ok"));
    QDir(ApiClient::folder()).removeRecursively();
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    MainWindow window(store);
    window.resize(1280, 940);
    window.show();
    window.router().setPage(Page::backend(BackendTool::http));
    ApiClientView* shown = nullptr;
    (void)QTest::qWaitFor([&] { return (shown = window.findChild<ApiClientView*>()) && shown->isVisible(); }, 10000);
    ApiClient* client = store.api();
    if (!shown || !client || !QTest::qWaitFor([&] { return client->secretsReady(); }, 20000)) {
        state.SkipWithError("the API client's page did not show");
        return;
    }
    ApiClientView& view = *shown;
    client->setSaveDelay(24 * 3600 * 1000);
    const ApiCollection c = benchCollection(server, count);
    client->setCollections({c});
    QTest::qWait(300);

    double seconds = 0;
    double longestCpu = 0;
    double p99 = 0;
    for (auto _ : state) {
        const RunTurns run = measureRun(
            client, &ApiClient::runChanged, [&] { return client->run() && client->run()->finished; },
            [&] { client->runCollection(c.id); });
        seconds += run.seconds;
        longestCpu = std::max(longestCpu, run.longestCpuMs);
        p99 = std::max(p99, run.p99CpuMs);
        if (!view.runSheet() || !view.runSheet()->isVisible())
            state.SkipWithError("the run sheet was not shown");
        if (client->run()->passed() != count)
            state.SkipWithError("a request of the run failed");
        // Closed as the user closes it, so that every run opens the sheet anew.
        client->clearRun();
        QTest::qWait(50);
    }
    const double ours = count * double(state.iterations()) / seconds;
    QString why;
    const double theirs = newmanRate(server, count, &why);
    if (theirs < 0) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    state.counters["requests_per_s"] = ours;
    state.counters["newman_requests_per_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["p99_turn_cpu_ms"] = p99;
    client->setCollections({});
    client->setHistory({});
}
BENCHMARK(BM_RunSheetBesideNewman)->Arg(500)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
