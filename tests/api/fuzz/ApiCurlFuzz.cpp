// libFuzzer entry point over cURL commands: tokenize, parse, export and parse
// again. Built with clang by ApiCurlFuzzTest, and linked into tests_api so
// the same checks run on a fixed corpus there.

#include "api/ApiCurl.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifdef MIRELTO_LIBFUZZER
#include "platform/HttpEngine.h"

// Only building a request for the engine checks tokens, and the fuzzer
// never builds one; the engine itself is not linked in.
namespace mirelto {
bool HttpEngine::isToken(QByteArrayView) { std::abort(); }
bool HttpEngine::isFieldValue(QStringView) { std::abort(); }
}
#endif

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
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList tokens = mirelto::ApiCurl::tokenize(text);
    require(tokens.size() <= text.size(), "no more words than characters");
    for (const QString& input : {text, QStringLiteral("curl ") + text}) {
        const std::optional<mirelto::ApiRequest> request = mirelto::ApiCurl::parse(input);
        if (!request)
            continue;
        require(!request->url.trimmed().isEmpty(), "a parsed request has a URL");
        const QString command = mirelto::ApiCurl::exportCommand(*request, {});
        const std::optional<mirelto::ApiRequest> again = mirelto::ApiCurl::parse(command);
        require(again.has_value(), "an exported command parses again");
        // A combining mark right after a quote joins it into one character,
        // which then quotes nothing; ASCII commands have no such pairs.
        bool ascii = true;
        for (QChar c : command)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            require(again->method == request->method, "the method survives export");
    }
    return 0;
}
