// Reading 10 MB and 100 MB of 25-byte messages from a loopback peer through
// the stream's exact reads: the MB/s of both sizes show whether the time
// grows linearly with the size.

#include "db/TCPStream.h"

#include "LoopbackPeer.h"

#include <benchmark/benchmark.h>

using namespace mirelto;
using test::LoopbackPeer;

namespace {

void BM_ExactReadsOf25ByteMessages(benchmark::State& state)
{
    const qsizetype total = state.range(0) * 1000 * 1000;
    constexpr qsizetype message = 25;
    for (auto _ : state) {
        LoopbackPeer peer([total](int fd, const auto&) {
            const QByteArray chunk(message * 40000, 'm');
            for (qsizetype sent = 0; sent < total; sent += chunk.size())
                LoopbackPeer::sendAll(fd, QByteArrayView(chunk).first(std::min(chunk.size(), total - sent)));
        });
        TCPStream stream(QStringLiteral("127.0.0.1"), peer.port(), {}, std::make_shared<DBCancel>());
        if (!stream.open(10).ok()) {
            state.SkipWithError("open failed");
            return;
        }
        qsizetype got = 0;
        while (got < total) {
            auto r = stream.read(message);
            if (!r.ok()) {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(r.value().data());
            got += message;
        }
    }
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["MB/s"] = benchmark::Counter(double(state.iterations() * total) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactReadsOf25ByteMessages)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
