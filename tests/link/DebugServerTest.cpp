/*
 * Drives a DebugServer over real sockets, mostly with a Python peer script, and compares what the
 * callbacks received with what the peer reports. The fixture appends each callback to one events
 * list, so the order across connections is kept, and an optional react answers from inside the
 * message callback. A test usually calls startListening(), runs a peer variant and then checks
 * events; tests with several runs clear the list in between, because the checks count everything
 * in it. SecureLinkTest adds a certificate and the encrypted handshake to the same fixture.
 */
#include "LinkPeer.h"

#include "account/DeviceIdentity.h"
#include "link/DebugServer.h"
#include "platform/Base64.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpSocket>
#include <QWebSocket>

#include <map>
#include <memory>
#include <mutex>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The identity is shared by the whole process, so a value set here outlives the test; SetUp()
// overwrites it each time. The lock is held as for any access to stored.
void setCertificate(const QString& cert)
{
    DeviceIdentity& identity = DeviceIdentity::shared();
    std::lock_guard guard(identity.lock);
    identity.stored = cert;
}

// One server callback as a record. What flag means depends on kind: secure for Message, broken for
// HandshakeFailed, success for Status. Only Status fills text, and its id is null because it
// belongs to no connection.
struct Event {
    enum Kind { Open, Message, Close, HandshakeFailed, Status };
    Event(Kind k, QUuid i, JSONValue m = {}, bool f = false, QString t = {})
        : kind(k), id(i), message(std::move(m)), flag(f), text(std::move(t))
    {
    }
    Kind kind;
    QUuid id;
    JSONValue message;
    bool flag;
    QString text;
};

QString kindOf(const JSONValue& message)
{
    return message.value(u"t").toString();
}

// Owns a fresh server, port and event list for each test. The server is created here but not
// started, so a test can set react or try a failing start first.
class DebugServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCertificate({});
        server = std::make_unique<DebugServer>();
        server->onOpen = [this](const QUuid& id) { events.push_back({Event::Open, id}); };
        server->onMessage = [this](const QUuid& id, JSONValue message, bool secure) {
            // Recorded before react runs, so the list already holds the message when the reply
            // goes out.
            events.push_back({Event::Message, id, message, secure});
            // react is empty unless a test sets it, and calling an empty std::function throws.
            if (react)
                react(id, message);
        };
        server->onClose = [this](const QUuid& id) { events.push_back({Event::Close, id}); };
        server->onHandshakeFailed = [this](const QUuid& id, bool broken) {
            events.push_back({Event::HandshakeFailed, id, {}, broken});
        };
        server->onStatus = [this](bool ok, const QString& text) {
            events.push_back({Event::Status, {}, {}, ok, text});
        };
        port = freePort();
        ASSERT_NE(port, 0);
    }

    void startListening()
    {
        server->start(port);
        // A status from an earlier start() would satisfy this at once, so a test that already has
        // one clears events before calling.
        ASSERT_TRUE(waitFor([&] { return count(Event::Status) >= 1; }));
        const Event status = all(Event::Status).back();
        ASSERT_TRUE(status.flag) << status.text.toStdString();
        EXPECT_TRUE(status.text.isEmpty());
    }

    // Returns copies, so a result stays valid while later waits let events grow.
    std::vector<Event> all(Event::Kind kind) const
    {
        std::vector<Event> out;
        for (const Event& e : events) {
            if (e.kind == kind)
                out.push_back(e);
        }
        return out;
    }
    qsizetype count(Event::Kind kind) const { return qsizetype(all(kind).size()); }

    std::vector<QString> messageKinds() const
    {
        std::vector<QString> out;
        for (const Event& e : all(Event::Message))
            out.push_back(kindOf(e.message));
        return out;
    }

    // One connection's life as the store sees it: open first, close last,
    // exactly once each.
    void expectOneOrderlyConnection()
    {
        // The peer may have exited before the server reports the close, so that is awaited before
        // counting.
        ASSERT_TRUE(waitFor([&] { return count(Event::Close) >= 1; }));
        ASSERT_EQ(count(Event::Open), 1);
        ASSERT_EQ(count(Event::Close), 1);
        const QUuid id = all(Event::Open).front().id;
        EXPECT_EQ(all(Event::Close).front().id, id);
        bool opened = false, closed = false;
        for (const Event& e : events) {
            // Status has no connection, and its null id would fail the comparison below.
            if (e.kind == Event::Status)
                continue;
            // With a single Open in the list, any other id would mean a stray event. Messages and
            // handshake failures must lie between open and close.
            EXPECT_EQ(e.id, id);
            if (e.kind == Event::Open)
                opened = true;
            else if (e.kind == Event::Close)
                closed = true;
            else
                EXPECT_TRUE(opened && !closed);
        }
    }

    static void expectPeerOk(const PeerRun& run)
    {
        // Tested before the exit code, which means nothing for a peer that did not finish. Both
        // failures print the peer's own error output.
        ASSERT_TRUE(run.finished) << run.err.toStdString();
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    // Held by pointer so that a test can destroy the server while a peer is still connected.
    std::unique_ptr<DebugServer> server;
    std::vector<Event> events;
    std::function<void(const QUuid&, const JSONValue&)> react;
    quint16 port = 0;
};

TEST_F(DebugServerTest, PlainMessagesReachTheStoreAndIgnoredOnesKeepTheConnection)
{
    startListening();
    // Answers the last message only, so exactly one reply is expected. Its slash and é check that
    // both survive the trip back.
    react = [this](const QUuid& id, const JSONValue& m) {
        if (kindOf(m) == "log")
            server->send(JSONValue::object({{"t", "reply"}, {"path", "a/b é"}}), id);
    };
    const PeerRun run = runPeer(port, {"plain"});
    expectPeerOk(run);

    // The array, the non-JSON text, the empty message and the bare number
    // are dropped; text, binary and fragmented objects arrive in order.
    EXPECT_EQ(messageKinds(), (std::vector<QString>{"hello", "binary", "fragmented", "log"}));
    // Nothing was encrypted, so no message may be marked secure.
    for (const Event& e : all(Event::Message))
        EXPECT_FALSE(e.flag);
    const auto messages = all(Event::Message);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].message.value(u"n").toDouble(), 1);
    // Characters of two, three and four bytes in UTF-8; the last one is a surrogate pair in a
    // QString.
    EXPECT_EQ(messages[3].message.value(u"text").toString(), QString::fromUtf8("\u00e9\u4e2d\U0001f600"));

    EXPECT_FALSE(run.event("pong").isNull());
    const JSONValue reply = run.event("recv");
    EXPECT_EQ(reply.value(u"msg"), JSONValue::object({{"t", "reply"}, {"path", "a/b é"}}));
    EXPECT_TRUE(reply.value(u"text").toBool());
    // 1000 is the normal close code: the ignored messages did not end the connection.
    EXPECT_EQ(run.event("closed").value(u"code").toDouble(), 1000);
    expectOneOrderlyConnection();
}

TEST_F(DebugServerTest, InvalidUtf8TextIsIgnoredLikeNonJson)
{
    startListening();
    const PeerRun run = runPeer(port, {"utf8"});
    expectPeerOk(run);
    EXPECT_EQ(messageKinds(), (std::vector<QString>{"good", "split"}));
    const auto messages = all(Event::Message);
    ASSERT_EQ(messages.size(), 2u);
    // U+4E2D takes three bytes in UTF-8 and has to come out as one character.
    EXPECT_EQ(messages[1].message.value(u"s").toString(), QString::fromUtf8("\u4e2d"));
    // WebSocket has code 1007 for invalid text; 1000 shows that the server drops such a message
    // and carries on instead.
    EXPECT_EQ(run.event("closed").value(u"code").toDouble(), 1000);
    expectOneOrderlyConnection();
}

TEST_F(DebugServerTest, MessageOfExactlyTheLimitArrivesAndOneByteMoreEndsTheConnection)
{
    startListening();
    // The acknowledgement proves that the connection still works in both directions after the
    // largest message allowed.
    react = [this](const QUuid& id, const JSONValue& m) {
        if (kindOf(m) == "after")
            server->send(JSONValue::object({{"t", "ack"}}), id);
    };
    const PeerRun atLimit = runPeer(port, {"big", QString::number(DebugServer::maxMessageSize)});
    expectPeerOk(atLimit);
    EXPECT_EQ(atLimit.event("recv").value(u"msg"), JSONValue::object({{"t", "ack"}}));
    // A longer limit than the default, as the message is as large as the server accepts.
    ASSERT_TRUE(waitFor([&] { return count(Event::Close) >= 1; }, 60000));
    ASSERT_EQ(messageKinds(), (std::vector<QString>{"big", "after"}));
    // {"t": "big", "p": ""} with its three spaces is 21 bytes long, so p fills the rest of the
    // limit with one byte per character.
    EXPECT_EQ(all(Event::Message)[0].message.value(u"p").toString().size(), DebugServer::maxMessageSize - 21);

    // The next check expects exactly one connection in the list.
    events.clear();
    const PeerRun over = runPeer(port, {"big", QString::number(DebugServer::maxMessageSize + 1)});
    expectPeerOk(over);
    // 1009: message too big; nothing of it, nor what followed, reached the store.
    EXPECT_EQ(over.event("closed").value(u"code").toDouble(), 1009);
    expectOneOrderlyConnection();
    EXPECT_EQ(count(Event::Message), 0);
}

TEST_F(DebugServerTest, AbruptDisconnectAndProtocolViolationsCloseOnce)
{
    startListening();
    const PeerRun abrupt = runPeer(port, {"abrupt"});
    expectPeerOk(abrupt);
    expectOneOrderlyConnection();
    // What arrived before the connection broke off is still delivered.
    EXPECT_EQ(messageKinds(), std::vector<QString>{"hello"});

    // Each name selects one breach of the WebSocket framing rules in the peer. A new connection is
    // used for each, as the server ends it.
    for (const char* kind : {"unmasked", "rsv", "opcode", "longping", "continuation"}) {
        SCOPED_TRACE(kind);
        events.clear();
        const PeerRun run = runPeer(port, {"violation", kind});
        expectPeerOk(run);
        // 1002 is the code for a protocol error.
        EXPECT_EQ(run.event("closed").value(u"code").toDouble(), 1002);
        expectOneOrderlyConnection();
        // The message sent before the breach gets through, and nothing of the bad frame does.
        EXPECT_EQ(messageKinds(), std::vector<QString>{"hello"});
    }
}

TEST_F(DebugServerTest, QuittingSendsEveryAppGoingAwayAndWaitsForNoAnswer)
{
    startListening();
    // Run directly instead of through runPeer(), because the test has to destroy the server while
    // the peer is still running.
    QProcess peer;
    peer.start(python(), {peerScript(), QString::number(port), QStringLiteral("goaway"), QStringLiteral("3")});
    ASSERT_TRUE(peer.waitForStarted(10000)) << peer.errorString().toStdString();
    // One message from each of four connections, matching the four codes below, shows that all are
    // open before the server goes away.
    ASSERT_TRUE(waitFor([&] { return count(Event::Message) == 4; }, 60000)) << peer.readAllStandardError().constData();
    // What quitting does; one of the apps never answers a close frame.
    server.reset();
    // The test waits for the peer itself to end, with a generous limit.
    ASSERT_TRUE(waitFor([&] { return peer.state() == QProcess::NotRunning; }, 180000));
    ASSERT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().constData();
    QByteArray closed;
    // The peer prints one JSON object per line; the one with the close codes is kept.
    for (const QByteArray& line : peer.readAllStandardOutput().split('\n')) {
        if (line.contains("\"closed\""))
            closed = line.trimmed();
    }
    // 1001 means going away. The text is compared as a whole, so the spaces of the peer's JSON
    // output count too.
    EXPECT_EQ(closed.toStdString(), R"({"ev": "closed", "codes": [1001, 1001, 1001, 1001]})");
}

TEST_F(DebugServerTest, RequestsThatAreNotWebSocketUpgradesAreAnsweredAndNeverOpen)
{
    startListening();
    // The doubled backslashes send the two characters \r as text in the argument, which the peer
    // has to turn into real line ends. The cases are: no upgrade headers, the wrong method, an old
    // protocol version, and a key that is not 16 bytes of base64. Only the version gets 426.
    const std::pair<const char*, const char*> cases[] = {
        {"GET / HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n", "HTTP/1.1 400 Bad Request"},
        {"POST / HTTP/1.1\\r\\nUpgrade: websocket\\r\\nConnection: Upgrade\\r\\nSec-WebSocket-Version: 13\\r\\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\\r\\n\\r\\n",
         "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.1\\r\\nUpgrade: websocket\\r\\nConnection: Upgrade\\r\\nSec-WebSocket-Version: 8\\r\\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\\r\\n\\r\\n",
         "HTTP/1.1 426 Upgrade Required"},
        {"GET / HTTP/1.1\\r\\nUpgrade: websocket\\r\\nConnection: Upgrade\\r\\nSec-WebSocket-Version: 13\\r\\n"
         "Sec-WebSocket-Key: short\\r\\n\\r\\n",
         "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& [request, status] : cases) {
        const PeerRun run = runPeer(port, {"http", request});
        expectPeerOk(run);
        EXPECT_EQ(run.event("answer").value(u"status").toString(), QString::fromLatin1(status)) << request;
    }
    // No Open means there may be no Close either, as the store expects the two in pairs.
    EXPECT_EQ(count(Event::Open), 0);
    EXPECT_EQ(count(Event::Close), 0);
}

TEST_F(DebugServerTest, ManyConcurrentConnectionsKeepTheirOwnOrder)
{
    startListening();
    constexpr int connections = 40;
    constexpr int perConnection = 25;
    // Counted per connection; a missing id starts at 0.
    std::map<QUuid, int> seen;
    // The reply carries the c it was asked with and the number of messages seen on that id, so a
    // reply sent to the wrong connection or a lost message would show.
    react = [&](const QUuid& id, const JSONValue& m) {
        if (kindOf(m) == "done")
            server->send(JSONValue::object({{"t", "ack"}, {"c", m.value(u"c")}, {"got", seen[id]}}), id);
        else
            ++seen[id];
    };
    const PeerRun run = runPeer(port, {"many", QString::number(connections), QString::number(perConnection)});
    expectPeerOk(run);
    // The walk over events below needs the last Close to be in the list.
    ASSERT_TRUE(waitFor([&] { return count(Event::Close) >= connections; }));

    // Every reply went to the connection that asked, counting all its messages.
    const JSONValue replies = run.event("replies").value(u"list");
    ASSERT_EQ(replies.size(), connections);
    // Entry i must come from connection i and report 25 messages; with 40 connections that is 1000
    // in all.
    for (qsizetype i = 0; i < connections; ++i) {
        EXPECT_EQ(replies.at(i).value(u"c").toDouble(), double(i));
        EXPECT_EQ(replies.at(i).value(u"got").toDouble(), perConnection);
    }
    // Per connection: open, messages with k rising from 0, close.
    std::map<QUuid, int> next;
    // An id not met before reads as 0, so the three checks allow only 0 to 1 to 2: no message
    // before its open or after its close, and no second open.
    std::map<QUuid, int> state; // 1 open, 2 closed
    for (const Event& e : events) {
        if (e.kind == Event::Open) {
            EXPECT_EQ(state[e.id], 0);
            state[e.id] = 1;
        } else if (e.kind == Event::Close) {
            EXPECT_EQ(state[e.id], 1);
            state[e.id] = 2;
        } else if (e.kind == Event::Message) {
            EXPECT_EQ(state[e.id], 1);
            if (kindOf(e.message) == "seq") {
                // Compares first and then advances, so k has to run 0, 1, 2 up to 24 without a
                // gap, however the connections interleave.
                EXPECT_EQ(e.message.value(u"k").toDouble(), next[e.id]++);
            }
        }
    }
    // Exactly 40 ids: no connection is missing and no unknown one turned up.
    EXPECT_EQ(state.size(), size_t(connections));
}

TEST_F(DebugServerTest, PortAlreadyTakenReportsTheSystemTextWithoutRetry)
{
    QProcess holder;
    holder.start(python(), {peerScript(), QString::number(port), "hold"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    // The holder prints a line when it is ready; starting earlier could let the server take the
    // port first.
    ASSERT_TRUE(waitFor([&] { return holder.canReadLine(); })) << holder.readAllStandardError().toStdString();

    server->start(port);
    ASSERT_TRUE(waitFor([&] { return count(Event::Status) >= 1; }));
    const Event status = all(Event::Status).front();
    // The failure arrives through the same status callback as a success, with a text that explains
    // it.
    EXPECT_FALSE(status.flag);
    EXPECT_FALSE(status.text.isEmpty());

    // Closing its input makes the holder end and give up the port, so a retry would now succeed.
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    // Time for such a retry to show itself; neither a second status nor a listener on the port may
    // appear.
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(count(Event::Status), 1);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(1000));
}

TEST_F(DebugServerTest, BadPortAndSecondStartReplaceTheListenerButKeepConnections)
{
    // Above the highest port, 65535. Cut to 16 bits it would become 4464, a usable port, so the
    // range has to be checked on the full value.
    server->start(70000);
    ASSERT_TRUE(waitFor([&] { return count(Event::Status) >= 1; }));
    EXPECT_FALSE(events.back().flag);
    EXPECT_EQ(events.back().text, "bad port");
    // startListening() must see its own status, not this failure.
    events.clear();

    startListening();
    QWebSocket client;
    QStringList received;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { received << text; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(waitFor([&] { return count(Event::Open) == 1; }));

    const quint16 second = freePort();
    server->start(second);
    // The first status is the one from startListening().
    ASSERT_TRUE(waitFor([&] { return count(Event::Status) >= 2; }));
    EXPECT_TRUE(events.back().flag);

    client.sendTextMessage(R"({"t":"still"})");
    // Arrives over the connection accepted by the first listener, which has been replaced by now.
    ASSERT_TRUE(waitFor([&] { return count(Event::Message) == 1; }));
    const QUuid id = all(Event::Open).front().id;
    server->send(JSONValue::object({{"t", "back"}}), id);
    ASSERT_TRUE(waitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.front(), R"({"t":"back"})");

    // The old port no longer accepts anyone, although its earlier connection lives on.
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(old.waitForConnected(1000));
    QWebSocket fresh;
    fresh.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(second)));
    ASSERT_TRUE(waitFor([&] { return count(Event::Open) == 2; }));

    // Sends to unknown or closed connections write nothing and fail nowhere.
    server->send(JSONValue::object({{"t", "nobody"}}), QUuid::createUuid());
    client.close();
    ASSERT_TRUE(waitFor([&] { return count(Event::Close) == 1; }));
    server->send(JSONValue::object({{"t", "gone"}}), id);
    // JSON has no form for infinity, so this cannot be written. The second Open belongs to fresh,
    // and its message below shows that the failed send did not harm the connection.
    server->send(JSONValue::object({{"n", std::numeric_limits<double>::infinity()}}), all(Event::Open)[1].id);
    fresh.sendTextMessage(R"({"t":"ok"})");
    EXPECT_TRUE(waitFor([&] { return count(Event::Message) == 2; }));
}

// The encrypted channel, played by Python's cryptography package.
class SecureLinkTest : public DebugServerTest {
protected:
    // The base goes first, since it resets the certificate and creates the server; the certificate
    // is then in place before anyone can connect.
    void SetUp() override
    {
        DebugServerTest::SetUp();
        setCertificate(cert);
        startListening();
    }

    // Runs a secure peer variant with the desktop's public key in hex and the certificate text
    // that the server holds, so both ends work from the same values.
    PeerRun secure(const QString& variant)
    {
        return runPeer(port, {"secure", QString::fromLatin1(DeviceIdentity::shared().key.publicKey().toHex()), cert,
                              variant});
    }

    // The é takes two bytes in UTF-8, so the certificate's byte and character counts differ and
    // mixing them up would show.
    const QString cert = QString::fromUtf8("CERT:desktop-é-1");
};

TEST_F(SecureLinkTest, FullSessionInBothDirectionsWithCounters)
{
    react = [this](const QUuid& id, const JSONValue& m) {
        if (kindOf(m) == "big") {
            // Two sends from one callback have to leave in this order, each using the next
            // counter.
            server->send(JSONValue::object({{"t", "cmd"}, {"n", 1}}), id);
            server->send(JSONValue::object({{"t", "cmd"}, {"n", 2}}), id);
        }
    };
    const PeerRun run = secure("session");
    expectPeerOk(run);
    EXPECT_EQ(run.event("secure").value(u"sig").toDouble(), 64);
    EXPECT_EQ(run.event("secure").value(u"epk").toDouble(), 32);

    // The handshake itself never reaches the store.
    EXPECT_EQ(messageKinds(), (std::vector<QString>{"log", "log", "log", "big"}));
    // After the handshake every message has to be reported as secure.
    for (const Event& e : all(Event::Message))
        EXPECT_TRUE(e.flag);
    // The third log carries i = 2, so the logs count from 0 and kept their order.
    EXPECT_EQ(all(Event::Message)[2].message.value(u"i").toDouble(), 2);
    // 3 << 20 is 3145728 characters, which checks that a large text passes the encryption whole.
    EXPECT_EQ(all(Event::Message)[3].message.value(u"p").toString().size(), 3 << 20);

    // The app opened the desktop's frames with counters 0 and 1.
    const JSONValue recv = run.event("recv");
    EXPECT_EQ(recv.value(u"counters").toDouble(), 2);
    EXPECT_EQ(recv.value(u"list"), JSONValue::array({JSONValue::object({{"t", "cmd"}, {"n", 1}}),
                                                      JSONValue::object({{"t", "cmd"}, {"n", 2}})}));
    expectOneOrderlyConnection();
    EXPECT_EQ(count(Event::HandshakeFailed), 0);
}

TEST_F(SecureLinkTest, FramesThatDoNotOpenEndTheConnection)
{
    // Each variant is paired with the messages that must reach the store before the bad frame;
    // only the first sends a good one ahead of it.
    const std::pair<const char*, std::vector<QString>> cases[] = {
        {"tamper", {"log"}},   // altered tag after one good frame
        {"skip", {}},          // counter 1 before counter 0
        {"plainafter", {}},    // a plain object once encrypted
        {"notobject", {}},     // plaintext that is an array
    };
    for (const auto& [variant, expected] : cases) {
        SCOPED_TRACE(variant);
        events.clear();
        const PeerRun run = secure(variant);
        expectPeerOk(run);
        // Dropped without a close frame.
        EXPECT_EQ(run.event("closed").value(u"code").toDouble(), -1);
        // Even a dropped connection is reported as one open and one close.
        expectOneOrderlyConnection();
        EXPECT_EQ(messageKinds(), expected);
    }
}

TEST_F(SecureLinkTest, BrokenRequestsReportBrokenAndDrop)
{
    const QString key = QString::fromLatin1(Base64::encode(QByteArray(32, '\x09')));
    const QString nonce = QString::fromLatin1(Base64::encode(QByteArray(16, '\x01')));
    // Builds the handshake request as raw text. A null argument leaves its field out, and values
    // are inserted unquoted, so a case can send a number, a string or a literal: init("2", ...)
    // gives "v":2, while R"("1")" gives "v":"1". The "badinit:" prefix tells the peer to send the
    // rest as it is.
    const auto init = [&](const QString& v, const QString& epk, const QString& n) {
        QString text = R"({"t":"sec.init")";
        if (!v.isNull())
            text += R"(,"v":)" + v;
        if (!epk.isNull())
            text += R"(,"epk":)" + epk;
        if (!n.isNull())
            text += R"(,"n":)" + n;
        return "badinit:" + text + "}";
    };
    const QString q = "\"";
    // Each request spoils one field and keeps the others well formed. The version is wrong, a
    // string, a boolean or absent; the key is one byte short or long, all zeros, split by a line
    // break inside its base64, or a number; the nonce is 12 bytes instead of 16, or absent.
    const QStringList requests = {
        init("2", q + key + q, q + nonce + q),
        init(R"("1")", q + key + q, q + nonce + q),
        init("true", q + key + q, q + nonce + q),
        init({}, q + key + q, q + nonce + q),
        init("1", q + Base64::encode(QByteArray(31, '\x09')) + q, q + nonce + q),
        init("1", q + Base64::encode(QByteArray(33, '\x09')) + q, q + nonce + q),
        init("1", q + Base64::encode(QByteArray(32, '\0')) + q, q + nonce + q),
        init("1", q + key.left(42) + "\\n" + key.mid(42) + q, q + nonce + q),
        init("1", "32", q + nonce + q),
        init("1", q + key + q, q + Base64::encode(QByteArray(12, '\x01')) + q),
        init("1", q + key + q, {}),
    };
    for (const QString& request : requests) {
        SCOPED_TRACE(request.toStdString());
        events.clear();
        const PeerRun run = secure(request);
        expectPeerOk(run);
        EXPECT_EQ(run.event("closed").value(u"code").toDouble(), -1);
        expectOneOrderlyConnection();
        // One report per request, with flag set to mark the request itself as broken.
        ASSERT_EQ(count(Event::HandshakeFailed), 1);
        EXPECT_TRUE(all(Event::HandshakeFailed).front().flag);
        // The plain hello came before the request, which is not passed on as a message.
        EXPECT_EQ(messageKinds(), std::vector<QString>{"hello"});
        // Broken first, then the close.
        EXPECT_EQ(events[events.size() - 2].kind, Event::HandshakeFailed);
    }
}

TEST_F(SecureLinkTest, WithoutCertificateTheConnectionStaysPlain)
{
    // The listener is already running with a certificate set, so the change only counts if the
    // server looks it up when the handshake arrives.
    setCertificate({});
    react = [this](const QUuid& id, const JSONValue& m) {
        // Sent from inside the callback, to show that plain replies still go out on this
        // connection.
        if (kindOf(m) == "hello")
            server->send(JSONValue::object({{"t", "plain"}}), id);
    };
    const PeerRun run = secure("nocert");
    expectPeerOk(run);
    // The peer reports that its handshake request got no answer.
    EXPECT_FALSE(run.event("no-reply").isNull());
    EXPECT_EQ(run.event("recv").value(u"msg"), JSONValue::object({{"t", "plain"}}));
    ASSERT_EQ(count(Event::HandshakeFailed), 1);
    // Not broken: the request was well formed and only the certificate was absent, so the
    // connection is kept instead of dropped.
    EXPECT_FALSE(all(Event::HandshakeFailed).front().flag);
    ASSERT_EQ(messageKinds(), std::vector<QString>{"hello"});
    EXPECT_FALSE(all(Event::Message).front().flag);
    expectOneOrderlyConnection();
}

} // namespace
