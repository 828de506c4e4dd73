// Runs the database fuzz targets: their corpus and damaged copies in this
// process, and each for a short time as a libFuzzer binary built with clang.

#include "fuzz/DBFuzz.h"
#include "support/Fuzzer.h"

#include <gtest/gtest.h>

namespace {

// Sources handed to buildFuzzer for the db_fuzz binary. They are linked with nothing but the
// libraries named in the flags below, so a listed file that starts to use another source of the
// program needs that source added here too.
const QStringList fuzzSources = {
    "tests/backend/fuzz/DBFuzz.cpp",       "src/backend/PGWire.cpp",          "src/backend/PGSCRAM.cpp",
    "src/backend/PostgresDriver.cpp",      "src/backend/PostgresQueries.cpp", "src/backend/TCPStream.cpp",
    "src/backend/HexBytes.cpp",            "src/backend/RESP.cpp",            "src/backend/RedisDriver.cpp",
    "src/platform/Graphemes.cpp",
    "src/utilities/Utf8.cpp",              "src/platform/Base64.cpp",         "src/platform/Crypto.cpp",
    "src/localisation/L10n.cpp",           "src/localisation/L10nStrings.cpp", "src/localisation/FeatureStrings.cpp",
    "src/localisation/BackendStrings.cpp", "src/localisation/WebStrings.cpp", "src/localisation/PushStrings.cpp",
    "src/localisation/ModelStrings.cpp",   "src/platform/Defaults.cpp",       "src/platform/Files.cpp",
    "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp",        "src/backend/DBModels.cpp",
};

} // namespace

TEST(DBFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    // The fixed seed gives the same sequence of numbers in each run, so a damaged copy that fails
    // can be produced again.
    QRandomGenerator random(20261221);
    for (const auto& target : mirelto::fuzz::dbTargets()) {
        SCOPED_TRACE(target.name);
        mirelto::test::runCorpus(target.seeds(), target.run, random);
    }
}

TEST(DBFuzz, LibFuzzerFindsNothingInShortRuns)
{
    QString error;
    // Built once, before the loop: one binary serves all the targets, and MIRELTO_FUZZ_TARGET in
    // the run's environment names the one to use.
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("db_fuzz"), fuzzSources, QStringLiteral("/src/backend/PGWire.cpp"),
         {"-DMIRELTO_LIBFUZZER", "-lQt6Core", "-lssl", "-lcrypto", "-lsimdjson"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    for (const auto& target : mirelto::fuzz::dbTargets()) {
        SCOPED_TRACE(target.name);
        const auto run = mirelto::test::runFuzzer(binary, target.seeds(), 6,
                                                  {QStringLiteral("MIRELTO_FUZZ_TARGET=") + QString::fromLatin1(target.name)});
        // An unfinished run leaves the whole test, while a bad exit code is just recorded and the
        // next target still runs.
        ASSERT_TRUE(run.finished);
        // The end of the error output is shown, at most 4000 bytes.
        EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
    }
}
