/*
 * Exercises a tree view of JSON values: its line menus, the lines it keeps open, and its look in
 * two themes. The view and its model hold the open state together, so opening or closing a line in
 * one must show in the other. setValue() replaces the value and keeps open lines by their path,
 * while reset() starts a new tree. The helpers find menu entries and lines by their text, so the
 * tests do not depend on row numbers.
 */
#include "panels/views/JSONTreeView.h"

#include "support/StoreTestSupport.h"
#include "ui/views/ViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

using namespace mirelto;
using mirelto::test::msg;

namespace {

struct JSONTreeViewTest : test::ViewTest { };

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Looks through the direct children only and returns an invalid index when none has the label. The
// parent must be open, since a closed line reports no rows.
QModelIndex child(JSONTreeModel* m, const QModelIndex& parent, const QString& label)
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (m->lineLabel(i) == label)
            return i;
    }
    return {};
}

} // namespace

TEST_F(JSONTreeViewTest, LineMenusCopyTheValueOrTheKeyAsPlainTextOnly)
{
    JSONValue big = JSONValue::array();
    for (int i = 0; i < 501; ++i)
        big.append(i);
    JSONTreeView view(QStringLiteral("state"), msg(R"({"url":"a/b","":{"b":1,"a":[true]},"list":[]})"));
    view.treeModel()->setValue(msg(R"({"url":"a/b","":{"b":1,"a":[true]},"list":[]})"));
    const QModelIndex root = view.treeModel()->rootIndex();
    // The empty string is a real key here: its value can be copied, and copying the key gives
    // empty text. Strings are copied without quotes, objects as indented JSON with sorted keys,
    // and the root's key is the name given to the view.
    struct Case {
        QModelIndex line;
        const char* entry;
        QString copied;
    } cases[] = {
        {child(view.treeModel(), root, "url"), "Copy value", "a/b"},
        {child(view.treeModel(), root, ""), "Copy value", "{\n  \"a\" : [\n    true\n  ],\n  \"b\" : 1\n}"},
        {child(view.treeModel(), root, ""), "Copy key", ""},
        {child(view.treeModel(), root, "url"), "Copy key", "url"},
        {root, "Copy key", "state"},
    };
    for (const Case& c : cases) {
        // A known text goes in first, so an entry that copies nothing cannot pass on the previous
        // case's result, not even where empty text is expected.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // The menu is created without a parent, so the test owns it and must delete it.
        std::unique_ptr<QMenu> menu(view.menuFor(c.line, nullptr));
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), u"Copy value");
        QAction* a = action(menu.get(), c.entry);
        ASSERT_TRUE(a) << c.entry;
        a->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->formats(), QStringList{"text/plain"});
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.entry;
    }
    view.reset(QStringLiteral("big"), big);
    // The big array has 501 elements, and the line at row 500 offers no menu, so callers must
    // expect null.
    EXPECT_EQ(view.menuFor(view.treeModel()->index(500, 0, view.treeModel()->rootIndex()), nullptr), nullptr);
}

TEST_F(JSONTreeViewTest, ExpandingInTheViewOpensTheLineAndNewValuesKeepIt)
{
    JSONTreeView view(QStringLiteral("s"), msg(R"({"user":{"name":"a","roles":["x"]},"n":1})"));
    view.resize(420, 300);
    view.show();
    JSONTreeModel* m = view.treeModel();
    EXPECT_TRUE(view.isExpanded(m->rootIndex()));
    // Persistent indexes follow their lines when the next value adds the key "a" and rows may
    // move; plain indexes could not be used after that.
    QPersistentModelIndex user = child(m, m->rootIndex(), "user");
    EXPECT_FALSE(view.isExpanded(user));
    view.expand(user);
    EXPECT_TRUE(m->isOpen(user));
    ASSERT_EQ(m->rowCount(user), 2);
    QPersistentModelIndex roles = child(m, user, "roles");
    view.expand(roles);

    // "user" stays an object and "roles" stays an array, so both lines survive and remain open
    // while their contents change. The open "roles" line shows its new second element.
    view.setValue(msg(R"({"a":0,"user":{"name":"b","roles":["x","y"]},"n":2})"));
    ASSERT_TRUE(user.isValid() && roles.isValid());
    EXPECT_TRUE(view.isExpanded(user));
    EXPECT_TRUE(view.isExpanded(roles));
    EXPECT_EQ(m->rowCount(roles), 2);

    // The path turns into a number: the line closes in the view too.
    view.setValue(msg(R"({"user":3})"));
    EXPECT_FALSE(view.isExpanded(child(m, m->rootIndex(), "user")));
    // A new identity starts with only the root open.
    view.setValue(msg(R"({"user":{"name":"c"}})"));
    // The line is opened first and the value passed to reset() is the same, so only the reset can
    // account for it being closed afterwards.
    view.expand(child(m, m->rootIndex(), "user"));
    view.reset(QStringLiteral("t"), msg(R"({"user":{"name":"c"}})"));
    EXPECT_TRUE(view.isExpanded(m->rootIndex()));
    EXPECT_FALSE(view.isExpanded(child(m, m->rootIndex(), "user")));
    // Collapsing closes the line in the model.
    view.collapse(m->rootIndex());
    EXPECT_FALSE(m->isOpen(m->rootIndex()));
    // A closed line reports no rows, even though its value still has children.
    EXPECT_EQ(m->rowCount(m->rootIndex()), 0);
}

// Keeps one picture per theme for people to look at; the check itself only asks for an image that
// is not null. The value mixes null, an empty list, a very large number and a text longer than the
// three lines a row may show.
TEST_F(JSONTreeViewTest, KeepsRendersForReview)
{
    const JSONValue state = msg(R"({"cart":{"items":[{"id":1,"title":"Coffee beans","price":12.5},{"id":2,"title":"Filter papers","price":3}],"total":15.5,"coupon":null},"user":{"name":"Ada","email":"ada@example.com","loggedIn":true},"note":"a long text that wraps onto a second line and then a third line and then it is cut at the end of the third line because a line shows at most three","empty":[],"big":1e20})");
    for (const char* theme : {"midnight", "daylight"}) {
        // The theme is set before the view is built, so the view is created with it.
        settings->setTheme(QString::fromLatin1(theme));
        JSONTreeView view(QStringLiteral("redux"), state);
        view.resize(460, 360);
        view.expand(child(view.treeModel(), view.treeModel()->rootIndex(), "cart"));
        view.show();
        const QImage img = test::renderOver(view, Theme::solidSurface());
        test::keepRender(img, QStringLiteral("json-tree-%1").arg(theme));
        EXPECT_FALSE(img.isNull());
    }
}
