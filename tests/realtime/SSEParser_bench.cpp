// The event-stream reader's throughput: 100 MB of events in chunks of 1–4 KB,
// and one 10 MB line in 1 KB chunks; prints MB/s.

#include "realtime/SSEParser.h"

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_SSEEventsInSmallChunks(benchmark::State& state)
{
    // Built before the timed loop, so only the parsing is measured.
    QByteArray stream;
    for (int i = 0; stream.size() < 100'000'000; ++i)
        stream += "id: " + QByteArray::number(i) + "\nevent: tick\ndata: {\"n\":" + QByteArray::number(i) +
                  ",\"text\":\"a line of event data\"}\n\n";
    for (auto _ : state) {
        SSEParser p;
        size_t events = 0;
        qsizetype size = 1024;
        for (qsizetype at = 0; at < stream.size(); at += size) {
            // Chunk sizes run from 1024 to 4096 and shift with the offset, so the cuts fall at
            // changing places in the events. At 0 the size is 1024; at 1024 it is 1024 + 146 =
            // 1170. The min() below trims the last chunk.
            size = 1024 + (at / 7) % 3073;
            events += p.feed(QByteArrayView(stream).sliced(at, std::min(size, stream.size() - at))).size();
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
}
BENCHMARK(BM_SSEEventsInSmallChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SSEOneTenMegabyteLine(benchmark::State& state)
{
    const QByteArray chunk(1024, 'x');
    for (auto _ : state) {
        SSEParser p;
        p.feed("data: ");
        for (int i = 0; i < 10 * 1024; ++i)
            p.feed(chunk);
        // The result is passed on so that the compiler cannot discard the final call.
        benchmark::DoNotOptimize(p.feed("\n\n"));
    }
    // Counts the 10 MB of data only; the six-byte field prefix is left out.
    state.SetBytesProcessed(qint64(state.iterations()) * 10 * 1024 * 1024);
}
BENCHMARK(BM_SSEOneTenMegabyteLine)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
