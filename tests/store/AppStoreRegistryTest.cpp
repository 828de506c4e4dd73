/*
 * Checks how the store recognises apps and tracks their connections, by passing it hellos and
 * closes directly under random connection ids. A hello is turned into a key, the key finds or
 * creates a device, and two maps link that device with the connection that now speaks for it.
 * Around this the tests cover what a hello or close also sets off: log notices, telemetry, dropped
 * breakpoint hits, closed sockets and the end of a shown session. The order of hello and close
 * matters, since a newer connection takes over from an older one.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include "e2e/TestCenter.h"
#include "localisation/L10n.h"
#include "service/Telemetry.h"

#include <QSignalSpy>

using namespace mirelto;
using mirelto::test::deviceById;
using mirelto::test::msg;

namespace {

// Compared in full with the logged line, so it must follow the English text exactly, and a test
// using it has to set the language first.
const QString plainWarning = QStringLiteral(
    "▸ This app uses an old MirelTo SDK without encryption. Update the SDK: unencrypted connections will stop "
    "working in a future version.");

struct Store : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;

    // Gives the device id now tied to the connection, or a null UUID if there is none. The default
    // is a plain connection, so a hello without the last argument also logs the warning.
    QUuid hello(const QUuid& conn, const char* json, bool secure = false)
    {
        store.handle(conn, msg(json), secure);
        return store.connToDevice().value(conn);
    }
};

TEST_F(Store, KeyJoinsAppPlatformDeviceAndOnlyANonEmptyTab)
{
    // An app or tab that is not text counts as missing: app 5 becomes "App" and tab 3 is ignored.
    // Platform and device leave empty parts, so a bare hello gives "App||", while an empty tab
    // adds no separator at all.
    struct Case {
        const char* hello;
        const char* key;
    } cases[] = {
        {R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15"})", "Shop|ios|iPhone 15"},
        {R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","tab":"7"})", "Shop|ios|iPhone 15|7"},
        {R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone 15","tab":""})", "Shop|ios|iPhone 15"},
        {R"({"t":"hello","app":5,"platform":"web","tab":3})", "App|web|"},
        {R"({"t":"hello"})", "App||"},
    };
    for (const Case& c : cases) {
        // A store per case, because two of the cases have the same key and the others would add
        // up, and the check expects exactly one device.
        std::unique_ptr<AppStore> sOwned = composeStore();
        AppStore& s = *sOwned;
        s.handle(QUuid::createUuid(), msg(c.hello), false);
        ASSERT_EQ(s.devices().size(), 1u) << c.hello;
        EXPECT_EQ(s.devices()[0].key, QString::fromUtf8(c.key)) << c.hello;
    }
}

TEST_F(Store, TabsMakeSeparateDevicesAndTheSameKeyReturns)
{
    const QUuid a = hello(QUuid::createUuid(), R"({"t":"hello","app":"W","platform":"web","device":"Chrome","tab":"1"})");
    const QUuid b = hello(QUuid::createUuid(), R"({"t":"hello","app":"W","platform":"web","device":"Chrome","tab":"2"})");
    EXPECT_NE(a, b);
    const QUuid c = hello(QUuid::createUuid(), R"({"t":"hello","app":"W","platform":"web","device":"Chrome"})");
    const QUuid d = hello(QUuid::createUuid(), R"({"t":"hello","app":"W","platform":"web","device":"Chrome"})");
    EXPECT_EQ(c, d);
    // Four hellos make three devices: tab 1, tab 2, and one without a tab that came twice.
    EXPECT_EQ(store.devices().size(), 3u);
}

TEST_F(Store, NewDeviceTakesStringFieldsOnly)
{
    const QUuid id = hello(QUuid::createUuid(),
                           R"({"t":"hello","app":"Shop","platform":"android","device":"Pixel","os":"14","rn":"0.74",
                               "sdk":"rn"})",
                           true);
    const Device* d = deviceById(store, id);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->app, u"Shop");
    EXPECT_EQ(d->platform, u"android");
    EXPECT_EQ(d->model, u"Pixel");
    EXPECT_EQ(d->os, u"14");
    EXPECT_EQ(d->rn, u"0.74");
    EXPECT_EQ(d->sdk, u"rn");
    EXPECT_TRUE(d->connected);
    EXPECT_TRUE(d->secure);
    // A new device is not selected automatically.
    EXPECT_FALSE(store.selectedDevice().has_value());
}

TEST_F(Store, ReturningAppKeepsItsIdAndStoredFieldsUnlessGivenAsText)
{
    const QUuid c1 = QUuid::createUuid();
    const QUuid id = hello(c1, R"({"t":"hello","app":"A","os":"13","rn":"0.1","sdk":"rn"})", true);
    store.handle(c1, msg(R"({"t":"log","msg":"before"})"), true);

    const QUuid c2 = QUuid::createUuid();
    // The os arrives as a number and rn is absent, so both keep their stored values, while the sdk
    // is text and replaces the old one. The secure flag is not kept: it follows the latest hello.
    EXPECT_EQ(hello(c2, R"({"t":"hello","app":"A","os":5,"sdk":"kmp"})"), id);
    const Device* d = deviceById(store, id);
    EXPECT_EQ(d->os, u"13");
    EXPECT_EQ(d->rn, u"0.1");
    EXPECT_EQ(d->sdk, u"kmp");
    EXPECT_FALSE(d->secure);
    EXPECT_EQ(store.devices().size(), 1u);

    // The first connection no longer speaks for the device: its messages and
    // its late close change nothing.
    EXPECT_FALSE(store.connToDevice().contains(c1));
    // Four rows at this point: the first notice, "before", and the notice and warning of the plain
    // second hello. That puts "before" at index 4 - 3 = 1 in the last check.
    const auto logsBefore = store.logs().size();
    store.handle(c1, msg(R"({"t":"log","msg":"stale"})"), false);
    EXPECT_EQ(store.logs().size(), logsBefore);
    // The device now belongs to c2, so closing c1 must neither disconnect it nor remove its entry.
    store.closed(c1);
    EXPECT_TRUE(deviceById(store, id)->connected);
    EXPECT_EQ(store.deviceToConn().value(id), c2);

    store.closed(c2);
    EXPECT_FALSE(deviceById(store, id)->connected);
    EXPECT_FALSE(store.deviceToConn().contains(id));
    // Captured data stays with the device.
    EXPECT_EQ(store.logs()[logsBefore - 3].message, u"before");
}

TEST_F(Store, ManyAppsEachFindTheirOwnDeviceAgain)
{
    std::vector<QUuid> ids;
    // The app name equals the index in ids, so the right device can be looked up later. The
    // temporary byte array lives until the end of the full expression, so its pointer stays valid
    // during the call.
    for (int i = 0; i < 2000; ++i)
        ids.push_back(hello(QUuid::createUuid(), JSONValue::object({{"t", "hello"}, {"app", QString::number(i)}})
                                                     .minified()
                                                     .toUtf8()
                                                     .constData()));
    EXPECT_EQ(store.devices().size(), 2000u);
    // Returning apps must find their own entry among 2000, one far into the list and the very
    // first.
    EXPECT_EQ(hello(QUuid::createUuid(), R"({"t":"hello","app":"1234"})"), ids[1234]);
    EXPECT_EQ(hello(QUuid::createUuid(), R"({"t":"hello","app":"0"})"), ids[0]);
    EXPECT_EQ(store.devices().size(), 2000u);

    // Once the list is emptied, a known key is a new device again.
    store.closeSession();
    const QUuid again = hello(QUuid::createUuid(), R"({"t":"hello","app":"1234"})");
    // Closing the session has to forget the keys along with the devices; a remembered key would
    // lead back to a device that is no longer in the list.
    EXPECT_NE(again, ids[1234]);
    EXPECT_EQ(store.devices().size(), 1u);
}

TEST_F(Store, OneConnectionSwitchingAppsLeavesTheFirstDisconnected)
{
    const QUuid conn = QUuid::createUuid();
    const QUuid a = hello(conn, R"({"t":"hello","app":"A"})");
    const QUuid b = hello(conn, R"({"t":"hello","app":"B"})");
    // The second hello moves the connection to B, so A is disconnected without a close of its own.
    // The later close then concerns B alone.
    EXPECT_FALSE(store.deviceToConn().contains(a));
    EXPECT_FALSE(deviceById(store, a)->connected);
    EXPECT_EQ(store.deviceToConn().value(b), conn);
    store.closed(conn);
    EXPECT_FALSE(deviceById(store, b)->connected);
}

TEST_F(Store, PlainHelloWritesConnectedThenTheWarningSecureOnlyConnected)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    const QUuid plain = hello(QUuid::createUuid(), R"({"t":"hello","app":"P"})");
    ASSERT_EQ(store.logs().size(), 2);
    EXPECT_EQ(store.logs()[0].message, u"▸ connected");
    EXPECT_EQ(store.logs()[0].level, u"info");
    EXPECT_EQ(store.logs()[0].device, plain);
    EXPECT_TRUE(store.logs()[0].source.isEmpty());
    EXPECT_EQ(store.logs()[1].message, plainWarning);
    EXPECT_EQ(store.logs()[1].level, u"warn");

    // The secure hello adds a single row, taking the count from two to three.
    hello(QUuid::createUuid(), R"({"t":"hello","app":"S"})", true);
    ASSERT_EQ(store.logs().size(), 3);
    EXPECT_EQ(store.logs()[2].message, u"▸ connected");
}

TEST_F(Store, ReplayedHelloWritesOnlyConnectedAndTracksNothing)
{
    AppStoreTestAccess::setReplaying(store, true);
    const auto tracked = Telemetry::shared().queue().size();
    // The hello is plain, yet no warning follows: a replay repeats what was recorded and leaves
    // out the notices and telemetry of a live connection.
    hello(QUuid::createUuid(), R"({"t":"hello","app":"R"})", false);
    AppStoreTestAccess::setReplaying(store, false);
    ASSERT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.logs()[0].message, u"▸ connected");
    EXPECT_EQ(Telemetry::shared().queue().size(), tracked);
}

TEST_F(Store, LiveHelloTracksDeviceConnected)
{
    hello(QUuid::createUuid(), R"({"t":"hello","app":"T","platform":"ios","sdk":"rn"})");
    // Reading the last element of an empty queue is undefined, so the test has to stop here if
    // nothing was tracked.
    ASSERT_FALSE(Telemetry::shared().queue().empty());
    const Telemetry::Event& e = Telemetry::shared().queue().back();
    EXPECT_EQ(e.name, u"device.connected");
    EXPECT_EQ(e.props, msg(R"({"sdk":"rn","platform":"ios"})"));

    hello(QUuid::createUuid(), R"({"t":"hello","app":"U"})");
    // Missing fields are tracked as empty text, not left out.
    EXPECT_EQ(Telemetry::shared().queue().back().props, msg(R"({"sdk":"","platform":""})"));
}

TEST_F(Store, HandshakeNoticesAndTheirClearing)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    store.handshakeFailed(true);
    EXPECT_EQ(store.connectNotice(), u"An app tried to connect with a broken secure handshake.");
    // A plain connection says nothing about the failed handshake, so the notice stays; only the
    // secure hello that follows removes it.
    hello(QUuid::createUuid(), R"({"t":"hello","app":"P"})", false);
    EXPECT_FALSE(store.connectNotice().isEmpty());
    hello(QUuid::createUuid(), R"({"t":"hello","app":"S"})", true);
    EXPECT_TRUE(store.connectNotice().isEmpty());

    // The flag picks the text: true for a broken handshake, false for an app still waiting for a
    // secure connection.
    store.handshakeFailed(false);
    EXPECT_TRUE(store.connectNotice().startsWith(u"An app is waiting for a secure connection"));
}

TEST_F(Store, CloseTurnsSocketsClosedDropsHitsAndResetsNativeLogs)
{
    const QUuid conn = QUuid::createUuid();
    const QUuid id = hello(conn, R"({"t":"hello","app":"A"})");
    const QUuid other = hello(QUuid::createUuid(), R"({"t":"hello","app":"B"})");
    store.handle(conn, msg(R"({"t":"nlog.status","running":true})"), false);

    // Builds a socket whose id is the device's UUID text, a colon and the app's own socket id.
    auto socket = [](const QUuid& device, const char* sid, const char* state) {
        WsConnection s;
        s.id = AppStore::uuidText(device) + u':' + QString::fromLatin1(sid);
        s.device = device;
        s.state = QString::fromLatin1(state);
        return s;
    };
    // Three states on the device that closes, and an open socket on another device that must stay
    // as it is.
    AppStoreTestAccess::sockets(store) = {socket(id, "1", "open"), socket(id, "2", "connecting"),
                                          socket(id, "3", "closing"), socket(other, "4", "open")};
    BreakHit mine;
    mine.device = id;
    mine.requestId = QStringLiteral("9");
    // Same request id on another device, so only the device can tell the two hits apart.
    BreakHit theirs = mine;
    theirs.device = other;
    AppStoreTestAccess::breaks(store) = {mine, theirs};

    QSignalSpy socketsSpy(&store, &AppStore::socketsChanged);
    store.closed(conn);
    const auto& sockets = store.sockets();
    EXPECT_EQ(sockets[0].state, u"closed");
    EXPECT_EQ(sockets[1].state, u"closed");
    // Open and connecting sockets become closed, but one already closing is left alone.
    EXPECT_EQ(sockets[2].state, u"closing");
    EXPECT_EQ(sockets[3].state, u"open");
    // Two sockets changed, yet the signal is sent once for the whole close.
    EXPECT_EQ(socketsSpy.count(), 1);
    ASSERT_EQ(store.breaks().size(), 1u);
    EXPECT_EQ(store.breaks()[0].device, other);
    // The native log state is reset to not running and without error, not removed.
    ASSERT_TRUE(store.nativeLogs().count(id));
    EXPECT_FALSE(store.nativeLogs().at(id).running);
    EXPECT_TRUE(store.nativeLogs().at(id).error.isEmpty());
}

TEST_F(Store, CloseOfAnUnregisteredConnectionChangesNothing)
{
    const QUuid id = hello(QUuid::createUuid(), R"({"t":"hello","app":"A"})");
    QSignalSpy devicesSpy(&store, &AppStore::devicesChanged);
    store.closed(QUuid::createUuid());
    EXPECT_TRUE(deviceById(store, id)->connected);
    // Nothing is signalled, and no native log state is created, for a connection that never said
    // hello.
    EXPECT_EQ(devicesSpy.count(), 0);
    EXPECT_TRUE(store.nativeLogs().empty());
}

TEST_F(Store, HelloDropsTheDevicesHeldRequests)
{
    const QUuid conn = QUuid::createUuid();
    const QUuid id = hello(conn, R"({"t":"hello","app":"A"})");
    BreakHit hit;
    hit.device = id;
    hit.requestId = QStringLiteral("1");
    AppStoreTestAccess::breaks(store) = {hit};
    // Same app on a new connection, with no close in between, so it is the hello itself that
    // discards the held request.
    hello(QUuid::createUuid(), R"({"t":"hello","app":"A"})");
    EXPECT_TRUE(store.breaks().empty());
}

TEST_F(Store, LiveHelloClosesAShownSessionFirstReplayedOneDoesNot)
{
    const QUuid replayed = hello(QUuid::createUuid(), R"({"t":"hello","app":"Saved"})", true);
    // Gives the saved session an error of its own, so that its removal can be checked along with
    // the devices.
    store.handle(store.deviceToConn().value(replayed), msg(R"({"t":"error","msg":"saved"})"), true);
    AppStoreTestAccess::setSession(store, SessionInfo{QStringLiteral("a.mirelto"), QDateTime::currentDateTimeUtc()});
    store.setSelectedDevice(replayed);

    AppStoreTestAccess::setReplaying(store, true);
    // A replayed hello belongs to the session being loaded, so it adds a second device and leaves
    // the session open.
    hello(QUuid::createUuid(), R"({"t":"hello","app":"Saved too"})", true);
    AppStoreTestAccess::setReplaying(store, false);
    EXPECT_TRUE(store.session().has_value());
    EXPECT_EQ(store.devices().size(), 2u);

    // The session must be closed before the new device is registered. The other way round, the
    // clearing would also take the live device and its notice, the only ones left here.
    const QUuid live = hello(QUuid::createUuid(), R"({"t":"hello","app":"Live"})", true);
    EXPECT_FALSE(store.session().has_value());
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_EQ(store.devices()[0].id, live);
    EXPECT_FALSE(store.selectedDevice().has_value());
    EXPECT_TRUE(store.errors().empty());
    ASSERT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.logs()[0].device, live);
}

TEST_F(Store, ServerStatusMirrorsTheLastReport)
{
    EXPECT_FALSE(store.serverOK());
    store.serverStatus(true, QString());
    EXPECT_TRUE(store.serverOK());
    store.serverStatus(false, QStringLiteral("Address in use"));
    // The second report replaces the first, and its error text is kept for display.
    EXPECT_FALSE(store.serverOK());
    EXPECT_EQ(store.serverError(), u"Address in use");
}

TEST_F(Store, InitialState)
{
    EXPECT_EQ(store.port(), AppStore::defaultPort);
    EXPECT_EQ(store.scope(), AppMode::frontend);
    EXPECT_FALSE(store.started());
    EXPECT_FALSE(store.paused());
    EXPECT_FALSE(store.session().has_value());
    EXPECT_FALSE(store.revealRequest().has_value());
    // Counting starts at 0, which is why the first query of a store is q1.
    EXPECT_EQ(store.querySeq(), 0);
    EXPECT_NE(store.tests(), nullptr);
    EXPECT_NE(store.api(), nullptr);
    EXPECT_NE(store.server(), nullptr);
    EXPECT_NE(store.sampler(), nullptr);
    // Composing creates the test centre but does not connect it to the store.
    EXPECT_EQ(store.tests()->store(), nullptr);
}

} // namespace
