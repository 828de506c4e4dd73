/*
 * Feeds JSON messages straight into an AppStore and checks what each kind of message leaves in the
 * store's public collections. The fixture builds a store and says hello for one app, so later
 * messages on that connection are filed under that app's device id. Tests of isolation register a
 * second app on another connection and check that neither app touches the other's data. Messages
 * within a test build on each other, so their order matters, as does whether the store is paused
 * when they arrive. Malformed fields, per-device caps and clearing are checked the same way, by
 * reading the collections afterwards.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "localisation/L10n.h"

#include <QSignalSpy>

#include <limits>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// The store fed directly, one app registered; the link itself is exercised
// by the peer tests.
struct Kinds : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so no store contents carry over from
    // one test to the next.
    std::unique_ptr<AppStore> owned = composeStore();
    // Members initialise in declaration order, so this reference must stay below the pointer it
    // dereferences.
    AppStore& store = *owned;
    QUuid conn = QUuid::createUuid();
    // Null until SetUp has sent the hello and looked up the id given to the connection.
    QUuid device;

    void SetUp() override
    {
        // A later test compares the performance note with its English text, so the language cannot
        // be left to the machine's settings.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        store.handle(conn, msg(R"({"t":"hello","app":"A"})"), true);
        // The map yields a null id for a connection it does not know, which the assertion below
        // turns into a fatal failure that also skips the test body.
        device = store.connToDevice().value(conn);
        ASSERT_FALSE(device.isNull());
    }
    void take(const char* json) { store.handle(conn, msg(json), true); }
    // For messages built in code, where ids, counts or nested values come from loops and constants
    // rather than from fixed text.
    void take(const JSONValue& message) { store.handle(conn, message, true); }
    // A second app on its own connection.
    QUuid second(QUuid& secondConn, const char* hello = R"({"t":"hello","app":"B"})")
    {
        // The new connection id goes out through the parameter, since callers need it to send more
        // messages, while the return value is the device id used for lookups.
        secondConn = QUuid::createUuid();
        store.handle(secondConn, msg(hello), true);
        return store.connToDevice().value(secondConn);
    }
    // Joins the device id with the app's own id, so equal ids sent by two apps stay distinct in
    // the store.
    QString rid(const char* id) const { return NetEntry::makeId(device, QString::fromUtf8(id)); }
};

// ---- Requests --------------------------------------------------------------

TEST_F(Kinds, RequestStartReadsItsFieldsLeniently)
{
    // The row order matters: each row adds one request, and the loop below compares row i with
    // request i. A lower-case method is raised, while a missing or numeric one falls back to GET.
    struct Case {
        const char* json;
        const char* method;
    } cases[] = {
        {R"({"t":"net.start","id":"1","method":"post"})", "POST"},
        {R"({"t":"net.start","id":"2"})", "GET"},
        {R"({"t":"net.start","id":"3","method":5})", "GET"},
    };
    for (const Case& c : cases)
        take(c.json);
    // A start needs a text id. Neither the missing id nor the number 17 adds an entry, so the
    // count stays at 3.
    take(R"({"t":"net.start"})");
    take(R"({"t":"net.start","id":17})");
    ASSERT_EQ(store.requests().size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(store.requests()[i].method, QString::fromUtf8(cases[i].method)) << cases[i].json;

    // The numeric header 3 is stored as the text "3", "action" ends up in the rule field, and the
    // operation name Feed is taken from the GraphQL query inside the body.
    take(R"({"t":"net.start","id":"g","url":"https://x.test/graphql","ts":1700000000000,
             "headers":{"Accept":"*/*","X-N":3},"body":"{\"query\":\"query Feed { items }\"}","action":"mock"})");
    const NetEntry& e = store.requests().back();
    EXPECT_EQ(e.id, uuidText(device) + QStringLiteral(":g"));
    EXPECT_EQ(e.device, device);
    EXPECT_EQ(e.started, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    EXPECT_EQ(e.requestHeaders, (HeaderMap{{"Accept", "*/*"}, {"X-N", "3"}}));
    EXPECT_EQ(e.rule, u"mock");
    EXPECT_EQ(e.operation, u"Feed");
    // A request stays open, with no status at all rather than a zero, until its net.end arrives.
    EXPECT_FALSE(e.done);
    EXPECT_FALSE(e.status);
}

TEST_F(Kinds, CompletionsReachOnlyTheNewestRequestOfTheirId)
{
    // Two starts with one id make two entries. The update and the end that follow must both land
    // on the second and leave the first as it was.
    take(R"({"t":"net.start","id":"7","url":"first"})");
    take(R"({"t":"net.start","id":"7","url":"second"})");
    take(R"({"t":"net.update","id":"7","method":"put","headers":{"A":"1"},"body":"b"})");
    // No status is given, so the request finishes with an error alone. The duration keeps its
    // fraction, 12.5, while the size 99.9 is cut to 99.
    take(R"({"t":"net.end","id":"7","error":"timeout","ms":12.5,"size":99.9})");
    ASSERT_EQ(store.requests().size(), 2);
    EXPECT_FALSE(store.requests()[0].done);
    EXPECT_EQ(store.requests()[0].method, u"GET");
    const NetEntry& e = store.requests()[1];
    EXPECT_TRUE(e.done);
    EXPECT_EQ(e.method, u"PUT");
    EXPECT_EQ(e.requestHeaders, (HeaderMap{{"A", "1"}}));
    EXPECT_EQ(e.requestBody, u"b");
    EXPECT_FALSE(e.status);
    EXPECT_EQ(e.error, u"timeout");
    EXPECT_EQ(e.durationMs, 12.5);
    EXPECT_EQ(e.size, 99);

    // A text in place of the header object clears them; no "headers" keeps them.
    take(R"({"t":"net.update","id":"7","url":"changed"})");
    EXPECT_EQ(store.requests()[1].requestHeaders.size(), 1u);
    take(R"({"t":"net.update","id":"7","headers":"A: 1"})");
    EXPECT_TRUE(store.requests()[1].requestHeaders.empty());
    // Updating a finished request changes its fields but does not reopen it.
    EXPECT_TRUE(store.requests()[1].done);

    // A second end applies again: a status, an empty error leaves the old one.
    take(R"({"t":"net.end","id":"7","status":201.9,"error":"","headers":{"B":"2"},"body":"ok"})");
    // The fraction is cut, not rounded up, so 201.9 gives 201.
    EXPECT_EQ(store.requests()[1].status, 201);
    EXPECT_EQ(store.requests()[1].error, u"timeout");
    EXPECT_EQ(store.requests()[1].responseBody, u"ok");
    // The duration behaves unlike the error: the second end has no "ms", and that clears the
    // earlier 12.5.
    EXPECT_FALSE(store.requests()[1].durationMs);
}

TEST_F(Kinds, EndsOfUnknownRequestsAreNotKeptForLater)
{
    // This end finds no request with its id and is dropped, so the start that follows must not
    // come out already finished.
    take(R"({"t":"net.end","id":"9","status":200})");
    take(R"({"t":"net.start","id":"9"})");
    ASSERT_EQ(store.requests().size(), 1);
    EXPECT_FALSE(store.requests()[0].done);

    // Another app's request of the same id is a different request.
    QUuid bConn;
    second(bConn);
    // The lookup uses the sending device, so B's end with id 9 cannot finish the request A opened
    // under the same id.
    store.handle(bConn, msg(R"({"t":"net.end","id":"9","status":500})"), true);
    EXPECT_FALSE(store.requests()[0].done);
}

TEST_F(Kinds, PausedRequestsAreDroppedButEarlierOnesStillComplete)
{
    // Must be sent before pausing, so that the end below has an entry to complete. Pausing stops
    // new starts, but not the completion of requests already listed.
    take(R"({"t":"net.start","id":"1"})");
    store.setPaused(true);
    take(R"({"t":"net.start","id":"2"})");
    take(R"({"t":"net.end","id":"1","status":204})");
    ASSERT_EQ(store.requests().size(), 1);
    EXPECT_EQ(store.requests()[0].status, 204);
}

// ---- Breakpoints -----------------------------------------------------------

TEST_F(Kinds, BreakpointHitsReplaceTheirEqualAndAskForAttention)
{
    // Counts the store's calls for attention. It is captured by reference, so messages that
    // trigger the callback must stay within this test body.
    int asked = 0;
    store.setAttentionRequest([&] { ++asked; });
    // A spy records signals from its construction on, so it has to exist before the first hit is
    // sent.
    QSignalSpy changed(&store, &AppStore::breaksChanged);
    // No phase is given, which counts as "request". The third message therefore has the same
    // device, id and phase as this one and replaces it.
    take(R"({"t":"bp.hit","id":"5","request":{"method":"post","url":"u1","headers":{"B":"2","A":"1"},"body":"x"}})");
    take(R"({"t":"bp.hit","id":"4"})");
    take(R"({"t":"bp.hit","id":"5","phase":"request","request":{"url":"u2"}})");
    ASSERT_EQ(store.breaks().size(), 2u);
    // The replacement is appended rather than put in the old place, so after hits 5, 4, 5 the list
    // reads 4, 5.
    EXPECT_EQ(store.breaks()[0].requestId, u"4");
    const BreakHit& hit = store.breaks()[1];
    EXPECT_EQ(hit.url, u"u2");
    EXPECT_EQ(hit.id(), uuidText(device) + QStringLiteral(":5:request"));
    // The replacing hit counts as well: three messages give three calls and three signals,
    // although two entries remain.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(changed.count(), 3);

    // The phase is part of the identity, so a response hit of request 5 stands beside its request
    // hit instead of replacing it.
    take(R"({"t":"bp.hit","id":"5","phase":"response","request":{"method":"post","headers":{"B":"2","A":"1"},"body":"x"},
             "response":{"status":404,"headers":{"Content-Type":"application/json"},"body":"{\"b\":1,\"a\":[1]}"}})");
    ASSERT_EQ(store.breaks().size(), 3u);
    const BreakHit& r = store.breaks()[2];
    // Unlike net.start, a hit keeps the method as it was sent and does not raise it to capitals.
    EXPECT_EQ(r.method, u"post");
    // Headers become one "name: value" line each, in name order, so B then A is shown as A then B.
    EXPECT_EQ(r.requestHeaders, u"A: 1\nB: 2");
    EXPECT_EQ(r.requestBody, u"x");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.responseHeaders, u"Content-Type: application/json");
    // A JSON body is laid out again, and its key order does not show: the text sent with b first
    // must equal the one built here with a first.
    EXPECT_EQ(r.responseBody, QString::fromUtf8(msg(R"({"a":[1],"b":1})").toPrettyJson()));

    // Defaults of a bare hit; a body that is not JSON stays as sent.
    take(R"({"t":"bp.hit","id":"6","response":{"body":" not json "}})");
    const BreakHit& bare = store.breaks().back();
    EXPECT_EQ(bare.phase, u"request");
    EXPECT_EQ(bare.method, u"GET");
    EXPECT_EQ(bare.status, 200);
    EXPECT_TRUE(bare.responseHeaders.isEmpty());
    EXPECT_EQ(bare.responseBody, u" not json ");

    // A numeric id is refused, so the count stays at the four hits from before: 4, 5 for the
    // request, 5 for the response, and 6.
    take(R"({"t":"bp.hit","id":6})");
    EXPECT_EQ(store.breaks().size(), 4u);
}

TEST_F(Kinds, ADeviceHoldingTooManyRequestsLetsItsOldestGo)
{
    QUuid bConn;
    const QUuid b = second(bConn);
    // B's hit is the oldest in the whole store. It must survive the flood from A, which shows that
    // the limit is counted per device.
    store.handle(bConn, msg(R"({"t":"bp.hit","id":"b0"})"), true);
    // The bound is inclusive, so A sends one hit more than it may hold and loses id 0. The list
    // then has B's hit followed by A's from id 1 on.
    for (int i = 0; i <= AppStore::breaksPerDevice; ++i)
        take(JSONValue::object({{"t", "bp.hit"}, {"id", QString::number(i)}}));
    ASSERT_EQ(qsizetype(store.breaks().size()), AppStore::breaksPerDevice + 1);
    EXPECT_EQ(store.breaks()[0].device, b);
    EXPECT_EQ(store.breaks()[1].requestId, u"1");
    EXPECT_EQ(store.breaks().back().requestId, QString::number(AppStore::breaksPerDevice));
}

// ---- WebSockets ------------------------------------------------------------

TEST_F(Kinds, SocketsCountTheirFramesAndFollowTheirState)
{
    // A frame for a socket that was never opened is still listed, but it creates no connection and
    // is not counted once one opens.
    take(R"({"t":"ws.frame","id":"s","data":"early"})");
    EXPECT_EQ(store.wsFrames().size(), 1);
    EXPECT_TRUE(store.sockets().empty());

    take(R"({"t":"ws.open","id":"s","url":"wss://x.test","ts":1700000000000})");
    ASSERT_EQ(store.sockets().size(), 1u);
    EXPECT_EQ(store.sockets()[0].state, u"connecting");
    EXPECT_EQ(store.sockets()[0].id, rid("s"));
    // Without a "size" the UTF-8 length is used: "héllo" has five characters but six bytes, as é
    // takes two.
    take(R"({"t":"ws.frame","id":"s","data":"héllo"})");
    // A given size wins over the length of the data, so this frame counts 100 bytes and the total
    // is 6 + 100 = 106.
    take(R"({"t":"ws.frame","id":"s","data":"x","size":100,"dir":"out","binary":true})");
    const WsConnection& s = store.sockets()[0];
    // The first frame after opening moves the socket from connecting to open without any ws.state
    // message.
    EXPECT_EQ(s.state, u"open");
    EXPECT_EQ(s.frames, 2);
    EXPECT_EQ(s.bytes, 106);
    ASSERT_EQ(store.wsFrames().size(), 3);
    EXPECT_FALSE(store.wsFrames()[1].outgoing);
    EXPECT_EQ(store.wsFrames()[1].size, 6);
    EXPECT_TRUE(store.wsFrames()[2].outgoing);
    EXPECT_TRUE(store.wsFrames()[2].binary);

    // A whole number written as 1000.0 is accepted as a close code.
    take(R"({"t":"ws.state","id":"s","state":"closing","code":1000.0,"reason":"bye"})");
    // A text code, a missing state and an empty reason each leave the stored value alone, so
    // closing, 1000 and "bye" remain.
    take(R"({"t":"ws.state","id":"s","code":"1001","reason":""})");
    // Frames are still counted while closing, but they must not turn the state back to open.
    take(R"({"t":"ws.frame","id":"s","data":"late"})");
    EXPECT_EQ(store.sockets()[0].state, u"closing");
    EXPECT_EQ(store.sockets()[0].code, 1000);
    EXPECT_EQ(store.sockets()[0].reason, u"bye");

    store.setPaused(true);
    take(R"({"t":"ws.frame","id":"s","data":"paused"})");
    // While paused, a frame is neither listed nor counted. The list holds early, héllo, x and
    // late, and the socket counts the last three of these.
    EXPECT_EQ(store.wsFrames().size(), 4);
    EXPECT_EQ(store.sockets()[0].frames, 3);
    store.setPaused(false);

    // Opening the same id again starts a fresh connection; its frames stay.
    take(R"({"t":"ws.open","id":"s"})");
    ASSERT_EQ(store.sockets().size(), 1u);
    EXPECT_EQ(store.sockets()[0].frames, 0);
    EXPECT_EQ(store.sockets()[0].state, u"connecting");
    EXPECT_EQ(store.wsFrames().size(), 4);
}

TEST_F(Kinds, ADeviceOpeningTooManySocketsDropsItsOldestClosedOneFirst)
{
    QUuid bConn;
    const QUuid b = second(bConn);
    // Opened before A's sockets, so B's is the oldest in the store and would be the first to go if
    // the limit were shared.
    store.handle(bConn, msg(R"({"t":"ws.open","id":"b"})"), true);
    // Fills A exactly to its limit, with ids from 0 up to one below the limit, so that the next
    // open has to push one out.
    for (int i = 0; i < AppStore::socketsPerDevice; ++i)
        take(JSONValue::object({{"t", "ws.open"}, {"id", QString::number(i)}}));
    // The id must be among those just opened, so the test needs socketsPerDevice to be above 500.
    take(R"({"t":"ws.state","id":"500","state":"closed"})");
    take(R"({"t":"ws.open","id":"new"})");
    // Kept as a reference because it is read again after the next open, when it must show the
    // changed list and not a copy.
    const auto& sockets = store.sockets();
    ASSERT_EQ(qsizetype(sockets.size()), AppStore::socketsPerDevice + 1);
    EXPECT_EQ(sockets[0].device, b);
    // The closed socket 500 went first, so the older but still unclosed socket 0 is kept.
    EXPECT_EQ(sockets[1].id, rid("0"));
    EXPECT_TRUE(std::none_of(sockets.begin(), sockets.end(), [&](const WsConnection& s) { return s.id == rid("500"); }));

    // With none closed, the oldest of the device goes.
    take(R"({"t":"ws.open","id":"newer"})");
    EXPECT_EQ(sockets[0].device, b);
    EXPECT_EQ(sockets[1].id, rid("1"));
    EXPECT_EQ(sockets.back().id, rid("newer"));
}

// ---- State -----------------------------------------------------------------

TEST_F(Kinds, PatchesMoveTheStoredTreeForward)
{
    take(R"({"t":"state","name":"main","value":{"a":1,"b":true,"items":[{"title":"x"}]}})");
    take(R"({"t":"state","name":"other","value":[0]})");
    // The rows run in sequence on one stored tree, so each expected value includes the effects of
    // the rows above it. Moving or removing a row changes what the later ones must give.
    struct Case {
        // The presence of "d" deletes, whatever its value, so "d":false removes b. An entry with
        // neither "v" nor "d" writes null. An empty or missing path means the root, and deleting
        // the root leaves null.
        const char* ops;
        const char* expected;
    } cases[] = {
        {R"([{"p":["a"],"v":2}])", R"({"a":2,"b":true,"items":[{"title":"x"}]})"},
        {R"([{"p":["b"],"d":false}])", R"({"a":2,"items":[{"title":"x"}]})"},
        {R"([{"p":["items",0,"title"],"v":"y"},{"p":["n"]}])", R"({"a":2,"items":[{"title":"y"}],"n":null})"},
        {R"([{"p":[],"v":[1,2]}])", "[1,2]"},
        {R"([{"v":{"z":1}}])", R"({"z":1})"},
        {R"([{"p":[],"d":true}])", "null"},
    };
    for (const Case& c : cases) {
        JSONValue patch = msg(R"({"t":"state.patch","name":"main"})");
        patch.insert("ops", msg(c.ops));
        take(patch);
        // Two char pointers compared with == would compare addresses, so the text itself is
        // compared here.
        const JSONValue want = qstrcmp(c.expected, "null") == 0 ? JSONValue() : msg(c.expected);
        EXPECT_EQ(*store.states().at(device).find("main"), want) << c.ops;
    }
    // Patches are applied by store name, so the second store must still hold its first value.
    EXPECT_EQ(*store.states().at(device).find("other"), msg("[0]"));
}

TEST_F(Kinds, PatchesWithoutABaseOrUsableOpsChangeNothing)
{
    QSignalSpy changed(&store, &AppStore::statesChanged);
    // A patch needs a stored value to work on. Without one it creates nothing, not even an entry
    // for the device.
    take(R"({"t":"state.patch","name":"never","ops":[{"p":["a"],"v":1}]})");
    EXPECT_TRUE(store.states().empty());
    take(R"({"t":"state","name":"main","value":{"a":1}})");
    // One unusable element rejects the whole list, so the valid first operation must not be
    // applied either and a stays 1.
    take(R"({"t":"state.patch","name":"main","ops":[{"p":["a"],"v":2},3]})");
    take(R"({"t":"state.patch","name":"main","ops":{"p":["a"],"v":2}})");
    // Patches and full values both need a name. Without one, this line and the next are ignored.
    take(R"({"t":"state.patch","ops":[{"p":["a"],"v":2}]})");
    take(R"({"t":"state","value":{"a":9}})");
    EXPECT_EQ(*store.states().at(device).find("main"), msg(R"({"a":1})"));
    // One signal for the one accepted message: ignored patches must not announce a change.
    EXPECT_EQ(changed.count(), 1);

    // Patches still apply while paused. Each one builds on the tree left by the last, so skipping
    // one would put the stored tree out of step with the app's.
    store.setPaused(true);
    take(R"({"t":"state.patch","name":"main","ops":[{"p":["a"],"v":3}]})");
    EXPECT_EQ(*store.states().at(device).find("main"), msg(R"({"a":3})"));
}

TEST_F(Kinds, AnAppNamingEverNewStoresKeepsOnlyTheRecentOnes)
{
    // Fills the device exactly to its limit without pushing anything out, so that the first loss
    // comes from the "extra" store below.
    for (int i = 0; i < AppStore::statesPerDevice; ++i)
        take(JSONValue::object({{"t", "state"}, {"name", QString::number(i)}, {"value", i}}));
    // Writing store 0 again makes it recent, so store 1 is the oldest.
    take(R"({"t":"state","name":"0","value":"again"})");
    take(R"({"t":"state","name":"extra","value":1})");
    const AppStore::StateStores& stores = store.states().at(device);
    EXPECT_EQ(stores.size(), AppStore::statesPerDevice);
    EXPECT_TRUE(stores.contains("0"));
    EXPECT_FALSE(stores.contains("1"));
    EXPECT_TRUE(stores.contains("extra"));
}

TEST_F(Kinds, ActionsKeepTheirTypeAndChangedPaths)
{
    take(R"({"t":"redux.action","action":{"type":"ADD","n":1},"ms":2.5,"ts":1700000000000,
             "diff":[{"p":["items",0],"o":null,"v":"x"},{"p":["a"],"d":true},{"o":1}]})");
    // An action that is plain text has no readable type and shows as "?". "more" marks it as
    // truncated, and the number 4 in the diff discards all its changes, including the valid one.
    take(R"({"t":"redux.action","action":"ADD","name":"zustand","more":true,"diff":[{"p":["a"]},4]})");
    take(R"({"t":"redux.action","action":{"type":5}})");
    ASSERT_EQ(store.actions().size(), 3);
    const StateAction& a = store.actions()[0];
    EXPECT_EQ(a.type, u"ADD");
    // The store name falls back to "redux" when the message has no "name".
    EXPECT_EQ(a.store, u"redux");
    EXPECT_EQ(a.ms, 2.5);
    EXPECT_FALSE(a.truncated);
    EXPECT_EQ(a.date, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    ASSERT_EQ(a.changes.size(), 3u);
    // Each change holds its index, its path joined with dots, the old value and the new one. A
    // JSON null and no value at all differ here: "o":null gives a null old value, while a missing
    // "o" gives none.
    EXPECT_EQ(a.changes[0], (StateChange{0, "items.0", JSONValue(), JSONValue("x")}));
    // Deletion leaves the new value absent.
    EXPECT_EQ(a.changes[1], (StateChange{1, "a", std::nullopt, std::nullopt}));
    // Without "p" the path is empty, and without both "v" and "d" the new value is a JSON null.
    EXPECT_EQ(a.changes[2], (StateChange{2, "", JSONValue(1), JSONValue()}));

    EXPECT_EQ(store.actions()[1].type, u"?");
    EXPECT_EQ(store.actions()[1].store, u"zustand");
    EXPECT_TRUE(store.actions()[1].truncated);
    EXPECT_TRUE(store.actions()[1].changes.empty());
    EXPECT_EQ(store.actions()[2].type, u"?");

    store.setPaused(true);
    take(R"({"t":"redux.action","action":{"type":"ADD"}})");
    EXPECT_EQ(store.actions().size(), 3);
}

// ---- Plugins and commands --------------------------------------------------

TEST_F(Kinds, PluginDeclarationsAreReplacedInPlace)
{
    // Declared first and sent again after db, so the later, fuller declaration must still come out
    // at index 0.
    take(R"({"t":"plugin","id":"net"})");
    take(R"({"t":"plugin","id":"db","columns":["a","b"]})");
    // The lists are read differently. The number among the columns empties that whole list, while
    // an action object without a name is merely skipped. An action without a title shows its name.
    take(R"({"t":"plugin","id":"net","title":"Network","icon":"wifi","columns":["a",1],
             "actions":[{"name":"reset"},{"title":"x"},{"name":"go","title":"Go","arg":true}]})");
    // An element that is not an object empties the whole action list. The plugin itself is kept,
    // with its id standing in for the missing title.
    take(R"({"t":"plugin","id":"bad","actions":[{"name":"reset"},7]})");
    take(R"({"t":"plugin","title":"no id"})");
    const auto& list = store.plugins().at(device);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, u"net");
    EXPECT_EQ(list[0].title, u"Network");
    EXPECT_EQ(list[0].icon, u"wifi");
    EXPECT_TRUE(list[0].columns.isEmpty());
    EXPECT_EQ(list[0].actions, (std::vector<CommandInfo>{{"reset", "reset", false}, {"go", "Go", true}}));
    EXPECT_EQ(list[1].columns, (QStringList{"a", "b"}));
    EXPECT_TRUE(list[2].actions.empty());
    EXPECT_EQ(list[2].title, u"bad");
}

TEST_F(Kinds, PluginRowsAreCappedPerPluginAndClearedByTheApp)
{
    QUuid bConn;
    const QUuid b = second(bConn);
    store.handle(bConn, msg(R"({"t":"plugin.event","id":"p","row":"b"})"), true);
    take(R"({"t":"plugin.event","id":"q","row":{"x":1}})");
    // Sends one row more than the cap, numbered from 0, so row 0 is dropped and row 1 becomes the
    // front.
    for (int i = 0; i <= AppStore::pluginEventsCap; ++i)
        take(JSONValue::object({{"t", "plugin.event"}, {"id", "p"}, {"row", i}}));
    const auto& rows = store.pluginEvents().at(device).at("p");
    ASSERT_EQ(qsizetype(rows.size()), AppStore::pluginEventsCap);
    EXPECT_EQ(rows.front().row, JSONValue(1));
    // The cap is counted per plugin and per device, so the flood on p costs neither q nor B's own
    // p a row.
    EXPECT_EQ(store.pluginEvents().at(device).at("q").size(), 1u);
    EXPECT_EQ(store.pluginEvents().at(b).at("p").size(), 1u);

    // Pausing holds back new rows only. The declaration, the data and the clear that follow must
    // still take effect.
    store.setPaused(true);
    take(R"({"t":"plugin.event","id":"q"})");
    take(R"({"t":"plugin","id":"p"})");
    take(R"({"t":"plugin.data","id":"p","value":{"v":1}})");
    // Ignored for its numeric id, which is why the data map below has a single entry.
    take(R"({"t":"plugin.data","id":5,"value":2})");
    take(R"({"t":"plugin.clear","id":"p"})");
    // The clear removes the key itself, so the rows reference taken above must not be read from
    // here on.
    EXPECT_EQ(store.pluginEvents().at(device).count("p"), 0u);
    EXPECT_EQ(store.pluginEvents().at(device).at("q").size(), 1u);
    EXPECT_EQ(store.pluginEvents().at(b).at("p").size(), 1u);
    // Clearing a plugin drops its rows but not its data, which was sent before the clear.
    EXPECT_EQ(store.pluginData().at(device).at("p"), msg(R"({"v":1})"));
    EXPECT_EQ(store.pluginData().at(device).size(), 1u);
    EXPECT_EQ(store.plugins().at(device).size(), 1u);
}

TEST_F(Kinds, CommandListsAreReplacedWhole)
{
    // The number 1 counts as true for "arg", a missing title is filled from the name, and an entry
    // without a name is skipped.
    take(R"({"t":"commands","list":[{"name":"reload","title":"Reload"},{"name":"login","arg":1},{"title":"x"}]})");
    EXPECT_EQ(store.commands().at(device),
              (std::vector<CommandInfo>{{"reload", "Reload", false}, {"login", "login", true}}));
    // A missing list replaces the old one with an empty list. The device keeps its entry, so at()
    // below does not throw.
    take(R"({"t":"commands"})");
    EXPECT_TRUE(store.commands().at(device).empty());
}

TEST_F(Kinds, ResultsBecomeLogLinesThatCountTowardTheCap)
{
    // The cases below run while paused, because results are logged regardless of it.
    store.setPaused(true);
    // The level is an error for false and for 0. A missing "ok" or the text "no" counts as
    // success. A message that is not text is left out, and a missing name leaves just the marker.
    struct Case {
        const char* json;
        const char* line;
        const char* level;
    } cases[] = {
        {R"({"t":"result","name":"reload","ok":false,"msg":"failed"})", "▸ reload: failed", "error"},
        {R"({"t":"result","name":"reload"})", "▸ reload", "info"},
        {R"({"t":"result","name":"reload","ok":"no"})", "▸ reload", "info"},
        {R"({"t":"result","ok":0,"msg":7})", "▸ ", "error"},
    };
    for (const Case& c : cases) {
        take(c.json);
        EXPECT_EQ(store.logs().back().message, QString::fromUtf8(c.line)) << c.json;
        EXPECT_EQ(store.logs().back().level, QString::fromUtf8(c.level)) << c.json;
        EXPECT_EQ(store.logs().back().device, device);
        EXPECT_TRUE(store.logs().back().source.isEmpty());
    }
    store.setPaused(false);

    // A peer that sends nothing but results cannot grow the list past its cap.
    for (qsizetype i = 0; i < AppStore::logsCap + 10; ++i)
        take(JSONValue::object({{"t", "result"}, {"name", QString::number(i)}}));
    EXPECT_EQ(store.logs().size(), AppStore::logsCap);
    EXPECT_EQ(store.logs().back().message, QStringLiteral("▸ %1").arg(AppStore::logsCap + 9));
}

// ---- Inspector snapshots ---------------------------------------------------

TEST_F(Kinds, StoragesAreReplacedOneAtATime)
{
    take(R"({"t":"storage","name":"secure","items":{"token":"t"}})");
    take(R"({"t":"storage","name":"app","items":{"k":"v","n":3}})");
    // Replaces the items of "app" whole, so the key n from the message before is gone, while
    // "secure" stays as it was.
    take(R"({"t":"storage","name":"app","items":{"k":"w"}})");
    take(R"({"t":"storage","items":{"k":"x"}})");
    const auto& storages = store.storages().at(device);
    EXPECT_EQ(storages.at("app"), (std::map<QString, QString>{{"k", "w"}}));
    EXPECT_EQ(storages.at("secure"), (std::map<QString, QString>{{"token", "t"}}));
    // A named storage without items becomes empty but stays listed, whereas the message without a
    // name changed nothing.
    take(R"({"t":"storage","name":"app"})");
    EXPECT_TRUE(store.storages().at(device).at("app").empty());
}

TEST_F(Kinds, CacheListingsSkipElementsWithoutTheirIds)
{
    // Calls the parser directly, without a store or a device. A root needs an id and a file needs
    // a path. A missing root name is filled from the id, and the fractions of count and total are
    // cut: 3.7 to 3 and 12.9 to 12.
    const CacheSnapshot s = AppStore::cacheSnapshot(msg(R"({"roots":[{"id":"tmp"},{"name":"x"},{"id":"img","name":"Images",
        "path":"/c","size":10,"count":3.7}],"files":[{"root":"tmp","path":"a.txt","mtime":1700000000000},{"root":"tmp"},
        {"root":"img","path":"b.png","size":5,"kind":"image","owner":"sdk"}],"total":12.9,"error":"partial"})"));
    ASSERT_EQ(s.roots.size(), 2u);
    EXPECT_EQ(s.roots[0], (CacheRoot{"tmp", "tmp", "", 0, 0}));
    EXPECT_EQ(s.roots[1], (CacheRoot{"img", "Images", "/c", 10, 3}));
    ASSERT_EQ(s.files.size(), 2u);
    EXPECT_EQ(s.files[0].kind, u"other");
    EXPECT_TRUE(s.files[0].owner.isEmpty());
    EXPECT_EQ(s.files[0].modified, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    EXPECT_EQ(s.files[1].kind, u"image");
    EXPECT_EQ(s.total, 12);
    EXPECT_EQ(s.error, u"partial");

    // A list holding anything but objects counts as absent; odd totals are 0.
    const CacheSnapshot odd = AppStore::cacheSnapshot(msg(R"({"roots":[{"id":"tmp"},1],"total":1e300})"));
    EXPECT_TRUE(odd.roots.empty());
    // 1e300 is beyond any 64-bit integer and gives 0 instead of the largest value.
    EXPECT_EQ(odd.total, 0);

    take(R"({"t":"cache","roots":[{"id":"tmp"}]})");
    // A listing with just an error still replaces the whole snapshot, so the roots from the
    // message before do not linger beside it.
    take(R"({"t":"cache","error":"denied"})");
    EXPECT_TRUE(store.caches().at(device).roots.empty());
    EXPECT_EQ(store.caches().at(device).error, u"denied");
}

TEST_F(Kinds, CacheFilePreviewsTakeOnlyStrictBase64)
{
    struct Case {
        const char* json;
        // The lookup key is the root, a slash and the path, so a message with neither is filed
        // under "/".
        const char* key;
        // No value means the data was refused, which differs from an empty array, the proper
        // result of an empty text. "aGk=" decodes to "hi", but the same text with a trailing
        // newline or without its padding is refused.
        std::optional<QByteArray> data;
    } cases[] = {
        {R"({"t":"cache.file","root":"tmp","path":"a.txt","data":"aGk=","mime":"text/plain","size":2})", "tmp/a.txt",
         QByteArray("hi")},
        {R"({"t":"cache.file","root":"tmp","path":"b","data":"%%","error":"e"})", "tmp/b", std::nullopt},
        {R"({"t":"cache.file","root":"tmp","path":"c","data":"aGk=\n"})", "tmp/c", std::nullopt},
        {R"({"t":"cache.file","root":"tmp","path":"d","data":"aGk"})", "tmp/d", std::nullopt},
        {R"({"t":"cache.file","root":"tmp","path":"e","data":""})", "tmp/e", QByteArray("")},
        {R"({"t":"cache.file","root":"tmp","path":"f","data":5})", "tmp/f", std::nullopt},
        {R"({"t":"cache.file"})", "/", std::nullopt},
    };
    for (const Case& c : cases) {
        take(c.json);
        const CachePreview* p = store.cachePreview(device, QString::fromUtf8(c.key));
        // Refused data does not stop the preview from being stored. The assertion ends the test
        // before a null pointer could be read below.
        ASSERT_TRUE(p) << c.json;
        EXPECT_EQ(p->id, QString::fromUtf8(c.key));
        EXPECT_EQ(p->data, c.data) << c.json;
    }
    EXPECT_EQ(store.cachePreview(device, "tmp/a.txt")->mime, u"text/plain");
    EXPECT_EQ(store.cachePreview(device, "tmp/a.txt")->size, 2);
    EXPECT_EQ(store.cachePreview(device, "tmp/b")->error, u"e");
}

TEST_F(Kinds, PreviewsAndQueryResultsOfOneAppNeverReplaceAnothersOwn)
{
    QUuid bConn;
    const QUuid b = second(bConn);
    // Queries and cache deletions carry no device of their own and go to the selected one, so this
    // must come before runQuery and deleteCache.
    store.setSelectedDevice(device);
    // The two texts decode to "A" and "B", so a preview filed under the wrong device would show at
    // once.
    take(R"({"t":"cache.file","root":"tmp","path":"a.txt","data":"QQ=="})");
    store.handle(bConn, msg(R"({"t":"cache.file","root":"tmp","path":"a.txt","data":"Qg=="})"), true);
    EXPECT_EQ(store.cachePreview(device, "tmp/a.txt")->data, QByteArray("A"));
    EXPECT_EQ(store.cachePreview(b, "tmp/a.txt")->data, QByteArray("B"));

    // A query asked of A is answered only by A.
    const QString id = store.runQuery("main", "select 1");
    ASSERT_TRUE(store.dbResult(device, id));
    // runQuery stores a pending result straight away, with -1 as its duration until the answer
    // comes.
    EXPECT_EQ(store.dbResult(device, id)->ms, -1);
    // B answers with the id of A's query. The result is filed under B, and A's own entry must stay
    // pending and without an error.
    store.handle(bConn, JSONValue::object({{"t", "db.result"}, {"id", id}, {"error", "forged"}}), true);
    EXPECT_EQ(store.dbResult(device, id)->ms, -1);
    EXPECT_TRUE(store.dbResult(device, id)->error.isEmpty());
    EXPECT_EQ(store.dbResult(b, id)->error, u"forged");
    // The same id, now from the device that was asked, fills in the pending entry.
    take(JSONValue::object({{"t", "db.result"}, {"id", id}, {"columns", msg(R"(["n"])")}, {"rows", msg("[[1]]")}, {"ms", 3}}));
    EXPECT_EQ(store.dbResult(device, id)->columns, QStringList{"n"});
    EXPECT_EQ(store.dbResult(device, id)->ms, 3);

    // Deleting a previewed file clears only the shown device's preview.
    CacheFile file;
    file.root = QStringLiteral("tmp");
    file.path = QStringLiteral("a.txt");
    // The file names only a root and a path, which both devices hold, so the selected device
    // decides whose preview goes.
    store.deleteCache(file);
    EXPECT_FALSE(store.cachePreview(device, "tmp/a.txt"));
    EXPECT_TRUE(store.cachePreview(b, "tmp/a.txt"));
}

TEST_F(Kinds, PreviewsAndQueryResultsKeepTheNewestWithinTheirBound)
{
    // One preview more than the limit, so r/0 is pushed out and r/1 is the oldest left.
    for (int i = 0; i <= AppStore::cachePreviewsPerDevice; ++i)
        take(JSONValue::object({{"t", "cache.file"}, {"root", "r"}, {"path", QString::number(i)}}));
    EXPECT_EQ(store.cachePreviews().at(device).size(), AppStore::cachePreviewsPerDevice);
    EXPECT_FALSE(store.cachePreview(device, "r/0"));
    EXPECT_TRUE(store.cachePreview(device, "r/1"));

    for (int i = 0; i <= AppStore::dbResultsPerDevice; ++i)
        take(JSONValue::object({{"t", "db.result"}, {"id", QString::number(i)}}));
    // Results with an empty or missing id are dropped. The size would stay at the limit either
    // way, so the lookup of the empty id below is what shows it.
    take(R"({"t":"db.result","id":""})");
    take(R"({"t":"db.result"})");
    EXPECT_EQ(store.dbResults().at(device).size(), AppStore::dbResultsPerDevice);
    EXPECT_FALSE(store.dbResult(device, "0"));
    EXPECT_FALSE(store.dbResult(device, ""));
}

TEST_F(Kinds, DatabaseListsKeepObjectElementsWithTheirTables)
{
    // Here a stray 7 is skipped and the rest of the list is kept, unlike the cache roots. A
    // numeric table name becomes the text "1", and a database with no name is kept for its error.
    take(R"({"t":"db.list","databases":[{"name":"main","kind":"sqlite","tables":["users",1]},7,{"error":"locked"}]})");
    const auto& dbs = store.databases().at(device);
    ASSERT_EQ(dbs.size(), 2u);
    EXPECT_EQ(dbs[0], (DbInfo{"main", "sqlite", {"users", "1"}, ""}));
    EXPECT_EQ(dbs[1], (DbInfo{"", "", {}, "locked"}));
    // Text in place of the list empties the databases instead of leaving the old ones.
    take(R"({"t":"db.list","databases":"none"})");
    EXPECT_TRUE(store.databases().at(device).empty());
}

TEST_F(Kinds, SnapshotsAreReplacedWholeAndNavigationEventsPauseLikeLists)
{
    take(R"({"t":"layout","nodes":3,"root":{"id":"1","name":"View"},"screen":{"width":390,"height":844}})");
    // Has neither a tree nor a node count, so the earlier root and the count of 3 must not survive
    // the replacement.
    take(R"({"t":"layout","error":"no tree"})");
    EXPECT_FALSE(store.layouts().at(device).root);
    EXPECT_EQ(store.layouts().at(device).nodes, 0);
    EXPECT_EQ(store.layouts().at(device).error, u"no tree");

    take(R"({"t":"query.list","queries":[{"hash":"h1"},{"hash":"h2"}]})");
    take(R"({"t":"query.list","queries":[{"hash":"h3"}]})");
    ASSERT_EQ(store.queries().at(device).queries.size(), 1u);
    EXPECT_EQ(store.queries().at(device).queries[0].hash, u"h3");

    take(R"({"t":"push.samples","list":[{"name":"Sale","payload":{"aps":{}}}]})");
    ASSERT_EQ(store.pushSamples().at(device).size(), 1u);
    EXPECT_EQ(store.pushSamples().at(device)[0].name, u"Sale");

    store.setPaused(true);
    // The current routes are a snapshot and are taken even while paused. The event on the next
    // line belongs to a growing list and is dropped.
    take(R"({"t":"nav","routes":[{"key":"k1","name":"Home","focused":true}],"path":["Home"]})");
    take(R"({"t":"nav.event","from":"Home","to":"Cart"})");
    EXPECT_EQ(store.navs().at(device).path, QStringList{"Home"});
    EXPECT_TRUE(store.navEvents().empty());
    store.setPaused(false);
    take(R"({"t":"nav.event","from":"Home","to":"Cart","ts":1700000000000})");
    ASSERT_EQ(store.navEvents().size(), 1);
    EXPECT_EQ(store.navEvents()[0].to, u"Cart");
    EXPECT_EQ(store.navEvents()[0].device, device);
}

// ---- Performance and vitals ------------------------------------------------

TEST_F(Kinds, ScriptSamplesNeedTheirFrameRateKey)
{
    store.setPaused(true);
    // The heap size is converted to megabytes: 52428800 / 1048576 = 50.
    take(R"({"t":"perf","jsFps":58,"jsLag":3,"heapUsed":52428800,"ts":1700000000000})");
    // Without "jsFps" no sample is recorded, whatever other figures the message has.
    take(R"({"t":"perf","heapUsed":1})");
    // The presence of the key is enough for a sample, but its text value is not converted, so the
    // frame rate reads 0.
    take(R"({"t":"perf","jsFps":"60","domNodes":120})");
    const auto& samples = store.perfJS().at(device);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0], (PerfJS{QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC), 58, 3, 0, 0, 50.0, std::nullopt}));
    EXPECT_EQ(samples[1].jsFps, 0);
    EXPECT_FALSE(samples[1].heapMB);
    EXPECT_EQ(samples[1].domNodes, 120);
    // Script samples leave the native side alone: no native sample and no note.
    EXPECT_TRUE(store.perfNative().empty());
    EXPECT_TRUE(store.perfNote().isEmpty());
}

TEST_F(Kinds, NativeSamplesMarkTheDeviceAsMeasuringItself)
{
    // "native" must be an object. A number neither adds a sample nor marks the device.
    take(R"({"t":"perf","native":5})");
    EXPECT_TRUE(store.nativeInApp().empty());
    EXPECT_TRUE(store.perfNative().empty());
    QSignalSpy note(&store, &AppStore::perfNoteChanged);
    take(R"({"t":"perf","native":{"cpu":12.5,"ramMB":"300"}})");
    const auto& samples = store.perfNative().at(device);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].cpu, 12.5);
    // Text is not converted, so "300" leaves the memory figure without a value, just like the
    // frame rate that was not sent.
    EXPECT_FALSE(samples[0].ramMB);
    EXPECT_FALSE(samples[0].uiFps);
    EXPECT_TRUE(samples[0].fromApp);
    EXPECT_EQ(store.perfNote(), u"Measured inside the app by the native module.");
    EXPECT_EQ(note.count(), 1);
    EXPECT_TRUE(store.nativeInApp().count(device));
    store.clear();
    // The mark outlives clear(), which removes the samples but not the knowledge that this device
    // measures itself.
    EXPECT_TRUE(store.nativeInApp().count(device));
    EXPECT_TRUE(store.perfNative().empty());
}

TEST_F(Kinds, SampleListsAreCappedPerDevice)
{
    QUuid bConn;
    const QUuid b = second(bConn);
    store.handle(bConn, msg(R"({"t":"perf","jsFps":1})"), true);
    // Each message carries both kinds of sample. One more than the cap is sent, numbered from 0,
    // so both lists must start at 1.
    for (qsizetype i = 0; i <= AppStore::perfCap; ++i)
        take(JSONValue::object({{"t", "perf"}, {"jsFps", double(i)}, {"native", JSONValue::object({{"cpu", double(i)}})}}));
    ASSERT_EQ(qsizetype(store.perfJS().at(device).size()), AppStore::perfCap);
    EXPECT_EQ(store.perfJS().at(device).front().jsFps, 1);
    EXPECT_EQ(qsizetype(store.perfNative().at(device).size()), AppStore::perfCap);
    EXPECT_EQ(store.perfNative().at(device).front().cpu, 1);
    EXPECT_EQ(store.perfJS().at(b).size(), 1u);
}

TEST_F(Kinds, RenderTotalsAddUp)
{
    // None of the three messages may leave a total: the list is empty, the name is missing, or a
    // stray 2 discards the whole list along with its valid entry.
    take(R"({"t":"perf","renders":[]})");
    take(R"({"t":"perf","renders":[{"count":1}]})");
    take(R"({"t":"perf","renders":[{"name":"List","count":1},2]})");
    EXPECT_TRUE(store.renderStats().empty());
    take(R"({"t":"perf","renders":[{"name":"List","count":2,"ms":4.5},{"name":"A"}]})");
    take(R"({"t":"perf","renders":[{"name":"List","count":2.9,"ms":4.5}]})");
    const auto& totals = store.renderStats().at(device);
    // The count is cut before it is added, so 2 and 2.9 make 4, while the times keep their
    // fraction and 4.5 + 4.5 gives 9.
    EXPECT_EQ(totals.at("List"), (RenderStat{"List", 4, 9}));
    EXPECT_EQ(totals.at("A"), (RenderStat{"A", 0, 0}));

    // Running totals saturate instead of wrapping.
    take(R"({"t":"perf","renders":[{"name":"Big","count":9e18}]})");
    take(R"({"t":"perf","renders":[{"name":"Big","count":9e18}]})");
    EXPECT_EQ(store.renderStats().at(device).at("Big").count, std::numeric_limits<qint64>::max());

    store.setSelectedDevice(device);
    // Acts on the selected device and leaves it an empty entry, so at() below still finds it.
    store.resetRenderStats();
    EXPECT_TRUE(store.renderStats().at(device).empty());
}

TEST_F(Kinds, RenderTotalsTakeNoNewNamesOnceFull)
{
    JSONArray renders;
    // One name more than the limit within a single message, so the last one is refused.
    for (qsizetype i = 0; i <= AppStore::renderStatsPerDevice; ++i)
        renders.push_back(JSONValue::object({{"name", QString::number(i)}, {"count", 1}}));
    take(JSONValue::object({{"t", "perf"}, {"renders", JSONValue(renders)}}));
    // A full table still adds to the names it knows, so "0" goes from 1 to 2, but "late" is
    // refused. Nothing is pushed out to make room, unlike in the capped lists.
    take(R"({"t":"perf","renders":[{"name":"0","count":1},{"name":"late","count":1}]})");
    const auto& totals = store.renderStats().at(device);
    EXPECT_EQ(qsizetype(totals.size()), AppStore::renderStatsPerDevice);
    EXPECT_EQ(totals.at("0").count, 2);
    EXPECT_EQ(totals.count("late"), 0u);
}

TEST_F(Kinds, VitalsAreReplacedAndApplyWhilePaused)
{
    store.setPaused(true);
    take(R"({"t":"vitals","metrics":{"LCP":{"value":1200,"rating":"good"}},"url":"https://x.test/"})");
    // The new metrics replace the old set instead of joining it, so LCP and the address from the
    // first message are gone.
    take(R"({"t":"vitals","metrics":{"CLS":{"value":0.3,"rating":"poor"}}})");
    const WebVitals& v = store.vitals().at(device);
    EXPECT_EQ(v.metrics.size(), 1u);
    EXPECT_EQ(v.metrics.at("CLS").rating, u"poor");
    EXPECT_TRUE(v.url.isEmpty());
}

// ---- Clearing --------------------------------------------------------------

TEST_F(Kinds, ClearKeepsSnapshotsAndClearAllEmptiesThem)
{
    // The least that each kind needs to leave an entry, so that the checks for emptiness below
    // have something to prove.
    for (const char* json : {R"({"t":"state","name":"main","value":1})", R"({"t":"storage","name":"s","items":{}})",
                             R"({"t":"layout"})", R"({"t":"db.list"})", R"({"t":"nav"})", R"({"t":"query.list"})",
                             R"({"t":"cache"})", R"({"t":"cache.file","root":"r","path":"p"})", R"({"t":"commands"})",
                             R"({"t":"plugin","id":"p"})", R"({"t":"push.samples"})", R"({"t":"plugin.data","id":"p"})",
                             R"({"t":"vitals"})", R"({"t":"perf","jsFps":1,"native":{},"renders":[{"name":"A"}]})",
                             R"({"t":"db.result","id":"q"})", R"({"t":"ws.open","id":"s"})"})
        take(json);
    store.clear();
    EXPECT_TRUE(store.perfJS().empty());
    EXPECT_TRUE(store.perfNative().empty());
    EXPECT_TRUE(store.renderStats().empty());
    EXPECT_TRUE(store.dbResults().empty());
    // The socket was opened but not closed, and clear() leaves it in place. clearAll() removes it.
    EXPECT_EQ(store.sockets().size(), 1u);
    // Holds the same collections as the list after clearAll(), except the sockets, which are
    // checked on their own above. A new snapshot kind belongs in both lists and in the messages at
    // the top.
    for (bool kept : {!store.states().empty(), !store.storages().empty(), !store.layouts().empty(),
                      !store.databases().empty(), !store.navs().empty(), !store.queries().empty(),
                      !store.caches().empty(), !store.cachePreviews().empty(), !store.commands().empty(),
                      !store.plugins().empty(), !store.pushSamples().empty(), !store.pluginData().empty(),
                      !store.vitals().empty()})
        EXPECT_TRUE(kept);

    store.clearAll();
    for (bool empty : {store.states().empty(), store.storages().empty(), store.layouts().empty(),
                       store.databases().empty(), store.navs().empty(), store.queries().empty(),
                       store.caches().empty(), store.cachePreviews().empty(), store.commands().empty(),
                       store.plugins().empty(), store.pushSamples().empty(), store.pluginData().empty(),
                       store.vitals().empty(), store.sockets().empty()})
        EXPECT_TRUE(empty);
    // The note on where the figures come from is still there after everything else has been
    // emptied.
    EXPECT_FALSE(store.perfNote().isEmpty());
}

} // namespace
