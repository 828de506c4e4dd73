// The libFuzzer entry points of every fuzz binary. MIRELTO_FUZZ_TARGET picks
// one of the harness's targets; MIRELTO_FUZZ_TABLE, when set, holds the
// target names the table lists for this binary (comma-separated), which must
// be the harness's; MIRELTO_FUZZ_SEEDS names a folder that gets the target's
// seeds before libFuzzer reads it.

#include "fuzz/FuzzTarget.h"

#include <cstring>
#include <string>
#include <vector>

using mirelto::fuzz::Target;

namespace {

const QList<Target>& targets()
{
    static const QList<Target> all = mirelto::fuzz::targets();
    return all;
}

const Target* chosen = nullptr;

std::vector<std::string> split(const char* list)
{
    std::vector<std::string> names;
    std::string name;
    for (const char* c = list;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            if (*c == '\0')
                return names;
        } else {
            name += *c;
        }
    }
}

// A target the table does not list would never run; one the harness lacks
// would fail only when asked for.
bool matchesTable(const char* table)
{
    const std::vector<std::string> listed = split(table);
    bool same = true;
    for (const std::string& name : listed) {
        bool found = false;
        for (const Target& t : targets())
            found = found || name == t.name;
        if (!found) {
            std::fprintf(stderr, "the table lists %s, which the harness does not define\n", name.c_str());
            same = false;
        }
    }
    for (const Target& t : targets()) {
        bool found = false;
        for (const std::string& name : listed)
            found = found || name == t.name;
        if (!found) {
            std::fprintf(stderr, "the harness defines %s, which the table does not list\n", t.name);
            same = false;
        }
    }
    return same;
}

bool writeSeeds(const Target& target, const char* folder)
{
    int n = 0;
    for (const QByteArray& seed : target.seeds()) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.constData(), 1, size_t(seed.size()), file) != size_t(seed.size())) {
            std::fprintf(stderr, "cannot write the seed %s\n", path.c_str());
            if (file)
                std::fclose(file);
            return false;
        }
        std::fclose(file);
        if (target.missed)
            target.run(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
    }
    if (target.missed) {
        if (const char* what = target.missed()) {
            std::fprintf(stderr, "the seeds of %s no longer reach %s\n", target.name, what);
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* table = std::getenv("MIRELTO_FUZZ_TABLE"); table && !matchesTable(table))
        std::exit(2);
    const char* name = std::getenv("MIRELTO_FUZZ_TARGET");
    for (const Target& t : targets())
        if (name && std::strcmp(name, t.name) == 0)
            chosen = &t;
    if (!chosen) {
        std::fprintf(stderr, "set MIRELTO_FUZZ_TARGET to one of:");
        for (const Target& t : targets())
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    if (const char* folder = std::getenv("MIRELTO_FUZZ_SEEDS"); folder && !writeSeeds(*chosen, folder))
        std::exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosen->run(data, size);
}
