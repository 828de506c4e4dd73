/*
 * Checks the query page against whole snapshots sent by one app: the states and pills derived from
 * them, the detail of the selected query, and the actions that go back out. `snapshot` returns
 * control once the store holds exactly what was sent, so the checks after it see that list.
 * Outgoing messages are read by kind and index, counted from the start of the test, which makes
 * the order of clicks matter. Filter and selection carry over between the steps of a test.
 */
#include "panels/QueryModel.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/QueryRowDelegate.h"
#include "panels/views/QueryView.h"

#include "PanelViewSupport.h"
#include "support/StoreLink.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/FilterBar.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>

using namespace mirelto;
using mirelto::test::msg;

namespace {

// Entries whose fields pull in different directions. The first has status `error` but is fetching,
// and counts as fetching; `loading` and idle is pending; `old` is stale without observers and is
// inactive; `feed` is fresh despite its error text. The last repeats the hash of the first and has
// no key.
const char* kQueries = R"({"t":"query.list","total":4,"queries":[
    {"hash":"[\"todos\"]","key":["todos"],"status":"error","fetchStatus":"fetching","observers":1,"updatedAt":0,"data":"bare text"},
    {"hash":"[\"user\",1]","key":["user",1],"status":"loading","fetchStatus":"idle","observers":1,"data":{"b":1,"a":{"c":"/"}}},
    {"hash":"[\"old\"]","key":["old"],"status":"success","fetchStatus":"idle","observers":0,"stale":true,"updatedAt":1700000000123.9,"data":12.5},
    {"hash":"[\"feed\"]","key":["feed"],"status":"success","fetchStatus":"idle","observers":2,"stale":false,"error":"last refetch failed"},
    {"hash":"[\"todos\"]","status":"success","fetchStatus":"idle","observers":3,"data":"second"}]})";

struct QueryPage : test::StoreLink {
    QUuid device;
    std::unique_ptr<QueryView> view;
    int actions = 0;

    void SetUp() override
    {
        StoreLink::SetUp();
        device = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios"})"));
        view = std::make_unique<QueryView>(*store);
        view->resize(1100, 640);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        StoreLink::TearDown();
    }
    void snapshot(const char* json)
    {
        // Parsed here the same way to get the value to wait for. Sending a snapshot equal to the
        // current one makes the condition true from the start, so such a wait proves nothing.
        const QuerySnapshot want = QuerySnapshot::from(msg(json));
        deliver("A", msg(json), [&] {
            const auto it = store->queries().find(device);
            return it != store->queries().end() && it->second == want;
        });
    }
    JSONValue nextAction()
    {
        // Each call moves on to the next `query.action`, so calls must follow the clicks one for
        // one. The first asks for index 0, and its failure message says 1 because the count has
        // already moved.
        const auto got = peer->waitForKind("A", "query.action", actions++);
        EXPECT_TRUE(got) << "no query.action " << actions;
        return got ? got->msg : JSONValue();
    }
};

// The expected message; `invalidateAll` concerns no single query and has an empty hash.
JSONValue action(const char* name, const QString& hash)
{
    return JSONValue::object({{"t", "query.action"}, {"action", name}, {"hash", hash}});
}

} // namespace

TEST_F(QueryPage, StatesPillsAndTheDetailFollowTheWholeSnapshot)
{
    // Nothing was clicked yet: the page asks for the queries by itself when it opens.
    EXPECT_TRUE(peer->waitForKind("A", "query.refresh"));
    EXPECT_TRUE(view->showsEmptyState());
    EXPECT_EQ(view->emptyHint(), u"Call mirelto.trackQueryClient(queryClient) in the app.");
    snapshot(R"({"t":"query.list","queries":[]})");
    EXPECT_TRUE(view->showsEmptyState());
    // An empty list from the app already shows that the client is tracked, so the hint on how to
    // track it goes.
    EXPECT_EQ(view->emptyHint(), QString());
    snapshot(R"({"t":"query.list","queries":[],"error":"no client"})");
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_TRUE(view->pillTexts().isEmpty());

    snapshot(kQueries);
    // The counts add up to 5: the entry with the repeated hash is counted too, as the second fresh
    // one.
    EXPECT_EQ(view->pillTexts(), (QStringList{"fetching 1", "fresh 2", "inactive 1", "pending 1"}));
    QueryModel* model = view->model();
    EXPECT_EQ(model->index(0).data(QueryModel::StateRole).toString(), u"fetching");
    EXPECT_EQ(QueryModel::color("fetching"), Theme::blue());
    EXPECT_EQ(model->index(2).data(QueryModel::StateRole).toString(), u"inactive");
    // A time of zero or below has no date to show and becomes a dash.
    EXPECT_EQ(QueryRowDelegate::updatedText(model->info(0).updatedAt), u"—");
    EXPECT_EQ(QueryRowDelegate::updatedText(-5), u"—");
    EXPECT_NE(QueryRowDelegate::updatedText(model->info(2).updatedAt), u"—");

    // Selecting, then filtering the row away keeps the detail; pills keep counting.
    QListView* list = view->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(1)).center());
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->hash(), u"[\"user\",1]");
    // The detail gives the status as sent, `loading`, where the pill says pending.
    EXPECT_EQ(view->detail()->statusLine()->text(), u"loading · idle · 1 observers");
    view->filterBar()->setQuery("TODOS");
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(view->pillTexts().size(), 4);
    EXPECT_TRUE(view->showsDetail());
    // `bare` occurs in the first query's data alone, so no match means that the filter does not
    // search the data.
    view->filterBar()->setQuery("bare");
    EXPECT_EQ(model->rowCount(), 0);
    view->filterBar()->setQuery("");

    view->detail()->copyData();
    EXPECT_TRUE(test::readsBackAs(QApplication::clipboard()->text(), R"({"b":1,"a":{"c":"/"}})"));
    // Reading back by value would miss the layout, so the spaces around the colon and the escaped
    // slash are checked in the raw text.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"\"c\" : \"\\/\""));
    // Repeated hashes: the first query is the one shown.
    view->select("[\"todos\"]");
    view->detail()->copyData();
    // A string is copied without quotes.
    EXPECT_EQ(QApplication::clipboard()->text(), u"bare text");
    // This query has status `error` but no error text, while `feed` below succeeded and has one:
    // the detail goes by the text, not by the status.
    EXPECT_FALSE(view->detail()->showsError());
    view->select("[\"old\"]");
    view->detail()->copyData();
    EXPECT_EQ(QApplication::clipboard()->text(), u"12.5");
    view->select("[\"feed\"]");
    EXPECT_TRUE(view->detail()->showsError());

    // After Remove the selection stays; without its query the detail asks for one.
    snapshot(R"({"t":"query.list","queries":[{"hash":"other","status":"success","fetchStatus":"idle"}]})");
    EXPECT_FALSE(view->showsDetail());
    EXPECT_EQ(view->selection(), u"[\"feed\"]");
}

TEST_F(QueryPage, EveryActionGoesOutInItsFormAndNotWhileDisconnected)
{
    snapshot(kQueries);
    view->select("[\"user\",1]");
    ASSERT_TRUE(view->showsDetail());
    view->invalidateAllButton()->click();
    EXPECT_EQ(nextAction(), action("invalidateAll", ""));
    for (const char* name : {"invalidate", "refetch", "reset", "remove"}) {
        // Buttons are looked up by the same name that goes out as `action`.
        view->detail()->button(QString::fromLatin1(name))->click();
        EXPECT_EQ(nextAction(), action(name, "[\"user\",1]"));
    }
    view->refreshButton()->click();
    // Index 1, since the page sent the first refresh itself when it opened.
    EXPECT_TRUE(peer->waitForKind("A", "query.refresh", 1));

    peer->close("A");
    // The page learns of the closed link with a delay, so the first check waits and the two after
    // it can look at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->invalidateAllButton()->isEnabled(); }, 10000));
    EXPECT_FALSE(view->detail()->actionRow()->isEnabled());
    EXPECT_TRUE(view->refreshButton()->isEnabled());
}
