// Runs the request card fuzz target: on a fixed corpus in this process, and
// as a real libFuzzer binary built with clang for a short time.

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// The entry point libFuzzer calls, with C linkage so that its name matches. Declared here so that
// the first test can call the target directly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Both tests start from these inputs: a URL, forms, cookies, whole and cut-off JSON, a repeated
// key, and bytes that are not valid UTF-8, such as \xff.
QList<QByteArray> seeds()
{
    return {
        "https://jane:pw@h.test/v/eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl?page=2&token=x&&Sig=1#access_token=a&b",
        R"({"user":{"password":{"a":"x","n":7}},"pin":1234,"list":[1,"s",true,null],"u":"a/b"})",
        R"({"refresh_token":"abc","nested":{"otp":[1,2,{"k":"v"}],"x":"\"q\\)",
        "user=jane&secret=s3&key=k",
        "Cookie\na=1; b; =c;; d = e",
        "Set-Cookie\nsid=1; Path=/\n;;\nx",
        "  \"k\" : \"\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\",\t-1.5E-3\xe2\x80\xa6",
        "[[[[[[[[[[{\"session\":\"s\"}]]",
        "\"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\" e\xcc\x81 \xed\xa0\x80 \xff",
        "{\"pin\": 0123}",
        R"({"b":[{"k":1,"k":[2,3]},{"x":"\u00e9"}],"a":{"z":1e5,"y":[true,null]},"a":-0.5})",
    };
}

} // namespace

TEST(ShareCardFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // A fixed seed makes the same damaged copies on each run, so a failure can be repeated.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(ShareCardFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    // The binary is built apart from this test program, so the sources it needs and their
    // libraries are listed here.
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("share_card_fuzz"),
         {"tests/network/fuzz/ShareCardFuzz.cpp", "src/network/ShareMask.cpp", "src/network/ShareExcerpt.cpp",
          "src/network/ShareStyle.cpp",
          "src/platform/Graphemes.cpp", "src/store/JSONValue.cpp", "src/store/JSONReader.cpp",
          "src/store/JSONWriter.cpp"},
         QStringLiteral("/src/network/ShareMask.cpp"),
         {"-lQt6Core", "-lQt6Gui", "-lsimdjson"}},
        &error);
    // An empty path means the build failed; running it would only hide the reason held in error.
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    ASSERT_TRUE(run.finished);
    // libFuzzer exits with a nonzero code on a finding. Its report comes last, so the end of the
    // error output is shown.
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
