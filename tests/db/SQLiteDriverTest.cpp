/*
 * Runs the SQLite driver on real files in a temporary folder and compares what it returns with
 * exact tags, cells and error messages. The sqlite3 program serves as a second opinion: it
 * prepares files the driver then reads, and reads back what the driver wrote. Most tests call the
 * driver directly on the test's own thread. The last goes through DBSession, where the run reports
 * back by callback and the test has to keep the event loop turning.
 */
#include "db/DBDriverThread.h"
#include "db/DBSession.h"
#include "db/SQLiteDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace mirelto;

namespace {

// GoogleTest makes a new fixture for each test, so each has its own folder and no database is
// shared between them.
class SQLiteDriverTest : public ::testing::Test {
protected:
    QString path(const char* name = "app.db") const { return dir.filePath(QString::fromUtf8(name)); }

    // The sqlite3 program as the judge.
    QByteArray cli(const QString& file, const QString& sql, bool* ok = nullptr) const
    {
        // Runs to its end before returning, so the file can be opened or altered straight
        // afterwards.
        const test::ProcessResult r = test::run(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file, sql});
        if (ok)
            *ok = r.finished && r.exitCode == 0;
        EXPECT_TRUE(r.finished) << "sqlite3 is needed (Debian package sqlite3)";
        // Errors are appended to the output, so a complaint from sqlite3 shows up in the failed
        // comparison instead of vanishing.
        return r.out + r.err;
    }

    // Unwraps a result that should have succeeded. A failure is recorded with its message but does
    // not stop the test: the caller gets an empty vector, so check its size before indexing into
    // it.
    static std::vector<DBResultSet> ok(DBResult<std::vector<DBResultSet>> r)
    {
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message.toStdString());
        return r.ok() ? std::move(r.value()) : std::vector<DBResultSet>{};
    }

    static QStringList tags(const std::vector<DBResultSet>& results)
    {
        QStringList out;
        for (const DBResultSet& r : results)
            out << r.tag;
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SQLiteDriverTest, RunsEveryStatementOfATextOnANewFile)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    const auto results = ok(driver.execute(QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES (1),(2); SELECT * FROM t;")));
    // A tag is the statement's first word and a count: rows changed for INSERT, rows returned for
    // SELECT, 0 for CREATE.
    EXPECT_EQ(tags(results), (QStringList{"CREATE 0", "INSERT 2", "SELECT 2"}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].columns.isEmpty());
    EXPECT_TRUE(results[1].rows.empty());
    EXPECT_EQ(results[2].columns, QStringList{"a"});
    EXPECT_EQ(results[2].rows, (std::vector<DBResultSet::Row>{{QStringLiteral("1")}, {QStringLiteral("2")}}));
    EXPECT_LE(results[0].ms, results[2].ms) << "ms counts from the start of the run";
    // Read by another process, which shows that the table reached the file and not just this
    // connection.
    EXPECT_EQ(cli(path(), QStringLiteral(".tables")).trimmed(), "t");

    // Trailing ";" and comments make no result; lower case verbs are upper-cased.
    EXPECT_EQ(tags(ok(driver.execute(QStringLiteral("update t set a = a + 1;;  -- done\n/* end */")))),
              QStringList{"UPDATE 2"});
    EXPECT_EQ(tags(ok(driver.execute(QStringLiteral("  \n  insert   into t values (3)")))), QStringList{"INSERT 1"});
    driver.close();
    // Closing twice is allowed. Afterwards execute fails with a message of its own, while tree
    // still succeeds and is merely empty.
    driver.close();
    EXPECT_EQ(driver.execute(QStringLiteral("SELECT 1")).error().message, QStringLiteral("Not connected"));
    EXPECT_TRUE(driver.tree({}).value().empty());
}

TEST_F(SQLiteDriverTest, ConnectFailsWithTheLibrarysMessage)
{
    EXPECT_EQ(SQLiteDriver(QString()).connect().error().message, QStringLiteral("Choose a database file"));
    SQLiteDriver neverOpened(path());
    // Closing a driver that was never connected must be harmless too.
    neverOpened.close();
    EXPECT_EQ(neverOpened.execute(QStringLiteral("SELECT 1")).error().message, QStringLiteral("Not connected"));

    // The path is used as given: "~" is no home folder.
    SQLiteDriver tilde(QStringLiteral("~/no-such-folder-here/x.db"));
    EXPECT_FALSE(tilde.connect().ok());

    QFile plain(path("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // The file must not be empty: SQLite takes a file of zero length for a new database and would
    // accept it.
    plain.write(QByteArray(4096, 'z'));
    plain.close();
    struct Case {
        QString path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {path("notes.txt"), "file is not a database"},
        {dir.path(), "unable to open database file"},
        {path("notes.txt") + QStringLiteral("/below.db"), "unable to open database file"},
    };
    for (const Case& c : cases) {
        SQLiteDriver driver(c.path);
        const auto connected = driver.connect();
        // SQLite can open a file without reading it, so a file that is no database may be noticed
        // only by the first query. The message is taken from whichever step fails.
        const QString message =
            connected.ok() ? driver.execute(QStringLiteral("SELECT * FROM sqlite_master")).error().message
                           : connected.error().message;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.path.toStdString();
    }
    QFile again(path("notes.txt"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(4096, 'z')) << "nothing written";
}

TEST_F(SQLiteDriverTest, CellsShowEachStorageClass)
{
    bool done = false;
    // Written by sqlite3, so the reading side is tested without relying on the driver's own
    // inserts.
    cli(path(), QStringLiteral("CREATE TABLE v(x); INSERT INTO v VALUES (3.0), (2.5), (1e15), (-0.0), (0.1), (1e300), "
                               "(9007199254740993), (-42), ('ab' || char(0) || 'cd'), (CAST(x'ff41' AS TEXT)), (x''), "
                               "(x'0a0bff'), (randomblob(100)), (NULL), ('é✓'), (999999999999999.0), (-1e15);"),
        &done);
    ASSERT_TRUE(done);
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    // The rowid order is the order of insertion, which lets the expected cells be matched by
    // position.
    const auto results = ok(driver.execute(QStringLiteral("SELECT x FROM v ORDER BY rowid")));
    ASSERT_EQ(results.size(), 1u);
    std::vector<DBResultSet::Cell> cells;
    for (const auto& row : results[0].rows)
        cells.push_back(row.at(0));
    ASSERT_EQ(cells.size(), 17u);
    // Reals show at most 15 significant digits: 999999999999999.0 fits, 1e15 would need 16 and
    // takes an exponent. 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers
    // must not pass through one. Text stops at a zero byte, and a byte that is not UTF-8 becomes
    // U+FFFD; the A after that escape is the letter from the data. Cell 12 is random, so it is
    // compared with itself here and by its shape below.
    const std::vector<DBResultSet::Cell> expected = {
        QStringLiteral("3"), QStringLiteral("2.5"), QStringLiteral("1e+15"), QStringLiteral("0"), QStringLiteral("0.1"),
        QStringLiteral("1e+300"), QStringLiteral("9007199254740993"), QStringLiteral("-42"), QStringLiteral("ab"),
        QStringLiteral("\uFFFDA"), QStringLiteral("x''"), QStringLiteral("x'0a0bff'"), cells[12], std::nullopt,
        QStringLiteral("é✓"), QStringLiteral("999999999999999"), QStringLiteral("-1e+15")};
    EXPECT_EQ(cells, expected);
    ASSERT_TRUE(cells[12]);
    EXPECT_TRUE(cells[12]->startsWith(QStringLiteral("x'")));
    EXPECT_TRUE(cells[12]->endsWith(QStringLiteral("\u2026' (100 B)")));
    // Two characters for x', then 64 bytes at two hex digits each, then the ellipsis and the full
    // size.
    EXPECT_EQ(cells[12]->size(), 2 + 128 + QStringLiteral("\u2026' (100 B)").size());

    // What sqlite3 reads of values the driver wrote.
    ok(driver.execute(QStringLiteral("CREATE TABLE w(r REAL, b BLOB, t TEXT); INSERT INTO w VALUES (2.25, x'00ff', 'a''b');")));
    EXPECT_EQ(cli(path(), QStringLiteral("SELECT r, hex(b), t FROM w")).trimmed(), "2.25|00FF|a'b");
}

TEST_F(SQLiteDriverTest, AHundredMegabyteBlobShowsSixtyFourBytesAndItsSize)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    // zeroblob makes the value without a table. Only 128 digits may appear, while the size in
    // brackets is still that of the whole blob.
    const auto results = ok(driver.execute(QStringLiteral("SELECT zeroblob(100000000)")));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].rows[0][0], QStringLiteral("x'") + QString(128, QLatin1Char('0')) + QStringLiteral("\u2026' (100000000 B)"));
}

TEST_F(SQLiteDriverTest, RowsPastTheCapAreSteppedAndDropped)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    // One row more than the 50000 that are kept, the smallest table that shows the cut.
    const auto results = ok(driver.execute(QStringLiteral(
        "CREATE TABLE n(i); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 50001) "
        "INSERT INTO n SELECT i FROM c; SELECT i FROM n; SELECT count(*) FROM n;")));
    // An INSERT that begins with WITH is tagged by that word but still counts its changed rows.
    // The capped SELECT counts the rows kept, so only the truncated flag tells that there were
    // more, and the statement after it runs as usual.
    EXPECT_EQ(tags(results), (QStringList{"CREATE 0", "WITH 50001", "SELECT 50000", "SELECT 1"}));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2].rows.size(), 50000u);
    EXPECT_TRUE(results[2].truncated);
    EXPECT_FALSE(results[3].truncated);
    EXPECT_EQ(results[2].rows.back()[0], QStringLiteral("50000"));
}

TEST_F(SQLiteDriverTest, AFailureDropsEveryResultButEarlierStatementsStayRun)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    // Statements are compiled and run one after another: the first has taken effect before the
    // second is found to be wrong, and the third is never reached.
    const auto failed = driver.execute(QStringLiteral("CREATE TABLE one(a); SELEC oops; CREATE TABLE three(a);"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, QStringLiteral("near \"SELEC\": syntax error"));
    EXPECT_EQ(cli(path(), QStringLiteral(".tables")).trimmed(), "one");

    // A failure while stepping: the statement is finalized, the message is SQLite's.
    const auto stepping = driver.execute(QStringLiteral("INSERT INTO one VALUES (1); SELECT abs(-9223372036854775807 - 1);"));
    ASSERT_FALSE(stepping.ok());
    EXPECT_EQ(stepping.error().message, QStringLiteral("integer overflow"));
    EXPECT_EQ(tags(ok(driver.execute(QStringLiteral("SELECT * FROM one")))), QStringList{"SELECT 1"});
}

TEST_F(SQLiteDriverTest, TheTreeListsTablesAndViewsAndQuotesEveryName)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    auto tree = driver.tree({}).value();
    // The Tables group is there even in an empty database, with an empty list of children; a leaf
    // has no list at all. Views appears only once there is a view to show.
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].name, QStringLiteral("Tables"));
    EXPECT_EQ(tree[0].detail, QStringLiteral("0"));
    EXPECT_EQ(tree[0].children, std::vector<DBTreeNode>{});
    EXPECT_EQ(tree[0].query, std::nullopt);

    const QStringList names = {"plain", "with \"quotes\"", "semi; DROP TABLE plain; --", "spaced name", "Ünïcødé",
                               "ИЗДЕЛИЯ"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A double quote inside a quoted SQL name is written twice.
        QString quoted = names[i];
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // Each table gets its index in names as its only row, so the value a leaf's query returns
        // tells which table it really read. The arg calls are chained, so a name added to the list
        // must not hold a mark such as %1, which the second call would fill.
        ok(driver.execute(QStringLiteral("CREATE TABLE \"%1\"(n); INSERT INTO \"%1\" VALUES (%2);").arg(quoted).arg(i)));
    }
    ok(driver.execute(QStringLiteral("CREATE VIEW \"a \"\"view\"\"\" AS SELECT n FROM plain;")));

    tree = driver.tree({}).value();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].detail, QStringLiteral("6"));
    EXPECT_EQ(tree[1].id, QStringLiteral("views"));
    EXPECT_EQ(tree[1].name, QStringLiteral("Views"));
    EXPECT_EQ(tree[1].icon, QStringLiteral("folder"));
    ASSERT_EQ(tree[1].children->size(), 1u);
    EXPECT_EQ(tree[1].children->front().icon, QStringLiteral("eye"));
    EXPECT_EQ(tree[1].children->front().query, QStringLiteral("SELECT * FROM \"a \"\"view\"\"\" LIMIT 100;"));
    for (const DBTreeNode& leaf : *tree[0].children) {
        EXPECT_EQ(leaf.icon, QStringLiteral("tablecells"));
        EXPECT_EQ(leaf.children, std::nullopt);
        // Each leaf's query selects exactly its own table.
        const auto rows = ok(driver.execute(*leaf.query));
        ASSERT_EQ(rows.size(), 1u) << leaf.name.toStdString();
        ASSERT_EQ(rows[0].rows.size(), 1u) << leaf.name.toStdString();
        EXPECT_EQ(rows[0].rows[0][0], QString::number(names.indexOf(leaf.name))) << leaf.name.toStdString();
    }
    // One of the names holds a DROP TABLE for this table; had a name been pasted in unquoted, the
    // table would be gone.
    EXPECT_EQ(cli(path(), QStringLiteral("SELECT count(*) FROM plain")).trimmed(), "1") << "no name dropped a table";

    // Case-insensitive contains; a filter that matches nothing keeps an empty Tables group only.
    tree = driver.tree(QStringLiteral("üNÏ")).value();
    // SQLite by itself folds case only for ASCII letters, so the accented and Cyrillic filters
    // show that the match follows Unicode. The view does not match and its group disappears.
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].children->size(), 1u);
    EXPECT_EQ(tree[0].children->front().name, QStringLiteral("Ünïcødé"));
    EXPECT_EQ(driver.tree(QStringLiteral("изд")).value()[0].children->front().name, QStringLiteral("ИЗДЕЛИЯ"));
    tree = driver.tree(QStringLiteral("nothing like it")).value();
    ASSERT_EQ(tree.size(), 1u);
    // The detail counts the leaves that match the filter, not the tables in the database.
    EXPECT_EQ(tree[0].detail, QStringLiteral("0"));
}

TEST_F(SQLiteDriverTest, ALockedDatabaseReportsSQLitesMessageAfterTheBusyTimeout)
{
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    ok(driver.execute(QStringLiteral("CREATE TABLE t(a);")));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    // The exclusive transaction keeps the file locked until the COMMIT below. Both connections are
    // used from this thread, so the lock cannot be released while the driver waits, and its INSERT
    // has to run into the timeout.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto locked = driver.execute(QStringLiteral("INSERT INTO t VALUES (2);"));
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().message, QStringLiteral("database is locked"));
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The one row is the other connection's; the refused INSERT left nothing behind, and the
    // driver can still be used.
    EXPECT_EQ(tags(ok(driver.execute(QStringLiteral("SELECT * FROM t")))), QStringList{"SELECT 1"});
}

TEST_F(SQLiteDriverTest, ACorruptedPageGivesSQLitesMessage)
{
    bool done = false;
    // 2000 rows make the table span several pages, so there is something to damage beyond the
    // first.
    cli(path(), QStringLiteral("CREATE TABLE t(a TEXT); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                               "WHERE i < 2000) INSERT INTO t SELECT printf('row %d', i) FROM c;"),
        &done);
    ASSERT_TRUE(done);
    {
        // The block closes the file, and so flushes the bytes, before the driver opens it.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // With pages of 4096 bytes this overwrites bytes 4104 to 16391. Page 1, with the file
        // header and the schema, stays whole, so the query still compiles and the damage is met
        // only while reading rows.
        ASSERT_TRUE(f.seek(4096 + 8));
        f.write(QByteArray(4096 * 3, '\xA5'));
    }
    SQLiteDriver driver(path());
    ASSERT_TRUE(driver.connect().ok());
    // There is no index on a, so max(a) has to read the whole table.
    const auto r = driver.execute(QStringLiteral("SELECT count(*), max(a) FROM t"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, QStringLiteral("database disk image is malformed"));
}

TEST_F(SQLiteDriverTest, ClosingTheSessionEndsALongStatementAtOnce)
{
    DBConnection connection;
    connection.kind = DBKind::sqlite;
    connection.path = path();
    // Compared with the count at the end, so threads that were already running do not matter.
    const int before = DBDriverThread::running();
    auto session = std::make_unique<DBSession>(connection);
    session->open();
    // qWaitFor processes events while it waits; a plain sleep would keep the session's replies
    // from being delivered. Waiting for the tree as well leaves the run below as the only work
    // under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->connected() && !session->loadingTree(); }, 20000))
        << session->error().toStdString();

    bool finished = false;
    // Starts as the opposite of what is expected, so the check below passes only if the callback
    // really reported a failure.
    bool succeeded = true;
    // The recursion has no bound, so the statement cannot end by itself and only an interrupt can
    // bring it back.
    ASSERT_TRUE(session->run(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                            "SELECT count(*) FROM c;"),
                             [&](bool ok) {
                                 finished = true;
                                 succeeded = ok;
                             }));
    // Let the statement get going, then close from the UI thread.
    QTest::qWait(200);
    EXPECT_TRUE(session->running());
    session->close();
    // Closing does not drop the callback: it still arrives through the event loop, with a failure,
    // and SQLite's own word for it is kept as the run's error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000)) << "the interrupted run comes back";
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(session->running());
    EXPECT_EQ(session->runError(), QStringLiteral("interrupted"));
    session.reset();
    // The driver's thread may outlive the session object for a moment, so its end is waited for
    // and not checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DBDriverThread::running() == before; }, 20000));
}
