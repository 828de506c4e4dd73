// The API client store's files: the part of a save that runs on the UI
// thread (copying 5,000 requests and 200 history entries for the worker), and
// reading a workspace of 10,000 requests at start.

#include "api/ApiClient.h"
#include "api/ApiFiles.h"
#include "platform/FeatureFiles.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;

namespace {

// Builds the request numbered i. The number goes into the name, URL, trace header, body and token,
// so the requests differ in content as well as in id.
ApiRequest sampleRequest(int i)
{
    ApiRequest r = ApiRequest::make(QStringLiteral("Request %1").arg(i), QStringLiteral("POST"),
                                    QStringLiteral("https://api.example.test/v1/items/%1?page=2&sort=name").arg(i));
    r.headers = {ApiPair::make("Accept", "application/json"), ApiPair::make("Authorization", "Bearer secret"),
                 ApiPair::make("X-Trace", QString::number(i))};
    r.bodyKind = ApiBodyKind::json;
    r.body = QStringLiteral("{\n  \"name\" : \"item %1\",\n  \"count\" : %1\n}").arg(i);
    r.auth.kind = ApiAuthKind::bearer;
    r.auth.token = QStringLiteral("token-%1").arg(i);
    r.checks = {ApiCheck::make()};
    return r;
}

// Fills whole collections of 500 and drops any remainder: 5,000 gives 10 collections, 750 gives
// one, 499 gives none. Numbering runs on across collections, so c = 3, i = 7 is "Request 1507".
ApiFiles::Workspace workspaceOf(int requests)
{
    ApiFiles::Workspace w;
    for (int c = 0; c < requests / 500; ++c) {
        ApiCollection col = ApiCollection::make(QStringLiteral("Collection %1").arg(c));
        for (int i = 0; i < 500; ++i)
            col.requests.push_back(sampleRequest(c * 500 + i));
        w.collections.push_back(std::move(col));
    }
    return w;
}

// Writes both store files, so it has to run before the ApiClient that is meant to read them is
// constructed.
void writeFixture(int requests, int history)
{
    const QString folder = ApiClient::folder();
    FeatureFiles::writeJSON(folder + "/workspace.json", ApiFiles::encodeWorkspace(workspaceOf(requests)), false);
    std::vector<ApiHistoryEntry> entries;
    for (int i = 0; i < history; ++i) {
        ApiHistoryEntry e;
        e.id = newRecordId();
        e.date = QDateTime::currentDateTimeUtc();
        e.request = sampleRequest(i);
        e.status = 200;
        e.ms = 12;
        entries.push_back(std::move(e));
    }
    FeatureFiles::writeJSON(folder + "/history.json", ApiFiles::encodeHistory(entries), false);
}

void BM_SaveOnTheUIThread5000Requests(benchmark::State& state)
{
    writeFixture(5000, 200);
    ApiClient client;
    // SkipWithError does not return: the flush below still runs, and the loop then makes no
    // rounds.
    if (!QTest::qWaitFor([&] { return client.secretsReady(); }, 60000))
        state.SkipWithError("the keyring's secrets never came");
    // Flushes before the first round too, so that each timed save follows a flush and one rename.
    client.flush();
    int n = 0;
    for (auto _ : state) {
        // The rising number makes each name new, so every round has a changed collection to save.
        client.renameCollection(client.collections()[0].id, QStringLiteral("renamed %1").arg(++n));
        const auto start = std::chrono::steady_clock::now();
        client.save();
        const auto end = std::chrono::steady_clock::now();
        // SetIterationTime takes seconds, which is what duration<double> holds by default.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        client.flush();
    }
    // The product is right only because workspaceOf fills each collection with exactly 500
    // requests.
    state.counters["requests"] = double(client.collections().size() * 500);
}
// UseManualTime reports the span measured around save(); without it the rename and the flush would
// count too.
BENCHMARK(BM_SaveOnTheUIThread5000Requests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Load10000Requests(benchmark::State& state)
{
    writeFixture(10000, 200);
    for (auto _ : state) {
        ApiClient client;
        benchmark::DoNotOptimize(client.collections().data());
        // Leaves the keyring wait out of the figure. Timing resumes before the scope closes, so
        // destroying the client is counted along with constructing it.
        state.PauseTiming();
        if (!QTest::qWaitFor([&] { return client.secretsReady(); }, 60000))
            state.SkipWithError("the keyring's secrets never came");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load10000Requests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
