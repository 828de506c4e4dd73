/*
 * Drives the store's outgoing commands without a real link: a connection is only a random UUID
 * that becomes known once a hello is passed to handle. The tests then call send, runQuery,
 * dispatch, run and the clearing calls, and read the return values, signals and store lists they
 * leave. Many of them issue the same command before a hello, after it or after closed, because
 * whether an app is connected decides the result. Each test gets a fresh store from composeStore.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "e2e/TestCenter.h"
#include "localisation/L10n.h"

#include <QSignalSpy>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct Commands : ::testing::Test {
    // Must stay declared before the reference below, since members are initialised in declaration
    // order and the reference is bound to what this pointer owns.
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;

    // Error texts are compared literally, so the language has to be fixed before a store call
    // produces one.
    void SetUp() override { L10n::setLanguageForTesting(QStringLiteral("en")); }

    // Returns the connection id, not the device id; a test that needs the device looks it up in
    // connToDevice. The hello is passed as secure, and repeating it with the default text gives
    // the same device again.
    QUuid connect(const char* json = R"({"t":"hello","app":"A"})")
    {
        const QUuid conn = QUuid::createUuid();
        store.handle(conn, msg(json), true);
        return conn;
    }
};

TEST_F(Commands, SendNeedsAConnectedFocusDevice)
{
    // No device is ever selected here, so the success after connect shows that a connected app
    // takes the focus by itself.
    EXPECT_FALSE(store.send(msg(R"({"t":"run"})")));
    const QUuid conn = connect();
    EXPECT_TRUE(store.send(msg(R"({"t":"run"})")));
    store.closed(conn);
    EXPECT_FALSE(store.send(msg(R"({"t":"run"})")));
}

TEST_F(Commands, SendToADeviceNeedsItsConnectionAndNoReplay)
{
    const QUuid conn = connect();
    // The id is read while the app is connected and reused after the close, so the later failure
    // comes from the lost connection; the random UUID at the end covers a device that never
    // existed.
    const QUuid device = store.connToDevice().value(conn);
    EXPECT_TRUE(store.send(msg(R"({"t":"net.repeat"})"), device));
    // During a replay the send is refused although the connection is still there. The flag must go
    // back to false before the close, or the next failure would prove nothing about it.
    AppStoreTestAccess::setReplaying(store, true);
    EXPECT_FALSE(store.send(msg(R"({"t":"net.repeat"})"), device));
    AppStoreTestAccess::setReplaying(store, false);
    store.closed(conn);
    EXPECT_FALSE(store.send(msg(R"({"t":"net.repeat"})"), device));
    EXPECT_FALSE(store.send(msg(R"({"t":"net.repeat"})"), QUuid::createUuid()));
}

TEST_F(Commands, QueriesAreNumberedForTheProcessAndFailWithoutAnApp)
{
    const QString q1 = store.runQuery(QStringLiteral("main"), QStringLiteral("select 1"));
    EXPECT_EQ(q1, u"q1");
    // Sent to no device, the failure is kept under the null UUID.
    ASSERT_TRUE(store.dbResult(QUuid(), q1));
    const DbResult& r = *store.dbResult(QUuid(), q1);
    EXPECT_EQ(r.name, u"main");
    EXPECT_EQ(r.error, u"The app is not connected");
    // A query that could not be sent is finished at once, with 0 ms and its error set; one that is
    // still waiting has -1 instead, as q2 below.
    EXPECT_EQ(r.ms, 0);
    EXPECT_TRUE(r.columns.empty());
    EXPECT_TRUE(r.rows.empty());

    const QUuid device = store.connToDevice().value(connect());
    const QString q2 = store.runQuery(QStringLiteral("main"), QStringLiteral("select 2"));
    EXPECT_EQ(q2, u"q2");
    ASSERT_TRUE(store.dbResult(device, q2));
    EXPECT_EQ(store.dbResult(device, q2)->ms, -1);
    EXPECT_TRUE(store.dbResult(device, q2)->error.isEmpty());

    store.clear();
    EXPECT_TRUE(store.dbResults().empty());
    // Clearing drops the results but not the counter, so the third query is q3 and no id is used
    // twice within one store.
    EXPECT_EQ(store.runQuery(QStringLiteral("main"), QStringLiteral("select 3")), u"q3");
}

TEST_F(Commands, DispatchParsesFragmentsAndSaysWhyItDidNotSend)
{
    // The text is parsed before the connection is looked at: with no app, broken or empty text
    // gives the JSON error, while the valid 42 gets as far as the connection error.
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QStringLiteral("{")), u"Not valid JSON");
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QString()), u"Not valid JSON");
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QStringLiteral("42")), u"The app is not connected");
    connect();
    // No value means the action was sent. A bare number is accepted as well as an object, but text
    // after a complete value is not.
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QStringLiteral("42")), std::nullopt);
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QStringLiteral(R"({"type":"reset"})")), std::nullopt);
    EXPECT_EQ(store.dispatch(QStringLiteral("redux"), QStringLiteral("{\"a\":1} x")), u"Not valid JSON");
}

TEST_F(Commands, CachePreviewsGoBeforeTheSendWhetherOrNotItIsSent)
{
    const QUuid conn = connect();
    const QUuid device = store.connToDevice().value(conn);
    // Previews are keyed by root, a slash and the path. The third root starts with the same letter
    // as the others, so clearing "A" by a bare prefix would wrongly take "AB/z.png" too.
    for (const char* json : {R"({"t":"cache.file","root":"A","path":"x.png"})",
                             R"({"t":"cache.file","root":"A","path":"y.png"})",
                             R"({"t":"cache.file","root":"AB","path":"z.png"})"})
        store.handle(conn, msg(json), true);
    store.closed(conn);
    // Held by reference, so the checks below see the live map after each deletion, and the
    // device's entry must not be erased in between.
    const auto& previews = store.cachePreviews().at(device);
    ASSERT_EQ(previews.size(), 3);
    CacheFile file;
    file.root = QStringLiteral("A");
    file.path = QStringLiteral("x.png");
    store.deleteCache(file);
    EXPECT_FALSE(previews.contains(QStringLiteral("A/x.png")));
    EXPECT_EQ(previews.size(), 2);

    CacheRoot root;
    root.id = QStringLiteral("A");
    store.clearCache(root);
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews.begin()->first, u"AB/z.png");
}

TEST_F(Commands, ClearPluginClearsTheMatchingDevicesRowsOfThatPluginOnly)
{
    const QUuid a = store.connToDevice().value(connect(R"({"t":"hello","app":"A"})"));
    const QUuid b = store.connToDevice().value(connect(R"({"t":"hello","app":"B"})"));
    const QUuid w = store.connToDevice().value(connect(R"({"t":"hello","app":"W","sdk":"web"})"));
    auto& events = AppStoreTestAccess::pluginEvents(store);
    for (const QUuid& d : {a, b, w}) {
        events[d]["log"] = {PluginEvent{}};
        events[d]["other"] = {PluginEvent{}};
    }
    // With a device selected only its own rows go, and only those of the named plugin.
    store.setSelectedDevice(a);
    store.clearPlugin(QStringLiteral("log"));
    EXPECT_EQ(store.pluginEvents().at(a).count("log"), 0u);
    EXPECT_EQ(store.pluginEvents().at(a).count("other"), 1u);
    EXPECT_EQ(store.pluginEvents().at(b).count("log"), 1u);

    // With nothing selected the clear reaches b, while w, whose hello gave the web SDK, keeps its
    // rows.
    store.setSelectedDevice(std::nullopt);
    store.clearPlugin(QStringLiteral("log"));
    EXPECT_EQ(store.pluginEvents().at(b).count("log"), 0u);
    EXPECT_EQ(store.pluginEvents().at(w).count("log"), 1u);
}

TEST_F(Commands, RunIsRecordedOnlyWhenHandedToTheLink)
{
    QSignalSpy noted(store.tests(), &TestCenter::commandNoted);
    store.run(QStringLiteral("reload"), QString());
    EXPECT_EQ(noted.count(), 0);
    connect();
    store.run(QStringLiteral("reload"), QStringLiteral("x"));
    ASSERT_EQ(noted.count(), 1);
    EXPECT_EQ(noted[0][0].toString(), u"reload");
    EXPECT_EQ(noted[0][1].toString(), u"x");
}

TEST_F(Commands, ResumeRemovesEveryEqualHitSentOrNot)
{
    const QUuid device = store.connToDevice().value(connect());
    BreakHit req;
    req.device = device;
    req.requestId = QStringLiteral("5");
    req.phase = QStringLiteral("request");
    BreakHit resp = req;
    resp.phase = QStringLiteral("response");
    // The request and response hits share device and request id and differ only in phase. Resuming
    // the request removes both equal copies, leaving one of three.
    AppStoreTestAccess::breaks(store) = {req, resp, req};
    store.resume(req, false);
    ASSERT_EQ(store.breaks().size(), 1u);
    EXPECT_EQ(store.breaks()[0].phase, u"response");
    store.resumeAll();
    EXPECT_TRUE(store.breaks().empty());
}

} // namespace
