// Checks and captures evaluated against one response: titles, verdicts and
// the texts shown as found.

#include "api/ApiEvaluator.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// The defaults stand for a response with no body and no headers that took 10 ms. Headers stay an
// ordered list of pairs, so a test can send the same name twice. The error field is not a
// parameter: a failed request is built here first and has its error set afterwards.
ApiResponse response(int status, QByteArray body = {}, std::vector<std::pair<QString, QString>> headers = {},
                     double ms = 10)
{
    ApiResponse r;
    r.status = status;
    r.data = std::move(body);
    r.headers = std::move(headers);
    r.ms = ms;
    return r;
}

// Starts from make(), so what is not set here, such as the id and the enabled flag, keeps the
// value given there. The path matters for header, json and validate checks; left empty, it means
// the whole document for the two that read JSON.
ApiCheck check(ApiCheckKind kind, CheckOp op, QString value, QString path = {})
{
    ApiCheck c = ApiCheck::make();
    c.kind = kind;
    c.op = op;
    c.value = std::move(value);
    c.path = std::move(path);
    return c;
}

// Runs a check alone and ties the result to it by id. The check must be enabled, because a
// disabled one gives no result and front() needs an element. The helper returns a value, so it can
// use EXPECT but not ASSERT, which needs a void function.
ApiCheckResult one(const ApiCheck& c, const ApiResponse& r)
{
    const std::vector<ApiCheckResult> results = ApiEvaluator::run({c}, r);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().id, c.id);
    return results.front();
}

// One row of a table: the check, then the three parts of its result. The title is kept as UTF-8
// bytes because some titles hold "≠", and expectAll decodes it before comparing.
struct Expect {
    ApiCheck check;
    const char* title;
    bool ok;
    QString actual;
};

// Rows run one by one against the same response, so none can influence another. The title is
// streamed into the messages of the other two comparisons, which names the row that failed.
void expectAll(const std::vector<Expect>& cases, const ApiResponse& r)
{
    for (const Expect& e : cases) {
        const ApiCheckResult got = one(e.check, r);
        EXPECT_EQ(got.title, QString::fromUtf8(e.title));
        EXPECT_EQ(got.ok, e.ok) << e.title;
        EXPECT_EQ(got.actual, e.actual) << e.title;
    }
}

// Calls compare directly, without a check or a response around it. The argument order is operator,
// expected text, actual text, and the pattern is read from the expected side.
TEST(ApiEvaluator, ComparesStatusTexts)
{
    struct Case {
        CheckOp op;
        const char* expected;
        const char* actual;
        bool ok;
    };
    // With contains, a value ending in "xx" stands for a class of codes and its first digit
    // decides: "20xx" accepts 299 because both start with 2. A single x is no pattern, so "20x" is
    // searched for literally and 204 fails. Case and outer blanks are ignored, an empty value
    // matches nothing, and exists passes even when the actual text is empty.
    const std::vector<Case> cases = {
        {CheckOp::contains, "2xx", "204", true},   {CheckOp::contains, "2XX", "204", true},
        {CheckOp::contains, " 2xx\t", "204", true}, {CheckOp::contains, "20xx", "299", true},
        {CheckOp::contains, "2xx", "302", false},  {CheckOp::contains, "20x", "204", false},
        {CheckOp::contains, "xx", "204", false},   {CheckOp::contains, "2xx", "", false},
        {CheckOp::contains, "20", "204", true},    {CheckOp::contains, "", "204", false},
        {CheckOp::equals, " 200 ", "200", true},   {CheckOp::equals, "200", "201", false},
        {CheckOp::notEquals, "200", "201", true},  {CheckOp::notEquals, " 200", "200", false},
        {CheckOp::exists, "anything", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiEvaluator::compare(c.op, c.expected, c.actual), c.ok) << c.expected << " / " << c.actual;
}

// Titles repeat the value as typed, blanks included, while the comparison trims it: " 204 " equals
// 204 but keeps its spaces in the title.
TEST(ApiEvaluator, StatusTimeAndHeaderChecks)
{
    // The two id headers differ in case alone. Lookup ignores case and takes the first, so asking
    // X-ID for "b" fails with "a" shown. The time of 499.9 lies just under 500, which separates
    // the compared number from the shown one.
    const ApiResponse r = response(204, {}, {{"Content-Type", "application/json; charset=utf-8"}, {"X-Id", "a"},
                                             {"x-id", "b"}},
                                   499.9);
    // A time check means "less than" although its operator is equals. The value is read as a whole
    // number text, so "5e2" works as 500 but "500ms" fails. An absent header shows "nothing": it
    // passes notEquals, yet it does not equal an empty text. Header names are not trimmed, so "
    // X-Id" finds none.
    expectAll({
                  {check(ApiCheckKind::status, CheckOp::contains, "2xx"), "Status contains 2xx", true, "204"},
                  {check(ApiCheckKind::status, CheckOp::equals, " 204 "), "Status =  204 ", true, "204"},
                  {check(ApiCheckKind::status, CheckOp::exists, "200"), "Status exists 200", true, "204"},
                  {check(ApiCheckKind::status, CheckOp::notEquals, "204"), "Status ≠ 204", false, "204"},
                  {check(ApiCheckKind::time, CheckOp::equals, "500"), "Time < 500 ms", true, "499 ms"},
                  {check(ApiCheckKind::time, CheckOp::equals, " 499.9 "), "Time <  499.9  ms", false, "499 ms"},
                  {check(ApiCheckKind::time, CheckOp::equals, "5e2"), "Time < 5e2 ms", true, "499 ms"},
                  {check(ApiCheckKind::time, CheckOp::equals, "abc"), "Time < abc ms", false, "499 ms"},
                  {check(ApiCheckKind::time, CheckOp::equals, "500ms"), "Time < 500ms ms", false, "499 ms"},
                  {check(ApiCheckKind::header, CheckOp::contains, "JSON", "content-type"),
                   "content-type contains JSON", true, "application/json; charset=utf-8"},
                  {check(ApiCheckKind::header, CheckOp::equals, "b", "X-ID"), "X-ID = b", false, "a"},
                  {check(ApiCheckKind::header, CheckOp::exists, "x", "x-id"), "x-id exists", true, "a"},
                  {check(ApiCheckKind::header, CheckOp::notEquals, "x", "ETag"), "ETag ≠ x", true, "nothing"},
                  {check(ApiCheckKind::header, CheckOp::equals, "", "ETag"), "ETag = ", false, "nothing"},
                  {check(ApiCheckKind::header, CheckOp::contains, "", "X-Id"), "X-Id contains ", false, "a"},
                  {check(ApiCheckKind::header, CheckOp::exists, "", " X-Id"), " X-Id exists", false, "nothing"},
              },
              r);
    // The limit itself is already too slow: 500 is not less than 500.
    EXPECT_FALSE(one(check(ApiCheckKind::time, CheckOp::equals, "500"), response(200, {}, {}, 500)).ok);
    // By its number this would pass, as 1 is below 1000. The error text alone has to make it fail,
    // or a request that never got an answer would count as a fast one.
    ApiResponse failed = response(0, {}, {}, 1);
    failed.error = "The request timed out.";
    const ApiCheckResult timedOut = one(check(ApiCheckKind::time, CheckOp::equals, "1000"), failed);
    EXPECT_FALSE(timedOut.ok);
    // Milliseconds are cut, not rounded: 153.9 shows as 153, where rounding would give 154.
    EXPECT_EQ(one(check(ApiCheckKind::time, CheckOp::equals, "1"), response(200, {}, {}, 153.9)).actual, "153 ms");
}

// Unlike a status, a body is compared exactly by equals, so one trailing space makes the check
// fail. Contains still ignores case.
TEST(ApiEvaluator, BodyChecksAndTheCutOfLongBodies)
{
    const ApiResponse r = response(200, "Hello World");
    expectAll({
                  {check(ApiCheckKind::body, CheckOp::equals, "Hello World"), "Body = Hello World", true,
                   "Hello World"},
                  {check(ApiCheckKind::body, CheckOp::equals, "Hello World "), "Body = Hello World ", false,
                   "Hello World"},
                  {check(ApiCheckKind::body, CheckOp::contains, "WORLD"), "Body contains WORLD", true, "Hello World"},
                  {check(ApiCheckKind::body, CheckOp::notEquals, "x"), "Body ≠ x", true, "Hello World"},
                  {check(ApiCheckKind::body, CheckOp::exists, "x"), "Body exists x", true, "Hello World"},
              },
              r);
    // For a body, exists means not empty, so a response without one fails.
    EXPECT_FALSE(one(check(ApiCheckKind::body, CheckOp::exists, ""), response(200)).ok);

    const QString ellipsis(QChar(0x2026));
    // A body of 120 characters is the longest shown whole. With one more, the first 120 are kept
    // and the ellipsis comes on top, giving 121 characters.
    const QByteArray exact(120, 'a');
    EXPECT_EQ(one(check(ApiCheckKind::body, CheckOp::exists, ""), response(200, exact)).actual, QString(exact));
    EXPECT_EQ(one(check(ApiCheckKind::body, CheckOp::exists, ""), response(200, exact + "b")).actual,
              QString(exact) + ellipsis);
    // The 120th character is an emoji (two UTF-16 units) or a flag (four):
    // shown whole before the ellipsis.
    for (const char* last : {"😀", "🇩🇪", "é"}) {
        // The trailing "z" pushes the body over the limit, so the cut falls right behind the
        // character under test. With the emoji the text has 119 + 2 + 1 = 122 UTF-16 units, and a
        // cut after 120 units would leave half of a surrogate pair.
        const QByteArray body = QByteArray(119, 'a') + last + "z";
        EXPECT_EQ(one(check(ApiCheckKind::body, CheckOp::exists, ""), response(200, body)).actual,
                  QString::fromUtf8(QByteArray(119, 'a') + last) + ellipsis)
            << last;
    }
}

TEST(ApiEvaluator, JsonAndValidateChecks)
{
    // The keys are deliberately out of order. The whole document is shown compact and sorted, with
    // "count" ahead of "token" and "user".
    const ApiResponse r = response(200, R"({"user":{"email":"jane@example.com","age":42,"tags":["a","b"]},
                                           "token":"x.y.z","count":0})");
    // Paths work with or without "$.", and an empty one is titled "$". Strings are compared
    // without the quotes they are shown in, and contains searches the compact text, so it also
    // finds key names. Validate ignores the operator: notEquals with "integer" still passes for
    // 42. Rule names are case-sensitive, and an unknown one such as "Email" falls back to not
    // empty, which 0 satisfies. A missing path is not null.
    expectAll({
                  {check(ApiCheckKind::json, CheckOp::equals, "jane@example.com", "$.user.email"),
                   "$.user.email = jane@example.com", true, "\"jane@example.com\""},
                  {check(ApiCheckKind::json, CheckOp::exists, "ignored", "user.age"), "user.age exists", true, "42"},
                  {check(ApiCheckKind::json, CheckOp::contains, "B", "user.tags"), "user.tags contains B", true,
                   "[\"a\",\"b\"]"},
                  {check(ApiCheckKind::json, CheckOp::contains, "count", ""), "$ contains count", true,
                   "{\"count\":0,\"token\":\"x.y.z\",\"user\":{\"age\":42,\"email\":\"jane@example.com\",\"tags\":"
                   "[\"a\",\"b\"]}}"},
                  {check(ApiCheckKind::json, CheckOp::notEquals, "1", "missing"), "missing ≠ 1", true, "nothing"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "email", "user.email"), "user.email is Email", true,
                   "\"jane@example.com\""},
                  {check(ApiCheckKind::validate, CheckOp::notEquals, "integer", "user.age"),
                   "user.age is Is an integer", true, "42"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "regex:^4\\d$", "user.age"),
                   "user.age is Matches regex ^4\\d$", true, "42"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "regex: x", "token"), "token is Matches regex  x",
                   false, "\"x.y.z\""},
                  {check(ApiCheckKind::validate, CheckOp::equals, "Email", "count"), "count is Not empty", true, "0"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "", "user.tags"), "user.tags is Not empty", true,
                   "[\"a\",\"b\"]"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "null", "nope"), "nope is null", false, "nothing"},
                  {check(ApiCheckKind::validate, CheckOp::equals, "object", ""), "$ is Is an object", true,
                   "{\"count\":0,\"token\":\"x.y.z\",\"user\":{\"age\":42,\"email\":\"jane@example.com\",\"tags\":"
                   "[\"a\",\"b\"]}}"},
              },
              r);
    // A body that is not an object or array has no document.
    for (const char* body : {"plain text", "42", "\"str\"", "", "{\"a\":"}) {
        // The body 42 is valid JSON and equals the expected text, yet it counts as nothing,
        // because a lone value makes no document. The operators then behave as for a missing path:
        // notEquals passes and notEmpty fails.
        EXPECT_EQ(one(check(ApiCheckKind::json, CheckOp::equals, "42"), response(200, body)).actual, "nothing");
        EXPECT_TRUE(one(check(ApiCheckKind::json, CheckOp::notEquals, "42"), response(200, body)).ok);
        EXPECT_FALSE(one(check(ApiCheckKind::validate, CheckOp::equals, "notEmpty"), response(200, body)).ok);
    }
}

TEST(ApiEvaluator, SchemaChecks)
{
    // Seven keys break the schema below, two more than the message lists: it stops after the
    // fifth, "$.e".
    const QByteArray seven = R"({"a":1,"b":1,"c":1,"d":1,"e":1,"f":1,"g":1})";
    const QString typed = R"({"additionalProperties":false})";
    expectAll({
                  {check(ApiCheckKind::schema, CheckOp::equals, typed), "JSON Schema", false,
                   "$.a: is not allowed; $.b: is not allowed; $.c: is not allowed; $.d: is not allowed; "
                   "$.e: is not allowed"},
                  {check(ApiCheckKind::schema, CheckOp::equals, R"({"type":"object"})"), "JSON Schema", true,
                   "matches"},
                  {check(ApiCheckKind::schema, CheckOp::equals, "{type: object}"), "JSON Schema", false,
                   "The schema is not valid JSON"},
                  {check(ApiCheckKind::schema, CheckOp::equals, "true"), "JSON Schema", false,
                   "The schema is not valid JSON"},
              },
              response(200, seven));
    // Schema and response are both unreadable here, and the schema is reported first. The next
    // case has a readable schema, so the response gets the blame.
    EXPECT_EQ(one(check(ApiCheckKind::schema, CheckOp::equals, "nope"), response(200, "nope")).actual,
              "The schema is not valid JSON");
    EXPECT_EQ(one(check(ApiCheckKind::schema, CheckOp::equals, "{}"), response(200, "nope")).actual,
              "The response is not JSON");
}

TEST(ApiEvaluator, DisabledChecksGiveNoResultAndOrderIsKept)
{
    // Same kind, operator and value as the last check, so only the ids can show that the right one
    // was left out.
    ApiCheck off = check(ApiCheckKind::status, CheckOp::equals, "200");
    off.enabled = false;
    const ApiCheck a = check(ApiCheckKind::body, CheckOp::exists, "");
    const ApiCheck b = check(ApiCheckKind::status, CheckOp::equals, "200");
    const std::vector<ApiCheckResult> results = ApiEvaluator::run({a, off, b}, response(200, "x"));
    // ASSERT ends the test here when the count is wrong, before the indexing below would read past
    // the end.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, a.id);
    EXPECT_EQ(results[1].id, b.id);
}

TEST(ApiEvaluator, CapturesTakeValuesFromTheBodyAndHeaders)
{
    // With fromHeader set, the path is a header name instead of a place in the JSON body.
    auto capture = [](QString variable, QString path, bool fromHeader = false, bool enabled = true) {
        ApiCapture c = ApiCapture::make();
        c.variable = std::move(variable);
        c.path = std::move(path);
        c.fromHeader = fromHeader;
        c.enabled = enabled;
        return c;
    };
    const ApiResponse r = response(200, R"({"token":"abc \"q\"","n":42,"f":1.5,"ok":true,"none":null,
                                           "obj":{"b":[1],"a":"x/y"}})",
                                   {{"X-Request-Id", "r-1"}});
    // Twelve captures give eight values. Left out are the missing path, the missing header, the
    // empty variable name and the disabled one.
    const ApiEvaluator::Captured got = ApiEvaluator::captures(
        {capture("token", "$.token"), capture("n", "n"), capture("f", "f"), capture("ok", "ok"),
         capture("none", "none"), capture("obj", "obj"), capture("rid", "x-request-id", true),
         capture("missing", "nope"), capture("missingHeader", "ETag", true), capture("", "n"),
         capture("off", "n", false, false), capture("n", "f")},
        r);
    // JSON strings lose their quotes and escapes, other values become their JSON text, and null
    // becomes "null". The variable n is listed twice, 42 and then 1.5, because repeated names are
    // neither merged nor moved.
    const ApiEvaluator::Captured expected = {{"token", "abc \"q\""},     {"n", "42"},   {"f", "1.5"},
                                             {"ok", "true"},             {"none", "null"},
                                             {"obj", JSONValue::parse("{\"b\":[1],\"a\":\"x/y\"}")->compactText()},
                                             {"rid", "r-1"},             {"n", "1.5"}};
    EXPECT_EQ(got, expected);
    // A body without a document gives no captures rather than empty texts.
    EXPECT_TRUE(ApiEvaluator::captures({capture("n", "n")}, response(200, "42")).empty());
}

// Equality with run and captures alone would also hold if both sides were wrong in the same way,
// so the captured values and the schema message are checked against literal texts too.
TEST(ApiEvaluator, OneEvaluationGivesWhatRunAndCapturesGive)
{
    const ApiResponse r = response(201, R"({"id":7,"items":[{"name":"x"}]})", {{"Location", "/items/7"}}, 12);
    std::vector<ApiCheck> checks = {check(ApiCheckKind::status, CheckOp::contains, "2xx"),
                                    check(ApiCheckKind::json, CheckOp::equals, "x", "items[0].name"),
                                    check(ApiCheckKind::schema, CheckOp::equals, R"({"required":["id","name"]})")};
    ApiCapture id = ApiCapture::make();
    id.variable = "id";
    id.path = "id";
    ApiCapture location = ApiCapture::make();
    location.variable = "where";
    location.path = "location";
    location.fromHeader = true;
    const ApiEvaluator::Evaluation e = ApiEvaluator::evaluate(checks, {id, location}, r);
    EXPECT_EQ(e.results, ApiEvaluator::run(checks, r));
    EXPECT_EQ(e.captured, ApiEvaluator::captures({id, location}, r));
    EXPECT_EQ(e.captured, (ApiEvaluator::Captured {{"id", "7"}, {"where", "/items/7"}}));
    // Only "name" is reported: "id" is at the top level, while the name inside items does not
    // count for the root. Index 2 relies on results keeping the order of the checks.
    EXPECT_EQ(e.results[2].actual, "$.name: is required");
}

} // namespace
