// Runs the MCP request fuzz target: on a fixed corpus in this process, and as
// a real libFuzzer binary built with clang for a short time.

#include "support/Fuzzer.h"

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

QList<QByteArray> seeds()
{
    const QByteArray body = R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"method":"x"}])";
    return {
        "\x05POST /mcp?x HTTP/1.1\r\nHost: 127.0.0.1:9798\r\nAuthorization: Bearer secret\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        "\x01POST /mcp HTTP/1.1\r\nHost: [::1]:1\r\nOrigin: http://localhost\r\nAuthorization: Bearer secret\r\n"
        "Content-Length: 2\r\n\r\n{}",
        "\x02GET /mcp HTTP/1.1\r\nhost: localhost\r\nauthorization: bearer secret\r\n\r\n",
        "\x03POST /mcp HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "\x04POST\r\n\r\n\r\n\r\n",
        "\x07 DELETE  /mcp \r\nHost:localhost\r\nAuthorization: Bearer secret\r\nContent-Length: +0\r\n\r\n",
        "\x09POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer secret\r\nContent-Length: 3\r\n\r\n[[[",
        "\x0bPOST /\xff\xfe HTTP/1.1\r\nHost: \xc3\xa9\r\n\r\n",
    };
}

} // namespace

TEST(McpFuzz, CorpusAndItsDamagedCopiesPassTheChecks)
{
    QRandomGenerator random(20261219);
    mirelto::test::runCorpus(seeds(), LLVMFuzzerTestOneInput, random);
}

TEST(McpFuzz, LibFuzzerFindsNothingInAShortRun)
{
    QString error;
    const QString binary = mirelto::test::buildFuzzer(
        {QStringLiteral("mcp_http_fuzz"),
         {"tests/mcp/fuzz/HttpRequestFuzz.cpp", "src/mcp/HTTPRequest.cpp", "src/mcp/McpServer.cpp",
          "src/platform/Crypto.cpp", "src/store/JSONValue.cpp", "src/store/JSONReader.cpp", "src/store/JSONWriter.cpp"},
         QStringLiteral("/src/mcp/McpServer.cpp"),
         {"-lQt6Core", "-lQt6Network", "-lsimdjson", "-lcrypto"}},
        &error);
    ASSERT_FALSE(binary.isEmpty()) << error.toStdString();
    const auto run = mirelto::test::runFuzzer(binary, seeds(), 8);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.right(4000).constData();
}
