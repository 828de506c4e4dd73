/*
 * Checks how the MCP endpoint turns bytes into requests and answers, using byte strings alone and
 * no socket. HTTPRequest::parse takes a whole buffer, while HTTPRequestReader collects the same
 * bytes in pieces and says whether it is still reading, complete or has refused. The McpServer
 * tests take up from there: who may ask, how a body is split into messages and how an answer is
 * written out.
 */
#include "mcp/HTTPRequest.h"
#include "mcp/McpServer.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// The headers go straight in front of Content-Length, so they must be empty or end in a line break
// of their own. The length is counted in bytes of the body.
QByteArray post(const QByteArray& headers, const QByteArray& body)
{
    return "POST /mcp HTTP/1.1\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
        + body;
}

TEST(HTTPRequest, ParsesTheHeadAndTakesContentLengthBytes)
{
    // Puts the tolerated oddities into one request: runs of spaces in the request line, a tab and
    // a trailing space around a value, a line without a colon, a repeated header and bytes after
    // the body.
    const auto r = HTTPRequest::parse("POST  /mcp?x=1&y   HTTP/1.1\r\nHost:\t127.0.0.1:9798 \r\nnoise line\r\n"
                                      "X-A: 1\r\nx-a: two: parts\r\nContent-Length: 4\r\n\r\nabcdEXTRA");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, u"POST");
    EXPECT_EQ(r->path, u"/mcp");
    // Host, X-A, x-a and Content-Length remain; the line without a colon is left out and does not
    // spoil the request.
    ASSERT_EQ(r->headers.size(), 4u);
    EXPECT_EQ(r->headers[0], std::make_pair(QStringLiteral("Host"), QStringLiteral("127.0.0.1:9798")));
    // Repeated headers are kept apart in the order they came, and a value is split off at the
    // first colon only.
    EXPECT_EQ(r->headers[2], std::make_pair(QStringLiteral("x-a"), QStringLiteral("two: parts")));
    // Lookup ignores case and gives the first match, so X-A with "1" wins over the later x-a.
    EXPECT_EQ(r->header(u"X-a"), QStringLiteral("1"));
    EXPECT_EQ(r->body, "abcd");
}

TEST(HTTPRequest, CompletesOnlyWithTheBlankLineAndTheWholeBody)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool complete;
        QByteArray body;
    };
    // An empty result covers both a request that needs more bytes and one with a length that is
    // not accepted. A length that is no number counts as none, so "ten" gives an empty body, but a
    // number too large for 64 bits is still refused as over the cap. The cap is 4 MiB, 4194304
    // bytes, and 4194305 is the first length beyond it.
    const Case cases[] = {
        {"no blank line", "POST /mcp HTTP/1.1\r\nHost: localhost\r\n", false, {}},
        {"body short", post({}, "abc").chopped(1), false, {}},
        {"one word request line", "POST\r\nContent-Length: 0\r\n\r\n", false, {}},
        {"empty request line", "\r\n\r\n", false, {}},
        {"no length means no body", "GET /mcp HTTP/1.1\r\n\r\nleft over", true, {}},
        {"length not a number", "POST /mcp HTTP/1.1\r\nContent-Length: ten\r\n\r\nx", true, {}},
        {"length with plus", "POST /mcp HTTP/1.1\r\nContent-Length: +2\r\n\r\nxyz", true, "xy"},
        {"minus zero", "POST /mcp HTTP/1.1\r\nContent-Length: -0\r\n\r\n", true, {}},
        {"first length wins", "POST /mcp HTTP/1.1\r\ncontent-LENGTH: 1\r\nContent-Length: 3\r\n\r\nabc", true, "a"},
        {"negative length", "POST /mcp HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, {}},
        {"length over the cap", "POST /mcp HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n", false, {}},
        {"length far over the cap", "POST /mcp HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, {}},
    };
    for (const Case& c : cases) {
        const auto r = HTTPRequest::parse(c.bytes);
        EXPECT_EQ(r.has_value(), c.complete) << c.name;
        // A failed EXPECT does not stop the test, so the result is looked at again before it is
        // dereferenced.
        if (r && c.complete) {
            EXPECT_EQ(r->body, c.body) << c.name;
        }
    }
}

TEST(HTTPRequest, PathIsTheFirstNonEmptyPieceBeforeAQuestionMark)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/mcp", "/mcp"}, {"/mcp?", "/mcp"}, {"/mcp/", "/mcp/"}, {"/MCP", "/MCP"}, {"?only", "only"}, {"??", ""},
    };
    for (const auto& [target, path] : cases) {
        const auto r = HTTPRequest::parse(QByteArray("GET ") + target + " HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->path, QString::fromUtf8(path)) << target;
    }
}

TEST(HTTPRequestReader, ReadsARequestSplitAtEveryByteLikeOneSentWhole)
{
    const QByteArray whole = post("Host: localhost\r\n", R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    // The step sizes put the breaks in different places; with a step of one, even the line breaks
    // of the blank line arrive in halves.
    for (qsizetype step : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7)}) {
        HTTPRequestReader reader;
        HTTPRequestReader::State state = HTTPRequestReader::State::reading;
        for (qsizetype i = 0; i < whole.size(); i += step) {
            // Looked at before each piece is added, so a reader that finishes before the last
            // piece fails here.
            ASSERT_EQ(state, HTTPRequestReader::State::reading) << "complete early at " << i;
            state = reader.append(whole.mid(i, step));
        }
        ASSERT_EQ(state, HTTPRequestReader::State::complete) << step;
        EXPECT_EQ(reader.request().body, R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
        EXPECT_EQ(reader.request().header(u"host"), QStringLiteral("localhost"));
    }
}

TEST(HTTPRequestReader, RefusesAHeadOverTheCapAndAskesOnlyForTheBody)
{
    HTTPRequestReader head;
    // Four of these make exactly 4194304 bytes, which is still allowed.
    const QByteArray mebibyte(1 << 20, 'a');
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(head.append(mebibyte), HTTPRequestReader::State::reading);
    // At the cap the reader still asks for one byte, and that byte is what tips it over into
    // refusal.
    EXPECT_EQ(head.wanted(), 1);
    EXPECT_EQ(head.append("a"), HTTPRequestReader::State::refused);

    // A head whose request line never completes is counted to the cap too.
    HTTPRequestReader stuck;
    // The blank line is there but the request line has a single word, so it can never become a
    // request. With these 5 bytes the fourth mebibyte brings the total to 4194309, past the cap.
    ASSERT_EQ(stuck.append("X\r\n\r\n"), HTTPRequestReader::State::reading);
    for (int i = 0; i < 4; ++i)
        stuck.append(mebibyte);
    EXPECT_EQ(stuck.state(), HTTPRequestReader::State::refused);

    HTTPRequestReader body;
    ASSERT_EQ(body.append("POST /mcp HTTP/1.1\r\nContent-Length: 10\r\n\r\n1234"), HTTPRequestReader::State::reading);
    // Ten bytes are announced and four have come with the head, which leaves 6. Asking for no more
    // keeps the caller from waiting for bytes that will not come.
    EXPECT_EQ(body.wanted(), 6);
}

TEST(McpServerChecks, IsLocalComparesExactly)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {"localhost:9798", true},
        {" \t127.0.0.1:1\t", true},
        {"[::1]:9798", true},
        {"[::1]", true},
        {"::1", false}, // the host ends at the first colon
        {"http://localhost:3000", true},
        {"https://127.0.0.1", true},
        {"http://https://localhost", true},
        {"https://http://localhost", false},
        {"localhost/path", true},
        {"LOCALHOST", false},
        {"Localhost:80", false},
        {"HTTP://localhost", false},
        {"0.0.0.0", false},
        {"127.1", false},
        {"0x7f.0.0.1", false},
        {"2130706433", false},
        {"localhost.", false},
        {"localhost6", false},
        {"localhost.evil.test", false},
        {"http://localhost.evil.test", false},
        {"evil.test", false},
        {"null", false},
        {"", false},
        {"[::1", true},
        {"[0:0:0:0:0:0:0:1]", false},
    };
    for (const auto& [value, local] : cases)
        EXPECT_EQ(McpServer::isLocal(QString::fromUtf8(value)), local) << value;
}

TEST(McpServerChecks, AnswersInTheOrderHostOriginPathTokenMethod)
{
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray token;
        // Empty when the request passes every check and check() has no answer of its own.
        QByteArray status;
    };
    // Holds header lines only; the blank line that ends the head is added when each case is
    // parsed.
    const QByteArray good = "Host: 127.0.0.1:9798\r\nAuthorization: Bearer tok\r\n";
    // Several cases break more than one rule to show which check speaks first: GET /nope without a
    // host gets 403 and not 404, and "/mcp/" with a bad token gets 404 and not 401. DELETE is
    // answered with 200 by the check itself, so it does not go on as a message.
    const Case cases[] = {
        {"no host before anything else", "GET /nope HTTP/1.1\r\n", "tok", "403 Forbidden"},
        {"host in upper case", "POST /mcp HTTP/1.1\r\nHost: LOCALHOST\r\nAuthorization: Bearer tok\r\n", "tok",
         "403 Forbidden"},
        {"second host ignored", "POST /mcp HTTP/1.1\r\nHOST: evil.test\r\nHost: localhost\r\n", "tok", "403 Forbidden"},
        {"origin null", "POST /mcp HTTP/1.1\r\n" + good + "Origin: null\r\n", "tok", "403 Forbidden"},
        {"local origin", "POST /mcp HTTP/1.1\r\n" + good + "Origin: http://localhost:5173\r\n", "tok", ""},
        {"wrong path before the token", "POST /mcp/ HTTP/1.1\r\nHost: localhost\r\nAuthorization: x\r\n", "tok",
         "404 Not Found"},
        {"empty server token", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer \r\n", "",
         "401 Unauthorized"},
        {"no authorization", "POST /mcp HTTP/1.1\r\nHost: localhost\r\n", "tok", "401 Unauthorized"},
        {"lower-case scheme", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nAuthorization: bearer tok\r\n", "tok",
         "401 Unauthorized"},
        {"token prefix", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer to\r\n", "tok",
         "401 Unauthorized"},
        {"token too long", "POST /mcp HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer tokk\r\n", "tok",
         "401 Unauthorized"},
        {"query ignored", "POST /mcp?session=1 HTTP/1.1\r\n" + good, "tok", ""},
        {"get", "GET /mcp HTTP/1.1\r\n" + good, "tok", "405 Method Not Allowed"},
        {"lower-case post", "post /mcp HTTP/1.1\r\n" + good, "tok", "405 Method Not Allowed"},
        {"delete", "DELETE /mcp HTTP/1.1\r\n" + good, "tok", "200 OK"},
    };
    for (const Case& c : cases) {
        const auto request = HTTPRequest::parse(c.head + "\r\n");
        ASSERT_TRUE(request) << c.name;
        const auto answer = McpServer::check(*request, c.token);
        EXPECT_EQ(answer ? answer->status : QByteArray(), c.status) << c.name;
        if (answer && answer->status == "403 Forbidden") {
            EXPECT_EQ(answer->body, "Forbidden");
        }
        if (answer && answer->status == "401 Unauthorized") {
            // The id is null here; McpBridge puts in the id of the line it sent before it passes
            // this error on.
            EXPECT_EQ(answer->body,
                      R"({"error":{"code":-32001,"message":"Missing or wrong MirelTo MCP token"},"id":null,"jsonrpc":"2.0"})");
        }
    }
}

TEST(McpServerChecks, SplitsBodiesIntoBatchesAndSingleMessages)
{
    struct Case {
        const char* body;
        bool parses;
        bool batch;
        qsizetype count;
    };
    // An empty array is a batch of none. The array with a 5 among its objects is not taken as a
    // batch and yields one object instead, while a bare number or string does not parse at all.
    const Case cases[] = {
        {R"({"id":1})", true, false, 1},
        {"[]", true, true, 0},
        {R"([{"id":1},{"method":"x"}])", true, true, 2},
        {R"([{"id":1},5])", true, false, 1},
        {"5", false, false, 0},
        {"\"x\"", false, false, 0},
        {"", false, false, 0},
        {"{", false, false, 0},
        {"{\"a\":\"\xff\"}", false, false, 0},
    };
    for (const Case& c : cases) {
        bool batch = false;
        const auto messages = McpServer::messages(QByteArray(c.body), &batch);
        ASSERT_EQ(messages.has_value(), c.parses) << c.body;
        if (!messages)
            continue;
        EXPECT_EQ(batch, c.batch) << c.body;
        EXPECT_EQ(qsizetype(messages->size()), c.count) << c.body;
        if (!c.batch) {
            EXPECT_TRUE(messages->front().isObject()) << c.body;
        }
    }
    bool batch = false;
    // Deep nesting has to end as a failed parse; a parser that called itself for each bracket
    // could run out of stack here.
    EXPECT_FALSE(McpServer::messages(QByteArray(100000, '['), &batch));
}

TEST(McpServerChecks, EveryAnswerSaysNoStoreAndClose)
{
    // An empty body still announces a length of 0, so the client knows that nothing follows.
    EXPECT_EQ(McpServer::write({"202 Accepted", "text/plain", {}}),
              "HTTP/1.1 202 Accepted\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(McpServer::write({"200 OK", "application/json", "{}"}).endsWith("Content-Length: 2\r\n"
                                                                               "Cache-Control: no-store\r\nConnection: close\r\n\r\n{}"));
}

} // namespace
