/*
 * Checks that JSON text is parsed into a value which keeps what a plain map would lose: member
 * order, the spelling of numbers and the difference between whole and fractional ones. The tests
 * pass text through a small reader that yields an empty optional on failure, then compare the
 * result with values built by hand, with a second reading or with a Python peer's answer. For the
 * peer, the parsed tree is first rewritten as tagged arrays, so both readings can be compared as
 * plain JSON values. The same corpus ties the model generator's direct reading of text to the
 * types inferred from parsed values.
 */
#include "utilities/UtilityPeers.h"

#include "utilities/models/ModelTypes.h"
#include "utilities/models/OrderedJSON.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using Kind = OrderedJSON::Kind;

// The length comes from strlen, so a text ends at its first NUL byte. Malformed input comes back
// as an empty optional, which a caller has to test before it dereferences the result.
std::optional<OrderedJSON> read(const char* text)
{
    return OrderedJSON::parse(QByteArrayView(text, qsizetype(strlen(text))));
}

QStringList keys(const OrderedJSON& v)
{
    QStringList out;
    for (const auto& [k, _] : v.members())
        out << k;
    return out;
}

// The depth counts only the brackets added here, so an inner container makes one level more:
// nested(2, "[]") gives [[[]]].
QByteArray nested(int depth, const char* inner)
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The value in the tagged form peer.py writes: ["o", [[k, v]…]], ["a", […]],
// ["s", text], ["i", text], ["d", text], ["b", flag], ["n"].
JSONValue tagged(const OrderedJSON& v)
{
    // Numbers travel as their text, so 1.0 and 1.00 stay distinct, and members as an array of
    // pairs, so their order counts in the comparison: {"b": 1} becomes ["o", [["b", ["i", "1"]]]].
    switch (v.kind()) {
    case Kind::Null:
        return JSONValue::array({"n"});
    case Kind::Bool:
        return JSONValue::array({"b", v.boolValue()});
    case Kind::Int:
        return JSONValue::array({"i", v.text()});
    case Kind::Double:
        return JSONValue::array({"d", v.text()});
    case Kind::String:
        return JSONValue::array({"s", v.text()});
    case Kind::Array: {
        JSONArray items;
        for (const auto& item : v.items())
            items.push_back(tagged(item));
        return JSONValue::array({"a", JSONValue(items)});
    }
    case Kind::Object:
        break;
    }
    JSONArray members;
    for (const auto& [k, item] : v.members())
        members.push_back(JSONValue::array({k, tagged(item)}));
    return JSONValue::array({"o", JSONValue(members)});
}

} // namespace

TEST(OrderedJSON, KeepsMemberOrderAndTheLastValueOfARepeatedKey)
{
    EXPECT_EQ(keys(*read(R"({"b": 1, "a": 2})")), (QStringList{"b", "a"}));
    const auto repeated = read(R"({"a": 1, "b": 2, "a": "again"})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(keys(*repeated), (QStringList{"a", "b"}));
    // A repeated key keeps the place of its first appearance and takes the last value, so "a"
    // still stands ahead of "b".
    EXPECT_EQ(repeated->members()[0].second, OrderedJSON::string("again"));
    // Past the size where members are found through a hash.
    QByteArray wide = "{";
    for (int i = 0; i < 40; ++i)
        wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    // Two repeats follow the 40 distinct keys, so the size stays at 40 and the values at indexes 3
    // and 0 are replaced. They also end the object without the trailing comma the loop leaves
    // behind.
    wide += "\"k3\":\"last\",\"k0\":null}";
    const auto w = OrderedJSON::parse(QByteArrayView(wide));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->members().size(), 40u);
    EXPECT_EQ(w->members()[3].second, OrderedJSON::string("last"));
    EXPECT_EQ(w->members()[0].second, OrderedJSON::null());
    // Equality takes member order into account, but not the white space between tokens.
    EXPECT_NE(*read(R"({"a":1,"b":2})"), *read(R"({"b":2,"a":1})"));
    EXPECT_EQ(*read(R"({"a":1,"b":2})"), *read(" {\"a\" : 1 ,\n\"b\":2}\r\n"));
}

TEST(OrderedJSON, DocumentsThatReadAndThatDoNot)
{
    // The reader accepts more than the JSON standard does: a byte order mark, raw control
    // characters in strings, an unknown escape such as \q, a plus sign, leading zeros and a dot
    // without digits on one side.
    const char* const valid[] = {" [1, 2]\n ", "\xEF\xBB\xBF{}", "\"a\"", "0", "true", "[[]]", R"({"":{"":[]}})",
                                 "[\"raw\ttab\nline\"]", "[\"\\q\"]", "[+1, 01, -0, .5, 1., 1E5, -3e2, 1e+5]"};
    for (const char* text : valid)
        EXPECT_TRUE(read(text)) << text;
    const char* const invalid[] = {"",        "  \n",      "[1] x",    "[1][2]",   "[1,]",     R"({"a":1,})",
                                   "{a:1}",   "{'a':1}",   "nul",      "tru",      "NaN",      "Infinity",
                                   "[1.2.3]", "[1e]",      "[--1]",    "[+]",      "[-]",      "[.]",
                                   "[\"\\uZZZZ\"]", "[\"\\u+041\"]", "[\"abc", "[\"\\", "[1 2]", "{\"a\" 1}",
                                   "{\"a\":}", "[", "\xEF\xBB"};
    for (const char* text : invalid)
        EXPECT_FALSE(read(text)) << text;
    // A keyword needs nothing after it; the byte after it then fails the document.
    EXPECT_FALSE(read("truex"));
    EXPECT_TRUE(read("[true,false,null]"));
}

TEST(OrderedJSON, NumbersKeepTheirTextAndKind)
{
    const auto v = read("[1, 2.0, -3e2, +1, 01, -0, .5, 1., 1E5, 12345678901234567890]");
    ASSERT_TRUE(v);
    // A dot or an exponent makes a number floating whatever its value, so -3e2 is floating
    // although it is whole. The last integer exceeds the signed 64-bit range and survives because
    // the text is kept.
    const std::vector<OrderedJSON> expected = {
        OrderedJSON::integer("1"),  OrderedJSON::floating("2.0"), OrderedJSON::floating("-3e2"),
        OrderedJSON::integer("+1"), OrderedJSON::integer("01"),   OrderedJSON::integer("-0"),
        OrderedJSON::floating(".5"), OrderedJSON::floating("1."),  OrderedJSON::floating("1E5"),
        OrderedJSON::integer("12345678901234567890")};
    EXPECT_EQ(v->items(), expected);
    // Numbers are equal only when they are spelled alike, not when they have the same value.
    EXPECT_NE(OrderedJSON::floating("1.0"), OrderedJSON::floating("1.00"));
    EXPECT_NE(OrderedJSON::integer("1"), OrderedJSON::integer("01"));
}

TEST(OrderedJSON, EscapesAndSurrogates)
{
    const struct {
        const char* text;
        QString value;
    } rows[] = {
        {R"(["\u00e9"])", QStringLiteral("é")},
        {R"(["\ud83d\ude00"])", QStringLiteral("😀")},
        {R"(["\ud83d"])", QStringLiteral("?")},
        {R"(["\ude00x"])", QStringLiteral("?x")},
        {R"(["\ud83d\u0041"])", QStringLiteral("?A")},
        {R"(["\ud83d\ud83d\ude00"])", QStringLiteral("?😀")},
        {R"(["\q\/\\\"\b\f\n\r\t"])", QStringLiteral("q/\\\"\b\f\n\r\t")},
        {"[\"\xff\xfe ok\"]", QStringLiteral("\uFFFD\uFFFD ok")},
        {"[\"\x01\x1f\"]", QStringLiteral("\x01\x1f")},
    };
    for (const auto& row : rows) {
        const auto v = read(row.text);
        ASSERT_TRUE(v) << row.text;
        EXPECT_EQ(v->items().at(0).text(), row.value) << row.text;
    }
}

TEST(OrderedJSON, NestingStopsAt512Levels)
{
    // The innermost value counts as a level too: 511 brackets around 1 reach 512 and are read,
    // while 512 brackets would put the 1 on level 513. An empty container on level 512 holds
    // nothing deeper, so it is read as well.
    EXPECT_TRUE(OrderedJSON::parse(QByteArrayView(nested(511, "1"))));
    EXPECT_FALSE(OrderedJSON::parse(QByteArrayView(nested(512, "1"))));
    EXPECT_TRUE(OrderedJSON::parse(QByteArrayView(nested(511, "[]"))));
    EXPECT_TRUE(OrderedJSON::parse(QByteArrayView(nested(511, "{}"))));
    EXPECT_FALSE(OrderedJSON::parse(QByteArrayView(nested(512, "[]"))));
    // A depth far beyond the limit has to come back as an ordinary failure, not exhaust the stack.
    EXPECT_FALSE(OrderedJSON::parse(QByteArrayView(nested(100000, "1"))));
    QByteArray objects;
    for (int i = 0; i < 511; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(511, '}');
    EXPECT_TRUE(OrderedJSON::parse(QByteArrayView(objects)));
}

TEST(OrderedJSON, AgreesWithPythonsJsonOnAGeneratedCorpus)
{
    // peer.py writes the documents (nested objects, arrays of objects with
    // missing keys, Unicode keys and escapes, repeated keys) and its reading.
    const JSONArray corpus = test::pythonAnswers("ordered_corpus", JSONArray{JSONValue(300)});
    // One request goes to the peer, so one answer is expected: an array of 300 pairs, each with
    // the document text first and its tagged reading second.
    ASSERT_EQ(corpus.size(), 1u);
    const JSONArray documents = corpus[0].toArray();
    ASSERT_EQ(documents.size(), 300u);
    for (const JSONValue& d : documents) {
        const QByteArray text = d.at(0).toString().toUtf8();
        // Puts the first 300 bytes of the document into the message of a failure in this pass of
        // the loop.
        SCOPED_TRACE(text.left(300).toStdString());
        const auto v = OrderedJSON::parse(QByteArrayView(text));
        ASSERT_TRUE(v);
        EXPECT_EQ(tagged(*v), d.at(1));
        // The generator reads types straight from the text; they must be the
        // types of the values read here.
        EXPECT_EQ(ModelType::read(QByteArrayView(text)), ModelType::infer(*v));
    }
}
