#pragma once

// What a fuzz harness gives the fuzz binary it is built into. Each harness
// (tests/<folder>/fuzz/*.cpp) defines mirelto::fuzz::targets(); the table in
// tests/fuzz/CMakeLists.txt says which sources it is built with.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace mirelto::fuzz {

// One reader's fuzz target: `run` checks what must hold for any input and
// aborts when it does not; `seeds` are the inputs it starts from. `missed`,
// when set, is asked once the seeds have run and names what they failed to
// reach (null when they reached it), so that the seeds cannot silently stop
// getting past the first checks of the reader.
struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    QList<QByteArray> (*seeds)();
    const char* (*missed)() = nullptr;
};

// The targets of this harness.
QList<Target> targets();

// A check that holds for every input: abort, so that libFuzzer keeps the
// input that broke it.
inline void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace mirelto::fuzz
