// Runs the JSON fuzz target: on a fixed corpus in this process, and as a real
// libFuzzer binary built with clang for a short time.

#include "store/JSONValue.h"

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// Declared under the C name that libFuzzer calls, so the corpus test can run the same checks
// without libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using mirelto::JSONValue;

// Both tests start from these texts. They include an integer that a double cannot hold,
// 9007199254740993, repeated keys, an empty key and 301 nested arrays, and also input that cannot
// be parsed: an unfinished array and bytes that are not UTF-8.
QList<QByteArray> seeds()
{
    return {
        R"({"t":"net.start","id":"7","method":"post","url":"https://h.test/a?b=1","ts":1700000000000,
            "headers":{"Content-Type":"application/json"},"body":"{\"q\":\"query A { a }\"}"})",
        R"({"t":"state","state":{"a":[1,2.5,-0,1e300,9007199254740993,true,null,"\u00e9\ud83d\ude00"]}})",
        R"({"t":"nlog","entries":[{"ts":-1,"level":"fault","msg":"x"},3,{"ts":"1"}]})",
        R"([{"": {"": []}}, "\/\b\f\n\r\t\u0000\u001f"])",
        R"({"a":1,"a":2,"\uffff":3,"\ud800\udc00":4})",
        "  \"fragment\"  ",
        "123456789012345678901234567890",
        "[" + QByteArray(300, '[') + QByteArray(300, ']') + "]",
        "{\"k\":\"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\"}",
        "[1,",
        "\xff\xfe",
    };
}

} // namespace

TEST(JSONFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // The fixed seed gives the same random sequence in each run, so a failure can be repeated.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(JSONFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("json_wire_fuzz"),
         {"tests/store/fuzz/JSONWireFuzz.cpp", "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp",
          "src/store/Wire.cpp"},
         QStringLiteral("/src/store/JSONValue.cpp"),
         {"-lQt6Core", "-lsimdjson"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    ASSERT_TRUE(run.finished);
    // libFuzzer exits with a non-zero code when it finds a failure; the end of its output is
    // shown, where the report stands.
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
