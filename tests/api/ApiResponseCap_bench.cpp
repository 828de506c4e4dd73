// Memory of a response that never ends, sent through the API client from a
// loopback server until the client's cap ends it: the peak resident size
// over the size just before the send, at 30 MB/s and at loopback speed
// (argument 0).

#include "api/ApiClient.h"
#include "support/StreamPeer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// A line of /proc/self/status, in MiB.
double statusMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void BM_NeverEndingResponsePeakRSS(benchmark::State& state)
{
    test::StreamPeer peer(double(state.range(0)));
    if (!peer.started()) {
        state.SkipWithError("the stream peer did not start");
        return;
    }
    QDir(ApiClient::folder()).removeRecursively();
    ApiClient client;
    if (!QTest::qWaitFor([&] { return client.secretsReady(); }, 60000))
        state.SkipWithError("the keyring's secrets never came");
    client.newCollection(QStringLiteral("C"));
    client.newRequest(client.collections()[0].id);
    const QString id = *client.selected();
    ApiRequest request = *client.request(id);
    request.setURL(peer.url(QStringLiteral("/chunked")));
    client.update(request);
    double idle = 0, peak = 0;
    QString error;
    for (auto _ : state) {
        idle = statusMiB("VmRSS:");
        resetPeak();
        bool done = false;
        client.send(id, [&](const ApiResponse& r) {
            done = true;
            error = r.error.value_or(QString());
        });
        if (!QTest::qWaitFor([&] { return done; }, 600000))
            state.SkipWithError("no response");
        peak = statusMiB("VmHWM:");
    }
    state.counters["idle_MiB"] = idle;
    state.counters["peak_over_idle_MiB"] = peak - idle;
    state.SetLabel(error.toStdString());
}
BENCHMARK(BM_NeverEndingResponsePeakRSS)->Arg(30)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
