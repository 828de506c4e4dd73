/*
 * Drives the analytics page from the receiving end: events are delivered as messages of two
 * connected apps, and the tests read the list, filters, detail pane and clipboard of the visible
 * view. The view works on the fixture's store, so it is created after the store and destroyed
 * before it. Storing an event and showing it are separate steps, which is why the tests wait a
 * second time before they first read the rows.
 */
#include "panels/AnalyticsModel.h"
#include "panels/views/AnalyticsRowDelegate.h"
#include "panels/views/AnalyticsView.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/KeptSelection.h"

#include "PanelViewSupport.h"
#include "support/StoreLink.h"
#include "ui/Theme.h"
#include "ui/views/FilterBar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct AnalyticsPage : test::StoreLink {
    std::unique_ptr<AnalyticsView> view;

    void SetUp() override
    {
        StoreLink::SetUp();
        // Two devices run the same app. Events from both end up in one list, as the row counts
        // below show.
        app("A", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"one"})"));
        app("B", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"two"})"));
        view = std::make_unique<AnalyticsView>(*store);
        view->resize(1000, 500);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        StoreLink::TearDown();
    }
    // Waits until the store holds more events than before, so it suits only messages that are
    // recorded as a new event.
    void send(const QString& link, const QByteArray& json)
    {
        const qsizetype before = store->analytics().size();
        deliver(link, *JSONValue::parseUtf8(json).value, [&] { return store->analytics().size() > before; });
    }
    QStringList pickerItems() const
    {
        QStringList out;
        for (int i = 0; i < view->providerPicker()->count(); ++i)
            out << view->providerPicker()->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(AnalyticsPage, ProvidersTheirColoursTheFiltersAndTheDetail)
{
    EXPECT_TRUE(view->showsEmptyState());
    send("A", R"({"t":"analytics","provider":"beta","name":"signup","params":{"plan":"pro"}})");
    send("B", R"({"t":"analytics","provider":"Delta","name":"Checkout","kind":"screen","params":null})");
    send("A", R"({"t":"analytics","provider":"Gamma","name":"identify","kind":"identify"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->showsEmptyState(); }, 5000));
    // Names are sorted by case, capitals first, and not by arrival: beta was sent first and comes
    // last.
    EXPECT_EQ(pickerItems(), (QStringList{"All providers", "Delta", "Gamma", "beta"}));
    AnalyticsModel* m = view->model();
    // Gives an invalid colour when the provider has no row, so the comparison then fails.
    const auto colourOf = [&](const QString& name) {
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->entry(r).provider == name)
                return AnalyticsRowDelegate::providerColor(m->index(r).data(AnalyticsModel::ProviderIndexRole).toInt());
        }
        return QColor();
    };
    EXPECT_EQ(colourOf("Delta"), Theme::accent());
    EXPECT_EQ(colourOf("Gamma"), Theme::orange());
    EXPECT_EQ(colourOf("beta"), Theme::purple());
    send("B", R"({"t":"analytics","provider":"Alpha","name":"first"})");
    // Colours follow the position in the sorted names. Alpha takes position 0, which moves Delta
    // from accent to orange and beta from purple to green.
    EXPECT_EQ(colourOf("Alpha"), Theme::accent());
    EXPECT_EQ(colourOf("Delta"), Theme::orange());
    EXPECT_EQ(colourOf("beta"), Theme::green());

    // "null" finds the events without parameters, whose rows show none.
    view->filterBar()->setQuery("null");
    // Of the four events only signup has parameters; an explicit null and a missing params field
    // count alike.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0).data(AnalyticsModel::ParamsTextRole).toString(), u"");
    EXPECT_EQ(view->countLabel()->text(), u"3");

    view->filterBar()->setQuery("");
    // Rows are in order of arrival, so the first is signup.
    view->selection()->select(m->entry(0).id);
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->event().name, u"signup");
    EXPECT_EQ(view->detail()->tree()->label(), u"params");
    EXPECT_TRUE(view->detail()->tree()->treeModel()->isOpen(view->detail()->tree()->treeModel()->rootIndex()));

    // A filter that leaves nothing keeps the split view with an empty list.
    view->filterBar()->setQuery("nothing at all");
    EXPECT_FALSE(view->showsEmptyState());
    EXPECT_FALSE(view->showsDetail());
    EXPECT_EQ(view->countLabel()->text(), u"0");
    view->filterBar()->setQuery("");
    // The selection is kept by id while its row is filtered out, so the detail returns without a
    // new click.
    EXPECT_TRUE(view->showsDetail());

    // The provider picker narrows the rows; the choice outlives its events.
    view->providerPicker()->setCurrentIndex(view->providerPicker()->findText("Delta"));
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it itself.
    view->providerPicker()->activated(view->providerPicker()->currentIndex());
    EXPECT_EQ(m->rowCount(), 1);
    // The selected signup belongs to beta and is hidden by the Delta filter.
    EXPECT_FALSE(view->showsDetail());
    view->selection()->select(m->entry(0).id);
    EXPECT_TRUE(view->detail()->showsNoParams());
}

TEST_F(AnalyticsPage, CopyParamsReadsBackAsTheSentValue)
{
    // Covers what a careless copy would change: slashes, escapes, a letter outside ASCII and an
    // integer beyond the signed 64-bit range, which a double could not hold exactly.
    const QByteArray params = R"({"url":"https://shop.test/a/b?q=1","nested":{"z":[1,2.5,null,true],"a":"é \"q\" \n"},"big":12345678901234567890})";
    send("A", R"({"t":"analytics","provider":"amp","name":"view","params":)" + params + "}");
    send("A", R"({"t":"analytics","provider":"amp","name":"greet","params":"hello"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount() == 2; }, 5000));
    view->copyParams(view->model()->index(0));
    EXPECT_TRUE(test::readsBackAs(QApplication::clipboard()->text(), params));
    // The sent text has no " : ", so the copy is the indented form and not the raw bytes.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u" : "));
    // The menu has no parent here, so the test must delete it.
    std::unique_ptr<QMenu> menu(view->menuFor(view->model()->index(1), nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), u"Copy params");
    menu->actions()[0]->trigger();
    // A plain string is copied without its JSON quotes.
    EXPECT_EQ(QApplication::clipboard()->text(), u"hello");
}
