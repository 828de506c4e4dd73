/*
 * Drives the state page against a real store, with test apps that send it messages and record what
 * it sends back. One group of tests follows the tree: which store is shown as stores and devices
 * come and go, and which lines stay open. Another follows the actions tab from incoming actions
 * through list, detail and filter to a draft sent to the app. The last feeds a store directly,
 * without a connection, to count how often the tree is updated. Since updates reach the view late,
 * the tests wait for a condition before they look at it.
 */
#include "app/Composition.h"
#include "panels/ActionChangesModel.h"
#include "panels/ActionsModel.h"
#include "panels/JSONTreeModel.h"
#include "panels/views/ActionDetail.h"
#include "panels/views/ActionsView.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/StateView.h"

#include "support/StoreLink.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/FilterBar.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct StatePage : test::StoreLink {
    QUuid a;
    QUuid b;
    std::unique_ptr<StateView> view;

    void SetUp() override
    {
        StoreLink::SetUp();
        // The two hellos differ in nothing but the device, so the same app is present twice and
        // each copy has its own id to select by.
        a = app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"one"})"));
        b = app("B", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"two"})"));
        view = std::make_unique<StateView>(*store);
        view->resize(1000, 560);
        view->show();
    }
    void TearDown() override
    {
        // The view was built on the store, so it has to go before the base class takes the
        // connection and store down.
        view.reset();
        StoreLink::TearDown();
    }
    // Sends a full state and hands deliver a condition for when it has arrived: the store holds
    // this very value under the name, and the view has no update waiting. Without the second half
    // a test could read the tree before it is refreshed. The text must be valid JSON, because the
    // parsed value is used unchecked.
    void state(const QString& link, const QByteArray& json)
    {
        const JSONValue m = *JSONValue::parseUtf8(json).value;
        const QString name = m.value(u"name").toString();
        const JSONValue want = m.value(u"value");
        deliver(link, m, [&] {
            // All devices are looked through, not just the sender's, so a value that another
            // device already holds under the same name satisfies the condition as well.
            for (const auto& [device, stores] : store->states()) {
                const JSONValue* v = stores.find(name);
                if (v && *v == want)
                    return !view->updatePending();
            }
            return false;
        });
    }
    QStringList chooserItems() const
    {
        QStringList out;
        for (int i = 0; i < view->chooser()->count(); ++i)
            out << view->chooser()->itemText(i);
        return out;
    }
    // Looks through the direct children of the parent, or of the root when none is given, and does
    // not descend. An invalid index comes back when no label matches. Indexes are looked up afresh
    // for each use, so none is kept across a tree update.
    QModelIndex line(const QString& label, const QModelIndex& parent = {}) const
    {
        JSONTreeModel* m = view->tree()->treeModel();
        const QModelIndex p = parent.isValid() ? parent : m->rootIndex();
        for (int r = 0; r < m->rowCount(p); ++r) {
            if (m->lineLabel(m->index(r, 0, p)) == label)
                return m->index(r, 0, p);
        }
        return {};
    }
};

} // namespace

TEST_F(StatePage, PickedStoreIsStickyAndTheTreeKeepsWhatWasOpened)
{
    EXPECT_TRUE(view->showsEmptyNote());
    EXPECT_FALSE(view->copyButton()->isVisible());
    // With a single store its name stands alone and the chooser is hidden.
    state("A", R"({"t":"state","name":"cart","value":{"items":[{"id":1}],"total":3}})");
    EXPECT_TRUE(view->singleName()->isVisible());
    EXPECT_EQ(view->singleName()->text(), u"cart");
    EXPECT_FALSE(view->chooser()->isVisible());
    state("A", R"({"t":"state","name":"auth","value":{"user":{"name":"ada"}}})");
    // "auth" arrived second but is listed first, and it also becomes the current store, since
    // nothing has been picked yet.
    EXPECT_EQ(chooserItems(), (QStringList{"auth", "cart"}));
    EXPECT_EQ(view->current(), u"auth");
    view->pick("cart");
    EXPECT_EQ(view->tree()->label(), u"cart");

    // Open a nested line; a patch of the same store keeps it open.
    view->tree()->expand(line("items"));
    ASSERT_TRUE(view->tree()->treeModel()->isOpen(line("items")));
    // Here the condition reads the tree line itself, because a patch carries no full value to
    // compare: it is met once "total" has gone from 3 to 4.
    deliver("A", msg(R"({"t":"state.patch","name":"cart","ops":[{"p":["total"],"v":4}]})"),
            [&] { return line("total").data().toString() == u"4"; });
    EXPECT_TRUE(view->tree()->treeModel()->isOpen(line("items")));

    // Device B has no "cart": "auth" shows; back on A, "cart" comes back by itself.
    state("B", R"({"t":"state","name":"auth","value":"signed out"})");
    store->setSelectedDevice(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->current() == u"auth"; }, 5000));
    // The pick and what is shown are two things: selected() still says "cart" while current()
    // falls back to a store the device has. That is how the pick can return later.
    EXPECT_EQ(view->selected(), u"cart");
    view->copyJSON();
    // A value that is a string is copied as its bare text, without JSON quotes.
    EXPECT_EQ(QApplication::clipboard()->text(), u"signed out");
    store->setSelectedDevice(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->current() == u"cart"; }, 5000));
    // Another store means a fresh tree.
    EXPECT_FALSE(view->tree()->treeModel()->isOpen(line("items")));
    view->copyJSON();
    // The copy is indented JSON and has the patched total of 4, not the 3 first sent.
    EXPECT_EQ(QApplication::clipboard()->text(), "{\n  \"items\" : [\n    {\n      \"id\" : 1\n    }\n  ],\n  \"total\" : 4\n}");

    view->refreshButton()->click();
    const auto asked = peer->waitForKind("A", "state.refresh");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->msg, msg(R"({"t":"state.refresh"})"));
}

TEST_F(StatePage, ActionsListDetailAndDispatch)
{
    state("A", R"({"t":"state","name":"redux","value":{"count":1}})");
    view->setMode(1);
    ActionsView* actions = view->actions();
    ASSERT_TRUE(actions);
    // A fresh tab starts with a template that is valid JSON with an empty type.
    EXPECT_EQ(actions->draft(), "{\n  \"type\": \"\"\n}");
    EXPECT_EQ(actions->editor()->text(), actions->draft());
    EXPECT_TRUE(actions->showsEmptyNote());

    // The diff covers three shapes: a changed value, a removal marked by "d", and an empty path,
    // which stands for the whole state and is shown as "$". The "more" flag says the list is cut
    // short, which gives "3+" and the title "Changes (first ones)".
    deliver("A", msg(R"({"t":"redux.action","name":"redux","action":{"type":"cart/add","payload":{"id":1}},"diff":[{"p":["count"],"o":1,"v":2},{"p":["user","token"],"o":1,"d":true},{"p":[],"v":2}],"more":true})"),
            [&] { return actions->model()->rowCount() == 1; });
    deliver("A", msg(R"({"t":"redux.action","name":"redux","action":{"type":"noop"}})"),
            [&] { return actions->model()->rowCount() == 2; });
    // An action of another store is kept, so the store counts 3, but the list for "redux" stays at
    // 2 rows.
    deliver("A", msg(R"({"t":"redux.action","name":"other","action":{"type":"elsewhere"}})"),
            [&] { return store->actions().size() == 3; });
    ASSERT_EQ(actions->model()->rowCount(), 2);
    // The newest action comes first, so "cart/add", sent first, is found at row 1.
    EXPECT_EQ(actions->model()->index(0).data().toString(), u"noop");
    EXPECT_EQ(actions->model()->index(1).data(ActionsModel::ChangesRole).toString(), u"3+");

    actions->selection()->select(actions->model()->entry(1).id);
    ASSERT_TRUE(actions->showsDetail());
    ActionDetail* detail = actions->detail();
    EXPECT_EQ(detail->changesTitle(), u"Changes (first ones)");
    EXPECT_EQ(detail->tree()->label(), u"cart/add");
    ActionChangesModel* changes = detail->changes();
    ASSERT_EQ(changes->rowCount(), 3);
    EXPECT_EQ(changes->index(0).data(ActionChangesModel::OldRole).toString(), QStringLiteral("− 1"));
    EXPECT_EQ(changes->index(0).data(ActionChangesModel::NewRole).toString(), u"+ 2");
    EXPECT_EQ(changes->index(1).data(ActionChangesModel::NewRole).toString(), QStringLiteral("− removed"));
    EXPECT_EQ(changes->index(2).data(ActionChangesModel::PathRole).toString(), u"$");
    // "noop" came without a diff, and the detail says so instead of showing an empty list.
    actions->selection()->select(actions->model()->entry(0).id);
    EXPECT_TRUE(actions->detail()->showsNoChange());
    // The filter hides the selected "noop" and with it the detail. The selection itself survives,
    // because clearing the filter brings the detail back with no new select.
    actions->filterBar()->setQuery("CART");
    EXPECT_FALSE(actions->showsDetail());
    actions->filterBar()->setQuery("");
    EXPECT_TRUE(actions->showsDetail());

    struct Case {
        QString draft;
        std::optional<QString> error;
        std::optional<JSONValue> action;
    } cases[] = {
        {R"({"type": "cart/add"})", std::nullopt, msg(R"({"type":"cart/add"})")},
        {"5", std::nullopt, JSONValue(5)},
        {R"( "text" )", std::nullopt, JSONValue("text")},
        {"{type: 1}", QStringLiteral("Not valid JSON"), std::nullopt},
        {"", QStringLiteral("Not valid JSON"), std::nullopt},
    };
    // The position of the next dispatch frame to expect. It advances for valid drafts alone, so it
    // ends at 3.
    int sent = 0;
    for (const Case& c : cases) {
        actions->editor()->setText(c.draft);
        actions->editor()->textEdited(c.draft);
        actions->dispatchButton()->click();
        EXPECT_EQ(actions->dispatchError(), c.error) << c.draft.toStdString();
        EXPECT_EQ(actions->errorLabel()->text(), c.error.value_or(QString()));
        EXPECT_EQ(actions->draft(), c.draft) << "the draft stays as it was";
        if (c.action) {
            const auto got = peer->waitForKind("A", "dispatch", sent++);
            ASSERT_TRUE(got) << c.draft.toStdString();
            EXPECT_EQ(got->msg, JSONValue::object({{"t", "dispatch"}, {"name", "redux"}, {"action", *c.action}}));
        }
    }
    // Asks for a fourth frame and gives it 300 ms to turn up; the two bad drafts must not have
    // produced one.
    EXPECT_FALSE(peer->waitForKind("A", "dispatch", sent, 300)) << "bad drafts send nothing";

    // The tab's state lasts across a store switch and goes with the Tree tab.
    state("A", R"({"t":"state","name":"zeta","value":1})");
    view->pick("zeta");
    EXPECT_EQ(view->actions(), actions);
    EXPECT_EQ(actions->storeName(), u"zeta");
    // The draft is empty because the last case left it so; the template would appear here if the
    // tab had been made anew.
    EXPECT_EQ(actions->draft(), u"");
    view->pick("redux");
    view->setMode(0);
    // Leaving the tab drops its view, so the old pointer is not used from here on and the new view
    // is fetched through actions() again.
    EXPECT_EQ(view->actions(), nullptr);
    view->setMode(1);
    EXPECT_EQ(view->actions()->draft(), ActionsView::defaultDraft());

    ASSERT_TRUE(peer->close("A"));
    // Once the focus has left the closed device it is selected again by hand, so the dispatch is
    // aimed at an app that is gone. The draft is the valid template, so the error can come from
    // the connection alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->focusDevice() || store->focusDevice()->id != a; }, 5000));
    store->setSelectedDevice(a);
    view->actions()->dispatch();
    EXPECT_EQ(view->actions()->dispatchError(), u"The app is not connected");
}

// Patches of a big store arriving in one turn cost one tree update.
TEST(StatePageUpdates, ManyPatchesInOneTurnApplyOnce)
{
    // Messages go straight into the store with no socket between, which keeps all of them in one
    // turn of the event loop.
    std::unique_ptr<AppStore> owned = composeStore();
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, msg(R"({"t":"hello","app":"A","platform":"ios"})"), false);
    store.handle(conn, msg(R"({"t":"state","name":"s","value":{"n":0}})"), false);
    StateView view(store);
    ASSERT_EQ(view.tree()->value(), msg(R"({"n":0})"));
    int updates = 0;
    // Counts the signals whose first index is the root line, taken here as one per update of the
    // tree.
    QObject::connect(view.tree()->treeModel(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& first) {
        if (first == view.tree()->treeModel()->rootIndex())
            ++updates;
    });
    for (int i = 1; i <= 50; ++i)
        store.handle(conn, JSONValue::object({{"t", "state.patch"}, {"name", "s"},
                                              {"ops", JSONValue::array({JSONValue::object({{"p", JSONValue::array({"n"})}, {"v", i}})})}}),
                     false);
    // The loop never returned to the event loop, so the tree still has the old value although the
    // store has taken all 50 patches.
    EXPECT_TRUE(view.updatePending());
    EXPECT_EQ(view.tree()->value(), msg(R"({"n":0})"));
    // This wait runs the event loop, and the delayed update happens in it.
    QTRY_VERIFY(!view.updatePending());
    EXPECT_EQ(view.tree()->value(), msg(R"({"n":50})"));
    EXPECT_EQ(updates, 1);
}
