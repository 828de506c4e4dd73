// The realtime client against Python's websockets and an event-stream server
// on loopback: the state table and its log texts, reconnects, frames,
// bounds on messages and streams, TLS, and the tool's files.

#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/RealtimeClient.h"
#include "backend/RealtimePeer.h"
#include "platform/KeychainStore.h"
#include "store/JSONValue.h"
#include "support/KeyringDrain.h"
#include "support/QtPrinters.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"
#include "updater/Telemetry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

using State = RealtimeClient::State;

// Removes the whole folder, not single files, so the next client built starts from its defaults.
// It must run before that client is constructed, because the constructor reads the saved form and
// snippets.
void clearFiles() { QDir(BackendFiles::folder(RealtimeFiles::folder)).removeRecursively(); }

// The assertion sits in a void helper, so a failed open ends the helper and not the calling test.
// The file is flushed and closed when f goes out of scope, so a client built after the call reads
// the complete bytes.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(BackendFiles::path(RealtimeFiles::folder, file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file, an unopenable one and an empty one all come back as empty bytes, so an empty
// result shows that nothing readable is left under that name, not why.
QByteArray readFile(const QString& file)
{
    QFile f(BackendFiles::path(RealtimeFiles::folder, file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Shorthand for a header row. A disabled row or one with an empty key can be built too, which the
// handshake test uses to see them left out.
ApiPair row(const QString& key, const QString& value, bool enabled = true)
{
    return ApiPair::make(key, value, enabled, false);
}

// Waits are short in tests; the log still says "2 s".
struct QuickReconnect {
    // The delay is a static shared by all clients in the process. Declare this before the Fixture:
    // locals are destroyed in reverse order, so the short delay then lasts until the client is
    // gone. The destructor writes a fixed 2000 and does not remember the value it replaced.
    QuickReconnect() { RealtimeClient::reconnectDelayMs = 300; }
    ~QuickReconnect() { RealtimeClient::reconnectDelayMs = 2000; }
};

// Pairs one loopback server with one client. The peer is declared first and so destroyed last,
// which means the client ends its connection while the server still exists. Log helpers reread the
// client's messages at every call, so they can be used as wait conditions.
struct Fixture {
    RealtimePeer peer;
    std::unique_ptr<RealtimeClient> client;

    // The files are cleared before the client is built, since building it loads them. The check is
    // an EXPECT because a fatal assertion cannot be used in a constructor; a peer that failed to
    // start therefore shows up here first and again in the test's waits.
    explicit Fixture(const QString& cert = {}, const QString& key = {}) : peer(cert, key)
    {
        EXPECT_TRUE(peer.ok()) << peer.error().toStdString();
        clearFiles();
        client = std::make_unique<RealtimeClient>();
    }

    // Sets protocol and address, then clears the user-closed mark so that a client disconnected
    // earlier in the same test can be opened again. The log is not cleared, so a second connect
    // adds its entries after those of the first.
    void connect(const QString& url, RealtimeProtocol proto = RealtimeProtocol::ws)
    {
        client->setProto(proto);
        client->setUrl(url);
        client->setUserClosed(false);
        client->open();
    }

    // Entries are held back and join the log in batches, so flushLog comes first; without it the
    // newest entries could be missing from the result. The texts are copied, which keeps them
    // valid while the log goes on changing. No direction means entries of all directions.
    std::vector<QString> texts(std::optional<RealtimeDirection> direction = std::nullopt)
    {
        client->flushLog();
        std::vector<QString> out;
        for (const RealtimeMessage& m : client->messages())
            if (!direction || m.direction == *direction)
                out.push_back(m.text);
        return out;
    }
    std::vector<QString> system() { return texts(RealtimeDirection::system); }
    std::vector<QString> incoming() { return texts(RealtimeDirection::incoming); }

    // Compares whole texts, so "Connected" does not match "Connected · chat".
    bool hasText(const QString& text)
    {
        const auto all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Waits for a log entry with exactly this text.
    bool waitText(const QString& text, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return hasText(text); }, ms);
    }
    // Runs the event loop while it polls, which the sockets need to make progress. A timeout gives
    // false, and callers wrap it in an assertion.
    bool waitState(State state, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return client->state() == state; }, ms);
    }
    // Counts exact matches over the whole log, including entries from earlier connects of the same
    // fixture.
    int count(const QString& text)
    {
        const auto all = texts();
        return int(std::count(all.begin(), all.end(), text));
    }
};

} // namespace

// Follows one session through its five log entries: Connecting, Connected, the sent text, its echo
// and Disconnected. The sizes checked on the way, 2, 4 and 5, prove that refused sends and the
// second disconnect add nothing.
TEST(RealtimeClient, WebSocketEchoesResolvedTextAndDisconnectsOnce)
{
    Fixture f;
    ApiVariables vars;
    vars.values.insert(QStringLiteral("name"), QStringLiteral("bob"));
    // The port is known only once the peer runs, so it goes in as a variable and the address
    // resolves {{port}} when it is opened.
    vars.values.insert(QStringLiteral("port"), QString::number(f.peer.wsPort()));
    f.client->setVars(vars);
    // Spaces around the address, an http:// prefix and a placeholder.
    f.connect(QStringLiteral("  http://127.0.0.1:{{port}}/echo \n"));
    // Read straight after open, before any wait runs the event loop, so the handshake cannot have
    // finished yet.
    EXPECT_EQ(f.client->state(), State::connecting);
    const QString address = f.peer.ws(QStringLiteral("/echo"));
    EXPECT_EQ(f.system(), std::vector<QString> {QStringLiteral("Connecting to ") + address});
    // Fatal, because back() on an empty queue would be undefined.
    ASSERT_FALSE(Telemetry::shared().queue().empty());
    EXPECT_EQ(Telemetry::shared().queue().back().name, QStringLiteral("backend.realtime.connect"));
    EXPECT_EQ(Telemetry::shared().queue().back().props.value(u"proto").toString(), QStringLiteral("ws"));

    // Sending before the socket is open does nothing.
    f.client->send(QStringLiteral("early"));
    ASSERT_TRUE(f.waitState(State::connected));
    f.client->send(QString());
    // The two entries are Connecting and Connected: neither the early send nor the empty one left
    // a trace.
    EXPECT_EQ(f.texts().size(), 2u);

    f.client->send(QStringLiteral("hi {{name}}"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.incoming().empty(); }, 20000));
    f.client->flushLog();
    const auto& log = f.client->messages();
    // Fatal as well, since the next checks index entries 2 and 3.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[2].direction, RealtimeDirection::outgoing);
    EXPECT_EQ(log[2].text, QStringLiteral("hi bob"));
    EXPECT_EQ(log[3].direction, RealtimeDirection::incoming);
    EXPECT_EQ(log[3].text, QStringLiteral("hi bob"));
    EXPECT_FALSE(log[3].binary);
    // The echo has the same text as the message sent, yet the two entries must stay
    // distinguishable by id.
    EXPECT_NE(log[2].id, log[3].id);

    f.client->disconnect();
    f.client->disconnect();
    EXPECT_EQ(f.client->state(), State::disconnected);
    // Gives the socket time to report its own close, which must not add a second end to the log.
    QTest::qWait(200);
    EXPECT_EQ(f.system().back(), QStringLiteral("Disconnected"));
    EXPECT_EQ(f.count(QStringLiteral("Disconnected")), 1);
    EXPECT_EQ(f.texts().size(), 5u);
}

// Binary frames that hold valid UTF-8 are shown as text and other bytes as Base64; both keep the
// binary mark. The second half sends one message in pieces and expects one entry.
TEST(RealtimeClient, BinaryAndFragmentedMessagesArriveWhole)
{
    Fixture f;
    f.connect(f.peer.ws(QStringLiteral("/binary")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.incoming().size() == 2; }, 20000));
    f.client->flushLog();
    const auto& log = f.client->messages();
    // Indexed from the end, so the system entries before the two messages do not matter.
    EXPECT_EQ(log[log.size() - 2].text, QString::fromUtf8("h\u00e9llo"));
    EXPECT_TRUE(log[log.size() - 2].binary);
    // Not UTF-8: standard Base64.
    EXPECT_EQ(log[log.size() - 1].text, QStringLiteral("//4AAQ=="));
    EXPECT_TRUE(log[log.size() - 1].binary);

    f.connect(f.peer.ws(QStringLiteral("/fragments")));
    ASSERT_TRUE(f.waitText(QString::fromUtf8("fragmented \u00e9")));
    // Two binary messages from the first connect plus one joined message make 3. An entry per
    // fragment would give more.
    EXPECT_EQ(f.incoming().size(), 3u);
}

// Runs three close codes, with and without a reason, through a fresh fixture each. A reason is
// appended after a dot; without one the text ends at the code.
TEST(RealtimeClient, PeerClosesAreLoggedOnceThenReconnect)
{
    QuickReconnect quick;
    struct Case {
        const char* path;
        const char* logged;
    };
    for (const Case c : {Case {"/close/1000/bye", "Closed with code 1000 · bye"},
                         Case {"/close/1001", "Closed with code 1001"},
                         Case {"/close/4000/gone-away", "Closed with code 4000 · gone-away"}}) {
        SCOPED_TRACE(c.path);
        Fixture f;
        f.client->setAutoReconnect(true);
        f.connect(f.peer.ws(QString::fromUtf8(c.path)));
        // Taken after connect, so that first + 1 can be reached only by the automatic reopening
        // and not by this first open.
        const int first = f.client->generation();
        ASSERT_TRUE(f.waitText(QString::fromUtf8(c.logged)));
        // The reconnect opens the same address again, with the next generation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.client->generation() == first + 1; }, 20000));
        const auto system = f.system();
        // A lower bound, since the peer closes the second connection as well and further entries
        // may follow. The order checked is Connecting, Connected, the close, the wait and
        // Connecting again.
        ASSERT_GE(system.size(), 5u);
        EXPECT_EQ(system[1], QStringLiteral("Connected"));
        EXPECT_EQ(system[2], QString::fromUtf8(c.logged));
        EXPECT_EQ(system[3], QStringLiteral("Reconnecting in 2 s"));
        EXPECT_TRUE(system[4].startsWith(QStringLiteral("Connecting to ")));
        EXPECT_EQ(f.count(QString::fromUtf8(c.logged)), 1);
        // Ends the cycle: with auto-reconnect on, a peer that closes each connection would be
        // called again and again.
        f.client->disconnect();
    }
}

// A connection cut without a close frame and one that was refused both end in a single system
// entry with the socket's own error text, not in a close code.
TEST(RealtimeClient, DroppedConnectionAndRefusedPortReportTheSocketError)
{
    Fixture f;
    f.connect(f.peer.ws(QStringLiteral("/drop")));
    ASSERT_TRUE(f.waitText(QStringLiteral("before drop")));
    ASSERT_TRUE(f.waitState(State::disconnected));
    // Leaves room for a late second report of the same failure, which would raise the count below.
    QTest::qWait(100);
    auto system = f.system();
    // Connecting, Connected and the error. The text "before drop" is an incoming message and so is
    // not counted here.
    ASSERT_EQ(system.size(), 3u);
    // The wording of socket errors depends on the platform, so the test fixes what the text is
    // not, and that there is one.
    EXPECT_FALSE(system[2].startsWith(QStringLiteral("Closed with code"))) << system[2].toStdString();
    EXPECT_FALSE(system[2].isEmpty());

    // Auto-reconnect off: nothing follows the end.
    f.connect(QStringLiteral("ws://127.0.0.1:") + QString::number(closedPort()) + QStringLiteral("/x"));
    ASSERT_TRUE(f.waitState(State::disconnected));
    QTest::qWait(100);
    system = f.system();
    // The log carries over from the first connect: its 3 system entries plus Connecting and the
    // failure make 5.
    ASSERT_EQ(system.size(), 5u);
    EXPECT_TRUE(system[3].startsWith(QStringLiteral("Connecting to ")));
    EXPECT_NE(system[4], QStringLiteral("Connected"));
}

// The peer answers with the headers it received as JSON under lower-case names, so the checks read
// what really went over the wire. The rows cover a placeholder, a disabled row, an empty name, a
// replaced Accept and a subprotocol.
TEST(RealtimeClient, HeadersAndSubprotocolReachTheHandshake)
{
    Fixture f;
    f.client->setHeaders({row(QStringLiteral("X-Token"), QStringLiteral("t-{{name}}")),
                          row(QStringLiteral("X-Off"), QStringLiteral("no"), false), row(QString(), QStringLiteral("v")),
                          row(QStringLiteral("Accept"), QStringLiteral("text/plain")),
                          row(QStringLiteral("Sec-WebSocket-Protocol"), QStringLiteral("chat"))});
    ApiVariables vars;
    vars.values.insert(QStringLiteral("name"), QStringLiteral("bob"));
    f.client->setVars(vars);
    f.connect(f.peer.ws(QStringLiteral("/headers")));
    // The subprotocol the server agreed to is appended to the entry, so a plain "Connected" would
    // fail this wait.
    ASSERT_TRUE(f.waitText(QStringLiteral("Connected · chat")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.incoming().empty(); }, 20000));
    const JSONParseResult seen = JSONValue::parseUtf8(f.incoming().front().toUtf8());
    // Guards the dereference of seen.value below.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen.value->value(u"x-token").toString(), QStringLiteral("t-bob"));
    EXPECT_EQ(seen.value->value(u"accept").toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(seen.value->value(u"sec-websocket-protocol").toString(), QStringLiteral("chat"));
    // Asks whether the name is there at all, as a disabled row must not be sent even with an empty
    // value.
    EXPECT_FALSE(seen.value->find(u"x-off"));
}

TEST(RealtimeClient, RefusedAddressesAndHeadersOpenNothing)
{
    Fixture f;
    struct Case {
        RealtimeProtocol proto;
        const char* url;
        const char* logged;
    };
    // Remembered so that the check after the loop can show that refused addresses record no
    // connect event.
    const auto before = Telemetry::shared().queue().size();
    for (const Case c : {Case {RealtimeProtocol::ws, "HTTPS://127.0.0.1/x", "Invalid URL: HTTPS://127.0.0.1/x"},
                         Case {RealtimeProtocol::sse, "ws://127.0.0.1/x", "Invalid URL: ws://127.0.0.1/x"},
                         Case {RealtimeProtocol::ws, "ftp://x", "Invalid URL: ftp://x"},
                         Case {RealtimeProtocol::sse, "127.0.0.1:80/x", "Invalid URL: 127.0.0.1:80/x"},
                         Case {RealtimeProtocol::ws, "   ", "Invalid URL: "}}) {
        SCOPED_TRACE(c.url);
        f.connect(QString::fromUtf8(c.url), c.proto);
        EXPECT_EQ(f.system().back(), QString::fromUtf8(c.logged));
        EXPECT_EQ(f.client->state(), State::disconnected);
    }
    EXPECT_EQ(Telemetry::shared().queue().size(), before);

    // A value that would end its header line early is refused.
    f.client->setHeaders({row(QStringLiteral("X-A"), QStringLiteral("one\r\nX-B: two"))});
    f.connect(f.peer.ws(QStringLiteral("/echo")));
    // The entry names the header but leaves out its value.
    EXPECT_EQ(f.system().back(), QStringLiteral("Invalid header: X-A"));
    EXPECT_EQ(f.client->state(), State::disconnected);

    // https:// becomes wss:// for a WebSocket.
    f.client->setHeaders({});
    // No server is needed, since the Connecting entry with the rewritten address is written before
    // the attempt can fail.
    f.connect(QStringLiteral("https://127.0.0.1:") + QString::number(closedPort()) + QStringLiteral("/x"));
    EXPECT_EQ(f.system().back(),
              QStringLiteral("Connecting to wss://127.0.0.1:") + QString::number(closedPort()) + QStringLiteral("/x"));
    f.client->disconnect();
}

// Covers both ways out of the waiting period. In each, the pending timer must not open a
// connection later, and a changed generation would reveal that it did.
TEST(RealtimeClient, ReconnectWaitEndsWithDisconnectOrAManualConnect)
{
    QuickReconnect quick;
    Fixture f;
    f.client->setAutoReconnect(true);
    f.connect(f.peer.ws(QStringLiteral("/close/1000/bye")));
    ASSERT_TRUE(f.waitText(QStringLiteral("Reconnecting in 2 s")));
    f.client->disconnect();
    // Read after disconnect, so whatever that call does to the number is already included and only
    // a later open could change it.
    const int generation = f.client->generation();
    // Three times the shortened delay, 900 ms, is well past the moment the timer would have fired.
    QTest::qWait(RealtimeClient::reconnectDelayMs * 3);
    EXPECT_EQ(f.client->generation(), generation);
    EXPECT_EQ(f.client->state(), State::disconnected);

    f.connect(f.peer.ws(QStringLiteral("/close/1000/bye")));
    // The first round's entry is still in the log, so the second wait shows as a count of 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.count(QStringLiteral("Reconnecting in 2 s")) == 2; }, 20000));
    f.client->setAutoReconnect(false);
    f.connect(f.peer.ws(QStringLiteral("/echo")));
    // The number of the manual connect. If the old timer still fired, it would open once more and
    // move the generation past this value.
    const int manual = f.client->generation();
    ASSERT_TRUE(f.waitState(State::connected));
    QTest::qWait(RealtimeClient::reconnectDelayMs * 3);
    EXPECT_EQ(f.client->generation(), manual);
    EXPECT_EQ(f.client->state(), State::connected);
    f.client->disconnect();
}

// Connects once to a certificate from the trusted authority and once to a stranger's, with the
// same address and the same client settings.
TEST(RealtimeClient, SecureSocketsTrustTheCertificateAuthorityOnly)
{
    TestCA ca;
    ASSERT_TRUE(ca.valid());
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(ca.caPath());
    // This is the process-wide default that sockets created later start from, so it has to be set
    // before either fixture is built.
    QSslConfiguration::setDefaultConfiguration(config);
    {
        const TestCA::Issued issued = ca.loopback();
        Fixture f(issued.cert, issued.key);
        f.connect(f.peer.ws(QStringLiteral("/echo"), QStringLiteral("wss")));
        ASSERT_TRUE(f.waitState(State::connected)) << f.system().back().toStdString();
        f.client->send(QStringLiteral("sealed"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.incoming().empty(); }, 20000));
        EXPECT_EQ(f.incoming().front(), QStringLiteral("sealed"));
        f.client->disconnect();
    }
    {
        const TestCA::Issued stranger = ca.issue(QStringLiteral("stranger"), {"IP:127.0.0.1"}, false, true);
        Fixture f(stranger.cert, stranger.key);
        f.connect(f.peer.ws(QStringLiteral("/echo"), QStringLiteral("wss")));
        ASSERT_TRUE(f.waitState(State::disconnected));
        QTest::qWait(200);
        const auto system = f.system();
        // Connecting and one error. Several complaints about the same certificate must not become
        // several entries.
        ASSERT_EQ(system.size(), 2u);
        EXPECT_NE(system[1], QStringLiteral("Connected"));
        EXPECT_FALSE(system[1].isEmpty());
    }
}

// One byte over the limit is the smallest message that has to be refused. 1009 is the WebSocket
// close code for a message too big to process.
TEST(RealtimeClient, OversizedWebSocketMessageClosesWith1009)
{
    Fixture f;
    f.connect(f.peer.ws(QStringLiteral("/big/") + QString::number(RealtimeClient::maxMessageBytes + 1)));
    ASSERT_TRUE(f.waitState(State::connected));
    // A longer wait than usual, as the peer has to send the whole oversized message first.
    ASSERT_TRUE(f.waitState(State::disconnected, 60000));
    EXPECT_TRUE(f.system().back().startsWith(QStringLiteral("Closed with code 1009"))) << f.system().back().toStdString();
    // Nothing of the message is shown, not even a shortened part.
    EXPECT_TRUE(f.incoming().empty());
}

// Sends more messages than the log holds and watches two bounds: the number of entries kept, and
// how often the list tells its views about additions.
TEST(RealtimeClient, FloodIsCappedAndJoinsTheLogInBatches)
{
    Fixture f;
    int appends = 0;
    // Counts signals and not entries: one signal may announce a whole batch.
    QObject::connect(f.client->messages().feed(), &ListFeed::appended, [&] { ++appends; });
    f.connect(f.peer.ws(QStringLiteral("/flood/7000")));
    ASSERT_TRUE(f.waitText(QStringLiteral("flood done"), 120000));
    const auto& log = f.client->messages();
    EXPECT_EQ(log.size(), RealtimeClient::logLimit);
    EXPECT_EQ(log.back().text, QStringLiteral("flood done"));
    // The oldest entries go first, so Connecting, Connected and every message before 2001 have
    // made room for newer ones.
    EXPECT_EQ(log.front().text, QStringLiteral("message 2001"));
    // Fewer than 3500 signals for 7000 messages means an average batch of more than two.
    EXPECT_LT(appends, 7000 / 2);
    f.client->clearMessages();
    EXPECT_TRUE(f.client->messages().empty());
}

// Reads one stream to its end, then checks the request made by the reconnect. The first half
// covers how events are put together, the second which headers the client sets itself.
TEST(RealtimeClient, EventStreamDeliversEventsAndResumesFromTheLastId)
{
    QuickReconnect quick;
    Fixture f;
    f.client->setAutoReconnect(true);
    // The Accept row is there to lose: a stream request must ask for text/event-stream whatever
    // the user typed, while X-Mine passes through.
    f.client->setHeaders({row(QStringLiteral("Accept"), QStringLiteral("application/json")),
                          row(QStringLiteral("X-Mine"), QStringLiteral("1"))});
    f.connect(f.peer.sse(QStringLiteral("/events")), RealtimeProtocol::sse);
    EXPECT_EQ(Telemetry::shared().queue().back().props.value(u"proto").toString(), QStringLiteral("sse"));
    ASSERT_TRUE(f.waitText(QStringLiteral("Reconnecting in 2 s")));
    f.client->flushLog();
    std::vector<RealtimeMessage> got;
    for (const RealtimeMessage& m : f.client->messages())
        got.push_back(m);
    // Connecting, Connected, three events, Connection closed and Reconnecting. The second
    // Connecting is not there yet, because the shortened delay still has to pass.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[1].text, QStringLiteral("Connected · HTTP 200 · text/event-stream"));
    struct Want {
        const char* text;
        const char* event;
        const char* id;
    };
    // Data lines of one event are joined by a line feed. An event without a name counts as
    // "message", and one without an id keeps the last id seen, so "second" still has 7. Bytes that
    // are not UTF-8 turn into replacement characters instead of ending the stream.
    const Want want[] = {{"hello\nworld", "greet", "7"}, {"second", "message", "7"}, {"\uFFFD\uFFFD bad bytes", "message", "8"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[size_t(2 + i)].direction, RealtimeDirection::incoming);
        EXPECT_EQ(got[size_t(2 + i)].text, QString::fromUtf8(want[i].text));
        EXPECT_EQ(got[size_t(2 + i)].event, QString::fromUtf8(want[i].event));
        EXPECT_EQ(got[size_t(2 + i)].eventID, QString::fromUtf8(want[i].id));
    }
    // The unfinished last event is never shown.
    EXPECT_EQ(got[5].text, QStringLiteral("Connection closed"));

    // At least two, since the client goes on reconnecting while the test reads the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.peer.streamRequests().size() >= 2; }, 20000));
    const auto requests = f.peer.streamRequests();
    EXPECT_EQ(requests[0].value(u"accept").toString(), QStringLiteral("text/event-stream"));
    EXPECT_EQ(requests[0].value(u"cache-control").toString(), QStringLiteral("no-cache"));
    EXPECT_EQ(requests[0].value(u"x-mine").toString(), QStringLiteral("1"));
    EXPECT_FALSE(requests[0].find(u"last-event-id"));
    // The id of the last complete event, 8, goes out with the reconnect so the server can resume
    // after it. The first request had no id to send.
    EXPECT_EQ(requests[1].value(u"last-event-id").toString(), QStringLiteral("8"));
    f.client->disconnect();
}

// An error status is logged and the response body is not read as events. The end then reads
// "Cancelled", unlike the "Connection closed" of a stream that ran out.
TEST(RealtimeClient, EventStreamErrorStatusIsRefused)
{
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        Fixture f;
        f.connect(f.peer.sse(QStringLiteral("/status/") + QString::number(status)), RealtimeProtocol::sse);
        ASSERT_TRUE(f.waitState(State::disconnected));
        QTest::qWait(100);
        const auto system = f.system();
        ASSERT_EQ(system.size(), 3u);
        EXPECT_EQ(system[1], QStringLiteral("HTTP ") + QString::number(status));
        EXPECT_EQ(system[2], QStringLiteral("Cancelled"));
        EXPECT_TRUE(f.incoming().empty());
    }
}

// The peer keeps the stream open after "held", so it is the client that ends it. The 3 system
// entries are Connecting, Connected and Disconnected; stopping the request must not add the
// "Cancelled" seen for a refused status.
TEST(RealtimeClient, UserDisconnectOfAStreamLogsNothingMore)
{
    Fixture f;
    f.connect(f.peer.sse(QStringLiteral("/hold")), RealtimeProtocol::sse);
    ASSERT_TRUE(f.waitText(QStringLiteral("held")));
    f.client->disconnect();
    QTest::qWait(300);
    EXPECT_EQ(f.texts().back(), QStringLiteral("Disconnected"));
    EXPECT_EQ(f.system().size(), 3u);
}

// Two ways to grow without end, checked with the same expectations: the excess is dropped with one
// notice, and the event after it still arrives on the same stream.
TEST(RealtimeClient, OverlongStreamLinesAndEventsAreDroppedAndReadingGoesOn)
{
    for (const char* path : {"/endless/40", "/nolines/20"}) {
        SCOPED_TRACE(path);
        Fixture f;
        f.connect(f.peer.sse(QString::fromUtf8(path)), RealtimeProtocol::sse);
        ASSERT_TRUE(f.waitText(QStringLiteral("Connection closed"), 120000));
        const auto texts = f.texts();
        // Guards the iterator arithmetic below, which needs three entries.
        ASSERT_GE(texts.size(), 3u);
        const std::vector<QString> tail(texts.end() - 3, texts.end());
        // The extra parentheses keep the macro from splitting its argument at the commas of the
        // list.
        EXPECT_EQ(tail, (std::vector<QString> {QStringLiteral("An event over 16 MiB was dropped"),
                                               QStringLiteral("after"), QStringLiteral("Connection closed")}));
        EXPECT_EQ(f.count(QStringLiteral("An event over 16 MiB was dropped")), 1);
    }
}

// Three parts: a burst of changes is written once, a new client reads the same values back, and a
// damaged file is refused as a whole.
TEST(RealtimeClient, FormIsSavedOnceAfterABurstAndReadStrictly)
{
    clearFiles();
    {
        RealtimeClient client;
        // Attached before the first change so that no save is missed.
        QSignalSpy saved(&client, &RealtimeClient::stateSaved);
        for (int i = 0; i < 10; ++i)
            client.setUrl(QStringLiteral("ws://127.0.0.1/") + QString::number(i));
        client.setProto(RealtimeProtocol::sse);
        client.setAutoReconnect(true);
        client.setDraft(QStringLiteral("hello"));
        client.setHeaders({row(QStringLiteral("X-A"), QStringLiteral("1"))});
        ASSERT_TRUE(saved.wait(5000));
        // Twice the save delay, long enough for a second save to show. The ten addresses and four
        // other changes make 14 changes and one save.
        QTest::qWait(RealtimeClient::saveDelayMs * 2);
        EXPECT_EQ(saved.count(), 1);
        // Set just before the client goes out of scope, without a wait. The next client finds the
        // snippet, so it must be stored by the time this one is gone.
        client.setSnippets({RealtimeSnippet {QStringLiteral("S1"), QStringLiteral("ping"), QStringLiteral("{\"t\":1}")}});
    }
    {
        RealtimeClient client;
        // The last of the ten addresses wins.
        EXPECT_EQ(client.url(), QStringLiteral("ws://127.0.0.1/9"));
        EXPECT_EQ(client.proto(), RealtimeProtocol::sse);
        EXPECT_TRUE(client.autoReconnect());
        EXPECT_EQ(client.draft(), QStringLiteral("hello"));
        ASSERT_EQ(client.headers().size(), 1u);
        EXPECT_EQ(client.headers()[0].key, QStringLiteral("X-A"));
        ASSERT_EQ(client.snippets().size(), 1u);
        EXPECT_EQ(client.snippets()[0].name, QStringLiteral("ping"));
        // The form is kept between runs, the log is not.
        EXPECT_TRUE(client.messages().empty());
    }

    // An unknown protocol, or a missing key, fails the whole file: defaults,
    // the file set aside, and the notice in the log.
    for (const QByteArray& bad :
         {QByteArray(R"({"url":"ws://a","headers":[],"proto":"tcp","autoReconnect":true,"draft":""})"),
          QByteArray(R"({"url":"ws://a","headers":[],"proto":"ws","autoReconnect":true})")}) {
        SCOPED_TRACE(bad.toStdString());
        clearFiles();
        writeFile(RealtimeFiles::state, bad);
        // This snippet has an id and a name but lacks the third value a snippet carries, so the
        // second file fails in the same way as the first.
        writeFile(RealtimeFiles::snippets, R"([{"id":"1","name":"n"}])");
        RealtimeClient client;
        EXPECT_EQ(client.url(), QString());
        EXPECT_EQ(client.proto(), RealtimeProtocol::ws);
        EXPECT_FALSE(client.autoReconnect());
        EXPECT_TRUE(client.snippets().empty());
        // One notice for each of the two refused files.
        EXPECT_EQ(client.messages().size(), 2);
        for (const RealtimeMessage& m : client.messages())
            EXPECT_EQ(m.direction, RealtimeDirection::system);
        EXPECT_TRUE(readFile(RealtimeFiles::state).isEmpty());
    }
    clearFiles();
}

// A WebSocket handshake after a relaunch without a keyring carries no empty
// Authorization or Cookie for the values held only by the last run; the log
// told that run so; typed again, the value goes out.
TEST(RealtimeClient, SecretHeadersGoneWithTheLastRunAreNotSentEmpty)
{
    // Set up by hand, because the test needs two clients one after the other on the same files,
    // each with its own secrets, while Fixture builds a single client without any.
    RealtimePeer peer;
    ASSERT_TRUE(peer.ok()) << peer.error().toStdString();
    clearFiles();
    const auto failing = [] {
        auto k = std::make_shared<MemoryKeychain>();
        k->setFailure(QStringLiteral("no Secret Service on the bus"));
        return k;
    };
    // The backend is shared by the whole process and must be in place before BackendSecrets is
    // built, since loading starts from it.
    KeychainStore::setBackend(failing());
    const QString path = QStringLiteral("/headers");
    {
        BackendSecrets secrets;
        RealtimeClient first(nullptr, &secrets);
        // Loading finishes in the background, and the notice checked next depends on its outcome.
        ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000));
        first.flushLog();
        ASSERT_FALSE(first.messages().empty());
        EXPECT_TRUE(first.messages().back().text.contains(QStringLiteral("kept only until MirelTo quits")))
            << first.messages().back().text.toStdString();
        EXPECT_TRUE(first.messages().back().text.endsWith(QStringLiteral("no Secret Service on the bus")));
        first.setUrl(peer.ws(path));
        first.setHeaders({row(QStringLiteral("Authorization"), QStringLiteral("Bearer in-memory")),
                          row(QStringLiteral("Cookie"), QStringLiteral("sid=1")),
                          row(QStringLiteral("X-Plain"), QStringLiteral("kept"))});
        // Writes the form at once instead of after the save delay, so the second client has rows
        // to read.
        first.flush();
    }
    // The last run's keyring writes end before another keyring stands in.
    test::drainKeyring();
    EXPECT_FALSE(readFile(RealtimeFiles::state).contains("in-memory")) << "nothing falls back to the file";

    BackendSecrets secrets;
    RealtimeClient client(nullptr, &secrets);
    ASSERT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000));
    ASSERT_EQ(client.headers().size(), 3u);
    // The names came back from the file, but the values of Authorization and Cookie were held in
    // memory only. X-Plain is not treated as secret, so its value was saved with its name.
    EXPECT_TRUE(client.headerLost(client.headers()[0]));
    EXPECT_TRUE(client.headerLost(client.headers()[1]));
    EXPECT_FALSE(client.headerLost(client.headers()[2]));
    // Opens a connection, returns the headers the peer saw and disconnects, so it can be called
    // twice. The log is cleared first; otherwise the second call would find the answer to the
    // first. If no answer comes, the expectation fails and an empty value is returned.
    const auto handshake = [&] {
        client.clearMessages();
        client.setUserClosed(false);
        client.open();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            client.flushLog();
            for (const RealtimeMessage& m : client.messages())
                if (m.direction == RealtimeDirection::incoming)
                    return true;
            return false;
        }, 20000)) << "the peer told the headers";
        JSONValue seen;
        for (const RealtimeMessage& m : client.messages())
            if (m.direction == RealtimeDirection::incoming)
                seen = *JSONValue::parseUtf8(m.text.toUtf8()).value;
        client.disconnect();
        return seen;
    };
    const JSONValue seen = handshake();
    EXPECT_FALSE(seen.find(u"authorization")) << seen.toCompactJson().toStdString();
    EXPECT_FALSE(seen.find(u"cookie")) << seen.toCompactJson().toStdString();
    EXPECT_EQ(seen.value(u"x-plain").toString(), QStringLiteral("kept"));

    // Works on a copy and hands it back through setHeaders; a new value for the row is what ends
    // its lost state.
    std::vector<ApiPair> rows = client.headers();
    rows[0].value = QStringLiteral("Bearer typed-again");
    client.setHeaders(rows);
    EXPECT_FALSE(client.headerLost(client.headers()[0]));
    EXPECT_EQ(handshake().value(u"authorization").toString(), QStringLiteral("Bearer typed-again"));
    // Later tests in the process get a working keyring again in place of the failing one.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    clearFiles();
}
