/*
 * Checks what the store keeps, and what it sends back, when apps talk to it over a live link. A
 * test registers its apps with app, sends JSON through the peer, and calls sync or deliver before
 * reading the store, because sending returns before the message has been handled. Traffic towards
 * an app is read with waitForKind, whose last argument is a zero-based index among messages of
 * that kind. Device ids returned by app are the keys into the per-device maps.
 */
#include "support/StoreLink.h"

#include "platform/Base64.h"

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Apps played by the independent WebSocket client send every family of
// messages to the real link server and store.
struct Capture : test::StoreLink {};

TEST_F(Capture, RequestsAndSocketsFromARealApp)
{
    const QUuid id = app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
    for (const char* json : {
             R"({"t":"net.start","id":"1","method":"post","url":"https://x.test/a","headers":{"A":"1"},"body":"{}"})",
             R"({"t":"net.start","id":"1","url":"https://x.test/b"})",
             R"({"t":"net.start","id":2,"url":"numeric id"})",
             R"({"t":"net.update","id":"1","headers":{"B":"2"}})",
             R"({"t":"net.end","id":"1","status":200,"headers":{"Content-Type":"text/plain"},"body":"ok","ms":8})",
             R"({"t":"net.end","id":2,"status":200})",
             R"({"t":"ws.open","id":"w","url":"wss://x.test/live"})",
             R"({"t":"ws.frame","id":"w","data":"héllo"})",
             R"({"t":"ws.frame","id":"w","data":"ping","dir":"out","size":4})",
             R"({"t":"ws.state","id":"w","state":"closing","code":1000,"reason":"done"})",
         })
        ASSERT_TRUE(peer->send("a", msg(json))) << peer->error().toStdString();
    sync("a");

    // Three starts leave two entries: the one with a numeric id is not taken, nor is its end.
    // Reusing id "1" adds a second entry and does not overwrite the first.
    ASSERT_EQ(store->requests().size(), 2);
    EXPECT_EQ(store->requests()[0].method, u"POST");
    // The update and the end went to the newer entry with id "1", so the older one stays
    // unfinished.
    EXPECT_FALSE(store->requests()[0].done);
    const NetEntry& b = store->requests()[1];
    // The app's own id is prefixed with the device id, so two apps that both use "1" do not
    // collide.
    EXPECT_EQ(b.id, uuidText(id) + QStringLiteral(":1"));
    EXPECT_EQ(b.url, u"https://x.test/b");
    EXPECT_EQ(b.requestHeaders, (HeaderMap{{"B", "2"}}));
    EXPECT_TRUE(b.done);
    EXPECT_EQ(b.status, 200);
    EXPECT_EQ(b.responseHeaders, (HeaderMap{{"Content-Type", "text/plain"}}));
    EXPECT_EQ(b.durationMs, 8);

    ASSERT_EQ(store->sockets().size(), 1u);
    const WsConnection& s = store->sockets()[0];
    EXPECT_EQ(s.state, u"closing");
    EXPECT_EQ(s.frames, 2);
    // The first frame gives no size and counts as 6 bytes, since "é" takes two in UTF-8. The
    // second states a size of 4, which is used as given, making 10.
    EXPECT_EQ(s.bytes, 10);
    EXPECT_EQ(s.code, 1000);
    ASSERT_EQ(store->wsFrames().size(), 2);
    EXPECT_TRUE(store->wsFrames()[1].outgoing);

    // The store marks the app's sockets closed when its link goes.
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"ws.open","id":"w2"})")));
    sync("a");
    ASSERT_TRUE(peer->close("a"));
    // The device stays registered after its link goes, and only its connected flag changes. That
    // flag is what the wait polls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test::deviceById(*store, id)->connected; }, 10000));
    // The first socket had already reported "closing" and keeps that state, while the newly opened
    // one is marked closed.
    EXPECT_EQ(store->sockets()[0].state, u"closing");
    EXPECT_EQ(store->sockets()[1].state, u"closed");
}

TEST_F(Capture, BreakpointHitsAreHeldAnsweredAndLetGoWhenTooMany)
{
    int asked = 0;
    store->setAttentionRequest([&] { ++asked; });
    app("a", msg(R"({"t":"hello","app":"A"})"));
    deliver("a", msg(R"({"t":"bp.hit","id":"5","phase":"response","request":{"method":"GET","url":"https://x.test/"},
                        "response":{"status":500,"headers":{"X":"1"},"body":"{\"b\":2,\"a\":1}"}})"),
            [&] { return store->breaks().size() == 1; });
    EXPECT_EQ(asked, 1);
    BreakHit hit = store->breaks()[0];
    // Headers are held as editable text, one "Name: value" pair here, and turned back into an
    // object when the hit is resumed.
    EXPECT_EQ(hit.responseHeaders, u"X: 1");
    // The edit is made on a copy of the hit. The resume message below must carry 200 and not the
    // 500 the app reported.
    hit.status = 200;
    store->resume(hit, false);
    EXPECT_TRUE(store->breaks().empty());
    const auto resumed = peer->waitForKind("a", "bp.resume");
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->msg.value(u"id").toString(), u"5");
    EXPECT_EQ(resumed->msg.value(u"phase").toString(), u"response");
    EXPECT_EQ(resumed->msg.value(u"response").value(u"status"), JSONValue(200));
    EXPECT_EQ(resumed->msg.value(u"response").value(u"headers"), msg(R"({"X":"1"})"));

    // One over the bound releases the oldest held request unchanged.
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"bp.hit","request":{"url":"https://x.test/held"}})"),
                            int(AppStore::breaksPerDevice) + 1, "id"))
        << peer->error().toStdString();
    sync("a");
    EXPECT_EQ(qsizetype(store->breaks().size()), AppStore::breaksPerDevice);
    EXPECT_EQ(store->breaks().front().requestId, u"1");
    // Index 1, because the answer to hit "5" was the first bp.resume this app received.
    const auto released = peer->waitForKind("a", "bp.resume", 1);
    ASSERT_TRUE(released);
    // The hit named only a url, so the phase, method, headers and body seen here are the defaults
    // the store filled in.
    EXPECT_EQ(released->msg, msg(R"({"t":"bp.resume","id":"0","phase":"request","request":{"method":"GET",
                                     "url":"https://x.test/held","headers":{},"body":""}})"));
    // One request for attention came from the first hit and N + 1 from the burst, which gives 2 +
    // N. The hit that pushed out the oldest asked as well.
    EXPECT_EQ(asked, 2 + int(AppStore::breaksPerDevice));
}

TEST_F(Capture, StateSnapshotsPatchesAndActions)
{
    const QUuid id = app("a", msg(R"({"t":"hello","app":"A"})"));
    // A patch with no base asks the app for the whole tree.
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"state.patch","name":"main","ops":[{"p":["a"],"v":2}]})")));
    const auto refresh = peer->waitForKind("a", "state.refresh");
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->msg, msg(R"({"t":"state.refresh"})"));
    // A patch without a base is not stored as a partial tree.
    EXPECT_TRUE(store->states().empty());

    for (const char* json : {R"({"t":"state","name":"main","value":{"a":1,"list":[1,2]}})",
                             R"({"t":"state.patch","name":"main","ops":[{"p":["a"],"v":2},{"p":["list",1],"d":null}]})",
                             R"({"t":"state.patch","name":"main","ops":[{"p":["a"],"v":3},"bad"]})",
                             R"({"t":"redux.action","action":{"type":"ADD"},"diff":[{"p":["a"],"o":1,"v":2}],"ms":1.5})"})
        ASSERT_TRUE(peer->send("a", msg(json)));
    sync("a");
    // The first patch sets "a" to 2 and removes index 1 of the list, turning [1,2] into [1]. The
    // next one contains an invalid operation and is dropped whole, so its valid part does not set
    // "a" to 3.
    EXPECT_EQ(*store->states().at(id).find("main"), msg(R"({"a":2,"list":[1]})"));
    ASSERT_EQ(store->actions().size(), 1);
    EXPECT_EQ(store->actions()[0].type, u"ADD");
    EXPECT_EQ(store->actions()[0].changes.at(0).path, u"a");
    // Nothing is asked of an app while a saved session is replayed.
    AppStoreTestAccess::setReplaying(*store, true);
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"state.patch","name":"never","ops":[]})")));
    // The sync must come before replaying is switched off, or the patch might be handled after the
    // flag has changed and ask for a refresh.
    sync("a");
    AppStoreTestAccess::setReplaying(*store, false);
    // The tree "main" has a base, so malformed operations are ignored without asking for a new
    // snapshot.
    ASSERT_TRUE(peer->send("a", msg(R"({"t":"state.patch","name":"main","ops":"bad"})")));
    sync("a");
    // Only the one patch without a base asked for a refresh.
    int refreshes = 0;
    // Each comparison adds 0 or 1, so the sum is the number of refresh messages the app received
    // during the whole test.
    for (const auto& e : peer->received("a"))
        refreshes += e.msg.value(u"t").toString() == u"state.refresh";
    EXPECT_EQ(refreshes, 1);
}

TEST_F(Capture, PluginsCommandsAndResults)
{
    const QUuid id = app("a", msg(R"({"t":"hello","app":"A"})"));
    for (const char* json : {R"({"t":"plugin.event","id":"net","row":{"n":0}})",
                             R"({"t":"plugin","id":"net","title":"Net","columns":["n"],"actions":[{"name":"go","arg":true}]})",
                             R"({"t":"plugin.event","id":"net","row":{"n":1}})",
                             R"({"t":"plugin.data","id":"net","value":[1,2]})",
                             R"({"t":"commands","list":[{"name":"reload","title":"Reload"}]})",
                             R"({"t":"result","name":"reload","ok":false,"msg":"failed"})"})
        ASSERT_TRUE(peer->send("a", msg(json)));
    sync("a");
    ASSERT_EQ(store->plugins().at(id).size(), 1u);
    // The action was sent without a title, so its name "go" serves as both.
    EXPECT_EQ(store->plugins().at(id)[0].actions.at(0), (CommandInfo{"go", "go", true}));
    // The first event arrived before the plugin was registered and is kept, which is why there are
    // two.
    EXPECT_EQ(store->pluginEvents().at(id).at("net").size(), 2u);
    EXPECT_EQ(store->pluginData().at(id).at("net"), msg("[1,2]"));
    EXPECT_EQ(store->commands().at(id), (std::vector<CommandInfo>{{"reload", "Reload", false}}));
    // A command result is recorded as a log line, and ok being false gives it the error level.
    EXPECT_EQ(store->logs().back().message, u"▸ reload: failed");
    EXPECT_EQ(store->logs().back().level, u"error");

    store->runPlugin("net", "go", "x");
    const auto run = peer->waitForKind("a", "plugin.run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->msg, msg(R"({"t":"plugin.run","id":"net","name":"go","arg":"x"})"));

    // Clearing drops the plugin's events but leaves its registration, as the next check shows.
    deliver("a", msg(R"({"t":"plugin.clear","id":"net"})"), [&] { return store->pluginEvents().at(id).empty(); });
    EXPECT_EQ(store->plugins().at(id).size(), 1u);

    // A stream of nothing but results stays within the log cap.
    ASSERT_TRUE(peer->burst("a", msg(R"({"t":"result"})"), int(AppStore::logsCap) + 5, "name"));
    sync("a");
    EXPECT_EQ(store->logs().size(), AppStore::logsCap);
    EXPECT_EQ(store->logs().back().message, QStringLiteral("▸ %1").arg(AppStore::logsCap + 4));
}

TEST_F(Capture, InspectorSnapshotsOfTwoApps)
{
    const QUuid a = app("a", msg(R"({"t":"hello","app":"A"})"));
    const QUuid b = app("b", msg(R"({"t":"hello","app":"B"})"));
    // runQuery below takes no device. With two apps connected, the selection is what directs the
    // query to the first.
    store->setSelectedDevice(a);

    // Ten bytes, matching the size in the message. The zero and 0xff bytes would not survive being
    // treated as text.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a00ff");
    JSONValue file = msg(R"({"t":"cache.file","root":"img","path":"logo.png","mime":"image/png","size":10})");
    file.insert("data", QString::fromLatin1(Base64::encode(png)));
    for (const char* json : {R"({"t":"storage","name":"async","items":{"user":"{\"id\":1}","n":2}})",
                             R"({"t":"cache","roots":[{"id":"img","count":1}],"files":[{"root":"img","path":"logo.png","size":10}],"total":10})",
                             R"({"t":"layout","nodes":1,"root":{"id":"r","name":"View","host":true}})",
                             R"({"t":"db.list","databases":[{"name":"main","kind":"sqlite","tables":["users"]}]})",
                             R"({"t":"nav","routes":[{"key":"h","name":"Home","focused":true}],"path":["Home"]})",
                             R"({"t":"nav.event","from":"","to":"Home"})",
                             R"({"t":"query.list","queries":[{"hash":"[\"todos\"]","status":"success"}]})",
                             R"({"t":"push.samples","list":[{"name":"Sale","payload":{"aps":{"alert":"hi"}}}]})"})
        ASSERT_TRUE(peer->send("a", msg(json)));
    ASSERT_TRUE(peer->send("a", file));
    // The same file of the other app carries a line break: not strict Base64.
    JSONValue broken = file;
    broken.insert("data", QString::fromLatin1(Base64::encode(png)) + u'\n');
    ASSERT_TRUE(peer->send("b", broken));
    // Each app has a link of its own, so both must be synced before the store is read.
    sync("a");
    sync("b");

    // Storage values are kept as text: the number 2 becomes "2", while a string holding JSON stays
    // as it was sent.
    EXPECT_EQ(store->storages().at(a).at("async"), (std::map<QString, QString>{{"user", R"({"id":1})"}, {"n", "2"}}));
    EXPECT_EQ(store->caches().at(a).files.at(0).id(), u"img/logo.png");
    EXPECT_TRUE(store->layouts().at(a).root->host);
    EXPECT_EQ(store->databases().at(a).at(0).tables, QStringList{"users"});
    EXPECT_EQ(store->navs().at(a).path, QStringList{"Home"});
    EXPECT_EQ(store->navEvents().back().to, u"Home");
    EXPECT_EQ(store->queries().at(a).queries.at(0).status, u"success");
    EXPECT_EQ(store->pushSamples().at(a).at(0).name, u"Sale");
    ASSERT_TRUE(store->cachePreview(a, "img/logo.png"));
    EXPECT_EQ(store->cachePreview(a, "img/logo.png")->data, png);
    // Data that fails to decode still leaves a preview entry with its type. The data is then
    // unset, not empty, so the two cases can be told apart.
    ASSERT_TRUE(store->cachePreview(b, "img/logo.png"));
    EXPECT_FALSE(store->cachePreview(b, "img/logo.png")->data);
    EXPECT_EQ(store->cachePreview(b, "img/logo.png")->mime, u"image/png");

    // A query round trip: the app is asked, answers by id, and another app
    // answering the same id touches only its own results.
    const QString q = store->runQuery("main", "select name from users");
    const auto asked = peer->waitForKind("a", "db.query");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->msg.value(u"id").toString(), q);
    // The result exists as soon as the query is sent, and a duration of -1 marks it as still
    // waiting.
    EXPECT_EQ(store->dbResult(a, q)->ms, -1);
    ASSERT_TRUE(peer->send("b", JSONValue::object({{"t", "db.result"}, {"id", q}, {"error", "not yours"}})));
    sync("b");
    // Results are looked up by device as well as id, so the reply from the second app leaves this
    // one pending.
    EXPECT_EQ(store->dbResult(a, q)->ms, -1);
    deliver("a",
            JSONValue::object({{"t", "db.result"}, {"id", q}, {"name", "main"}, {"columns", msg(R"(["name"])")},
                               {"rows", msg(R"([["ann"],["bo"]])")}, {"ms", 2.5}}),
            [&] { return store->dbResult(a, q)->ms == 2.5; });
    EXPECT_EQ(store->dbResult(a, q)->rows.size(), 2u);
    // The reply gave no total, so the number of rows stands in for it.
    EXPECT_EQ(store->dbResult(a, q)->total, 2);
    EXPECT_EQ(store->dbResult(b, q)->error, u"not yours");
}

TEST_F(Capture, PerformanceSamplesAndVitals)
{
    const QUuid rn = app("a", msg(R"({"t":"hello","app":"A","platform":"android"})"));
    const QUuid web = app("w", msg(R"({"t":"hello","app":"W","platform":"web","sdk":"web"})"));
    for (const char* json : {R"({"t":"perf","jsFps":58,"jsLag":3,"heapUsed":52428800})",
                             R"({"t":"perf","native":{"cpu":12.5,"ramMB":210,"uiFps":60}})",
                             R"({"t":"perf","renders":[{"name":"List","count":2,"ms":4.5}]})",
                             R"({"t":"perf","renders":[{"name":"List","count":2,"ms":4.5}]})"})
        ASSERT_TRUE(peer->send("a", msg(json)));
    ASSERT_TRUE(peer->send("w", msg(R"({"t":"vitals","url":"https://x.test/","longTasks":2,
                                        "metrics":{"LCP":{"value":2400,"rating":"good","target":"img.hero"}}})")));
    sync("a");
    sync("w");
    // The heap arrives in bytes and is kept in megabytes of 1048576: 52428800 becomes 50.
    EXPECT_EQ(store->perfJS().at(rn).at(0).heapMB, 50);
    // This is the first native sample although it came in the second message, since script and
    // native figures go to separate series.
    EXPECT_EQ(store->perfNative().at(rn).at(0).ramMB, 210);
    EXPECT_TRUE(store->nativeInApp().count(rn));
    // Render reports add up by component name: counts 2 + 2 give 4, and times 4.5 + 4.5 give 9.
    EXPECT_EQ(store->renderStats().at(rn).at("List"), (RenderStat{"List", 4, 9}));
    const WebVitals& v = store->vitals().at(web);
    EXPECT_EQ(v.metrics.at("LCP").target, u"img.hero");
    EXPECT_EQ(v.longTasks, 2);
    EXPECT_EQ(v.url, u"https://x.test/");
}

} // namespace
