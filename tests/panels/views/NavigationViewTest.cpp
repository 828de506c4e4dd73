/*
 * Tests the navigation page from both ends: what its buttons and fields send to an app, and what
 * it shows of the snapshots and events an app reports. Two connected apps, "A" and "B", let the
 * tests check that requests go to the selected one. A test calls open() to build the view, feeds
 * it with snapshot() or deliver(), works it through go() and clickRoute(), and reads the outgoing
 * messages with next().
 */
#include "panels/NavigationModel.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/NavigationInspectorView.h"
#include "panels/views/NavigationRows.h"

#include "support/StoreLink.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QListView>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Five routes, four levels deep along root, deep, d2, d3. The params cover the cases the tests
// need: an object with its keys out of order on home, a bare string on d3, and none on root, deep
// and d2.
const char* kRoutes = R"({"t":"nav","path":["Root","Home"],"routes":[
    {"key":"root","name":"Root","navigator":"stack","children":[
        {"key":"home","name":"Home","focused":true,"navigator":"tab","params":{"b":2,"a":1}},
        {"key":"deep","name":"Deep","navigator":"tab","children":[
            {"key":"d2","name":"D2","children":[{"key":"d3","name":"D3","params":"s"}]}]}]}]})";

struct NavigationPage : test::TwoDevices {
    std::unique_ptr<NavigationInspectorView> view;

    void TearDown() override
    {
        // The view refers to the store, so it goes before the base takes its things down.
        view.reset();
        TwoDevices::TearDown();
    }
    // Not part of SetUp, because a test may have to change the selection before the page exists,
    // as the history test does.
    void open()
    {
        view = std::make_unique<NavigationInspectorView>(*store);
        view->resize(1000, 640);
        view->show();
    }
    // Delivers a snapshot and waits until the store holds an equal one for that app. The expected
    // value is parsed from the same text, so a snapshot left from before does not end the wait
    // unless it is equal.
    void snapshot(const QString& link, const char* json)
    {
        const QUuid device = this->device(link);
        const NavSnapshot want = NavSnapshot::from(msg(json));
        deliver(link, msg(json), [&] {
            const auto it = store->navs().find(device);
            return it != store->navs().end() && it->second == want;
        });
    }
    void go(const QString& target, const QString& params)
    {
        view->targetField()->setText(target);
        view->paramsField()->setText(params);
        view->goButton()->click();
    }
    // Clicks the middle of the route's row in the viewport, so the selection takes the path of a
    // user's click and not a call on the model.
    void clickRoute(const QString& id)
    {
        const std::optional<int> row = view->model()->routes()->rowOfId(id);
        ASSERT_TRUE(row);
        QListView* list = view->routeList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(view->model()->routes()->index(*row)).center());
    }
};

JSONValue navigate(const QString& name, const JSONValue& params)
{
    return JSONValue::object({{"t", "nav.navigate"}, {"name", name}, {"params", params}});
}

} // namespace

TEST_F(NavigationPage, RefreshesOnShowOnEveryFocusChangeAndOnTheButton)
{
    open();
    EXPECT_EQ(next("A", "nav.refresh"), msg(R"({"t":"nav.refresh"})"));
    // Changing the selected app asks the new one at once, without a press of the button.
    store->setSelectedDevice(b);
    EXPECT_EQ(next("B", "nav.refresh"), msg(R"({"t":"nav.refresh"})"));
    view->refreshButton()->click();
    next("B", "nav.refresh");
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyHint(), u"Call mirelto.trackNavigation(navigationRef) in the app.");

    snapshot("B", R"({"t":"nav","routes":[]})");
    // An empty list of routes is still an answer: the page stays empty, but the hint about setting
    // up tracking goes.
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyHint(), QString());
    snapshot("B", R"({"t":"nav","routes":[],"error":"no container"})");
    // An error is enough to leave the empty state even without routes; the path then shows a dash,
    // and Back still works.
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_EQ(view->pathLabel()->text(), u"—");
    EXPECT_EQ(view->model()->routes()->rowCount(), 0);
    view->backButton()->click();
    EXPECT_EQ(next("B", "nav.back"), msg(R"({"t":"nav.back"})"));
}

TEST_F(NavigationPage, GoSendsTrimmedNamesAndParsedParamsAndRefusesWhatIsNotJSON)
{
    open();
    snapshot("A", kRoutes);
    EXPECT_EQ(view->pathLabel()->text(), u"Root › Home");
    EXPECT_FALSE(view->goButton()->isEnabled());
    view->targetField()->setText(" \t ");
    EXPECT_FALSE(view->goButton()->isEnabled());

    // The name is trimmed, and params of nothing but white space go out as null.
    go(" Home ", "  \n");
    EXPECT_EQ(next("A", "nav.navigate"), navigate("Home", JSONValue()));
    // Any JSON value will do, not just an object.
    go("Home", "42");
    EXPECT_EQ(next("A", "nav.navigate"), navigate("Home", 42));
    // The key has no quotes, so parsing fails: nothing is sent and the text stays in the field to
    // be corrected.
    go("Home", "{a:1}");
    EXPECT_EQ(view->errorLabel()->text(), u"Params are not valid JSON");
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_EQ(view->paramsField()->text(), u"{a:1}");
    // Return does nothing; the message stays until a Go goes out.
    QTest::keyClick(view->paramsField(), Qt::Key_Return);
    clickRoute("home");
    // Use copies the selected route into both fields. The params come out with sorted keys,
    // {"b":2,"a":1} as {"a":1,"b":2}, and the old error stays because nothing has been sent yet.
    view->useButton()->click();
    EXPECT_EQ(view->targetField()->text(), u"Home");
    EXPECT_EQ(view->paramsField()->text(), u"{\"a\":1,\"b\":2}");
    EXPECT_TRUE(view->errorLabel()->isVisible());
    view->goButton()->click();
    EXPECT_EQ(next("A", "nav.navigate"), navigate("Home", msg(R"({"a":1,"b":2})")));
    EXPECT_FALSE(view->errorLabel()->isVisible());
    // Only those three went out: the refused one sent nothing.
    int sent = 0;
    // Adds one for each matching message, since true counts as 1.
    for (const auto& e : peer->received("A"))
        sent += e.msg.value(u"t").toString() == u"nav.navigate";
    EXPECT_EQ(sent, 3);

    // A string parameter keeps its quotes; null params empty the field.
    clickRoute("d3");
    view->useButton()->click();
    EXPECT_EQ(view->paramsField()->text(), u"\"s\"");
    clickRoute("deep");
    view->useButton()->click();
    EXPECT_EQ(view->paramsField()->text(), QString());

    peer->close("A");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->backButton()->isEnabled(); }, 10000));
    EXPECT_FALSE(view->goButton()->isEnabled());
}

TEST_F(NavigationPage, TheTreeIsFlatRowsAndTheSelectionComesBackWithItsRoute)
{
    open();
    snapshot("A", kRoutes);
    NavRoutesModel* routes = view->model()->routes();
    ASSERT_EQ(routes->rowCount(), 5);
    // Depth counts from 0 at the root: deep is 1, d2 is 2 and d3 is 3.
    EXPECT_EQ(routes->depth(*routes->rowOfId("d3")), 3);
    EXPECT_EQ(RouteRowDelegate::inset(3), 60);
    EXPECT_EQ(RouteRowDelegate::plateOpacity(true), 0.12);
    EXPECT_EQ(RouteRowDelegate::plateOpacity(false), 0.14);
    // The root's pill says "tab", which is the navigator of its children, and not its own "stack".
    // A route without children, such as d3, has none.
    EXPECT_EQ(routes->index(0).data(NavRoutesModel::PillRole).toString(), u"tab");
    EXPECT_EQ(routes->index(*routes->rowOfId("d3")).data(NavRoutesModel::PillRole).toString(), QString());

    EXPECT_FALSE(view->showsDetail());
    clickRoute("home");
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detailName()->text(), u"Home");
    EXPECT_EQ(view->detailInfo()->text(), u"home · tab");
    EXPECT_FALSE(view->showsNoParams());
    EXPECT_EQ(view->paramsTree()->value(), msg(R"({"a":1,"b":2})"));
    clickRoute("root");
    EXPECT_TRUE(view->showsNoParams());
    clickRoute("home");

    // The selected "home" is missing here, so the detail closes. The selection is kept by id all
    // the same, and the next snapshot with that route opens it again without a click.
    snapshot("A", R"({"t":"nav","path":[],"routes":[{"key":"login","name":"Login"}]})");
    EXPECT_FALSE(view->showsDetail());
    snapshot("A", kRoutes);
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detailName()->text(), u"Home");
}

TEST_F(NavigationPage, HistoryShowsTheEventsInViewNewestFirst)
{
    // With no app selected the history takes in the events of both; selecting A below leaves its
    // one event.
    store->setSelectedDevice(std::nullopt);
    open();
    deliver("A", msg(R"({"t":"nav.event","from":"","to":"Home"})"), [&] { return store->navEvents().size() == 1; });
    deliver("B", msg(R"({"t":"nav.event","from":"Home","to":"Cart"})"), [&] { return store->navEvents().size() == 2; });
    NavHistoryModel* history = view->model()->history();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->rowCount() == 2; }, 5000));
    // Cart was delivered last and stands at row 0. The older event came from an empty name, which
    // is shown as a dash.
    EXPECT_EQ(history->entry(0).to, u"Cart");
    EXPECT_EQ(NavHistoryDelegate::fromText(history->entry(1).from), u"—");
    store->setSelectedDevice(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->rowCount() == 1; }, 5000));
    EXPECT_EQ(history->entry(0).to, u"Home");
}
