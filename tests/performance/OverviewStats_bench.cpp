// The traffic overview over the store's 1,500 requests with 1 MB bodies:
// computed afresh, and through the cache that the page keeps between its
// two-second recomputes.

#include "performance/OverviewStats.h"

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// The pointers refer into the entries of the same object, so the vector must not change once the
// constructor is done.
struct Traffic {
    std::vector<Device> devices;
    std::vector<NetEntry> entries;
    std::vector<const NetEntry*> pointers;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700003600, Qt::UTC);

    Traffic()
    {
        for (int d = 0; d < 3; ++d) {
            Device device;
            device.id = QUuid::createUuid();
            device.app = QStringLiteral("App%1").arg(d);
            devices.push_back(device);
        }
        // QString shares its data between copies, so all 3,000 bodies use one buffer and the set
        // stays small in memory.
        const QString body(1 << 20, u'x');
        for (int i = 0; i < 1500; ++i) {
            NetEntry e;
            e.id = QStringLiteral("d:%1").arg(i);
            e.device = devices[size_t(i % 3)].id;
            e.url = QStringLiteral("https://api%1.shop.test/v1/items/%2?page=3").arg(i % 40).arg(i);
            e.started = QDateTime::fromSecsSinceEpoch(1700000000 + i * 2, Qt::UTC);
            e.requestBody = body;
            e.responseBody = body;
            e.done = i % 50 != 0;
            e.status = i % 7 == 0 ? 500 : 200;
            e.durationMs = double(i % 300);
            entries.push_back(e);
        }
        // A separate loop after filling, since a growing vector moves its elements and would leave
        // earlier pointers dangling.
        for (const NetEntry& e : entries)
            pointers.push_back(&e);
    }
};

void BM_OverviewFresh(benchmark::State& state)
{
    const Traffic t;
    // Building the traffic stays outside the timed loop. With no cache, every pass has to work out
    // the figures from the entries again.
    for (auto _ : state)
        benchmark::DoNotOptimize(OverviewStats(t.pointers, t.devices, t.now, nullptr));
}
BENCHMARK(BM_OverviewFresh)->Unit(benchmark::kMillisecond);

void BM_OverviewCached(benchmark::State& state)
{
    const Traffic t;
    OverviewCache cache;
    // Fills the cache before timing starts, so the loop measures only recomputes over unchanged
    // entries.
    benchmark::DoNotOptimize(OverviewStats(t.pointers, t.devices, t.now, &cache));
    for (auto _ : state)
        benchmark::DoNotOptimize(OverviewStats(t.pointers, t.devices, t.now, &cache));
    state.counters["entries"] = double(t.pointers.size());
}
BENCHMARK(BM_OverviewCached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
