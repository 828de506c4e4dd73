/*
 * Checks the Redis driver from login to displayed tables against one server that the fixture
 * starts for the whole suite, and against scripted peers that send broken replies. Before each
 * fixture test all keys are flushed, so those tests share the server but not its data. Expected
 * results come from outside the driver where possible: MONITOR shows which commands arrived,
 * redis-cli shows how replies should look, and a separate socket creates awkward keys. The last
 * two tests need no server and use the driver's text helpers or a peer of their own.
 */
#include "backend/RedisDriver.h"

#include "DBPeer.h"
#include "support/Services.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpSocket>

using namespace mirelto;
using test::TrustCA;
using test::RedisServer;

namespace {

using Rows = std::vector<DBResultSet::Row>;

// The password is not part of the connection and goes to the driver separately. The port and the
// tls flag have to match, as the server listens for TLS on a port of its own.
DBConnection connectionTo(quint16 port, const QString& user = {}, qint64 db = 0, bool tls = false)
{
    DBConnection c;
    c.kind = DBKind::redis;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port;
    c.user = user;
    c.redisDB = db;
    c.tls = tls;
    return c;
}

// Folds success and failure into one string, so a table of cases can compare both in a single
// column. The parentheses set success apart from a server's message.
QString outcome(const DBResult<DBDone>& r)
{
    return r.ok() ? QStringLiteral("(connected)") : r.error().message;
}

// Sends commands over a socket of the test's own, so keys of any bytes are
// made without the driver under test.
bool raw(quint16 port, const QString& password, const QList<QList<QByteArray>>& commands)
{
    // All commands go out in one write, with AUTH in front when there is a password, and the
    // replies are counted afterwards.
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(10000))
        return false;
    QByteArray out;
    // One reply for each command, and one more for AUTH if it is sent.
    int expected = int(commands.size());
    if (!password.isEmpty()) {
        out += RESP::encode(QList<QByteArray> {"AUTH", password.toUtf8()});
        ++expected;
    }
    for (const auto& c : commands)
        out += RESP::encode(c);
    s.write(out);
    QByteArray in;
    int replies = 0;
    // Each round parses the whole buffer again from the start, so the count begins at 0 every
    // time. A reply that is still incomplete yields nothing, which ends the inner loop until more
    // bytes come. A timeout or a closed socket ends the outer one.
    while (replies < expected && s.waitForReadyRead(10000)) {
        in += s.readAll();
        replies = 0;
        qsizetype at = 0;
        while (auto p = RESP::parse(in, at)) {
            // One error reply fails the whole call, so a key that could not be made is noticed
            // here and not later in the tree.
            if (p->value.isError())
                return false;
            at = p->next;
            ++replies;
        }
    }
    return replies == expected;
}

// Takes the number from a line such as "VmRSS:   1234 kB": what follows the colon is trimmed and
// cut at the first space, giving 1234. Without /proc the result is 0, so differences between two
// calls are 0 too.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

class RedisDriverTest : public ::testing::Test {
protected:
    // Runs once before the first test. A failed start is stored in startError, so SetUp can fail
    // every test with the reason.
    static void SetUpTestSuite()
    {
        ca = new test::TestCA;
        const auto cert = ca->loopback();
        redis = new RedisServer(QStringLiteral("top-secret"), cert.cert, cert.key);
        if (!redis->start())
            startError = redis->error();
        else if (redis->cli({"ACL", "SETUSER", "ana", "on", ">ana-pw", "~*", "&*", "+@all"}).trimmed() != "OK")
            startError = QStringLiteral("no ACL user");
    }
    // The server goes first, since it runs on a certificate issued by ca.
    static void TearDownTestSuite()
    {
        delete redis;
        delete ca;
        redis = nullptr;
        ca = nullptr;
    }
    // The fatal assertion keeps the test body from running without a server. FLUSHALL empties
    // every database, including number 3 used by the login test.
    void SetUp() override
    {
        ASSERT_TRUE(startError.isEmpty()) << startError.toStdString();
        redis->cli({"FLUSHALL"});
    }

    // Returns the driver even if connecting failed, as a fatal assertion is not possible in a
    // function with a result; the failure is recorded with its message.
    static std::unique_ptr<RedisDriver> driver(qint64 db = 0)
    {
        auto d = std::make_unique<RedisDriver>(connectionTo(redis->port(), {}, db), redis->password());
        const auto connected = d->connect();
        EXPECT_TRUE(connected.ok()) << outcome(connected).toStdString();
        return d;
    }

    // An empty vector stands for a failed call, so callers check the size before they index. An
    // error reply from Redis does not count as failure here: it comes back as a row starting with
    // "(error)".
    static std::vector<DBResultSet> run(RedisDriver& d, const QString& text)
    {
        auto r = d.execute(text);
        EXPECT_TRUE(r.ok()) << text.toStdString() << ": " << (r.ok() ? "" : r.error().message.toStdString());
        return r.ok() ? std::move(r.value()) : std::vector<DBResultSet> {};
    }

    static test::TestCA* ca;
    static RedisServer* redis;
    static QString startError;
};

test::TestCA* RedisDriverTest::ca = nullptr;
RedisServer* RedisDriverTest::redis = nullptr;
QString RedisDriverTest::startError;

} // namespace

// MONITOR runs beside the driver and lists the commands the server accepts, which proves what a
// login sends as well as whether it works.
TEST_F(RedisDriverTest, ConnectsWithEachLoginAndMonitorSeesExactlyWhatIsSent)
{
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    // The password travels in the environment, so it does not appear among the arguments.
    monitor.setEnvironment(QProcess::systemEnvironment() << QStringLiteral("REDISCLI_AUTH=top-secret"));
    monitor.start(QStringLiteral("redis-cli"), {"-h", "127.0.0.1", "-p", QString::number(redis->port()), "MONITOR"});
    ASSERT_TRUE(monitor.waitForStarted(10000));
    QByteArray seen;
    // Polls for up to 200 rounds of 100 ms, about 20 seconds, and collects all output in seen,
    // which is also the source of the command list below.
    auto waitFor = [&](const QByteArray& text) {
        for (int i = 0; i < 200 && !seen.contains(text); ++i) {
            monitor.waitForReadyRead(100);
            seen += monitor.readAll();
        }
        return seen.contains(text);
    };
    // MONITOR answers OK once it is active. Connecting earlier could lose the first commands.
    ASSERT_TRUE(waitFor("OK"));

    struct Case {
        const char* what;
        QString user;
        QString password;
        qint64 db;
        QString expected;
    };
    const Case cases[] = {
        {"the default user", {}, "top-secret", 0, "(connected)"},
        {"an ACL user and database 3", "ana", "ana-pw", 3, "(connected)"},
        {"a wrong password", "ana", "nope", 0, "WRONGPASS invalid username-password pair or user is disabled."},
        {"no password", {}, {}, 0, "NOAUTH Authentication required."},
        {"a database out of range", {}, "top-secret", 99, "ERR DB index is out of range"},
    };
    for (const Case& c : cases) {
        RedisDriver d(connectionTo(redis->port(), c.user, c.db), c.password);
        EXPECT_EQ(outcome(d.connect()), c.expected) << c.what;
        EXPECT_EQ(d.connected(), c.expected == u"(connected)") << c.what << ": a failed login closes its stream at once";
        d.close();
        EXPECT_FALSE(d.connected());
    }
    RedisDriver d(connectionTo(redis->port(), {}, 3), redis->password());
    ASSERT_TRUE(d.connect().ok());
    // Comment, empty and blank lines are skipped, both line endings are accepted, and the quoted
    // "a b" stays one argument, so three commands are sent.
    run(d, QStringLiteral("SET k \"a b\"\n# a comment\n\n   \nGET k\r\nDEL k"));
    d.close();
    EXPECT_EQ(d.execute(QStringLiteral("PING")).error().message, QStringLiteral("Not connected"));
    // DEL is the last command, so once it is seen all earlier ones are in the output too.
    ASSERT_TRUE(waitFor("\"DEL\" \"k\""));
    monitor.kill();
    monitor.waitForFinished();

    // The commands of each connect, in order; MONITOR hides AUTH's words.
    QStringList commands;
    for (const QByteArray& line : seen.split('\n')) {
        const qsizetype at = line.indexOf("] ");
        if (at >= 0)
            commands << QString::fromUtf8(line.mid(at + 2).trimmed());
    }
    const QString auth1 = QStringLiteral("\"AUTH\" \"(redacted)\"");
    // A login with a user name sends two words, one without sends one. Traced by case: login and
    // PING; login, SELECT 3, PING; a wrong password stops after AUTH; no password leaves nothing
    // to see; database 99 stops after SELECT. SELECT is left out for database 0. The last
    // connection adds its own login and the three commands.
    const QString auth2 = QStringLiteral("\"AUTH\" \"(redacted)\" \"(redacted)\"");
    // A command refused for want of a login (the PING without a password)
    // is not shown.
    EXPECT_EQ(commands, (QStringList {auth1, "\"PING\"", auth2, "\"SELECT\" \"3\"", "\"PING\"", auth2, auth1,
                                      "\"SELECT\" \"99\"", auth1, "\"SELECT\" \"3\"", "\"PING\"",
                                      "\"SET\" \"k\" \"a b\"", "\"GET\" \"k\"", "\"DEL\" \"k\""}))
        << seen.constData();
}

// The refusal has to be tried first, before the test authority is trusted.
TEST_F(RedisDriverTest, TLSConnectsWithTheTestCAAndRefusesAnUntrustedOne)
{
    RedisDriver untrusted(connectionTo(redis->tlsPort(), {}, 0, true), redis->password());
    const QString refused = outcome(untrusted.connect());
    // The text after the prefix comes from the TLS layer, so only the prefix is fixed.
    EXPECT_TRUE(refused.startsWith(QStringLiteral("TLS: "))) << refused.toStdString();
    EXPECT_FALSE(untrusted.connected());

    TrustCA trust(ca->caPath());
    RedisDriver good(connectionTo(redis->tlsPort(), {}, 0, true), redis->password());
    EXPECT_EQ(outcome(good.connect()), QStringLiteral("(connected)"));
    EXPECT_EQ(run(good, QStringLiteral("PING"))[0].rows, (Rows {{QStringLiteral("PONG")}}));
}

// The command decides the table's shape: pairs become two named columns, lists get an index
// column, and other replies fill a single "reply" cell written as redis-cli would write it.
TEST_F(RedisDriverTest, RepliesBecomeTablesAndDisplaysMatchRedisCli)
{
    auto d = driver();
    run(*d, QStringLiteral("HSET h f1 v1 f2 v2\nRPUSH l a b c\nZADD z 1 one 2 two\nSET s hello"));
    struct Case {
        QString text;
        QStringList columns;
        Rows rows;
    };
    // Command names are recognised in either case, as the lower-case entries show. With WITHSCORES
    // a range becomes member and score; without it the same range is a numbered list.
    const Case cases[] = {
        {"HGETALL h", {"field", "value"}, {{"f1", "v1"}, {"f2", "v2"}}},
        {"config get maxmemory", {"parameter", "value"}, {{"maxmemory", "0"}}},
        {"zrange z 0 -1 withscores", {"member", "score"}, {{"one", "1"}, {"two", "2"}}},
        {"ZRANGE z 0 -1", {"#", "value"}, {{"0", "one"}, {"1", "two"}}},
        {"LRANGE l 0 -1", {"#", "value"}, {{"0", "a"}, {"1", "b"}, {"2", "c"}}},
        {"GET s", {"reply"}, {{"\"hello\""}}},
        {"GET nope", {"reply"}, {{"(nil)"}}},
        {"NOSUCH x", {"reply"}, {{"(error) ERR unknown command 'NOSUCH', with args beginning with: 'x' "}}},
    };
    for (const Case& c : cases) {
        const auto r = run(*d, c.text);
        ASSERT_EQ(r.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(r[0].columns, c.columns) << c.text.toStdString();
        EXPECT_EQ(r[0].rows, c.rows) << c.text.toStdString();
    }
    const auto many = run(*d, QStringLiteral("SET a 1\nINCR a\nMGET a nope a"));
    ASSERT_EQ(many.size(), 3u);
    EXPECT_EQ(many[0].tag, QStringLiteral("SET a 1"));
    // The tag keeps the first three words, so the second "a" of the MGET is cut off.
    EXPECT_EQ(many[2].tag, QStringLiteral("MGET a nope"));
    EXPECT_EQ(many[2].rows, (Rows {{"1) \"2\"\n2) (nil)\n3) \"2\""}}));
    EXPECT_EQ(many[0].ms, many[2].ms) << "one pipeline, one time";

    // redis-cli --no-raw as the judge of displays.
    const QStringList scripts = {
        "return {1,'a',{2,'b',{}},{err='x'}}", "return {}", "return {1,false,'z'}", "return {1,{2,{3,'x'}}}",
        "return 'plain'", "return 42", "return {ok='fine'}", "return {err='ERR boom'}", "return false",
    };
    // Each script is placed between double quotes for the driver, which works because the scripts
    // use single quotes themselves. redis-cli gets the same script as one argument.
    for (const QString& script : scripts) {
        const auto r = run(*d, QStringLiteral("EVAL \"%1\" 0").arg(script));
        ASSERT_EQ(r.size(), 1u);
        // redis-cli prints raw values when its output is not a terminal; --no-raw asks for the
        // display with types and numbering.
        QStringList args = {"-h", "127.0.0.1", "-p", QString::number(redis->port()), "--no-raw", "EVAL", script, "0"};
        const test::ProcessResult cli = test::run(QStringLiteral("redis-cli"), args, 20000, {},
                                                  {QStringLiteral("REDISCLI_AUTH=top-secret")});
        QString expected = QString::fromUtf8(cli.out);
        // Removes the newline redis-cli prints after the reply.
        expected.chop(1);
        ASSERT_EQ(r[0].columns, QStringList {"reply"}) << script.toStdString();
        EXPECT_EQ(r[0].rows, (Rows {{expected}})) << script.toStdString();
    }
}

// Creates keys of six types and with difficult names, then checks each node and runs the query it
// offers.
TEST_F(RedisDriverTest, TheTreeListsKeysWithTypesTTLsAndQueriesThatRunOneCommand)
{
    // The two-byte key is given with its length. The 5500 ms key shows as "TTL 5s" because the
    // rest is cut off, which leaves half a second between this call and the listing.
    ASSERT_TRUE(raw(redis->port(), redis->password(), {
        {"SET", "plain", "1"},
        {"SET", "my key", "2"},
        {"SET", "q\"uo'te\\", "3"},
        {"SET", "cr\rlf\n", "4"},
        {"SET", "ls\xe2\x80\xa8", "5"},
        {"SET", QByteArray("\xff\xfe", 2), "6"},
        {"SET", "ttl", "7", "PX", "5500"},
        {"HSET", "h", "f", "v"},
        {"RPUSH", "l", "x"},
        {"SADD", "s", "m"},
        {"ZADD", "z", "1", "m"},
        {"XADD", "x", "*", "f", "v"},
    }));
    auto d = driver();
    const auto tree = d->tree(QString());
    ASSERT_TRUE(tree.ok()) << tree.error().message.toStdString();
    struct Leaf {
        QString name;
        QString icon;
        QString detail;
        std::optional<QString> query;
    };
    // In the order the tree returns them. Two keys have no query: one is not UTF-8 and is shown as
    // hex, the other contains U+2028, which the driver treats as the end of a command line.
    // Quotes, backslashes and line breaks in the other names are escaped inside double quotes.
    const Leaf expected[] = {
        {"\\xfffe", "textformat", "string", std::nullopt},
        {"cr\rlf\n", "textformat", "string", "GET \"cr\\rlf\\n\""},
        {"h", "list.bullet.rectangle", "hash", "HGETALL h"},
        {"l", "list.number", "list", "LRANGE l 0 199"},
        {QStringLiteral("ls\u2028"), "textformat", "string", std::nullopt},
        {"my key", "textformat", "string", "GET \"my key\""},
        {"plain", "textformat", "string", "GET plain"},
        {"q\"uo'te\\", "textformat", "string", "GET \"q\\\"uo'te\\\\\""},
        {"s", "circle.grid.2x2", "set", "SMEMBERS s"},
        {"ttl", "textformat", "string · TTL 5s", "GET ttl"},
        {"x", "water.waves", "stream", "XRANGE x - + COUNT 100"},
        {"z", "chart.bar", "zset", "ZRANGE z 0 199 WITHSCORES"},
    };
    // Fatal, as the loop indexes the tree by the expected list.
    ASSERT_EQ(tree.value().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DBTreeNode& n = tree.value()[i];
        const Leaf& e = expected[i];
        EXPECT_EQ(n.name, e.name) << i;
        EXPECT_EQ(n.id, e.name) << i;
        EXPECT_EQ(n.icon, e.icon) << i;
        EXPECT_EQ(n.detail, e.detail) << i;
        EXPECT_EQ(n.query, e.query) << i;
        // A key has no list of children at all, which differs from an empty one.
        EXPECT_FALSE(n.children.has_value());
        // Each query runs one command on exactly its key.
        if (n.query) {
            const auto shown = run(*d, *n.query);
            ASSERT_EQ(shown.size(), 1u) << n.query->toStdString();
            // "(nil)" would mean that the quoting led to a different, missing key.
            EXPECT_NE(shown[0].rows, (Rows {{"(nil)"}})) << n.query->toStdString();
        }
    }
    // The non-UTF-8 key reached TYPE as its bytes: its type is known.
    const auto filtered = d->tree(QStringLiteral("KEY"));
    ASSERT_TRUE(filtered.ok());
    EXPECT_TRUE(filtered.value().empty()) << "SCAN's MATCH is case-sensitive";
    // A plain word matches anywhere in a key, so "l" also finds "plain" and "ttl".
    const auto some = d->tree(QStringLiteral("l"));
    ASSERT_TRUE(some.ok());
    EXPECT_EQ(some.value().size(), 5u) << "plain, l, ls, cr…lf, ttl";
    // A filter with a wildcard is used as the whole pattern. Treated as a word to be found
    // anywhere, "?" would match all twelve keys.
    const auto glob = d->tree(QStringLiteral("?"));
    ASSERT_TRUE(glob.ok());
    EXPECT_EQ(glob.value().size(), 5u) << "the one-letter keys";
}

// Needs no server: these helpers turn times and keys into text and cut text into commands.
TEST(RedisDriver, TimesToLiveQuotesAndViewCommands)
{
    // Pairs on both sides of each unit's limit. Times are rounded down to one unit, so 59999 ms is
    // 59s and 60000 ms is 1m.
    const std::pair<qint64, const char*> ttls[] = {{0, "0s"}, {999, "0s"}, {59999, "59s"}, {60000, "1m"}, {3599999, "59m"},
                                                   {3600000, "1h"}, {86399999, "23h"}, {86400000, "1d"}};
    for (const auto& [ms, text] : ttls)
        EXPECT_EQ(RedisDriver::ttl(ms), QString::fromLatin1(text)) << ms;
    for (const QString& key : {QString("plain"), QString(""), QString("a b"), QString("q\"'\\"), QString("t\tab"),
                               QString("l\nf\rc")}) {
        const QString line = RedisDriver::viewCommand(key, QStringLiteral("string"));
        // Splitting the command must give back exactly the key that went in, the empty one
        // included.
        EXPECT_EQ(RESP::split(line), (QStringList {"GET", key})) << line.toStdString();
        // A line break inside a key must be written as an escape; a real one would cut the command
        // in two.
        EXPECT_EQ(RedisDriver::commands(line).size(), 1u) << line.toStdString();
    }
    EXPECT_EQ(RedisDriver::quote(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(RedisDriver::quote(QString()), QStringLiteral("\"\""));
    // Letters A to H are parted by every kind of line break the driver accepts, which gives 8
    // commands. The empty line, the comment and the blank end add none.
    const auto cut = RedisDriver::commands(QStringLiteral("A 1\vB\fC\r\nD\u0085E\u2028F\u2029G\rH\n\n#x\n  "));
    EXPECT_EQ(cut.size(), 8u);
}

// Each peer lets the connect succeed and then misbehaves on the next command. The test compares
// the message, the connection state and the memory used.
TEST(RedisDriver, HostileServersEndWithAClearTextAndAClosedSocket)
{
    const QString broken = QStringLiteral("Broken reply from the server");
    struct Case {
        const char* what;
        QStringList scenario;
        QString expected;
        bool closed;
    };
    // The huge bulk announces 2147483648 bytes and sends none, so it has to be refused by its
    // length alone and not by waiting for the data.
    const Case cases[] = {
        {"$abc", {"hex", QByteArray("$abc\r\n").toHex()}, broken, true},
        {"a huge bulk then silence", {"hex", QByteArray("$2147483648\r\n").toHex()}, broken, true},
        {"a million nested *1", {"nest"}, broken, true},
        {"an endless line", {"flood-line"}, broken, true},
        {"RESP3 types", {"hex", QByteArray("%1\r\n").toHex()}, "(error) 1", false},
        {"a close mid-reply", {"hex-close", QByteArray("$10\r\nabc").toHex()}, "The server closed the connection", false},
    };
    for (const Case& c : cases) {
        test::DBPeer peer(QStringLiteral("redis"), c.scenario);
        ASSERT_TRUE(peer.started()) << peer.error().toStdString();
        RedisDriver d(connectionTo(peer.port()), QString());
        ASSERT_TRUE(d.connect().ok()) << c.what;
        // Measured after connecting, so the difference covers the reading of the bad reply and not
        // the setup.
        const long before = residentKiB();
        const auto r = d.execute(QStringLiteral("GET k"));
        // A reply that can be parsed arrives as a row, even if it shows an error; a broken stream
        // arrives as a failed call. The expected text is compared in whichever form comes.
        if (r.ok()) {
            ASSERT_EQ(r.value().size(), 1u);
            EXPECT_EQ(r.value()[0].rows, (Rows {{c.expected}})) << c.what;
        } else {
            EXPECT_EQ(r.error().message, c.expected) << c.what;
        }
        EXPECT_EQ(d.connected(), !c.closed) << c.what;
        // The values are in KiB, so 64 * 1024 allows growth of 64 MiB.
        EXPECT_LT(residentKiB() - before, 64 * 1024) << c.what << ": memory stays bounded";
    }
}
