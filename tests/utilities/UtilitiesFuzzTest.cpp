// The utility engines' fuzz targets: over fixed seeds and damaged copies in
// this process, and as a libFuzzer binary built with clang for a short run.

#include "fuzz/UtilitiesFuzz.h"

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

using mirelto::fuzz::targets;

TEST(UtilitiesFuzz, SeedsAndTheirDamagedCopiesPassTheChecks)
{
    // A fixed seed starts the generator on the same sequence in each run, which helps to repeat a
    // failure.
    QRandomGenerator random(20261220);
    for (const auto& target : targets()) {
        SCOPED_TRACE(target.name);
        mirelto::test::runCorpus(target.seeds(), target.run, random);
    }
}

TEST(UtilitiesFuzz, LibFuzzerFindsNothingInShortRuns)
{
    QString error;
    // The binary is built from this list, not from the project's own build. When an engine starts
    // to use another source file, that file has to be added here too, or the link fails.
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("utilities_fuzz"),
         {"tests/utilities/fuzz/UtilitiesFuzz.cpp", "src/utilities/Base64Tool.cpp", "src/utilities/URLCoding.cpp",
          "src/utilities/JWT.cpp", "src/utilities/Utf8.cpp", "src/utilities/TimestampTool.cpp",
          "src/utilities/CronExpression.cpp", "src/utilities/models/OrderedJSON.cpp",
          "src/utilities/models/ModelTypes.cpp", "src/utilities/models/ModelGenerator.cpp",
          "src/utilities/models/Naming.cpp", "src/utilities/models/KotlinSwiftRenderers.cpp",
          "src/utilities/models/JavaTypeScriptRenderers.cpp", "src/backend/HexBytes.cpp", "src/platform/Base64.cpp",
          "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp", "src/localisation/L10n.cpp",
          "src/localisation/L10nStrings.cpp", "src/localisation/FeatureStrings.cpp",
          "src/localisation/BackendStrings.cpp", "src/localisation/WebStrings.cpp",
          "src/localisation/PushStrings.cpp", "src/localisation/ModelStrings.cpp", "src/platform/Defaults.cpp",
          "src/platform/Files.cpp"},
         QStringLiteral("/src/utilities/JWT.cpp"),
         {"-DMIRELTO_LIBFUZZER", "-lQt6Core", "-lsimdjson", "-licui18n", "-licuuc", "-licudata"}},
        &error);
    // Without a binary there is nothing to run, so the test stops here and shows the build's error
    // text.
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    for (const auto& target : targets()) {
        SCOPED_TRACE(target.name);
        // One binary holds all the targets; the environment variable passes the name of the one to
        // run, as listed in targets().
        const auto run = mirelto::test::runFuzzer(binary, target.seeds(), 4,
                                                  {QStringLiteral("MIRELTO_FUZZ_TARGET=") + target.name});
        ASSERT_TRUE(run.finished);
        // Only the last 4000 bytes of the error output are shown, to keep the message short when a
        // run prints a lot.
        EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
    }
}
