#include "McpTestSupport.h"

using namespace mirelto;
using namespace mirelto::test;

namespace {

using McpSdkPeer = McpEndpoint;

// The official MCP SDK client over the Streamable HTTP transport.
JSONValue sdkSession(const QString& url, const QString& token, const JSONValue& steps)
{
    QString why;
    const QString modules = npmModules(&why);
    EXPECT_FALSE(modules.isEmpty()) << why.toStdString();
    if (modules.isEmpty())
        return {};
    const ProcessResult r = runServing(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/sdk_client.js"), modules,
                                                       url, token, QString::fromUtf8(steps.toCompactJson())});
    EXPECT_TRUE(r.finished && r.exitCode == 0) << r.out.constData() << r.err.constData();
    JSONParseResult parsed = JSONValue::parseUtf8(r.out.trimmed());
    EXPECT_TRUE(parsed) << r.out.constData() << r.err.constData();
    return parsed ? *parsed.value : JSONValue();
}

TEST_F(McpSdkPeer, ConnectsPingsListsAndGetsUnknownToolErrors)
{
    const JSONValue out = sdkSession(url(), service->token(), JSONValue::array({
        JSONValue::object({{"op", "ping"}}),
        JSONValue::object({{"op", "list"}}),
        JSONValue::object({{"op", "call"}, {"name", "no_such_tool"}}),
    }));
    ASSERT_FALSE(out.contains(u"failed")) << out.value(u"failed").toString().toStdString();
    EXPECT_EQ(out.value(u"server").toCompactJson(), R"({"name":"mirelto","title":"MirelTo","version":"0.5.0"})");
    EXPECT_TRUE(out.value(u"instructions").toString().startsWith(u"MirelTo is a debugger"));

    // initialize, the initialized notification (202), then the transport's
    // GET for a stream of its own (405, which it takes as "none").
    const JSONArray& x = out.value(u"exchanges").toArray();
    ASSERT_GE(x.size(), 3u) << out.value(u"exchanges").toCompactJson().constData();
    EXPECT_EQ(x[0].toCompactJson(), R"({"method":"POST","rpc":"initialize","status":200})");
    EXPECT_EQ(x[1].toCompactJson(), R"({"method":"POST","rpc":"notifications/initialized","status":202})");
    bool sawGet = false;
    for (const JSONValue& e : x) {
        if (e.value(u"method") == JSONValue("GET")) {
            sawGet = true;
            EXPECT_EQ(e.value(u"status"), JSONValue(405));
        }
    }
    EXPECT_TRUE(sawGet) << out.value(u"exchanges").toCompactJson().constData();

    const JSONArray& results = out.value(u"results").toArray();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].value(u"value").toCompactJson(), "{}");
    EXPECT_TRUE(results[1].value(u"value").value(u"tools").isArray());
    EXPECT_EQ(results[2].value(u"error").value(u"code"), JSONValue(-32602));
    EXPECT_TRUE(results[2].value(u"error").value(u"message").toString().contains(u"Unknown tool no_such_tool"));
}

TEST_F(McpSdkPeer, AWrongTokenFailsToConnect)
{
    QString why;
    const QString modules = npmModules(&why);
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();
    const ProcessResult r = runServing(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/sdk_client.js"), modules,
                                                       url(), QStringLiteral("wrong"), QStringLiteral("[]")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Missing or wrong MirelTo MCP token")) << r.out.constData();
}

} // namespace
