// The request table's model over 100,000 captured requests: a typed query
// with the table sorted by URL (the whole list filtered and sorted again),
// and a batch of 1,000 new requests taken in during one turn. Prints the
// time of one of each.

#include "network/RequestTableModel.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace mirelto;

namespace {

const QUuid device = QUuid::createUuid();

std::vector<NetEntry> requests(int count, int from, std::mt19937& random, bool inOrder)
{
    static const char* const methods[] = {"GET", "GET", "GET", "POST", "PUT", "DELETE"};
    const qint64 base = 1'700'000'000'000;
    std::vector<NetEntry> out;
    out.reserve(size_t(count));
    for (int i = from; i < from + count; ++i) {
        NetEntry e;
        e.id = NetEntry::makeId(device, QString::number(i));
        e.device = device;
        e.method = QString::fromLatin1(methods[random() % 6]);
        e.url = QStringLiteral("https://api%1.shop.test/v1/items/%2?page=%3").arg(random() % 40).arg(random() % 100000).arg(i % 50);
        // In UTC, as the store keeps them.
        e.started = QDateTime::fromMSecsSinceEpoch(base + (inOrder ? i * 10 : qint64(random() % 1'000'000)), Qt::UTC);
        if (random() % 4 != 0) {
            e.status = random() % 10 == 0 ? 500 : 200;
            e.durationMs = double(random() % 2000);
            e.size = qint64(random() % 100000);
            e.done = true;
        }
        out.push_back(std::move(e));
    }
    return out;
}

void BM_TypedQuerySortedByURL(benchmark::State& state)
{
    std::mt19937 random(7);
    CappedList<NetEntry> list(200000);
    list.appendAll(requests(100000, 0, random, true));
    RequestTableModel model(list, [](const QUuid&) { return true; });
    model.setSort(NetColumn::url, true);
    // What a user types, one letter at a time: each query differs from the last.
    const QStringList typed{QStringLiteral("i"), QStringLiteral("it"), QStringLiteral("ite"), QStringLiteral("item"),
                            QStringLiteral("items/"), QStringLiteral("items/1"), QStringLiteral("items/12")};
    int n = 0;
    for (auto _ : state) {
        NetFilter f;
        f.query = typed[n++ % typed.size()];
        model.setFilter(f);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_TypedQuerySortedByURL)->Unit(benchmark::kMillisecond);

// A click on the URL header, and back to the time, with 100,000 rows.
void BM_SortChange(benchmark::State& state)
{
    std::mt19937 random(5);
    CappedList<NetEntry> list(200000);
    list.appendAll(requests(100000, 0, random, true));
    RequestTableModel model(list, [](const QUuid&) { return true; });
    bool url = false;
    for (auto _ : state) {
        url = !url;
        model.setSort(url ? NetColumn::url : NetColumn::started, true);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond);

void BM_BatchOfThousandIntoHundredThousand(benchmark::State& state)
{
    const bool inOrder = state.range(0) == 0;
    const bool byURL = state.range(1) == 1;
    std::mt19937 random(11);
    // The list keeps 100,000, so each batch also drops the oldest 1,000.
    CappedList<NetEntry> list(100000);
    list.appendAll(requests(100000, 0, random, inOrder));
    RequestTableModel model(list, [](const QUuid&) { return true; });
    if (byURL)
        model.setSort(NetColumn::url, true);
    int next = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<NetEntry> batch = requests(1000, next, random, inOrder);
        next += 1000;
        list.appendAll(std::move(batch));
        state.ResumeTiming();
        model.flush();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_BatchOfThousandIntoHundredThousand)
    ->ArgNames({"shuffled", "byURL"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runBenchmarks(argc, argv);
}
