/*
 * Checks the RESP codec against literal bytes, with no server involved. Most tests walk a table of
 * cases, and each case carries a label that the assertion prints, so a failing row can be told
 * from its neighbours. Replies are read in two ways: RESP::parse answers with a value or nothing,
 * while RESPReader is fed a growing buffer and also tells bytes that may still be completed from
 * bytes that cannot. The remaining tests cover the opposite direction, from typed line to
 * arguments to wire bytes, and the text made of a reply.
 */
#include "db/RESP.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using V = RESPValue;

// Gives a braced list a definite vector type, since V::array takes nullopt as well: list({}) is an
// empty array, nullopt the nil one.
std::vector<V> list(std::initializer_list<V> items)
{
    return std::vector<V>(items);
}

} // namespace

// A first byte that is none of the known types is read as an error line holding the rest, so "%1"
// gives the error "1". Letters in an integer give 0, but letters in a length or count give no
// value at all, since the end of the reply cannot then be found.
TEST(RESPCodec, ParsesWholeRepliesAndWaitsForPartialOnes)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        qsizetype at;
        std::optional<V> value;
        // Counted from the start of bytes, not from at: "+B" read at 4 ends at 8. Where no value
        // is expected it is a filler 0 that the loop does not compare.
        qsizetype next;
    };
    // The nested array ends at 26: 4 bytes of header, 7 for "a", 4 for the inner header, 7 for "b"
    // and 4 for the integer; "+rest" must stay unread. Literals holding a zero byte need their
    // length spelled out, or QByteArray would stop at it.
    const Case cases[] = {
        {"simple", "+OK\r\n", 0, V::simple("OK"), 5},
        {"simple without its LF", "+OK\r", 0, std::nullopt, 0},
        {"error", "-ERR syntax error\r\n", 0, V::error("ERR syntax error"), 19},
        {"RESP3 null", "_\r\n", 0, V::error(""), 3},
        {"RESP3 map", "%1\r\n", 0, V::error("1"), 4},
        {"a line of another protocol", "#comment\r\n", 0, V::error("comment"), 10},
        {"integer", ":-7\r\n", 0, V::number(-7), 5},
        {"integer of letters", ":abc\r\n", 0, V::number(0), 6},
        {"empty integer", ":\r\n", 0, V::number(0), 3},
        {"nil bulk", "$-1\r\n", 0, V::bulk(std::nullopt), 5},
        {"bulk", "$5\r\nhello\r\n", 0, V::bulk(QByteArray("hello")), 11},
        {"bulk before its closing bytes", "$5\r\nhello", 0, std::nullopt, 0},
        {"bulk with any closing bytes", "$5\r\nhelloXY", 0, V::bulk(QByteArray("hello")), 11},
        {"bulk holding CRLF", QByteArray("$4\r\n\r\n\0\xff\r\n", 10), 0, V::bulk(QByteArray("\r\n\0\xff", 4)), 10},
        {"nil array", "*-1\r\n", 0, V::array(std::nullopt), 5},
        {"empty array", "*0\r\n", 0, V::array(list({})), 4},
        {"array with two of three", "*3\r\n:1\r\n:2\r\n", 0, std::nullopt, 0},
        {"nested array", "*2\r\n$1\r\na\r\n*2\r\n$1\r\nb\r\n:2\r\n+rest\r\n", 0,
         V::array(list({V::bulk(QByteArray("a")), V::array(list({V::bulk(QByteArray("b")), V::number(2)}))})), 26},
        {"at an offset", "+A\r\n+B\r\n", 4, V::simple("B"), 8},
        {"at the end", "+A\r\n", 4, std::nullopt, 0},
        {"past the end", "+A\r\n", 9, std::nullopt, 0},
        {"a lone CR and LF are content", "+a\rb\nc\r\n", 0, V::simple("a\rb\nc"), 8},
        {"bad UTF-8 in a line", "+\xff\r\n", 0, V::simple(QStringLiteral("\uFFFD")), 4},
        {"bulk length of letters", "$x\r\n", 0, std::nullopt, 0},
        {"array count of letters", "*x\r\n", 0, std::nullopt, 0},
        {"bulk length with a space", "$ 1\r\na\r\n", 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = RESP::parse(c.bytes, c.at);
        // Must stop the test on a mismatch, because the value is dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.what;
        if (parsed) {
            EXPECT_EQ(parsed->value, *c.value) << c.what;
            EXPECT_EQ(parsed->next, c.next) << c.what;
        }
    }
}

TEST(RESPCodec, TheReaderResumesAndRefusesWhatIsNotRESP)
{
    // A 100,000-element array in receives of 7 bytes, read by one reader.
    QByteArray whole = "*100000\r\n";
    // Element 42 becomes "$2", CRLF, "42", CRLF; the length is that of the decimal digits.
    for (int i = 0; i < 100000; ++i)
        whole += "$" + QByteArray::number(QByteArray::number(i).size()) + "\r\n" + QByteArray::number(i) + "\r\n";
    whole += "+after\r\n";
    RESPReader reader;
    QByteArray buffer;
    RESPReader::Result r;
    for (qsizetype at = 0; at < whole.size(); at += 7) {
        // The buffer only grows and is passed whole each time, so next is an offset into
        // everything received so far.
        buffer += whole.mid(at, 7);
        r = reader.read(buffer);
        if (r.outcome != RESPReader::Outcome::incomplete)
            break;
    }
    ASSERT_EQ(r.outcome, RESPReader::Outcome::value);
    ASSERT_EQ(r.value.elements->size(), 100000u);
    EXPECT_EQ(r.value.elements->back(), V::bulk(QByteArray("99999")));
    // The 8 bytes are "+after" and its CRLF.
    EXPECT_EQ(r.next, whole.size() - 8) << "the reply ends before what follows";

    struct Bad {
        const char* what;
        QByteArray bytes;
        RESPReader::Outcome outcome;
    };
    // Limits are tried on both sides: 536870912 is exactly 512 MiB and waits for its bytes, one
    // more is refused from the header alone. The overlong line is refused although its CRLF has
    // not arrived.
    const Bad bad[] = {
        {"$abc", "$abc\r\n", RESPReader::Outcome::malformed},
        {"*1x", "*1x\r\n", RESPReader::Outcome::malformed},
        {"a bulk over 512 MiB", "$536870913\r\n", RESPReader::Outcome::malformed},
        {"a bulk of 512 MiB waits", "$536870912\r\n", RESPReader::Outcome::incomplete},
        {"$2147483648, over the limit", "$2147483648\r\n", RESPReader::Outcome::malformed},
        {"nesting past the limit", QByteArray("*1\r\n").repeated(RESPReader::maxDepth + 1), RESPReader::Outcome::malformed},
        {"nesting at the limit waits", QByteArray("*1\r\n").repeated(RESPReader::maxDepth), RESPReader::Outcome::incomplete},
        {"a line past 64 KiB", "+" + QByteArray(RESPReader::maxLine + 8, 'a'), RESPReader::Outcome::malformed},
        {"a long line may still end", "+" + QByteArray(RESPReader::maxLine - 8, 'a'), RESPReader::Outcome::incomplete},
    };
    for (const Bad& b : bad) {
        // A new reader for each case, so nothing kept from one input reaches the next.
        RESPReader fresh;
        EXPECT_EQ(fresh.read(b.bytes).outcome, b.outcome) << b.what;
    }
    // A deep reply that fits is read whole.
    const QByteArray deep = QByteArray("*1\r\n").repeated(RESPReader::maxDepth) + ":1\r\n";
    RESPReader fresh;
    EXPECT_EQ(fresh.read(deep).outcome, RESPReader::Outcome::value);
}

// Lengths count UTF-8 bytes, not characters: "éü" is two characters but goes out as $4. A CRLF
// inside an argument needs no escaping, because the length covers it.
TEST(RESPCodec, EncodesCommandsAsBulkStrings)
{
    EXPECT_EQ(RESP::encode(QStringList {}), QByteArray("*0\r\n"));
    EXPECT_EQ(RESP::encode(QStringList {"SET", "k", "a b\r\n"}), QByteArray("*3\r\n$3\r\nSET\r\n$1\r\nk\r\n$5\r\na b\r\n\r\n"));
    EXPECT_EQ(RESP::encode(QStringList {QStringLiteral("éü")}), QByteArray("*1\r\n$4\r\n\xc3\xa9\xc3\xbc\r\n"));
    EXPECT_EQ(RESP::encode(QList<QByteArray> {"GET", QByteArray("\xff\0", 2)}), QByteArray("*2\r\n$3\r\nGET\r\n$2\r\n\xff\0\r\n", 21));
}

TEST(RESPCodec, SplitsTypedLinesLikeTheShell)
{
    struct Case {
        QString line;
        QStringList args;
    };
    const Case cases[] = {
        {"SET k \"a b\"", {"SET", "k", "a b"}},
        {"\"\"", {""}},
        {"ab\"c d\"e", {"abc de"}},
        {"GET \"a\\\"b\"", {"GET", "a\"b"}},
        {"GET 'a\\\"b'", {"GET", "a\\\"b"}},
        {"'a\\nb'", {"a\\nb"}},
        {"\"a\\nb\\tc\\rd\\qe\"", {"a\nb\tc\rdqe"}},
        {"GET \"open", {"GET", "open"}},
        {" \t  ", {}},
        {"  a\t\tb  ", {"a", "b"}},
        {"a\\ b", {"a\\", "b"}},
        {"'it''s'", {"its"}},
        // A quote with a combining mark is one character, and no quote.
        {QStringLiteral("\"\u0301a"), {QStringLiteral("\"\u0301a")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RESP::split(c.line), c.args) << c.line.toStdString();
}

TEST(RESPCodec, TextsAndDisplays)
{
    struct Case {
        V value;
        std::optional<QString> text;
        QString display;
    };
    // A bulk that is not valid UTF-8 is shown wholly as hex after \x, so the bytes ff 00 give
    // \xff00. Nil and arrays have no text, which keeps them apart from the empty bulk, whose text
    // is "".
    const Case cases[] = {
        {V::simple("OK"), "OK", "OK"},
        {V::error("ERR no"), "ERR no", "(error) ERR no"},
        {V::number(-3), "-3", "(integer) -3"},
        {V::bulk(std::nullopt), std::nullopt, "(nil)"},
        {V::bulk(QByteArray()), "", "\"\""},
        {V::bulk(QByteArray("\xff\0", 2)), "\\xff00", "\"\\xff00\""},
        {V::bulk(QByteArray("a\"b\nc")), "a\"b\nc", "\"a\"b\nc\""},
        {V::array(std::nullopt), std::nullopt, "(nil)"},
        {V::array(list({})), std::nullopt, "(empty array)"},
        {V::array(list({V::array(list({}))})), std::nullopt, "1) (empty array)"},
        {V::array(list({V::bulk(QByteArray("a")), V::array(list({V::bulk(QByteArray("b")), V::number(2)}))})), std::nullopt,
         "1) \"a\"\n2) 1) \"b\"\n   2) (integer) 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.text(), c.text) << c.display.toStdString();
        EXPECT_EQ(c.value.display(), c.display);
    }
    // Ten elements: the entries under the tenth indent by three spaces too.
    std::vector<V> ten(9, V::number(0));
    ten.push_back(V::array(list({V::number(1), V::number(2)})));
    // Only the end is compared, which spares writing out the nine zeros. The label "10) " is four
    // characters wide, yet the following line is indented by three.
    EXPECT_TRUE(V::array(ten).display().endsWith(QStringLiteral("\n10) 1) (integer) 1\n   2) (integer) 2")));
}
