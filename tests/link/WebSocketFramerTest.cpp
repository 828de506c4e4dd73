/*
 * Feeds the framer raw bytes, an upgrade request followed by masked client frames, and checks what
 * it delivers, what it writes back and when it stops. Harness records the framer's callbacks,
 * while clientFrame builds the input. In these tests feed returns false once the connection is
 * over, whether through a close frame, a broken limit, a refused message or a bad handshake.
 */
#include "link/WebSocketFramer.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

using namespace mirelto;
using Op = WebSocketFramer::Opcode;

namespace {

// "WebSocket" in mixed case and "Upgrade" as the second item of Connection require a match that
// ignores case and searches the list.
const QByteArray upgrade = "GET /x HTTP/1.1\r\nHost: a\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// A masked client frame.
QByteArray clientFrame(quint8 opcode, const QByteArray& payload, bool fin = true)
{
    QByteArray out;
    // Without the final bit the frame is a fragment; the frames that continue it carry opcode 0.
    out.append(char((fin ? 0x80 : 0) | opcode));
    const quint64 n = quint64(payload.size());
    // The shortest length form is used: 125 fits in the second byte, 300 takes 126 and two bytes,
    // 70000 takes 127 and eight bytes, high byte first.
    if (n < 126) {
        out.append(char(0x80 | n));
    } else if (n <= 0xFFFF) {
        out.append(char(0x80 | 126));
        out.append(char(n >> 8));
        out.append(char(n & 0xFF));
    } else {
        out.append(char(0x80 | 127));
        for (int s = 56; s >= 0; s -= 8)
            out.append(char((n >> s) & 0xFF));
    }
    const QByteArray mask = "\x12\x34\x56\x78";
    out.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out.append(char(payload[i] ^ mask[i % 4]));
    return out;
}

// The callbacks capture this, so a Harness must stay where it was built and not be copied or
// moved. Setting accept to false makes the message handler refuse what it is given.
struct Harness {
    explicit Harness(qsizetype limit = 1 << 20) : framer(limit)
    {
        framer.write = [this](QByteArray b) { written += b; };
        framer.opened = [this] { ++opened; };
        framer.message = [this](QByteArray payload, Op op) {
            messages.push_back({op, payload});
            return accept;
        };
    }
    WebSocketFramer framer;
    QByteArray written;
    int opened = 0;
    bool accept = true;
    std::vector<std::pair<Op, QByteArray>> messages;
};

TEST(WebSocketFramer, HandshakeAndFramesSurviveAnySplit)
{
    EXPECT_EQ(WebSocketFramer::acceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");

    const QByteArray big(70000, 'b');
    // "par", "ts" and an empty final fragment form one message, with a ping in between that must
    // be answered without disturbing it.
    const QByteArray stream = upgrade + clientFrame(1, R"({"a":1})") + clientFrame(2, QByteArray(300, 'm')) +
                              clientFrame(1, "par", false) + clientFrame(9, "ping!") + clientFrame(0, "ts", false) +
                              clientFrame(0, "", true) + clientFrame(1, big) + clientFrame(1, "");
    // A step of 1 splits inside headers, lengths and masks; the last step delivers the whole
    // stream in one call.
    for (int step : {1, 3, 7, 4096, int(stream.size())}) {
        SCOPED_TRACE(step);
        Harness h;
        for (qsizetype at = 0; at < stream.size(); at += step)
            ASSERT_TRUE(h.framer.feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(step, stream.size() - at))));
        EXPECT_EQ(h.opened, 1);
        EXPECT_TRUE(h.written.startsWith("HTTP/1.1 101 Switching Protocols\r\n"));
        EXPECT_TRUE(h.written.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));
        EXPECT_TRUE(h.written.endsWith(WebSocketFramer::frame(Op::Pong, "ping!")));
        // Eight frames give five messages: three fragments join into "parts" and the ping is not
        // delivered.
        ASSERT_EQ(h.messages.size(), 5u);
        EXPECT_EQ(h.messages[0], std::make_pair(Op::Text, QByteArray(R"({"a":1})")));
        EXPECT_EQ(h.messages[1], std::make_pair(Op::Binary, QByteArray(300, 'm')));
        EXPECT_EQ(h.messages[2], std::make_pair(Op::Text, QByteArray("parts")));
        EXPECT_EQ(h.messages[3].second, big);
        EXPECT_TRUE(h.messages[4].second.isEmpty());
    }
}

TEST(WebSocketFramer, InvalidUtf8IsPassedOnUntouched)
{
    Harness h;
    // 0xc3 needs a continuation byte and 0x28 is not one, yet the text frame is delivered and the
    // connection stays open.
    ASSERT_TRUE(h.framer.feed(upgrade + clientFrame(1, "\xff\xfe\xc3\x28")));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].second, QByteArray("\xff\xfe\xc3\x28"));
    EXPECT_TRUE(h.framer.isOpen());
}

TEST(WebSocketFramer, LimitCountsTheWholeMessage)
{
    Harness exact(100);
    EXPECT_TRUE(exact.framer.feed(upgrade + clientFrame(1, QByteArray(60, 'a'), false) +
                                  clientFrame(0, QByteArray(40, 'a'))));
    ASSERT_EQ(exact.messages.size(), 1u);
    EXPECT_EQ(exact.messages[0].second.size(), 100);

    Harness over(100);
    // 60 + 41 = 101 passes the limit of 100 although either fragment alone would fit.
    EXPECT_FALSE(over.framer.feed(upgrade + clientFrame(1, QByteArray(60, 'a'), false) +
                                  clientFrame(0, QByteArray(41, 'a'))));
    EXPECT_TRUE(over.messages.empty());
    EXPECT_TRUE(over.written.endsWith(WebSocketFramer::closeFrame(1009)));
    EXPECT_TRUE(over.framer.hasEnded());
    EXPECT_FALSE(over.framer.feed(clientFrame(1, "{}")));

    // A header announcing too much ends it before any payload arrives.
    Harness announced(100);
    // A 101-byte payload has a 2-byte header and a 4-byte mask, so these 8 bytes hold just two
    // bytes of payload; the refusal rests on the announced length.
    QByteArray header = clientFrame(1, QByteArray(101, 'a')).left(8);
    EXPECT_FALSE(announced.framer.feed(upgrade + header));
    EXPECT_TRUE(announced.written.endsWith(WebSocketFramer::closeFrame(1009)));
}

TEST(WebSocketFramer, CloseAndHandlerRefusalStopParsing)
{
    Harness closing;
    // 0x03e9 is close code 1001. The answer carries 1000, not the peer's code, and the text frame
    // behind the close is not delivered.
    EXPECT_FALSE(closing.framer.feed(upgrade + clientFrame(8, QByteArray("\x03\xe9", 2)) + clientFrame(1, "{}")));
    EXPECT_TRUE(closing.messages.empty());
    EXPECT_TRUE(closing.written.endsWith(WebSocketFramer::closeFrame(1000)));

    Harness refusing;
    refusing.accept = false;
    EXPECT_FALSE(refusing.framer.feed(upgrade + clientFrame(1, "one") + clientFrame(1, "two")));
    ASSERT_EQ(refusing.messages.size(), 1u);
    // 0x88 is the first byte of a close frame: when the handler refuses, the framer stops without
    // writing one.
    EXPECT_FALSE(refusing.written.contains(char(0x88)));
}

TEST(WebSocketFramer, ServerFrameHeaders)
{
    // Server frames are unmasked, so the second byte is the bare length: 0x7d for 125, then 0x7e
    // with two bytes from 126 and 0x7f with eight from 65536.
    EXPECT_EQ(WebSocketFramer::frameHeader(Op::Text, 125).toHex(), "817d");
    EXPECT_EQ(WebSocketFramer::frameHeader(Op::Text, 126).toHex(), "817e007e");
    EXPECT_EQ(WebSocketFramer::frameHeader(Op::Text, 65535).toHex(), "817effff");
    EXPECT_EQ(WebSocketFramer::frameHeader(Op::Text, 65536).toHex(), "817f0000000000010000");
    EXPECT_EQ(WebSocketFramer::closeFrame(1002).toHex(), "880203ea");
}

TEST(WebSocketFramer, OversizedHandshakeIsRefused)
{
    Harness h;
    // The header has no blank line at its end, so size alone must bring the refusal, not a
    // finished but invalid request.
    QByteArray head = "GET / HTTP/1.1\r\nX: " + QByteArray(WebSocketFramer::maxHandshakeSize, 'x');
    EXPECT_FALSE(h.framer.feed(head));
    EXPECT_TRUE(h.written.startsWith("HTTP/1.1 431"));
    EXPECT_EQ(h.opened, 0);
}

} // namespace
