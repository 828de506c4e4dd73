/*
 * Feeds error frames through the store into an errors panel and checks the list, the detail pane
 * and the clipboard. Errors travel from the link to the store and then to the view, so the tests
 * wait first for the store's count and then for the view. The first test follows one selection
 * through filters and new arrivals; the second checks that a huge error is shortened on screen but
 * copied whole.
 */
#include "panels/ErrorsModel.h"
#include "panels/views/ErrorDetail.h"
#include "panels/views/ErrorsView.h"

#include "support/StoreLink.h"
#include "ui/views/FilterBar.h"
#include "ui/views/StyledButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct ErrorsPage : test::StoreLink {
    std::unique_ptr<ErrorsView> view;

    void SetUp() override
    {
        StoreLink::SetUp();
        app("A", msg(R"({"t":"hello","app":"Shop","platform":"android"})"));
        view = std::make_unique<ErrorsView>(*store);
        view->resize(900, 500);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        StoreLink::TearDown();
    }
    // Sets the current row and selects it in one step, replacing any earlier selection. The row
    // counts within the filtered model, so it depends on the active query.
    void pick(int row)
    {
        view->list()->selectionModel()->setCurrentIndex(view->model()->index(row), QItemSelectionModel::ClearAndSelect);
    }
};

} // namespace

TEST_F(ErrorsPage, SelectionOutlivesAFilterThatHidesItAndTheDetailCopiesTheError)
{
    EXPECT_TRUE(view->showsEmptyNote());
    deliver("A", msg(R"({"t":"error","kind":"fatal","name":"TypeError","msg":"x is undefined","stack":"at a (A.js:1)\nat b"})"),
            [&] { return store->errors().size() == 1; });
    deliver("A", msg(R"({"t":"error","kind":"promise","name":"NetworkError","msg":"Request failed"})"),
            [&] { return store->errors().size() == 2; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->showsEmptyNote(); }, 5000));
    EXPECT_FALSE(view->showsDetail());

    // Row 0 is the error that arrived first.
    pick(0);
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->entry().name, u"TypeError");
    EXPECT_FALSE(view->detail()->showsNoStack());
    EXPECT_EQ(view->detail()->stackView()->toPlainText(), u"at a (A.js:1)\nat b");
    view->detail()->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"TypeError: x is undefined\nat a (A.js:1)\nat b");

    // The filter ignores case, so "NETWORK" matches NetworkError and hides the selected TypeError.
    // The view has to remember the selection itself to restore it once the query is cleared.
    view->filterBar()->setQuery("NETWORK");
    EXPECT_FALSE(view->showsEmptyNote());
    EXPECT_FALSE(view->showsDetail()) << "Select an error while the filter hides the selection";
    view->filterBar()->setQuery("");
    ASSERT_TRUE(view->showsDetail());
    EXPECT_EQ(view->detail()->entry().name, u"TypeError");
    EXPECT_TRUE(view->list()->selectionModel()->isSelected(view->model()->index(0)));

    // New errors arriving keep the selection where it is.
    deliver("A", msg(R"({"t":"error","msg":"third"})"), [&] { return store->errors().size() == 3; });
    // The selection should not change here, so there is no event to wait for; the short wait gives
    // a late update the chance to disturb it.
    QTest::qWait(20);
    EXPECT_EQ(view->selection(), store->errors()[0].id);
    EXPECT_TRUE(view->showsDetail());

    view->filterBar()->setQuery("nothing matches");
    EXPECT_TRUE(view->showsEmptyNote());
    view->filterBar()->setQuery("");

    pick(1);
    EXPECT_TRUE(view->detail()->showsNoStack());
    view->detail()->copyButton()->click();
    // Without a stack the line feed after the message is still copied.
    EXPECT_EQ(QApplication::clipboard()->text(), u"NetworkError: Request failed\n");
}

TEST_F(ErrorsPage, AHugeStackShowsItsFirstLinesAndCopiesWhole)
{
    QString stack;
    for (int i = 0; stack.size() < 1024 * 1024; ++i)
        stack += QStringLiteral("at frame%1 (bundle.js:%1:7)\n").arg(i);
    deliver("A", JSONValue::object({{"t", "error"}, {"name", "RangeError"}, {"msg", QString(200000, u'm')}, {"stack", stack}}),
            [&] { return store->errors().size() == 1; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->showsEmptyNote(); }, 5000));
    pick(0);
    ASSERT_TRUE(view->showsDetail());
    const QString shown = view->detail()->stackView()->toPlainText();
    // Without its last character the shown text must be an exact beginning of the stack. That one
    // extra character is also why the limits below allow one more.
    EXPECT_TRUE(stack.startsWith(shown.chopped(1)));
    EXPECT_LE(shown.size(), ErrorDetail::shownStackChars + 1);
    EXPECT_LE(view->detail()->messageLabel()->text().size(), ErrorDetail::shownMessageChars + 1);
    view->detail()->copyButton()->click();
    // 10 for "RangeError", 2 for the colon and blank, the message, 1 for the line feed, then the
    // full stack.
    EXPECT_EQ(QApplication::clipboard()->text().size(), 10 + 2 + 200000 + 1 + stack.size());
}
