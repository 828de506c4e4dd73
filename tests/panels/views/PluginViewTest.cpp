/*
 * Drives the page of one plugin, `queue`, with messages from two linked apps and with mouse and
 * key events. Messages go in through `deliver`, whose condition ties the next check to a state of
 * the store or of the view's model, and what the page sends back is read from `peer`. The fixture
 * registers the plugin from A before it builds the view. Checks within a test build on each other,
 * since rows, mode, filter text and sent messages carry over from step to step.
 */
#include "panels/CommandListModel.h"
#include "panels/PluginModel.h"
#include "panels/views/CommandDelegate.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/KeptSelection.h"
#include "panels/views/PluginView.h"

#include "PanelViewSupport.h"
#include "support/StoreLink.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/StyledButton.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QTableView>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct PluginPage : test::StoreLink {
    std::unique_ptr<PluginView> view;
    QUuid one;

    void SetUp() override
    {
        StoreLink::SetUp();
        one = app("A", msg(R"({"t":"hello","app":"Shop","platform":"android","device":"one"})"));
        app("B", msg(R"({"t":"hello","app":"Shop","platform":"android","device":"two"})"));
        deliver("A", msg(R"({"t":"plugin","id":"queue","title":"Job queue","columns":["job","state"],"actions":[{"name":"retry","title":"Retry","arg":true},{"name":"purge","title":"Purge all"}]})"),
                [&] { return store->plugins().count(one) > 0; });
        view = std::make_unique<PluginView>(*store, "queue");
        view->resize(1000, 520);
        view->show();
    }
    void TearDown() override
    {
        // The view was built on `*store`, so it goes before the base class tears down.
        view.reset();
        StoreLink::TearDown();
    }
    void row(const QString& link, qint64 ts, const QByteArray& json)
    {
        // Waiting for growth, not for a fixed count, lets a test add rows at any point: with two
        // rows gathered, the wait ends at three. `json` must parse, because its value is
        // dereferenced directly.
        const int before = view->model()->gatheredCount();
        deliver(link,
                JSONValue::object({{"t", "plugin.event"}, {"id", "queue"}, {"ts", double(ts)},
                                   {"row", *JSONValue::parseUtf8(json).value}}),
                [&] { return view->model()->gatheredCount() > before; });
    }
    QStringList column(int c) const
    {
        // Column 0 is the time, so the plugin's own columns start at 1: `column(1)` lists the
        // jobs.
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            out << view->model()->index(r, c).data().toString();
        return out;
    }
    // Clicks a part of an action item as a user would.
    void click(int action, bool field)
    {
        // The field and the button are drawn by the delegate and are not widgets, so their places
        // come from `rects`. `visualRect` is in viewport coordinates, which is why the click goes
        // to the viewport and not to the list.
        QListView* list = view->actionsList();
        auto* delegate = static_cast<CommandDelegate*>(list->itemDelegate());
        const QModelIndex i = view->actions()->index(action);
        const CommandDelegate::Rects r = delegate->rects(list->visualRect(i), i);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, (field ? r.field : r.button).center());
    }
};

} // namespace

TEST_F(PluginPage, RowsOfBothAppsInterleaveTheDataIsTheFocusedOnesAndActionsRun)
{
    EXPECT_EQ(view->body(), PluginView::Body::empty);
    EXPECT_TRUE(view->actionsList()->isVisible());
    row("A", 1000, R"({"job":"resize","state":"done"})");
    row("B", 1500, R"({"job":"upload","state":"failed"})");
    row("A", 2000, R"({"job":"mail/send","state":"queued"})");
    EXPECT_EQ(view->body(), PluginView::Body::events);
    EXPECT_EQ(column(1), (QStringList{"resize", "upload", "mail/send"}));
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), u"Time");
    EXPECT_FALSE(view->modePicker()->isVisible());
    EXPECT_TRUE(view->clearButton()->isVisible());

    // The view is expected not to react to B's data, so the wait looks at the store instead.
    // Without it the next check could pass merely because the message had not arrived yet.
    deliver("B", msg(R"({"t":"plugin.data","id":"queue","value":{"workers":2}})"),
            [&] { return store->pluginData().size() == 1; });
    EXPECT_FALSE(view->model()->snapshot()) << "the data is the focused app's";
    deliver("A", msg(R"({"t":"plugin.data","id":"queue","value":{"workers":5,"paths":["a/b"]}})"),
            [&] { return view->model()->snapshot().has_value(); });
    EXPECT_EQ(view->dataTree()->value().value(u"workers").toDouble(), 5);
    EXPECT_TRUE(view->modePicker()->isVisible());
    view->modePicker()->setSelection(1);
    EXPECT_EQ(view->body(), PluginView::Body::data);
    view->modePicker()->setSelection(0);

    // The argument is typed into the drawn field and sent as typed.
    click(0, true);
    // The click on the drawn field is what puts a real GlassField under the list, so the lookup
    // has to come after it.
    auto* field = view->actionsList()->findChild<GlassField*>();
    ASSERT_TRUE(field);
    QTest::keyClicks(field, " job 7 ");
    click(0, false);
    auto sent = peer->waitForKind("A", "plugin.run");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->msg, msg(R"({"t":"plugin.run","id":"queue","name":"retry","arg":" job 7 "})"));
    EXPECT_EQ(view->actions()->arg("retry"), u" job 7 ");
    click(1, false);
    // Index 1 is the second `plugin.run`, after the one from retry. Purge declares no `arg` and
    // goes out with an empty one.
    sent = peer->waitForKind("A", "plugin.run", 1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->msg, msg(R"({"t":"plugin.run","id":"queue","name":"purge","arg":""})"));

    // The selected row's tree and Copy JSON, read back by Python.
    view->selection()->select(view->model()->event(2).id);
    ASSERT_TRUE(view->showsRowDetail());
    EXPECT_EQ(view->rowTree()->label(), u"$");
    view->copyButton()->click();
    EXPECT_TRUE(test::readsBackAs(QApplication::clipboard()->text(), R"({"job":"mail/send","state":"queued"})"));
    // Reading back by value cannot tell `/` from `\/`, so the escaped slash is checked in the raw
    // text.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"mail\\/send"));
    // The selected job is `mail/send`, so the upper-case query shows that the filter ignores case.
    // The next query hides that row and its detail, and the empty one brings both back without a
    // new selection.
    view->filterBar()->setQuery("MAIL/SEND");
    EXPECT_TRUE(view->showsRowDetail());
    view->filterBar()->setQuery("upload");
    EXPECT_FALSE(view->showsRowDetail());
    view->filterBar()->setQuery("");
    EXPECT_TRUE(view->showsRowDetail());

    // Clear forgets the rows of every app in view and keeps the snapshot.
    view->clearButton()->click();
    // The picker was left at 0, the rows, yet the data shows: with no rows left the snapshot is
    // all there is, and the picker has nothing to choose between.
    EXPECT_EQ(view->body(), PluginView::Body::data);
    EXPECT_FALSE(view->modePicker()->isVisible());
    EXPECT_FALSE(view->clearButton()->isVisible());
    EXPECT_TRUE(peer->waitForKind("A", "plugin.run", 2, 300) == std::nullopt) << "Clear sends nothing";
}

TEST_F(PluginPage, ModeIsKeptWhenItsSelectorGoes)
{
    row("A", 1000, R"({"job":"x","state":"y"})");
    deliver("A", msg(R"({"t":"plugin.data","id":"queue","value":[1]})"),
            [&] { return view->model()->snapshot().has_value(); });
    // The picker needs both rows and a snapshot to be visible, so both are delivered before the
    // mode is set.
    view->modePicker()->setSelection(1);
    EXPECT_EQ(view->body(), PluginView::Body::data);
    deliver("A", msg(R"({"t":"plugin.clear","id":"queue"})"), [&] { return view->model()->gatheredCount() == 0; });
    // With the rows gone the body would be the data in either mode, so `mode()` is checked itself.
    // The new row then proves it: in mode 0 the body would go back to the events.
    EXPECT_EQ(view->mode(), 1);
    row("A", 3000, R"({"job":"z","state":"w"})");
    EXPECT_EQ(view->body(), PluginView::Body::data);
    EXPECT_TRUE(view->modePicker()->isVisible());
}
