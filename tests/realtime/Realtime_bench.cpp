// The realtime client under load from a loopback peer: 20,000 WebSocket
// messages a second for 10 s (the longest main-loop turn, and RSS once the
// log is at its cap against RSS at the end), and an event stream of 1 GB in
// one endless line (peak RSS). Prints one line per run.

#include "api/BackendFiles.h"
#include "realtime/RealtimeClient.h"
#include "realtime/RealtimePeer.h"
#include "support/TurnMeter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <string>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Finds the line starting with the key and turns its kB into MB. For "VmRSS: 204800 kB", stod
// skips the blanks, stops at the unit and gives 204800, so the result is 200. A key that is not
// there gives 0.
double statusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = key;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

// Flushes first so that messages still waiting are in the log, then looks at the last five entries
// only. With 5,000 entries that is 4999 down to 4995, which keeps a check made on every poll cheap
// even at the cap.
bool logHas(RealtimeClient& client, const QString& text)
{
    client.flushLog();
    const auto& log = client.messages();
    for (qsizetype i = log.size() - 1; i >= 0 && i >= log.size() - 5; --i)
        if (log[i].text == text)
            return true;
    return false;
}

void BM_RealtimeWebSocketFlow(benchmark::State& state)
{
    RealtimePeer peer;
    if (!peer.ok()) {
        state.SkipWithError(peer.error().toStdString().c_str());
        return;
    }
    // The folder is emptied before the client is constructed, so the run starts without files left
    // there by an earlier one.
    QDir(BackendFiles::folder(RealtimeFiles::folder)).removeRecursively();
    for (auto _ : state) {
        RealtimeClient client;
        client.setUrl(peer.ws(QStringLiteral("/rate/20000/10")));
        TurnMeter turns;
        client.open();
        if (!QTest::qWaitFor([&] { return client.state() == RealtimeClient::State::connected; }, 20000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        // Started once the connection is up, so the handshake is not part of the longest turn.
        turns.start();
        double rssAtCap = 0;
        if (!loopUntil(
            [&] {
                // Zero means not sampled yet, so memory is read once, on the first poll that finds
                // the log full. This comes before logHas() flushes and therefore sees the log as
                // the last poll left it. If the cap is never reached, the figure stays 0.
                if (rssAtCap == 0 && client.messages().size() == RealtimeClient::logLimit)
                    rssAtCap = statusMB("VmRSS:");
                return logHas(client, QStringLiteral("rate done"));
            },
            60000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        turns.stop();
        const double rssEnd = statusMB("VmRSS:");
        std::printf("realtime ws flow: 20000 msg/s for 10 s, longest_turn=%.1f ms (most cpu in a turn %.1f ms) "
                    "rss_at_cap=%.0f MB rss_end=%.0f MB\n",
                    turns.longestMs(), turns.longestCpuMs(), rssAtCap, rssEnd);
        state.counters["longest_turn_ms"] = turns.longestMs();
        state.counters["longest_turn_cpu_ms"] = turns.longestCpuMs();
        state.counters["rss_at_cap_MB"] = rssAtCap;
        state.counters["rss_end_MB"] = rssEnd;
        client.disconnect();
    }
}
// One iteration is the whole ten-second flow. Real time is reported because most of the run
// depends on the peer's pace, not on CPU time.
BENCHMARK(BM_RealtimeWebSocketFlow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_RealtimeEndlessStream(benchmark::State& state)
{
    RealtimePeer peer;
    if (!peer.ok()) {
        state.SkipWithError(peer.error().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        RealtimeClient client;
        client.setProto(RealtimeProtocol::sse);
        client.setUrl(peer.sse(QStringLiteral("/endless/1024")));
        // Read before open(), as the baseline against which the peak is printed.
        const double before = statusMB("VmRSS:");
        TurnMeter turns;
        turns.start();
        client.open();
        double peak = before;
        if (!loopUntil(
            [&] {
                // The peak is the highest of the samples taken on each poll, starting from the
                // baseline.
                peak = std::max(peak, statusMB("VmRSS:"));
                return client.state() == RealtimeClient::State::disconnected && client.generation() == 1;
            },
            600000)) {
            state.SkipWithError("the peer did not deliver");
            return;
        }
        turns.stop();
        std::printf("realtime endless stream: 1 GB line, rss_before=%.0f MB peak_rss=%.0f MB longest_turn=%.1f ms\n",
                    before, peak, turns.longestMs());
        state.counters["peak_rss_MB"] = peak;
        // 1 << 30 is 1,073,741,824 bytes, the length of the line. It is set inside the loop and
        // covers one pass, which fits only as long as the benchmark is registered with a single
        // iteration.
        state.SetBytesProcessed(qint64(1) << 30);
    }
}
BENCHMARK(BM_RealtimeEndlessStream)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
