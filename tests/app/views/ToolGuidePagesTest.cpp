// The guidance around the main window's pages: the API client's tips from
// the shared guide center, banners on tool pages, the header's guide button.

#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "app/views/RootView.h"
#include "app/views/ToolHeader.h"
#include "app/views/ToolPage.h"
#include "guide/GuideCenter.h"
#include "guide/views/GuideButton.h"
#include "guide/views/HintBubble.h"
#include "guide/views/IdleHintsModifier.h"
#include "guide/views/ToolGuideFrame.h"
#include "guide/views/ToolIntroBanner.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "updater/Telemetry.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QTest>

using namespace mirelto;

namespace {

// One guide center serves the whole run here: the page switch from the API client to the tests
// tool must hand it over completely, so the same shared object is checked before and after the
// switch.
TEST(ToolGuidePages, IdleOnTheApiClientShowsItsTipsAndEveryToolPageItsBanner)
{
    L10n::setLanguageForTesting(QStringLiteral("en"));
    GuideCenter& guide = GuideCenter::shared();
    qint64 nowMs = 1'000'000;
    // The lambda reads nowMs by reference, so adding to the variable is enough to move the guide's
    // time; no real waiting is involved.
    guide.setClock([&] { return nowMs; });
    // Answers for the application's state, so the tips don't depend on which window the desktop
    // has active.
    guide.setApplicationActive([] { return true; });

    AppStore store(test::freePort());
    MainWindow window(store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.router().setPage(Page::backend(BackendTool::http));
    QCoreApplication::processEvents();
    auto* frame = window.root()->detail()->findChild<ToolGuideFrame*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->tool(), Tool::api);
    EXPECT_TRUE(frame->banner()->isVisible());
    ASSERT_TRUE(guide.context(QStringLiteral("tool.api")));
    EXPECT_EQ(guide.currentTool(), Tool::api);

    // 17 steps of 1500 ms make 25,500 ms without input, taking the clock from 1,000,000 to
    // 1,025,500; each tick lets the guide look at the new time.
    for (int i = 0; i < 17; ++i) {
        nowMs += 1500;
        guide.tick();
    }
    HintBubble* bubble = frame->hints()->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->hint().id, u"api.import");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bubble->isVisible(); }, 5000)) << "the entrance ends";
    // QRect::bottom() is one less than the real edge, hence the + 1, and the geometry includes the
    // margin kept for the shadow. In a frame 600 high the visible edge has to lie at 586.
    EXPECT_EQ(bubble->geometry().bottom() + 1 - HintBubble::shadowMargin, frame->height() - 14) << "at the bottom";
    test::screenshot(window, "api-page-with-tip");
    QTest::mouseClick(bubble->anotherButton(), Qt::LeftButton);
    EXPECT_EQ(bubble->hint().id, u"api.vars");
    // The telemetry queue is shared, so other events are filtered out. The exact list also proves
    // that each tip was recorded once and in the order shown.
    QStringList tracked;
    for (const Telemetry::Event& e : Telemetry::shared().queue()) {
        if (e.name == u"guide.hint")
            tracked << e.props.value(u"id").toString();
    }
    EXPECT_EQ(tracked, QStringList({"api.import", "api.vars"}));

    // The header's guide button shows this tool's guide; a page change
    // closes it and takes the API page's tip away.
    auto* button = window.root()->page()->header()->findChild<GuideButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->popover());
    test::screenshot(*button->popover(), "api-guide-popover");
    window.router().setPage(Page::tool(Tool::tests));
    QCoreApplication::processEvents();
    EXPECT_FALSE(guide.guideOpen());
    EXPECT_FALSE(guide.hint());
    EXPECT_FALSE(guide.context(QStringLiteral("tool.api")));

    // The page change brings a different frame, so it is looked up again instead of using the
    // earlier pointer.
    auto* tests = window.root()->detail()->findChild<ToolGuideFrame*>();
    ASSERT_NE(tests, nullptr);
    EXPECT_EQ(tests->tool(), Tool::tests);
    EXPECT_TRUE(guide.context(QStringLiteral("tool.tests")));
    QTest::mouseClick(tests->banner()->howButton(), Qt::LeftButton);
    EXPECT_TRUE(guide.guideOpen());
    EXPECT_EQ(guide.currentTool(), Tool::tests);
    EXPECT_TRUE(guide.seenIntros().contains(QStringLiteral("tests")));
    // The guide center outlives this test, and an open guide would carry over into the next one.
    guide.setGuideOpen(false);
}

} // namespace
