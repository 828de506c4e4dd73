/*
 * Drives a whole main window to check how a reveal request leads to the network page. The store
 * holds the requested id until the event loop runs; then the router changes page, the network view
 * selects the id and the request is cleared. The test begins on the logs page so that the change
 * is visible, then repeats the reveal with the network page already open.
 */
#include "NetworkViewSupport.h"

#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "ui/views/ToolHeader.h"
#include "guide/views/GuideButton.h"
#include "guide/views/ToolGuideFrame.h"
#include "network/views/NetworkView.h"

#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

struct NetworkRoute : StoreViewTest {
    void SetUp() override
    {
        StoreViewTest::SetUp();
        // The chosen mode and the page remembered for each mode live in the standard settings,
        // outside the fixture's in-memory ones. They are removed so that stored values do not
        // decide where the window starts.
        Defaults::standard().remove(QStringLiteral("app.mode"));
        for (const char* m : {"frontend", "backend", "web"})
            Defaults::standard().remove(QStringLiteral("app.page.") + QString::fromUtf8(m));
    }
};

TEST_F(NetworkRoute, TheWindowShowsThePageWithItsOwnHeaderAndARevealOpensIt)
{
    MainWindow window(store);
    const QUuid phone = connect(R"({"t":"hello","app":"Shop","platform":"ios","device":"iPhone"})");
    feed(phone, R"({"t":"net.start","id":"1","method":"GET","url":"https://a.test/x","ts":1700000000000})");
    window.router().setPage(Page::tool(Tool::logs));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.root()->detail()->findChild<NetworkView*>(), nullptr);
    auto* logsGuide = window.root()->detail()->findChild<ToolGuideFrame*>();
    ASSERT_NE(logsGuide, nullptr);
    EXPECT_EQ(logsGuide->tool(), Tool::logs);

    // The id joins the device and the app's own request id, so the same "1" from another device
    // would be a different request.
    const QString id = NetEntry::makeId(deviceOf(phone), QStringLiteral("1"));
    store.setRevealRequest(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.router().page(), Page::tool(Tool::network));
    auto* view = window.root()->detail()->findChild<NetworkView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window.root()->page(), nullptr) << "no page frame around the network page";
    EXPECT_EQ(view->header()->title(), QStringLiteral("Network"));
    EXPECT_NE(view->header()->globalActions(), nullptr);
    // No banner and no tips here, but the guide is one click away.
    EXPECT_EQ(window.root()->detail()->findChild<ToolGuideFrame*>(), nullptr);
    EXPECT_NE(view->header()->findChild<GuideButton*>(), nullptr);
    EXPECT_EQ(view->selection(), id);
    EXPECT_FALSE(store.revealRequest());

    // Already on the page: a second reveal selects there.
    feed(phone, R"({"t":"net.start","id":"2","method":"GET","url":"https://a.test/y","ts":1700000000001})");
    // With the inspector hidden first, the check at the end proves that the reveal itself shows it
    // again.
    view->setInspectorShown(false);
    const QString second = NetEntry::makeId(deviceOf(phone), QStringLiteral("2"));
    store.setRevealRequest(second);
    QCoreApplication::processEvents();
    // The same pointer means the page was kept and not rebuilt for the second reveal.
    EXPECT_EQ(window.root()->detail()->findChild<NetworkView*>(), view);
    EXPECT_EQ(view->selection(), second);
    EXPECT_TRUE(view->inspectorShown());
}

} // namespace
