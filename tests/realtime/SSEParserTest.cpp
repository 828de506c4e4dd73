// The event-stream reader: the line and field rules with their departures,
// every chunking of the same bytes, and the size bounds.

#include "realtime/SSEParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Builds an expected event. The type comes last, unlike in SSEEvent, because most cases expect the
// default "message" and can leave it out.
SSEEvent message(const QString& data, const QString& id = {}, std::optional<qint64> retry = std::nullopt,
                 const QString& type = QStringLiteral("message"))
{
    return SSEEvent {type, data, id, retry};
}

// Feeds a parser owned by the caller, so that its counters and held state can still be checked
// afterwards.
std::vector<SSEEvent> feedAll(SSEParser& p, const std::vector<QByteArray>& chunks)
{
    std::vector<SSEEvent> out;
    for (const QByteArray& c : chunks) {
        std::vector<SSEEvent> got = p.feed(c);
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

// A fresh parser for each call keeps ids and half-read lines from leaking between cases.
std::vector<SSEEvent> parse(const std::vector<QByteArray>& chunks)
{
    SSEParser p;
    return feedAll(p, chunks);
}

} // namespace

TEST(SSEParser, LinesAndFieldsFollowTheStreamRules)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<SSEEvent> events;
    };
    // Chunk borders are part of each case: "data: a\ndat" and "a: b\n\n" hold two data lines,
    // which join with a line feed to "a\nb". A CR at the end of a chunk is held until the next
    // byte shows whether an LF belongs to it, which is why the last case gives no event. The input
    // with U+0000 states its length, 24, because a plain literal would end at the zero byte.
    const std::vector<Case> cases = {
        {"a data line split between chunks", {"data: a\ndat", "a: b\n\n"}, {message("a\nb")}},
        {"CR LF lines, with or without the space", {"data: x\r\n\r\ndata:x\r\n\r\n"}, {message("x"), message("x")}},
        {"only one space is removed", {"data:  x\n\n"}, {message(" x")}},
        {"a CR LF split after the CR is one terminator", {"data: x\r", "\n\r\n"}, {message("x")}},
        {"lone CRs end lines", {"data: x\rdata: y\r\r", "\n"}, {message("x\ny")}},
        {"a field without a colon", {"data\n\n"}, {message("")}},
        {"an event name without data dispatches nothing", {"event: ping\n\ndata: a\n\n"}, {message("a")}},
        {"the last event name wins", {"event: a\nevent: b\ndata: d\n\n"}, {message("d", {}, {}, "b")}},
        {"each event takes its own name, or none",
         {"event: a\ndata: 1\n\nevent: b\ndata: 2\n\nevent: a\ndata: 3\n\ndata: 4\n\nevent:\ndata: 5\n\n"},
         {message("1", {}, {}, "a"), message("2", {}, {}, "b"), message("3", {}, {}, "a"), message("4"), message("5")}},
        {"an id is kept until another clears it",
         {"id: 7\n\ndata: a\n\nid\ndata: b\n\n"}, {message("a", "7"), message("b", "")}},
        {"an id holding U+0000 is ignored", {QByteArray("id: 1\n\nid: a\0b\ndata: x\n\n", 24)}, {message("x", "1")}},
        {"retry travels with the event and takes a sign",
         {"retry: 3000\ndata: a\n\nretry: -5\ndata: b\n\nretry: +7\ndata: c\n\n"},
         {message("a", {}, 3000), message("b", {}, -5), message("c", {}, 7)}},
        {"a bad retry clears an earlier one",
         {"retry: 10\nretry: ten\ndata: a\n\nretry: 99999999999999999999\ndata: b\n\nretry:\ndata: c\n\n"},
         {message("a"), message("b"), message("c")}},
        {"the 64-bit edges", {"retry: -9223372036854775808\ndata: a\n\nretry: 9223372036854775807\ndata: b\n\n"},
         {message("a", {}, std::numeric_limits<qint64>::min()), message("b", {}, std::numeric_limits<qint64>::max())}},
        {"a blank line drops a pending retry", {"retry: 5\n\ndata: a\n\n"}, {message("a")}},
        {"comments and unknown fields are ignored", {": hi\nEvent: x\nfoo: bar\ndata: a\n\n"}, {message("a")}},
        {"three events in one chunk", {"data: 1\n\ndata: 2\n\ndata: 3\n\n"}, {message("1"), message("2"), message("3")}},
        {"invalid UTF-8 becomes U+FFFD", {"data: a\xff" "b\n\n"}, {message(QStringLiteral("a\uFFFDb"))}},
        {"a character split between chunks", {"data: \xd0", "\xb0\n\n"}, {message(QStringLiteral("\u0430"))}},
        {"a byte-order mark stays part of the first field name", {"\xef\xbb\xbf" "data: a\n\ndata: b\n\n"},
         {message("b")}},
        {"an unfinished event is never dispatched", {"data: a\n"}, {}},
        {"a final CR holds its blank line back", {"data: a\n\r"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.chunks), c.events) << c.name;

    // An id line takes effect at once, before its event is complete.
    SSEParser p;
    p.feed("id: 42\ndata: half");
    // The data line is still open and no event has come out, yet the id already counts.
    EXPECT_EQ(p.lastEventID(), "42");
}

TEST(SSEParser, EveryChunkingGivesTheSameEvents)
{
    // Mixes CR LF, lone CR and LF endings with two- and three-byte characters. The four events
    // have the data "x", "y", the two characters with "z" on a second line, and an empty string
    // after the id is cleared.
    const QByteArray stream = "retry: 10\r\nevent: a\r\ndata: x\r\n\r\n: note\rid: 3\rdata: y\r\rdata:\xd0\xb0\xe2\x82\xac\n"
                              "data: z\n\nid\ndata\n\n";
    const std::vector<SSEEvent> whole = parse({stream});
    // An assertion, because whole[2] is read next and a shorter result must stop the test first.
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(whole[2], message(QStringLiteral("\u0430\u20ac\nz"), "3"));
    // Size 1 cuts inside every CR LF and every multi-byte character; the larger sizes move the
    // cuts to other places.
    for (qsizetype size = 1; size <= 7; ++size) {
        std::vector<QByteArray> chunks;
        for (qsizetype i = 0; i < stream.size(); i += size)
            chunks.push_back(stream.mid(i, size));
        EXPECT_EQ(parse(chunks), whole) << "chunks of " << size;
    }
}

TEST(SSEParser, OverlongLinesAndDataAreDroppedAndTheStreamGoesOn)
{
    SSEParser p(64);
    // A line that never ends: nothing is kept beyond the bound.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(p.feed(QByteArray(50, 'a')).empty());
    EXPECT_LE(p.buffered(), 64);
    // One hundred chunks of a single line make one drop, not one for each chunk. Reading the count
    // also resets it.
    EXPECT_EQ(p.takeDropped(), 1);
    // Its end, the rest of its event, then a normal event.
    EXPECT_EQ(feedAll(p, {"aaa\r", "\ndata: lost\n\ndata: kept\n\n"}), (std::vector<SSEEvent> {message("kept")}));
    // The "lost" data belongs to the event already counted, so discarding it adds no second drop.
    EXPECT_EQ(p.takeDropped(), 0);

    // Data lines that never meet a blank line: the event goes, the next one arrives.
    for (int i = 0; i < 10; ++i)
        p.feed("data: 0123456789\n");
    // The joined data has 10 bytes a line plus a line feed between lines: five lines make 54, the
    // sixth brings 65 and passes 64. The four lines after it belong to the same event and are not
    // counted again.
    EXPECT_EQ(p.takeDropped(), 1);
    // The leading line feed is the blank line that closes the dropped event. Without it, "next"
    // would be lost as part of that event.
    EXPECT_EQ(p.feed("\ndata: next\n\n"), (std::vector<SSEEvent> {message("next")}));

    // Drops inside one chunk say where they fell among its events.
    const QByteArray big = "data: " + QByteArray(80, 'b') + "\n\n";
    EXPECT_EQ(p.feed("data: one\n\n" + big + "data: two\n\n" + big).size(), 2u);
    // A position is the number of events returned from the chunk before the drop: the first big
    // event falls after "one", the second after "two".
    EXPECT_EQ(p.takeDropPositions(), (std::vector<qsizetype> {1, 2}));
    // Taking the positions clears the count as well, so a caller should use one of the two calls
    // for the same drops.
    EXPECT_EQ(p.takeDropped(), 0);
}

TEST(SSEParser, ALongLineInSmallChunksIsReadOnce)
{
    // 10 MB in 1 KB chunks: each chunk is scanned once, so this stays quick
    // even under the sanitizers (a rescan from the front would be quadratic).
    SSEParser p;
    const QByteArray chunk(1024, 'x');
    p.feed("data: ");
    for (int i = 0; i < 10 * 1024; ++i)
        p.feed(chunk);
    // The first line feed ends the long line and the second dispatches the event. The parser has
    // its default bound here, which must leave room for 10,485,760 bytes of data.
    const std::vector<SSEEvent> events = p.feed("\n\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data.size(), 10 * 1024 * 1024);
}
