// libFuzzer entry point over test files: any bytes give a test or a clean
// failure, and a test that reads writes the same bytes after another round.
// Built with clang by TestFileFuzzTest, and linked into tests_e2e so the same
// checks run on a fixed corpus there.

#include "e2e/TestFile.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace mirelto;
    const std::optional<E2ETest> test =
        TestFile::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!test)
        return 0;
    const QByteArray written = TestFile::encode(*test);
    const std::optional<E2ETest> again = TestFile::decode(written);
    require(again.has_value(), "a written test reads back");
    require(again->id == test->id && again->name == test->name, "id and name survive");
    require(again->steps.size() == test->steps.size(), "every step survives");
    require(TestFile::encode(*again) == written, "a second round writes the same bytes");
    return 0;
}
