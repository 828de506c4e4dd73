// Runs the test-file fuzz target: on a fixed corpus in this process, and as a
// real libFuzzer binary built with clang for a short time.

#include "e2e/TestFile.h"

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// The C linkage and the signature have to match the definition in the fuzz target, because
// libFuzzer finds its entry point by this unmangled name. Declared here, the same function also
// runs inside the test process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

QList<QByteArray> seeds()
{
    return {
        R"({"format":"mirelto-test","id":"A/B","name":"Login","continueOnFailure":true,"steps":[
            {"kind":"mock","method":"POST","url":"/api/login","status":201,"body":"{\"ok\":true}","delayMs":250},
            {"kind":"waitForRequest","method":"*","url":"/r/","timeoutMs":-1,"expectStatus":9007199254740993,
             "checks":[{"target":"request","path":"a[0].b","op":"exists"},{"path":"x","value":"1"}]},
            {"kind":"type","testID":"email","text":"\u00e9\ud83d\ude00","submit":1,"enabled":false},
            {"kind":"expectState","path":"cart.count","op":"notEquals","value":"0","timeoutMs":1e300},
            {"kind":"command","name":"login","arg":"bob"},{"kind":"expectLog","level":"error","text":"Pay"}]})",
        R"({"steps":[{"kind":"tap","checks":[1]},{"kind":"wait","ms":"5"},{"kind":"expectNoErrors","op":"nope"}]})",
        R"({"id":7,"name":null,"steps":[]})",
        R"({"steps":[{"kind":"swipe"}]})",
        R"({"steps":{}})",
        "[" + QByteArray(600, '[') + QByteArray(600, ']') + "]",
        "{\"steps\":[],\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
        "{\"steps\":[{\"kind\":\"tap\",\"testID\":\"\xff\xfe\"}]}",
    };
}

} // namespace

TEST(TestFileFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // A fixed seed repeats the same random sequence, so a failing damaged copy comes up again on
    // the next run.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(TestFileFuzz, NestingPastTheParserLimitIsAFailure)
{
    // Everything but the depth under "x" is valid here, so the depth alone decides the result.
    const QByteArray deep = "{\"steps\":[],\"x\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}";
    EXPECT_FALSE(mirelto::TestFile::decode(deep));
    const QByteArray shallow = "{\"steps\":[],\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_TRUE(mirelto::TestFile::decode(shallow));
}

TEST(TestFileFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    // The sources and libraries are all that the binary is linked from. When TestFile.cpp comes to
    // need another source, it has to be added here or the build fails.
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("e2e_test_file_fuzz"),
         {"tests/e2e/fuzz/TestFileFuzz.cpp", "src/e2e/TestFile.cpp", "src/e2e/E2ETest.cpp", "src/api/CheckOp.cpp",
          "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp", "src/localisation/L10n.cpp",
          "src/localisation/L10nStrings.cpp", "src/localisation/FeatureStrings.cpp",
          "src/localisation/BackendStrings.cpp", "src/localisation/WebStrings.cpp",
          "src/localisation/PushStrings.cpp", "src/localisation/ModelStrings.cpp", "src/platform/Defaults.cpp",
          "src/platform/Files.cpp"},
         QStringLiteral("/src/e2e/TestFile.cpp"),
         {"-lQt6Core", "-lsimdjson", "-licui18n", "-licuuc", "-licudata"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    // Checked before the exit code, which means something only for a run that ended.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
