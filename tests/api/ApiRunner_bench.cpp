// The collection runner against the loopback server, beside newman running
// the same requests (one status check each) on the same server; and a 10 MB
// JSON response with three checks and a capture, from its last byte until
// the response is published, with the longest UI-thread turn meanwhile.

#include "api/ApiClient.h"
#include "store/JSONValue.h"
#include "support/HttpTestServer.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using namespace mirelto::test;

namespace {

constexpr int runSize = 300;

ApiCheck statusIs200()
{
    ApiCheck c = ApiCheck::make();
    c.kind = ApiCheckKind::status;
    c.op = CheckOp::equals;
    c.value = QStringLiteral("200");
    return c;
}

std::unique_ptr<ApiClient> readyClient()
{
    auto client = std::make_unique<ApiClient>();
    (void)QTest::qWaitFor([&] { return client->secretsReady(); }, 60000);
    return client;
}

// The same requests as a Postman collection, the check as a test script.
QByteArray postmanCollection(const HttpTestServer& server)
{
    JSONArray items;
    for (int i = 0; i < runSize; ++i) {
        JSONValue script = JSONValue::object(
            {{"exec", JSONValue::array({"pm.test('status', function () { pm.response.to.have.status(200); });"})},
             {"type", "text/javascript"}});
        items.push_back(JSONValue::object(
            {{"name", QStringLiteral("r%1").arg(i)},
             {"request", JSONValue::object({{"method", "GET"}, {"url", server.url(QStringLiteral("/n?i=%1").arg(i))}})},
             {"event", JSONValue::array({JSONValue::object({{"listen", "test"}, {"script", script}})})}}));
    }
    return JSONValue::object(
               {{"info", JSONValue::object({{"name", "bench"},
                                            {"schema", "https://schema.getpostman.com/json/collection/v2.1.0/"
                                                       "collection.json"}})},
                {"item", JSONValue(std::move(items))}})
        .toCompactJson();
}

// Requests per second of `newman run` by its own clock (start-up excluded),
// or a negative number with the reason.
double newmanRate(const HttpTestServer& server, QString* why)
{
    const QString modules = npmModules(why);
    if (modules.isEmpty())
        return -1;
    QTemporaryDir dir;
    QFile file(dir.filePath("bench.postman_collection.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(postmanCollection(server)) < 0)
        return -1;
    file.close();
    const QString report = dir.filePath("report.json");
    const ProcessResult r = run(nodeProgram(),
                                {modules + "/newman/bin/newman.js", "run", file.fileName(), "--reporters", "json",
                                 "--reporter-json-export", report},
                                300000);
    if (r.exitCode != 0) {
        *why = "newman failed: " + QString::fromUtf8(r.err + r.out);
        return -1;
    }
    QFile reportFile(report);
    if (!reportFile.open(QIODevice::ReadOnly))
        return -1;
    const auto parsed = JSONValue::parseUtf8(reportFile.readAll());
    if (!parsed)
        return -1;
    const JSONValue run = parsed.value->value(u"run");
    const double failed = run.value(u"stats").value(u"assertions").value(u"failed").toDouble(-1);
    const double started = run.value(u"timings").value(u"started").toDouble();
    const double completed = run.value(u"timings").value(u"completed").toDouble();
    if (failed != 0 || completed <= started) {
        *why = QStringLiteral("newman's report has failures or no timings");
        return -1;
    }
    return runSize / ((completed - started) / 1000.0);
}

void BM_RunnerBesideNewman(benchmark::State& state)
{
    HttpTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    server.route("/n", ServerReply::text(200, "ok"));
    auto client = readyClient();
    ApiCollection c = ApiCollection::make(QStringLiteral("bench"));
    for (int i = 0; i < runSize; ++i) {
        ApiRequest r = ApiRequest::make(QStringLiteral("r%1").arg(i), "GET", server.url(QStringLiteral("/n?i=%1").arg(i)));
        r.checks = {statusIs200()};
        c.requests.push_back(std::move(r));
    }
    client->setCollections({c});

    double seconds = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        client->runCollection(c.id);
        while (!(client->run() && client->run()->finished))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (client->run()->passed() != runSize)
            state.SkipWithError("a request of the run failed");
    }
    const double ours = runSize * runs / seconds;
    QString why;
    const double theirs = newmanRate(server, &why);
    if (theirs < 0) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    state.counters["runner_requests_per_s"] = ours;
    state.counters["newman_requests_per_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_RunnerBesideNewman)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenMegabyteJsonChecked(benchmark::State& state)
{
    HttpTestServer server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    QByteArray body = "{\"items\":[";
    int n = 0;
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
