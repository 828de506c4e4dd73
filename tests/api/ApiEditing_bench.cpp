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
    // The list the text came from, so unchanged lines are matched too.
    const std::vector<ApiPair> existing = ApiEditing::parseBulk(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(ApiEditing::parseBulk(text, existing));
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_BulkParse50000Lines)->Unit(benchmark::kMillisecond);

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
