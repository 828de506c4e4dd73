/*
 * Pins down the JSON tree: reading text into it, comparing, searching and changing it, and writing
 * it out in full or cut for display. Many tests walk a table of inputs with exact results, and
 * some read written text back to see that the tree survives. Parsing can go by tape or on demand,
 * chosen by an option, and the last tests hold both readers to the same trees and the same errors.
 * No state is shared between tests.
 */
#include "store/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using mirelto::JSONArray;
using mirelto::JSONObject;
using mirelto::JSONValue;
using mirelto::JSONParseOptions;

namespace {

// A text that fails to parse is reported here and replaced by null, so the calling test goes on
// without touching an empty optional.
JSONValue parsed(const char* text)
{
    auto v = JSONValue::parse(QString::fromUtf8(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(JSONValue());
}

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(JSONValue, ParseAcceptsOnlyObjectsAndArraysAsText)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Exactly one object or array is accepted, with nothing but white space around it, so 3 and
    // "x" fail although they are valid JSON. The other refusals are broken syntax, a raw control
    // character inside a string, and 1e400, which lies beyond the largest double.
    const Case cases[] = {
        { "  [1, 2]\n", true },
        { "{}", true },
        { "\t{\"a\": [true, null]}\r\n", true },
        { "3", false },
        { "true", false },
        { "\"x\"", false },
        { "null", false },
        { "{", false },
        { "", false },
        { "   ", false },
        { "[1,]", false },
        { "[1 2]", false },
        { "{\"a\" 1}", false },
        { "{\"a\":1,}", false },
        { "[1] x", false },
        { "[1]]", false },
        { "[1] [2]", false },
        { "[01]", false },
        { "[1.]", false },
        { "[-]", false },
        { "[tru]", false },
        { "[nul]", false },
        { "[\"\\x\"]", false },
        { "[\"a\x01\"]", false },
        { "[NaN]", false },
        { "[Infinity]", false },
        { "{'a':1}", false },
        { "[1e400]", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONValue::parse(s(c.text)).has_value(), c.ok) << c.text;

    const JSONValue two = parsed("  [1, 2]\n");
    ASSERT_TRUE(two.isArray());
    EXPECT_EQ(two, JSONValue::array({ 1, 2 }));
}

TEST(JSONValue, ParseUtf8ReportsWhy)
{
    struct Case {
        QByteArray bytes;
        QString errorPart;
    };
    // The same refusals through parseUtf8, which also gives a reason. 42 is refused for its kind
    // and not its syntax, and 600 nested arrays pass the limit of 512 levels.
    const Case cases[] = {
        { "", "empty" },
        { "[1,", "not valid" },
        { "[\"\xff\"]", "not valid" },
        { "42", "not an object or an array" },
        { QByteArray(600, '[') + QByteArray(600, ']'), "deeper than 512" },
    };
    for (const Case& c : cases) {
        const auto r = mirelto::JSONValue::parseUtf8(c.bytes);
        EXPECT_FALSE(r) << c.bytes.left(40).constData();
        EXPECT_TRUE(r.error.contains(c.errorPart)) << r.error.toStdString();
    }
    // This option lifts only the rule about the outermost value: 42 is now read, but 42 43 is
    // still refused for what follows the first value.
    mirelto::JSONParseOptions scalars;
    scalars.allowScalars = true;
    const struct {
        QByteArray bytes;
        JSONValue value;
    } fragments[] = {
        { " 42 ", JSONValue(42) },
        { "\"a/b\"", JSONValue("a/b") },
        { "false", JSONValue(false) },
        { "null", JSONValue() },
    };
    for (const auto& f : fragments) {
        const auto r = JSONValue::parseUtf8(f.bytes, scalars);
        ASSERT_TRUE(r) << f.bytes.constData() << r.error.toStdString();
        EXPECT_EQ(*r.value, f.value);
    }
    EXPECT_FALSE(JSONValue::parseUtf8("42 43", scalars));
    EXPECT_TRUE(JSONValue::parseUtf8(QByteArray(500, '[') + QByteArray(500, ']')));
}

TEST(JSONValue, BooleansStayBooleansAndNumbersStayNumbers)
{
    const JSONValue v = parsed("[true, 1, 0, false]");
    ASSERT_EQ(v.size(), 4);
    EXPECT_EQ(v.at(0).type(), JSONValue::Type::Bool);
    EXPECT_EQ(v.at(1).type(), JSONValue::Type::Number);
    EXPECT_EQ(v.at(2).type(), JSONValue::Type::Number);
    EXPECT_EQ(v.at(3).type(), JSONValue::Type::Bool);
    // The type is part of equality, so true never equals 1, although C++ would convert one to the
    // other.
    EXPECT_NE(v.at(0), JSONValue(1));
    EXPECT_NE(v.at(3), JSONValue(0));
}

TEST(JSONValue, StringsAndKeysDecodeEscapes)
{
    const JSONValue v = parsed(R"({"a\u00e9\ud83d\ude00": "line\nbreak \"q\" \/ \\", "": 1, "a": 2, "a": 3})");
    EXPECT_EQ(v.value(s("a\xc3\xa9\xf0\x9f\x98\x80")).toString(), s("line\nbreak \"q\" / \\"));
    EXPECT_EQ(v.value(u"").toDouble(), 1);
    // Of repeated keys the last wins.
    EXPECT_EQ(v.value(u"a").toDouble(), 3);
    // Four members are written, but a stands twice, so three are left.
    EXPECT_EQ(v.size(), 3);
}

TEST(JSONValue, FormatTable)
{
    // Whole numbers of up to 15 digits are written plainly, and -0 loses its sign. 1e15 is the
    // first whole number here to get an exponent, and exponents have at least two digits, as in
    // 1e-07.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        { 3.0, "3" },
        { -0.0, "0" },
        { 2.5, "2.5" },
        { 0.1, "0.1" },
        { -7, "-7" },
        { 999999999999999.0, "999999999999999" },
        { -999999999999999.0, "-999999999999999" },
        { 123456789012345.0, "123456789012345" },
        { 1e15, "1e+15" },
        { 1e-7, "1e-07" },
        { 1.5e300, "1.5e+300" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JSONValue::format(c.x), QString::fromLatin1(c.text)) << c.text;
    // Whatever the spelling, every text reads back as the same double.
    for (double x : { 1e15, 1e21, 0.30000000000000004, 5e-324, 1.7976931348623157e308, 9007199254740993.0 })
        EXPECT_EQ(JSONValue::format(x).toDouble(), x);
    // JSON has no spelling for these two, so the test only asks that some text comes out.
    EXPECT_FALSE(JSONValue::format(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_FALSE(JSONValue::format(std::nan("")).isEmpty());
}

TEST(JSONValue, PreviewTable)
{
    // A preview is for reading and not for parsing: strings get quotes around them but no escapes
    // inside, and containers shrink to their number of elements, [0] or {2}.
    const struct {
        JSONValue v;
        const char* text;
    } cases[] = {
        { JSONValue(true), "true" },
        { JSONValue(false), "false" },
        { JSONValue(4.0), "4" },
        { JSONValue(s("say \"hi\"\n")), "\"say \"hi\"\n\"" },
        { JSONValue::array(), "[0]" },
        { JSONValue::object({ { "a", 1 }, { "b", 2 } }), "{2}" },
        { JSONValue(), "null" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.v.preview(), s(c.text));
}

TEST(JSONValue, EqualityFollowsValuesNotSpelling)
{
    // Numbers compare as doubles do, so the two zeros are equal and NaN is not even equal to
    // itself.
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    // Canonically equivalent strings and keys are equal.
    EXPECT_EQ(JSONValue(s("caf\xc3\xa9")), JSONValue(s("cafe\xcc\x81")));
    // One key holds the accented letter as a single code point, the other as e followed by a
    // combining accent.
    EXPECT_EQ(JSONValue::object({ { s("caf\xc3\xa9"), 1 } }), JSONValue::object({ { s("cafe\xcc\x81"), 1 } }));
    EXPECT_NE(JSONValue("a"), JSONValue("b"));
    EXPECT_EQ(parsed(R"({"b":[1,{"c":null}],"a":"x"})"), parsed(R"({"a":"x","b":[1,{"c":null}]})"));
    EXPECT_NE(parsed("[1,2]"), parsed("[2,1]"));
    EXPECT_NE(parsed(R"({"a":1})"), parsed(R"({"a":1,"b":1})"));
    EXPECT_NE(JSONValue(), JSONValue(false));
    // 1 and 1.0 are the same number, so the first two are equal. The third has 1 where the first
    // has true.
    const std::vector<JSONArray> rows1 { { 1, "a" }, { true } };
    const std::vector<JSONArray> rows2 { { 1.0, "a" }, { true } };
    const std::vector<JSONArray> rows3 { { 1, "a" }, { 1 } };
    EXPECT_TRUE(rows1 == rows2);
    EXPECT_FALSE(rows1 == rows3);
}

TEST(JSONValue, KeysAreOrderedByCodePoint)
{
    // UTF-16 order would put U+FF21 after U+1F600.
    const JSONValue v = JSONValue::object({ { s("\xef\xbc\xa1"), 1 }, { s("\xf0\x9f\x98\x80"), 2 }, { "b", 3 }, { "B", 4 }, { "a", 5 } });
    // In UTF-16, U+1F600 starts with the surrogate D83D, which is less than FF21; by code point it
    // is the larger of the two and comes last.
    EXPECT_EQ(v.toObject().keys(), QStringList({ "B", "a", "b", s("\xef\xbc\xa1"), s("\xf0\x9f\x98\x80") }));
}

TEST(JSONValue, SearchWalksInKeyOrderAndStopsAtTheLimit)
{
    // The text has id last, but the walk takes keys in order, so it is found first. uid is a hit
    // because it contains the term. Hits are numbered from 0 as they are found.
    const JSONValue v = parsed(R"({"list":[{"uid":"x"}],"id":7})");
    const auto hits = v.search("id", 300);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0], (JSONValue::Hit { 0, "$.id", "7" }));
    EXPECT_EQ(hits[1], (JSONValue::Hit { 1, "$.list[0].uid", "x" }));

    const JSONValue many = parsed(R"({"a":"match","b":["match","match"],"match":{"c":"match"}})");
    // The term is in capitals and still matches, and a limit of 1 ends the walk at $.a.
    const auto one = many.search("MATCH", 1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].id, 0);
    EXPECT_EQ(one[0].path, "$.a");

    // A container whose key matches is a hit itself, shown by its preview {1}, and the walk then
    // goes on into its members.
    const auto all = many.search("match", 300);
    QStringList paths;
    for (const auto& h : all)
        paths << h.path + "=" + h.value;
    EXPECT_EQ(paths, QStringList({ "$.a=match", "$.b[0]=match", "$.b[1]=match", "$.match={1}", "$.match.c=match" }));

    // Numbers, booleans and null are found by their preview text.
    const auto scalars = parsed(R"([12.5, true, null])").search("u", 10);
    ASSERT_EQ(scalars.size(), 2);
    EXPECT_EQ(scalars[0].value, "true");
    EXPECT_EQ(scalars[1].value, "null");
    // An empty term finds nothing instead of everything, and a limit of 0 allows no hits.
    EXPECT_TRUE(many.search("", 10).isEmpty());
    EXPECT_TRUE(many.search("match", 0).isEmpty());
}

TEST(JSONValue, UpdatingTable)
{
    const JSONValue empty = JSONValue::object();
    const JSONValue pair = JSONValue::array({ 10, 20 });
    // A missing value means removal. Objects missing on the way are created, even for a removal,
    // which leaves {"a":{}}. An index equal to the array's size appends, so 2 on [10,20] adds 30,
    // but only as the last step: 2 followed by a changes nothing. Indexes such as 5, -1, x or one
    // too long for an integer leave the array alone, while +1 counts as 1. A scalar in the way
    // gives place to an object when there is a value to set. An empty path replaces the whole
    // tree.
    const struct {
        JSONValue start;
        QStringList path;
        std::optional<JSONValue> value;
        const char* expected;
    } cases[] = {
        { empty, { "a", "b" }, JSONValue(1), R"({"a":{"b":1}})" },
        { empty, { "a", "b" }, std::nullopt, R"({"a":{}})" },
        { pair, { "2" }, JSONValue(30), "[10,20,30]" },
        { pair, { "5" }, JSONValue(30), "[10,20]" },
        { pair, { "-1" }, JSONValue(30), "[10,20]" },
        { pair, { "x" }, JSONValue(30), "[10,20]" },
        { pair, { "0" }, std::nullopt, "[20]" },
        { pair, { "+1" }, JSONValue(2), "[10,2]" },
        { pair, { "99999999999999999999" }, JSONValue(2), "[10,20]" },
        { pair, { "" }, JSONValue(2), "[10,20]" },
        { pair, { "0", "a" }, JSONValue(2), R"([{"a":2},20])" },
        { pair, { "2", "a" }, JSONValue(2), "[10,20]" },
        { JSONValue(5), { "x" }, JSONValue(true), R"({"x":true})" },
        { JSONValue(5), { "x" }, std::nullopt, "5" },
        { JSONValue(5), { "0" }, JSONValue(1), R"({"0":1})" },
        { parsed(R"({"a":{"b":1,"c":2}})"), { "a", "b" }, std::nullopt, R"({"a":{"c":2}})" },
        { parsed(R"({"a":[1,{"b":[0]}]})"), { "a", "1", "b", "0" }, JSONValue("z"), R"({"a":[1,{"b":["z"]}]})" },
        { pair, {}, JSONValue("new"), "\"new\"" },
        { pair, {}, std::nullopt, "null" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.start.updating(c.path, c.value).minified(), s(c.expected)) << c.path.join('.').toStdString();

    // The receiver is never changed, even where it shares storage.
    const JSONValue shared = parsed(R"({"a":{"b":1}})");
    const JSONValue copy = shared;
    const JSONValue changed = copy.updating({ "a", "b" }, JSONValue(2));
    EXPECT_EQ(shared.minified(), R"({"a":{"b":1}})");
    EXPECT_EQ(copy.minified(), R"({"a":{"b":1}})");
    EXPECT_EQ(changed.minified(), R"({"a":{"b":2}})");

    // A hostile path cannot build a tree too deep to walk.
    QStringList deep;
    for (int i = 0; i < 100000; ++i)
        deep << "a";
    // The update is refused as a whole and the tree comes back unchanged; it is not built down to
    // some depth and then cut.
    EXPECT_EQ(empty.updating(deep, JSONValue(1)), empty);
}

TEST(JSONValue, CompactCutsAtTwoHundredCharacters)
{
    // Each item adds 11 characters: eight letters, two quotes and a comma. The loop stops at 23
    // items, when expected holds 254 characters, and the finished text is 254 long as well. That
    // is over the 200 of compact but under the 300 of compactText, which therefore gives it uncut.
    JSONArray items;
    QString expected = "[";
    while (expected.size() < 249) {
        items.push_back(JSONValue("abcdefgh"));
        expected += "\"abcdefgh\",";
    }
    JSONValue longArray(items);
    const QString full = longArray.minified();
    ASSERT_GT(full.size(), 200);
    EXPECT_EQ(longArray.compact(), full.left(200) + u'\u2026');
    EXPECT_EQ(longArray.compact().size(), 201);
    EXPECT_EQ(longArray.compactText(), full.size() > 300 ? full.left(300) + u'\u2026' : full);

    EXPECT_EQ(JSONValue("a/b").compact(), "\"a/b\"");
    EXPECT_EQ(JSONValue(2.5).compact(), "2.5");

    // Inside a container, compact and compactText write the slash as \/, while minified leaves it
    // as it is.
    const JSONValue slash = JSONValue::object({ { "u", "a/b" } });
    EXPECT_EQ(slash.compact(), R"({"u":"a\/b"})");
    EXPECT_EQ(slash.compactText(), R"({"u":"a\/b"})");
    EXPECT_EQ(slash.minified(), R"({"u":"a/b"})");

    // Characters are counted as the user sees them: a flag is one.
    QString flags;
    for (int i = 0; i < 250; ++i)
        flags += s("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
    // A flag is two code points and four UTF-16 units. The bracket and the quote take two of the
    // 200 characters, so 198 flags are left, or 198 * 4 units.
    const QString cut = JSONValue::array({ flags }).compact();
    EXPECT_EQ(cut, "[\"" + flags.left(198 * 4) + u'\u2026');

    // A huge tree is cut without writing all of it, and the cut is the same.
    JSONArray big(200000, JSONValue(s("\xc3\xa9t\xc3\xa9")));
    const JSONValue huge(big);
    EXPECT_EQ(huge.compact(), huge.minified().left(200) + u'\u2026');
}

TEST(JSONValue, OutputsFallBackToPreviewWhenUnwritable)
{
    // Infinity cannot be written as JSON. The [1] is the preview of an array with one element, not
    // the number 1, and toCompactJson puts null in its place instead.
    const JSONValue inf = JSONValue::array({ std::numeric_limits<double>::infinity() });
    EXPECT_EQ(inf.compact(), "[1]");
    EXPECT_EQ(inf.compactText(), "[1]");
    EXPECT_EQ(inf.minified(), "[1]");
    EXPECT_EQ(inf.toCompactJson(), "[null]");

    // A lone surrogate cannot be UTF-8: compactText refuses, the others repair.
    const JSONValue lone = JSONValue::array({ QString(QChar(0xD800)) });
    EXPECT_EQ(lone.compactText(), "[1]");
    // The repair replaces the surrogate with U+FFFD, which is ef bf bd in UTF-8.
    EXPECT_EQ(lone.compact(), s("[\"\xef\xbf\xbd\"]"));
    EXPECT_EQ(lone.minified(), s("[\"\xef\xbf\xbd\"]"));

    EXPECT_EQ(JSONValue(true).minified(), "true");
    EXPECT_EQ(JSONValue("q\"").minified(), "\"q\\\"\"");
    EXPECT_EQ(JSONValue(std::nan("")).minified(), JSONValue(std::nan("")).preview());
}

TEST(JSONValue, WriterTable)
{
    // Keys are written in sorted order whatever their order in the text. The control character and
    // the tab are decoded on reading and escaped again on writing; passing true also escapes the
    // slash.
    const JSONValue v = parsed(R"({"b":[1,2.5,{"x":null}],"a":"\u0001\t/","e":[],"o":{}})");
    EXPECT_EQ(v.toCompactJson(), R"({"a":"\u0001\t/","b":[1,2.5,{"x":null}],"e":[],"o":{}})");
    EXPECT_EQ(v.toCompactJson(true), R"({"a":"\u0001\t\/","b":[1,2.5,{"x":null}],"e":[],"o":{}})");
    // Two spaces per level and a space on both sides of the colon, while empty containers stay on
    // one line.
    EXPECT_EQ(v.toPrettyJson(),
        "{\n"
        "  \"a\" : \"\\u0001\\t/\",\n"
        "  \"b\" : [\n"
        "    1,\n"
        "    2.5,\n"
        "    {\n"
        "      \"x\" : null\n"
        "    }\n"
        "  ],\n"
        "  \"e\" : [],\n"
        "  \"o\" : {}\n"
        "}");
    mirelto::JSONWriteOptions colon;
    colon.pretty = true;
    // This drops only the space before the colon; the one after it stays.
    colon.spacedColon = false;
    EXPECT_EQ(JSONValue::object({ { "k", 1 } }).write(colon).bytes, "{\n  \"k\": 1\n}");
    // With scalars refused, the outermost value must be a container, and an empty one will do.
    mirelto::JSONWriteOptions noScalars;
    noScalars.allowScalars = false;
    EXPECT_FALSE(JSONValue(1).write(noScalars).ok);
    EXPECT_TRUE(JSONValue::array().write(noScalars).ok);

    // Every character but the ones JSON must escape is written as it is.
    const QString text = s("\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\x7f\b\f\r\n\"\\");
    // U+2028 and DEL are not among the characters JSON must escape, so they go out as raw bytes.
    EXPECT_EQ(JSONValue::array({ text }).toCompactJson(), QByteArray("[\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\x7f\\b\\f\\r\\n\\\"\\\\\"]"));
    // Written text parses back to an equal tree.
    EXPECT_EQ(*JSONValue::parseUtf8(v.toPrettyJson()).value, v);
}

TEST(JSONValue, LargeIntegersKeepTheirDigits)
{
    const JSONValue v = parsed(R"({"big":9007199254740993,"neg":-12345678901234567890123,"small":42,"f":1.10,"e":1E2,"z":-0})");
    EXPECT_EQ(v.value(u"big").toDouble(), 9007199254740992.0);
    EXPECT_EQ(v.value(u"big").numberText(), "9007199254740993");
    EXPECT_FALSE(v.value(u"small").numberDigits());
    EXPECT_EQ(v.minified(), R"({"big":9007199254740993,"e":100,"f":1.1,"neg":-12345678901234567890123,"small":42,"z":0})");
    // Equality goes by the double, so the extra digits do not count here.
    EXPECT_EQ(v.value(u"big"), JSONValue(9007199254740992.0));
    // An integer too large for a double still round-trips as written.
    const QByteArray huge = "[" + QByteArray(400, '9') + "]";
    // 400 nines are far beyond the largest double, about 1.8e308, yet they are accepted because
    // the digits are kept. 1e400, spelt with an exponent, is refused.
    const auto r = JSONValue::parseUtf8(huge);
    ASSERT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(r.value->toCompactJson(), huge);
    // So does such an integer on its own, where scalars are read; what follows
    // it is still refused.
    JSONParseOptions scalars;
    scalars.allowScalars = true;
    // Runs the same checks through both readers, the tape first and then on demand.
    for (const bool tape : {true, false}) {
        scalars.tape = tape;
        for (const QByteArray& alone : {QByteArray(400, '9'), "-" + QByteArray(400, '9'), " " + QByteArray(400, '9') + "\n"}) {
            const auto one = JSONValue::parseUtf8(alone, scalars);
            ASSERT_TRUE(one) << one.error.toStdString();
            EXPECT_EQ(one.value->toCompactJson(), alone.trimmed());
        }
        for (const QByteArray& followed : {QByteArray(400, '9') + " 1", QByteArray(400, '9') + "]"})
            EXPECT_FALSE(JSONValue::parseUtf8(followed, scalars)) << followed.right(4).constData();
    }
}

TEST(JSONValue, LongNumbersReadExactlyOnEveryRoad)
{
    // Read on the tape, on demand, and on demand for the whole document when
    // an integer past 64 bits is in it.
    const struct {
        // The third case, about -8.08e-309, is smaller than the least normal double, about
        // 2.2e-308, so fewer bits are left for it and rounding must allow for that.
        const char* text;
        double value;
    } cases[] = {
        {"0.40070071669260704138", 0.40070071669260704},
        {"-0.2940507700661810006820450060", -0.29405077006618102},
        {"-0.0080800000208652006201e-306", -8.0800000208651986e-309},
        {"0.3000000000976931348623157e308", 3.0000000009769312e307},
        {"12345678901234567890.5", 12345678901234567890.5},
        // Exponents of twenty digits and more: below the least double.
        {"1e-99999999999999999999", 0.0},
        {"89e-007007166978903450940589", 0.0},
        {"-1.5E-00000000000000000000000400", -0.0},
    };
    for (const auto& c : cases) {
        for (const bool tape : {true, false}) {
            JSONParseOptions options;
            options.tape = tape;
            // The second text sets the number beside a 24-digit integer, which does not fit in 64
            // bits and so leads to the third way of reading.
            for (const QByteArray& text : {"[" + QByteArray(c.text) + "]",
                                           R"({"id":123456789012345678901234,"x":)" + QByteArray(c.text) + "}"}) {
                const auto r = JSONValue::parseUtf8(text, options);
                ASSERT_TRUE(r) << text.constData();
                const JSONValue& v = r.value->isArray() ? r.value->toArray().front() : r.value->value(u"x");
                // There is no tolerance, so a result one step away from the expected double fails.
                // The two zeros compare equal, so either will do for the tiny values.
                EXPECT_EQ(v.toDouble(), c.value) << text.constData() << " tape " << tape;
            }
        }
    }
}

TEST(JSONValue, HostileDocumentsNeitherCrashNorHang)
{
    // Deep nesting of both kinds, one level below and above the limit.
    QByteArray objects;
    for (int i = 0; i < 511; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(511, '}');
    const auto deep = JSONValue::parseUtf8(objects);
    ASSERT_TRUE(deep);
    // The writer has to cope with the same depth, and its text must be accepted again.
    EXPECT_EQ(*JSONValue::parseUtf8(deep.value->toCompactJson()).value, *deep.value);
    EXPECT_FALSE(JSONValue::parseUtf8(QByteArray(100000, '[')));
    EXPECT_FALSE(JSONValue::parseUtf8("[" + QByteArray(100000, '{')));

    // A tree far deeper than any parse allows is still freed without recursion.
    {
        // Each round wraps the tree in one more array or object. It is destroyed at the closing
        // brace of this block, where a destructor calling itself for each level could use up the
        // stack.
        JSONValue chain = JSONValue::array();
        for (int i = 0; i < 200000; ++i)
            chain = i % 2 ? JSONValue::array({ chain }) : JSONValue::object({ { "k", chain } });
    }

    // A wide array.
    QByteArray wide = "[";
    for (int i = 0; i < 200000; ++i)
        wide += "0,";
    wide += "0]";
    const auto w = JSONValue::parseUtf8(wide);
    ASSERT_TRUE(w);
    // The loop writes 200000 zeros, and the last one is added with the bracket.
    EXPECT_EQ(w.value->size(), 200001);
    EXPECT_EQ(w.value->compact().size(), 201);
}

namespace {

// Texts both JSON readers must read alike, top-level scalars allowed or not.
std::vector<QByteArray> readerAgreementTexts()
{
    // 511 levels here, and 512 where the list wraps it in one more pair, so the readers are
    // compared right at the limit.
    QByteArray nested;
    for (int i = 0; i < 511; ++i)
        nested += "[";
    nested += QByteArray(511, ']');
    // Good and broken texts are mixed, since the readers must also agree on what they refuse, such
    // as 1e400, an invalid byte or a stray x after the object.
    const QByteArray texts[] = {
        R"({"t":"log","msg":"a","ts":1700000000000,"level":"info"})",
        R"({"b":1,"a":2,"b":3,"c":{"z":[],"y":{}}})",
        R"([9007199254740993,-1234567890123456,12345678901234567890,1234567890123456789012,-0,0.5,1E2,-1.5e-3])",
        R"([1e400])",
        R"(["\u00e9\ud83d\ude00\n\"","\ud800",""])",
        R"({"":1,"é":2,"\uffff":3,"😀":4})",
        "[\"\xff\"]",
        R"([true,false,null,[],{}])",
        R"({"a":1} x)",
        R"({"a":1,})",
        nested,
        "[" + nested + "]",
        "  {\"t\":\"x\"}  \n",
        "42",
        "\"text\"",
    };
    // Texts over a megabyte, whose large arrays are built on several threads.
    QByteArray records;
    // Each record repeats the key b, so the last value must win here too, and has an integer above
    // 2^53 whose digits must be kept. Commas go between the records without brackets, so the list
    // can be put into different texts.
    for (int i = 0; records.size() < 1'200'000; ++i)
        records += (i ? "," : "") + QByteArray(R"({"b":1,"a":"\u00e9\ud83d\ude00 )") + QByteArray::number(i) +
                   R"(","b":)" + QByteArray::number(i) + R"(,"n":[12345678901234567,-0.5,null,{"k":true}]})";
    // The faults and the 22-digit integer stand after all the records, so a reader meets them only
    // when the large array is nearly done. The last text lacks its closing bracket.
    const QByteArray large[] = {
        "[" + records + "]",
        R"({"data":{"users":[)" + records + R"(],"tail":[1,2]}})",
        "[" + records + ",1e400]",
        "[" + records + ",1234567890123456789012]",
        "[" + records + ",{\"a\":1,}]",
        "[" + records,
    };
    std::vector<QByteArray> all(std::begin(texts), std::end(texts));
    all.insert(all.end(), std::begin(large), std::end(large));
    return all;
}

// Reads each text with both readers and compares whether it was accepted, the error and, for
// accepted texts, the tree and its written form.
void expectReadersAgree(bool scalars)
{
    for (const QByteArray& text : readerAgreementTexts()) {
        SCOPED_TRACE(text.left(60).toStdString());
        JSONParseOptions tape;
        tape.allowScalars = scalars;
        // Copied after allowScalars is set, so the two sets of options differ in nothing but the
        // reader.
        JSONParseOptions onDemand = tape;
        onDemand.tape = false;
        const auto fast = JSONValue::parseUtf8(text, tape);
        const auto slow = JSONValue::parseUtf8(text, onDemand);
        ASSERT_EQ(fast.value.has_value(), slow.value.has_value());
        EXPECT_EQ(fast.error, slow.error);
        if (fast) {
            EXPECT_EQ(*fast.value, *slow.value);
            // Equal trees are not enough, as large integers compare by their doubles; the written
            // text also shows whether both readers kept the digits.
            EXPECT_EQ(fast.value->toCompactJson(), slow.value->toCompactJson());
        }
    }
}

} // namespace

// One test per option, as the megabyte texts take long under the sanitizers.
TEST(JSONValue, TapeAndOnDemandReadersAgree)
{
    // Here 42 and "text" must be refused by both readers with the same error.
    expectReadersAgree(false);
}

TEST(JSONValue, TapeAndOnDemandReadersAgreeAllowingScalars)
{
    // Now the same two texts are good input and must give equal values.
    expectReadersAgree(true);
}
