// The collection runner against the loopback server, beside newman running
// the same requests (one status check each) on the same server; and a 10 MB
// JSON response with three checks and a capture, from its last byte until
// the response is published, with the longest UI-thread turn meanwhile.

#include "api/ApiClient.h"
#include "api/ApiRunnerBench.h"
#include "json/JSONValue.h"
#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QCoreApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Both runners get this many requests, so that their rates compare like with like.
constexpr int runSize = 300;

// The wait runs the event loop, which the client needs to get its secrets ready. Its result is
// dropped, so after 60 seconds the client is returned even if it is not ready.
std::unique_ptr<ApiClient> readyClient()
{
    auto client = std::make_unique<ApiClient>();
    (void)QTest::qWaitFor([&] { return client->secretsReady(); }, 60000);
    return client;
}

void BM_RunnerBesideNewman(benchmark::State& state)
{
    HTTPTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.route("/n", ServerReply::text(200, "ok"));
    auto client = readyClient();
    const ApiCollection c = benchCollection(server, runSize);
    client->setCollections({c});

    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The wait below relies on this call replacing the last iteration's finished run;
        // otherwise the loop would end at once.
        client->runCollection(c.id);
        // WaitForMoreEvents sleeps until something arrives, so waiting doesn't burn the CPU that
        // the runner and the server share. run() is tested first because it can be empty.
        while (!(client->run() && client->run()->finished))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (client->run()->passed() != runSize)
            state.SkipWithError("a request of the run failed");
    }
    // The rate covers all iterations together: 5 runs of 300 requests in 2 seconds would give 750
    // per second.
    const double ours = runSize * runs / seconds;
    QString why;
    // newman runs once, after the loop, so its time doesn't enter the benchmark's own figure. A
    // negative rate means there is nothing to compare, and the benchmark is skipped with the
    // reason.
    const double theirs = newmanRate(server, runSize, &why);
    if (theirs < 0) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    state.counters["runner_requests_per_s"] = ours;
    state.counters["newman_requests_per_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
}
// Most of a run is waiting for the network, which CPU time would not show, so real time is
// reported.
BENCHMARK(BM_RunnerBesideNewman)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenMegabyteJsonChecked(benchmark::State& state)
{
    HTTPTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    QByteArray body = "{\"items\":[";
    int n = 0;
    // Items are added until the body reaches 10 million bytes. The comma goes before each item but
    // the first, and n ends as the number of items, which the check on "$.total" then expects.
    while (body.size() < 10 * 1000 * 1000) {
        if (n)
            body += ',';
        body += "{\"id\":" + QByteArray::number(n) + ",\"name\":\"item " + QByteArray::number(n)
            + "\",\"tags\":[\"a\",\"b\"],\"price\":12.5}";
        ++n;
    }
    body += "],\"total\":" + QByteArray::number(n) + "}";
    server.route("/big", ServerReply::text(200, body, "application/json"));

    auto client = readyClient();
    ApiRequest r = ApiRequest::make(QStringLiteral("big"), "GET", server.url("/big"));
    // "total" is the last member of the document, so this check needs a value that lies behind all
    // the items.
    ApiCheck total = ApiCheck::make();
    total.kind = ApiCheckKind::json;
    total.path = QStringLiteral("$.total");
    total.value = QString::number(n);
    ApiCheck named = ApiCheck::make();
    named.kind = ApiCheckKind::validate;
    named.path = QStringLiteral("$.items[1].name");
    named.value = QStringLiteral("notEmpty");
    ApiCapture capture = ApiCapture::make();
    capture.variable = QStringLiteral("firstId");
    capture.path = QStringLiteral("$.items[0].id");
    r.checks = {statusIs200(), total, named};
    r.captures = {capture};
    client->setCollections({ApiCollection::make(QStringLiteral("big"))});
    std::vector<ApiCollection> cols = client->collections();
    cols[0].requests = {r};
    client->setCollections(cols);

    TurnMeter turns;
    double afterLastByte = 0;
    for (auto _ : state) {
        bool done = false;
        bool passed = false;
        double ms = 0;
        turns.start();
        const auto start = std::chrono::steady_clock::now();
        // The callback writes to locals of this iteration, which is sound because the loop below
        // doesn't leave before done is set.
        client->send(r.id, [&](const ApiResponse& response) {
            ms = response.ms;
            passed = response.checks.size() == 3 && response.checks[0].ok && response.checks[1].ok
                && response.checks[2].ok && response.captured == QStringList({"firstId"});
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        turns.stop();
        // response.ms is taken as the time up to the last byte, so the rest of the total is
        // checks, capture and publishing. The slowest iteration is kept: a total of 180 ms with ms
        // at 120 counts as 60.
        afterLastByte = std::max(afterLastByte, total - ms);
        if (!passed)
            state.SkipWithError("the checks or the capture did not pass");
    }
    state.counters["MB"] = double(body.size()) / 1e6;
    state.counters["worst_ms_after_last_byte"] = afterLastByte;
    state.counters["longest_turn_ms"] = turns.longestMs();
}
BENCHMARK(BM_TenMegabyteJsonChecked)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
