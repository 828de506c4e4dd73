/*
 * Checks the structural diff of two JSON values and the text tools built around it: formatting,
 * minifying and comparing two pasted documents. The diff tests work on values parsed by doc(),
 * while the JSONTool tests pass raw text, so bad input and the localized messages are covered too.
 * Expected pretty and minified texts come from a Python peer, which has to be available.
 */
#include "UtilityPeers.h"

#include "utilities/JSONTool.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

const QString en = QStringLiteral("en");

// After a failed parse the test goes on with a default value, so one bad literal does not stop the
// other rows.
JSONValue doc(const char* text)
{
    auto v = JSONValue::parse(QString::fromUtf8(text));
    EXPECT_TRUE(v) << text;
    return v.value_or(JSONValue());
}

using Kind = JSONDiffItem::Kind;

} // namespace

TEST(JSONDiff, PairsArraysByIndexAndObjectsBySortedKey)
{
    // Arrays are paired by index without any alignment: putting 0 in front of [1, 2, 3] gives
    // three changes and one addition. When the two sides differ in type, the whole value is one
    // change and nothing below it is listed. 1 and 1.0 are equal, but true and 1 are not. A dot
    // inside a key is not escaped, so the key "a.b" and the nested a, b share the path $.a.b.
    const struct {
        const char* left;
        const char* right;
        std::vector<JSONDiffItem> items;
    } rows[] = {
        {R"({"a": 1})", R"({"a": 1.0})", {}},
        {R"({"a": 1})", R"({"a": 2})", {{Kind::changed, "$.a", "1", "2"}}},
        {"[1, 2]", "[1, 2, 3]", {{Kind::added, "$[2]", "", "3"}}},
        {"[1, 2, 3]", "[0, 1, 2, 3]",
         {{Kind::changed, "$[0]", "1", "0"}, {Kind::changed, "$[1]", "2", "1"}, {Kind::changed, "$[2]", "3", "2"},
          {Kind::added, "$[3]", "", "3"}}},
        {R"({"b": 1, "a": {"x": true}})", R"({"a": {"x": false}, "c": null})",
         {{Kind::changed, "$.a.x", "true", "false"}, {Kind::removed, "$.b", "1", ""}, {Kind::added, "$.c", "", "null"}}},
        {R"({"k": {"a": [1]}})", R"({"k": [{"a": 1}]})", {{Kind::changed, "$.k", R"({"a":[1]})", R"([{"a":1}])"}}},
        {R"({"v": "12"})", R"({"v": 12})", {{Kind::changed, "$.v", "\"12\"", "12"}}},
        {R"({"v": true})", R"({"v": 1})", {{Kind::changed, "$.v", "true", "1"}}},
        {R"({"a.b": 1, "a": {"b": 1}})", R"({"a.b": 2, "a": {"b": 2}})",
         {{Kind::changed, "$.a.b", "1", "2"}, {Kind::changed, "$.a.b", "1", "2"}}},
        {"[[], {}]", "[{}, {}]", {{Kind::changed, "$[0]", "[]", "{}"}}},
        {R"({"B": 1, "a": 1, "é": 1})", R"({})",
         {{Kind::removed, "$.B", "1", ""}, {Kind::removed, "$.a", "1", ""}, {Kind::removed, "$.é", "1", ""}}},
        {R"({"s": "a/b"})", R"({"s": "a/c"})", {{Kind::changed, "$.s", "\"a/b\"", "\"a/c\""}}},
        {R"({"u": "\u00e9"})", R"({"u": "e\u0301"})", {}}, // canonically equal
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.left) + " vs " + row.right);
        EXPECT_EQ(JSONDiff::diff(doc(row.left), doc(row.right)), row.items);
    }
    // The id is the kind's raw name followed directly by the path. Raw names are matched with
    // exact letter case.
    EXPECT_EQ((JSONDiffItem{Kind::changed, "$.a", {}, {}}).id(), QStringLiteral("changed$.a"));
    EXPECT_EQ(JSONDiffItem::kindFromRawValue("removed"), Kind::removed);
    EXPECT_EQ(JSONDiffItem::kindFromRawValue("Removed"), std::nullopt);
}

TEST(JSONDiff, LongValuesAreCutAt200Characters)
{
    JSONArray big;
    for (int i = 0; i < 200000; ++i)
        big.push_back(QStringLiteral("item-%1").arg(i));
    // An array against an object is a single change at the root, so the huge array is written out
    // as one "before" text.
    const auto items = JSONDiff::diff(JSONValue(big), JSONValue::object({{"x", 1}}));
    ASSERT_EQ(items.size(), 1u);
    // 200 characters plus the ellipsis. The short side stays whole and gets no mark.
    EXPECT_EQ(items[0].before.size(), 201);
    EXPECT_TRUE(items[0].before.endsWith(u'…'));
    EXPECT_EQ(items[0].after, QStringLiteral(R"({"x":1})"));
}

TEST(JSONTool, FormatAndMinifyMatchPythonsJsonModule)
{
    const QStringList docs = {
        R"({"b": [1, 2.5, {"z": null, "a": "x/y"}], "a": {}, "c": [], "d": "tab\tquote\" é 🎉 \u0001"})",
        R"([true, false, null, -0.25, 1e-7, "http://h.test/"])",
        R"({"Z": 1, "a": 2, "É": 3, "e": {"nested": [[[]]]}})",
    };
    JSONArray items;
    for (const QString& d : docs)
        items.push_back(d);
    const JSONArray pretty = test::pythonAnswers("pretty", items);
    const JSONArray minified = test::pythonAnswers("minify", items);
    for (qsizetype i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(docs[i].toStdString());
        // The whole result is compared, so the error flag must be false as well as the text equal.
        EXPECT_EQ(JSONTool::format(docs[i], en), (UtilityResult{pretty[size_t(i)].toString(), false}));
        EXPECT_EQ(JSONTool::minify(docs[i], en), (UtilityResult{minified[size_t(i)].toString(), false}));
    }
    // 42 and "text" are valid JSON, yet they are refused: the tools accept only an object or an
    // array at the top.
    for (const char* bad : {"42", "\"text\"", "{", "", "  "}) {
        EXPECT_EQ(JSONTool::format(QString::fromUtf8(bad), en), (UtilityResult{"Not valid JSON", true})) << bad;
        EXPECT_EQ(JSONTool::minify(QString::fromUtf8(bad), "ru"), (UtilityResult{"Некорректный JSON", true}));
    }
    // Numbers are read and written again rather than copied, so the trailing zero is lost.
    EXPECT_EQ(JSONTool::minify(R"({"n": 1.50})", en).text, QStringLiteral(R"({"n":1.5})"));
}

TEST(JSONTool, CompareReportsEachStateOfTheDiffArea)
{
    // An empty side gives the prompt and no error, but a side holding only spaces counts as
    // invalid JSON.
    EXPECT_EQ(JSONTool::compare("", "{}", en).message, QStringLiteral("Paste two JSON documents to compare them."));
    EXPECT_FALSE(JSONTool::compare("{}", "", en).error);
    const auto left = JSONTool::compare("   ", "{}", en);
    EXPECT_TRUE(left.error);
    EXPECT_EQ(left.message, QStringLiteral("The left side is not valid JSON"));
    // The left side is checked first, so only it is named when both are broken.
    EXPECT_EQ(JSONTool::compare("{", "{", en).message, QStringLiteral("The left side is not valid JSON"));
    EXPECT_EQ(JSONTool::compare("{}", "1", "ru").message, QStringLiteral("Справа некорректный JSON"));
    const auto equal = JSONTool::compare(R"({"a": 1})", R"({"a": 1})", en);
    EXPECT_EQ(equal.message, QStringLiteral("The documents are equal"));
    EXPECT_TRUE(equal.items.empty());
    EXPECT_EQ(equal.added + equal.removed + equal.changed, 0);
    // a is changed and b removed; c[1], c[2] and d are added, which makes three. With differences
    // to list, the message stays empty.
    const auto some = JSONTool::compare(R"({"a": 1, "b": 2, "c": [1]})", R"({"a": 2, "c": [1, 2, 3], "d": 0})", en);
    EXPECT_EQ(some.message, QString());
    EXPECT_EQ(some.added, 3);
    EXPECT_EQ(some.removed, 1);
    EXPECT_EQ(some.changed, 1);
}

TEST(JSONTool, FiftyMegabyteDocumentsGiveAResult)
{
    // Long texts keep the node count small enough for the sanitizer build.
    QString text = QStringLiteral("[");
    // Each row takes a little over 10000 characters, so about five thousand rows fill the text.
    const QString row = QStringLiteral(R"({"id": 123456, "text": "%1", "tags": ["x", "y/z"]},)").arg(QString(10000, u'w'));
    while (text.size() < 50 * 1000 * 1000)
        text += row;
    // Replaces the comma after the last row with the closing bracket; with the comma left in, the
    // array would not be valid JSON.
    text.chop(1);
    text += u']';
    const UtilityResult minified = JSONTool::minify(text, en);
    EXPECT_FALSE(minified.error);
    // Keys come out sorted, so tags precedes text although the input has them the other way round.
    // Slashes stay plain in minified text, while the formatted text below escapes them.
    EXPECT_TRUE(minified.text.startsWith(QStringLiteral(R"([{"id":123456,"tags":["x","y/z"],"text":"www)")));
    const UtilityResult pretty = JSONTool::format(text, en);
    EXPECT_TRUE(pretty.text.contains(QStringLiteral(R"("y\/z")")));
    const auto diff = JSONTool::compare(text, QStringLiteral("{}"), en);
    ASSERT_EQ(diff.items.size(), 1u);
    EXPECT_EQ(diff.items[0].before.size(), 201);
    // Without its last bracket the document is broken only at the very end, so the parser has to
    // read all of it before it can refuse.
    text.chop(1);
    EXPECT_TRUE(JSONTool::format(text, en).error);
}
