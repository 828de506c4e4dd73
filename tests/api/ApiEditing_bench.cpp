// The editors' text rules on large inputs: a pasted bulk text of 50,000
// lines read into pairs, and Beautify of a 10 MB JSON body.

#include "api/ApiEditing.h"

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_BulkParse50000Lines(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 50000; ++i)
        text += QStringLiteral("%1X-Header-%2: value number %2 ; q=0.9\r\n").arg(i % 7 ? "" : "//").arg(i);
    // A paste into an empty list (every line new), or a keystroke in a text
    // whose lines are already pairs (every line matched).
    std::vector<ApiPair> existing = state.range(0) ? ApiEditing::parseBulk(text) : std::vector<ApiPair>();
    // The keystroke: one line in the middle differs from its pair.
    if (!existing.empty())
        existing[25000].value += u'x';
    for (auto _ : state)
        benchmark::DoNotOptimize(ApiEditing::parseBulk(text, existing));
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_BulkParse50000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Beautify10MB(benchmark::State& state)
{
    QString body = QStringLiteral("[");
    for (int i = 0; body.size() < (10 << 20); ++i)
        body += QStringLiteral("%1{\"id\":%2,\"name\":\"item %2\",\"tags\":[\"a\",\"b\"],\"price\":12.5,\"ok\":true}")
                    .arg(i ? "," : "")
                    .arg(i);
    body += u']';
    for (auto _ : state)
        benchmark::DoNotOptimize(ApiEditing::beautify(body));
    state.SetBytesProcessed(state.iterations() * body.size() * 2);
}
BENCHMARK(BM_Beautify10MB)->Unit(benchmark::kMillisecond);

} // namespace
