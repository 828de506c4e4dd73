// The copied cURL command must deliver exactly the captured request when a
// shell runs it: checked with the real curl against the loopback test server.

#include "store/EventRecords.h"

#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mirelto;

// Each case puts characters that mean something to a shell in a place of its own: double quotes,
// $HOME, backticks and a backslash in a header, a command substitution and line breaks in the POST
// body, nothing but single quotes in the PUT body, and ! in the DELETE body.
TEST(CurlCommand, TheRealCurlSendsTheRequestByteForByte)
{
    const struct {
        const char* method;
        HeaderMap headers;
        QString body;
    } cases[] = {
        { "POST",
          { { "Content-Type", "application/json" }, { "X-Quote", "it's \"quoted\" $HOME `id` \\ back" } },
          QString::fromUtf8("{\"name\":\"it's\",\"\xc3\xa9\":\"$(id) `id` \\\\ \\n\"}\nsecond line\n") },
        { "PUT", { { "Authorization", "Bearer a'b'c" } }, "''''" },
        { "GET", { { "Accept", "*/*" } }, QString() },
        { "DELETE", {}, "!x" },
    };
    for (const auto& c : cases) {
        test::HTTPTestServer server;
        ASSERT_TRUE(server.start());
        server.setHandler([](const test::ServerRequest&) { return test::ServerReply::text(204, {}); });
        NetEntry e;
        e.method = c.method;
        // Unquoted, the & would end the command early, the single quote would open a string and $x
        // would be expanded before curl saw it.
        e.url = QStringLiteral("http://127.0.0.1:%1/p'ath?q=1&r=$x").arg(server.port());
        e.requestHeaders = c.headers;
        e.requestBody = c.body;
        // The added options only silence curl, and they have to follow the copied text on its last
        // line.
        const auto result = test::run("/bin/sh", { "-c", e.curl() + " -s -o /dev/null" }, 20000);
        ASSERT_TRUE(result.finished) << e.curl().toStdString();
        ASSERT_EQ(result.exitCode, 0) << e.curl().toStdString() << result.err.constData();

        ASSERT_EQ(server.requests().size(), 1u);
        const test::ServerRequest got = server.requests().front();
        EXPECT_EQ(got.method + ' ' + got.target + ' ' + got.version, QByteArray(c.method) + " /p'ath?q=1&r=$x HTTP/1.1");
        // Searching the raw bytes with a line end on both sides catches a value that was cut or
        // extended.
        for (const auto& [name, value] : c.headers)
            EXPECT_TRUE(got.raw.contains("\r\n" + (name + ": " + value).toUtf8() + "\r\n")) << name.toStdString();
        EXPECT_EQ(got.body, c.body.toUtf8());
    }
}
