// Filtering the store's 5,000 WebSocket frames of 4 KiB each with a typed
// query (every frame tested again). Prints the time of one pass.

#include "network/WsFramesModel.h"

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_FilterFramesWithQuery(benchmark::State& state)
{
    const QUuid device = QUuid::createUuid();
    CappedList<WsFrame> list(5000);
    std::vector<WsFrame> frames;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 5000; ++i) {
        QString data = QStringLiteral(R"({"type":"tick","seq":%1,"quotes":[)").arg(i);
        for (int q = 0; data.size() < 4096 - 40; ++q)
            data += QStringLiteral(R"({"sym":"SYM%1","bid":%2,"ask":%3},)").arg(q).arg(100 + q * 0.5).arg(101 + q * 0.5);
        data += QStringLiteral("{}]}");
        frames.push_back(WsFrame::make(QStringLiteral("%1:s%2").arg(device.toString()).arg(i % 3), device, now, i % 2 == 0,
                                       data, false, std::nullopt));
    }
    list.appendAll(std::move(frames));
    WsFramesModel model(list, [](const QUuid&) { return true; });
    // What a user types, one letter at a time: each query differs from the last.
    const QStringList typed{QStringLiteral("O"), QStringLiteral("Or"), QStringLiteral("Ord"), QStringLiteral("Orde"),
                            QStringLiteral("Order"), QStringLiteral("Order:"), QStringLiteral("Order:4")};
    int n = 0;
    for (auto _ : state) {
        model.setQuery(typed[n++ % typed.size()]);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["frames"] = double(list.size());
}
BENCHMARK(BM_FilterFramesWithQuery)->Unit(benchmark::kMillisecond);

} // namespace
