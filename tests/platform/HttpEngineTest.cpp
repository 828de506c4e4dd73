// The HTTP engine against the scripted loopback server: what goes on the wire,
// what comes back, and how it fails.

#include "platform/HttpEngine.h"

#include "platform/CurlThreadProbe.h"
#include "support/HttpFetch.h"
#include "support/HttpTestServer.h"
#include "support/QtPrinters.h"
#include "support/StreamPeer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <optional>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Gives the first match, and a null string when there is none. A header sent with an empty value
// looks the same here; hasHeader tells the two apart.
QString headerValue(const HttpHeaders& headers, QStringView name)
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool hasHeader(const HttpHeaders& headers, QStringView name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Each test gets a new engine and a new server, so connections, routes and recorded requests do
// not carry over. Members are destroyed in reverse order: the server goes first, then the engine.
class HttpEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error().toStdString(); }

    HttpEngine engine;
    HttpTestServer server;
};

// One request and what must, or must not, be seen of it on the wire. A body of nullopt means no
// body at all, while an empty array is a body of length 0 that has to be announced.
struct WireCase {
    const char* name;
    QByteArray method;
    QString target;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    // Header lines the raw request must hold, each with its line break.
    std::vector<QByteArray> rawLines;
    // Names that must not be on the wire.
    std::vector<QByteArray> absent;
};

TEST_F(HttpEngineTest, ServerSeesExactlyTheGivenRequest)
{
    server.setHandler([](const ServerRequest&) { return ServerReply::text(200, "ok"); });
    // At 2 MB this is large enough for libcurl to add "Expect: 100-continue" on its own, which the
    // case below forbids.
    const QByteArray big(2 << 20, 'b');
    // A raw line may span several headers: the first case lists four in one string, so it also
    // checks their order and that nothing stands between them. An empty value must still be sent,
    // although libcurl takes a bare "Name:" as an order to drop the header. Dot segments must
    // arrive as given, where libcurl by default would shorten /a/../b/./c.
    const std::vector<WireCase> cases = {
        {"get with ordered, repeated and empty headers", "GET", "/p/a?q=1&r=%20",
         {{"X-One", "1"}, {"X-Rep", "a"}, {"X-Empty", ""}, {"X-Rep", "b"}},
         std::nullopt,
         {"\r\nX-One: 1\r\nX-Rep: a\r\nX-Empty:\r\nX-Rep: b\r\n"},
         {"Content-Type", "Content-Length", "Expect", "Cookie"}},
        {"large post without a content type", "POST", "/upload", {}, big, {}, {"Content-Type", "Expect"}},
        {"put with its own content type", "PUT", "/items/1", {{"Content-Type", "application/json"}},
         QByteArray("{\"a\":1}"), {"\r\nContent-Type: application/json\r\n", "\r\nContent-Length: 7\r\n"}, {"Expect"}},
        {"delete without a body", "DELETE", "/items/1", {}, std::nullopt, {}, {"Content-Length", "Content-Type"}},
        {"patch with an empty body", "PATCH", "/items/1", {}, QByteArray(), {"\r\nContent-Length: 0\r\n"},
         {"Content-Type"}},
        {"get with a body", "GET", "/search", {}, QByteArray("q"), {"\r\nContent-Length: 1\r\n"}, {"Content-Type"}},
        {"a method of our own", "PROPFIND", "/dav/", {{"Depth", "1"}}, std::nullopt, {"\r\nDepth: 1\r\n"}, {}},
        {"dot segments kept", "GET", "/a/../b/./c", {}, std::nullopt, {}, {}},
        {"own user agent", "GET", "/ua", {{"User-Agent", "probe/1"}}, std::nullopt, {"\r\nUser-Agent: probe/1\r\n"},
         {}},
        {"head", "HEAD", "/h", {}, std::nullopt, {}, {"Content-Length"}},
    };
    size_t seen = 0;
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = get(server.url(c.target));
        request.method = c.method;
        request.headers = c.headers;
        request.body = c.body;
        const HttpResult result = fetch(engine, request);
        ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
        EXPECT_EQ(result.status, 200);
        // An answer to HEAD carries no body, even though the handler returns "ok" for each
        // request.
        EXPECT_EQ(result.body, c.method == "HEAD" ? QByteArray() : QByteArray("ok"));
        // The server keeps the requests of all cases, so the count to wait for grows by one each
        // time and the last entry is the current one.
        ASSERT_TRUE(server.waitForRequests(++seen));
        const ServerRequest got = server.requests().back();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.target, c.target.toUtf8());
        // A missing body and an empty one look alike here; the Content-Length checks in the table
        // tell them apart.
        EXPECT_EQ(got.body, c.body.value_or(QByteArray()));
        for (const QByteArray& line : c.rawLines)
            EXPECT_TRUE(got.raw.contains(line)) << line.toStdString() << " missing in\n" << got.raw.left(2000).toStdString();
        for (const QByteArray& name : c.absent)
            EXPECT_FALSE(got.hasHeader(name)) << name.toStdString();
        // The engine's own user agent is expected only where the case did not set one.
        if (!hasHeader(c.headers, u"User-Agent")) {
            EXPECT_EQ(got.header("User-Agent"), HttpEngine::userAgent());
        }
        EXPECT_FALSE(got.header("Accept-Encoding").isEmpty());
    }
}

TEST_F(HttpEngineTest, RefusesMethodsAndHeadersThatWouldChangeTheRequestLine)
{
    struct Case {
        QByteArray method;
        HttpHeaders headers;
        const char* text;
    };
    // A space in the method would shift the parts of the request line, and a line break in a value
    // would start a header of its own. The last value is a single NUL character. The error text
    // names the header but does not repeat its value.
    const std::vector<Case> cases = {
        {"GE T", {}, "Invalid method: GE T"},
        {"", {}, "Invalid method: "},
        {"GET", {{"Bad Name", "1"}}, "Invalid header: Bad Name"},
        {"GET", {{"X-Value", "x\r\nX-Injected: 1"}}, "Invalid header: X-Value"},
        {"GET", {{"X-Nul", QString(QChar(0))}}, "Invalid header: X-Nul"},
    };
    for (const Case& c : cases) {
        HttpRequest request = get(server.url());
        request.method = c.method;
        request.headers = c.headers;
        const HttpResult result = fetch(engine, request);
        EXPECT_EQ(result.error, HttpError::invalidRequest);
        EXPECT_EQ(result.errorText, QString::fromUtf8(c.text));
    }
    // Refusal comes before anything is sent: the server has seen no request from any of the cases.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpEngineTest, KeepsOnlyTheFinalResponsesHeadersAndDecodesTheBody)
{
    ServerReply final = ServerReply::text(200, QByteArray(5000, 'z'));
    // An interim response comes ahead of the final one. Its header must not show up in the result,
    // and neither may those of the redirect.
    final.interim = {"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"};
    final.headers.push_back({"X-Dup", "a"});
    final.headers.push_back({"x-dup", "b"});
    final.headers.push_back({"Set-Cookie", "s=1"});
    final.headers.push_back({"Set-Cookie", "t=2"});
    // Compressed and sent in chunks of 100 bytes, so unpacking has to work across chunk borders.
    final.gzip = true;
    final.chunkSize = 100;
    server.route("/final", final);
    ServerReply hop = ServerReply::redirect(302, "/final");
    hop.headers.push_back({"X-Hop", "1"});
    server.route("/hop", hop);

    const HttpResult result = fetch(engine, get(server.url("/hop")));
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.url, server.url("/final"));
    EXPECT_EQ(result.body, QByteArray(5000, 'z'));
    // The header stays as the server sent it, although the body has already been unpacked.
    EXPECT_EQ(headerValue(result.headers, u"Content-Encoding"), "gzip");
    EXPECT_FALSE(hasHeader(result.headers, u"X-Hop"));
    EXPECT_FALSE(hasHeader(result.headers, u"Location"));
    EXPECT_FALSE(hasHeader(result.headers, u"X-Interim"));
    // Repeated headers become one entry, joined by a comma and a space, under the spelling that
    // came first: X-Dup and x-dup give X-Dup with "a, b".
    const std::vector<std::pair<QString, QString>> joined = {{"X-Dup", "a, b"}, {"Set-Cookie", "s=1, t=2"}};
    for (const auto& [name, value] : joined) {
        // Counting the matches shows that the joined entry replaced the separate ones and does not
        // stand beside them.
        int count = 0;
        for (const auto& [n, v] : result.headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                ++count;
                EXPECT_EQ(n, name);
                EXPECT_EQ(v, value);
            }
        EXPECT_EQ(count, 1) << name.toStdString();
    }
    ASSERT_TRUE(result.metrics);
    EXPECT_EQ(result.metrics->redirects, 1);
}

TEST_F(HttpEngineTest, HeaderFieldsKeepEveryByteAndNeedAName)
{
    ServerReply reply;
    // Written byte by byte because the values are deliberately not all valid UTF-8. The literal is
    // split before the "a" in X-Bom, since a hex escape would otherwise take that letter as
    // another digit.
    reply.raw = "HTTP/1.1 200 OK\r\n"
                "X-Utf8: caf\xc3\xa9\r\n"
                "X-Latin: caf\xe9\r\n"
                // A replacement character the server sent, beside a byte that is not UTF-8.
                "X-Mixed: \xef\xbf\xbd\xe9\r\n"
                "X-Cut: caf\xc3\r\n"
                "X-Bom: \xef\xbb\xbf" "a\r\n"
                "\x0b: blank\r\n"
                "Content-Length: 0\r\n\r\n";
    server.route("/h", reply);
    const HttpResult result = fetch(engine, get(server.url("/h")));
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    // A value that is valid UTF-8 as a whole is read as UTF-8, any other as Latin-1, one character
    // per byte. So C3 A9 and a lone E9 both give é, while X-Mixed falls back to Latin-1 for all
    // four of its bytes and X-Cut for its unfinished C3. The byte order mark is kept. The line
    // whose name is only a control character is missing from the list.
    const HttpHeaders expected = {
        {"X-Utf8", QStringLiteral("caf\u00e9")},
        {"X-Latin", QStringLiteral("caf\u00e9")},
        {"X-Mixed", QStringLiteral("\u00ef\u00bf\u00bd\u00e9")},
        {"X-Cut", QStringLiteral("caf\u00c3")},
        {"X-Bom", QStringLiteral("\ufeffa")},
        {"Content-Length", "0"},
    };
    EXPECT_EQ(result.headers, expected);
}

TEST_F(HttpEngineTest, RedirectsStayOnHttpAndEndAtTheirLimit)
{
    server.route("/found", ServerReply::redirect(302, "/target"));
    server.route("/target", ServerReply::text(200, "here"));
    server.route("/loop", ServerReply::redirect(302, "/loop"));
    server.route("/file", ServerReply::redirect(302, "file:///etc/passwd"));
    server.route("/ftp", ServerReply::redirect(301, "ftp://127.0.0.1/x"));
    server.route("/gopher", ServerReply::redirect(307, "gopher://127.0.0.1/x"));

    HttpRequest off = get(server.url("/found"));
    // With following turned off, the redirect itself is the result: its status, its Location and
    // the address first asked for.
    off.followRedirects = false;
    HttpResult result = fetch(engine, off);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(headerValue(result.headers, u"Location"), "/target");
    EXPECT_EQ(result.url, server.url("/found"));

    result = fetch(engine, get(server.url("/found")));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "here");
    EXPECT_EQ(result.url, server.url("/target"));

    const size_t before = server.requests().size();
    result = fetch(engine, get(server.url("/loop")));
    EXPECT_EQ(result.error, HttpError::tooManyRedirects);
    EXPECT_EQ(result.errorText, "Too many redirects.");
    // The first request and 20 followed redirects make 21; the next redirect ends in the error.
    EXPECT_EQ(server.requests().size() - before, 21u);

    // None of these may be opened, whichever redirect status leads there, and no body may come
    // back.
    for (const char* path : {"/file", "/ftp", "/gopher"}) {
        result = fetch(engine, get(server.url(path)));
        EXPECT_EQ(result.error, HttpError::redirectRefused) << path;
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_EQ(result.errorText, "The server redirected to an address that is not http or https.");
    }

    // The same scheme asked for directly is another error than being redirected to it, so a caller
    // can tell its own mistake from the server's.
    HttpRequest file = get(QStringLiteral("file:///etc/passwd"));
    result = fetch(engine, file);
    EXPECT_EQ(result.error, HttpError::unsupportedURL);
    EXPECT_TRUE(result.body.isEmpty());
}

TEST_F(HttpEngineTest, CredentialsDoNotFollowARedirectToAnotherHost)
{
    HttpTestServer other;
    ASSERT_TRUE(other.start());
    other.setHandler([](const ServerRequest&) { return ServerReply::text(200, "other"); });
    // This redirect names a second server by its full address, while /near stays on the first. The
    // two must treat the credentials differently.
    server.route("/away", ServerReply::redirect(302, other.url("/in").toUtf8()));
    server.route("/near", ServerReply::redirect(302, "/in"));
    server.route("/in", ServerReply::text(200, "same"));

    HttpRequest request = get(server.url("/away"));
    request.headers = {{"Authorization", "Bearer secret"}, {"Cookie", "sid=1"}, {"X-Plain", "p"}};
    HttpResult result = fetch(engine, request);
    EXPECT_EQ(result.body, "other");
    ASSERT_TRUE(other.waitForRequests(1));
    const ServerRequest away = other.requests().front();
    EXPECT_FALSE(away.hasHeader("Authorization"));
    EXPECT_FALSE(away.hasHeader("Cookie"));
    // An ordinary header still goes along; only the credentials are held back.
    EXPECT_EQ(away.header("X-Plain"), "p");

    // Only the address changes. The same headers now have to reach the redirect's target, as it is
    // on the same server.
    request.url = server.url("/near");
    result = fetch(engine, request);
    EXPECT_EQ(result.body, "same");
    const ServerRequest near = server.requests().back();
    EXPECT_EQ(near.target, "/in");
    EXPECT_EQ(near.header("Authorization"), "Bearer secret");
    EXPECT_EQ(near.header("Cookie"), "sid=1");
}

TEST(HttpEngineTls, VerifiesTheServerUnlessTheRequestSaysNot)
{
    // Stands outside the fixture because the server has to be created with TLS on.
    HttpTestServer server(HttpTestServer::Tls::on);
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.route("/", ServerReply::text(200, "secure"));
    HttpEngine engine;

    HttpResult result = fetch(engine, get(server.url("/")));
    EXPECT_EQ(result.error, HttpError::certificateUntrusted);
    EXPECT_EQ(result.errorText, "TLS error: the server's certificate is not trusted.");
    // The handshake fails before any HTTP is exchanged, so there is no status.
    EXPECT_EQ(result.status, 0);

    HttpRequest lax = get(server.url("/"));
    // The exception belongs to this one request; the engine is the same one that refused the
    // server a moment ago.
    lax.verifyTls = false;
    result = fetch(engine, lax);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.body, "secure");
}

TEST(HttpEngineTls, PhaseTimesOfNewAndKeptConnections)
{
    for (const HttpTestServer::Tls tls : {HttpTestServer::Tls::off, HttpTestServer::Tls::on}) {
        HttpTestServer server(tls);
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.route("/", ServerReply::text(200, QByteArray(100000, 'd')));
        // A new engine for each round starts with no open connection, so the first request has to
        // make one and the second can reuse it.
        HttpEngine engine;
        HttpRequest request = get(server.url("/"));
        request.verifyTls = false;
        request.method = "POST";
        // Bodies of this size in both directions give sending and receiving a start and an end of
        // their own.
        request.body = QByteArray(300000, 'u');

        const HttpResult first = fetch(engine, request);
        ASSERT_TRUE(first.ok()) << first.errorText.toStdString();
        ASSERT_TRUE(first.metrics);
        const HttpMetrics& m = *first.metrics;
        EXPECT_FALSE(m.reusedConnection);
        // The values are optionals and are read below, so a missing one has to stop the test here.
        ASSERT_TRUE(m.domainLookupEnd && m.connectStart && m.connectEnd && m.requestStart && m.requestEnd
                    && m.responseStart && m.responseEnd);
        EXPECT_EQ(bool(m.secureConnectionStart), server.tls());
        EXPECT_EQ(bool(m.secureConnectionEnd), server.tls());
        // Events in the order they happen.
        std::vector<double> order = {*m.domainLookupEnd, *m.connectStart};
        // The TLS handshake counts as part of connecting: its two times belong after connectStart
        // and before connectEnd.
        if (server.tls())
            order.insert(order.end(), {*m.secureConnectionStart, *m.secureConnectionEnd});
        order.insert(order.end(), {*m.connectEnd, *m.requestStart, *m.requestEnd, *m.responseStart, *m.responseEnd});
        // Equal neighbours pass too, so two events may share the same time.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        EXPECT_LE(*m.responseEnd, first.ms);

        const HttpResult second = fetch(engine, request);
        ASSERT_TRUE(second.ok());
        ASSERT_TRUE(second.metrics);
        EXPECT_TRUE(second.metrics->reusedConnection);
        // A reused connection has no lookup, connect or handshake, so these times are absent and
        // not zero. The request and response times are still there.
        EXPECT_FALSE(second.metrics->domainLookupEnd || second.metrics->connectEnd
                     || second.metrics->secureConnectionEnd);
        EXPECT_TRUE(second.metrics->requestStart && second.metrics->requestEnd && second.metrics->responseStart
                    && second.metrics->responseEnd);
        // The server's own count confirms the reuse that the metrics report.
        EXPECT_EQ(server.connectionCount(), 1);
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].connection, server.requests()[0].connection);
    }
}

TEST_F(HttpEngineTest, CancelEndsARequestAndAGoneContextHearsNothing)
{
    ServerReply silent;
    silent.silent = true;
    server.route("/silent", silent);

    std::optional<HttpResult> result;
    QObject context;
    const quint64 id = engine.send(get(server.url("/silent")), &context, [&](const HttpResult& r) { result = r; });
    // Waits until the server has the request, so the cancel hits a transfer under way and not one
    // that has yet to start.
    ASSERT_TRUE(server.waitForRequests(1));
    engine.cancel(id);
    // Cancelling does not replace the result: the handler still runs, with the error set. qWaitFor
    // keeps the event loop going so that it can be delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->id, id);
    EXPECT_EQ(result->error, HttpError::cancelled);
    EXPECT_EQ(result->errorText, "Cancelled");

    bool heard = false;
    // On the heap so that it can be deleted while its request is still open.
    auto* gone = new QObject;
    engine.send(get(server.url("/silent")), gone, [&](const HttpResult&) { heard = true; });
    ASSERT_TRUE(server.waitForRequests(2));
    delete gone;
    // The handler must stay silent, so the engine's pending count is the only sign that the
    // request has ended. Deleting the context was enough; nothing here calls cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.pending() == 0; }, 10000));
    EXPECT_FALSE(heard);
}

TEST_F(HttpEngineTest, ManyInFlightAllCompleteWhileStalledOnesHoldNoCurlCallOnTheMainThread)
{
    ServerReply stalled;
    stalled.silent = true;
    server.route("/stall", stalled);
    server.setHandler([](const ServerRequest& r) { return ServerReply::text(200, r.target); });

    // The probe counts from the start of the process, so earlier tests may have added to it. Only
    // the difference matters.
    const int mainCallsBefore = curlCallsOnMainThread();
    QObject context;
    std::vector<quint64> stalls;
    // These fifty get no answer and stay open while the hundred below must finish.
    for (int i = 0; i < 50; ++i)
        stalls.push_back(engine.send(get(server.url("/stall")), &context, [](const HttpResult&) { }));
    std::map<quint64, QByteArray> done;
    std::map<quint64, QByteArray> expected;
    for (int i = 0; i < 100; ++i) {
        const QString path = QStringLiteral("/n/%1").arg(i);
        // The handler runs on the context's thread, which is this one, so the map needs no lock.
        const quint64 id = engine.send(get(server.url(path)), &context, [&](const HttpResult& r) {
            EXPECT_TRUE(QThread::currentThread() == context.thread());
            done[r.id] = r.body;
        });
        // The server echoes the target as the body. Matching bodies to ids shows that no answer
        // was handed to another request, whatever order they came in.
        expected[id] = path.toUtf8();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 100; }, 30000)) << done.size() << " of 100";
    EXPECT_EQ(done, expected);
    // The stalled requests would otherwise keep the pending count above zero.
    for (quint64 id : stalls)
        engine.cancel(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine.pending() == 0; }, 10000));
    // Sending, waiting and cancelling 150 requests made none of the counted libcurl calls on the
    // main thread.
    EXPECT_EQ(curlCallsOnMainThread(), mainCallsBefore);
}

TEST_F(HttpEngineTest, HostileAnswersFailClearlyWithinTheirLimits)
{
    ServerReply endless;
    // Sends without end, so only the body cap can stop it.
    endless.endless = true;
    server.route("/endless", endless);
    server.route("/bomb", ServerReply::gzipBomb(qint64(64) << 20));
    ServerReply silent;
    silent.silent = true;
    server.route("/silent", silent);
    // Announces 100 bytes, sends 3 and then stops without closing. The case with a reset below
    // differs only in how the connection ends, yet must give another error.
    ServerReply stalled = ServerReply::text(200, "abc");
    stalled.headers.push_back({"Content-Length", "100"});
    stalled.stall = true;
    server.route("/stalled", stalled);
    ServerReply longLine;
    // One header line of 1 MB, far beyond what libcurl accepts for a single line.
    longLine.raw = "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(1 << 20, 'h') + "\r\nContent-Length: 0\r\n\r\n";
    server.route("/longline", longLine);
    ServerReply broken;
    broken.raw = "HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n";
    server.route("/broken", broken);
    ServerReply notHttp;
    notHttp.raw = "SSH-2.0-OpenSSH\r\n\r\n";
    notHttp.after = ServerReply::After::close;
    server.route("/nothttp", notHttp);
    ServerReply reset = ServerReply::text(200, "abc");
    reset.headers.push_back({"Content-Length", "100"});
    reset.after = ServerReply::After::reset;
    server.route("/reset", reset);
    // Plain text labelled as gzip: the transfer itself is sound, and only the unpacking fails.
    ServerReply badGzip = ServerReply::text(200, "this is not gzip");
    badGzip.headers.push_back({"Content-Encoding", "gzip"});
    server.route("/badgzip", badGzip);

    // Nothing listens on this port, so the connection is refused.
    const quint16 closedPort = freePort();
    struct Case {
        QString url;
        HttpError error;
        const char* text;
    };
    const std::vector<Case> cases = {
        {server.url("/endless"), HttpError::tooLarge, "The response is larger than 1 MB."},
        {server.url("/bomb"), HttpError::tooLarge, "The response is larger than 1 MB."},
        {server.url("/silent"), HttpError::timedOut, "The request timed out."},
        {server.url("/stalled"), HttpError::timedOut, "The request timed out."},
        {server.url("/longline"), HttpError::badResponse, "The server sent a response that is not valid HTTP."},
        {server.url("/broken"), HttpError::badResponse, "The server sent a response that is not valid HTTP."},
        {server.url("/nothttp"), HttpError::badResponse, "The server sent a response that is not valid HTTP."},
        {server.url("/reset"), HttpError::connectionLost, "The network connection was lost."},
        {server.url("/badgzip"), HttpError::decoding, "The response body could not be decoded."},
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), HttpError::cannotConnect,
         "Could not connect to the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HttpRequest request = get(c.url);
        // One second keeps the two cases that time out short, and the cap of 1 << 20 bytes is the
        // 1 MB in the error text.
        request.timeout = 1;
        request.maxBodyBytes = 1 << 20;
        const HttpResult result = fetch(engine, request);
        EXPECT_EQ(result.error, c.error) << result.errorText.toStdString();
        EXPECT_EQ(result.errorText, QString::fromUtf8(c.text));
        // Bytes that did arrive are dropped on failure: /stalled and /reset both deliver "abc"
        // first.
        EXPECT_TRUE(result.body.isEmpty());
    }
}

TEST(HttpEngineBody, ABodyKeptWholeNeverHoldsMoreThanItsCapWhileItArrives)
{
    StreamPeer peer;
    ASSERT_TRUE(peer.started());
    // What one call of libcurl's write callback brings at most
    // (CURL_MAX_WRITE_SIZE).
    const qint64 readChunk = 16 * 1024;
    struct Case {
        QString path;
        qint64 cap;
        // The body that arrives whole; -1: the response is too large.
        qint64 size;
    };
    const qint64 mb = 1 << 20;
    // The size limit is inclusive: a body of exactly the cap arrives whole. Caps of 1 MB and of 9
    // MB and 3 bytes are tried, the second not a round number, and the last case stays 3 bytes
    // below it.
    const std::vector<Case> cases = {
        {QStringLiteral("/chunked"), mb, -1},
        {QStringLiteral("/announced"), mb, -1},
        {QStringLiteral("/exact/%1").arg(mb), mb, mb},
        {QStringLiteral("/chunked"), 9 * mb + 3, -1},
        {QStringLiteral("/announced"), 9 * mb + 3, -1},
        {QStringLiteral("/exact-chunked/%1").arg(9 * mb + 3), 9 * mb + 3, 9 * mb + 3},
        {QStringLiteral("/exact/%1").arg(9 * mb), 9 * mb + 3, 9 * mb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + QStringLiteral(" cap %1").arg(c.cap)).toStdString());
        // A new engine for each case, so the peak read below belongs to this response alone.
        HttpEngine engine;
        HttpRequest request = get(peer.url(c.path));
        request.maxBodyBytes = c.cap;
        const HttpResult result = fetch(engine, request, 120000);
        EXPECT_EQ(result.error, c.size < 0 ? HttpError::tooLarge : HttpError::none) << result.errorText.toStdString();
        // The peer's bodies consist of the letter x. A size of -1 becomes 0, because a response
        // that is too large leaves an empty body.
        EXPECT_EQ(result.body, QByteArray(std::max<qint64>(c.size, 0), 'x'));
        EXPECT_GT(engine.mostBodyBytesHeld(), 0);
        // The chunk that crosses the cap may already be in hand when the transfer is stopped,
        // hence the one chunk of slack: 1048576 + 16384 bytes for the cap of 1 MB.
        EXPECT_LE(engine.mostBodyBytesHeld(), c.cap + readChunk);
    }
}

TEST_F(HttpEngineTest, AFlowingBodyOutlastsTheIdleLimit)
{
    // libcurl measures the speed once a second, so the idle limit has a
    // second of slack; pieces every 300 ms keep well inside it.
    ServerReply slow;
    QByteArray expected;
    // Eight pieces at 300 ms take about 2.4 s, longer than the timeout of 2 s set below. The
    // request passes only if that timeout measures silence and not the whole duration.
    for (int i = 0; i < 8; ++i) {
        slow.pieces.push_back({300, QByteArray(1000, char('a' + i))});
        expected += slow.pieces.back().bytes;
    }
    server.route("/slow", slow);
    HttpRequest request = get(server.url("/slow"));
    request.timeout = 2;
    const HttpResult result = fetch(engine, request);
    ASSERT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.body, expected);

    // The total limit works the other way: it ends the same flowing body after 1 s, with the same
    // error as an idle timeout.
    request.totalTimeout = 1;
    EXPECT_EQ(fetch(engine, request).error, HttpError::timedOut);
}

TEST_F(HttpEngineTest, StreamsTheBodyInOrderAfterItsHead)
{
    ServerReply stream;
    stream.headers.push_back({"Content-Type", "text/event-stream"});
    for (int i = 0; i < 5; ++i)
        stream.pieces.push_back({30, "data: " + QByteArray::number(i) + "\n\n"});
    server.route("/events", stream);
    QByteArray big(20 << 20, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so a byte
    // lost or doubled on the way throws the rest out of step.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    ServerReply download = ServerReply::text(200, big, "application/zip");
    server.route("/download", download);

    for (const QString& path : {QStringLiteral("/events"), QStringLiteral("/download")}) {
        SCOPED_TRACE(path.toStdString());
        std::vector<QString> events;
        QByteArray body;
        std::optional<HttpResult> finished;
        HttpHandlers handlers;
        // The head arrives before any of the body, with status and headers already filled in.
        handlers.response = [&](const HttpResult& head) {
            events.push_back(QStringLiteral("head"));
            EXPECT_EQ(head.status, 200);
            EXPECT_TRUE(body.isEmpty());
            EXPECT_FALSE(headerValue(head.headers, u"Content-Type").isEmpty());
        };
        handlers.data = [&](const QByteArray& chunk) {
            // Neighbouring chunks count as one event, because how the body is cut up is not fixed.
            // What remains is the order of the three stages.
            if (events.empty() || events.back() != QStringLiteral("data"))
                events.push_back(QStringLiteral("data"));
            // A slow reader: the transfer pauses and resumes rather than
            // piling the download up in memory.
            if (body.isEmpty() && path == QStringLiteral("/download"))
                QThread::msleep(300);
            // Chunks are appended in the order they arrive; the comparison at the end depends on
            // it.
            body += chunk;
        };
        handlers.finished = [&](const HttpResult& r) {
            events.push_back(QStringLiteral("finished"));
            finished = r;
        };
        // Declared after everything the handlers refer to, so it is destroyed first and no handler
        // can be called once those variables are gone.
        QObject context;
        engine.send(get(server.url(path)), &context, handlers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 30000));
        ASSERT_TRUE(finished->ok()) << finished->errorText.toStdString();
        // A streamed body is handed over in chunks only; the final result does not hold a second
        // copy.
        EXPECT_TRUE(finished->body.isEmpty());
        // Exactly one head, one run of data and one finish: a late chunk or a second finish would
        // add an entry.
        EXPECT_EQ(events, (std::vector<QString> {"head", "data", "finished"}));
        EXPECT_EQ(body, path == QStringLiteral("/events")
                      ? QByteArray("data: 0\n\ndata: 1\n\ndata: 2\n\ndata: 3\n\ndata: 4\n\n")
                      : big);
    }
}

TEST_F(HttpEngineTest, CookiesAreKeptPerJar)
{
    // The answer's body is the Cookie header the server received, so each check below reads from
    // the body what was sent.
    server.setHandler([](const ServerRequest& r) {
        ServerReply reply = ServerReply::text(200, r.header("Cookie"));
        if (r.path() == "/set")
            reply.headers.push_back({"Set-Cookie", "sid=42; Path=/"});
        return reply;
    });
    // The jar is made by the engine, but requests use it only when it is set on them.
    const auto jar = engine.makeCookieJar();
    HttpRequest set = get(server.url("/set"));
    set.cookies = jar;
    ASSERT_TRUE(fetch(engine, set).ok());

    HttpRequest withJar = get(server.url("/read"));
    withJar.cookies = jar;
    EXPECT_EQ(fetch(engine, withJar).body, "sid=42");
    // A request without a jar sends no cookie, even on the engine that has just stored one. A
    // second jar from the same engine starts empty.
    EXPECT_EQ(fetch(engine, get(server.url("/read"))).body, "");
    HttpRequest otherJar = get(server.url("/read"));
    otherJar.cookies = engine.makeCookieJar();
    EXPECT_EQ(fetch(engine, otherJar).body, "");
}

TEST(HttpEngineBuild, ResolvesNamesWithoutBlockingItsThread)
{
    // A libcurl built without an asynchronous resolver would let one slow
    // lookup hold every other transfer.
    EXPECT_TRUE(HttpEngine::asynchronousNameLookup());
}

} // namespace
