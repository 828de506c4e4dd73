// The database page and its connection sheet over the real drivers: SQLite
// files of the test, the PostgreSQL and Redis servers of tests/support, and a
// private Secret Service judged by secret-tool.

#include "backend/BackendFiles.h"
#include "backend/DBDriverThread.h"
#include "backend/DBHistoryModel.h"
#include "backend/DBKeychain.h"
#include "backend/DBSession.h"
#include "backend/DBTreeModel.h"
#include "backend/DBWorkspace.h"
#include "backend/views/BackendEmpty.h"
#include "backend/views/BackendToolView.h"
#include "backend/views/DBConnectionRow.h"
#include "backend/views/DBConnectionSheet.h"
#include "backend/views/DBHistoryList.h"
#include "backend/views/DBSessionView.h"
#include "backend/views/DBTreePane.h"
#include "backend/views/DBView.h"
#include "backend/Backend.h"
#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "store/AppStore.h"
#include "support/Screenshot.h"
#include "support/Services.h"
#include "support/TestCertificates.h"
#include "support/AnsweringPanels.h"
#include "support/KeyringDrain.h"
#include "support/TestSupport.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/Glass.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/NoticeList.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StatusDot.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WrappedText.h"
#include "../DBFakeDriver.h"
#include "../../ui/views/ViewFixture.h"
#include "DBRender.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace mirelto;
using test::drainKeyring;
using test::TrustCA;
using test::FakeDriver;
using test::Script;

namespace {

// Each test starts with an in-memory keyring, an emptied database folder and file panels that
// answer from `panels`. A test that needs the real Secret Service installs that backend itself,
// and one that needs no real server passes fake() to its workspace.
class DBViewTest : public test::ViewTest {
protected:
    void SetUp() override
    {
        test::ViewTest::SetUp();
        // The application's own palette and style sheet, as in the app.
        ApplicationTheme::install();
        // The fixture keeps its own pointer to the keyring it installs, so a test can read raw
        // entries, plant one or make the keyring fail without going through the workspace.
        keyring = std::make_shared<MemoryKeychain>();
        KeychainStore::setBackend(keyring);
        // Connections and history live in this folder and a DBWorkspace loads them, so it has to
        // be emptied before a test makes its first workspace. Otherwise the counts the tests check
        // would include another test's connections.
        QDir(BackendFiles::folder(DBFiles::folder)).removeRecursively();
        FilePanels::setShared(panels);
    }
    void TearDown() override
    {
        FilePanels::setShared(nullptr);
        test::ViewTest::TearDown();
    }

    // Gives a driver factory for tests that need no server. It holds its own share of the script,
    // so sessions made from it don't depend on the fixture pointer, and every driver it makes
    // follows the same script.
    DBDriverFactory fake()
    {
        return [s = script](const DBConnection&, const QString& password) {
            {
                // The lock covers just the append and is released before the driver is built, so
                // the driver's constructor doesn't run with the mutex held.
                std::lock_guard lock(s->mutex);
                s->passwords << password;
            }
            return std::make_unique<FakeDriver>(s);
        };
    }

    // Waits until the session neither connects, loads its tree nor runs a statement, then handles
    // what is still queued so that the views catch up. A failed ASSERT here leaves this helper
    // only: the calling test goes on, with the failure recorded.
    static void settle(DBSession* s)
    {
        ASSERT_TRUE(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->connecting() && !s->loadingTree() && !s->running(); }, 20000));
        QCoreApplication::processEvents();
    }

    // Puts the text in the session and runs it through the view's own action, then waits for the
    // end, so calls in a row run in order. A session must already be open, because it is used
    // before settle() checks for null.
    static void runTyped(DBView& view, const QString& text)
    {
        DBSession* s = view.workspace().session();
        s->setEditor(text);
        view.sessionView()->runAction();
        settle(s);
    }

    // Builds an unsaved loopback connection with an empty name. The database is filled in just for
    // PostgreSQL with a user: (postgres, 5432, "ana") gets "postgres", while (redis, 6379) leaves
    // it empty.
    static DBConnection network(DBKind kind, quint16 port, const QString& user = {}, bool tls = false)
    {
        DBConnection c;
        c.kind = kind;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.user = user;
        c.database = kind == DBKind::postgres && !user.isEmpty() ? QStringLiteral("postgres") : QString();
        c.tls = tls;
        return c;
    }

    // Runs the sheet's Test with this password typed and gives its result.
    static QString testWith(DBConnectionSheet& sheet, const QString& password)
    {
        // clear() emits no textEdited, but the key clicks do, so the sheet learns the password the
        // way it would from a user typing it.
        QLineEdit* field = sheet.field("password");
        field->clear();
        QTest::keyClicks(field, password);
        // wait() counts signals that arrive after it starts. The test must therefore finish
        // through the event loop and not inside click(), and the checks in between rely on the
        // same thing: no events run there, so they see the sheet still testing.
        QSignalSpy finished(&sheet, &DBConnectionSheet::testFinished);
        sheet.testButton()->click();
        EXPECT_TRUE(sheet.testing());
        EXPECT_FALSE(sheet.testButton()->isEnabled());
        EXPECT_FALSE(sheet.testSpinner()->isHidden());
        EXPECT_TRUE(sheet.resultLabel()->isHidden()) << "a new test empties the old result";
        EXPECT_TRUE(finished.wait(30000));
        EXPECT_TRUE(sheet.testButton()->isEnabled());
        EXPECT_TRUE(sheet.testSpinner()->isHidden());
        return sheet.testResult();
    }

    // Each palette gets a widget made under it, as the app makes its pages.
    void render(const std::function<std::unique_ptr<QWidget>()>& make, const QString& name)
    {
        for (const char* theme : {"midnight", "daylight"}) {
            // The theme is set before make() runs and gets a few milliseconds of event loop to
            // take effect. Files are named like "db-page-empty-midnight", and the theme stays at
            // daylight, the last one, when this returns.
            settings->setTheme(QString::fromLatin1(theme));
            QTest::qWait(20);
            std::unique_ptr<QWidget> w = make();
            test::renderOnSurface(*w, name + u'-' + QString::fromLatin1(theme));
        }
    }

    // A second view over the same workspace, so a render shows the current session and rows
    // without resizing or repainting the view under test.
    static std::unique_ptr<QWidget> page(DBWorkspace& ws)
    {
        auto view = std::make_unique<DBView>(ws);
        view->resize(1100, 700);
        return view;
    }

    std::shared_ptr<MemoryKeychain> keyring;
    // Answers file panels with `chosen` and counts the openings in `opens`. While `chosen` is
    // empty, a panel counts as cancelled.
    std::shared_ptr<test::AnsweringPanels> panels = std::make_shared<test::AnsweringPanels>();
    // Shared by the test and the drivers of fake(): the test steers connecting through it and the
    // factory records the passwords in it.
    std::shared_ptr<Script> script = std::make_shared<Script>();
    QTemporaryDir dir;
};

// Separators become "-", so one comparison with a list checks the labels, their order and their
// grouping.
QStringList texts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Fires the first entry with exactly this label. The labels contain "…", hence fromUtf8. A missing
// entry fails the test but doesn't stop it, so the checks that follow still report.
void trigger(QMenu* menu, const char* text)
{
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8(text))
            return a->trigger();
    ADD_FAILURE() << "no entry " << text;
}

// Finds the row by connection id, since names may repeat after a duplicate. Null means the pane
// has no such row, which is how a deletion is checked.
DBConnectionRow* rowOf(DBView& view, const QString& id)
{
    for (DBConnectionRow* r : view.rows())
        if (r->connection().id == id)
            return r;
    return nullptr;
}

} // namespace

// The inner block is the first run of the application. Its end destroys the view and then the
// workspace the view refers to, so the second workspace can know the connection and its history
// from disk alone.
TEST_F(DBViewTest, ANewUserOpensASQLiteFileRunsFromTheTreeAndFindsItAllAfterARestart)
{
    const QString path = dir.filePath(QStringLiteral("app.sqlite"));
    QString connectionId;
    {
        DBWorkspace ws;
        DBView view(ws);
        view.resize(1100, 700);
        view.show();
        EXPECT_FALSE(view.noSavedNote()->isHidden());
        EXPECT_EQ(view.noSavedNote()->text(), "No saved connections");
        ASSERT_TRUE(view.emptyState());
        EXPECT_FALSE(view.emptyState()->isHidden());
        EXPECT_EQ(view.emptyState()->state()->titleLabel()->text(), "Connect to a database");
        EXPECT_FALSE(view.treePane());
        EXPECT_EQ(texts(view.addButton()->menu()), (QStringList {"New connection…", "Open SQLite file…"}));
        render([&] { return page(ws); }, QStringLiteral("db-page-empty"));

        // A cancelled panel does nothing.
        auto* open = view.emptyState()->findChild<StyledButton*>(QStringLiteral("emptyOpen"));
        ASSERT_TRUE(open);
        open->click();
        // The count shows that the button did reach the panel. Without it, the empty connection
        // list would also pass if the click had done nothing.
        EXPECT_EQ(panels->opens, 1);
        EXPECT_TRUE(ws.connections().empty());

        // No file exists at this path yet. The statements run further down give it its table.
        panels->chosen = {path};
        open->click();
        ASSERT_EQ(ws.connections().size(), 1u);
        // A copy, because the connection is still needed when the list may have changed. Its id
        // goes to the outer variable to be compared after the restart.
        const DBConnection made = ws.connections().front();
        connectionId = made.id;
        EXPECT_EQ(made.name, "app.sqlite");
        EXPECT_EQ(made.kind, DBKind::sqlite);
        // A file connection carries no server address: the port is 0 and the host empty, and the
        // path alone says what to open.
        EXPECT_EQ(made.port, 0);
        EXPECT_TRUE(made.host.isEmpty());
        EXPECT_EQ(made.path, path);
        ASSERT_TRUE(ws.session());
        settle(ws.session());
        // Pending keyring work has to end before the check, or a password written a moment later
        // would go unnoticed.
        drainKeyring();
        EXPECT_FALSE(keyring->raw(DBKeychain::service, made.id)) << "no password for a SQLite file";
        EXPECT_TRUE(view.emptyState()->isHidden());
        ASSERT_TRUE(view.sessionView());
        ASSERT_TRUE(view.treePane());
        ASSERT_EQ(view.rows().size(), 1u);
        EXPECT_TRUE(view.rows()[0]->active());
        EXPECT_TRUE(view.rows()[0]->dot());
        EXPECT_TRUE(view.noSavedNote()->isHidden());

        runTyped(view, QStringLiteral("CREATE TABLE t(a INTEGER, b TEXT);"));
        runTyped(view, QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two');"));
        runTyped(view, QStringLiteral("SELECT * FROM t;"));
        EXPECT_EQ(view.sessionView()->shows(), DBSessionView::Shows::results);
        // The table was made by a typed statement, so the tree is reloaded by hand before it is
        // searched.
        view.treePane()->refresh()->click();
        settle(ws.session());
        DBTreeModel* tree = view.treePane()->model();
        QModelIndex leaf;
        // The tree has two levels, groups and the entries below them. The outer loop stops after
        // the group in which "t" was found, and the index stays invalid if no group has it.
        for (int g = 0; g < tree->rowCount() && !leaf.isValid(); ++g)
            for (int i = 0; i < tree->rowCount(tree->index(g, 0)); ++i)
                if (tree->index(i, 0, tree->index(g, 0)).data().toString() == u"t")
                    leaf = tree->index(i, 0, tree->index(g, 0));
        ASSERT_TRUE(leaf.isValid()) << "the tree shows the new table";
        view.treePane()->activate(leaf);
        settle(ws.session());
        // Activating a table runs a query with the name quoted and at most 100 rows. It also lands
        // at the front of the history, which is kept newest first.
        const QString query = QStringLiteral("SELECT * FROM \"t\" LIMIT 100;");
        EXPECT_EQ(ws.session()->editor(), query);
        EXPECT_EQ(view.sessionView()->editor()->text(), query) << "the node's query replaces the whole editor text";
        ASSERT_FALSE(ws.history().empty());
        EXPECT_EQ(ws.history().front().text, query);
        render([&] { return page(ws); }, QStringLiteral("db-page-connected"));

        view.tabs()->setSelection(1);
        EXPECT_EQ(view.leftTab(), 1);
        EXPECT_FALSE(view.historyList()->isHidden());
        // Four entries: CREATE, INSERT, the typed SELECT and the query of the activated node.
        EXPECT_EQ(view.historyList()->model()->rowCount(), 4);
        view.tabs()->setSelection(0);
    }

    // After a restart the connection and its history are still there, and
    // the same file opens the same connection, even renamed.
    DBWorkspace again;
    // Loaded from the files the first workspace left behind, as nothing else connects the two.
    ASSERT_EQ(again.connections().size(), 1u);
    EXPECT_EQ(again.history().size(), 4u);
    DBConnection renamed = again.connections().front();
    renamed.name = QStringLiteral("renamed");
    // The id is unchanged, so this replaces the stored connection and the list still has one
    // entry. The lookalike saved next is the second.
    again.save(renamed);
    DBConnection lookalike;
    lookalike.path = path; // a PostgreSQL connection is never taken for the file
    again.save(lookalike, QString());
    DBView view(again);
    panels->chosen = {path};
    view.openSQLite();
    // Still two: the file was matched by kind and path, so no third connection was made although
    // the name no longer fits the file and another connection has the same path.
    EXPECT_EQ(again.connections().size(), 2u);
    ASSERT_TRUE(again.session());
    EXPECT_EQ(again.session()->connection().id, connectionId);
    EXPECT_EQ(again.session()->connection().name, "renamed");
    settle(again.session());
    EXPECT_TRUE(rowOf(view, connectionId)->active());
    EXPECT_FALSE(rowOf(view, lookalike.id)->active());

    // A file that is not SQLite: SQLite's own words, and the file is untouched.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // A file full of "x" lacks the header that SQLite looks for, and it isn't empty, which SQLite
    // would accept as a new database.
    QByteArray words(4096, 'x');
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The block closes the file after this, so the bytes are on disk before the session opens
        // it.
        f.write(words);
    }
    panels->chosen = {text};
    view.openSQLite();
    settle(again.session());
    ASSERT_TRUE(view.sessionView());
    EXPECT_EQ(view.sessionView()->shows(), DBSessionView::Shows::error);
    EXPECT_TRUE(view.sessionView()->errorLabel()->text().contains(QStringLiteral("not a database")))
        << view.sessionView()->errorLabel()->text().toStdString();
    // Read back and compared in full, since a driver that set up a new database here would have
    // overwritten the user's file.
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), words);
}

// Uses the fake driver, so connecting can be held at will. The connection goes through its whole
// life here: copied, opened, opened again, and deleted while the second connect is still pending.
TEST_F(DBViewTest, RowsMenusDuplicateAndDeletingTheOpenConnectionWhileItConnects)
{
    DBWorkspace ws(fake());
    DBConnection pg;
    pg.host = QStringLiteral("db.internal");
    pg.user = QStringLiteral("ana");
    ws.save(pg, QStringLiteral("s3cret"));
    DBConnection file;
    file.kind = DBKind::sqlite;
    // An extreme name and a long path. The row has to elide them, because a pane that grew with
    // its content would push the rest of the page aside.
    file.name = QString(10000, u'n');
    file.path = dir.filePath(QString(200, u'p'));
    ws.save(file);
    drainKeyring();
    DBView view(ws);
    view.resize(1000, 640);
    view.show();
    ASSERT_EQ(view.rows().size(), 2u);
    DBConnectionRow* row = view.rows()[0];
    EXPECT_EQ(row->toolTip(), QStringLiteral("PostgreSQL · ") + pg.subtitle());
    EXPECT_EQ(row->nameLabel()->text(), "db.internal") << "an empty name shows the host";
    EXPECT_FALSE(row->active());
    EXPECT_FALSE(row->dot());
    EXPECT_LE(view.rows()[1]->width(), 420) << "a long name is elided, the pane keeps its width";

    // Made without a parent, so the test owns the menu and has to delete it.
    std::unique_ptr<QMenu> menu(view.rowMenu(pg, nullptr));
    EXPECT_EQ(texts(menu.get()), (QStringList {"Connect", "Edit…", "Duplicate", "-", "Delete"}));

    // Duplicate twice: two copies named after the host, the password copied.
    trigger(menu.get(), "Duplicate");
    trigger(menu.get(), "Duplicate");
    drainKeyring();
    // The two saved connections and two copies, which are appended at the end, at indexes 2 and 3.
    // Both are copies of the same source, so their names are equal and the ids alone tell them
    // apart.
    ASSERT_EQ(ws.connections().size(), 4u);
    const DBConnection copy = ws.connections()[2];
    EXPECT_EQ(copy.name, "db.internal copy");
    EXPECT_EQ(ws.connections()[3].name, "db.internal copy");
    EXPECT_NE(copy.id, ws.connections()[3].id);
    EXPECT_EQ(copy.host, pg.host);
    EXPECT_EQ(keyring->raw(DBKeychain::service, copy.id), QByteArray("s3cret"));
    EXPECT_FALSE(ws.session()) << "a copy is not opened";
    std::unique_ptr<QMenu> fileMenu(view.rowMenu(file, nullptr));
    trigger(fileMenu.get(), "Duplicate");
    EXPECT_EQ(ws.connections().back().name, file.name + QStringLiteral(" copy"));

    // A click connects; a click on the open one connects again. The row is
    // active from the moment the session exists.
    QTest::mouseClick(rowOf(view, pg.id), Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(ws.session());
    settle(ws.session());
    // Gives this connection a history entry. Without one, the check after the deletion that its
    // history is gone would pass on an empty list.
    ws.run(QStringLiteral("SELECT 1"));
    settle(ws.session());
    ASSERT_FALSE(ws.history().empty());
    // This is the id of the session, not of the connection. Connecting again makes a new session
    // for the same connection, so a changed id proves that the second click did something.
    const QUuid first = ws.session()->id();
    // Set after the first session has settled, so it affects just the next connect. The fake
    // driver then stays in connecting until release(), which keeps the state still while the
    // checks below run.
    script->holdConnect = true;
    QTest::mouseClick(rowOf(view, pg.id), Qt::LeftButton, {}, QPoint(200, 10));
    ASSERT_TRUE(ws.session());
    EXPECT_NE(ws.session()->id(), first);
    EXPECT_TRUE(ws.session()->connecting());
    DBConnectionRow* active = rowOf(view, pg.id);
    EXPECT_TRUE(active->active());
    ASSERT_TRUE(active->dot());
    // The dot is already green and the icon already selected while the driver is still connecting:
    // the row follows the existence of a session, not its success.
    EXPECT_EQ(active->dot()->color(), Theme::green());
    EXPECT_EQ(active->iconColor(), Glass::selectedIcon());
    for (DBConnectionRow* r : view.rows())
        EXPECT_EQ(r->active(), r == active);
    ASSERT_TRUE(view.treePane());
    EXPECT_EQ(view.treePane()->shows(), DBTreePane::Shows::loading);
    // With no connection there is nothing to run against, so the button stays disabled until
    // connecting ends.
    EXPECT_FALSE(view.sessionView()->runButton()->isEnabled());

    // Delete while it connects: the session closes, the page empties, the
    // password and the history go.
    std::unique_ptr<QMenu> activeMenu(view.rowMenu(pg, nullptr));
    trigger(activeMenu.get(), "Delete");
    // Released after the deletion, so the connection is removed while its driver is still held.
    // The driver must be let go before the test ends, or it would keep waiting.
    script->release();
    drainKeyring();
    EXPECT_FALSE(ws.session());
    EXPECT_FALSE(view.treePane());
    EXPECT_FALSE(view.sessionView());
    EXPECT_FALSE(view.emptyState()->isHidden());
    EXPECT_FALSE(rowOf(view, pg.id));
    EXPECT_FALSE(keyring->raw(DBKeychain::service, pg.id));
    for (const DBHistoryItem& h : ws.history())
        EXPECT_NE(h.connection, pg.id);
    for (DBConnectionRow* r : view.rows())
        EXPECT_FALSE(r->active());

    // Edit… opens the sheet on a copy; closing it leaves nothing edited.
    std::unique_ptr<QMenu> copyMenu(view.rowMenu(copy, nullptr));
    trigger(copyMenu.get(), "Edit…");
    ASSERT_TRUE(view.sheet());
    EXPECT_EQ(view.editing()->id, copy.id);
    EXPECT_EQ(view.sheet()->title(), "Edit connection");
    view.sheet()->reject();
    // Rejecting clears the edited connection at once, but the sheet itself goes away on a later
    // turn of the event loop, hence the wait before the next check.
    EXPECT_FALSE(view.editing());
    QTest::qWait(0);
    EXPECT_FALSE(view.sheet());
    // The first entry is "New connection…", in the menu order that the first test checks.
    view.addButton()->menu()->actions()[0]->trigger();
    ASSERT_TRUE(view.sheet());
    EXPECT_EQ(view.sheet()->title(), "New connection");
    view.sheet()->reject();
}

// Walks one workspace through several sheets in turn. The saved connection keeps its id
// throughout, so the list still has one entry when the cancelled sheet is checked.
TEST_F(DBViewTest, TheSheetsKindFieldsNumberRulesAndSaves)
{
    DBWorkspace ws(fake());
    DBConnection saved = network(DBKind::postgres, 5432, QStringLiteral("me"));
    ws.save(saved, QStringLiteral("stored"));
    drainKeyring();

    DBConnectionSheet sheet(ws, saved);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.passwordKnown(); }, 20000)) << "read off the UI thread";
    EXPECT_EQ(sheet.field("password")->text(), "stored");
    EXPECT_TRUE(sheet.field("password")->secure());
    EXPECT_EQ(sheet.title(), "Edit connection");
    EXPECT_TRUE(sheet.fileFields()->isHidden());
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("keyringNote"))->isHidden());
    EXPECT_EQ(qobject_cast<ThemedLabel*>(sheet.findChild<QWidget*>(QStringLiteral("keyringNote")))->text(),
              "The password is stored in the system keyring, not in the connections file.");

    // The kind-change rule, and fields that come back with their kind.
    sheet.pickKind(DBKind::redis);
    // 5432 is the default of PostgreSQL, so changing the kind swaps it for the default of Redis,
    // and changing back swaps it again. A port the user chose must survive, as 5433 does below
    // through Redis and SQLite.
    EXPECT_EQ(sheet.connection().port, 6379);
    EXPECT_EQ(sheet.field("port")->text(), "6379");
    EXPECT_EQ(sheet.field("user")->placeholderText(), "default");
    // isVisible() also needs the window to be on screen, which the earlier show() provides. The
    // two kinds have different fields for the database, and one of them shows at a time.
    EXPECT_FALSE(sheet.field("database")->isVisible());
    EXPECT_TRUE(sheet.field("redisDB")->isVisible());
    sheet.pickKind(DBKind::postgres);
    EXPECT_EQ(sheet.connection().port, 5432);
    sheet.field("port")->clear();
    QTest::keyClicks(sheet.field("port"), QStringLiteral("5433"));
    sheet.pickKind(DBKind::redis);
    EXPECT_EQ(sheet.connection().port, 5433);
    sheet.pickKind(DBKind::sqlite);
    EXPECT_EQ(sheet.connection().port, 5433);
    EXPECT_TRUE(sheet.networkFields()->isHidden());
    EXPECT_FALSE(sheet.fileFields()->isHidden());
    sheet.pickKind(DBKind::postgres);
    EXPECT_EQ(sheet.field("host")->text(), "127.0.0.1") << "SQLite to PostgreSQL brings back the host";
    EXPECT_EQ(sheet.connection().host, "127.0.0.1");

    // One text put into the port field and the number it must leave, both in the connection and in
    // the field itself.
    struct Typed {
        const char* name;
        QString text;
        qint64 stored;
    };
    // Characters other than plain digits are dropped: "54a32" becomes 5432 and "-1 2" becomes 12.
    // Twenty nines fit no port and give 0. Full-width digits don't count as digits, so they leave
    // nothing, which is 0 as well, like a cleared field.
    const std::vector<Typed> typed = {
        {"a letter inside", QStringLiteral("54a32"), 5432},
        {"signs and spaces", QStringLiteral("-1 2"), 12},
        {"twenty nines", QString(20, u'9'), 0},
        {"full-width digits", QStringLiteral("５４３２"), 0},
        {"cleared", QString(), 0},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.name);
        // As pasted over the whole field.
        sheet.field("port")->selectAll();
        // A cleared field is made with a key press on the selection, as a user would do it. In
        // both branches the selection is replaced, so no case builds on the text of the one
        // before.
        if (t.text.isEmpty())
            QTest::keyClick(sheet.field("port"), Qt::Key_Backspace);
        else
            sheet.field("port")->insert(t.text);
        EXPECT_EQ(sheet.connection().port, t.stored);
        // The field is rewritten to match the stored number, so what the user sees is what gets
        // saved: after clearing, it reads "0".
        EXPECT_EQ(sheet.field("port")->text(), QString::number(t.stored));
    }
    sheet.field("port")->clear();
    // The same text key by key, where the correction happens while typing: after "54a" the field
    // is back at "54", and "32" completes 5432. The saved port below confirms it.
    QTest::keyClicks(sheet.field("port"), QStringLiteral("54a32"));

    // Save with an empty password removes the stored one.
    sheet.field("password")->selectAll();
    QTest::keyClick(sheet.field("password"), Qt::Key_Backspace);
    sheet.save();
    drainKeyring();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(ws.connections().front().port, 5432);
    EXPECT_FALSE(keyring->raw(DBKeychain::service, saved.id));

    // SQLite reads and stores no password; Return saves and connects.
    keyring->store(DBKeychain::service, saved.id, QStringLiteral("kept"));
    // Shares its id with the entry just planted in the keyring, so a sheet that read or removed
    // the password of a SQLite connection would show up in the checks below.
    DBConnection asFile = saved;
    asFile.kind = DBKind::sqlite;
    asFile.path = dir.filePath(QStringLiteral("x.db"));
    DBConnectionSheet fileSheet(ws, asFile);
    // True at once and without a wait, because for a file there is no keyring read to wait for.
    EXPECT_TRUE(fileSheet.passwordKnown());
    EXPECT_TRUE(fileSheet.password().isEmpty());
    const QString chosen = dir.filePath(QStringLiteral("chosen.db"));
    panels->chosen = {chosen};
    fileSheet.chooseButton()->click();
    EXPECT_EQ(fileSheet.field("path")->text(), chosen);
    QTest::keyClick(fileSheet.field("name"), Qt::Key_Return);
    EXPECT_EQ(fileSheet.result(), QDialog::Accepted);
    drainKeyring();
    // The save left the entry as it was. Removing it, as an empty password does for a server,
    // would lose the password if the user switched the kind back.
    EXPECT_EQ(keyring->raw(DBKeychain::service, saved.id), QByteArray("kept"));
    ASSERT_TRUE(ws.session());
    EXPECT_EQ(ws.session()->connection().path, chosen);
    settle(ws.session());

    // Escape cancels and drops the edits.
    DBConnectionSheet dropped(ws, DBConnection());
    EXPECT_EQ(dropped.title(), "New connection");
    QTest::keyClicks(dropped.field("name"), QStringLiteral("never"));
    QTest::keyClick(dropped.field("name"), Qt::Key_Escape);
    EXPECT_EQ(dropped.result(), QDialog::Rejected);
    // Still one: the SQLite version replaced the saved connection under the same id, and the
    // cancelled sheet added nothing.
    EXPECT_EQ(ws.connections().size(), 1u);

    // With no keyring the save still lists the connection, the page says
    // why, and no file holds the password.
    DBView view(ws);
    // Set before the sheet is made, so both its read and its later save meet the failing keyring.
    // The view already exists by then and has to pick the notice up while it is open.
    keyring->setFailure(QStringLiteral("no Secret Service"));
    DBConnectionSheet lost(ws, network(DBKind::redis, 6379));
    drainKeyring();
    EXPECT_FALSE(lost.passwordKnown()) << "a failed read is not an empty password";
    QTest::keyClicks(lost.field("password"), QStringLiteral("lost-pw"));
    lost.save();
    drainKeyring();
    EXPECT_FALSE(view.noticeLabel()->isHidden());
    EXPECT_TRUE(ws.notice().contains(QStringLiteral("no Secret Service")));
    for (const QString& name : {DBFiles::connections, DBFiles::history}) {
        QFile f(BackendFiles::path(DBFiles::folder, name));
        // A file that can't be opened is skipped, since one that was never written can't hold the
        // password either.
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains("lost-pw")) << name.toStdString();
        }
    }
    keyring->setFailure(QString());
}

// Real servers check the exact words a user gets. The fake driver couldn't show how an error of
// the server or of TLS is turned into the sheet's result.
TEST_F(DBViewTest, TheSheetsTestAgainstPostgresAndRedis)
{
    test::TestCA ca;
    const auto cert = ca.loopback();
    test::PostgresServer pg({QStringLiteral("scram-sha-256"), cert.cert, cert.key});
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    // Has no certificate, so it serves as the server that refuses TLS.
    test::PostgresServer plain;
    ASSERT_TRUE(plain.start()) << plain.error().toStdString();
    test::RedisServer redis(QStringLiteral("top-secret"));
    ASSERT_TRUE(redis.start()) << redis.error().toStdString();
    // Makes an enabled Redis user with its own password and access to every key, channel and
    // command, so a failed case can be blamed on the password and not on missing rights.
    ASSERT_EQ(redis.cli({"ACL", "SETUSER", "ana", "on", ">ana-pw", "~*", "&*", "+@all"}).trimmed(), "OK");
    // Has to be in place before the TLS case connects, because the certificate of the server comes
    // from the test's own authority.
    TrustCA trust(ca.caPath());

    DBWorkspace ws;
    struct Case {
        const char* name;
        DBConnection connection;
        QString password;
        // The rest of the message can be words of the server or the TLS library, so the part owned
        // by this program, or a stable start, is what gets compared.
        QString result; // a prefix of it
        bool ok;
    };
    const std::vector<Case> cases = {
        {"SCRAM over TLS", network(DBKind::postgres, pg.port(), pg.user(), true), pg.password(), "Connection works", true},
        {"a wrong password", network(DBKind::postgres, pg.port(), pg.user()), QStringLiteral("nope"),
         "FATAL: password authentication failed for user \"mirelto\"", false},
        {"TLS refused", network(DBKind::postgres, plain.port(), plain.user(), true), plain.password(),
         "TLS failed. The server may not support SSL: ", false},
        {"a refused port", network(DBKind::postgres, test::closedPort(), pg.user()), pg.password(),
         "Connection refused. Is the server running?", false},
        {"Redis with its ACL user", network(DBKind::redis, redis.port(), QStringLiteral("ana")), QStringLiteral("ana-pw"),
         "Connection works", true},
        {"Redis with a wrong password", network(DBKind::redis, redis.port(), QStringLiteral("ana")), QStringLiteral("x"),
         "WRONGPASS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sheet for each case, so neither a result nor a password is carried over from the
        // previous one.
        DBConnectionSheet sheet(ws, c.connection);
        sheet.show();
        // The read of the stored password must be over before typing starts, so that its answer
        // can't arrive on top of the typed text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.passwordKnown(); }, 20000));
        const QString result = testWith(sheet, c.password);
        EXPECT_TRUE(result.startsWith(c.result)) << result.toStdString();
        EXPECT_EQ(sheet.testOK(), c.ok);
        EXPECT_EQ(sheet.resultLabel()->text(), result);
        EXPECT_FALSE(sheet.resultLabel()->isHidden());
        EXPECT_TRUE(sheet.resultLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_EQ(sheet.resultLabel()->palette().color(QPalette::WindowText), c.ok ? Theme::green() : Theme::red());
        EXPECT_TRUE(ws.connections().empty()) << "a test saves nothing";
    }

    // A sheet closed mid-test: the test still ends and closes its session.
    auto* sheet = new DBConnectionSheet(ws, network(DBKind::postgres, pg.port(), pg.user()));
    sheet->field("password")->setText(pg.password());
    // setText() emits textChanged but not textEdited, so the signal is sent by hand for the sheet
    // to take the password as typed.
    Q_EMIT sheet->field("password")->textEdited(pg.password());
    // Counted before the click. The count is one higher right after it, and its return to this
    // number shows that the driver thread ended although the sheet that started it is gone.
    const int threads = DBDriverThread::running();
    sheet->testButton()->click();
    EXPECT_EQ(DBDriverThread::running(), threads + 1);
    delete sheet;
    EXPECT_TRUE(QTest::qWaitFor([&] { return DBDriverThread::running() == threads; }, 20000));

    // Renders of the sheet of each kind, with a result.
    for (DBKind kind : DBKinds::allCases) {
        DBConnection c = network(kind, kind == DBKind::redis ? redis.port() : pg.port(), QStringLiteral("ana"));
        c.name = QStringLiteral("Local");
        c.path = QStringLiteral("/home/me/app.sqlite");
        render(
            [&]() -> std::unique_ptr<QWidget> {
                auto shown = std::make_unique<DBConnectionSheet>(ws, c);
                // The test runs inside the factory, so the sheet of each theme has its own result:
                // success for Redis, a failed login for PostgreSQL. A SQLite sheet has no password
                // to type and is rendered without a result.
                if (kind != DBKind::sqlite)
                    testWith(*shown, kind == DBKind::redis ? QStringLiteral("ana-pw") : QStringLiteral("wrong"));
                return shown;
            },
            QStringLiteral("db-sheet-") + DBKinds::rawValue(kind));
    }
}

// The side pane shows each notice whole at the pane's widths, a set-aside
// file and a missing keyring both, and the keyring's own error only under
// Details.
TEST_F(DBViewTest, TheSidePaneShowsEveryNoticeWhole)
{
    const QString connections = BackendFiles::path(DBFiles::folder, DBFiles::connections);
    // The set-up removed the folder, and opening a file for writing doesn't create missing
    // folders.
    QDir().mkpath(QFileInfo(connections).path());
    {
        QFile bad(connections);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // JSON cut off in the middle. The block closes the file before the workspace loads it, and
        // the workspace must set it aside under a new name with ".unreadable-" in it.
        bad.write("[{\"id\": ");
    }
    const QString error = QStringLiteral("Failed to execute child process \u201cdbus-launch\u201d (No such file or directory)");
    keyring->setFailure(error);
    DBWorkspace ws(fake());
    DBConnectionSheet sheet(ws, network(DBKind::postgres, 5432, QStringLiteral("ana")));
    drainKeyring();
    QTest::keyClicks(sheet.field("password"), QStringLiteral("pw"));
    sheet.save();
    drainKeyring();
    // One notice from loading the broken file and one from the save without a keyring, in the
    // order in which they happened.
    ASSERT_EQ(ws.notices().size(), 2u) << ws.notice().toStdString();
    EXPECT_TRUE(ws.notices()[0].text.contains(QStringLiteral(".unreadable-"))) << ws.notices()[0].text.toStdString();
    EXPECT_EQ(ws.notices()[1].text, DBKeychain::heldNotice());
    EXPECT_EQ(ws.notices()[1].detail, error);

    // A roomy and a small window, as the notices wrap differently in each.
    for (const QSize size : {QSize(1030, 840), QSize(720, 480)}) {
        render([&]() -> std::unique_ptr<QWidget> {
            auto shown = page(ws);
            shown->resize(size);
            return shown;
        }, QStringLiteral("db-notices-%1").arg(size.width()));
        for (const char* theme : {"midnight", "daylight"}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(size.width()));
            settings->setTheme(QString::fromLatin1(theme));
            DBView view(ws);
            view.resize(size);
            view.show();
            QCoreApplication::processEvents();
            NoticeList* list = view.noticeLabel();
            ASSERT_FALSE(list->isHidden());
            for (int i = 0; i < 2; ++i) {
                WrappedText* text = list->textView(i);
                ASSERT_TRUE(text);
                const QStringList lines = text->shownLines();
                EXPECT_GT(lines.size(), 1) << "a notice this long takes more than one line of the pane";
                // A copy, because remove() changes the string it is called on. Spaces are taken
                // out on both sides, since a line break may swallow the space it replaces, and
                // what is left must match character by character.
                QString whole = text->text();
                EXPECT_EQ(lines.join(QString()).remove(u' '), whole.remove(u' ')) << "every character is shown";
                // Wrapped text that gets less height than it needs for its width would be cut off
                // at the bottom even though its lines are complete.
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line has its room";
                EXPECT_LE(text->width(), list->width());
            }
            // The button exists just where a notice has a detail, so the notice about the file
            // gives null.
            EXPECT_EQ(list->detailsButton(0), nullptr) << "a file notice has no system error";
            QAbstractButton* details = list->detailsButton(1);
            ASSERT_TRUE(details);
            EXPECT_TRUE(list->detailLabel(1)->isHidden()) << "the system's error is a detail";
            details->click();
            EXPECT_FALSE(list->detailLabel(1)->isHidden());
            EXPECT_EQ(list->detailLabel(1)->text(), error);
            EXPECT_EQ(details->text(), "Hide details");
            test::screenshot(view, QStringLiteral("db-notices-details-%1-%2").arg(size.width()).arg(QString::fromLatin1(theme)));
        }
    }
    keyring->setFailure(QString());
}

// The sheet's note says where the password will be kept: in the keyring, or,
// without one, only until MirelTo quits, in the side pane's words.
TEST_F(DBViewTest, TheSheetSaysWhereThePasswordIsKept)
{
    const QString stored = QStringLiteral("The password is stored in the system keyring, not in the connections file.");
    // `opened` is the kind the sheet starts with and `shown` the one picked afterwards. Where they
    // are equal, the pick changes nothing.
    struct Case {
        const char* name;
        bool keyring;
        DBKind opened;
        DBKind shown;
        QString note;
    };
    // The last two cases start as a SQLite file, for which no password is read. The sheet still
    // has to find out about the keyring once the kind becomes a server.
    const std::vector<Case> cases = {
        {"a keyring", true, DBKind::postgres, DBKind::postgres, stored},
        {"no keyring", false, DBKind::postgres, DBKind::postgres, DBKeychain::heldNotice()},
        {"no keyring, Redis", false, DBKind::redis, DBKind::redis, DBKeychain::heldNotice()},
        {"no keyring, a SQLite file made a server", false, DBKind::sqlite, DBKind::postgres, DBKeychain::heldNotice()},
        {"a keyring, a SQLite file made a server", true, DBKind::sqlite, DBKind::redis, stored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty failure text means a working keyring. It is set before the sheet exists, so the
        // sheet meets it from its first request.
        keyring->setFailure(c.keyring ? QString() : QStringLiteral("no Secret Service on the bus"));
        DBWorkspace ws(fake());
        DBConnection connection = network(c.opened, 5432, QStringLiteral("ana"));
        DBConnectionSheet sheet(ws, connection);
        sheet.show();
        sheet.pickKind(c.shown);
        // The note depends on the answer of the keyring, so that work is finished first and its
        // result then delivered through the event loop.
        drainKeyring();
        QCoreApplication::processEvents();
        ASSERT_FALSE(sheet.keyringNote()->isHidden());
        EXPECT_EQ(sheet.keyringNote()->text(), c.note);
        // Spaces turn into dashes and commas go, so "no keyring, Redis" is saved as
        // "db-sheet-note-no-keyring-Redis".
        test::screenshot(sheet, QStringLiteral("db-sheet-note-%1").arg(QString::fromLatin1(c.name).replace(u' ', u'-').remove(u',')));
    }
    keyring->setFailure(QString());
}

// Without a Secret Service the password the sheet tested still opens the
// connection: it is held for this run, the page says so, and no file has it.
TEST_F(DBViewTest, WithoutASecretServiceTheSavedPasswordConnectsUntilQuit)
{
    test::PostgresServer pg;
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    // No session bus at all: libsecret finds no Secret Service.
    KeychainStore::setBackend(secretServiceKeychain());
    // No factory is passed, so the real driver connects and a wrong or missing password would be
    // refused by the server.
    DBWorkspace ws;
    DBView view(ws);
    DBConnectionSheet sheet(ws, network(DBKind::postgres, pg.port(), pg.user()));
    drainKeyring();
    EXPECT_EQ(testWith(sheet, pg.password()), "Connection works");
    sheet.saveAndConnect();
    drainKeyring();
    ASSERT_EQ(ws.connections().size(), 1u);
    const DBConnection saved = ws.connections().front();
    DBSession* first = ws.session();
    settle(first);
    EXPECT_TRUE(first->connected()) << first->error().toStdString();

    // Connecting again later, as a click on the row does.
    ws.connectTo(saved);
    // Fetched anew, since connecting again makes another session. `first` must not be used from
    // here on.
    DBSession* again = ws.session();
    settle(again);
    EXPECT_TRUE(again->connected()) << again->error().toStdString();
    EXPECT_TRUE(again->error().isEmpty()) << again->error().toStdString();

    // The sheet opened again shows the password it holds.
    DBConnectionSheet edit(ws, saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.passwordKnown(); }, 20000));
    EXPECT_EQ(edit.field("password")->text(), pg.password());

    EXPECT_TRUE(ws.notice().contains(QStringLiteral("kept only until MirelTo quits"))) << ws.notice().toStdString();
    EXPECT_FALSE(view.noticeLabel()->isHidden());
    // Searches every file below the folder, not just the two known ones, so a password written
    // under another name would be found as well.
    QDirIterator files(BackendFiles::folder(DBFiles::folder), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(pg.password().toUtf8())) << f.fileName().toStdString();
    }
    ws.disconnect();
}

// The driver is fake because the keyring is the subject here. What was stored is read back with a
// separate program, so the test doesn't rely on the same code for both writing and reading.
TEST_F(DBViewTest, TheSecretServiceHoldsWhatTheSheetAndDuplicateStore)
{
    test::PrivateSecretService service;
    // The service has to run before the backend is installed and the sheet makes its first read,
    // or that read would fail.
    ASSERT_TRUE(service.start()) << service.error().toStdString();
    KeychainStore::setBackend(secretServiceKeychain());
    DBWorkspace ws(fake());
    DBView view(ws);
    DBConnectionSheet sheet(ws, network(DBKind::postgres, 5432, QStringLiteral("ana")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.passwordKnown(); }, 20000));
    QTest::keyClicks(sheet.field("password"), QStringLiteral("p@ss/word"));
    sheet.save();
    drainKeyring();
    ASSERT_EQ(ws.connections().size(), 1u);
    const DBConnection source = ws.connections().front();
    // The connection id is the account name in the keyring. `ok` reports whether the tool
    // succeeded, which tells a missing entry from a password that happens to be empty.
    auto lookup = [&](const QString& id, bool* ok) {
        return service.secretTool({"lookup", "service", DBKeychain::service, "account", id}, ok);
    };
    bool ok = false;
    EXPECT_EQ(lookup(source.id, &ok), "p@ss/word");
    EXPECT_TRUE(ok);

    std::unique_ptr<QMenu> menu(view.rowMenu(source, nullptr));
    trigger(menu.get(), "Duplicate");
    drainKeyring();
    ASSERT_EQ(ws.connections().size(), 2u);
    // The copy has its own id and so its own keyring entry. That is what lets it be deleted below
    // without touching the entry of the source.
    const QString copyId = ws.connections().back().id;
    EXPECT_EQ(lookup(copyId, &ok), "p@ss/word");
    EXPECT_TRUE(ok);

    std::unique_ptr<QMenu> copyMenu(view.rowMenu(ws.connections().back(), nullptr));
    trigger(copyMenu.get(), "Delete");
    drainKeyring();
    // The output is of no interest here, as the failure of the lookup is what proves that the
    // entry is gone.
    lookup(copyId, &ok);
    EXPECT_FALSE(ok) << "deleting a connection removes its password";
    EXPECT_EQ(lookup(source.id, &ok), "p@ss/word");
}

TEST_F(DBViewTest, TheDatabaseToolShowsThePageOverTheSharedWorkspace)
{
    AppStore store(test::freePort());
    BackendToolView tool(BackendTool::database, store);
    // Null if the tool made some other page, which the next line turns into a failure before the
    // pointer is used.
    auto* page = qobject_cast<DBView*>(tool.page());
    ASSERT_TRUE(page);
    // Addresses are compared, not contents: a page with a workspace of its own would look the same
    // at first but miss the changes made elsewhere.
    EXPECT_EQ(&page->workspace(), &Backend::shared().databases());
    EXPECT_EQ(page->leftTab(), 0);
    EXPECT_FALSE(page->editing());
}
