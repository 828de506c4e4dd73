// The JSON Schema subset: messages, their order and the limit, and the
// schemas inferred from samples.

#include "api/JSONSchemaCheck.h"

#include "support/JSONText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

using test::json;

// Runs the walk from the root path "$" into a fresh list, so a test sees exactly the messages of
// one walk, in the order they were reported. The default limit of 20 is high enough that the
// tables below do not reach it.
QStringList walked(const JSONValue& value, const JSONValue& schema, int limit = 20)
{
    QStringList messages;
    JSONSchemaCheck::walk(value, schema, "$", messages, limit);
    return messages;
}

// Whole lists are compared, so a row fixes the wording, the path and the order of the messages. An
// empty list means that the value passed or that the keyword did not apply to it.
TEST(JSONSchemaCheck, ReportsEachKeywordWithItsPath)
{
    struct Case {
        const char* schema;
        const char* value;
        QStringList messages;
    };
    // A wrong type ends the check of that node, so null against a boolean enum gives one message.
    // Otherwise several messages may follow, with missing members before the walk through those
    // present. Keywords of an unusable form are skipped: a string as minimum, a list under items,
    // an object under additionalProperties, or a schema that is no object. Lengths count
    // characters as a reader sees them, so a flag made of two code points has length 1. Huge
    // bounds are shown clamped to 64 bits. A broken pattern fails strings but leaves numbers
    // alone, and unknown formats pass.
    const std::vector<Case> cases = {
        {R"({"type":"number"})", "3", {}},
        {R"({"type":"number"})", "3.5", {}},
        {R"({"type":"integer"})", "3.0", {}},
        {R"({"type":"integer"})", "3.5", {"$: expected integer, got number"}},
        {R"({"type":["string","null"]})", "1", {"$: expected string|null, got integer"}},
        {R"({"type":["string",7]})", "1", {"$: expected string, got integer"}},
        {R"({"type":[7]})", "1", {}},
        {R"({"type":"string","minLength":5})", "7", {"$: expected string, got integer"}},
        {R"({"type":"boolean","enum":[false]})", "null", {"$: expected boolean, got null"}},
        {R"({"required":["id","name"]})", R"({"name":"x"})", {"$.id: is required"}},
        {R"({"required":["id","name"]})", "{}", {"$.id: is required", "$.name: is required"}},
        {R"({"required":["id",3]})", "{}", {"$.id: is required"}},
        {R"({"required":["id"]})", "[]", {}},
        {R"({"properties":{"a":{"type":"string"}},"additionalProperties":false})", R"({"b":1,"a":2})",
         {"$.a: expected string, got integer", "$.b: is not allowed"}},
        {R"({"properties":{"b":{"type":"string"}},"required":["z"],"additionalProperties":false})",
         R"({"b":1,"a":2})", {"$.z: is required", "$.a: is not allowed", "$.b: expected string, got integer"}},
        {R"({"additionalProperties":{"type":"string"}})", R"({"a":1})", {}},
        {R"({"items":{"minimum":0}})", "[1,-2,5]", {"$[1]: less than 0"}},
        {R"({"minimum":0,"maximum":10})", "0", {}},
        {R"({"minimum":0,"maximum":10})", "10", {}},
        {R"({"maximum":1.5})", "2", {"$: greater than 1.5"}},
        {R"({"minimum":1e300})", "2", {"$: less than 1e+300"}},
        {R"({"minimum":"3"})", "2", {}},
        {R"({"enum":["a","b"]})", "\"c\"", {"$: value \"c\" is not in enum"}},
        {R"({"enum":[{"a":[1,2]}]})", R"({"a":[1,2.0]})", {}},
        {R"({"enum":[[1,2]]})", "[2,1]", {"$: value [2] is not in enum"}},
        {R"({"enum":"a"})", "\"b\"", {}},
        {R"({"const":{"a":1}})", R"({"a":1})", {}},
        {R"({"const":1})", "true", {"$: must equal 1"}},
        {R"({"const":null})", "0", {"$: must equal null"}},
        {R"({"enum":["x"],"minLength":5})", "\"abc\"", {"$: value \"abc\" is not in enum", "$: shorter than 5"}},
        {R"({"minLength":2.9})", "\"ab\"", {"$: shorter than 2"}},
        {R"({"maxLength":2})", "\"abc\"", {"$: longer than 2"}},
        {R"({"maxLength":1})", "\"🇩🇪\"", {}},
        {R"({"maxLength":1})", "\"e\u0301\"", {}},
        {R"({"minLength":1e300})", "\"a\"", {"$: shorter than 9223372036854775807"}},
        {R"({"maxLength":-1e300})", "\"a\"", {"$: longer than -9223372036854775808"}},
        {R"({"minItems":1e300,"maxItems":-1e300})", "[]",
         {"$: fewer than 9223372036854775807 items", "$: more than -9223372036854775808 items"}},
        {R"({"minItems":2})", "[1]", {"$: fewer than 2 items"}},
        {R"({"maxItems":1})", "[1,2]", {"$: more than 1 items"}},
        {R"({"pattern":"^a+$"})", "\"aab\"", {"$: does not match ^a+$"}},
        {R"({"pattern":"^a+$"})", "\"aa\"", {}},
        {R"({"pattern":"("})", "\"a\"", {"$: does not match ("}},
        {R"({"pattern":"("})", "1", {}},
        {R"({"format":"email"})", "\"x\"", {"$: is not a valid email"}},
        {R"({"format":"date"})", "\"2024-05-01T12:30:00Z\"", {}},
        {R"({"format":"date"})", "\"2024-05-01\"", {}},
        {R"({"format":"ipv4"})", "\"::1\"", {}},
        {R"({"format":"uri"})", "\"ftp://x.org\"", {"$: is not a valid uri"}},
        {R"({"format":"hostname"})", "\"!!\"", {}},
        {R"({"items":[{"type":"string"}]})", "[1]", {}},
        {R"({"properties":{"a":{"properties":{"b":{"items":{"type":"null"}}}}}})", R"({"a":{"b":[null,0]}})",
         {"$.a.b[1]: expected null, got integer"}},
        {R"({"properties":{"a.b":{"type":"string"}}})", R"({"a.b":1})", {"$.a.b: expected string, got integer"}},
        {"[]", "1", {}},
        {"true", "1", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walked(json(c.value), json(c.schema)), c.messages) << c.schema << " on " << c.value;
}

// Four names are enough to tell the orders apart. In UTF-16 U+10000 begins with the unit D800,
// which is below FFFF, so a plain comparison of Qt strings would swap the last two messages.
// Upper-case "B" comes before "a" for the same reason: only the code points count.
TEST(JSONSchemaCheck, MembersGoInCodePointOrder)
{
    // U+FFFF sorts after U+10000 in UTF-16 order but before it by code point.
    const JSONValue value = json("{\"\xf0\x90\x80\x80\":1,\"\xef\xbf\xbf\":1,\"B\":1,\"a\":1}");
    EXPECT_EQ(walked(value, json(R"({"additionalProperties":false})")),
              (QStringList {"$.B: is not allowed", "$.a: is not allowed", "$.\uFFFF: is not allowed",
                            "$." + QString::fromUtf8("\xf0\x90\x80\x80") + ": is not allowed"}));
}

// The limit is looked at when a node is entered, not at each message, so a list may end up longer
// than the limit but the walk does not go on from there.
TEST(JSONSchemaCheck, TheLimitIsTestedOnEnteringANode)
{
    const JSONValue wrong = json(R"({"items":{"type":"string"}})");
    JSONArray thirty(30, JSONValue(1));
    EXPECT_EQ(walked(JSONValue(thirty), wrong).size(), 20);

    // One node can pass the limit; the next node entered does nothing.
    const JSONValue schema = json(R"({"required":["a","b","c"],"properties":{"x":{"type":"string"}}})");
    // The root is entered with an empty list and reports all three missing members, although the
    // limit is 2. The member "x" is then entered with three messages present and adds none, so its
    // wrong type goes unreported.
    EXPECT_EQ(walked(json(R"({"x":1})"), schema, 2), (QStringList {"$.a: is required", "$.b: is required",
                                                                   "$.c: is required"}));
    // Messages already in the list count towards the limit, which lets several walks share one
    // list and one limit.
    QStringList full {"earlier"};
    JSONSchemaCheck::walk(json("1"), json(R"({"type":"string"})"), "$", full, 1);
    EXPECT_EQ(full, QStringList {"earlier"});

    // 100,000 wrong strings against one pattern: the pattern is compiled
    // once and the walk stops at the limit.
    JSONArray many(100000, JSONValue("b"));
    EXPECT_EQ(walked(JSONValue(std::move(many)), json(R"({"items":{"pattern":"^a"}})")).size(), 20);
}

// The value is written as JSON text, hence the quotes around the 50 letters and the final "b". A
// search that is cut off must be reported as a mismatch, the same message a plain failure gives,
// and must not be passed over in silence.
TEST(JSONSchemaCheck, CatastrophicPatternsDoNotHang)
{
    const QString subject = u'"' + QString(50, u'a') + QStringLiteral("b\"");
    EXPECT_EQ(walked(json(subject.toUtf8()), json(R"({"pattern":"(a+)+$"})")),
              QStringList {"$: does not match (a+)+$"});
}

// The depth of the walk follows the schema here: it stops where the schema has no more items, even
// though the value goes on.
TEST(JSONSchemaCheck, DeepDocumentsWalk)
{
    const QByteArray value = QByteArray(511, '[') + "0" + QByteArray(511, ']');
    QByteArray schema = R"({"type":"string"})";
    // Each round wraps the schema in one more items, from the inside out. After 255 rounds the
    // string type applies to the value 255 levels down, where 256 of the 511 arrays still remain,
    // so the single message says that an array was found.
    for (int i = 0; i < 255; ++i)
        schema = R"({"items":)" + schema + "}";
    const QStringList messages = walked(json(value), json(schema));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("[0]: expected string, got array"));
}

// Each sample is checked in two ways: the inferred schema must equal the expected one, and the
// sample must pass the schema inferred from it. The second check ties infer to walk, so a format
// that one writes and the other judges differently is noticed.
TEST(JSONSchemaCheck, InfersSchemasFromSamples)
{
    struct Case {
        const char* sample;
        const char* schema;
    };
    // Required names come out sorted, not in the order of the sample, and since arrays compare in
    // order the expected lists must be sorted too. An empty array gets no items, because there is
    // no element to learn from, while an empty object still gets empty required and properties.
    // 2.0 is inferred as an integer, and a date without a time gets the format "date-time", which
    // the walk accepts for it.
    const std::vector<Case> cases = {
        {R"({"id":"123e4567-e89b-12d3-a456-426614174000","tags":["x"],"n":2.5})",
         R"({"type":"object","required":["id","n","tags"],"properties":{
              "id":{"type":"string","format":"uuid"},"n":{"type":"number"},
              "tags":{"type":"array","items":{"type":"string"}}}})"},
        {"[]", R"({"type":"array"})"},
        {"[1, \"a\"]", R"({"type":"array","items":{"type":"integer"}})"},
        {"{}", R"({"type":"object","required":[],"properties":{}})"},
        {"2.0", R"({"type":"integer"})"},
        {"true", R"({"type":"boolean"})"},
        {"null", R"({"type":"null"})"},
        {"\"jane@example.com\"", R"({"type":"string","format":"email"})"},
        {"\"2024-05-01\"", R"({"type":"string","format":"date-time"})"},
        {"\"https://example.com\"", R"({"type":"string","format":"uri"})"},
        {"\"hello\"", R"({"type":"string"})"},
    };
    for (const Case& c : cases) {
        const JSONValue inferred = JSONSchemaCheck::infer(json(c.sample));
        EXPECT_EQ(inferred, json(c.schema)) << c.sample << " gave " << inferred.toCompactJson().toStdString();
        // Only the first element is looked at, so a mixed array need not pass.
        if (std::string_view(c.sample) != "[1, \"a\"]") {
            EXPECT_TRUE(walked(json(c.sample), inferred).isEmpty()) << c.sample;
        }
    }
}

} // namespace
