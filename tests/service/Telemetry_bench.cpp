// The UI-thread cost of usage events: one event into a full queue, and a
// burst of 1,000 events in one event-loop turn together with that turn's
// write of the queue to a settings file on disk.

#include "platform/Defaults.h"
#include "support/BenchMain.h"
#include "service/Telemetry.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

JSONValue hello(int i)
{
    return JSONValue::object({{"sdk", "rn"}, {"platform", i % 2 ? "ios" : "android"}});
}

void BM_TrackIntoAFullQueue(benchmark::State& state)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("defaults.json"));
    Telemetry telemetry(defaults);
    for (int i = 0; i < int(Telemetry::queueCap); ++i)
        telemetry.track("device.connected", hello(i));
    int i = 0;
    for (auto _ : state)
        telemetry.track("device.connected", hello(++i));
    state.counters["queued"] = double(telemetry.queue().size());
}
BENCHMARK(BM_TrackIntoAFullQueue)->Unit(benchmark::kMicrosecond);

void BM_BurstOf1000WithTheStoreWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("defaults.json"));
    Telemetry telemetry(defaults);
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < 1000; ++n)
            telemetry.track("device.connected", hello(++i));
        telemetry.saveNow();
    }
    state.counters["bytes"] = double(defaults.data("telemetry.queue")->size());
}
BENCHMARK(BM_BurstOf1000WithTheStoreWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runBenchmarks(argc, argv);
}
