// The backend section in the main window: its stored page, the pages routed
// over the section's long-lived models, and the realtime row's badge, against
// a Python websockets peer and graphql-js on loopback.

#include "app/PageRouter.h"
#include "app/SidebarModel.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/SidebarView.h"
#include "api/views/ApiClientView.h"
#include "app/views/ToolPage.h"
#include "backend/Backend.h"
#include "graphql/GraphQLClient.h"
#include "graphql/GraphQLPeers.h"
#include "realtime/RealtimeClient.h"
#include "realtime/RealtimePeer.h"
#include "backend/views/BackendToolView.h"
#include "graphql/views/GraphQLView.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "ui/views/StyledButton.h"
#include "utilities/views/UtilitiesView.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The window reads its mode and page from the standard defaults, which are shared by the process.
// They are therefore set before each test and removed after it, so that one test's page does not
// become the next one's start page.
struct BackendSection : ::testing::Test {
    void SetUp() override
    {
        // The tests compare English texts, such as Cancel on the send button.
        L10n::setLanguageForTesting(QStringLiteral("en"));
        Defaults::standard().setString(QStringLiteral("app.mode"), QStringLiteral("backend"));
        Defaults::standard().remove(QStringLiteral("app.page.backend"));
    }
    void TearDown() override
    {
        Defaults::standard().remove(QStringLiteral("app.mode"));
        Defaults::standard().remove(QStringLiteral("app.page.backend"));
    }
};

// Null when the key is not listed. The result points into the model's items, so it is looked up
// anew after each update.
const SidebarItem* rowOf(const SidebarModel& model, const QString& key)
{
    for (const SidebarItem& item : model.items())
        if (item.key == key)
            return &item;
    return nullptr;
}

// Null while the root shows no page, or a page whose content is not a backend view. The waits
// below rely on this, as they ask again until the wanted tool is shown.
BackendToolView* toolView(MainWindow& window)
{
    ToolPage* page = window.root()->page();
    return page ? qobject_cast<BackendToolView*>(page->content()) : nullptr;
}

} // namespace

TEST_F(BackendSection, AStoredPageIsRestoredOnlyWhenItNamesATool)
{
    struct Case {
        QString stored;
        Page shown;
    };
    // One valid name, then an empty tool name, a wrong case, and 10240 characters without the
    // backend prefix. The last three must all end on the HTTP page.
    const std::vector<Case> cases = {
        {QStringLiteral("backend:graphql"), Page::backend(BackendTool::graphql)},
        {QStringLiteral("backend:"), Page::backend(BackendTool::http)},
        {QStringLiteral("backend:GraphQL"), Page::backend(BackendTool::http)},
        {QString(10 * 1024, u'x'), Page::backend(BackendTool::http)},
    };
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    for (const Case& c : cases) {
        // Cuts the long value, so a failure message stays readable.
        SCOPED_TRACE(c.stored.left(40).toStdString());
        // Written before the window exists, because its router restores the page while it is being
        // built. Each case gets a new window over the same store.
        Defaults::standard().setString(QStringLiteral("app.page.backend"), c.stored);
        MainWindow window(store);
        window.show();
        EXPECT_EQ(window.router().page(), c.shown);
        BackendToolView* view = toolView(window);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->tool(), *c.shown.backendValue());
        EXPECT_TRUE(view->page()) << "both the HTTP and the GraphQL page are built";
    }
}

// The language is fixed once per process, and ctest runs each test in one.
TEST(BackendSectionRussian, FiveRowsInOrderWithTwoTitlesTranslated)
{
    // This is a plain TEST because the fixture's SetUp would choose English before the body runs.
    L10n::setLanguageForTesting(QStringLiteral("ru"));
    ASSERT_EQ(L10n::lang(), u"ru") << "another test of this process fixed the language first";
    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    SidebarModel model(store);
    model.setPage(Page::backend(BackendTool::http));
    QStringList titles;
    for (const SidebarItem& item : model.items())
        titles << item.title;
    // The section header comes first, then the five tools. HTTP, GraphQL and WebSocket · SSE keep
    // their names; databases and utilities are the two translated rows.
    EXPECT_EQ(titles, QStringList({QStringLiteral("Инструменты бэкенда"), QStringLiteral("HTTP"), QStringLiteral("GraphQL"),
                                   QStringLiteral("WebSocket · SSE"), QStringLiteral("Базы данных"),
                                   QStringLiteral("Утилиты")}));
}

TEST_F(BackendSection, ModelsOutliveTheirPagesAndTheBadgeShowsAnOpenConnection)
{
    // Both servers are declared before the window, so they are still running when the window is
    // destroyed.
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    GraphQLServer graphql;
    ASSERT_TRUE(graphql.start()) << graphql.error().toStdString();

    std::unique_ptr<AppStore> owned = composeStore(freePort());
    AppStore& store = *owned;
    Defaults::standard().setString(QStringLiteral("app.page.backend"), QStringLiteral("backend:realtime"));
    MainWindow window(store);
    window.resize(1100, 700);
    window.show();
    SidebarModel& model = *window.root()->sidebar()->model();
    // Finds the row on each call, since a refresh may replace the items. It assumes that the
    // realtime row is listed, which holds while a backend page is shown.
    const auto badge = [&] { return rowOf(model, QStringLiteral("backend:realtime"))->badge; };
    EXPECT_FALSE(badge());

    // The clients belong to the shared backend and not to a page, which is what lets them outlive
    // page changes.
    RealtimeClient& realtime = Backend::shared().realtime();
    realtime.setProto(RealtimeProtocol::ws);
    realtime.setUrl(peer.ws(QStringLiteral("/echo")));
    realtime.setUserClosed(false);
    realtime.open();
    // Lets pending events run once, then refreshes by hand, so a missing badge means still
    // connecting and not a stale row.
    QTest::qWait(0);
    model.refresh();
    EXPECT_FALSE(badge()) << "no badge while connecting";
    // The dot appears once the peer has accepted the connection, which needs the event loop to
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return badge() == QStringLiteral("\u25CF"); }, 20000));
    for (const char* other : {"backend:http", "backend:graphql", "backend:database", "backend:utilities"})
        EXPECT_FALSE(rowOf(model, QString::fromLatin1(other))->badge) << other;
    screenshot(*window.root()->sidebar(), "backend-sidebar-connected");

    // Messages do not touch the sidebar; only the state does.
    const int refreshes = model.refreshes();
    for (int i = 0; i < 20; ++i)
        realtime.send(QStringLiteral("m") + QString::number(i));
    // The peer echoes what it gets, so an incoming m19 at the end means that the last of the 20
    // messages has come back. The log is flushed in each try because new entries may still be
    // waiting to be added.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        realtime.flushLog();
        return realtime.messages().back().text == u"m19" && realtime.messages().back().direction == RealtimeDirection::incoming;
    }, 20000));
    EXPECT_EQ(model.refreshes(), refreshes);

    // A stalled GraphQL request and an open connection survive page changes.
    GraphQLClient& gql = Backend::shared().graphql();
    window.router().setPage(Page::backend(BackendTool::graphql));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolView(window) && toolView(window)->tool() == BackendTool::graphql; }, 5000));
    // This address never finishes its answer, which keeps the request in flight for the rest of
    // the test.
    gql.setEndpoint(graphql.url(QStringLiteral("/stall")));
    gql.setQuery(QStringLiteral("{ hello }"));
    auto* page = qobject_cast<GraphQLView*>(toolView(window)->page());
    ASSERT_TRUE(page);
    page->sendButton()->click();
    // The send button reads Cancel while a request is running, so its text tells the state.
    EXPECT_EQ(page->sendButton()->text(), QStringLiteral("Cancel"));

    // Counted before leaving, as the base for the message sent from the utilities page.
    const qsizetype before = realtime.messages().size();
    window.router().setPage(Page::backend(BackendTool::http));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolView(window) && toolView(window)->tool() == BackendTool::http; }, 5000));
    EXPECT_TRUE(qobject_cast<ApiClientView*>(toolView(window)->page())) << "the HTTP page is the API client";
    window.router().setPage(Page::backend(BackendTool::utilities));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolView(window) && toolView(window)->tool() == BackendTool::utilities; }, 5000));
    EXPECT_TRUE(qobject_cast<UtilitiesView*>(toolView(window)->page()));
    realtime.send(QStringLiteral("while away"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        realtime.flushLog();
        // One send adds two entries, the outgoing message and its echo.
        return realtime.messages().size() == before + 2;
    }, 20000)) << "the log grows while another page is shown";
    // Two page changes later the request is still running, although its page is no longer shown.
    EXPECT_TRUE(gql.sending());

    window.router().setPage(Page::backend(BackendTool::graphql));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolView(window) && toolView(window)->tool() == BackendTool::graphql; }, 5000));
    // Fetched again instead of using the earlier pointer, since the view may have been rebuilt.
    // The button must take its text from the client's running request.
    page = qobject_cast<GraphQLView*>(toolView(window)->page());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->sendButton()->text(), QStringLiteral("Cancel"));
    // Ends the stalled request and then the connection, as both live in shared clients that would
    // otherwise stay busy after the test.
    gql.cancel();

    realtime.disconnect();
    // The badge follows the state by itself here, with no refresh call from the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !badge(); }, 5000));
    screenshot(*window.root()->sidebar(), "backend-sidebar-offline");
}
