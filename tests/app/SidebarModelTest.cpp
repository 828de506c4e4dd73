/*
 * Checks the rows that the sidebar model derives from the store: sections per mode, badges, device
 * choice, plugins and how updates reach a view. Messages go straight into the store; a test then
 * either calls refresh() to bring the rows up to date at once, or lets the event loop run to see
 * the model do it by itself. The page given to setPage decides which sections are listed, while
 * the store's scope and selected device decide what is counted, dimmed or shown.
 */
#include "AppTestSupport.h"

#include "app/SidebarModel.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace mirelto;

namespace {

// The model is built on the store, and the tester on the model, so the order of these members
// matters. In Fatal mode the tester aborts the test program when the model breaks the item model
// contract, for instance with wrong row counts around an insert.
struct Sidebar : ::testing::Test {
    AppStore store{test::freePort()};
    SidebarModel model{store};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Points into the model's own items, so look the row up again after a refresh instead of
    // keeping the pointer. Null when no row has the key.
    const SidebarItem* row(const QString& key) const
    {
        for (const SidebarItem& item : model.items()) {
            if (item.key == key)
                return &item;
        }
        return nullptr;
    }
    // A missing row and a row without a badge both give nullopt, so an empty result alone does not
    // prove that the row exists.
    std::optional<QString> badge(const char* tool) const
    {
        const SidebarItem* item = row(QStringLiteral("tool:") + QString::fromUtf8(tool));
        return item ? item->badge : std::nullopt;
    }
    // Lists placeholders together with section headers, which is how No connections appears next
    // to Devices and disappears once a device is there.
    QStringList sections() const
    {
        QStringList out;
        for (const SidebarItem& item : model.items()) {
            if (item.kind == SidebarItem::Kind::section || item.kind == SidebarItem::Kind::empty)
                out.append(item.title);
        }
        return out;
    }
    // Feeds a message to the store as if it came from the connection, without a socket.
    void send(const QUuid& conn, const char* message) { store.handle(conn, test::json(message), false); }
};

} // namespace

TEST_F(Sidebar, SectionsOfEachMode)
{
    EXPECT_EQ(sections(), QStringList({"Tools", "Devices", "No connections"}));
    // 18 tool rows, plus the two section headers and the placeholder: 21 rows.
    EXPECT_EQ(model.items().size(), 18u + 3u);
    EXPECT_TRUE(row(QStringLiteral("tool:logs")));
    EXPECT_FALSE(row(QStringLiteral("tool:vitals")));

    model.setPage(Page::web(Tool::logs));
    EXPECT_EQ(sections(), QStringList({"Web tools", "Browser tabs", "No web apps yet"}));
    EXPECT_TRUE(row(QStringLiteral("tool:vitals")));
    EXPECT_TRUE(row(QStringLiteral("tool:logs"))->selected);
    EXPECT_EQ(row(QStringLiteral("tool:logs"))->target, Page::web(Tool::logs));

    model.setPage(Page::backend(BackendTool::database));
    EXPECT_EQ(sections(), QStringList({"Backend tools"}));
    EXPECT_TRUE(row(QStringLiteral("backend:database"))->selected);
    // Row numbers include the header: row 0 is Backend tools, row 1 is HTTP and row 2 is GraphQL.
    EXPECT_EQ(model.activate(2), Page::backend(BackendTool::graphql));
}

TEST_F(Sidebar, BadgesCountWhatTheDeviceFilterLetsThrough)
{
    const QUuid a = test::registerApp(store, R"({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.2"})");
    const QUuid idA = test::lastDevice(store);
    const QUuid b = test::registerApp(store, R"({"app":"Admin","platform":"android","device":"Pixel"})");
    // Three spellings of the level from the first app, of which just the exact lower-case error is
    // counted.
    send(a, R"({"t":"log","level":"error","msg":"x"})");
    send(a, R"({"t":"log","level":"Error","msg":"x"})");
    send(a, R"({"t":"log","level":"ERROR","msg":"x"})");
    send(b, R"({"t":"log","level":"error","msg":"y"})");
    send(b, R"({"t":"log","level":"warn","msg":"y"})");
    send(a, R"({"t":"net.start","id":"1","method":"GET","url":"https://a.test/"})");
    send(b, R"({"t":"net.start","id":"1","method":"GET","url":"https://b.test/"})");
    send(b, R"({"t":"net.start","id":"2","method":"GET","url":"https://b.test/2"})");
    send(b, R"({"t":"error","msg":"boom"})");
    model.refresh();
    // One exact error from each app makes 2; the warning and the two other spellings add nothing.
    EXPECT_EQ(badge("logs"), QStringLiteral("2"));
    EXPECT_TRUE(row(QStringLiteral("tool:logs"))->alert);
    // One request from the first app and two from the second. Both apps use the id 1, so ids must
    // be kept apart per connection or the badge would show 2.
    EXPECT_EQ(badge("network"), QStringLiteral("3"));
    EXPECT_FALSE(row(QStringLiteral("tool:network"))->alert);
    EXPECT_EQ(badge("errors"), QStringLiteral("1"));
    EXPECT_FALSE(badge("overview"));

    // With the first app chosen, one error line and one request remain. The single error report
    // came from the other app, so its badge goes away and the alert with it.
    store.setSelectedDevice(idA);
    model.refresh();
    EXPECT_EQ(badge("logs"), QStringLiteral("1"));
    EXPECT_EQ(badge("network"), QStringLiteral("1"));
    EXPECT_FALSE(badge("errors")) << "no badge ever shows 0";
    EXPECT_FALSE(row(QStringLiteral("tool:errors"))->alert);
}

TEST_F(Sidebar, RulesBadgeCountsEnabledRules)
{
    NetRule on = NetRule::make();
    on.enabled = true;
    NetRule off = NetRule::make();
    off.enabled = false;
    // The same enabled rule is passed twice and counts twice: the badge counts entries, not
    // distinct rules.
    store.setRules({on, off, on});
    model.refresh();
    EXPECT_EQ(badge("rules"), QStringLiteral("2"));
    off.enabled = false;
    // No rule is enabled, so the badge is absent instead of showing 0.
    store.setRules({off});
    model.refresh();
    EXPECT_FALSE(badge("rules"));
}

TEST_F(Sidebar, DevicesOfTheModeToggleTheChoiceAndDimTheOthers)
{
    // The last argument marks the connection as secure, which the row shows; the apps below leave
    // it out.
    test::registerApp(store, R"({"app":"Shop","platform":"ios","device":"iPhone 15","os":"17.2"})", true);
    const QUuid ios = test::lastDevice(store);
    // The platform is in capitals on purpose: the desktop icon must be found whatever the case.
    test::registerApp(store, R"({"app":"Shop","platform":"LINUX","device":"Box"})");
    test::registerApp(store, R"({"app":"","platform":"tvOS","device":"Living room"})");
    test::registerApp(store, R"({"app":"Site","platform":"web","device":"Firefox","os":"Linux","sdk":"web"})");
    model.refresh();

    const QString iosKey = QStringLiteral("device:") + ios.toString(QUuid::WithoutBraces);
    ASSERT_TRUE(row(iosKey));
    EXPECT_EQ(row(iosKey)->icon, QStringLiteral("iphone"));
    // Device, then platform name and version. The tvOS app sends no version, so its detail ends
    // after the platform name.
    EXPECT_EQ(row(iosKey)->detail, QStringLiteral("iPhone 15 · iOS 17.2"));
    EXPECT_TRUE(row(iosKey)->secure);
    EXPECT_TRUE(row(iosKey)->connected);
    // These pointers go into the model's items and are used up before the next refresh.
    std::vector<const SidebarItem*> devices;
    for (const SidebarItem& item : model.items()) {
        if (item.kind == SidebarItem::Kind::device)
            devices.push_back(&item);
    }
    ASSERT_EQ(devices.size(), 3u) << "the web app belongs to web mode";
    EXPECT_EQ(devices[1]->icon, QStringLiteral("desktopcomputer"));
    EXPECT_FALSE(devices[1]->secure);
    EXPECT_EQ(devices[2]->icon, QStringLiteral("iphone"));
    EXPECT_EQ(devices[2]->title, store.devices()[2].title()) << "empty app name: the device title";
    EXPECT_EQ(devices[2]->detail, QStringLiteral("Living room · tvOS"));

    // activate() takes a row number, not a key, so the position of the iOS device is searched for;
    // -1 would mean that the row is missing.
    const int iosRow = [&] {
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.items()[size_t(i)].key == iosKey)
                return i;
        }
        return -1;
    }();
    EXPECT_FALSE(model.activate(iosRow)) << "a device click does not change the page";
    EXPECT_EQ(store.selectedDevice(), ios);
    // The click changes the store; the refresh brings the new choice into the rows.
    model.refresh();
    EXPECT_TRUE(row(iosKey)->selected);
    int dimmed = 0;
    for (const SidebarItem& item : model.items())
        dimmed += item.dimmed;
    // Three devices with one chosen leaves two dimmed.
    EXPECT_EQ(dimmed, 2);
    // A second click on the chosen device clears the choice, and with it the dimming.
    model.activate(iosRow);
    EXPECT_FALSE(store.selectedDevice());
    model.refresh();
    for (const SidebarItem& item : model.items())
        EXPECT_FALSE(item.dimmed);

    // There is no router in this fixture to move the scope, so the test sets it together with the
    // page.
    store.follow(AppMode::web);
    model.setPage(Page::web(Tool::logs));
    EXPECT_EQ(sections(), QStringList({"Web tools", "Browser tabs"}));
    // The browser tab is the last row. Its detail names the browser and the system, without a
    // platform word.
    const SidebarItem& web = model.items().back();
    EXPECT_EQ(web.icon, QStringLiteral("globe"));
    EXPECT_EQ(web.detail, QStringLiteral("Firefox · Linux"));
}

TEST_F(Sidebar, PluginsAreListedInEveryMode)
{
    test::registerApp(store, R"({"app":"Site","platform":"web","device":"Chrome","sdk":"web"})");
    AppStoreTestAccess::plugins(store)[test::lastDevice(store)] = {
        PluginInfo{QStringLiteral("flags"), QStringLiteral("Flags"), QString(), {}, {}}};
    store.follow(AppMode::web);
    model.setPage(Page::web(Tool::logs));
    ASSERT_TRUE(row(QStringLiteral("plugin:flags")));
    EXPECT_EQ(row(QStringLiteral("plugin:flags"))->icon, QStringLiteral("puzzlepiece.extension"));
    // Plugins stand between the tools and the connected tabs.
    EXPECT_EQ(sections(), QStringList({"Web tools", "Plugins", "Browser tabs"}));
}

TEST_F(Sidebar, ABurstIsOneUpdateInPlace)
{
    const QUuid a = test::registerApp(store, R"({"app":"Shop","platform":"ios","device":"X"})");
    model.refresh();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const int before = model.refreshes();
    for (int i = 0; i < 200; ++i)
        send(a, R"({"t":"log","level":"error","msg":"x"})");
    // The loop has not returned to the event loop, so none of the 200 messages may have caused a
    // refresh yet.
    EXPECT_EQ(model.refreshes(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.refreshes() > before; }, 10000));
    // Gives an unwanted second refresh time to show up before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(model.refreshes(), before + 1);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    // The first argument of dataChanged is the top left index, which leads to the changed row.
    EXPECT_EQ(model.data(changes.at(0).at(0).value<QModelIndex>(), SidebarModel::BadgeRole).toString(),
              QStringLiteral("200"));
}

TEST_F(Sidebar, ANewDeviceIsOneRowInsertedAndLinesTouchOnlyTheBadges)
{
    // Connections are kept by position, so messages can be sent from chosen apps later. The apps
    // are named App 0 to App 299.
    std::vector<QUuid> apps;
    for (int i = 0; i < 300; ++i)
        apps.push_back(test::registerApp(store, (R"({"app":"App )" + std::to_string(i) + R"(","platform":"ios"})").c_str()));
    model.refresh();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    test::registerApp(store, R"({"app":"Late","platform":"android"})");
    model.refresh();
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row; equal numbers mean a
    // single row.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), inserted.at(0).at(2).toInt()) << "one row";
    EXPECT_EQ(model.items().back().title, QStringLiteral("Late"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);

    // Drops whatever the insert reported, so that the count below belongs to the log lines alone.
    changes.clear();
    const int before = model.refreshes();
    for (int i = 0; i < 50; ++i)
        send(apps[size_t(i)], R"({"t":"log","level":"error","msg":"x"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.refreshes() > before; }, 10000));
    // Fifty apps send one error each, yet one row changes: the logs badge, now 50. The device rows
    // must stay untouched.
    ASSERT_EQ(changes.count(), 1);
    const QModelIndex at = changes.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(model.data(at, SidebarModel::KeyRole).toString(), QStringLiteral("tool:logs"));
    EXPECT_EQ(model.data(at, SidebarModel::BadgeRole).toString(), QStringLiteral("50"));
    // The badge-only update gives what a full rebuild gives.
    EXPECT_EQ(model.items(), SidebarModel::build(store, model.page()));

    // Choosing one app changes the dimming of the others in place.
    store.setSelectedDevice(store.devices()[0].id);
    model.refresh();
    EXPECT_EQ(resets.count(), 0);
    // Comparing with a fresh build catches a row that the in-place update left stale.
    EXPECT_EQ(model.items(), SidebarModel::build(store, model.page()));
}
