#pragma once

// Included by relative path from the fuzz sources: the libFuzzer build gets
// only the include paths of a src/ file.

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mirelto::fuzz {

// One reader's fuzz target: it checks what must hold for any input and
// aborts when it does not; `seeds` are the inputs it starts from.
struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    QList<QByteArray> (*seeds)();
};

} // namespace mirelto::fuzz

// The libFuzzer entry points over a list of targets, the one run chosen by
// MIRELTO_FUZZ_TARGET.
#define MIRELTO_FUZZ_ENTRY_POINTS(targets)                                                                     \
    namespace {                                                                                                \
    const mirelto::fuzz::Target* chosenTarget = nullptr;                                                       \
    }                                                                                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                         \
    {                                                                                                          \
        const char* name = std::getenv("MIRELTO_FUZZ_TARGET");                                                 \
        for (const auto& t : targets())                                                                        \
            if (name && std::strcmp(name, t.name) == 0)                                                        \
                chosenTarget = &t;                                                                             \
        if (!chosenTarget) {                                                                                   \
            std::fprintf(stderr, "set MIRELTO_FUZZ_TARGET to a target name\n");                               \
            std::exit(2);                                                                                      \
        }                                                                                                      \
        return 0;                                                                                              \
    }                                                                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                    \
    {                                                                                                          \
        return chosenTarget->run(data, size);                                                                  \
    }
