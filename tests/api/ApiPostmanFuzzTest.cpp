// Runs the Postman file fuzz target: on a fixed corpus in this process, and
// as a real libFuzzer binary built with clang for a short time.

#include "api/ApiFuzzSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// Feeds Postman files to one fuzz target in two ways. The first test calls the target function in
// this process and passes a generator with a constant seed; the second hands the same seed files
// to a separately built libFuzzer binary. Both read one list, so a new sample added to seeds()
// reaches both.
int postmanFuzzOne(const uint8_t* data, size_t size);

namespace {

QList<QByteArray> seeds()
{
    return {
        R"({"info":{"name":"C"},"auth":{"type":"bearer","bearer":[{"key":"token","value":"t"}]},"variable":[{"key":"base","value":"http://h"}],
            "item":[{"name":"A","auth":{"type":"noauth"},"item":[{"name":"R","request":{"method":"post","url":{"raw":"{{base}}/a?x=1#f",
            "query":[{"key":"x","value":"1"},{"key":"y","value":2,"disabled":true}]},"header":[{"key":"H","value":true}],
            "body":{"mode":"raw","raw":" [1]","options":{"raw":{"language":"xml"}}}}}]},{"name":"T","request":"h/t"}]})",
        R"({"item":[{"request":{"url":{"protocol":"https","host":["a","b"],"path":["x",""],"query":[{"key":"q","value":null}]},
            "body":{"mode":"formdata","formdata":[{"key":"f","type":"file","src":["/a"]},{"value":"v"}]},
            "auth":{"type":"apikey","apikey":{"key":"k","value":"v","in":"query"}}}},
            {"request":{"body":{"mode":"urlencoded","urlencoded":[{"key":"a","value":"1"}]},"auth":{"type":"basic","basic":[{"key":"username","value":"u"}]}}},
            {"request":{"body":{"mode":"graphql","graphql":{"query":"{ a }","variables":"{\"v\":[1]}"}},"auth":{"type":"digest"}}}]})",
        R"({"name":"env","values":[{"key":"a","value":"1","enabled":false},{"key":"b","value":1.5e300,"disabled":true},{"key":"c","value":{"x":[]}}]})",
        R"({"info":{"name":"\ud800 caf\u00e9 \u0000"},"item":[{"name":"\udfff","request":"\u00df://\u0130/\ud83d\ude00"}]})",
        R"({"item":[{"item":[{"item":[{"name":"deep","request":{"method":"\u00dfet"}}]}]}]})",
    };
}

} // namespace

TEST(ApiPostmanFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // With a constant seed, a failing input comes up again on the next run.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), postmanFuzzOne, random);
}

TEST(ApiPostmanFuzz, LibFuzzerFindsNothingInAShortRun)
{
    // Sources named here are those this target adds; expectFuzzerFindsNothing appends the shared
    // ones.
    mirelto::test::expectFuzzerFindsNothing(
        QStringLiteral("api_postman_fuzz"),
        {"tests/api/fuzz/ApiPostmanFuzz.cpp", "src/api/ApiPostman.cpp", "src/api/ApiCollection.cpp"},
        QStringLiteral("/src/api/ApiPostman.cpp"), seeds());
}
