// Runs the cURL command fuzz target: on a fixed corpus in this process, and
// as a real libFuzzer binary built with clang for a short time.

#include "api/ApiFuzzSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// Runs one corpus through the same libFuzzer entry point in two ways. The first test hands the
// function below to runCorpus with a seeded generator. The second passes the same seeds, with a
// list of sources, to expectFuzzerFindsNothing. C linkage is needed because libFuzzer's entry
// point goes by its unmangled name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Each entry is a whole command line mixing quoting styles, options and non-ASCII bytes. Several
// are broken on purpose, with an unclosed quote or a final backslash.
QList<QByteArray> seeds()
{
    return {
        "curl 'https://api.x.test/v1/items?page=2' \\\n  -H 'accept: application/json' \\\n"
        "  -H 'content-type: application/json' --data-raw '{\"a\":\"it'\\''s\"}' --compressed",
        "curl -XPOST -u jane:pw -d 'a=1&b=%41+c' -G --data-urlencode 'q=a b' x.test",
        "curl -F 'f=@\"/tmp/a;b.png\";type=image/png' --form-string 'g=@x' -F 'h=<y' -H 'X;' https://x.test",
        "curl $'\\u00e9\\x41\\n' \"a\\\"b\\\\\" \\' -I --url=http://[::1]/{{a}}",
        "curl -o out -m 5 --max-time=3 -H -X -X post https://x.test/caf\xc3\xa9 -b 'a=1' -A ua -e r",
        "/usr/bin/curl --json '[1]' -H 'Content-Type: text/plain' x.test \r\n -d '<a/>'",
        "curl '-x://y' --url -z",
        "curl x.test $'\\ud800' '\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa' \xcc\x81' \\",
        // Quotes that the export reopens before a combining mark.
        QByteArray::fromBase64("YyQvJwD0XNbT1ifWomFcIjAtAAAAAAAAADth1tNJIDAtLWN1cmwgLUYgHSY9QCJjdXJsICQvJw8AAAB1cg=="),
        QByteArray::fromBase64("Y3VybCAtWGBgYyQvJwD0AgAAAAAAAABc1tPWJ9aiYVwiAD0AAGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYGBgYG"
                               "BgYGBgYGBgYGBgYGA="),
    };
}

} // namespace

TEST(ApiCurlFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // The fixed seed gives the same random sequence on each run, so a failure can be repeated.
    QRandomGenerator random(20261220);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(ApiCurlFuzz, LibFuzzerFindsNothingInAShortRun)
{
    // A source that the target comes to depend on has to join this list as well.
    mirelto::test::expectFuzzerFindsNothing(
        QStringLiteral("api_curl_fuzz"),
        {"tests/api/fuzz/ApiCurlFuzz.cpp", "src/api/ApiCurl.cpp", "src/api/ApiBuilder.cpp", "src/api/ApiVariables.cpp",
         "src/api/TestData.cpp", "src/api/ApiHistoryEntry.cpp", "src/platform/Base64.cpp", "src/platform/Crypto.cpp"},
        QStringLiteral("/src/api/ApiCurl.cpp"), seeds());
}
