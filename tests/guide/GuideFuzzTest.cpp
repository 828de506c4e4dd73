// The illustration readers' fuzz targets: over fixed seeds and damaged copies
// in this process, and as a libFuzzer binary built with clang for a short run.

#include "fuzz/GuideFuzz.h"

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

using mirelto::fuzz::guideTargets;

TEST(GuideFuzz, SeedsAndTheirDamagedCopiesPassTheChecks)
{
    QRandomGenerator random(20261219);
    for (const auto& target : guideTargets()) {
        SCOPED_TRACE(target.name);
        mirelto::test::runCorpus(target.seeds(), target.run, random);
    }
}

TEST(GuideFuzz, LibFuzzerFindsNothingInShortRuns)
{
    QString error;
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("guide_fuzz"),
         {"tests/guide/fuzz/GuideFuzz.cpp", "src/guide/SVGPath.cpp", "src/guide/ArtLibrary.cpp", "src/guide/ArtData.cpp"},
         QStringLiteral("/src/guide/SVGPath.cpp"),
         {"-DMIRELTO_LIBFUZZER", "-lQt6Gui", "-lQt6Core"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    for (const auto& target : guideTargets()) {
        SCOPED_TRACE(target.name);
        const auto run = mirelto::test::runFuzzer(binary, target.seeds(), 4,
                                                  {QStringLiteral("MIRELTO_FUZZ_TARGET=") + target.name});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
    }
}
