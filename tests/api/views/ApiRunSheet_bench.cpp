// "Run collection" as the user sees it: the API client window shown with its
// run sheet open while 500 and 1,000 GETs run one by one against the
// loopback server, beside newman running the same requests on the same
// server. Reports both rates, their ratio, and the longest and the
// 99th-percentile busy turn of the main loop in processor time.

#include "account/Account.h"
#include "api/ApiClient.h"
#include "api/ApiRunnerBench.h"
#include "api/views/ApiBenchSupport.h"
#include "api/views/ApiClientView.h"
#include "api/views/ApiRunSheet.h"
#include "platform/Defaults.h"
#include "support/HttpTestServer.h"
#include "support/TurnMeter.h"

#include <QEventLoop>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using namespace mirelto::test;

namespace {

void BM_RunSheetBesideNewman(benchmark::State& state)
{
    const int count = int(state.range(0));
    HttpTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.route("/n", ServerReply::text(200, "ok"));
    auto client = benchClient();
    const ApiCollection c = benchCollection(server, count);
    client->setCollections({c});
    Defaults defaults;
    Account account(defaults);
    ApiClientView view(*client, account);
    view.resize(1280, 940);
    view.show();
    QTest::qWait(200);

    double seconds = 0;
    double longestCpu = 0;
    double p99 = 0;
    for (auto _ : state) {
        TurnMeter turns;
        QEventLoop loop;
        const auto done = QObject::connect(client.get(), &ApiClient::runChanged, &loop, [&] {
            if (client->run() && client->run()->finished)
                loop.quit();
        });
        turns.start();
        const auto start = std::chrono::steady_clock::now();
        client->runCollection(c.id);
        loop.exec();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        turns.stop();
        QObject::disconnect(done);
        longestCpu = std::max(longestCpu, turns.longestCpuMs());
        p99 = std::max(p99, turns.busyCpuPercentileMs(0.99));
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
