#include "mcp/McpService.h"

#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace mirelto;
using test::msg;

namespace {

bool isToken(const QString& t)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{48}$"));
    return hex.match(t).hasMatch();
}

TEST(McpServiceSettings, MakesAndStoresATokenOnlyWhenNoneIsKept)
{
    Defaults none;
    McpService first(none);
    EXPECT_TRUE(isToken(first.token())) << first.token().toStdString();
    EXPECT_EQ(none.string(QStringLiteral("mcp.token")), first.token());

    Defaults empty;
    empty.setString(QStringLiteral("mcp.token"), QString());
    McpService second(empty);
    EXPECT_TRUE(isToken(second.token()));
    EXPECT_NE(second.token(), first.token());

    Defaults kept;
    kept.setString(QStringLiteral("mcp.token"), QStringLiteral("mine"));
    EXPECT_EQ(McpService(kept).token(), u"mine");
}

TEST(McpServiceSettings, FallsBackOnMissingOrMistypedValues)
{
    Defaults d;
    d.setString(QStringLiteral("mcp.port"), QStringLiteral("8080"));
    d.setString(QStringLiteral("mcp.enabled"), QStringLiteral("true"));
    d.setNumber(QStringLiteral("mcp.redact"), 0);
    McpService s(d);
    EXPECT_EQ(s.port(), 9798);
    EXPECT_FALSE(s.enabled());
    EXPECT_TRUE(s.redact());
    EXPECT_EQ(s.url(), u"http://127.0.0.1:9798/mcp");

    Defaults fraction;
    fraction.setNumber(QStringLiteral("mcp.port"), 8080.5);
    EXPECT_EQ(McpService(fraction).port(), 9798);

    Defaults stored;
    stored.setNumber(QStringLiteral("mcp.port"), 70000);
    stored.setBool(QStringLiteral("mcp.enabled"), true);
    stored.setBool(QStringLiteral("mcp.redact"), false);
    McpService t(stored);
    EXPECT_EQ(t.port(), 70000);
    EXPECT_TRUE(t.enabled());
    EXPECT_FALSE(t.redact());
    EXPECT_EQ(t.url(), u"http://127.0.0.1:70000/mcp");
}

TEST(McpServiceSettings, SettersStoreTheirKeysAndSignal)
{
    Defaults d;
    McpService s(d);
    int tokens = 0;
    QObject::connect(&s, &McpService::tokenChanged, [&] { ++tokens; });
    s.setPort(4321);
    s.setRedact(false);
    s.setToken(QStringLiteral("abc"));
    s.setEnabled(true);
    EXPECT_EQ(d.number(QStringLiteral("mcp.port")), 4321);
    EXPECT_EQ(d.boolean(QStringLiteral("mcp.redact")), false);
    EXPECT_EQ(d.string(QStringLiteral("mcp.token")), u"abc");
    EXPECT_EQ(d.boolean(QStringLiteral("mcp.enabled")), true);
    EXPECT_EQ(tokens, 1);
    // Not attached: turning it on starts nothing.
    EXPECT_FALSE(s.server().threadStarted());
}

TEST(McpServiceLifecycle, AttachedWhileOffItStartsNoThread)
{
    Defaults d;
    McpService s(d);
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    s.attach(&store);
    EXPECT_FALSE(s.server().threadStarted());
    EXPECT_FALSE(s.running());
}

TEST(McpServiceLifecycle, StartsOnAttachClampsThePortAndReportsErrorsOnlyWhileEnabled)
{
    Defaults d;
    d.setBool(QStringLiteral("mcp.enabled"), true);
    d.setNumber(QStringLiteral("mcp.port"), -5);
    McpService s(d);
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    s.attach(&store);
    EXPECT_EQ(s.server().port(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.error().isEmpty(); }, 10000));
    EXPECT_EQ(s.error(), u"Invalid port");
    EXPECT_FALSE(s.running());

    s.setPort(70000);
    EXPECT_EQ(s.server().port(), 65535);
    EXPECT_EQ(s.url(), u"http://127.0.0.1:70000/mcp");

    const quint16 port = test::freePort();
    s.setPort(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.running(); }, 10000)) << s.error().toStdString();
    EXPECT_TRUE(s.error().isEmpty());

    // The same number again is a restart, and it listens again.
    s.setPort(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.running(); }, 10000)) << s.error().toStdString();

    s.setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.running(); }, 10000));
    EXPECT_TRUE(s.error().isEmpty());
}

TEST(McpServiceLifecycle, APortInUseShowsTheListenersErrorWhileEnabled)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    Defaults d;
    d.setBool(QStringLiteral("mcp.enabled"), true);
    d.setNumber(QStringLiteral("mcp.port"), taken.serverPort());
    McpService s(d);
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    s.attach(&store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.error().isEmpty(); }, 10000));
    EXPECT_FALSE(s.running());
    EXPECT_TRUE(s.error().contains(u"in use", Qt::CaseInsensitive)) << s.error().toStdString();
    s.setEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.error().isEmpty(); }, 10000));
}

// The reply of a message, with any off-thread part made here.
std::optional<JSONValue> reply(McpService& s, const char* json)
{
    std::optional<McpServer::Reply> r = s.handle(msg(json));
    if (!r)
        return std::nullopt;
    return r->build ? r->build() : r->value;
}

TEST(McpServiceDispatch, AnswersRequestsAndNeverNotifications)
{
    Defaults d;
    McpService s(d);
    const char* silent[] = {
        R"({"jsonrpc":"2.0","method":"ping"})",
        R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
        R"({"id":null,"method":"no/such"})",
        R"({"method":"tools/call","params":{"name":"get_logs"}})",
    };
    for (const char* m : silent)
        EXPECT_FALSE(reply(s, m)) << m;
    EXPECT_TRUE(s.history().empty());

    struct Case {
        const char* message;
        const char* reply;
    };
    const Case cases[] = {
        {R"({"id":0,"method":"ping"})", R"({"id":0,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":"","method":"ping","jsonrpc":"1.0"})", R"({"id":"","jsonrpc":"2.0","result":{}})"},
        {R"({"id":12345678901234567890123,"method":"ping"})",
         R"({"id":12345678901234567890123,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":{"a":[1]},"method":"resources/list"})",
         R"({"id":{"a":[1]},"jsonrpc":"2.0","result":{"resources":[]}})"},
        {R"({"id":1,"method":"prompts/list"})", R"({"id":1,"jsonrpc":"2.0","result":{"prompts":[]}})"},
        {R"({"id":1,"method":"Ping"})",
         R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":5})",
         R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Unknown tool "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"get_secrets"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool get_secrets"},"id":1,"jsonrpc":"2.0"})"},
    };
    for (const Case& c : cases) {
        const auto r = reply(s, c.message);
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->toCompactJson(), QByteArray(c.reply)) << c.message;
    }
    EXPECT_TRUE(s.history().empty());
}

TEST(McpServiceDispatch, InitializeEchoesATextVersionOnly)
{
    Defaults d;
    McpService s(d);
    const auto plain = reply(s, R"({"id":1,"method":"initialize"})");
    ASSERT_TRUE(plain);
    const JSONValue result = plain->value(u"result");
    EXPECT_EQ(result.value(u"protocolVersion"), JSONValue("2025-06-18"));
    EXPECT_EQ(result.value(u"capabilities").toCompactJson(), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(result.value(u"serverInfo").toCompactJson(), R"({"name":"mirelto","title":"MirelTo","version":"0.5.0"})");
    EXPECT_TRUE(result.value(u"instructions").toString().startsWith(u"MirelTo is a debugger"));

    EXPECT_EQ(reply(s, R"({"id":1,"method":"initialize","params":{"protocolVersion":""}})")
                  ->value(u"result").value(u"protocolVersion"),
              JSONValue(""));
    EXPECT_EQ(reply(s, R"({"id":1,"method":"initialize","params":{"protocolVersion":7}})")
                  ->value(u"result").value(u"protocolVersion"),
              JSONValue("2025-06-18"));
}

TEST(McpServiceDispatch, AFailingToolIsALoggedErrorResult)
{
    Defaults d;
    McpService s(d);
    const auto r = reply(s, R"({"id":"a","method":"tools/call","params":{"name":"get_logs","arguments":{"z":1,"a":"é"}}})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->toCompactJson(),
              R"({"id":"a","jsonrpc":"2.0","result":{"content":[{"text":"MirelTo is starting","type":"text"}],"isError":true}})");
    ASSERT_EQ(s.history().size(), 1u);
    const McpCall& call = s.history().front();
    EXPECT_EQ(call.tool, u"get_logs");
    EXPECT_EQ(call.args, QStringLiteral(R"({"a":"é","z":1})"));
    EXPECT_FALSE(call.ok);
    EXPECT_GE(call.ms, 0);
    EXPECT_FALSE(call.id.isNull());

    // Arguments that are not an object are taken as none; long ones are cut.
    reply(s, R"({"id":2,"method":"tools/call","params":{"name":"list_rules","arguments":[1]}})");
    EXPECT_EQ(s.history().front().args, u"{}");
    const QString big = QString(400, u'x');
    s.handle(JSONValue::object({{"id", 3},
                                {"method", "tools/call"},
                                {"params", JSONValue::object({{"name", "list_rules"},
                                                              {"arguments", JSONValue::object({{"k", big}})}})}}));
    EXPECT_EQ(s.history().front().args, (QStringLiteral(R"({"k":")") + big).left(300));
}

TEST(McpServiceHistory, KeepsTheNewest200AndStoresTheSameList)
{
    Defaults d;
    McpService s(d);
    for (int i = 0; i < 201; ++i)
        reply(s, ("{\"id\":" + std::to_string(i) + R"(,"method":"tools/call","params":{"name":"get_state","arguments":{"n":)"
                  + std::to_string(i) + "}}}").c_str());
    ASSERT_EQ(s.history().size(), 200u);
    EXPECT_EQ(s.history().front().args, u"{\"n\":200}");
    EXPECT_EQ(s.history().back().args, u"{\"n\":1}");
    const auto stored = McpService::decodeHistory(*d.data(QStringLiteral("mcp.history")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, s.history());

    // The stored form, key by key, and read back by a new service.
    const JSONValue first = JSONValue::parseUtf8(*d.data(QStringLiteral("mcp.history"))).value->at(0);
    EXPECT_EQ(first.toObject().keys(), QStringList({"args", "date", "id", "ms", "ok", "tool"}));
    EXPECT_EQ(first.value(u"id").toString(), s.history().front().id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_NEAR(first.value(u"date").toDouble(),
                s.history().front().date.toMSecsSinceEpoch() / 1000.0 - 978307200.0, 0.001);
    McpService again(d);
    EXPECT_EQ(again.history(), s.history());

    again.clearHistory();
    EXPECT_TRUE(again.history().empty());
    EXPECT_FALSE(d.contains(QStringLiteral("mcp.history")));
}

TEST(McpServiceHistory, ALogThatDoesNotReadAsAWholeIsEmpty)
{
    const QByteArray good =
        R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","date":700000000.25,"tool":"get_logs","args":"{}","ok":true,"ms":3}])";
    const auto read = McpService::decodeHistory(good);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->front().date, QDateTime::fromMSecsSinceEpoch(qint64((700000000.25 + 978307200.0) * 1000), Qt::UTC));
    const char* bad[] = {
        R"([{"id":"x","date":1,"tool":"a","args":"{}","ok":true,"ms":3}])",
        R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","date":1,"tool":"a","args":"{}","ok":1,"ms":3}])",
        R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","date":1,"tool":"a","ok":true,"ms":3}])",
        R"([{"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","date":1,"tool":"a","args":"{}","ok":true,"ms":3.5}])",
        R"({"calls":[]})",
        "not json",
    };
    for (const char* b : bad)
        EXPECT_FALSE(McpService::decodeHistory(b)) << b;
    Defaults d;
    d.setData(QStringLiteral("mcp.history"), QByteArray(bad[0]) + good);
    EXPECT_TRUE(McpService(d).history().empty());
}

} // namespace
