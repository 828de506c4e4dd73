#include "McpTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

#include <iostream>

using namespace mirelto;
using namespace mirelto::test;

namespace {

const QByteArray ping = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";

struct McpHttp : McpEndpoint {
    void SetUp() override
    {
        McpEndpoint::SetUp();
    }

    // What a good ping gets: proof that the server still answers.
    void expectStillAnswering(const std::string& after)
    {
        const JSONValue good = rawExchanges(port, {rawSpec({{postBytes(ping, token())}})}).front();
        EXPECT_EQ(good.value(u"status"), JSONValue("HTTP/1.1 200 OK")) << "after " << after;
        EXPECT_EQ(good.value(u"body"), JSONValue(R"({"id":7,"jsonrpc":"2.0","result":{}})")) << "after " << after;
    }
};

TEST_F(McpHttp, RefusesBadInputAndStillAnswersAfterEachCase)
{
    struct Case {
        const char* name;
        std::vector<RawChunk> chunks;
        // The status line, or empty for "closed without an answer".
        const char* status;
        const char* body;
        bool emptyServerToken = false;
    };
    const QByteArray t = token();
    auto head = [](const QByteArray& lines) { return "POST /mcp HTTP/1.1\r\n" + lines + "Content-Length: 0\r\n\r\n"; };
    const char* unauthorized = R"({"error":{"code":-32001,"message":"Missing or wrong MirelTo MCP token"},"id":null,"jsonrpc":"2.0"})";
    const char* parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    QByteArray nested(100000, '[');
    const std::vector<Case> cases = {
        {"Host evil.test", {{head("Host: evil.test\r\nAuthorization: Bearer " + t + "\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Host LOCALHOST", {{head("Host: LOCALHOST\r\nAuthorization: Bearer " + t + "\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Host 0.0.0.0", {{head("Host: 0.0.0.0:1\r\nAuthorization: Bearer " + t + "\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Host 127.1", {{head("Host: 127.1\r\nAuthorization: Bearer " + t + "\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Host missing", {{head("Authorization: Bearer " + t + "\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Origin null", {{postBytes(ping, t, "Origin: null\r\n")}}, "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"Origin http://localhost.evil.test", {{postBytes(ping, t, "Origin: http://localhost.evil.test\r\n")}},
         "HTTP/1.1 403 Forbidden", "Forbidden"},
        {"no token", {{head("Host: 127.0.0.1\r\n")}}, "HTTP/1.1 401 Unauthorized", unauthorized},
        {"wrong token", {{postBytes(ping, (t.startsWith('0') ? "1" : "0") + t.mid(1))}}, "HTTP/1.1 401 Unauthorized", unauthorized},
        {"\"bearer\" lower case", {{head("Host: 127.0.0.1\r\nAuthorization: bearer " + t + "\r\n")}},
         "HTTP/1.1 401 Unauthorized", unauthorized},
        {"empty server token", {{postBytes(ping, "")}}, "HTTP/1.1 401 Unauthorized", unauthorized, true},
        {"Content-Length 5 MiB", {{"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5242880\r\n\r\n"}}, "", ""},
        {"4 MiB + 1 bytes with no blank line", {{"POST /mcp HTTP/1.1\r\nX: "}, {"a", 4 * 1024 * 1024 + 1}}, "", ""},
        {"Content-Length -1", {{"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -1\r\n\r\n"}}, "", ""},
        {"body \"{\"", {{postBytes("{", t)}}, "HTTP/1.1 400 Bad Request", parseError},
        {"body \"5\"", {{postBytes("5", t)}}, "HTTP/1.1 400 Bad Request", parseError},
        {"empty body", {{postBytes("", t)}}, "HTTP/1.1 400 Bad Request", parseError},
        {"Content-Length not a number", {{"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + t
                                          + "\r\nContent-Length: ten\r\n\r\n" + ping}},
         "HTTP/1.1 400 Bad Request", parseError},
        {"invalid UTF-8", {{postBytes("{\"id\":1,\"method\":\"\xff\xfe\"}", t)}}, "HTTP/1.1 400 Bad Request", parseError},
        {"100,000 nested \"[\"", {{postBytes(nested, t)}}, "HTTP/1.1 400 Bad Request", parseError},
        {"unknown method", {{postBytes(R"({"jsonrpc":"2.0","id":1,"method":"tools/destroy"})", t)}}, "HTTP/1.1 200 OK",
         R"({"error":{"code":-32601,"message":"Method not found: tools/destroy"},"id":1,"jsonrpc":"2.0"})"},
        {"unknown tool", {{postBytes(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"rm"}})", t)}},
         "HTTP/1.1 200 OK", R"({"error":{"code":-32602,"message":"Unknown tool rm"},"id":2,"jsonrpc":"2.0"})"},
    };
    std::cout << "| case | status | body | closed | good answer after |\n|---|---|---|---|---|\n";
    for (const Case& c : cases) {
        if (c.emptyServerToken)
            service->server().setToken(QString());
        const JSONValue r = rawExchanges(port, {rawSpec(c.chunks)}).front();
        if (c.emptyServerToken)
            service->server().setToken(service->token());
        EXPECT_TRUE(r.value(u"closed").toBool()) << c.name;
        if (*c.status) {
            EXPECT_EQ(r.value(u"status").toString(), QString::fromLatin1(c.status)) << c.name;
            EXPECT_EQ(r.value(u"body").toString(), QString::fromUtf8(c.body)) << c.name;
            const JSONValue headers = r.value(u"headers");
            EXPECT_NE(headers.toCompactJson().indexOf(R"(["Cache-Control","no-store"])"), -1) << c.name;
            EXPECT_NE(headers.toCompactJson().indexOf(R"(["Connection","close"])"), -1) << c.name;
        } else {
            EXPECT_FALSE(r.value(u"answered").toBool()) << c.name << ": " << r.toCompactJson().constData();
        }
        const JSONValue good = rawExchanges(port, {rawSpec({{postBytes(ping, token())}})}).front();
        EXPECT_EQ(good.value(u"body"), JSONValue(R"({"id":7,"jsonrpc":"2.0","result":{}})")) << "after " << c.name;
        std::cout << "| " << c.name << " | " << (r.value(u"answered").toBool() ? r.value(u"status").toString().mid(9).toStdString() : "none")
                  << " | " << r.value(u"body").toString().left(90).toStdString() << " | "
                  << (r.value(u"closed").toBool() ? "yes" : "no") << " | "
                  << good.value(u"status").toString().mid(9).toStdString() << " " << good.value(u"body").toString().toStdString()
                  << " |\n";
    }
    EXPECT_TRUE(service->history().size() == 0u);
}

TEST_F(McpHttp, ServesThePartsOfHttpItSpeaks)
{
    const QByteArray t = token();
    auto request = [&](const QByteArray& line, const QByteArray& body = {}) {
        return line + "\r\nHost: localhost:" + QByteArray::number(port) + "\r\nAuthorization: Bearer " + t
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::vector<RawChunk> chunks;
        const char* status;
        const char* contentType;
        const char* body;
    };
    QByteArray whole = postBytes(ping, t, "Origin: http://127.0.0.1:3000\r\n");
    std::vector<RawChunk> bytewise;
    for (char c : whole)
        bytewise.push_back({QByteArray(1, c)});
    std::vector<RawChunk> slow;
    for (qsizetype i = 0; i < whole.size(); i += 16)
        slow.push_back({whole.mid(i, 16), 1, 40});
    const std::vector<Case> cases = {
        {"query string", {{request("POST /mcp?x=1 HTTP/1.1", ping)}}, "200 OK", "application/json", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {"trailing slash", {{request("POST /mcp/ HTTP/1.1", ping)}}, "404 Not Found", "text/plain", ""},
        {"upper-case path", {{request("POST /MCP HTTP/1.1", ping)}}, "404 Not Found", "text/plain", ""},
        {"GET", {{request("GET /mcp HTTP/1.1")}}, "405 Method Not Allowed", "text/plain", ""},
        {"DELETE", {{request("DELETE /mcp HTTP/1.1")}}, "200 OK", "text/plain", ""},
        {"empty batch", {{request("POST /mcp HTTP/1.1", "[]")}}, "202 Accepted", "text/plain", ""},
        {"notification", {{request("POST /mcp HTTP/1.1", R"({"jsonrpc":"2.0","method":"notifications/initialized"})")}},
         "202 Accepted", "text/plain", ""},
        {"batch of notifications", {{request("POST /mcp HTTP/1.1", R"([{"method":"a"},{"method":"b","id":null}])")}},
         "202 Accepted", "text/plain", ""},
        {"batch of a request and a notification",
         {{request("POST /mcp HTTP/1.1", R"([{"method":"a"},{"jsonrpc":"2.0","id":"x","method":"ping"}])")}}, "200 OK",
         "application/json", R"([{"id":"x","jsonrpc":"2.0","result":{}}])"},
        {"array of non-objects is one empty message", {{request("POST /mcp HTTP/1.1", "[1,2]")}}, "202 Accepted", "text/plain", ""},
        {"body beyond Content-Length is cut", {{request("POST /mcp HTTP/1.1", ping) + "GARBAGE"}}, "200 OK",
         "application/json", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {"head a byte at a time", bytewise, "200 OK", "application/json", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
        {"slow head and body", slow, "200 OK", "application/json", R"({"id":7,"jsonrpc":"2.0","result":{}})"},
    };
    std::vector<JSONValue> specs;
    for (const Case& c : cases)
        specs.push_back(rawSpec(c.chunks));
    const std::vector<JSONValue> results = rawExchanges(port, specs);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const JSONValue& r = results[i];
        EXPECT_EQ(r.value(u"status").toString(), QStringLiteral("HTTP/1.1 ") + QString::fromLatin1(c.status)) << c.name;
        EXPECT_EQ(r.value(u"body").toString(), QString::fromUtf8(c.body)) << c.name;
        EXPECT_NE(r.value(u"headers").toCompactJson().indexOf(QByteArray(R"(["Content-Type",")") + c.contentType + "\"]"), -1)
            << c.name << r.value(u"headers").toCompactJson().constData();
        EXPECT_TRUE(r.value(u"closed").toBool()) << c.name;
    }
}

TEST_F(McpHttp, CurlIsAnsweredAndAForeignHostIsNot)
{
    const QString curl = findProgram(QStringLiteral("curl"));
    ASSERT_FALSE(curl.isEmpty()) << "curl is installed by scripts/bootstrap.sh";
    const ProcessResult ok = runServing(curl, {"-sS", "-i", "--noproxy", "*", "-X", "POST", url(), "-H",
                                               "Authorization: Bearer " + service->token(), "-H",
                                               "Content-Type: application/json", "--data-binary", QString::fromUtf8(ping)});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_TRUE(ok.out.startsWith("HTTP/1.1 200 OK\r\n")) << ok.out.constData();
    EXPECT_TRUE(ok.out.endsWith("\r\n\r\n{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}")) << ok.out.constData();

    const ProcessResult foreign = runServing(curl, {"-sS", "-i", "--noproxy", "*", "-X", "POST", url(), "-H", "Host: evil.test",
                                                    "-H", "Authorization: Bearer " + service->token(), "--data-binary",
                                                    QString::fromUtf8(ping)});
    ASSERT_EQ(foreign.exitCode, 0) << foreign.err.constData();
    EXPECT_TRUE(foreign.out.startsWith("HTTP/1.1 403 Forbidden\r\n")) << foreign.out.constData();
}

TEST_F(McpHttp, ListensOnTheLoopbackAddressOnly)
{
    // Every listening TCP socket of the machine on the port, from the kernel's tables.
    QStringList listening;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << table;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 4 || f[3] != "0A")
                continue;
            const QList<QByteArray> local = f[1].split(':');
            if (local.size() == 2 && local[1].toUInt(nullptr, 16) == port)
                listening << QString::fromLatin1(table) + u' ' + QString::fromLatin1(local[0]);
        }
    }
    EXPECT_EQ(listening, QStringList {QStringLiteral("/proc/net/tcp 0100007F")});
}

TEST_F(McpHttp, IdleSocketsMakeRoomForAnAgentAndAreAllClosedByTheDeadline)
{
    // A local program holds far more sockets than the cap, each with one
    // byte sent; their deadline is longer than anything here waits.
    struct IdleSockets {
        QProcess process;
        IdleSockets(quint16 port, int count, const QStringList& more = {})
        {
            process.start(QStringLiteral("/usr/bin/python3"),
                          QStringList {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/mcp/idle_sockets.py"),
                                       QString::number(port), QString::number(count)}
                              + more);
        }
        ~IdleSockets()
        {
            process.kill();
            process.waitForFinished();
        }
        QByteArray line()
        {
            QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 60000);
            return process.readLine().trimmed();
        }
    };
    const int count = 100;
    static_assert(count > McpServer::maxConnections);
    service->server().setRequestTimeout(10 * 60 * 1000);
    {
        IdleSockets crowd(port, count);
        ASSERT_EQ(crowd.line(), "OPEN " + QByteArray::number(count)) << crowd.process.readAllStandardError().constData();
        expectStillAnswering("a crowd of idle sockets");
        EXPECT_EQ(crowd.process.state(), QProcess::Running) << "the crowd still holds its sockets";
    }
    {
        // Connections whose head is in are served to the end: past the cap
        // the newcomer is the one turned away.
        IdleSockets heads(port, McpServer::maxConnections, {QStringLiteral("head")});
        ASSERT_EQ(heads.line(), "OPEN " + QByteArray::number(McpServer::maxConnections));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->server().connectionsWithHead() == McpServer::maxConnections; }, 30000));
        const JSONValue beyond = rawExchanges(port, {rawSpec({{postBytes(ping, token())}})}).front();
        EXPECT_TRUE(beyond.value(u"closed").toBool());
        EXPECT_FALSE(beyond.value(u"answered").toBool()) << beyond.toCompactJson().constData();
    }

    service->server().setRequestTimeout(300);
    IdleSockets crowd(port, count);
    ASSERT_EQ(crowd.line(), "OPEN " + QByteArray::number(count)) << crowd.process.readAllStandardError().constData();
    crowd.process.write("wait\n");
    EXPECT_EQ(crowd.line(), "CLOSED " + QByteArray::number(count));
    const JSONValue idle = rawExchanges(port, {rawSpec({{"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n"}})}).front();
    EXPECT_TRUE(idle.value(u"closed").toBool());
    EXPECT_FALSE(idle.value(u"answered").toBool());
    expectStillAnswering("idle sockets closed by their deadline");
}

TEST_F(McpHttp, ANewTokenAppliesToTheNextRequest)
{
    const QByteArray old = token();
    service->setToken(McpService::randomToken());
    const auto r = rawExchanges(port, {rawSpec({{postBytes(ping, old)}}), rawSpec({{postBytes(ping, token())}})});
    EXPECT_EQ(r[0].value(u"status"), JSONValue("HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(r[1].value(u"status"), JSONValue("HTTP/1.1 200 OK"));
}

TEST(McpServerLife, GoesAwayCleanlyWithConnectionsOpenAndACallInFlight)
{
    auto server = std::make_unique<McpServer>();
    int requests = 0;
    bool up = false;
    server->onStatus = [&](bool running, const QString&) { up = running; };
    server->onRequest = [&](const JSONValue&) -> std::optional<McpServer::Reply> {
        ++requests;
        return std::nullopt;
    };
    server->setToken(QStringLiteral("tok"));
    const quint16 port = freePort();
    server->start(port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return up; }, 10000));

    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(5000));
    QTcpSocket calling;
    calling.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(calling.waitForConnected(5000));
    calling.write(postBytes(ping, "tok"));
    ASSERT_TRUE(calling.waitForBytesWritten(5000));
    // The server's thread reads the request and posts it to this thread,
    // which does not turn its event loop before the server goes.
    QThread::msleep(300);
    server.reset();
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return idle.state() == QAbstractSocket::UnconnectedState && calling.state() == QAbstractSocket::UnconnectedState;
    }, 10000));
}

} // namespace
