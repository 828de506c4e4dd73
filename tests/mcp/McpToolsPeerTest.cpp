#include "McpTestSupport.h"

#include "support/StoreLink.h"

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Two apps on the real link feed the store; the MCP SDK client calls every
// tool over HTTP.
struct McpToolsPeer : StoreLink {
    Defaults defaults;
    std::unique_ptr<McpService> service;
    QUuid shop;
    QUuid admin;

    // Secrets planted where an agent reads, by the place they sit.
    const std::vector<std::pair<const char*, const char*>> secrets = {
        {"Authorization header", "AuthSecret1"}, {"Cookie header", "cookieS3cret"},
        {"Set-Cookie header", "setCookieS3cret"}, {"token= query item", "tok3nQuery"},
        {"URL user information", "urlPassw0rd"},  {"password key", "hunter2pass"},
        {"apiKey key", "sk_live_KEY9"},          {"lower-case bearer in a log", "lowerBearerSecret"},
        {"bearer inside a JSON string", "jsonBearerSecret"}, {"state password", "statePassW"},
        {"storage token", "storageTok9"},        {"action apiKey", "actionKey7"},
    };

    void SetUp() override
    {
        StoreLink::SetUp();
        defaults.setBool(QStringLiteral("mcp.enabled"), true);
        defaults.setNumber(QStringLiteral("mcp.port"), freePort());
        service = std::make_unique<McpService>(defaults);
        service->attach(store.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->running(); }, 10000)) << service->error().toStdString();

        shop = app(QStringLiteral("shop"), msg(R"({"t":"hello","app":"Shop","platform":"android","device":"Pixel 8","os":"14","rn":"0.74"})"));
        admin = app(QStringLiteral("admin"), msg(R"({"t":"hello","app":"Admin","platform":"web","device":"Firefox"})"));
        const char* feed[] = {
            R"({"t":"log","level":"info","msg":"signed in with bearer lowerBearerSecret"})",
            R"({"t":"log","level":"error","msg":"Network request failed"})",
            R"({"t":"nlog","entries":[{"level":"warn","tag":"OkHttp","msg":"slow"}]})",
            R"({"t":"net.start","id":"r1","method":"POST","url":"https://ann:urlPassw0rd@api.shop.test/login?token=tok3nQuery&page=1","ts":1700000000000,)"
            R"("headers":{"Authorization":"Bearer AuthSecret1","Cookie":"sid=cookieS3cret","Accept":"application/json"},)"
            R"("body":"{\"user\":\"ann\",\"password\":\"hunter2pass\",\"client\":{\"apiKey\":\"sk_live_KEY9\"},\"note\":\"Bearer jsonBearerSecret\"}"})",
            R"({"t":"net.end","id":"r1","status":401,"ms":120.5,"headers":{"Set-Cookie":"s=setCookieS3cret"},"body":"{\"error\":\"bad\"}"})",
            R"({"t":"net.start","id":"r2","url":"https://cdn.shop.test/logo.png"})",
            R"({"t":"error","kind":"unhandledrejection","name":"TypeError","msg":"x is undefined","stack":"at App.js:10"})",
            R"({"t":"state","name":"redux","value":{"auth":{"user":"ann","password":"statePassW"},"cart":[1]}})",
            R"({"t":"redux.action","name":"redux","ms":2,"action":{"type":"login/done","apiKey":"actionKey7"}})",
            R"({"t":"storage","name":"AsyncStorage","items":{"token":"storageTok9","theme":"dark"}})",
            R"({"t":"nav","path":["Root","Login"],"error":""})",
            R"({"t":"nav.event","from":"Home","to":"Login"})",
        };
        for (const char* m : feed)
            ASSERT_TRUE(peer->send(QStringLiteral("shop"), msg(m)));
        sync(QStringLiteral("shop"));
        ASSERT_TRUE(peer->send(QStringLiteral("admin"), msg(R"({"t":"log","msg":"admin ready"})")));
        sync(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        service.reset();
        StoreLink::TearDown();
    }

    JSONValue session(const JSONValue& steps)
    {
        QString why;
        const QString modules = npmModules(&why);
        EXPECT_FALSE(modules.isEmpty()) << why.toStdString();
        const ProcessResult r = runServing(nodeProgram(), {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/sdk_client.js"), modules,
                                                           service->url(), service->token(),
                                                           QString::fromUtf8(steps.toCompactJson())});
        EXPECT_TRUE(r.finished && r.exitCode == 0) << r.out.left(2000).constData() << r.err.constData();
        JSONParseResult parsed = JSONValue::parseUtf8(r.out.trimmed());
        return parsed ? *parsed.value : JSONValue();
    }
    static JSONValue call(const char* name, const JSONValue& args = JSONValue::object())
    {
        return JSONValue::object({{"op", "call"}, {"name", name}, {"arguments", args}});
    }
    // The tool's value, parsed from the text the agent gets.
    static JSONValue value(const JSONValue& result)
    {
        const QString text = result.value(u"value").value(u"content").at(0).value(u"text").toString();
        JSONParseResult parsed = JSONValue::parseUtf8(text.toUtf8(), {.allowScalars = true});
        EXPECT_TRUE(parsed) << text.toStdString();
        return parsed ? *parsed.value : JSONValue();
    }
    JSONValue readingCalls() const
    {
        return JSONValue::array({call("list_devices"), call("get_logs"), call("list_requests"),
                                 call("get_request", JSONValue::object({{"id", uuidText(shop) + ":r1"}})),
                                 call("get_errors"), call("get_state"), call("get_storage"), call("get_overview"),
                                 call("get_navigation"), call("list_rules")});
    }
};

TEST_F(McpToolsPeer, AnAgentCallsEveryToolAndSeesNoPlantedSecret)
{
    JSONValue steps = readingCalls();
    steps.append(JSONValue::object({{"op", "schemas"}}));
    steps.append(call("create_rule", msg(R"({"action":"mock","url":"/api/login","status":503,"body":"{\"down\":true}"})")));
    steps.append(call("list_rules"));
    steps.append(call("run_command", msg(R"({"name":"mirelto.openURL","arg":"shop://cart"})")));
    const JSONValue out = session(steps);
    ASSERT_FALSE(out.contains(u"failed")) << out.value(u"failed").toString().toStdString();
    const JSONArray& results = out.value(u"results").toArray();
    ASSERT_EQ(results.size(), 14u);
    for (const JSONValue& r : results) {
        EXPECT_FALSE(r.contains(u"error")) << r.toCompactJson().constData();
        EXPECT_FALSE(r.value(u"value").value(u"isError").toBool()) << r.toCompactJson().constData();
    }
    const QByteArray everything = out.toCompactJson();
    for (const auto& [place, secret] : secrets)
        EXPECT_EQ(everything.indexOf(secret), -1) << place << " leaked: " << secret;

    const JSONValue devices = value(results[0]);
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0).value(u"app"), JSONValue("Shop"));
    EXPECT_EQ(devices.at(0).value(u"reactNative"), JSONValue("0.74"));
    EXPECT_EQ(devices.at(1).value(u"platform"), JSONValue("web"));

    const JSONValue logs = value(results[1]);
    auto line = [&](const char* start) {
        for (const JSONValue& l : logs.toArray()) {
            if (l.value(u"message").toString().startsWith(QString::fromUtf8(start)))
                return l;
        }
        return JSONValue();
    };
    EXPECT_EQ(line("signed in").value(u"message"), JSONValue("signed in with bearer [redacted]"));
    EXPECT_EQ(line("signed in").value(u"level"), JSONValue("info"));
    EXPECT_EQ(line("signed in").value(u"source"), JSONValue("js"));
    EXPECT_EQ(line("[OkHttp]").value(u"source"), JSONValue("native"));
    EXPECT_EQ(line("[OkHttp]").value(u"level"), JSONValue("warn"));

    const JSONValue requests = value(results[2]);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).value(u"url"),
              JSONValue("https://ann:%5Bredacted%5D@api.shop.test/login?token=%5Bredacted%5D&page=1"));
    EXPECT_EQ(requests.at(1).value(u"pending"), JSONValue(true));
    EXPECT_TRUE(requests.at(1).value(u"status").isNull());

    const JSONValue request = value(results[3]);
    EXPECT_EQ(request.value(u"requestHeaders").toCompactJson(),
              R"({"Accept":"application/json","Authorization":"[redacted]","Cookie":"[redacted]"})");
    EXPECT_EQ(request.value(u"responseHeaders").toCompactJson(), R"({"Set-Cookie":"[redacted]"})");
    EXPECT_EQ(request.value(u"requestBody"),
              JSONValue(R"({"user":"ann","password":"[redacted]","client":{"apiKey":"[redacted]"},"note":"Bearer [redacted]"})"));
    EXPECT_EQ(request.value(u"status"), JSONValue(401));
    EXPECT_EQ(request.value(u"started"), JSONValue("2023-11-14T22:13:20Z"));

    EXPECT_EQ(value(results[4]).at(0).value(u"kind"), JSONValue("unhandledrejection"));
    EXPECT_EQ(value(results[5]).value(u"stores").toCompactJson(),
              R"({"redux":{"auth":{"password":"[redacted]","user":"ann"},"cart":[1]}})");
    EXPECT_EQ(value(results[6]).toCompactJson(), R"({"AsyncStorage":{"theme":"dark","token":"[redacted]"}})");
    const JSONValue overview = value(results[7]);
    EXPECT_EQ(overview.value(u"requests"), JSONValue(2));
    EXPECT_EQ(overview.value(u"pending"), JSONValue(1));
    EXPECT_EQ(overview.value(u"errors"), JSONValue(1));
    EXPECT_EQ(overview.value(u"avgMs"), JSONValue(120.5));
    EXPECT_EQ(value(results[8]).value(u"navigators").toCompactJson(), R"([{"error":"","path":["Root","Login"]}])");
    EXPECT_EQ(value(results[8]).value(u"recent").at(0).value(u"to"), JSONValue("Login"));
    EXPECT_EQ(value(results[9]).toCompactJson(), "[]");

    EXPECT_EQ(results[10].value(u"value").value(u"count"), JSONValue(13));
    EXPECT_EQ(results[10].value(u"value").value(u"problems").toCompactJson(), "[]");

    const JSONValue created = value(results[11]);
    ASSERT_EQ(store->rules().size(), 1u);
    EXPECT_EQ(created.value(u"created"), JSONValue(store->rules()[0].id));
    EXPECT_EQ(value(results[12]).at(0).value(u"name"), JSONValue("AI · mock /api/login"));
    EXPECT_EQ(value(results[13]).toCompactJson(), R"({"sent":"mirelto.openURL"})");

    // What the apps were sent: the new rules, then the command to the focus app.
    for (const QString& name : {QStringLiteral("shop"), QStringLiteral("admin")}) {
        const auto rules = peer->waitFor(name, [](const StorePeer::Event& e) {
            return e.msg.value(u"t") == JSONValue("rules") && e.msg.value(u"list").size() == 1;
        });
        ASSERT_TRUE(rules) << name.toStdString();
        EXPECT_EQ(rules->msg.value(u"list").at(0).value(u"url"), JSONValue("/api/login"));
    }
    const auto run = peer->waitForKind(QStringLiteral("shop"), QStringLiteral("run"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->msg.toCompactJson(), R"({"arg":"shop://cart","name":"mirelto.openURL","t":"run"})");

    // Calls are logged newest first.
    ASSERT_EQ(service->history().size(), 13u);
    EXPECT_EQ(service->history().front().tool, u"run_command");
    EXPECT_EQ(service->history().back().tool, u"list_devices");

    const JSONValue removed = session(JSONValue::array({call("delete_rule", JSONValue::object({{"id", store->rules()[0].id}}))}));
    EXPECT_EQ(value(removed.value(u"results").at(0)).value(u"deleted").isString(), true);
    EXPECT_TRUE(store->rules().empty());
    EXPECT_TRUE(peer->waitFor(QStringLiteral("shop"), [](const StorePeer::Event& e) {
        return e.msg.value(u"t") == JSONValue("rules") && e.msg.value(u"list").size() == 0;
    }, 10000).has_value());
}

TEST_F(McpToolsPeer, WithRedactionOffEveryValueComesBackUnchanged)
{
    service->setRedact(false);
    const JSONValue out = session(readingCalls());
    ASSERT_FALSE(out.contains(u"failed")) << out.value(u"failed").toString().toStdString();
    const QByteArray everything = out.toCompactJson();
    for (const auto& [place, secret] : secrets)
        EXPECT_NE(everything.indexOf(secret), -1) << place << " missing: " << secret;
    const JSONValue request = value(out.value(u"results").at(3));
    EXPECT_EQ(request.value(u"requestBody").toString(), store->requests()[0].requestBody);
    EXPECT_EQ(request.value(u"url").toString(), store->requests()[0].url);
}

TEST_F(McpToolsPeer, ToolFailuresAndBadArgumentsAreResultsNotCrashes)
{
    const JSONValue out = session(JSONValue::array({
        call("get_request", msg(R"({"id":12})")),
        call("create_rule", msg(R"({"action":"breakpoint","url":"/x"})")),
        call("get_logs", msg(R"({"limit":"50","device":null})")),
        call("list_requests", msg(R"({"limit":-1,"failed":1})")),
        call("get_state", msg(R"({"actions":1e12,"store":5})")),
    }));
    ASSERT_FALSE(out.contains(u"failed")) << out.value(u"failed").toString().toStdString();
    const JSONArray& results = out.value(u"results").toArray();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].value(u"value").toCompactJson(),
              R"({"content":[{"text":"No request with id 12","type":"text"}],"isError":true})");
    EXPECT_EQ(results[1].value(u"value").value(u"content").at(0).value(u"text"), JSONValue("action must be mock, delay or fail"));
    EXPECT_GE(value(results[2]).size(), 4);
    EXPECT_EQ(value(results[3]).size(), 2);
    EXPECT_EQ(value(results[4]).value(u"actions").size(), 1);
    ASSERT_EQ(service->history().size(), 5u);
    EXPECT_TRUE(service->history()[0].ok);
    EXPECT_EQ(service->history()[3].tool, u"create_rule");
    EXPECT_FALSE(service->history()[3].ok);
    EXPECT_EQ(service->history()[4].args, u"{\"id\":12}");
    EXPECT_FALSE(service->history()[4].ok);
}

} // namespace
