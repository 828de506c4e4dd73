// Fuzz target over the event-stream reader: any chunking of the same bytes
// gives the same events and drops, and the held bytes stay under the bound.

#include "fuzz/FuzzTarget.h"

#include "realtime/SSEParser.h"

#include <vector>

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// Small enough for short inputs to reach both the line and the data bound.
constexpr qsizetype limit = 64;

struct Run {
    std::vector<SSEEvent> events;
    int dropped = 0;
};

// Feeds the bytes in chunks whose sizes cycle from `seed`.
Run feed(QByteArrayView bytes, unsigned seed)
{
    SSEParser p(limit);
    Run run;
    qsizetype at = 0;
    unsigned step = seed;
    while (at < bytes.size()) {
        // Seed 0 feeds everything at once and is the reference. Other seeds give sizes from 1 to
        // 7: seed 1 starts with 2, then 5. The unsigned arithmetic on step wraps by definition.
        const qsizetype size = seed == 0 ? bytes.size() : qsizetype(1 + step % 7);
        step = step * 1103515245u + 12345u;
        std::vector<SSEEvent> got = p.feed(bytes.sliced(at, std::min(size, bytes.size() - at)));
        require(p.buffered() <= limit + 1, "held bytes stay under the bound");
        run.events.insert(run.events.end(), got.begin(), got.end());
        // Taking the drops resets the parser's count, so they are added up after every chunk.
        run.dropped += p.takeDropped();
        at += size;
    }
    return run;
}

int sse(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Empty input skips the feeding loop, and all runs then compare equal with no events.
    const Run whole = feed(bytes, 0);
    for (unsigned seed : {1u, 2u, 5u}) {
        const Run split = feed(bytes, seed);
        require(split.events == whole.events, "every chunking gives the same events");
        require(split.dropped == whole.dropped, "every chunking drops the same events");
    }
    for (const SSEEvent& e : whole.events)
        require(!e.event.isEmpty() && e.data.size() <= limit, "events have a type and bounded data");
    return 0;
}

// Includes a data line of 80 bytes, over the bound of 64, and six data lines that join to 56
// bytes, under it. The seed with a zero byte needs its explicit length of 17.
QList<QByteArray> seeds()
{
    return {
        "retry: 10\r\nevent: a\r\ndata: x\r\n\r\n: note\rid: 3\rdata: y\r\r",
        "data: \xd0\xb0\xe2\x82\xac\ndata\n\nid\n\n",
        "\xef\xbb\xbf" "data: bom\n\n",
        QByteArray("id: a\0b\ndata: z\n\n", 17),
        "data: " + QByteArray(80, 'x') + "\n\ndata: after\n\n",
        "data: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0\n\n",
        QByteArray(70, 'a') + "\r\ndata: lost\n\ndata: kept\r",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"realtime.sse", sse, seeds}};
}
