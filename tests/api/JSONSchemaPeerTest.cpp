// The schema walk against ajv with ajv-formats: over a table of schemas and
// values of the subset, both must agree on pass or fail.
//
// Left out of the table, because the walk differs on purpose:
// - "date" and "date-time" are one rule: each accepts a full date and an
//   internet date-time;
// - "ipv4" and "ipv6" are one rule (an IPv4 text passes "ipv6" and a loose
//   IPv6 shape passes "ipv4");
// - "uri" means an http or https URL with a host;
// - lengths count user-perceived characters (a flag or a letter with a
//   combining mark is one);
// - an object schema under "additionalProperties" is not walked, and the
//   tuple form of "items" is ignored;
// - keywords of the wrong JSON type are ignored (ajv refuses such schemas);
// - strings in "enum" and "const" compare by canonical equivalence;
// - date-times are read strictly: "T" and "Z" in upper case, no space, no
//   leap second; "uuid" takes no "urn:uuid:" prefix;
// - "\d" and "\w" in patterns take every script's digits and letters.

#include "api/JSONSchemaCheck.h"

#include "support/JSONText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct Row {
    const char* schema;
    std::vector<const char*> values;
};

const std::vector<Row>& table()
{
    static const std::vector<Row> rows = {
        {R"({"type":"number"})", {"3", "3.5", "-0", "1e300", "\"3\"", "null", "true", "[]"}},
        {R"({"type":"integer"})", {"3", "3.0", "3.5", "-7", "1e20", "\"1\""}},
        {R"({"type":"string"})", {"\"\"", "\"x\"", "1", "{}"}},
        {R"({"type":"boolean"})", {"true", "false", "0", "\"true\""}},
        {R"({"type":"null"})", {"null", "0", "\"\"", "[]"}},
        {R"({"type":"array"})", {"[]", "[1]", "{}", "\"[]\""}},
        {R"({"type":"object"})", {"{}", "{\"a\":1}", "[]", "null"}},
        {R"({"type":["string","null"]})", {"null", "\"a\"", "1", "false"}},
        {R"({"type":["integer","boolean"]})", {"1", "1.5", "true", "\"1\""}},
        {R"({"enum":["a","b",1,null,[1,2],{"k":true}]})",
         {"\"a\"", "\"c\"", "1", "1.0", "null", "[1,2]", "[2,1]", "{\"k\":true}", "{\"k\":false}", "true"}},
        {R"({"const":{"a":[1,{"b":null}]}})", {"{\"a\":[1,{\"b\":null}]}", "{\"a\":[1,{\"b\":0}]}", "{\"a\":[1]}"}},
        {R"({"const":0})", {"0", "-0", "0.0", "false", "null"}},
        {R"({"minimum":0,"maximum":10})", {"0", "10", "-0.0001", "10.5", "5", "\"50\"", "[]"}},
        {R"({"minimum":-1.5})", {"-1.5", "-1.6", "-1"}},
        {R"({"minLength":2,"maxLength":4})", {"\"a\"", "\"ab\"", "\"abcd\"", "\"abcde\"", "\"\"", "12345"}},
        {R"({"maxLength":2})", {"\"éé\"", "\"😀😀\"", "\"éèê\""}},
        {R"({"minLength":0})", {"\"\""}},
        {R"({"pattern":"^[a-z]+-[0-9]{2}$"})", {"\"abc-12\"", "\"abc-123\"", "\"ABC-12\"", "\"-12\"", "7"}},
        {R"({"pattern":"b"})", {"\"abc\"", "\"ac\""}},
        {R"({"pattern":"^(a|b)*c$"})", {"\"ababc\"", "\"abab\""}},
        {R"({"format":"email"})",
         {"\"jane@example.com\"", "\"jane.doe+x@mail.example.org\"", "\"jane@localhost\"", "\"jane\"",
          "\"@example.com\"", "\"jane@ex ample.com\"", "\"jane@@example.com\"", "5"}},
        {R"({"format":"uuid"})",
         {"\"123e4567-e89b-12d3-a456-426614174000\"", "\"123E4567-E89B-12D3-A456-426614174000\"",
          "\"123e4567e89b12d3a456426614174000\"", "\"123e4567-e89b-12d3-a456-42661417400\"",
          "\"123e4567-e89b-12d3-a456-42661417400z\""}},
        {R"({"format":"date-time"})",
         {"\"2024-05-01T12:30:00Z\"", "\"2024-05-01T12:30:00.123Z\"", "\"2024-05-01T12:30:00+02:00\"",
          "\"2024-05-01T12:30:00-05:30\"", "\"2024-05-01T25:00:00Z\"", "\"2024-02-30T00:00:00Z\"",
          "\"2024-05-01T12:30Z\"", "\"yesterday\""}},
        {R"({"format":"date"})", {"\"2024-02-29\"", "\"2023-02-29\"", "\"2024-13-01\"", "\"2024-1-1\"", "\"x\""}},
        {R"({"format":"ipv4"})", {"\"0.0.0.0\"", "\"192.168.1.255\"", "\"256.1.1.1\"", "\"1.2.3\"", "\"01.2.3.4\""}},
        {R"({"format":"ipv6"})", {"\"::1\"", "\"2001:db8::8a2e:370:7334\"", "\"::zz\"", "\"hello\""}},
        {R"({"format":"uri"})", {"\"https://example.com/a?b=1#c\"", "\"http://localhost:8080\"", "\"no scheme\""}},
        {R"({"format":"hostname-unknown-to-us","type":"string"})", {"\"anything\""}},
        {R"({"minItems":1,"maxItems":2})", {"[]", "[1]", "[1,2]", "[1,2,3]", "{}"}},
        {R"({"items":{"type":"integer","minimum":0}})", {"[]", "[0,1,2]", "[1,-2,5]", "[1,\"2\"]", "[1.5]"}},
        {R"({"items":{"items":{"enum":[1,2]}}})", {"[[1],[2,1]]", "[[1],[3]]", "[1]"}},
        {R"({"required":["id","name"]})", {"{\"id\":1,\"name\":null}", "{\"name\":\"x\"}", "{}", "[]", "\"id\""}},
        {R"({"properties":{"a":{"type":"string"},"b":{"minimum":1}}})",
         {"{}", "{\"a\":\"x\",\"b\":1}", "{\"a\":1}", "{\"b\":0}", "{\"c\":false}"}},
        {R"({"properties":{"a":{"type":"string"}},"additionalProperties":false})",
         {"{\"a\":\"x\"}", "{\"a\":\"x\",\"b\":1}", "{}", "{\"b\":null}"}},
        {R"({"additionalProperties":true})", {"{\"x\":1}"}},
        {R"({"type":"object","required":["user"],"properties":{"user":{"type":"object",
             "required":["email","roles"],"properties":{"email":{"type":"string","format":"email"},
             "roles":{"type":"array","minItems":1,"items":{"enum":["admin","user"]}},
             "age":{"type":"integer","minimum":0,"maximum":150}},"additionalProperties":false}}})",
         {R"({"user":{"email":"a@b.co","roles":["user"]}})", R"({"user":{"email":"a@b.co","roles":["user"],"age":30}})",
          R"({"user":{"email":"a@b.co","roles":[]}})", R"({"user":{"email":"nope","roles":["user"]}})",
          R"({"user":{"email":"a@b.co","roles":["root"]}})", R"({"user":{"email":"a@b.co","roles":["user"],"x":1}})",
          R"({"user":{"email":"a@b.co","roles":["user"],"age":-1}})", R"({"user":{"email":"a@b.co","roles":["user"],"age":1.5}})",
          R"({"user":null})", R"({})"}},
        {R"({})", {"1", "\"x\"", "null", "[]", "{}"}},
    };
    return rows;
}

TEST(JSONSchemaPeer, AjvAndTheWalkAgreeOnEveryRowOfTheTable)
{
    QString why;
    const QString modules = test::npmModules(&why);
    ASSERT_FALSE(modules.isEmpty()) << why.toStdString();

    JSONArray pairs;
    std::vector<bool> ours;
    std::vector<std::string> labels;
    for (const Row& row : table()) {
        const JSONValue schema = test::json(row.schema);
        for (const char* text : row.values) {
            const JSONValue value = test::json(text);
            pairs.push_back(JSONValue::array({schema, value}));
            QStringList messages;
            JSONSchemaCheck::walk(value, schema, "$", messages, 20);
            ours.push_back(messages.isEmpty());
            labels.push_back(std::string(text) + " against " + row.schema + (messages.isEmpty() ? "" : " (ours: ")
                             + messages.join("; ").toStdString() + (messages.isEmpty() ? "" : ")"));
        }
    }
    const QString node = test::findProgram(QStringLiteral("node"), {QStringLiteral("/usr/bin/node")});
    const test::ProcessResult r = test::run(node, {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/schema_peer.js"), modules},
                                            60000, JSONValue(std::move(pairs)).toCompactJson());
    ASSERT_TRUE(r.finished) << "node did not finish";
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const JSONParseResult verdicts = JSONValue::parseUtf8(r.out.trimmed());
    ASSERT_TRUE(verdicts) << r.out.constData();
    ASSERT_EQ(verdicts.value->size(), qsizetype(ours.size()));
    int passes = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const bool ajv = verdicts.value->at(qsizetype(i)).toBool();
        passes += ajv;
        EXPECT_EQ(ours[i], ajv) << labels[i] << ": ajv says " << (ajv ? "pass" : "fail");
    }
    // The table must exercise both verdicts.
    EXPECT_GT(passes, 40);
    EXPECT_GT(int(ours.size()) - passes, 40);
}

} // namespace
