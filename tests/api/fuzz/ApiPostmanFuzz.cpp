// libFuzzer entry point over Postman files: load, export and load again.
// Built with clang by ApiPostmanFuzzTest, and linked into tests_api (under
// its own name, beside the cURL target) so the same checks run on a fixed
// corpus there.

#include "api/ApiPostman.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

int postmanFuzzOne(const uint8_t* data, size_t size)
{
    using namespace mirelto;
    const std::optional<ApiPostman::Imported> loaded =
        ApiPostman::load(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!loaded)
        return 0;
    if (const ApiCollection* c = std::get_if<ApiCollection>(&*loaded)) {
        const std::optional<QByteArray> bytes = ApiPostman::exportCollection(*c);
        require(bytes.has_value(), "a loaded collection exports");
        const std::optional<ApiPostman::Imported> again = ApiPostman::load(*bytes);
        require(again && std::holds_alternative<ApiCollection>(*again), "an exported collection loads again");
        const ApiCollection& back = std::get<ApiCollection>(*again);
        require(back.requests.size() == c->requests.size(), "every exported request comes back");
        require(back.name == c->name, "the name survives export");
        for (size_t i = 0; i < c->requests.size(); ++i) {
            require(back.requests[i].method == c->requests[i].method, "the method survives export");
            require(back.requests[i].url == c->requests[i].url, "the URL survives export");
            require(back.requests[i].auth == c->requests[i].auth, "the auth survives export");
        }
    } else {
        const ApiEnvironment& e = std::get<ApiEnvironment>(*loaded);
        const std::optional<QByteArray> bytes = ApiPostman::exportEnvironment(e);
        require(bytes.has_value(), "a loaded environment exports");
        const std::optional<ApiPostman::Imported> again = ApiPostman::load(*bytes);
        require(again && std::holds_alternative<ApiEnvironment>(*again), "an exported environment loads again");
        require(std::get<ApiEnvironment>(*again).name == e.name, "the name survives export");
    }
    return 0;
}

#ifdef MIRELTO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return postmanFuzzOne(data, size); }
#endif
