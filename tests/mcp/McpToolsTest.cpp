#include "mcp/McpService.h"

#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mirelto;
using test::msg;

namespace {

// The tools over a store fed directly: one phone app and one web app.
struct Tools : ::testing::Test {
    Defaults defaults;
    McpService service {defaults};
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    QUuid phoneConn = QUuid::createUuid();
    QUuid webConn = QUuid::createUuid();
    QUuid phone;
    QUuid web;

    void SetUp() override
    {
        store.handle(phoneConn, msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","os":"17.2","rn":"0.74","sdk":"1.2"})"), false);
        store.handle(webConn, msg(R"({"t":"hello","app":"Admin","platform":"web","device":"Firefox"})"), false);
        phone = store.connToDevice().value(phoneConn);
        web = store.connToDevice().value(webConn);
        ASSERT_FALSE(phone.isNull());
        ASSERT_FALSE(web.isNull());
        // The store's own notices of the two registrations.
        store.clear();
        service.attach(&store);
    }
    void take(const QUuid& conn, const char* json) { store.handle(conn, msg(json), false); }
    void take(const QUuid& conn, const JSONValue& m) { store.handle(conn, m, false); }

    // The tool's value, or its error text as a string.
    JSONValue call(const QString& name, const JSONValue& args = JSONValue::object())
    {
        McpToolResult r = service.run(name, args);
        if (!r.ok())
            return JSONValue(QStringLiteral("error: ") + r.error->message);
        return r.produce();
    }
    JSONValue call(const QString& name, const char* args) { return call(name, msg(args)); }
};

TEST_F(Tools, EveryToolFailsUntilAStoreIsAttached)
{
    Defaults d;
    McpService lone(d);
    for (const QString& name : McpService::toolNames()) {
        const McpToolResult r = lone.run(name, JSONValue::object());
        ASSERT_FALSE(r.ok()) << name.toStdString();
        EXPECT_EQ(r.error->message, u"MirelTo is starting");
    }
}

TEST_F(Tools, TheCatalogueListsThirteenToolsInOrderWithTheirSchemas)
{
    const JSONValue& tools = McpService::toolDefinitions();
    ASSERT_EQ(tools.size(), 13);
    for (qsizetype i = 0; i < 13; ++i) {
        EXPECT_EQ(tools.at(i).value(u"name").toString(), McpService::toolNames()[i]);
        EXPECT_EQ(tools.at(i).toObject().keys(), QStringList({"description", "inputSchema", "name"}));
        EXPECT_EQ(tools.at(i).value(u"inputSchema").value(u"type"), JSONValue("object"));
    }
    EXPECT_EQ(&McpService::toolDefinitions(), &tools);
    EXPECT_EQ(tools.at(0).value(u"inputSchema").toCompactJson(), R"({"properties":{},"type":"object"})");
    EXPECT_EQ(tools.at(1).value(u"inputSchema").value(u"properties").value(u"device"), McpService::deviceArg());
    EXPECT_EQ(McpService::deviceArg().toCompactJson(),
              R"({"description":"Device id or part of the app or model name. Omit for all devices.","type":"string"})");
    EXPECT_EQ(tools.at(10).value(u"inputSchema").value(u"required").toCompactJson(), R"(["action","url"])");
    EXPECT_EQ(tools.at(10).value(u"inputSchema").value(u"properties").value(u"action").toCompactJson(),
              R"({"enum":["mock","delay","fail"],"type":"string"})");
    EXPECT_EQ(tools.at(10).value(u"inputSchema").value(u"properties").value(u"headers").value(u"description"),
              JSONValue("mock only, one \"Name: value\" per line"));
    EXPECT_EQ(tools.at(3).value(u"description"),
              JSONValue("Full details of one request: headers, request body and response body (bodies are clipped to "
                        "20000 characters)."));
}

TEST_F(Tools, DevicesAreChosenByIdOrPartOfTheAppOrModelName)
{
    take(phoneConn, R"({"t":"log","msg":"from phone"})");
    take(webConn, R"({"t":"log","msg":"from web"})");
    auto messages = [&](const JSONValue& device) {
        QStringList out;
        const JSONValue logs = call(QStringLiteral("get_logs"), JSONValue::object({{"device", device}}));
        for (const JSONValue& l : logs.toArray())
            out << l.value(u"message").toString();
        return out;
    };
    const QStringList both {"from phone", "from web"};
    EXPECT_EQ(messages(JSONValue("")), both);
    EXPECT_EQ(messages(JSONValue(5)), both);
    EXPECT_EQ(messages(JSONValue()), both);
    EXPECT_EQ(messages(JSONValue(uuidText(phone))), QStringList {"from phone"});
    EXPECT_EQ(messages(JSONValue(uuidText(phone).toLower())), QStringList {"from phone"});
    EXPECT_EQ(messages(JSONValue("SHO")), QStringList {"from phone"});
    EXPECT_EQ(messages(JSONValue("fox")), QStringList {"from web"});
    EXPECT_EQ(messages(JSONValue("nothing")), QStringList {});
    EXPECT_EQ(call("get_state", R"({"device":"nothing"})").toCompactJson(), R"({"actions":[],"stores":{}})");
    EXPECT_EQ(call("get_storage", R"({"device":"nothing"})").toCompactJson(), "{}");
    EXPECT_EQ(call("get_overview", R"({"device":"nothing"})").toCompactJson(),
              R"({"avgMs":null,"downloadBytes":0,"errors":0,"pending":0,"requests":0,"slowest":[],"statuses":[],)"
              R"("topDomains":[],"uploadBytes":0})");
}

TEST_F(Tools, ListDevicesWritesEveryField)
{
    const JSONValue devices = call("list_devices");
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices.at(0).toCompactJson(),
              (R"({"app":"Shop","connected":true,"id":")" + uuidText(phone) +
               R"(","model":"iPhone 15","os":"17.2","platform":"ios","reactNative":"0.74","sdk":"1.2"})").toUtf8());
}

TEST_F(Tools, LimitsTakeTheNewestWithinTheirBounds)
{
    for (int i = 0; i < 1200; ++i)
        take(phoneConn, JSONValue::object({{"t", "log"}, {"msg", QString::number(i)}}));
    struct Case {
        JSONValue limit;
        qsizetype count;
    };
    const Case cases[] = {
        {JSONValue(), 100}, {JSONValue(0), 100}, {JSONValue(-1), 100}, {JSONValue("50"), 100},
        {JSONValue(12.9), 12}, {JSONValue(5000), 1000}, {JSONValue(1e12), 1000}, {JSONValue(true), 100},
    };
    for (const Case& c : cases) {
        const JSONValue logs = call(QStringLiteral("get_logs"), JSONValue::object({{"limit", c.limit}}));
        ASSERT_EQ(logs.size(), c.count) << c.limit.toCompactJson().constData();
        EXPECT_EQ(logs.at(c.count - 1).value(u"message"), JSONValue("1199"));
        EXPECT_EQ(logs.at(0).value(u"message").toString(), QString::number(1200 - c.count));
    }
}

TEST_F(Tools, GetLogsFiltersByStoredLevelAndText)
{
    take(phoneConn, R"({"t":"log","level":"warn","msg":"Disk Almost Full","ts":1700000000000})");
    take(phoneConn, R"({"t":"log","level":"WARN","msg":"shouting"})");
    take(phoneConn, R"({"t":"nlog","entries":[{"level":"E","msg":"native crash","tag":"ART"}]})");
    const JSONValue warn = call("get_logs", R"({"level":"WARN"})");
    ASSERT_EQ(warn.size(), 1);
    EXPECT_EQ(warn.at(0).toCompactJson(), R"({"level":"warn","message":"Disk Almost Full","source":"js","time":"2023-11-14T22:13:20Z"})");
    EXPECT_EQ(call("get_logs", R"({"search":"ALMOST"})").size(), 1);
    const JSONValue native = call("get_logs", R"({"search":"crash"})");
    ASSERT_EQ(native.size(), 1);
    EXPECT_EQ(native.at(0).value(u"source"), JSONValue("native"));
}

TEST_F(Tools, ListRequestsFiltersAndSummarises)
{
    take(phoneConn, R"({"t":"net.start","id":"1","method":"get","url":"https://api.shop.test/items?page=2&token=abc","ts":1700000000000})");
    take(phoneConn, R"({"t":"net.end","id":"1","status":404,"ms":12.5,"size":30})");
    take(phoneConn, R"({"t":"net.start","id":"2","method":"*","url":"https://api.shop.test/any"})");
    take(phoneConn, R"({"t":"net.end","id":"2","error":"offline"})");
    take(phoneConn, R"({"t":"net.start","id":"3","method":"POST","url":"https://api.shop.test/graphql","body":"{\"query\":\"query Login { me }\"}"})");
    take(phoneConn, R"({"t":"net.end","id":"3","status":200})");
    take(webConn, R"({"t":"net.start","id":"4","url":"https://cdn.test/pending","action":"mock"})");

    auto ids = [&](const char* args) {
        QStringList out;
        const JSONValue list = call("list_requests", args);
        for (const JSONValue& r : list.toArray())
            out << r.value(u"id").toString().section(u':', 1);
        return out;
    };
    EXPECT_EQ(ids("{}"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(ids(R"({"method":"get"})"), QStringList({"1", "4"}));
    EXPECT_EQ(ids(R"({"method":"*"})"), QStringList({"2"}));
    EXPECT_EQ(ids(R"({"failed":true})"), QStringList({"1", "2"}));
    EXPECT_EQ(ids(R"({"failed":"yes"})"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(ids(R"({"search":"LOGIN"})"), QStringList({"3"}));
    EXPECT_EQ(ids(R"({"search":"shop","limit":2})"), QStringList({"2", "3"}));

    const JSONValue first = call("list_requests", R"({"limit":1})").at(0);
    EXPECT_EQ(first.toCompactJson(),
              (R"({"durationMs":null,"error":null,"graphql":null,"id":")" + uuidText(web) +
               R"(:4","method":"GET","pending":true,"rule":"mock","size":null,"started":")" +
               McpService::iso(store.requests().back().started) +
               R"(","status":null,"url":"https://cdn.test/pending"})").toUtf8());
    const JSONValue notFound = call("list_requests", R"({"method":"get","limit":2})").at(0);
    EXPECT_EQ(notFound.value(u"url"), JSONValue("https://api.shop.test/items?page=2&token=%5Bredacted%5D"));
    EXPECT_EQ(notFound.value(u"status"), JSONValue(404));
    EXPECT_EQ(notFound.value(u"durationMs"), JSONValue(12.5));
    EXPECT_EQ(notFound.value(u"started"), JSONValue("2023-11-14T22:13:20Z"));
}

TEST_F(Tools, GetRequestSearchesEveryDeviceAndNamesWhatItDidNotFind)
{
    take(webConn, R"({"t":"net.start","id":"w1","url":"https://x.test/a","headers":{"Authorization":"Bearer abc","Accept":"*/*"},"body":"{\"password\":\"hunter2\",\"user\":\"ann\"}"})");
    take(webConn, R"({"t":"net.end","id":"w1","status":200,"headers":{"Set-Cookie":"sid=1"},"body":"plain text token=xyz"})");
    const QString id = uuidText(web) + QStringLiteral(":w1");
    const JSONValue r = call(QStringLiteral("get_request"), JSONValue::object({{"id", id}, {"device", "Shop"}}));
    EXPECT_EQ(r.value(u"requestHeaders").toCompactJson(), R"({"Accept":"*/*","Authorization":"[redacted]"})");
    EXPECT_EQ(r.value(u"requestBody"), JSONValue(R"({"password":"[redacted]","user":"ann"})"));
    EXPECT_EQ(r.value(u"responseHeaders").toCompactJson(), R"({"Set-Cookie":"[redacted]"})");
    EXPECT_EQ(r.value(u"responseBody"), JSONValue("plain text token=[redacted]"));
    EXPECT_EQ(r.value(u"status"), JSONValue(200));

    EXPECT_EQ(call("get_request", R"({"id":"nope"})"), JSONValue("error: No request with id nope"));
    EXPECT_EQ(call("get_request", R"({"id":42})"), JSONValue("error: No request with id 42"));
    EXPECT_EQ(call("get_request", "{}"), JSONValue("error: No request with id "));
    EXPECT_EQ(call("get_request", R"({"id":null})"), JSONValue("error: No request with id null"));
}

TEST_F(Tools, GetErrorsRedactsTheMessageAndCutsTheStack)
{
    const QString longMessage = QStringLiteral("Bearer sekrit ") + QString(30000, u'm');
    const QString longStack = QStringLiteral("at token=abc ") + QString(30000, u's');
    take(phoneConn, JSONValue::object({{"t", "error"}, {"msg", longMessage}, {"stack", longStack}, {"name", "TypeError"}}));
    const JSONValue e = call("get_errors").at(0);
    EXPECT_EQ(e.value(u"message").toString(), QStringLiteral("Bearer [redacted] ") + QString(30000, u'm'));
    EXPECT_TRUE(e.value(u"stack").toString().startsWith(u"at token=abc "));
    EXPECT_TRUE(e.value(u"stack").toString().endsWith(u"… [10013 more characters]"));
    EXPECT_EQ(e.value(u"name"), JSONValue("TypeError"));
    EXPECT_EQ(e.value(u"kind"), JSONValue("error"));
}

TEST_F(Tools, GetStateKeysStoresByNameAndBoundsTheActions)
{
    take(phoneConn, R"({"t":"state","name":"redux","value":{"user":{"name":"ann","token":"t1"},"cart":[1,2]}})");
    take(phoneConn, R"({"t":"state","name":"zustand","value":{"open":true}})");
    for (int i = 0; i < 120; ++i)
        take(phoneConn, JSONValue::object({{"t", "redux.action"}, {"name", i % 2 ? "redux" : "zustand"}, {"ms", 1.5},
                                           {"action", JSONValue::object({{"type", QString::number(i)}, {"apiKey", "k"}})}}));
    const JSONValue all = call("get_state");
    EXPECT_EQ(all.value(u"stores").toCompactJson(),
              R"({"redux":{"cart":[1,2],"user":{"name":"ann","token":"[redacted]"}},"zustand":{"open":true}})");
    ASSERT_EQ(all.value(u"actions").size(), 10);
    EXPECT_EQ(all.value(u"actions").at(9).value(u"action").toCompactJson(), R"({"apiKey":"[redacted]","type":"119"})");
    EXPECT_EQ(all.value(u"actions").at(9).value(u"ms"), JSONValue(1.5));

    const JSONValue one = call("get_state", R"({"store":"zustand","actions":500})");
    EXPECT_EQ(one.value(u"stores").toObject().keys(), QStringList {"zustand"});
    EXPECT_EQ(one.value(u"actions").size(), 60);
    EXPECT_EQ(call("get_state", R"({"store":"Zustand"})").value(u"stores").toCompactJson(), "{}");
    for (const char* none : {R"({"actions":0})", R"({"actions":-3})"})
        EXPECT_EQ(call("get_state", none).value(u"actions").size(), 0) << none;
    EXPECT_EQ(call("get_state", R"({"actions":"5"})").value(u"actions").size(), 10);
    EXPECT_EQ(call("get_state", R"({"actions":100.9})").value(u"actions").size(), 100);
}

TEST_F(Tools, GetStorageMasksWholeValuesOfSensitiveKeys)
{
    take(phoneConn, R"({"t":"storage","name":"AsyncStorage","items":{"authToken":"abc","theme":"dark","note":"password=x1 ok","spinnerColor":"red"}})");
    take(webConn, R"({"t":"storage","name":"localStorage","items":{"empty":""}})");
    EXPECT_EQ(call("get_storage").toCompactJson(),
              R"({"AsyncStorage":{"authToken":"[redacted]","note":"password=[redacted] ok","spinnerColor":"[redacted]","theme":"dark"},)"
              R"("localStorage":{"empty":""}})");
    EXPECT_EQ(call("get_storage", R"({"search":"THEME"})").toCompactJson(), R"({"AsyncStorage":{"theme":"dark"},"localStorage":{}})");
    service.setRedact(false);
    EXPECT_EQ(call("get_storage", R"({"search":"auth"})").toCompactJson(), R"({"AsyncStorage":{"authToken":"abc"},"localStorage":{}})");
}

TEST_F(Tools, GetOverviewSummarisesTheTraffic)
{
    take(phoneConn, R"({"t":"net.start","id":"1","url":"https://api.a.test/x?apiKey=k","body":"é"})");
    take(phoneConn, R"({"t":"net.end","id":"1","status":200,"ms":30,"size":100})");
    take(phoneConn, R"({"t":"net.start","id":"2","url":"https://api.a.test/y"})");
    take(phoneConn, R"({"t":"net.end","id":"2","status":500,"ms":10,"body":"oops"})");
    take(webConn, R"({"t":"net.start","id":"3","url":"/relative"})");
    const JSONValue o = call("get_overview");
    EXPECT_EQ(o.value(u"requests"), JSONValue(3));
    EXPECT_EQ(o.value(u"pending"), JSONValue(1));
    EXPECT_EQ(o.value(u"errors"), JSONValue(1));
    EXPECT_EQ(o.value(u"avgMs"), JSONValue(20));
    EXPECT_EQ(o.value(u"uploadBytes"), JSONValue(2));
    EXPECT_EQ(o.value(u"downloadBytes"), JSONValue(104));
    EXPECT_EQ(o.value(u"statuses").toCompactJson(),
              R"([{"count":1,"status":"2xx"},{"count":1,"status":"5xx"},{"count":1,"status":"pending"}])");
    EXPECT_EQ(o.value(u"topDomains").toCompactJson(),
              R"([{"bytes":106,"domain":"api.a.test","requests":2},{"bytes":0,"domain":"/relative","requests":1}])");
    ASSERT_EQ(o.value(u"slowest").size(), 2);
    EXPECT_EQ(o.value(u"slowest").at(0).value(u"url"), JSONValue("https://api.a.test/x?apiKey=%5Bredacted%5D"));
}

TEST_F(Tools, GetNavigationGivesPathsAndTheLastTwentyChanges)
{
    take(phoneConn, R"({"t":"nav","routes":[],"path":["Root","Home"],"error":""})");
    for (int i = 0; i < 25; ++i)
        take(phoneConn, JSONValue::object({{"t", "nav.event"}, {"from", QString::number(i)}, {"to", QString::number(i + 1)}}));
    const JSONValue n = call("get_navigation");
    EXPECT_EQ(n.value(u"navigators").toCompactJson(), R"([{"error":"","path":["Root","Home"]}])");
    ASSERT_EQ(n.value(u"recent").size(), 20);
    EXPECT_EQ(n.value(u"recent").at(0).value(u"from"), JSONValue("5"));
    EXPECT_EQ(n.value(u"recent").at(19).value(u"to"), JSONValue("25"));
}

TEST_F(Tools, CreateAndDeleteRulesGoThroughTheStore)
{
    struct Bad {
        const char* args;
        const char* error;
    };
    const Bad bad[] = {
        {R"({"action":"Mock","url":"/a"})", "error: action must be mock, delay or fail"},
        {R"({"action":"breakpoint","url":"/a"})", "error: action must be mock, delay or fail"},
        {R"({"url":"/a"})", "error: action must be mock, delay or fail"},
        {R"({"action":"mock"})", "error: url is required"},
        {R"({"action":"mock","url":""})", "error: url is required"},
        {R"({"action":"mock","url":5})", "error: url is required"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(call("create_rule", b.args), JSONValue(b.error)) << b.args;
    EXPECT_TRUE(store.rules().empty());

    const JSONValue created = call("create_rule", R"({"action":"mock","url":"/api/login","method":"post","status":401.7,"body":"{}"})");
    ASSERT_EQ(store.rules().size(), 1u);
    const NetRule& mock = store.rules()[0];
    EXPECT_EQ(created.toCompactJson(), ("{\"created\":\"" + mock.id + "\",\"rules\":1}").toUtf8());
    EXPECT_EQ(mock.name, u"AI · mock /api/login");
    EXPECT_EQ(mock.method, u"POST");
    EXPECT_EQ(mock.status, 401);
    EXPECT_EQ(mock.body, u"{}");
    EXPECT_EQ(mock.delayMs, 0);
    EXPECT_EQ(mock.headers, u"Content-Type: application/json");
    EXPECT_TRUE(mock.onRequest);
    EXPECT_FALSE(mock.onResponse);

    call("create_rule", R"({"action":"delay","url":"*/slow","name":"slow down"})");
    call("create_rule", R"({"action":"fail","url":"/x","error":"boom","delayMs":5})");
    ASSERT_EQ(store.rules().size(), 3u);
    EXPECT_EQ(store.rules()[1].delayMs, 2000);
    EXPECT_EQ(store.rules()[1].name, u"slow down");
    EXPECT_EQ(store.rules()[1].method, u"*");
    EXPECT_EQ(store.rules()[2].error, u"boom");
    EXPECT_EQ(store.rules()[2].delayMs, 5);
    const JSONValue listed = call("list_rules");
    EXPECT_EQ(listed.at(2).toCompactJson(),
              ("{\"action\":\"fail\",\"delayMs\":5,\"enabled\":true,\"id\":\"" + store.rules()[2].id +
               "\",\"method\":\"*\",\"name\":\"AI · fail /x\",\"status\":200,\"url\":\"/x\"}").toUtf8());

    // Two rules with one id both go; the others keep their order.
    std::vector<NetRule> rules = store.rules();
    rules.push_back(rules[0]);
    store.setRules(rules);
    const QString twice = rules[0].id;
    EXPECT_EQ(call(QStringLiteral("delete_rule"), JSONValue::object({{"id", twice}})).toCompactJson(),
              ("{\"deleted\":\"" + twice + "\"}").toUtf8());
    ASSERT_EQ(store.rules().size(), 2u);
    EXPECT_EQ(store.rules()[0].name, u"slow down");
    EXPECT_EQ(call("delete_rule", R"({"id":"nope"})"), JSONValue("error: No rule with id nope"));
    EXPECT_EQ(call("delete_rule", R"({"id":7})"), JSONValue("error: No rule with id 7"));
    EXPECT_EQ(store.rules().size(), 2u);
}

TEST_F(Tools, RunCommandNeedsAConnectedFocusDevice)
{
    EXPECT_EQ(call("run_command", "{}"), JSONValue("error: name is required"));
    EXPECT_EQ(call("run_command", R"({"name":"mirelto.reload"})").toCompactJson(), R"({"sent":"mirelto.reload"})");
    // The selected app has gone while the other is still connected: nothing
    // would reach it, so the call says so instead of claiming it was sent.
    store.setSelectedDevice(phone);
    store.closed(phoneConn);
    EXPECT_EQ(call("run_command", R"({"name":"mirelto.reload"})"), JSONValue("error: No connected app"));
    store.closed(webConn);
    EXPECT_EQ(call("run_command", "{}"), JSONValue("error: No connected app"));
}

TEST_F(Tools, ArgumentsOfTheWrongKindGiveResultsOrCleanErrors)
{
    take(phoneConn, R"({"t":"log","msg":"x"})");
    const JSONValue wrong[] = {JSONValue(5), JSONValue(), JSONValue(true), JSONValue::array({1}), JSONValue::object({{"a", 1}}),
                               JSONValue("\xed\xa0\x80"), JSONValue(-1e300), JSONValue(1e300)};
    for (const QString& tool : McpService::toolNames()) {
        for (const JSONValue& w : wrong) {
            JSONObject args;
            for (const char* key : {"device", "level", "search", "limit", "method", "failed", "id", "store", "actions",
                                    "action", "url", "status", "headers", "body", "delayMs", "error", "name", "arg"})
                args.insert(QString::fromLatin1(key), w);
            const McpToolResult r = service.run(tool, JSONValue(std::move(args)));
            if (r.ok())
                (void)r.produce();
        }
    }
    SUCCEED();
}

} // namespace
