// Fuzz targets over received payloads and pasted links: on fixed seeds and
// their damaged copies in this process, and as a libFuzzer binary built with
// clang for a short run.

#include "account/ShareItem.h"

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace mirelto::fuzz {
// Feeds payload decoding and link parsing with the same seeds in two ways: inside the test process
// through runCorpus, then through a separate libFuzzer binary that is built and started from here.
// The two functions declared first are defined in ShareFuzz.cpp without a shared header, so their
// signatures and namespace must stay equal in both places. A seed added to decodeSeeds or
// linkSeeds reaches both tests.
int shareDecode(const uint8_t* data, size_t size);
int shareLink(const uint8_t* data, size_t size);
}

namespace {

using namespace mirelto;

QList<QByteArray> decodeSeeds()
{
    ApiCollection c = ApiCollection::make("C");
    ApiRequest r = ApiRequest::make("R", "POST", "https://x.test/{{a}}?b=1");
    r.form = {ApiPair::make("f", "/tmp/x", true, true)};
    r.bodyKind = ApiBodyKind::json;
    r.body = "{\"token\":\"abc\"}";
    c.requests = {r};
    c.variables = {ApiPair::make("a", "https://{{h}}/")};
    NetRule rule = NetRule::make();
    rule.url = "/api/*";
    // The first four seeds come from ShareItem's own writer and so follow changes to its output.
    // The last two are written by hand, with items that carry hardly any fields and a version
    // given as 1.0.
    return {
        ShareItem(c).payload(1),
        ShareItem(r).payload(2),
        ShareItem(ApiEnvironment::make("E")).payload(3),
        ShareItem::ofRules({rule, rule}).payload(4),
        R"({"format":"mirelto-share","version":1,"kind":"rules","item":[{"id":1}]})",
        R"({"format":"mirelto-share","version":1.0,"kind":"api.request","item":{"form":[{"file":true}]}})",
    };
}

QList<QByteArray> linkSeeds()
{
    // One literal is split before "abcdefghij" because a hex escape takes in every hex digit that
    // follows it. The four-byte sequences in the last seed each become two QChars, so text length
    // and character count differ.
    return {
        "mirelto://share/AbCdEfGhIjKlMnOpQrStUv#ycrLzM3Oz9DR0tPU1dbX2Nna29zd3t_g4eLj5OXm5-g",
        " AbCdEfGhIjKlMnOpQrStUv\n",
        "x share/#AbCdEfGhIjKlMnOpQrStUv",
        "share/\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96" "abcdefghij#A",
        "share/\xf0\x9d\x90\x80\xf0\x9d\x90\x80" "bcdefghijklmnopqrst",
    };
}

} // namespace

TEST(ShareFuzz, SeedsAndTheirDamagedCopiesPassTheChecks)
{
    // A fixed seed starts the generator in the same state on each run.
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(decodeSeeds(), mirelto::fuzz::shareDecode, random);
    mirelto::test::runCorpus(linkSeeds(), mirelto::fuzz::shareLink, random);
}

TEST(ShareFuzz, LibFuzzerFindsNothingInShortRuns)
{
    QString error;
    // The list has to name every source the target needs for linking; when one of them starts to
    // use a further file, that file must be added. MIRELTO_LIBFUZZER switches on the entry points
    // in ShareFuzz.cpp.
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("account_share_fuzz"),
         {"tests/account/fuzz/ShareFuzz.cpp", "src/account/ShareItem.cpp", "src/account/ShareCrypto.cpp",
          "src/network/NetRule.cpp", "src/network/HeaderText.cpp", "src/api/ApiCollection.cpp", "src/api/ApiURL.cpp",
          "src/api/ApiRequest.cpp", "src/api/ApiRecords.cpp", "src/api/CheckOp.cpp", "src/platform/Base64.cpp",
          "src/platform/Crypto.cpp", "src/store/JSONValue.cpp", "src/store/JSONReader.cpp",
          "src/store/JSONWriter.cpp", "src/localisation/L10n.cpp", "src/localisation/L10nStrings.cpp",
          "src/localisation/FeatureStrings.cpp", "src/localisation/BackendStrings.cpp",
          "src/localisation/WebStrings.cpp", "src/localisation/PushStrings.cpp", "src/localisation/ModelStrings.cpp",
          "src/platform/Defaults.cpp", "src/platform/Files.cpp"},
         QStringLiteral("/src/account/ShareItem.cpp"),
         {"-DMIRELTO_LIBFUZZER", "-lQt6Core", "-lsimdjson", "-lcrypto", "-licui18n", "-licuuc", "-licudata"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    // The names must match those LLVMFuzzerInitialize compares with; any other name ends the
    // binary with exit code 2.
    const std::pair<const char*, QList<QByteArray>> targets[] = {{"decode", decodeSeeds()}, {"link", linkSeeds()}};
    for (const auto& [name, seeds] : targets) {
        SCOPED_TRACE(name);
        const auto run = mirelto::test::runFuzzer(binary, seeds, 4, {QStringLiteral("MIRELTO_FUZZ_TARGET=") + name});
        ASSERT_TRUE(run.finished);
        // Only the last 4000 bytes of the error output are shown.
        EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
    }
}
