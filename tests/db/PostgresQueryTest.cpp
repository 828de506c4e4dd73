/*
 * Runs queries through PostgresDriver and compares what comes back with psql, with fixed texts or
 * with scripted bytes. The fixture starts one server for the suite; its helpers open a connected
 * driver, run SQL and read the same query through psql. Most tests use the driver directly, while
 * the one about disconnecting goes through DBWorkspace with its session and thread. The last test
 * needs no server and plays broken answers from a peer.
 */
#include "db/DBDriverThread.h"
#include "db/DBKeychain.h"
#include "db/DBSession.h"
#include "db/DBWorkspace.h"
#include "db/PostgresDriver.h"

#include "DBPeer.h"
#include "support/Services.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace mirelto;
using test::PostgresServer;

namespace {

using Rows = std::vector<DBResultSet::Row>;

// One server for every test of this file; each test makes its own tables.
class PostgresQueryTest : public ::testing::Test {
protected:
    // A failed start is only noted here, and SetUp then fails each test with its text before the
    // body can use the server.
    static void SetUpTestSuite()
    {
        pg = new PostgresServer;
        if (!pg->start())
            startError = pg->error();
    }
    static void TearDownTestSuite()
    {
        delete pg;
        pg = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startError.isEmpty()) << startError.toStdString(); }

    // The port is read from the running server, so this works only after the suite has been set
    // up.
    static DBConnection connection(const QString& database = QStringLiteral("postgres"))
    {
        DBConnection c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = pg->port();
        c.user = pg->user();
        c.database = database;
        return c;
    }

    // A failed connect marks the test as failed but still hands back the driver, so the lines
    // after it run. The row cap and the budget can be lowered to make a result overflow.
    static std::unique_ptr<PostgresDriver> driver(int rowCap = PostgresDriver::appRowCap,
                                                  qsizetype budget = PostgresDriver::resultBudget,
                                                  const QString& database = QStringLiteral("postgres"))
    {
        auto d = std::make_unique<PostgresDriver>(connection(database), pg->password(), rowCap, budget);
        const auto connected = d->connect();
        // error() is read only when there is one.
        EXPECT_TRUE(connected.ok()) << (connected.ok() ? "" : connected.error().message.toStdString());
        return d;
    }

    // A failed query gives an empty list and marks the test. Callers therefore assert the size
    // before they index into it.
    static std::vector<DBResultSet> run(PostgresDriver& d, const QString& sql)
    {
        auto r = d.execute(sql);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << (r.ok() ? "" : r.error().message.toStdString());
        return r.ok() ? std::move(r.value()) : std::vector<DBResultSet> {};
    }

    static QStringList tags(const std::vector<DBResultSet>& results)
    {
        QStringList out;
        for (const DBResultSet& r : results)
            out << r.tag;
        return out;
    }

    // psql's unaligned, tuples-only text of a query, cut into cells; NULL is
    // told apart from the empty text.
    static Rows psqlRows(const QString& sql, const QString& database = QStringLiteral("postgres"))
    {
        // Control characters separate cells and records, because the cells under test hold tabs,
        // line breaks and commas. The byte 01 stands for NULL, -X keeps a user's psqlrc from
        // changing the output, and the encoding is set to UTF-8 as the driver does.
        const test::ProcessResult r = test::run(pg->binDir() + QStringLiteral("/psql"),
            {"-X", "-A", "-t", "-h", "127.0.0.1", "-p", QString::number(pg->port()), "-U", pg->user(), "-d", database,
             "-F", QStringLiteral("\x1f"), "-R", QStringLiteral("\x1e"), "-P", QStringLiteral("null=\x01"), "-c", sql},
            60000, {}, {QStringLiteral("PGPASSWORD=") + pg->password(), QStringLiteral("PGCLIENTENCODING=UTF8")});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        QByteArray out = r.out;
        // psql ends its output with one line break that belongs to no cell. Only one is cut, so a
        // line break inside the last cell would stay.
        if (out.endsWith('\n'))
            out.chop(1);
        Rows rows;
        // Splitting empty output still gives one piece, so a query without rows would come back as
        // one row with one empty cell.
        for (const QByteArray& record : out.split('\x1e')) {
            DBResultSet::Row row;
            for (const QByteArray& cell : record.split('\x1f'))
                row.push_back(cell == "\x01" ? DBResultSet::Cell() : DBResultSet::Cell(QString::fromUtf8(cell)));
            rows.push_back(row);
        }
        return rows;
    }

    static PostgresServer* pg;
    static QString startError;
};

PostgresServer* PostgresQueryTest::pg = nullptr;
QString PostgresQueryTest::startError;

} // namespace

TEST_F(PostgresQueryTest, EveryCellReadsAsPsqlShowsIt)
{
    auto d = driver();
    // The first row holds extremes and text that needs escaping, the second infinities and empty
    // values, the third NULLs next to NaN and minus infinity, and the fourth small numbers, a tab
    // and nested arrays.
    run(*d, QStringLiteral(
        "CREATE TABLE kinds (id int2, i4 int4, i8 int8, n numeric, f float8, b bool, t text, by bytea, d date, "
        "ts timestamptz, iv interval, u uuid, j json, jb jsonb, ai int[], at text[]);"
        "INSERT INTO kinds VALUES "
        "(1, -2147483648, 9223372036854775807, 12345678901234567890.000001, 'NaN', true, 'emoji \U0001F600 and\nline', "
        "'\\x00ff10'::bytea, '2026-02-28', '2026-02-28 13:14:15.123456+03', '1 year 2 mons 3 days 04:05:06.7', "
        "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"k\": [1, 2]}', '{\"b\": 2, \"a\": 1}', '{1,NULL,3}', "
        "'{\"with \\\"quote\\\"\",plain,NULL}'),"
        "(2, 0, -1, -0.5, 'Infinity', false, '', '', 'infinity', '-infinity', '-00:00:01', "
        "'00000000-0000-0000-0000-000000000000', 'null', '[]', '{}', '{}'),"
        "(3, NULL, NULL, 'NaN', '-Infinity', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        "(4, 7, 8, 1e-20, 0.1, true, 'tab\there', '\\x'::bytea, '1999-01-01', '2000-01-01 00:00:00Z', '0', "
        "'ffffffff-ffff-ffff-ffff-ffffffffffff', '\"s\"', '1.50', '{{1,2},{3,4}}', '{\"\"}')"));
    // The query runs twice, once in each client, and the rows are compared by position, so their
    // order has to be fixed. Times with a zone are shown in the session's zone, so both sessions
    // must use the same one.
    const QString select = QStringLiteral("SELECT * FROM kinds ORDER BY id");
    const std::vector<DBResultSet> results = run(*d, select);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].tag, QStringLiteral("SELECT 4"));
    EXPECT_EQ(results[0].columns, (QStringList {"id", "i4", "i8", "n", "f", "b", "t", "by", "d", "ts", "iv", "u", "j", "jb", "ai", "at"}));
    const Rows expected = psqlRows(select);
    // The row counts must agree first, since the loops below take their bounds from psql's rows.
    ASSERT_EQ(results[0].rows.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(results[0].rows[r].at(c), expected[r][c]) << "row " << r << " column " << results[0].columns[c].toStdString();

    // Two columns with one name must both survive, which rules out keeping a row as a map from
    // name to value.
    const auto twice = run(*d, QStringLiteral("SELECT 1 AS a, NULL AS a"));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].columns, (QStringList {"a", "a"}));
    EXPECT_EQ(twice[0].rows, (Rows {{QStringLiteral("1"), std::nullopt}}));
}

TEST_F(PostgresQueryTest, StatementsErrorsAndNoticesMakeTheirTabs)
{
    auto d = driver();
    // One text with three statements gives three results, each with the tag the server sent. In
    // "INSERT 0 2" the last number is the count of rows.
    const auto created = run(*d, QStringLiteral("CREATE TABLE u (id int PRIMARY KEY); INSERT INTO u VALUES (1), (2); SELECT * FROM u"));
    EXPECT_EQ(tags(created), (QStringList {"CREATE TABLE", "INSERT 0 2", "SELECT 2"}));
    ASSERT_EQ(created.size(), 3u);
    EXPECT_TRUE(created[0].columns.isEmpty() && created[0].rows.empty());
    // The times may not fall from one result to the next, which fits one clock started for the
    // whole text and not one for each statement.
    EXPECT_LE(created[0].ms, created[1].ms);
    EXPECT_LE(created[1].ms, created[2].ms);

    // When a statement has finished before the error, the call succeeds and the error becomes a
    // last result with a single cell. Without one, as in the failures below, the call itself
    // fails.
    const auto mixed = run(*d, QStringLiteral("SELECT 1; SELECT * FROM nope;"));
    EXPECT_EQ(tags(mixed), (QStringList {"SELECT 1", "ERROR"}));
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1].columns, QStringList {"error"});
    // The position counts from 1 over the whole text: "SELECT 1; " takes 10 characters and "nope"
    // begins at the 25th.
    EXPECT_EQ(mixed[1].rows, (Rows {{QStringLiteral("ERROR: relation \"nope\" does not exist\nPosition 25 [42P01]")}}));

    struct Failure {
        const char* sql;
        const char* message;
    };
    // The first case relies on the table u made above, which already holds 1.
    const Failure failures[] = {
        {"INSERT INTO u VALUES (1)", "ERROR: duplicate key value violates unique constraint \"u_pkey\"\n"
                                     "Key (id)=(1) already exists. [23505]"},
        {"SELECT lower(1, 2)", "ERROR: function lower(integer, integer) does not exist\n"
                               "No function matches the given name and argument types. You might need to add explicit "
                               "type casts.\nPosition 8 [42883]"},
        {"SELEC 1", "ERROR: syntax error at or near \"SELEC\"\nPosition 1 [42601]"},
        // Rows that came before the error are not shown.
        {"SELECT 10 / (3 - i) FROM generate_series(1, 5) i", "ERROR: division by zero [22012]"},
    };
    for (const Failure& f : failures) {
        const auto r = d->execute(QString::fromUtf8(f.sql));
        ASSERT_FALSE(r.ok()) << f.sql;
        EXPECT_EQ(r.error().message, QString::fromUtf8(f.message)) << f.sql;
    }
    // For i of 1 and 2 the division gives 5 and 10, and i = 3 divides by zero. Those two rows must
    // not appear as a result of their own.
    const auto halfway = run(*d, QStringLiteral("SELECT 1; SELECT 10 / (3 - i) FROM generate_series(1, 5) i"));
    EXPECT_EQ(tags(halfway), (QStringList {"SELECT 1", "ERROR"})) << "the half-built result is dropped";

    // A notice arrives in the middle of the answer and must not make a result or end the reading.
    EXPECT_EQ(tags(run(*d, QStringLiteral("DO $$ BEGIN RAISE NOTICE 'hello'; END $$;"))), QStringList {"DO"});
    // For a text without a statement the server sends no tag, so there is no result, and that is
    // not an error.
    EXPECT_TRUE(run(*d, QString()).empty());
    EXPECT_TRUE(run(*d, QStringLiteral("-- a comment alone")).empty());
    // The tag counts rows, so selecting the value 3 still reads "SELECT 1".
    EXPECT_EQ(tags(run(*d, QStringLiteral("SELECT 3"))), QStringList {"SELECT 1"}) << "the session is ready again";
}

TEST_F(PostgresQueryTest, TheRowCapAndTheByteBudgetCutResults)
{
    auto d = driver();
    // A result that just fills the cap is complete and must not be marked as cut.
    const auto exactly = run(*d, QStringLiteral("SELECT i FROM generate_series(1, 50000) i"));
    ASSERT_EQ(exactly.size(), 1u);
    EXPECT_EQ(exactly[0].rows.size(), 50000u);
    EXPECT_FALSE(exactly[0].truncated);
    // One row more is dropped and marked. The tag still tells the server's full count, since the
    // rest of the answer is read to its end.
    const auto over = run(*d, QStringLiteral("SELECT i FROM generate_series(1, 50001) i"));
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].rows.size(), 50000u);
    EXPECT_TRUE(over[0].truncated);
    EXPECT_EQ(over[0].tag, QStringLiteral("SELECT 50001"));
    EXPECT_EQ(over[0].rows.back(), (DBResultSet::Row {QStringLiteral("50000")}));

    // 1 MiB of cells: 100 rows of 100,000 characters do not fit.
    auto small = driver(PostgresDriver::appRowCap, qsizetype(1) << 20);
    const auto big = run(*small, QStringLiteral("SELECT repeat('x', 100000) FROM generate_series(1, 100); SELECT 2"));
    ASSERT_EQ(big.size(), 2u);
    EXPECT_TRUE(big[0].truncated);
    // The budget is 1,048,576 bytes. At one byte a character ten rows would fit, at the two bytes
    // a QString uses only five, so these bounds require that cells are charged by more than their
    // size on the wire.
    EXPECT_LT(big[0].rows.size(), 10u);
    EXPECT_GE(big[0].rows.size(), 5u);
    EXPECT_EQ(big[1].rows, (Rows {{QStringLiteral("2")}})) << "the next statement starts its own budget";
}

TEST_F(PostgresQueryTest, TheTreeQuotesNamesAndLeavesSystemSchemasOut)
{
    bool ok = false;
    // A database of its own keeps the tables of the other tests out of the tree.
    pg->psqlLocal(QStringLiteral("CREATE DATABASE tree"), &ok);
    ASSERT_TRUE(ok);
    auto d = driver(PostgresDriver::appRowCap, PostgresDriver::resultBudget, QStringLiteral("tree"));
    // The odd names hold a double quote, written twice inside quotes in SQL, and the table's name
    // also carries a semicolon and what looks like a DROP statement.
    run(*d, QStringLiteral(
        "CREATE SCHEMA \"we\"\"ird\"; CREATE TABLE \"we\"\"ird\".\"ta\"\"ble; DROP TABLE x\" (v int);"
        "INSERT INTO \"we\"\"ird\".\"ta\"\"ble; DROP TABLE x\" VALUES (7);"
        "CREATE TABLE public.\"Orders\" (id int); INSERT INTO public.\"Orders\" VALUES (1), (2);"
        "CREATE TABLE public.items (id int); CREATE VIEW public.recent_orders AS SELECT * FROM public.\"Orders\";"
        "CREATE SCHEMA empty_one;"));
    const auto tree = d->tree(QString());
    ASSERT_TRUE(tree.ok()) << tree.error().message.toStdString();
    QStringList schemas;
    for (const DBTreeNode& group : tree.value())
        schemas << group.name;
    // empty_one is missing because it has nothing to show, and the system schemas are missing
    // although they do hold tables.
    EXPECT_EQ(schemas, (QStringList {"public", "we\"ird"}));
    const DBTreeNode& pub = tree.value()[0];
    EXPECT_EQ(pub.id, QStringLiteral("schema:public"));
    EXPECT_EQ(pub.icon, QStringLiteral("folder"));
    // A schema's detail is the number of its children: two tables and a view.
    EXPECT_EQ(pub.detail, QStringLiteral("3"));
    EXPECT_FALSE(pub.query.has_value());
    ASSERT_EQ(pub.children->size(), 3u);
    // The children are checked by position, so their order counts as well: Orders comes first and
    // the view last.
    const DBTreeNode& view = pub.children->at(2);
    EXPECT_EQ(view.name, QStringLiteral("recent_orders"));
    EXPECT_EQ(view.icon, QStringLiteral("eye"));
    EXPECT_EQ(view.detail, QStringLiteral("view"));
    EXPECT_EQ(pub.children->at(0).icon, QStringLiteral("tablecells"));
    EXPECT_EQ(pub.children->at(0).detail, QString());
    EXPECT_EQ(pub.children->at(0).id, QStringLiteral("public.Orders"));

    const DBTreeNode& weird = tree.value()[1].children->front();
    // Each quote inside a name is doubled, so the semicolon stays part of the name and cannot end
    // the statement.
    EXPECT_EQ(weird.query, QStringLiteral("SELECT * FROM \"we\"\"ird\".\"ta\"\"ble; DROP TABLE x\" LIMIT 100;"));
    // The leaf's query selects exactly its table and nothing else runs.
    const auto shown = run(*d, *weird.query);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rows, (Rows {{QStringLiteral("7")}}));

    // The filter matches names only, case-insensitively.
    const auto filtered = d->tree(QStringLiteral("ORD"));
    ASSERT_TRUE(filtered.ok());
    ASSERT_EQ(filtered.value().size(), 1u);
    EXPECT_EQ(filtered.value()[0].detail, QStringLiteral("2"));
    // A schema with no matching child is dropped, so a filter can leave the tree empty.
    EXPECT_TRUE(d->tree(QStringLiteral("weird")).value().empty()) << "the schema is not matched";
}

TEST_F(PostgresQueryTest, CopyFromTheClientIsRefusedAndCopyToItPassedOver)
{
    auto d = driver();
    run(*d, QStringLiteral("CREATE TABLE c (v int); INSERT INTO c VALUES (1), (2), (3)"));
    // After this statement the server waits for data. The driver has to answer with a refusal, or
    // both sides would wait for each other; the server then quotes the refusal in its error.
    const auto in = d->execute(QStringLiteral("COPY c FROM STDIN"));
    ASSERT_FALSE(in.ok());
    EXPECT_TRUE(in.error().message.startsWith(QStringLiteral("ERROR: COPY from stdin failed: MirelTo does not send COPY data")))
        << in.error().message.toStdString();
    // The same connection is used again, which shows that the refusal left it ready. The copied
    // lines are read and dropped, so the result has its tag but no rows.
    const auto out = run(*d, QStringLiteral("COPY c TO STDOUT; SELECT count(*) FROM c"));
    EXPECT_EQ(tags(out), (QStringList {"COPY 3", "SELECT 1"}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].rows.empty());
    // Still three rows, so the refused copy added nothing.
    EXPECT_EQ(out[1].rows, (Rows {{QStringLiteral("3")}}));
}

TEST_F(PostgresQueryTest, DisconnectDuringASleepEndsAtOnceAndANewConnectWorks)
{
    // Taken before the workspace connects, so the later wait can tell when its thread has ended.
    const int threadsBefore = DBDriverThread::running();
    DBWorkspace ws;
    // One object serves the save and both connects, because the password is looked up by its id.
    const DBConnection c = connection();
    ws.save(c, pg->password());
    // The password is stored off the UI thread; the session reads it later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return DBKeychain::password(c.id).found(); }, 20000));

    ws.connectTo(c);
    // The wait keeps the event loop turning, which lets the session's results arrive. Both the
    // connect and the first load of the tree must be over before a query is run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ws.session()->connecting() && !ws.session()->loadingTree(); }, 30000));
    ASSERT_TRUE(ws.session()->connected()) << ws.session()->error().toStdString();
    ws.run(QStringLiteral("SELECT pg_sleep(600)"));
    ASSERT_TRUE(ws.session()->running());
    // The session counts as running before the server has the query, so the server is asked as
    // well. The comparison is exact, so the asking query, which contains the same words, does not
    // count itself.
    ASSERT_TRUE(QTest::qWaitFor([] {
        return pg->psqlLocal(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(600)'")).trimmed() == "1";
    }, 30000));

    ws.disconnect();
    // The session is gone from the workspace at once, while its thread may take a little longer to
    // end.
    EXPECT_EQ(ws.session(), nullptr);
    // Without the cancel the driver thread would wait out the sleep.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DBDriverThread::running() == threadsBefore; }, 60000));

    // The second connect gets no password here and has to find the stored one.
    ws.connectTo(c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ws.session()->connecting() && !ws.session()->loadingTree(); }, 30000));
    ASSERT_TRUE(ws.session()->connected()) << ws.session()->error().toStdString();
    ws.run(QStringLiteral("SELECT 41 + 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ws.session()->running(); }, 30000));
    ASSERT_EQ(ws.session()->results().size(), 1u);
    EXPECT_EQ(ws.session()->results()[0].rows, (Rows {{QStringLiteral("42")}}));
}

TEST(PostgresExchange, ScriptedServersMidQueryEndCleanly)
{
    const QString broken = QStringLiteral("Broken message from the server");
    // 43 is "C" with length 13: 4 for the length and 9 for the text with its zero. 5a is "Z" with
    // length 5 and the state "I" for idle.
    const QString complete = QStringLiteral("430000000d53454c4543542031005a0000000549"); // "SELECT 1", ready
    // The bytes are what the peer answers to the query, and the word after them says whether it
    // then keeps the socket open or closes it.
    struct Case {
        const char* what;
        QString bytes;
        QString then;
        QString expected;
        Rows rows = {};
    };
    // Types q and ~ mean nothing to the driver and are skipped by their length. A row without a
    // description is still kept. The bad DataRow follows a description of one column and claims
    // two cells, but its body ends after "a". In the last case the result itself is complete, yet
    // without the "Z" the answer has not ended, so the call fails.
    const Case cases[] = {
        {"unknown types", "71000000056d" "7e00000004" + complete, "stay", "SELECT 1"},
        {"D before T", "440000000b000100000001" "37" + complete, "stay", "SELECT 1", {{QStringLiteral("7")}}},
        // A server whose text is not UTF-8 (a SQL_ASCII database can hold any
        // bytes): such cells come as hexadecimal.
        {"bytes that are not UTF-8", "440000000c000100000002" "ff41" + complete, "stay", "SELECT 1", {{QStringLiteral("\\xff41")}}},
        {"garbage", QByteArray("HTTP/1.1 200 OK\r\n\r\n").toHex(), "stay", broken},
        {"a DataRow whose count runs past its body", "540000001a" "0001" "7600" "00000000" "0000"
                                                      "00000017" "0004" "ffffffff" "0000" "440000000b000200000001" "61", "stay", broken},
        {"a length of 0x7FFFFFFF", "447fffffff", "stay", broken},
        {"a close before Z", "5400000006" "0000" "430000000d53454c454354203100", "close", "The server closed the connection"},
    };
    for (const Case& c : cases) {
        test::DBPeer peer(QStringLiteral("pg-query"), {c.bytes, c.then});
        ASSERT_TRUE(peer.started()) << peer.error().toStdString();
        DBConnection connection;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = peer.port();
        connection.user = QStringLiteral("u");
        PostgresDriver driver(connection, QString());
        ASSERT_TRUE(driver.connect().ok()) << c.what;
        const auto r = driver.execute(QStringLiteral("SELECT 1"));
        // The expected text also tells the cases apart: "SELECT 1" is the tag of a good result,
        // and other texts are errors.
        if (c.expected == QStringLiteral("SELECT 1")) {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message.toStdString();
            ASSERT_EQ(r.value().size(), 1u) << c.what;
            EXPECT_EQ(r.value()[0].tag, c.expected) << c.what;
            // Skipped messages and odd cells must not cost the connection.
            EXPECT_TRUE(driver.connected()) << c.what;
            EXPECT_EQ(r.value()[0].rows, c.rows) << c.what;
            continue;
        }
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message, c.expected) << c.what;
        // After a broken message the driver cannot tell where the next one begins, so it gives up
        // the connection and later queries fail at once.
        EXPECT_FALSE(driver.connected()) << c.what << ": the socket is closed";
        EXPECT_EQ(driver.execute(QStringLiteral("SELECT 1")).error().message, QStringLiteral("Not connected")) << c.what;
    }
}
