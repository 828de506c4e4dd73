/*
 * Checks how the router turns a choice of page or mode into state that the rest of the app reads:
 * the store's scope, the guide's tool, the telemetry queue and the remembered pages. Tests that
 * need a live router write any stored defaults first, then call make(), then drive it through
 * setPage, switchMode, the store or the tour. The help and plugin tests need no router and call
 * the static detailFor, title and icon with a store. The telemetry queue is shared by the whole
 * process, so tests look at its last entry or at its growth, not at its absolute size.
 */
#include "AppTestSupport.h"

#include "app/PageRouter.h"
#include "network/RequestActions.h"
#include "guide/GuideCenter.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"
#include "updater/Telemetry.h"

#include <QSignalSpy>
#include <QTest>

using namespace mirelto;

namespace {

// The store, guide and defaults are declared before the router, so they are built first and
// destroyed last; the router that was handed them goes away before they do.
struct Router : ::testing::Test {
    AppStore store{test::freePort()};
    GuideCenter guide;
    Defaults defaults;
    std::unique_ptr<PageRouter> router;

    // Built on demand, not in the constructor, so a test can put a remembered mode and page into
    // the defaults before the router reads them.
    void make() { router = std::make_unique<PageRouter>(store, guide, Telemetry::shared(), defaults); }
    // Looks at the newest telemetry event only. An empty string means that the queue is empty or
    // that its last event is not tab.open, so an event of another name queued after the page
    // change would hide it.
    QString lastTab() const
    {
        const auto& q = Telemetry::shared().queue();
        if (q.empty() || q.back().name != u"tab.open")
            return {};
        return q.back().props.value(u"tab").toString();
    }
};

} // namespace

TEST_F(Router, OpensTheRememberedPageOfTheRememberedMode)
{
    // Two keys work together: app.mode picks the mode, and app.page.web holds the last page of
    // that mode.
    defaults.setString(QStringLiteral("app.mode"), QStringLiteral("web"));
    defaults.setString(QStringLiteral("app.page.web"), QStringLiteral("web:errors"));
    make();
    EXPECT_EQ(router->page(), Page::web(Tool::errors));
    // The page is already restored after construction; the scope of the store is checked once the
    // router has been told that it is shown.
    router->shown();
    EXPECT_EQ(store.scope(), AppMode::web);
}

TEST_F(Router, PageChangeFollowsScopeGuideTelemetryAndRemembers)
{
    make();
    // Opened first so that the check below proves that the page change closed it.
    guide.setGuideOpen(true);
    router->setPage(Page::web(Tool::network));
    EXPECT_FALSE(guide.guideOpen());
    EXPECT_EQ(store.scope(), AppMode::web);
    EXPECT_EQ(guide.currentTool(), Tool::network);
    // Telemetry joins mode and tool with a dot, while the stored page uses a colon: web.network
    // here, web:network in the defaults.
    EXPECT_EQ(lastTab(), QStringLiteral("web.network"));
    EXPECT_EQ(defaults.string(QStringLiteral("app.page.web")), QStringLiteral("web:network"));
    EXPECT_EQ(defaults.string(QStringLiteral("app.mode")), QStringLiteral("web"));

    // Backend keeps the device scope; only the HTTP tool moves the guide.
    router->setPage(Page::backend(BackendTool::graphql));
    // GraphQL leaves both the web scope and the guide's network tool from the previous page in
    // place.
    EXPECT_EQ(store.scope(), AppMode::web);
    EXPECT_EQ(guide.currentTool(), Tool::network);
    EXPECT_EQ(lastTab(), QStringLiteral("backend.graphql"));
    router->setPage(Page::backend(BackendTool::http));
    EXPECT_EQ(guide.currentTool(), Tool::api);

    // A plugin page moves the scope to frontend but has no guide tool of its own, so the guide
    // stays on api from the HTTP page. Telemetry gets the bare word plugin without the id; the
    // defaults keep the id, which is needed to reopen the page.
    router->setPage(Page::plugin(QStringLiteral("redux")));
    EXPECT_EQ(store.scope(), AppMode::frontend);
    EXPECT_EQ(guide.currentTool(), Tool::api);
    EXPECT_EQ(lastTab(), QStringLiteral("plugin"));
    EXPECT_EQ(defaults.string(QStringLiteral("app.page.frontend")), QStringLiteral("plugin:redux"));

    // No page: the guide closes, nothing else happens.
    const size_t queued = Telemetry::shared().queue().size();
    guide.setGuideOpen(true);
    router->setPage(std::nullopt);
    EXPECT_FALSE(guide.guideOpen());
    EXPECT_EQ(Telemetry::shared().queue().size(), queued);
    // The mode comes from the last real page, the plugin page, so clearing the page does not lose
    // it.
    EXPECT_EQ(router->mode(), AppMode::frontend);
}

TEST_F(Router, ModeSwitchRestoresTheModesLastPage)
{
    make();
    QSignalSpy changes(router.get(), &PageRouter::pageChanged);
    // The router starts in frontend mode here, and choosing the mode it is already in must not
    // announce a page change.
    router->switchMode(AppMode::frontend);
    EXPECT_EQ(changes.count(), 0);
    router->switchMode(AppMode::backend);
    // Backend has no remembered page yet, so the switch falls back to the HTTP tool.
    EXPECT_EQ(router->page(), Page::backend(BackendTool::http));
    router->setPage(Page::backend(BackendTool::realtime));
    // Choosing the current mode again keeps realtime; it must not drop back to the HTTP fallback.
    router->switchMode(AppMode::backend);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::realtime));
    // Setting a frontend page also leaves backend mode, so the next switch has to fetch realtime
    // from memory, and the one after it has to fetch errors.
    router->setPage(Page::tool(Tool::errors));
    router->switchMode(AppMode::backend);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::realtime));
    router->switchMode(AppMode::frontend);
    EXPECT_EQ(router->page(), Page::tool(Tool::errors));
}

TEST_F(Router, RevealedRequestOpensTheNetworkPageOfTheCurrentMode)
{
    make();
    router->setPage(Page::web(Tool::logs));
    // The page is checked right after the call, with no event loop turn between, so the router has
    // to react synchronously. Web mode gives the web network page.
    store.setRevealRequest(QStringLiteral("A:1"));
    EXPECT_EQ(router->page(), Page::web(Tool::network));
    router->setPage(Page::backend(BackendTool::http));
    // Clearing the request is a change too, but it must not move the page.
    store.setRevealRequest(std::nullopt);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::http));
    // Backend has no network page, so the frontend one opens, even though the last device page was
    // a web page.
    store.setRevealRequest(QStringLiteral("A:2"));
    EXPECT_EQ(router->page(), Page::tool(Tool::network));
}

TEST_F(Router, OpeningARequestInTheApiClientShowsTheHttpPageEveryTime)
{
    make();
    router->setPage(Page::tool(Tool::network));
    NetEntry entry;
    entry.method = QStringLiteral("GET");
    entry.url = QStringLiteral("https://api.test/users/42");
    // The entry is the same in both calls. A router that reacted only to a changed value would
    // miss the second one and stay on the network page.
    RequestActions::openInApiClient(store, entry);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::http));
    // Back on the network page, the same request opened again switches again.
    router->setPage(Page::tool(Tool::network));
    RequestActions::openInApiClient(store, entry);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::http));
}

TEST_F(Router, TourOpensToolsInFrontendMode)
{
    make();
    router->setPage(Page::web(Tool::errors));
    // Starts from a web page: the tour opens the frontend logs page instead of the web one. The
    // api tool has no frontend page here and leads to the backend HTTP page.
    router->openFromTour(Tool::logs);
    EXPECT_EQ(router->page(), Page::tool(Tool::logs));
    router->openFromTour(Tool::api);
    EXPECT_EQ(router->page(), Page::backend(BackendTool::http));
}

TEST_F(Router, ConnectionHelpUntilADeviceOfTheModeOrASession)
{
    using K = PageDetail::Kind;
    // Moves the store to the page's mode before asking, because the answer depends on which apps
    // count in the current scope.
    const auto detail = [&](const std::optional<Page>& p) {
        store.follow(modeOf(p));
        return PageRouter::detailFor(p, store);
    };
    // Nothing connected: help under the page's own title, except tests and backend.
    for (Tool t : {Tool::logs, Tool::network, Tool::rules}) {
        const PageDetail d = detail(Page::tool(t));
        EXPECT_EQ(d.kind, K::connectHelp) << Tools::rawValue(t).toStdString();
        EXPECT_EQ(d.title, Tools::title(t));
    }
    // Without a page the help borrows the title of the logs tool.
    EXPECT_EQ(detail(std::nullopt).kind, K::connectHelp);
    EXPECT_EQ(detail(std::nullopt).title, Tools::title(Tool::logs));
    EXPECT_EQ(detail(Page::plugin(QStringLiteral("p"))).kind, K::connectHelp);
    EXPECT_EQ(detail(Page::tool(Tool::tests)).kind, K::tool);
    EXPECT_EQ(detail(Page::web(Tool::tests)).kind, K::tool);
    EXPECT_TRUE(detail(Page::web(Tool::logs)).webHelp);
    const PageDetail backend = detail(Page::backend(BackendTool::utilities));
    EXPECT_EQ(backend.kind, K::backend);
    EXPECT_EQ(backend.icon, QStringLiteral("wrench.and.screwdriver"));

    // A web app alone: frontend pages still help, web pages show the panel.
    test::registerApp(store, R"({"app":"Shop","platform":"web","device":"Firefox","sdk":"web"})");
    // The web app does not count as a connection for frontend pages.
    EXPECT_EQ(detail(Page::tool(Tool::logs)).kind, K::connectHelp);
    EXPECT_EQ(detail(Page::web(Tool::logs)).kind, K::tool);
    // The network page has a kind of its own, unlike logs, which is a plain tool.
    EXPECT_EQ(detail(Page::web(Tool::network)).kind, K::network);

    // A saved session shows the pages without any app of the mode.
    AppStoreTestAccess::setSession(store, SessionInfo{QStringLiteral("s.mirelto"), QDateTime::currentDateTime()});
    EXPECT_EQ(detail(Page::tool(Tool::logs)).kind, K::tool);
}

TEST_F(Router, PluginPagesTakeTheVisiblePluginsTitleAndIcon)
{
    const QUuid conn = test::registerApp(store, R"({"app":"A","platform":"ios","device":"X"})");
    Q_UNUSED(conn);
    // Plugins are listed per device, so they are stored under the id of the device that has just
    // registered.
    AppStoreTestAccess::plugins(store)[test::lastDevice(store)] = {
        PluginInfo{QStringLiteral("flags"), QStringLiteral("Feature flags"), QString(), {}, {}},
        PluginInfo{QStringLiteral("mmkv"), QStringLiteral("MMKV"), QStringLiteral("externaldrive"), {}, {}}};
    EXPECT_EQ(PageRouter::title(Page::plugin(QStringLiteral("flags")), store), QStringLiteral("Feature flags"));
    // The flags plugin has an empty icon name, so the puzzle piece stands in; mmkv keeps its own
    // icon.
    EXPECT_EQ(PageRouter::icon(Page::plugin(QStringLiteral("flags")), store), QStringLiteral("puzzlepiece.extension"));
    EXPECT_EQ(PageRouter::icon(Page::plugin(QStringLiteral("mmkv")), store), QStringLiteral("externaldrive"));
    // An id that no device lists is shown as its own title, and its page stays a plugin page.
    EXPECT_EQ(PageRouter::title(Page::plugin(QStringLiteral("gone")), store), QStringLiteral("gone"));
    EXPECT_EQ(PageRouter::detailFor(Page::plugin(QStringLiteral("gone")), store).kind, PageDetail::Kind::plugin);
}

TEST_F(Router, DetailChangesOnceWhenAnAppOfTheModeArrives)
{
    make();
    router->shown();
    ASSERT_EQ(router->detail().kind, PageDetail::Kind::connectHelp);
    // Attached after shown(), so signals from the first display are not counted.
    QSignalSpy changed(router.get(), &PageRouter::detailChanged);
    test::registerApp(store, R"({"app":"A","platform":"ios","device":"X"})");
    test::registerApp(store, R"({"app":"B","platform":"android","device":"Y"})");
    EXPECT_EQ(changed.count(), 0) << "applied on the next turn, not per message";
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    // Leaves time for a second signal to arrive; without it the count of one could be read too
    // early.
    QTest::qWait(20);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(router->detail().kind, PageDetail::Kind::tool);
}
