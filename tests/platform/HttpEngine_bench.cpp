// Sequential keep-alive GETs through the HTTP engine on loopback (requests/s),
// and the longest main-loop turn while 50 requests stall and others run.

#include "platform/HTTPEngine.h"

#include "support/HTTPFetch.h"
#include "support/HTTPTestServer.h"
#include "support/TestMain.h"
#include "support/TurnMeter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Each iteration waits for its reply before the next request goes out, so the rate includes the
// whole round trip on one thread.
void BM_SequentialKeepAliveGets(benchmark::State& state)
{
    HTTPTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.route("/", ServerReply::text(200, "ok"));
    HTTPEngine engine;
    const HTTPEngineRequest request = get(server.url("/"));
    for (auto _ : state) {
        const HTTPResult r = fetch(engine, request);
        if (!r.ok()) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("request failed");
            break;
        }
    }
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Shows whether keep-alive held: 1 means a single connection carried the run, while a number
    // near the iteration count means connections were not reused.
    state.counters["connections"] = server.connectionCount();
}
BENCHMARK(BM_SequentialKeepAliveGets)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_MainLoopTurnWhileFiftyStall(benchmark::State& state)
{
    HTTPTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    ServerReply stall;
    stall.silent = true;
    server.route("/stall", stall);
    server.route("/", ServerReply::text(200, QByteArray(4096, 'x')));
    HTTPEngine engine;
    QObject context;
    std::vector<quint64> stalled;
    for (int i = 0; i < 50; ++i)
        stalled.push_back(engine.send(get(server.url("/stall")), &context, [](const HTTPResult&) { }));
    // Metering starts after the server has the 50 stalled requests, so the cost of sending them
    // stays out of the longest turn.
    server.waitForRequests(50);

    TurnMeter turns;
    turns.start();
    const HTTPEngineRequest request = get(server.url("/"));
    for (auto _ : state) {
        // Ten at once, so deliveries pile up as they would on a busy page.
        int done = 0;
        // The callbacks write to done by reference, so the wait below must see all ten before done
        // goes out of scope.
        for (int i = 0; i < 10; ++i)
            engine.send(request, &context, [&](const HTTPResult&) { ++done; });
        while (done < 10)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    turns.stop();
    // The server stays silent on these, so they are still open here and are cancelled by id.
    for (quint64 id : stalled)
        engine.cancel(id);
    state.counters["longest_turn_ms"] = turns.longestMs();
    // An iteration is ten requests: 300 iterations count as 3000.
    state.counters["requests_per_s"] = benchmark::Counter(double(state.iterations()) * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainLoopTurnWhileFiftyStall)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    // The event loop the benchmarks turn needs an application object, so it is built before they
    // run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
