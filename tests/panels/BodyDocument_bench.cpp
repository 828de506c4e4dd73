// A 10 MB JSON response made ready to show (parse, the pretty display text,
// the tree's root), its first screen alone, and a find over it that walks the
// whole tree without a hit. Prints the time of one of each.

#include "panels/BodyDocument.h"
#include "panels/JSONTreeModel.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace mirelto;

namespace {

// A list of records of about `bytes` bytes, as an API sends them.
QString response(qsizetype bytes)
{
    QString out = QStringLiteral(R"({"page":1,"next":"https://api.shop.test/v1/items?page=2","items":[)");
    for (int i = 0; out.size() < bytes; ++i) {
        if (i)
            out += u',';
        out += QStringLiteral(R"({"id":%1,"sku":"SKU-%1","title":"Caf\u00e9 chair %1","price":%2,"stock":%3,)"
                              R"("tags":["home","chair","oak"],"dims":{"w":45.5,"h":90,"d":50},"active":%4,)"
                              R"("url":"https://shop.test/items/%1","note":null})")
                   .arg(i)
                   .arg(i * 0.25 + 9.99)
                   .arg(i % 37)
                   .arg(i % 2 ? "true" : "false");
    }
    out += QStringLiteral("]}");
    return out;
}

const QString& tenMegabytes()
{
    static const QString text = response(10'000'000);
    return text;
}

void BM_BodyReadyToShow(benchmark::State& state)
{
    const QString& text = tenMegabytes();
    for (auto _ : state) {
        auto d = std::make_unique<BodyDocument>(text);
        auto tree = std::make_unique<JSONTreeModel>(QStringLiteral("$"), *d->json());
        benchmark::DoNotOptimize(tree->rowCount());
        benchmark::DoNotOptimize(d->displayText().size());
        // Letting go of a body is no part of making it ready.
        state.PauseTiming();
        tree.reset();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(text.toUtf8().size()) / 1e6;
}
BENCHMARK(BM_BodyReadyToShow)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the first screen waits for: the parse, the display text as far as the
// text view shows it, and the tree's root.
void BM_BodyFirstScreen(benchmark::State& state)
{
    const QString& text = tenMegabytes();
    for (auto _ : state) {
        auto d = std::make_unique<BodyDocument>(BodyDocument::firstPart(text));
        auto tree = std::make_unique<JSONTreeModel>(QStringLiteral("$"), *d->json());
        benchmark::DoNotOptimize(tree->rowCount());
        benchmark::DoNotOptimize(d->shownText().size());
        state.PauseTiming();
        if (d->complete() || !d->truncated())
            state.SkipWithError("the first part is the whole");
        tree.reset();
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BodyFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BodyFindWithoutHit(benchmark::State& state)
{
    const BodyDocument d(tenMegabytes());
    for (auto _ : state) {
        const QList<JSONValue::Hit> hits = d.find(QStringLiteral("no such text"));
        if (!hits.isEmpty())
            state.SkipWithError("a hit");
        benchmark::DoNotOptimize(hits.size());
    }
}
BENCHMARK(BM_BodyFindWithoutHit)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
