/*
 * Runs sessions over a real client link: apps connect through a peer, their messages reach the
 * store, and the captured data is saved, opened and closed again. The first test compares
 * snapshots of the store taken before saving and after opening, then checks that closing the
 * session returns the live apps. The second pauses a sliced replay while apps keep talking.
 * Messages arrive asynchronously, so the tests sync or wait before they read the store.
 */
#include "support/StoreLink.h"

#include "store/SessionFile.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace mirelto;
using mirelto::test::msg;

namespace {

using SessionLink = mirelto::test::StoreLink;

// Records of another run compared without the ids each run makes afresh:
// the device by its key, request and socket ids by the app's own part.
struct Seen {
    QStringList devices;
    QStringList logs;
    QStringList requests;
    QStringList sockets;
    QStringList frames;
    QStringList states;
    QStringList layouts;
    QStringList errors;
};

// Flattens the store into lists of text, so that two snapshots can be compared with plain equality
// and a mismatch prints readably.
Seen seen(const AppStore& store)
{
    // Filled from the devices first, because the records below hold a device id and look its key
    // up here.
    std::map<QUuid, QString> keys;
    Seen s;
    for (const Device& d : store.devices()) {
        keys[d.id] = d.key;
        s.devices << d.key + u'/' + d.os + u'/' + d.sdk;
    }
    // Keeps what follows the first colon, so "x:1" becomes "1" and the part before it does not
    // affect the comparison.
    auto appId = [](const QString& id) { return id.section(u':', 1); };
    auto ms = [](const QDateTime& d) { return QString::number(d.toMSecsSinceEpoch()); };
    for (const LogEntry& l : store.logs()) {
        // Notices are the desktop's own words about a live link.
        if (!l.message.startsWith(u"▸ "))
            s.logs << keys[l.device] + u' ' + l.level + u' ' + l.message + u' ' + l.source + u' ' + ms(l.date);
    }
    for (const NetEntry& r : store.requests()) {
        const NetEntry& n = r;
        // A missing status or duration is written as -1, which keeps an unfinished request
        // distinct from one that ended with 0.
        s.requests << keys[r.device] + u' ' + appId(r.id) + u' ' + n.method + u' ' + n.url + u' '
                + QString::number(n.status.value_or(-1)) + u' ' + n.responseBody + u' ' + ms(n.started) + u' '
                + QString::number(n.durationMs.value_or(-1)) + u' '
                + (n.requestHeaders.count(QStringLiteral("Accept")) ? n.requestHeaders.at(QStringLiteral("Accept")) : QString());
    }
    for (const WsConnection& c : store.sockets())
        s.sockets << keys[c.device] + u' ' + appId(c.id) + u' ' + c.url + u' ' + QString::number(c.frames);
    for (const WsFrame& f : store.wsFrames())
        s.frames << keys[f.device] + u' ' + appId(f.socket) + u' ' + f.data + (f.outgoing ? QStringLiteral(" out") : QStringLiteral(" in"));
    for (const auto& [device, stores] : store.states()) {
        for (const auto& [name, value] : stores.items())
            s.states << keys[device] + u' ' + name + u' ' + QString::fromUtf8(value.toCompactJson());
    }
    // Layouts are compared by node count alone, not by their tree.
    for (const auto& [device, layout] : store.layouts())
        s.layouts << keys[device] + u' ' + QString::number(layout.nodes);
    for (const ErrorEntry& e : store.errors())
        s.errors << keys[e.device] + u' ' + e.message;
    return s;
}

TEST_F(SessionLink, CapturedFromARealClientSavedAndOpenedAgain)
{
    const QUuid shop = app(QStringLiteral("shop"),
                           msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone","os":"17","sdk":"rn"})"));
    app(QStringLiteral("pad"), msg(R"({"t":"hello","app":"Pad","platform":"android","device":"Tab"})"));
    // Order matters here: net.end refers to the request that net.start opened, and the socket's
    // state and frames refer to ws.open. The user id is larger than a signed 64-bit integer can
    // hold, so it shows whether big numbers survive saving without rounding.
    const char* shopMessages[] = {
        R"({"t":"log","level":"warn","msg":"low disk","ts":1700000000000})",
        R"({"t":"log","msg":"dated on arrival"})",
        R"({"t":"net.start","id":"1","method":"post","url":"https://shop.test/cart","headers":{"Accept":"*/*"},"body":"{}","ts":1700000001000})",
        R"({"t":"net.end","id":"1","status":201,"body":"{\"ok\":true}","ms":12.5,"size":11})",
        R"({"t":"ws.open","id":"w","url":"wss://shop.test/live","ts":1700000002000})",
        R"({"t":"ws.state","id":"w","state":"open"})",
        R"({"t":"ws.frame","id":"w","dir":"in","data":"ping","ts":1700000003000})",
        R"({"t":"ws.frame","id":"w","dir":"out","data":"pong","ts":1700000004000})",
        R"({"t":"state","name":"main","value":{"cart":[1,2],"user":{"id":12345678901234567890}}})",
        R"({"t":"layout","root":{"id":"r","type":"View","children":[{"id":"c","type":"Text"}]}})",
        R"({"t":"bp.hit","id":"9","phase":"request","request":{"method":"GET","url":"https://shop.test/held"}})",
    };
    for (const char* m : shopMessages)
        ASSERT_TRUE(peer->send(QStringLiteral("shop"), msg(m))) << peer->error().toStdString();
    ASSERT_TRUE(peer->send(QStringLiteral("pad"), msg(R"({"t":"log","msg":"pad line","ts":1700000005000})")));
    sync(QStringLiteral("shop"));
    sync(QStringLiteral("pad"));
    // The held request leaves a break pending, which must be gone once the saved session is shown.
    ASSERT_FALSE(store->breaks().empty());

    const Seen before = seen(*store);
    // Fixed counts make sure that the comparisons after opening do not pass on empty lists.
    ASSERT_EQ(before.devices.size(), 2);
    ASSERT_EQ(before.requests.size(), 1);
    ASSERT_EQ(before.frames.size(), 2);
    ASSERT_EQ(before.sockets.size(), 1);
    ASSERT_EQ(before.layouts.size(), 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("both.mirelto"));
    ASSERT_TRUE(SessionFile::save(*store, path)) << store->sessionError().toStdString();

    // Opened into the running store, with the apps still connected.
    ASSERT_TRUE(SessionFile::open(*store, path)) << store->sessionError().toStdString();
    const Seen after = seen(*store);
    EXPECT_EQ(after.devices, before.devices);
    EXPECT_EQ(after.requests, before.requests);
    EXPECT_EQ(after.frames, before.frames);
    EXPECT_EQ(after.states, before.states);
    EXPECT_EQ(after.layouts, before.layouts);
    EXPECT_EQ(after.errors, before.errors);
    // The line without "ts" is dated by its receipt time, a moment after the intake dated it.
    ASSERT_EQ(after.logs.size(), before.logs.size());
    // The date is the last space-separated part of a log text. Sections 0 to -2 cover all before
    // it and must match exactly; section -1 is the date in milliseconds and may differ by up to
    // 1000.
    for (qsizetype i = 0; i < after.logs.size(); ++i) {
        EXPECT_EQ(after.logs[i].section(u' ', 0, -2), before.logs[i].section(u' ', 0, -2));
        EXPECT_NEAR(after.logs[i].section(u' ', -1).toDouble(), before.logs[i].section(u' ', -1).toDouble(), 1000);
    }
    // Both apps are still linked, but the devices shown now come from the file and so count as
    // disconnected. The socket saved as open reads "closed" for the same reason.
    for (const Device& d : store->devices())
        EXPECT_FALSE(d.connected) << d.key.toStdString();
    ASSERT_EQ(store->sockets().size(), 1u);
    EXPECT_EQ(store->sockets()[0].state, u"closed");
    EXPECT_TRUE(store->breaks().empty());
    ASSERT_TRUE(store->session());
    EXPECT_EQ(store->session()->name, u"both.mirelto");

    // While shown, nothing the apps send lands in the session.
    ASSERT_TRUE(peer->send(QStringLiteral("shop"), msg(R"({"t":"error","msg":"while shown"})")));
    // Gives the message time to arrive; without the pause the check below could pass before the
    // store had seen it.
    QTest::qWait(200);
    for (const ErrorEntry& e : store->errors())
        EXPECT_NE(e.message, u"while shown");

    // Closing it brings the connected apps back without a reconnect.
    const size_t rulesBefore = [&] {
        // Rules received so far are counted before closing, so that the wait below needs a new one
        // and is not met by an old one.
        size_t n = 0;
        for (const auto& e : peer->received(QStringLiteral("shop")))
            n += e.msg.value(u"t").toString() == u"rules";
        return n;
    }();
    store->closeSession();
    ASSERT_EQ(store->devices().size(), 2u);
    EXPECT_TRUE(store->devices()[0].connected);
    // The app returns under the device id it had before the session was opened, so ids held
    // elsewhere stay valid.
    EXPECT_EQ(store->devices()[0].id, shop);
    ASSERT_TRUE(peer->waitForKind(QStringLiteral("shop"), QStringLiteral("rules"), int(rulesBefore)));
    sync(QStringLiteral("shop"));
    ASSERT_EQ(store->errors().size(), 1);
    EXPECT_EQ(store->errors()[0].device, shop);
    ASSERT_EQ(store->journal().size(), 1);
    // Sending to the app works again once the session is closed.
    ASSERT_TRUE(store->send(msg(R"({"t":"reload"})"), shop));
    ASSERT_TRUE(peer->waitForKind(QStringLiteral("shop"), QStringLiteral("reload")));
}

TEST_F(SessionLink, AppsThatSpeakWhileASessionOpensInSlicesAreTakenInAfterIt)
{
    const QUuid shop = app(QStringLiteral("shop"), msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
    JSONArray saved;
    // One hello and 10000 log lines make 10001 messages, enough to still be replaying when the
    // test steps in.
    saved.push_back(JSONValue::object({{"c", "1"}, {"m", msg(R"({"t":"hello","app":"Saved","platform":"ios"})")}}));
    for (int i = 0; i < 10000; ++i)
        saved.push_back(JSONValue::object({{"c", "1"}, {"m", JSONValue::object({{"t", "log"}, {"msg", i}})}}));
    const QByteArray file =
        JSONValue::object({{"format", "mirelto-session"}, {"messages", JSONValue(std::move(saved))}}).toCompactJson();

    store->beginLoadSession(file, QStringLiteral("big.mirelto"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->replaying(); }, 60000));
    // Stopping the timer freezes the replay between two slices. Messages sent now are sure to
    // arrive during loading, however fast the machine is.
    QTimer* slices = AppStoreTestAccess::replayTimer(*store);
    ASSERT_NE(slices, nullptr);
    slices->stop();
    ASSERT_TRUE(peer->open(QStringLiteral("late"))) << peer->error().toStdString();
    ASSERT_TRUE(peer->send(QStringLiteral("late"), msg(R"({"t":"hello","app":"Late","platform":"ios"})")));
    // Sent after the late hello and by an app that was already connected, so it shows whether held
    // messages keep their order.
    ASSERT_TRUE(peer->send(QStringLiteral("shop"), msg(R"({"t":"error","msg":"during"})")));
    QTest::qWait(300); // both reach the store and are held
    EXPECT_TRUE(store->loadingSession());
    slices->start();

    // The held hello comes after the replay and, being live, closes the shown session.
    ASSERT_TRUE(peer->waitForKind(QStringLiteral("late"), QStringLiteral("rules"), 0, 60000));
    // The wait above ends when the late app receives its rules, which happens after its held hello
    // was taken in. By then the loading must be over and the saved session gone.
    EXPECT_FALSE(store->loadingSession());
    EXPECT_FALSE(store->session());
    QStringList apps;
    for (const Device& d : store->devices()) {
        apps << d.app;
        EXPECT_TRUE(d.connected) << d.app.toStdString();
    }
    // The saved app is absent, and Shop comes first because it was connected before Late.
    EXPECT_EQ(apps, QStringList({"Shop", "Late"}));
    EXPECT_EQ(store->devices()[0].id, shop);
    // Taken in order: the late hello brought the live apps back, so the
    // parked app's message after it is captured live.
    ASSERT_EQ(store->errors().size(), 1);
    EXPECT_EQ(store->errors()[0].message, u"during");
    EXPECT_EQ(store->errors()[0].device, shop);
    sync(QStringLiteral("late"));
    sync(QStringLiteral("shop"));
}

} // namespace
