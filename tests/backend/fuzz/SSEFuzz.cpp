// libFuzzer entry point over the event-stream reader: any chunking of the
// same bytes gives the same events and drops, and the held bytes stay under
// the bound. Built with clang by SSEFuzzTest, and linked into tests_backend
// so the same checks run on a fixed corpus there.

#include "backend/SSEParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace mirelto;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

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
        const qsizetype size = seed == 0 ? bytes.size() : qsizetype(1 + step % 7);
        step = step * 1103515245u + 12345u;
        std::vector<SSEEvent> got = p.feed(bytes.sliced(at, std::min(size, bytes.size() - at)));
        require(p.buffered() <= limit + 1, "held bytes stay under the bound");
        run.events.insert(run.events.end(), got.begin(), got.end());
        run.dropped += p.takeDropped();
        at += size;
    }
    return run;
}

} // namespace

extern "C" int SSEFuzzOne(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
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

#ifdef MIRELTO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SSEFuzzOne(data, size); }
#endif
