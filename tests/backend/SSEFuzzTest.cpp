// Runs the event-stream fuzz target: on a fixed corpus and its damaged copies
// in this process, and as a real libFuzzer binary built with clang for a
// short time.

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

extern "C" int SSEFuzzOne(const uint8_t* data, size_t size);

namespace {

QList<QByteArray> seeds()
{
    return {
        "retry: 10\r\nevent: a\r\ndata: x\r\n\r\n: note\rid: 3\rdata: y\r\r",
        "data: \xd0\xb0\xe2\x82\xac\ndata\n\nid\n\n",
        "\xef\xbb\xbf" "data: bom\n\n",
        QByteArray("id: a\0b\ndata: z\n\n", 17),
        "data: " + QByteArray(80, 'x') + "\n\ndata: after\n\n",
        "data: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0123456789\ndata: 0\n\n",
        QByteArray(70, 'a') + "\r\ndata: lost\n\ndata: kept\r",
    };
}

} // namespace

TEST(SSEFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), SSEFuzzOne, random);
}

TEST(SSEFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("sse_fuzz"),
         {"tests/backend/fuzz/SSEFuzz.cpp", "src/backend/SSEParser.cpp"},
         QStringLiteral("/src/backend/SSEParser.cpp"),
         {"-lQt6Core", "-DMIRELTO_LIBFUZZER"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
