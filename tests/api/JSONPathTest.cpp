// Paths into JSON documents and the comparison of found values with typed
// expectations.

#include "api/JSONPath.h"

#include "support/JSONText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using test::json;

// Splitting is purely textual and does not fail: odd input still gives some list. Because
// "items[0]" and "items.0" give the same segments, whether "0" is a key or a position is decided
// later, when the path is resolved.
TEST(JSONPath, SplitsPathsIntoSegments)
{
    struct Case {
        const char* path;
        QStringList segments;
    };
    // Blanks around the path and one leading "$" are dropped, so "$$a" leaves "$a". Empty pieces
    // between dots vanish, but empty brackets give an empty segment, which can name the key "".
    // Quotes are taken off only as a matching pair, so ["a'] keeps both. The first "]" closes a
    // bracket, which is why "a[[b]]" splits into "a", "[b" and "]", and a bracket left open at the
    // end of the text still counts if it holds anything.
    const std::vector<Case> cases = {
        {"", {}},
        {"$", {}},
        {" \t$ ", {}},
        {".", {}},
        {"$.items[0].name", {"items", "0", "name"}},
        {"items[0].name", {"items", "0", "name"}},
        {"items.0.name", {"items", "0", "name"}},
        {"$[\"items\"][0]['name']", {"items", "0", "name"}},
        {"$$a", {"$a"}},
        {"a..b", {"a", "b"}},
        {"..a.", {"a"}},
        {"a[b", {"a", "b"}},
        {"a]b", {"a]b"}},
        {"a[]", {"a", ""}},
        {"a[\"\"]", {"a", ""}},
        {"a['']", {"a", ""}},
        {"['a.b'].c", {"a.b", "c"}},
        {"[\"a']", {"\"a'"}},
        {"[\"abc]", {"\"abc"}},
        {"[\"]", {"\""}},
        {"[ 0 ]", {" 0 "}},
        {"my key.x", {"my key", "x"}},
        {"a\n.b", {"a\n", "b"}},
        {"*", {"*"}},
        {"a[[b]]", {"a", "[b", "]"}},
        {"[", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONPath::segments(QString::fromUtf8(c.path)), c.segments) << c.path;
}

// Each segment is read according to the value it meets: as a key in an object and as a position in
// an array. The document therefore has keys such as "1", "" and "*", which look like positions,
// blanks or wildcards but are ordinary names.
TEST(JSONPath, ResolvesKeysAndStrictPositions)
{
    const JSONValue d = json(R"({"items":[{"name":"first"},{"name":"second"}],"":"blank","1":"one key",
                                 "n":{"1":"object one"},"s":"text","*":"star"})");
    struct Case {
        const char* path;
        std::optional<JSONValue> found;
    };
    // Positions are strict: "+1" is taken, but "-1", " 0 ", an empty segment and a number too
    // large for an integer find nothing, as does a position past the end. Strings have no members,
    // so "s.length" finds nothing, and keys must match in case.
    const std::vector<Case> cases = {
        {"$.items[0].name", JSONValue("first")},
        {"items.1.name", JSONValue("second")},
        {"items[+1].name", JSONValue("second")},
        {"items[-1].name", std::nullopt},
        {"items[ 0 ].name", std::nullopt},
        {"items[2]", std::nullopt},
        {"items[99999999999999999999]", std::nullopt},
        {"items[]", std::nullopt},
        {"items.first", std::nullopt},
        {"[]", JSONValue("blank")},
        {"n[1]", JSONValue("object one")},
        {"1", JSONValue("one key")},
        {"s.length", std::nullopt},
        {"*", JSONValue("star")},
        {"Items", std::nullopt},
    };
    for (const Case& c : cases) {
        const JSONValue* got = JSONPath::resolve(d, JSONPath::segments(c.path));
        if (c.found) {
            // A missing value must end the test here, since the next line follows the pointer.
            ASSERT_NE(got, nullptr) << c.path;
            EXPECT_EQ(*got, *c.found) << c.path;
        } else {
            EXPECT_EQ(got, nullptr) << c.path;
        }
    }
    EXPECT_EQ(*JSONPath::resolve(d, JSONPath::segments("$")), d);
    // No segments at all means the document itself, whereas a single empty segment asks for the
    // key "", which this object lacks.
    EXPECT_EQ(JSONPath::resolve(json("{}"), {""}), nullptr);
}

// A typed expectation is read as JSON if it is valid JSON and otherwise taken as a string exactly
// as typed. So " 42 " becomes the number 42, but "  abc " keeps its blanks, and "01" is a string
// because JSON allows no leading zero. Quotes force a string where a number would be read.
TEST(JSONPath, ReadsExpectedTexts)
{
    struct Case {
        const char* text;
        JSONValue value;
    };
    const std::vector<Case> cases = {
        {"42", JSONValue(42)},
        {" 42 ", JSONValue(42)},
        {"\"42\"", JSONValue("42")},
        {"true", JSONValue(true)},
        {"null", JSONValue(nullptr)},
        {"[1,2]", JSONValue::array({1, 2})},
        {"abc", JSONValue("abc")},
        {"  abc ", JSONValue("  abc ")},
        {"01", JSONValue("01")},
        {"", JSONValue("")},
        {" \t", JSONValue(" \t")},
        {"{\"a\":", JSONValue("{\"a\":")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONPath::expected(QString::fromUtf8(c.text)), c.value) << c.text;
}

// The comparison is more lenient than equality of JSON values, because the text comes from a
// person who may or may not have typed quotes. The actual value stands first in each row.
TEST(JSONPath, ComparesValuesWithTexts)
{
    struct Case {
        const char* actual;
        const char* text;
        bool equal;
    };
    // Quotes may be left out or added, so the number 1 equals "1" and the string "1" equals 1.
    // Numbers compare with a small tolerance: 0.30000000000000004 equals 0.3, but a difference of
    // 0.00000001 is too much. Blanks around a typed string are ignored, case is not. Arrays must
    // agree in order, and objects may have no extra members.
    const std::vector<Case> cases = {
        {"1", "1", true},
        {"1", "1.0", true},
        {"1", "1e0", true},
        {"1", "\"1\"", true},
        {"1", "01", false},
        {"1", "1a", false},
        {"0.30000000000000004", "0.3", true},
        {"0.3", "0.30000001", false},
        {"1e300", "1e300", true},
        {"\"1\"", "1", true},
        {"\"abc\"", "  abc ", true},
        {"\"abc\"", "ABC", false},
        {"\"\"", "", true},
        {"true", "\"true\"", true},
        {"true", "true", true},
        {"true", "TRUE", false},
        {"false", "\"false\"", true},
        {"false", "0", false},
        {"null", "null", true},
        {"null", "", false},
        {"[1,2]", "[1, 2]", true},
        {"[1,2]", "[2,1]", false},
        {"{\"a\":1}", "{\"a\":1.0}", true},
        {"{\"a\":1}", "{\"a\":1,\"b\":2}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONPath::equal(json(c.actual), QString::fromUtf8(c.text)), c.equal) << c.actual << " = " << c.text;
    // In doubles this sum is 0.30000000000000004, the usual reason for a tolerance.
    EXPECT_TRUE(JSONPath::equal(JSONValue(0.1 + 0.2), "0.3"));
}

// The search goes down through arrays and objects. Inside strings it looks for a part of the text
// and ignores case, while keys must match with their exact case, so "Token" does not find "token".
// Numbers, booleans, null and whole elements are compared as values, so 42 contains "42.0" and
// [[1,2]] contains "[1,2]". An empty text is not found in a string or an empty array.
TEST(JSONPath, ContainsSearchesStringsElementsAndKeys)
{
    struct Case {
        const char* actual;
        const char* text;
        bool contains;
    };
    const std::vector<Case> cases = {
        {"\"Hello World\"", "world", true},
        {"\"Hello World\"", "", false},
        {"\"Hello World\"", "o W", true},
        {"\"ÉCOLE\"", "école", true},
        {"[\"a\",\"b\"]", "A", true},
        {"[1,2,3]", "2", true},
        {"[1,2,3]", "4", false},
        {"[{\"id\":5}]", "5", true},
        {"[[\"deep\",[\"er\"]]]", "ER", true},
        {"[[1,2]]", "[1,2]", true},
        {"[\" x \"]", " x ", true},
        {"{\"token\":1}", "token", true},
        {"{\"token\":1}", "Token", false},
        {"{\"a\":{\"b\":\"needle\"}}", "NEED", true},
        {"[]", "", false},
        {"[]", "anything", false},
        {"{}", "anything", false},
        {"42", "42.0", true},
        {"true", "\"true\"", true},
        {"null", "null", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONPath::contains(json(c.actual), QString::fromUtf8(c.text)), c.contains)
            << c.actual << " contains " << c.text;
}

// A check ties the steps together: it splits the path, resolves it, applies the operator and
// reports what was found as text for the user to see.
TEST(JSONPath, ChecksShowWhatWasFound)
{
    const JSONValue d = json(R"({"s":"it's \"x\"","n":200,"o":{"b":[1],"a":null},"nul":null,"big":12345678901234567890})");
    struct Case {
        const char* path;
        CheckOp op;
        const char* value;
        bool ok;
        // A null pointer here means that the shown text is not compared, as in the row that looks
        // at the whole document.
        const char* actual;
    };
    // Strings are shown in quotes with inner quotes left bare, and object members are shown in key
    // order, so "b" moves behind "a". A missing value appears as "nothing" and passes notEquals,
    // since it does differ from the expected text, while a null that is present passes exists.
    const std::vector<Case> cases = {
        {"s", CheckOp::equals, "it's \"x\"", true, "\"it's \"x\"\""},
        {"n", CheckOp::equals, "200", true, "200"},
        {"n", CheckOp::notEquals, "200", false, "200"},
        {"o", CheckOp::contains, "b", true, "{\"a\":null,\"b\":[1]}"},
        {"nul", CheckOp::exists, "", true, "null"},
        {"big", CheckOp::exists, "", true, "12345678901234567890"},
        {"missing", CheckOp::equals, "x", false, "nothing"},
        {"missing", CheckOp::notEquals, "x", true, "nothing"},
        {"missing", CheckOp::contains, "x", false, "nothing"},
        {"missing", CheckOp::exists, "x", false, "nothing"},
        {"", CheckOp::contains, "nul", true, nullptr},
    };
    for (const Case& c : cases) {
        const JSONPath::Result r = JSONPath::check(&d, c.path, c.op, QString::fromUtf8(c.value));
        EXPECT_EQ(r.ok, c.ok) << c.path;
        if (c.actual) {
            EXPECT_EQ(r.actual, QString::fromUtf8(c.actual)) << c.path;
        }
    }
    // Without any document the outcome is the same as for a path that finds nothing, and only
    // notEquals holds.
    for (CheckOp op : allCases<CheckOp>())
        EXPECT_EQ(JSONPath::check(nullptr, "", op, "x"), (JSONPath::Result {op == CheckOp::notEquals, "nothing"}));
}

TEST(JSONPath, LongValuesAreCutAndDeepDocumentsWalk)
{
    JSONArray many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(i);
    const JSONValue list(std::move(many));
    const QString shown = JSONPath::check(&list, "", CheckOp::exists, {}).actual;
    // The limit is 300 characters, plus one for the ellipsis that marks the cut.
    EXPECT_EQ(shown.size(), 301);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));

    // As deep as the parser allows: the walks recurse once per level.
    const QByteArray deep = QByteArray(511, '[') + "\"Needle\"" + QByteArray(511, ']');
    const JSONParseResult parsed = JSONValue::parseUtf8(deep);
    ASSERT_TRUE(parsed) << parsed.error.toStdString();
    EXPECT_TRUE(JSONPath::contains(*parsed.value, "needle"));
    // The two texts differ only in the innermost string, so the comparison has to go through all
    // 511 levels to find the difference.
    EXPECT_FALSE(JSONPath::equal(*parsed.value, QString::fromUtf8(QByteArray(deep).replace("Needle", "other"))));
    // One "[0]" per level leads to the string at the bottom. A path that long must resolve as
    // reliably as a short one.
    QString path;
    for (int i = 0; i < 511; ++i)
        path += "[0]";
    EXPECT_EQ(JSONPath::check(&*parsed.value, path, CheckOp::equals, "Needle").ok, true);
}

} // namespace
