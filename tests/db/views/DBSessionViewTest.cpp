/*
 * Drives the session view, the tree pane and the history list through a DBWorkspace and checks
 * what they show. One test opens a real SQLite file in a temporary directory; the others give the
 * workspace a fake driver that shares a Script with the fixture, through which a test sets tree
 * nodes and failures and reads which calls were made. Connecting, loading the tree and running a
 * query finish later, so a test starts them and calls settle before it checks the outcome. Checks
 * of an unfinished state have to come before that call.
 */
#include "api/BackendFiles.h"
#include "db/DBHistoryModel.h"
#include "db/DBSession.h"
#include "db/DBTreeModel.h"
#include "db/DBWorkspace.h"
#include "db/views/DBGrid.h"
#include "db/views/DBHistoryList.h"
#include "db/views/DBSessionView.h"
#include "db/views/DBTreePane.h"
#include "platform/KeychainStore.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "../DBFakeDriver.h"
#include "../../ui/views/ViewFixture.h"
#include "DBRender.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeView>

#include <chrono>

using namespace mirelto;
using test::FakeDriver;
using test::Script;

namespace {

class DBSessionViewTest : public test::ViewTest {
protected:
    void SetUp() override
    {
        test::ViewTest::SetUp();
        KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
        // A workspace loads the saved history when it is made, so files left by an earlier test
        // would change the row counts expected here.
        QDir(BackendFiles::folder(DBFiles::folder)).removeRecursively();
    }

    // The lambda copies the shared pointer, so each driver it makes uses the same Script that the
    // test goes on changing, and the Script lives as long as the factory does. The connection is
    // ignored: its kind affects what the views show, not which driver is made.
    DBDriverFactory fake()
    {
        return [s = script](const DBConnection&, const QString&) { return std::make_unique<FakeDriver>(s); };
    }

    // The database is a file in the fixture's temporary directory, which is deleted along with the
    // fixture. Port and host are cleared because a file needs neither.
    DBConnection sqlite()
    {
        DBConnection c;
        c.kind = DBKind::sqlite;
        c.name = QStringLiteral("shop");
        c.path = dir.filePath(QStringLiteral("shop.db"));
        c.port = 0;
        c.host.clear();
        return c;
    }

    static DBConnection named(DBKind kind, const char* name)
    {
        DBConnection c;
        c.kind = kind;
        c.name = QString::fromUtf8(name);
        return c;
    }

    // Waits up to 20 seconds until the session is not connecting, loading or running, then handles
    // the events still queued so that the views catch up. A failed ASSERT leaves only this
    // function, not the calling test, and it requires the void return type.
    static void settle(DBSession* s)
    {
        ASSERT_TRUE(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->connecting() && !s->loadingTree() && !s->running(); }, 20000));
        QCoreApplication::processEvents();
    }

    // Goes through the view's own action, so the view decides whether the selection or the whole
    // editor text is run. Use ws.run instead to start a query from outside the view.
    static void runFromView(DBSessionView& view, DBSession* s)
    {
        view.runAction();
        settle(s);
    }

    static void render(QWidget& w, const QString& name) { test::renderOnSurface(w, name); }

    QTemporaryDir dir;
    std::shared_ptr<Script> script = std::make_shared<Script>();
};

QAction* action(QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a;
    return nullptr;
}

QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    return out;
}

// The anchor stays at from and the cursor moves to to, so the character at to is not included.
// Equal values leave nothing selected.
void select(CodeTextView* view, int from, int to)
{
    QTextCursor c = view->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
}

} // namespace

TEST_F(DBSessionViewTest, ASQLiteSessionRunsTabsAndSelectionsEndToEnd)
{
    DBWorkspace ws;
    // This workspace is made without the fake factory, so the statements below run against a real
    // SQLite file.
    ws.connectTo(sqlite());
    DBSession* s = ws.session();
    DBSessionView view(*s, ws);
    view.resize(900, 640);
    view.show();
    settle(s);
    EXPECT_TRUE(view.runButton()->isEnabled());
    EXPECT_FALSE(view.duration()->isVisible()) << "no run yet: lastMs is 0";
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "Run a query to see results");

    // Three statements must give three results, one for each, although CREATE and INSERT return no
    // rows.
    s->setEditor(QStringLiteral("CREATE TABLE t(a, b);\nINSERT INTO t VALUES (1, 'x'), (2, NULL);\nSELECT * FROM t;"));
    EXPECT_EQ(view.editor()->text(), s->editor());
    runFromView(view, s);
    ASSERT_EQ(s->results().size(), 3u);
    ASSERT_TRUE(view.pills());
    EXPECT_EQ(view.pills()->items().size(), 3u);
    EXPECT_EQ(view.duration()->text(), DBGridLogic::duration(s->lastMs()));
    EXPECT_TRUE(view.duration()->isVisible());

    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        render(view, QStringLiteral("session-results-%1").arg(QString::fromLatin1(theme)));
    }

    // Tab 3, then a run from the Run button shows tab 0.
    view.pills()->setSelection(2);
    EXPECT_EQ(view.resultIndex(), 2);
    // Comparing ids shows that the grid holds the third result itself, not merely that the index
    // changed.
    EXPECT_EQ(view.grid()->model()->result().id, s->results()[2].id);
    s->setEditor(QStringLiteral("SELECT a FROM t ORDER BY a;"));
    runFromView(view, s);
    EXPECT_EQ(view.resultIndex(), 0);
    // The pills exist only while there is more than one result to choose from, so pills() is null
    // here and must not be used.
    EXPECT_FALSE(view.pills());
    EXPECT_EQ(view.grid()->model()->rowCount(), 2);

    // From the tree the index stays, and the last result shows.
    s->setEditor(QStringLiteral("SELECT 1; SELECT 2; SELECT 3;"));
    runFromView(view, s);
    view.pills()->setSelection(2);
    ws.run(QStringLiteral("SELECT 'only';"));
    settle(s);
    // ws.run does not pass through the view's run action, so the index is still 2 although only
    // one result exists. The grid falls back to the last result there is, which is number 0.
    EXPECT_EQ(view.resultIndex(), 2);
    EXPECT_EQ(view.grid()->model()->result().id, s->results()[0].id);

    // Selections: two lines run with a line feed between them; one character
    // alone; white space only runs nothing.
    s->setEditor(QStringLiteral("SELECT 1 AS one;\nSELECT 2 AS two;\nSELECT 3;"));
    CodeTextView* editor = view.editor()->textView();
    // Each of the first two lines has 16 characters, so with the line feed between them they end
    // at 16 + 1 + 16 = 33. QTextCursor gives a selected line break as U+2029, and the history text
    // shows that it was turned into a line feed before the run.
    select(editor, 0, 33);
    runFromView(view, s);
    EXPECT_EQ(ws.history().front().text, "SELECT 1 AS one;\nSELECT 2 AS two;");
    EXPECT_EQ(s->results().size(), 2u);
    // Offset 7 is the digit right after the word SELECT and its space.
    select(editor, 7, 8);
    EXPECT_EQ(view.textToRun(), "1");
    // With nothing selected the whole editor text is what would run.
    select(editor, 0, 0);
    EXPECT_EQ(view.textToRun(), s->editor());
    s->setEditor(QStringLiteral("SELECT 1;   \nSELECT 2;"));
    const qsizetype entries = ws.history().size();
    // Offsets 9 to 12 are the three spaces after the first semicolon. Such a selection does not
    // fall back to the whole text, and the unchanged number of history entries shows that nothing
    // ran.
    select(editor, 9, 12);
    runFromView(view, s);
    EXPECT_EQ(ws.history().size(), entries);

    // A failed run shows its error in place of the results.
    s->setEditor(QStringLiteral("SELECT * FROM missing;"));
    select(editor, 0, 0);
    runFromView(view, s);
    EXPECT_EQ(view.shows(), DBSessionView::Shows::error);
    EXPECT_TRUE(view.errorLabel()->text().contains(QStringLiteral("missing")));

    view.disconnectButton()->click();
    EXPECT_EQ(ws.session(), nullptr);
}

TEST_F(DBSessionViewTest, ConnectingFailedAndRunningStatesFromTheScriptedDriver)
{
    // Set before connectTo, so that the session stays in its connecting state until release is
    // called and the checks in between cannot race with it.
    script->holdConnect = true;
    DBWorkspace ws(fake());
    const DBConnection pg = named(DBKind::postgres, "pg");
    ws.connectTo(pg);
    DBSession* s = ws.session();
    QStringList ran;
    DBSessionView view(*s, ws);
    DBTreePane pane(*s, [&](const QString& q) { ran << q; });
    EXPECT_FALSE(view.runButton()->isEnabled());
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "Connecting");
    EXPECT_EQ(pane.shows(), DBTreePane::Shows::loading);
    EXPECT_EQ(pane.filter()->lineEdit()->placeholderText(), "Filter tables");
    script->release();
    settle(s);
    EXPECT_TRUE(view.runButton()->isEnabled());
    EXPECT_EQ(pane.shows(), DBTreePane::Shows::tree);
    EXPECT_TRUE(pane.refresh()->isEnabled());

    // A run under way: Run off, the spinner on.
    ws.run(QStringLiteral("SLEEP now"));
    // Checked before any events are handled, because settle would let the run finish.
    EXPECT_FALSE(view.runButton()->isEnabled());
    // isHidden asks about the spinner itself. The view has not been shown yet, so isVisible would
    // be false whether the spinner is on or off.
    EXPECT_FALSE(view.spinner()->isHidden());
    settle(s);
    EXPECT_TRUE(view.spinner()->isHidden());

    // A failed tree load keeps the old tree; the session view shows why.
    DBTreeNode users;
    users.id = QStringLiteral("t:users");
    users.name = QStringLiteral("users");
    users.icon = QStringLiteral("tablecells");
    users.query = QStringLiteral("SELECT * FROM \"users\" LIMIT 100;");
    DBTreeNode tables;
    tables.id = QStringLiteral("tables");
    tables.name = QStringLiteral("Tables");
    tables.detail = QStringLiteral("1");
    tables.icon = QStringLiteral("tablecells");
    tables.children = std::vector<DBTreeNode> {users};
    // An empty list of children still makes a node a group, while users, whose children are not
    // set, is a plain row.
    script->nodes = std::vector<DBTreeNode> {tables, DBTreeNode {"empty", "Empty", "tablecells", "", {}, std::vector<DBTreeNode> {}}};
    pane.refresh()->click();
    settle(s);
    ASSERT_EQ(pane.model()->rowCount(), 2);
    const QModelIndex group = pane.model()->index(0, 0);
    // A group opens by itself when it first appears. It is closed below to check that the pane
    // remembers this across reloads.
    EXPECT_TRUE(pane.tree()->isExpanded(group));
    EXPECT_EQ(pane.model()->rowCount(pane.model()->index(1, 0)), 0) << "a group without children opens to nothing";
    pane.tree()->collapse(group);
    script->failTree = true;
    pane.filter()->setText(QStringLiteral("us"));
    EXPECT_EQ(s->treeFilter(), "us");
    // The script's log names the filter in each tree request, so counting the entries that contain
    // it separates typing, which adds none, from Return, which adds one.
    EXPECT_EQ(script->seen().filter(QStringLiteral("tree us")).size(), 0) << "typing alone does not reload";
    QTest::keyClick(pane.filter()->lineEdit(), Qt::Key_Return);
    settle(s);
    EXPECT_EQ(script->seen().filter(QStringLiteral("tree us")).size(), 1);
    // The load with the filter failed, so these two rows are the tree from before it.
    EXPECT_EQ(pane.model()->rowCount(), 2);
    EXPECT_EQ(view.shows(), DBSessionView::Shows::error);
    script->failTree = false;
    pane.refresh()->click();
    settle(s);
    EXPECT_FALSE(pane.tree()->isExpanded(pane.model()->index(0, 0))) << "a closed group stays closed";
    // The second group was not closed by hand, so it is open again after the reload.
    EXPECT_TRUE(pane.tree()->isExpanded(pane.model()->index(1, 0)));

    // Rows run their query, by click and by Open; groups run nothing.
    const QModelIndex leaf = pane.model()->index(0, 0, pane.model()->index(0, 0));
    pane.activate(leaf);
    pane.activate(pane.model()->index(0, 0));
    // Two rows were activated but one query arrived: the leaf's. The second call was on the group.
    EXPECT_EQ(ran, QStringList {*users.query});
    EXPECT_EQ(leaf.data(Qt::ToolTipRole).toString(), *users.query);
    std::unique_ptr<QMenu> menu(pane.menuFor(leaf, &pane));
    EXPECT_EQ(texts(menu.get()), (QStringList {"Open", "Copy query", "Copy name"}));
    action(menu.get(), "Copy query")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), *users.query);
    action(menu.get(), "Open")->trigger();
    EXPECT_EQ(ran.size(), 2);
    EXPECT_FALSE(pane.menuFor(pane.model()->index(0, 0), &pane)) << "a group has no menu";

    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        pane.resize(280, 300);
        render(pane, QStringLiteral("tree-schema-%1").arg(QString::fromLatin1(theme)));
        view.resize(820, 560);
        render(view, QStringLiteral("session-error-%1").arg(QString::fromLatin1(theme)));
    }
    ws.disconnect();

    // A failed connect: the error stays, refresh stays off, Return asks again.
    script->failConnect = true;
    ws.connectTo(pg);
    DBSession* failed = ws.session();
    // No callback is given, since no row of this pane is activated.
    DBTreePane again(*failed, {});
    DBSessionView failedView(*failed, ws);
    settle(failed);
    EXPECT_EQ(again.shows(), DBTreePane::Shows::error);
    EXPECT_EQ(again.errorLabel()->text(), "connection refused");
    EXPECT_FALSE(again.refresh()->isEnabled());
    EXPECT_FALSE(failedView.runButton()->isEnabled());
    // After a failed connect the reason appears in the tree pane, while the session view keeps the
    // title it had during the attempt.
    EXPECT_EQ(failedView.emptyState()->titleLabel()->text(), "Connecting");
    // The log also holds the tree requests made earlier in this test, so the count is taken first
    // and compared with one more. Return must send a request even though the refresh button is
    // off.
    const qsizetype trees = script->seen().filter(QStringLiteral("tree")).size();
    QTest::keyClick(again.filter()->lineEdit(), Qt::Key_Return);
    settle(failed);
    EXPECT_EQ(script->seen().filter(QStringLiteral("tree")).size(), trees + 1);
    EXPECT_EQ(again.shows(), DBTreePane::Shows::error);
    EXPECT_FALSE(again.refresh()->isEnabled());
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        again.resize(280, 200);
        render(again, QStringLiteral("tree-error-%1").arg(QString::fromLatin1(theme)));
        failedView.resize(820, 560);
        render(failedView, QStringLiteral("session-connecting-%1").arg(QString::fromLatin1(theme)));
    }
}

TEST_F(DBSessionViewTest, TheRedisTreeIsOneSectionOfKeys)
{
    std::vector<DBTreeNode> keys;
    // A plain key, one with a space and one with a line feed. The last gets no query, which lets
    // the test check a row that cannot be opened.
    for (const char* k : {"user:1", "my key", "odd\nname"}) {
        DBTreeNode n;
        n.id = n.name = QString::fromUtf8(k);
        n.icon = QStringLiteral("textformat");
        n.detail = QStringLiteral("string · TTL 5s");
        if (QString::fromUtf8(k) != "odd\nname")
            n.query = QStringLiteral("GET ") + n.name;
        // Children of a key are not shown.
        n.children = std::vector<DBTreeNode> {DBTreeNode {"x", "x", "", "", {}, {}}};
        keys.push_back(n);
    }
    // Lengthened after the id and query were set, so only the label is very long when the pane is
    // drawn.
    keys[0].name += QString(5000, u'a');
    script->nodes = keys;
    DBWorkspace ws(fake());
    ws.connectTo(named(DBKind::redis, "cache"));
    DBSession* s = ws.session();
    QStringList ran;
    DBTreePane pane(*s, [&](const QString& q) { ran << q; });
    settle(s);
    QAbstractItemModelTester tester(pane.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(pane.filter()->lineEdit()->placeholderText(), "Key pattern");
    ASSERT_EQ(pane.model()->rowCount(), 1);
    const QModelIndex section = pane.model()->index(0, 0);
    // The script supplies three keys at the top level; the single row above them is added by the
    // model and carries their count.
    EXPECT_EQ(section.data().toString(), "Keys · 3");
    EXPECT_EQ(pane.model()->rowCount(section), 3);
    EXPECT_EQ(pane.model()->rowCount(pane.model()->index(0, 0, section)), 0);
    const QModelIndex odd = pane.model()->index(2, 0, section);
    // Without a query, activating the row runs nothing, the tooltip shows the name instead, and
    // the menu is left with Copy name alone.
    pane.activate(odd);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(odd.data(Qt::ToolTipRole).toString(), "odd\nname");
    std::unique_ptr<QMenu> menu(pane.menuFor(odd, &pane));
    EXPECT_EQ(texts(menu.get()), QStringList {"Copy name"});
    action(menu.get(), "Copy name")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "odd\nname");
    pane.activate(pane.model()->index(1, 0, section));
    EXPECT_EQ(ran, QStringList {"GET my key"});
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        pane.resize(280, 220);
        render(pane, QStringLiteral("tree-redis-%1").arg(QString::fromLatin1(theme)));
    }
}

TEST_F(DBSessionViewTest, TheTreesRowsMirrorRightToLeft)
{
    DBTreeNode key;
    key.id = key.name = QStringLiteral("user:1");
    key.icon = QStringLiteral("textformat");
    key.detail = QStringLiteral("string");
    key.query = QStringLiteral("GET user:1");
    script->nodes = {key};
    DBWorkspace ws(fake());
    ws.connectTo(named(DBKind::redis, "cache"));
    DBSession* s = ws.session();
    // Fixed before anything is painted, because the search below looks for a colour taken from the
    // theme.
    settings->setTheme("midnight");
    settings->setAccent("");
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        // The first pass creates the pane before settle has waited for the session, the second
        // over a tree that is already loaded. The row has to appear in both cases.
        DBTreePane pane(*s, {});
        pane.setLayoutDirection(direction);
        pane.resize(280, 220);
        pane.show();
        settle(s);
        QTreeView* tree = pane.tree();
        tree->expandAll();
        QCoreApplication::processEvents();
        const QModelIndex row = pane.model()->index(0, 0, pane.model()->index(0, 0));
        ASSERT_TRUE(row.isValid());
        const QRect r = tree->visualRect(row);
        QImage image(tree->viewport()->size(), QImage::Format_ARGB32);
        // DrawChildren leaves out the viewport's own background, so the image is filled first to
        // give the search known pixels around the icon.
        image.fill(QColor(30, 30, 34));
        tree->viewport()->render(&image, {}, {}, QWidget::DrawChildren);
        // The key's icon, in the tint only row icons take.
        const QColor ink = Theme::brightCyan();
        // These become the leftmost and rightmost columns with a matching pixel; -1 means none was
        // found. The break leaves only the loop over y, so the scan goes on with the next column.
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                // Each channel may be off by up to 23, which also accepts edge pixels blended
                // slightly with the background.
                if (std::abs(c.red() - ink.red()) < 24 && std::abs(c.green() - ink.green()) < 24
                    && std::abs(c.blue() - ink.blue()) < 24) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        ASSERT_GE(first, 0) << "the icon shows";
        // The far edge is the one tested, so the whole icon must lie in the outer third. In a
        // viewport 270 wide, last must be below 90 from left to right, and first above 180 from
        // right to left.
        if (direction == Qt::LeftToRight)
            EXPECT_LT(last, image.width() / 3);
        else
            EXPECT_GT(first, image.width() * 2 / 3) << "the icon leads the row at the right";
    }
}

TEST_F(DBSessionViewTest, HistoryFollowsTheSessionsConnectionAndEditsTheEditorOnly)
{
    // The saved items refer to these two connections by id, so the same objects must be used to
    // connect later.
    const DBConnection a = named(DBKind::postgres, "a");
    const DBConnection b = named(DBKind::postgres, "b");
    {
        std::vector<DBHistoryItem> items;
        auto item = [&](const char* id, const DBConnection& c, QString text, bool ok) {
            DBHistoryItem h;
            h.id = QString::fromLatin1(id);
            h.connection = c.id;
            h.text = std::move(text);
            h.ok = ok;
            h.ms = 12.5;
            h.date = 788000000;
            items.push_back(h);
        };
        item("H1", a, QStringLiteral("SELECT 1\nFROM one\nWHERE x"), true);
        item("H2", b, QStringLiteral("SELECT broken"), false);
        item("H3", a, QString(10 << 20, u'z'), true);
        JSONArray array;
        for (const auto& h : items)
            array.push_back(h.toJSON());
        // Must be written before the workspace below is made, since that is when the history is
        // read.
        ASSERT_TRUE(BackendFiles::save(JSONValue(std::move(array)), DBFiles::folder, DBFiles::history));
    }
    DBWorkspace ws(fake());
    ASSERT_EQ(ws.history().size(), 3u);
    DBHistoryList list(ws);
    list.resize(270, 400);
    list.show();
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(list.model()->rowCount(), 3);
    const QModelIndex first = list.model()->index(0, 0);
    // Line feeds show as spaces in the list. The stored text keeps them, as the editor check
    // further down proves.
    EXPECT_EQ(first.data().toString(), "SELECT 1 FROM one WHERE x");
    // The 12.5 ms saved above is rounded to a whole number here, whereas the grid's footer keeps a
    // decimal.
    EXPECT_TRUE(first.data(DBHistoryModel::DetailRole).toString().endsWith(QStringLiteral(" · 13 ms")));
    // The third item has 10485760 characters, so the model must cut what it hands out for display.
    EXPECT_LE(list.model()->index(2, 0).data().toString().size(), DBHistoryModel::shownChars);
    // No session: a click changes nothing; Copy still works.
    list.activate(first);
    std::unique_ptr<QMenu> menu(list.menuFor(list.model()->index(1, 0), &list));
    action(menu.get(), "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "SELECT broken");

    ws.connectTo(a);
    settle(ws.session());
    // H2 belongs to the other connection and drops out, which leaves H1 and H3 at rows 0 and 1.
    EXPECT_EQ(list.model()->rowCount(), 2);
    list.activate(list.model()->index(0, 0));
    EXPECT_EQ(ws.session()->editor(), "SELECT 1\nFROM one\nWHERE x");
    EXPECT_FALSE(script->seen().contains(QStringLiteral("execute SELECT 1\nFROM one\nWHERE x")));
    // The 10 MB row still lays out as two lines.
    const QRect big = list.list()->visualRect(list.model()->index(1, 0));
    const QRect small = list.list()->visualRect(list.model()->index(0, 0));
    // The short text takes one line and the long one two, so the rows differ by exactly one line
    // of this font.
    EXPECT_EQ(big.height(), small.height() + QFontMetrics(Theme::monoFont(11.5)).height());
    for (const char* theme : {"midnight", "daylight"}) {
        settings->setTheme(QString::fromLatin1(theme));
        render(list, QStringLiteral("history-%1").arg(QString::fromLatin1(theme)));
    }

    menu.reset(list.menuFor(list.model()->index(0, 0), &list));
    action(menu.get(), "Delete")->trigger();
    EXPECT_EQ(list.model()->rowCount(), 1);
    // The file is read back to show that Delete reached the disk and not just the model.
    QFile file(BackendFiles::path(DBFiles::folder, DBFiles::history));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("\"H1\""));
    ws.disconnect();
    // With no session the list is no longer limited to one connection, so H2 comes back beside H3.
    EXPECT_EQ(list.model()->rowCount(), 2);
    ws.removeHistory(QStringLiteral("H2"));
    ws.removeHistory(QStringLiteral("H3"));
    // H1 was deleted through the menu, so removing H2 and H3 leaves no entries and the note takes
    // their place.
    EXPECT_TRUE(list.showsEmptyNote());
}
