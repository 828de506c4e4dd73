/*
 * Runs the store against a peer that plays the app over a real connection, so both directions
 * cross the network and results arrive later. Tests therefore wait: waitForKind for what the app
 * receives, deliver or qWaitFor for what changes in the store. An app must send its hello first;
 * the store answers with the rules, and commands follow on the same connection. Some tests also
 * change the process-wide device identity, which the handshake depends on.
 */
#include "support/StoreLink.h"
#include "support/StoreTestSupport.h"

#include "service/DeviceIdentity.h"
#include "e2e/TestCenter.h"
#include "localisation/L10n.h"
#include "support/TestSupport.h"
#include "service/Telemetry.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace mirelto;
using mirelto::test::msg;
using mirelto::test::StorePeer;

namespace {

// Gives the shared fixture its own suite name; store, peer, app, deliver and sync come from the
// base. Judging by the counts below, sync itself sends an error message, so a test that uses it
// must expect one extra error.
struct Link : test::StoreLink {};

TEST_F(Link, RegistrationAnswersWithTheActiveRulesAndWritesTheNotices)
{
    // One user rule and one test rule are set before the app connects, so the first answer has to
    // carry both.
    NetRule user = NetRule::make();
    user.headers = QStringLiteral("Content-Type: text/plain");
    store->setRules({user});
    NetRule test = NetRule::make();
    test.action = NetRule::Action::breakpoint;
    store->setTestRules({test});
    // The telemetry queue is shared by the whole process and may hold earlier events, so only its
    // growth is checked.
    const auto tracked = Telemetry::shared().queue().size();

    const QUuid id = app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","sdk":"rn"})"));
    const auto rules = peer->waitForKind("a", "rules");
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->sealed);
    EXPECT_EQ(rules->msg, JSONValue::object({{"t", "rules"}, {"list", JSONValue(store->activeRules())}}));
    // The test rule is listed ahead of the user's rule, though it was set later.
    EXPECT_EQ(rules->msg.value(u"list").at(0).value(u"action").toString(), u"breakpoint");

    const Device* d = test::deviceById(*store, id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->key, u"Shop|ios|iPhone 15");
    EXPECT_FALSE(d->secure);
    // This connection is plain, so the registration writes the warning after the notice.
    ASSERT_EQ(store->logs().size(), 2);
    EXPECT_EQ(store->logs()[0].message, u"▸ connected");
    EXPECT_EQ(store->logs()[1].level, u"warn");
    ASSERT_EQ(Telemetry::shared().queue().size(), tracked + 1);
    EXPECT_EQ(Telemetry::shared().queue().back().props, msg(R"({"sdk":"rn","platform":"ios"})"));

    // The same app in two browser tabs is two devices; without a tab it is one.
    const QUuid t1 = app("t1", msg(R"({"t":"hello","app":"Shop","platform":"web","device":"Chrome","tab":"1"})"));
    const QUuid t2 = app("t2", msg(R"({"t":"hello","app":"Shop","platform":"web","device":"Chrome","tab":"2"})"));
    EXPECT_NE(t1, t2);
    EXPECT_EQ(store->devices().size(), 3u);

    // A change of the rules reaches every registered app.
    store->setRules({});
    for (const char* name : {"a", "t1", "t2"}) {
        // Index 1 asks for the second rules message, because the first was the answer to the
        // hello. Its list still has one entry: setRules({}) removed the user's rule and left the
        // test rule.
        const auto next = peer->waitForKind(name, "rules", 1);
        ASSERT_TRUE(next) << name;
        EXPECT_EQ(next->msg.value(u"list").size(), 1);
    }
}

TEST_F(Link, ReconnectKeepsTheDeviceAndTheOldConnectionsLateCloseChangesNothing)
{
    // The second hello below leaves out the os, which must stay "14". App, platform and device are
    // equal in both, and that is what makes it the same device.
    const JSONValue hello = msg(R"({"t":"hello","app":"Shop","platform":"android","device":"Pixel","os":"14"})");
    const QUuid id = app("first", hello);
    deliver("first", msg(R"({"t":"log","msg":"one"})"), [&] { return store->logs().back().message == u"one"; });

    EXPECT_EQ(app("second", msg(R"({"t":"hello","app":"Shop","platform":"android","device":"Pixel"})")), id);
    EXPECT_EQ(store->devices().size(), 1u);
    EXPECT_EQ(test::deviceById(*store, id)->os, u"14");

    // The first connection is no longer heard, and its close changes nothing.
    ASSERT_TRUE(peer->send("first", msg(R"({"t":"log","msg":"stale"})")));
    ASSERT_TRUE(peer->close("first"));
    sync("second");
    // Goes through all rows, because the notices of the second registration have been added since
    // and the last row alone would prove nothing.
    for (const LogEntry& l : store->logs())
        EXPECT_NE(l.message, u"stale");
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->connToDevice().size() == 1; }, 5000));
    EXPECT_TRUE(test::deviceById(*store, id)->connected);

    // Closing the connection that now speaks for the device does disconnect it, unlike the late
    // close of the first.
    ASSERT_TRUE(peer->close("second"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::deviceById(*store, id)->connected; }, 5000));
    EXPECT_TRUE(store->deviceToConn().empty());
    // Captured data stays.
    EXPECT_TRUE(std::any_of(store->logs().begin(), store->logs().end(),
                            [](const LogEntry& l) { return l.message == u"one"; }));
}

TEST_F(Link, TheSampledDeviceIsAskedToStartPerformanceAfterTheRules)
{
    const JSONValue hello = msg(R"({"t":"hello","app":"Perf"})");
    const QUuid id = app("a", hello);
    // Nothing is sampled yet, so the first registration brings the rules and no more.
    EXPECT_EQ(peer->received("a").size(), 1u);
    store->setPerfDevice(id);
    ASSERT_TRUE(peer->close("a"));
    // The same hello on a new connection gives the same device id, which is how the store knows
    // that this is the sampled device.
    app("b", hello);
    const auto start = peer->waitForKind("b", "perf.start");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->msg, msg(R"({"t":"perf.start"})"));
    const auto got = peer->received("b");
    // Exactly two messages in a fixed order: the rules first, then perf.start.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg.value(u"t").toString(), u"rules");
}

TEST_F(Link, MessagesBeforeHelloAreIgnored)
{
    QSignalSpy received(store->tests(), &TestCenter::received);
    ASSERT_TRUE(peer->open("a"));
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"log","msg":"too early"})")));
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"hello","app":"A"})")));
    // Messages on one connection are handled in order, so once the hello is answered the early log
    // line has already been dealt with.
    ASSERT_TRUE(peer->waitForKind("a", "rules"));
    sync("a");
    for (const LogEntry& l : store->logs())
        EXPECT_NE(l.message, u"too early");
    // The only kind reported is the error sent by sync; neither the early log nor the hello
    // reached the test centre.
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received[0][1].toString(), u"error");
}

TEST_F(Link, PauseDropsExactlyTheEightListKinds)
{
    const QUuid id = app("a", msg(R"({"t":"hello","app":"A"})"));
    QSignalSpy received(store->tests(), &TestCenter::received);
    const auto logsBefore = store->logs().size();
    store->setPaused(true);
    const char* kinds[] = {"log",     "net.start", "net.update", "net.end",     "bp.hit",     "state",
                           "state.patch", "redux.action", "perf", "plugin",     "plugin.event", "plugin.data",
                           "plugin.clear", "error",  "storage",    "cache",       "cache.file", "layout",
                           "db.list", "db.result", "ws.open",    "ws.state",    "ws.frame",   "nav",
                           "nav.event", "query.list", "vitals",  "analytics",   "nlog.status", "nlog",
                           "push.samples", "commands", "result", "test.result"};
    // All kinds get the same body, with the fields that a log, error, result, native batch or
    // status would read, so a kind that is wrongly let through leaves a visible trace.
    for (const char* kind : kinds) {
        ASSERT_TRUE(peer->send("a", JSONValue::object({{"t", kind},
                                                       {"msg", "paused"},
                                                       {"running", true},
                                                       {"entries", msg(R"([{"msg":"paused"}])")}})));
    }
    sync("a");
    // The test centre is not affected by the pause: 34 kinds and the error of sync make 35.
    EXPECT_EQ(received.count(), int(std::size(kinds)) + 1);
    // The one line is the command result, which applies while paused.
    EXPECT_EQ(store->logs().size(), logsBefore + 1);
    // The result message has no name, hence the gap before the colon.
    EXPECT_EQ(store->logs().back().message, u"▸ : paused");
    EXPECT_TRUE(store->analytics().empty());
    // One error comes from the loop and one from sync; errors are kept while paused.
    ASSERT_EQ(store->errors().size(), 2);
    EXPECT_EQ(store->errors()[0].message, u"paused");
    EXPECT_TRUE(store->nativeLogs().at(id).running);

    store->setPaused(false);
    deliver("a", msg(R"({"t":"analytics","name":"after"})"), [&] { return store->analytics().size() == 1; });
}

TEST_F(Link, OneOverEachCapDropsTheOldest)
{
    app("a", msg(R"({"t":"hello","app":"A"})"));
    // burst numbers the messages in the given field, here 0 to 5000. With the two rows of the
    // plain registration that makes 5003, three over the cap, so both notices and message "0" are
    // gone.
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"log"})"), 5001, "msg")) << peer->error().toStdString();
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"analytics"})"), 3001, "name")) << peer->error().toStdString();
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"error"})"), 501, "msg")) << peer->error().toStdString();
    // The errors were sent last on the one connection, so when the final one has arrived the logs
    // and analytics are complete too. A sync here would add another error and push out "1", which
    // is checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->errors().empty() && store->errors().back().message == u"500"; },
                                60000));
    EXPECT_EQ(store->logs().size(), 5000);
    EXPECT_EQ(store->logs().front().message, u"1");
    EXPECT_EQ(store->logs().back().message, u"5000");
    EXPECT_EQ(store->analytics().size(), 3000);
    EXPECT_EQ(store->analytics().front().name, u"1");
    EXPECT_EQ(store->errors().size(), 500);
    EXPECT_EQ(store->errors().front().message, u"1");
}

TEST_F(Link, CommandsReachTheFocusDeviceWithTheirExactFields)
{
    const QUuid id = app("a", msg(R"({"t":"hello","app":"A"})"));
    CacheFile file;
    file.root = QStringLiteral("images");
    file.path = QStringLiteral("a/b.png");
    CacheRoot root;
    root.id = QStringLiteral("images");
    // Pairs a store call with the message the app must receive. The order matters: the two queries
    // expect the ids q1 and q2, and the answers are matched by position.
    struct Case {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[&] { store->run("reload", "now"); }, R"({"t":"run","name":"reload","arg":"now"})"},
        {[&] { store->repeatRequest(id, "POST", "https://x.test/a", {{"A", "1"}}, "{}"); },
         R"({"t":"net.repeat","method":"POST","url":"https://x.test/a","headers":{"A":"1"},"body":"{}"})"},
        {[&] { store->setStorage("mmkv", "k", "v"); }, R"({"t":"storage.set","name":"mmkv","key":"k","value":"v"})"},
        {[&] { store->removeStorage("mmkv", "k"); }, R"({"t":"storage.remove","name":"mmkv","key":"k"})"},
        {[&] { store->deleteCache(file); }, R"({"t":"cache.delete","root":"images","path":"a/b.png"})"},
        {[&] { store->clearCache(root); }, R"({"t":"cache.delete","root":"images","path":""})"},
        {[&] { EXPECT_EQ(store->dispatch("redux", "42"), std::nullopt); },
         R"({"t":"dispatch","name":"redux","action":42})"},
        {[&] { EXPECT_EQ(store->dispatch("redux", R"({"type":"x"})"), std::nullopt); },
         R"({"t":"dispatch","name":"redux","action":{"type":"x"}})"},
        {[&] { store->runPlugin("p", "go", "1"); }, R"({"t":"plugin.run","id":"p","name":"go","arg":"1"})"},
        {[&] { store->highlight(std::nullopt); }, R"({"t":"layout.highlight","id":null})"},
        {[&] { store->highlight(QStringLiteral("n7")); }, R"({"t":"layout.highlight","id":"n7"})"},
        {[&] { EXPECT_EQ(store->runQuery("main", "select 1"), u"q1"); },
         R"({"t":"db.query","name":"main","sql":"select 1","id":"q1"})"},
        {[&] { EXPECT_EQ(store->runQuery("main", "select 2"), u"q2"); },
         R"({"t":"db.query","name":"main","sql":"select 2","id":"q2"})"},
        {[&] { store->navigate("Home", std::nullopt); }, R"({"t":"nav.navigate","name":"Home","params":null})"},
        {[&] { store->navigate("Item", msg(R"({"id":3})")); },
         R"({"t":"nav.navigate","name":"Item","params":{"id":3}})"},
        {[&] { store->queryAction("refetch", "[\"todos\"]"); },
         R"({"t":"query.action","action":"refetch","hash":"[\"todos\"]"})"},
    };
    for (const Case& c : cases)
        c.call();
    // The extra one is the rules message from the registration, which sits at index 0. With 16
    // calls the total is 17, and call i is found at i + 1.
    const size_t total = std::size(cases) + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received("a").size() >= total; }, 10000))
        << "got " << peer->received("a").size();
    const auto got = peer->received("a");
    // Both sides are compared as parsed JSON, not as text. Clearing a root is sent as cache.delete
    // with an empty path, and a missing highlight id or params is sent as null, not left out.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(got[i + 1].msg, msg(cases[i].expected)) << got[i + 1].msg.minified().toStdString();

    // A request is repeated only to its own device, and only while it is connected.
    ASSERT_TRUE(peer->close("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->deviceToConn().empty(); }, 5000));
    // Neither the repeat, aimed at this device, nor the command to the focus device may reach the
    // closed connection, so the count stays as it was.
    store->repeatRequest(id, "GET", "https://x.test/", {}, "");
    store->run("reload", "");
    EXPECT_EQ(peer->received("a").size(), total);
}

TEST_F(Link, SecureConnectionsGetSealedAnswersAndCommands)
{
    {
        // The identity is shared by the process and its field is changed under its lock. The inner
        // block ends the lock at once; otherwise it would be held through the whole handshake.
        std::lock_guard guard(DeviceIdentity::shared().lock);
        DeviceIdentity::shared().stored = QStringLiteral("test-certificate");
    }
    // Puts up a notice on purpose, so that its disappearance after the secure hello can be seen.
    store->handshakeFailed(true);
    ASSERT_FALSE(store->connectNotice().isEmpty());

    const QUuid id = app("s", msg(R"({"t":"hello","app":"Secure","sdk":"rn"})"), true);
    const Device* d = test::deviceById(*store, id);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->secure);
    EXPECT_TRUE(store->connectNotice().isEmpty());
    // A secure registration writes the notice without the warning.
    ASSERT_EQ(store->logs().size(), 1);
    const auto rules = peer->waitForKind("s", "rules");
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->sealed);

    store->run("reload", "");
    store->runQuery("main", "select 1");
    const auto run = peer->waitForKind("s", "run");
    const auto query = peer->waitForKind("s", "db.query");
    ASSERT_TRUE(run && query);
    // Both ways of sending are covered, a plain command and a query, and each must be sealed like
    // the rules before it.
    EXPECT_TRUE(run->sealed);
    EXPECT_TRUE(query->sealed);
    EXPECT_EQ(query->msg, msg(R"({"t":"db.query","name":"main","sql":"select 1","id":"q1"})"));

    // Sealed messages from the app reach the store too.
    deliver("s", msg(R"({"t":"log","msg":"sealed"})"), [&] { return store->logs().back().message == u"sealed"; });

    // Takes the certificate away again, because the identity outlives this fixture and later tests
    // would find it.
    std::lock_guard guard(DeviceIdentity::shared().lock);
    DeviceIdentity::shared().stored.clear();
}

TEST_F(Link, HandshakeFailuresShowTheirNotices)
{
    {
        // Makes sure that there is no certificate, whatever ran before.
        std::lock_guard guard(DeviceIdentity::shared().lock);
        DeviceIdentity::shared().stored.clear();
    }
    ASSERT_TRUE(peer->open("a"));
    const JSONValue init = msg(R"({"t":"sec.init","v":1,"epk":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                                   "n":"AAAAAAAAAAAAAAAAAAAAAA=="})");
    // A request that comes while there is no certificate raises a notice but does not end the
    // connection, so the same peer can still send a plain hello afterwards.
    ASSERT_TRUE(peer->send("a", init));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->connectNotice().isEmpty(); }, 5000));
    EXPECT_TRUE(store->connectNotice().contains(u"no connection certificate yet"));
    // The identity asked the (closed) service for a certificate.
    EXPECT_TRUE(QTest::qWaitFor([] { return !DeviceIdentity::shared().error().isEmpty(); }, 10000));

    // The app stays connected and plain; a plain hello keeps the notice.
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"hello","app":"A"})")));
    ASSERT_TRUE(peer->waitForKind("a", "rules"));
    EXPECT_FALSE(store->connectNotice().isEmpty());

    // With a certificate, a malformed request is a broken handshake and ends the connection.
    {
        std::lock_guard guard(DeviceIdentity::shared().lock);
        DeviceIdentity::shared().stored = QStringLiteral("test-certificate");
    }
    ASSERT_TRUE(peer->open("b"));
    // Differs from the first request in its version and lacks the other fields. Now that a
    // certificate is there, this counts as broken instead of waiting.
    ASSERT_TRUE(peer->send("b", msg(R"({"t":"sec.init","v":2})")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->connectNotice().contains(u"broken"); }, 5000));
    // The notice and the close reach the two sides separately, so each has its own wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->closedByServer("b"); }, 5000));
    std::lock_guard guard(DeviceIdentity::shared().lock);
    DeviceIdentity::shared().stored.clear();
}

TEST_F(Link, StartingTwiceStartsTheServerOnce)
{
    // The fixture has already started the store, so the spy sees only what the second start
    // causes.
    QSignalSpy status(store.get(), &AppStore::serverOKChanged);
    store->start();
    // The absence of a signal can only be shown by letting events run for a while first.
    QTest::qWait(200);
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(store->serverOK());
    // Starting ties the test centre to its store; in a store that was only composed this is still
    // null.
    EXPECT_EQ(store->tests()->store(), store.get());
}

} // namespace
