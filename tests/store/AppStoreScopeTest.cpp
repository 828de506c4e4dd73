/*
 * Checks how a composed store narrows its devices and plugins to the current scope and selection.
 * The fixture feeds hello messages straight into handle, so no socket is involved, and the tests
 * then compare scopedDevices, focusDevice, matches and visiblePlugins. These answers depend on
 * registration order, connection state, scope mode and selection, so each test changes one or more
 * of them and reads the results again.
 */
#include "app/Composition.h"
#include "support/StoreTestSupport.h"

#include <QSignalSpy>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Devices [A (web), B (native, disconnected), C (native, connected)].
struct Scope : ::testing::Test {
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    QUuid a, b, c;

    // The store picks the device id, so it is read back through connToDevice. That lookup comes
    // before closed, while the connection is still live.
    QUuid add(const char* json, bool keepConnected = true)
    {
        const QUuid conn = QUuid::createUuid();
        store.handle(conn, msg(json), true);
        const QUuid id = store.connToDevice().value(conn);
        if (!keepConnected)
            store.closed(conn);
        return id;
    }
    // The order is part of the fixture: the expected lists name b before c. B loses its link
    // before C arrives, so the first native device and the first connected native device differ.
    void SetUp() override
    {
        a = add(R"({"t":"hello","app":"A","platform":"web"})");
        b = add(R"({"t":"hello","app":"B","platform":"ios"})", false);
        c = add(R"({"t":"hello","app":"C","platform":"android"})");
    }
    static std::vector<QUuid> ids(const std::vector<Device>& devices)
    {
        std::vector<QUuid> out;
        for (const Device& d : devices)
            out.push_back(d.id);
        return out;
    }
    static PluginInfo plugin(const char* id, const char* title)
    {
        PluginInfo p;
        p.id = QString::fromLatin1(id);
        p.title = QString::fromLatin1(title);
        return p;
    }
};

TEST(ScopeEmpty, NoDevicesNoFocusNoMatches)
{
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    EXPECT_TRUE(store.scopedDevices().empty());
    EXPECT_TRUE(store.visiblePlugins().empty());
    EXPECT_FALSE(store.focusDevice().has_value());
    EXPECT_FALSE(store.matches(QUuid::createUuid()));
}

// The sdk must equal "web" in lower case, so "Web" on ios is not a web device, while the platform
// counts as "WEB" or "Web" too. Either field is enough: sdk "web" wins over platform "android".
TEST(ScopeWeb, WebDevicesBySdkExactlyOrPlatformInAnyCase)
{
    struct Case {
        const char* sdk;
        const char* platform;
        bool web;
    } cases[] = {{"web", "android", true}, {"Web", "ios", false}, {"", "WEB", true}, {"rn", "Web", true},
                 {"", "", false}};
    for (const Case& c : cases) {
        Device d;
        d.sdk = QString::fromLatin1(c.sdk);
        d.platform = QString::fromLatin1(c.platform);
        EXPECT_EQ(AppStore::isWebDevice(d), c.web) << c.sdk << "/" << c.platform;
    }
}

TEST_F(Scope, FrontendShowsNativeDevicesAndFocusesTheFirstConnected)
{
    EXPECT_EQ(ids(store.scopedDevices()), (std::vector<QUuid>{b, c}));
    ASSERT_TRUE(store.focusDevice());
    EXPECT_EQ(store.focusDevice()->id, c);
    EXPECT_FALSE(store.matches(a));
    EXPECT_TRUE(store.matches(b));
    EXPECT_TRUE(store.matches(c));
}

TEST_F(Scope, SelectionWinsEvenWhenDisconnected)
{
    store.setSelectedDevice(b);
    EXPECT_EQ(store.focusDevice()->id, b);
    EXPECT_TRUE(store.matches(b));
    EXPECT_FALSE(store.matches(c));
    // Commands to a disconnected focus fail.
    EXPECT_FALSE(store.send(msg(R"({"t":"run"})")));
}

// A is a web device while the scope is frontend. Focus falls back to C, yet matches accepts none
// of the three, so the fallback does not widen the filter.
TEST_F(Scope, SelectionOutsideTheScopeIsPassedOver)
{
    store.setSelectedDevice(a);
    EXPECT_EQ(store.focusDevice()->id, c);
    EXPECT_FALSE(store.matches(a));
    EXPECT_FALSE(store.matches(b));
    EXPECT_FALSE(store.matches(c));
}

// A is the sole device in web scope. Once its link is closed there is no connected candidate, and
// focus still returns it.
TEST_F(Scope, FirstScopedWhenNoneIsConnected)
{
    store.follow(AppMode::web);
    store.closed(store.deviceToConn().value(a));
    EXPECT_EQ(store.focusDevice()->id, a);
}

TEST_F(Scope, FollowChangesScopeAndDropsAnOutOfScopeSelection)
{
    QSignalSpy scopeSpy(&store, &AppStore::scopeChanged);
    store.setSelectedDevice(b);
    // Backend leaves both scope and selection alone, and following the current scope again is
    // silent, so the spy still counts 0 after both calls.
    store.follow(AppMode::backend);
    EXPECT_EQ(store.scope(), AppMode::frontend);
    EXPECT_EQ(store.selectedDevice(), b);
    store.follow(AppMode::frontend);
    EXPECT_EQ(scopeSpy.count(), 0);

    store.follow(AppMode::web);
    EXPECT_EQ(store.scope(), AppMode::web);
    EXPECT_FALSE(store.selectedDevice().has_value());
    EXPECT_EQ(ids(store.scopedDevices()), (std::vector<QUuid>{a}));
    EXPECT_EQ(scopeSpy.count(), 1);

    // An id that names no registered device is left as it is.
    const QUuid ghost = QUuid::createUuid();
    store.setSelectedDevice(ghost);
    store.follow(AppMode::frontend);
    EXPECT_EQ(store.selectedDevice(), ghost);
    // The unknown selection cannot take focus, so the first connected native device does.
    EXPECT_EQ(store.focusDevice()->id, c);
}

TEST_F(Scope, VisiblePluginsOncePerIdFromTheEarliestMatchingDevice)
{
    AppStoreTestAccess::plugins(store)[a] = {plugin("net", "from A")};
    AppStoreTestAccess::plugins(store)[b] = {plugin("redux", "B redux"), plugin("mmkv", "B mmkv")};
    AppStoreTestAccess::plugins(store)[c] = {plugin("redux", "C redux"), plugin("flipper", "C flipper")};
    std::vector<QString> titles;
    for (const PluginInfo& p : store.visiblePlugins())
        titles.push_back(p.title);
    // The web plugin is out of scope. B comes before C, so its "redux" hides C's, and "flipper" is
    // the one id C adds.
    EXPECT_EQ(titles, (std::vector<QString>{"B redux", "B mmkv", "C flipper"}));

    // With C selected, B no longer supplies plugins, so C's own "redux" title appears.
    store.setSelectedDevice(c);
    titles.clear();
    for (const PluginInfo& p : store.visiblePlugins())
        titles.push_back(p.title);
    EXPECT_EQ(titles, (std::vector<QString>{"C redux", "C flipper"}));
}

} // namespace
