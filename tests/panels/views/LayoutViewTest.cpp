/*
 * Tests a layout panel that shows a component tree and a wireframe of the app's screen and tells
 * the app which node to highlight. Snapshots come in through the store; hovering, selecting and
 * leaving go back out as "layout.highlight" frames, sent at most once per turn of the event loop.
 * For this reason the tests let the loop run between steps whose frames they want to see
 * separately. The order of snapshot and open() matters too: a view opened without a snapshot asks
 * the app for one.
 */
#include "app/Composition.h"
#include "panels/LayoutPage.h"
#include "panels/views/LayoutView.h"
#include "panels/views/NodeDetail.h"
#include "panels/views/Wireframe.h"
#include "panels/WireframeGeometry.h"

#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/views/EmptyState.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Root > App(c) > [Screen(h) 0,0,390,844 > [Card(c) > [Button(h) 20,100,200,44 "Press"], deep chain], Title(h)]
const char* kTree = R"({"t":"layout","ts":1700000000000,"nodes":42,"screen":{"width":390,"height":844},
  "root":{"id":"root","name":"Root","host":true,"frame":[0,0,390,844],"children":[
    {"id":"app","name":"App","children":[
      {"id":"screen","name":"RCTView","host":true,"frame":[0,0,390,844],"children":[
        {"id":"card","name":"Card","props":{"testID":"card"},"style":{"padding":8},"children":[
          {"id":"button","name":"RCTText","host":true,"text":"Press","frame":[20,100,200,44]}]},
        {"id":"l1","name":"L1","children":[{"id":"l2","name":"L2","children":[{"id":"l3","name":"L3","children":[
          {"id":"l4","name":"L4","children":[{"id":"l5","name":"L5","children":[{"id":"l6","name":"L6","children":[
            {"id":"deep","name":"DeepView","host":true,"frame":[10.5,600,100,44],"children":[{"id":"x","name":"X"}]}]}]}]}]}]}]}]},
      {"id":"title","name":"Title","host":true,"frame":[0,50,390,30]}]}]}})";

struct LayoutPageTest : test::TwoDevices {
    std::unique_ptr<LayoutView> view;

    void TearDown() override
    {
        view.reset();
        TwoDevices::TearDown();
    }
    // Not part of the set-up, so a test can deliver a snapshot before the view exists.
    void open()
    {
        view = std::make_unique<LayoutView>(*store);
        view->resize(1200, 720);
        view->show();
    }
    void snapshot(const QString& link, const char* json)
    {
        const QUuid device = this->device(link);
        // The condition is met by any stored layout, so it marks the arrival of a device's first
        // snapshot only.
        deliver(link, msg(json), [&] { return store->layouts().count(device) > 0; });
        // Lets queued updates reach the view before the test goes on.
        QTest::qWait(0);
    }
    // Counts from the start of the link, including frames already read with next(). Call sync()
    // first when a frame might still be on its way.
    int count(const QString& link, const QString& kind)
    {
        int n = 0;
        for (const auto& event : peer->received(link))
            n += event.msg.value(u"t").toString() == kind;
        return n;
    }
    // A null id asks the app to remove its highlight.
    static JSONValue highlight(const char* id)
    {
        return JSONValue::object({{"t", "layout.highlight"}, {"id", id ? JSONValue(id) : JSONValue()}});
    }
    QPoint rowCentre(const QString& id)
    {
        const auto row = view->page()->tree()->rowOfId(id);
        EXPECT_TRUE(row) << id.toStdString();
        // A missing row is reported as a failure above, and row 0 is then used so that the test
        // does not crash on an empty value.
        return view->treeList()->visualRect(view->page()->tree()->index(row.value_or(0))).center();
    }
    void hoverRow(const QString& id)
    {
        QTest::mouseMove(view->treeList()->viewport(), rowCentre(id));
        // Ends the turn, so two hovers in a row send two frames instead of only the last.
        QTest::qWait(0);
    }
};

} // namespace

TEST_F(LayoutPageTest, AConnectedAppWithoutSnapshotIsAskedOnceAndRefreshAsksAgain)
{
    open();
    EXPECT_EQ(next("A", "layout.refresh"), msg(R"({"t":"layout.refresh"})"));
    ASSERT_TRUE(view->emptyState());
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), u"Reading the component tree…");
    sync("A");
    // The sync gives a second request time to arrive before the count is taken.
    EXPECT_EQ(count("A", "layout.refresh"), 1);
    view->refreshButton()->click();
    next("A", "layout.refresh");

    // A snapshot may carry an error in place of a tree; its text becomes the hint, and the node
    // count is still shown.
    snapshot("A", R"({"t":"layout","nodes":3,"error":"no renderer"})");
    EXPECT_EQ(view->emptyState()->titleLabel()->text(), u"No component tree");
    EXPECT_EQ(view->emptyState()->hintLabel()->text(), u"no renderer");
    EXPECT_EQ(view->countLabel()->text(), u"3 views");
}

TEST_F(LayoutPageTest, HoverHighlightsRowsInTurnAndLeavingFallsBackToTheSelection)
{
    snapshot("A", kTree);
    open();
    ASSERT_FALSE(view->emptyState());
    EXPECT_EQ(view->countLabel()->text(), u"42 views");
    hoverRow("screen");
    hoverRow("title");
    EXPECT_EQ(next("A", "layout.highlight"), highlight("screen"));
    EXPECT_EQ(next("A", "layout.highlight"), highlight("title"));

    // The blank part below the last row keeps the last row hovered.
    QTest::mouseMove(view->treeList()->viewport(), QPoint(40, view->treeList()->viewport()->height() - 4));
    QTest::qWait(0);
    EXPECT_EQ(view->page()->hover(), u"title");

    QTest::mouseClick(view->treeList()->viewport(), Qt::LeftButton, {}, rowCentre("card"));
    // The leave event is sent by hand to the list. The hover ends, and the selected card takes
    // over as the highlighted node.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->treeList(), &leave);
    QTest::qWait(0);
    EXPECT_EQ(view->page()->hover(), std::nullopt);
    EXPECT_EQ(next("A", "layout.highlight"), highlight("card"));
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->nameLabel()->text(), u"Card");
    EXPECT_EQ(view->detail()->kindLabel()->text(), u"React component");
    // The card is a component without a frame of its own, but it has a style.
    EXPECT_FALSE(view->detail()->showsFrame());
    EXPECT_TRUE(view->detail()->showsStyle());

    view->page()->setHover(QStringLiteral("screen"));
    view->page()->setHover(std::nullopt);
    view->page()->select(QStringLiteral("card"));
    sync("A");
    // The three frames are screen, title and card. The calls above pass through other states
    // within one turn but end on the card, which is already highlighted.
    EXPECT_EQ(count("A", "layout.highlight"), 3) << "a turn that ends where it began sends nothing";

    view->page()->select(QStringLiteral("deep"));
    QTest::qWait(0);
    test::screenshot(*view, "layout-panes");
    view.reset();
    // Skips the frame for "deep", so the next one read is the removal sent when the view is
    // destroyed.
    next("A", "layout.highlight");
    EXPECT_EQ(next("A", "layout.highlight"), highlight(nullptr)) << "leaving the tool";
}

TEST_F(LayoutPageTest, LeavingWithNothingHighlightedStillClearsAndFocusMovesTheRefresh)
{
    open();
    next("A", "layout.refresh");
    // Device A had nothing highlighted but still gets a removal, while B has no snapshot and is
    // asked for one.
    store->setSelectedDevice(b);
    EXPECT_EQ(next("A", "layout.highlight"), highlight(nullptr)) << "the device losing the focus";
    EXPECT_EQ(next("B", "layout.refresh"), msg(R"({"t":"layout.refresh"})"));
    // Hiding the view already counts as leaving, so destroying it afterwards must not send a
    // second removal.
    view->hide();
    EXPECT_EQ(next("B", "layout.highlight"), highlight(nullptr));
    view.reset();
    sync("B");
    EXPECT_EQ(count("B", "layout.highlight"), 1) << "one removal per leave";
}

TEST_F(LayoutPageTest, AClickOnTheWireframeOpensTheAncestorsOnly)
{
    snapshot("A", kTree);
    open();
    LayoutPage* page = view->page();
    EXPECT_FALSE(page->tree()->rowOfId("deep")) << "below the initially open levels";
    // With the root at depth 0, "l4" is at depth 6 and starts open, while "l5" at depth 7 starts
    // closed. That hides "deep", at depth 9.
    EXPECT_TRUE(page->open().contains("l4"));
    EXPECT_FALSE(page->open().contains("l5"));

    Wireframe* frame = view->wireframe();
    // Uses the same snapshot and widget size as the wireframe, so the box computed here should lie
    // where the node is drawn.
    const auto g = WireframeGeometry::make(*page->snapshot(), frame->size());
    const QPoint at = g.box({10.5, 600, 100, 44})->center().toPoint();
    QTest::mouseMove(frame, at);
    QTest::mouseClick(frame, Qt::LeftButton, {}, at);
    QTest::qWait(0);
    EXPECT_EQ(page->selected(), u"deep");
    ASSERT_TRUE(page->tree()->rowOfId("deep"));
    EXPECT_FALSE(page->open().contains("deep")) << "the node itself stays closed";
    EXPECT_EQ(view->detail()->frameLabel()->text(), u"x 10.5 · y 600 · 100 × 44");
    EXPECT_EQ(next("A", "layout.highlight"), highlight("deep"));

    // Search lists matches flat and keeps the open set.
    const QSet<QString> before = page->open();
    page->setQuery(QStringLiteral("VIEW"));
    // The search ignores case and finds RCTView and DeepView, the latter though its name has the
    // term only at the end.
    EXPECT_EQ(page->tree()->rowCount(), 2);
    page->setQuery(QString());
    EXPECT_EQ(page->open(), before);
    view->hostsOnlyBox()->setChecked(true);
    // With hosts only, the root gets no row and the component App is skipped, so the screen moves
    // up to depth 0.
    EXPECT_EQ(page->tree()->row(0).node->id, u"screen");
    EXPECT_EQ(page->tree()->row(0).depth, 0);
}

TEST(LayoutPageAlone, WithoutAnyDeviceNoAppIsConnected)
{
    // There is no fixture here to choose a language, and the titles are compared in English.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    // The store is declared before the view, so the view is destroyed first and never outlives it.
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    LayoutView view(store);
    view.show();
    ASSERT_TRUE(view.emptyState());
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), u"No app connected");
    EXPECT_FALSE(view.countLabel()->isVisible());
}
