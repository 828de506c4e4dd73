// The API client's saved records: lenient reading, full writing, titles,
// copies and the URL and its params kept in step.

#include "api/ApiCollection.h"
#include "api/ApiRequest.h"
#include "localisation/L10n.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <functional>

using namespace mirelto;

namespace {

// The tests turn short JSON texts or hand-built records into API records and compare the results
// field by field or as whole values. The parsing helpers report a failure but still return an
// empty value, so the checks that follow run anyway. One helper builds a request with nothing left
// at its default, which the round-trip and equality tests share, and another recognises freshly
// generated ids, which differ on every run and so cannot be compared with a constant.
JSONValue parsed(const char* text)
{
    // Scalars are allowed so that texts such as "12" or "null" get through the parser and it is
    // fromJSON that has to refuse them.
    auto r = JSONValue::parseUtf8(QByteArray(text), {.allowScalars = true});
    EXPECT_TRUE(r.value) << text << ": " << r.error.toStdString();
    return r.value.value_or(JSONValue());
}

ApiRequest readRequest(const char* text)
{
    const auto r = ApiRequest::fromJSON(parsed(text));
    EXPECT_TRUE(r) << text;
    return r.value_or(ApiRequest());
}

bool isNewId(const QString& id)
{
    // The shape of a random (version 4) UUID in upper case without braces: the third group starts
    // with 4 and the fourth with 8, 9, A or B. Being static, the pattern is built once.
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"));
    return form.match(id).hasMatch();
}

// Every member differs from what reading "{}" would give, so a member lost in writing or reading
// comes back as its default and breaks equality. A new field needs a non-default value here to be
// covered.
ApiRequest everyFieldSet()
{
    ApiRequest r = ApiRequest::make(QStringLiteral("Users"), QStringLiteral("PATCH"),
                                    QStringLiteral("https://api.example.test/v1/users?page=2"));
    r.params = {ApiPair::make(QStringLiteral("page"), QStringLiteral("2")),
                ApiPair::make(QStringLiteral("off"), QStringLiteral("x"), false)};
    r.headers = {ApiPair::make(QStringLiteral("Accept"), QStringLiteral("application/json"))};
    r.bodyKind = ApiBodyKind::multipart;
    // The body holds a non-ASCII letter, a slash and an escaped quote, to exercise both UTF-8 and
    // JSON escaping.
    r.body = QStringLiteral("{\"a\": \"ü/\\\"\"}");
    r.form = {ApiPair::make(QStringLiteral("avatar"), QStringLiteral("~/a.png"), true, true)};
    // Filled by position with five strings in a row, so reordering the members of ApiAuth would
    // still compile but put the values in the wrong fields.
    r.auth = ApiAuth {ApiAuthKind::apiKey, QStringLiteral("t"), QStringLiteral("u"), QStringLiteral("p"),
                      QStringLiteral("X-Key"), QStringLiteral("k"), true};
    ApiCheck check = ApiCheck::make();
    check.enabled = false;
    check.kind = ApiCheckKind::json;
    check.path = QStringLiteral("data.items[0].id");
    check.op = CheckOp::notEquals;
    check.value = QStringLiteral("7");
    r.checks = {check};
    ApiCapture capture = ApiCapture::make();
    capture.enabled = false;
    capture.variable = QStringLiteral("token");
    capture.path = QStringLiteral("X-Token");
    capture.fromHeader = true;
    r.captures = {capture};
    return r;
}

TEST(ApiRecords, AnEmptyObjectReadsAsANewRequestAndWritesEveryMember)
{
    const ApiRequest r = readRequest("{}");
    EXPECT_TRUE(isNewId(r.id)) << r.id.toStdString();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.bodyKind, ApiBodyKind::none);
    EXPECT_EQ(r.auth, ApiAuth());
    EXPECT_EQ(r.auth.keyName, "X-API-Key");
    EXPECT_TRUE(r.params.empty() && r.headers.empty() && r.form.empty() && r.checks.empty() && r.captures.empty());

    const JSONValue written = r.toJSON();
    // The lists are compared in order as well as content, so an added, missing or renamed member
    // fails here.
    EXPECT_EQ(written.toObject().keys(),
              QStringList({"auth", "body", "bodyKind", "captures", "checks", "form", "headers", "id", "method",
                           "name", "params", "url"}));
    EXPECT_EQ(written.value(u"auth").toObject().keys(),
              QStringList({"inQuery", "keyName", "keyValue", "kind", "password", "token", "username"}));
    // A record without an id gets a new one each time it is read.
    EXPECT_NE(readRequest("{}").id, readRequest("{}").id);
}

TEST(ApiRecords, ReadingFallsBackFieldByField)
{
    struct Case {
        const char* json;
        // The lambdas return void, as ASSERT_ macros require; a failed one leaves only its own
        // lambda and the loop goes on to the next case.
        std::function<void(const ApiRequest&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"bodyKind":"graphql","auth":{"kind":"Bearer"},"checks":[{"op":"matches","kind":"JSON"}]})",
         [](const ApiRequest& r) {
             // Stored names match exactly, case included: "Bearer" and "JSON" count as unknown,
             // just like "graphql" and "matches". Each falls back alone, and the check row itself
             // is kept.
             EXPECT_EQ(r.bodyKind, ApiBodyKind::none);
             EXPECT_EQ(r.auth.kind, ApiAuthKind::none);
             ASSERT_EQ(r.checks.size(), 1u);
             EXPECT_EQ(r.checks[0].op, CheckOp::equals);
             EXPECT_EQ(r.checks[0].kind, ApiCheckKind::status);
         }},
        {R"({"headers":[{"enabled":"yes","key":"A"},{"enabled":false,"key":"B"}]})",
         [](const ApiRequest& r) {
             ASSERT_EQ(r.headers.size(), 2u);
             // A string is not taken for a boolean, so "yes" gives the default, which is true; the
             // real false in the next row is kept.
             EXPECT_TRUE(r.headers[0].enabled);
             EXPECT_FALSE(r.headers[1].enabled);
         }},
        {R"({"params":[{"key":"a"},"b",{"key":"c"}],"form":[{},{}]})",
         [](const ApiRequest& r) {
             // A single element that is not an object empties the whole list: "b" also costs the
             // valid rows "a" and "c". Empty objects are valid rows and read as defaults.
             EXPECT_TRUE(r.params.empty());
             ASSERT_EQ(r.form.size(), 2u);
             for (const ApiPair& p : r.form) {
                 EXPECT_TRUE(p.enabled && p.key.isEmpty() && p.value.isEmpty() && !p.file);
                 EXPECT_TRUE(isNewId(p.id));
             }
             EXPECT_NE(r.form[0].id, r.form[1].id);
         }},
        {R"({"auth":"bearer secret"})", [](const ApiRequest& r) { EXPECT_EQ(r.auth, ApiAuth()); }},
        {R"({"auth":[{"kind":"basic"}]})", [](const ApiRequest& r) { EXPECT_EQ(r.auth, ApiAuth()); }},
        {R"({"id":"","auth":{"keyName":"","kind":"apiKey"}})",
         [](const ApiRequest& r) {
             // An empty string that is present is kept, even for the id and key name, whose
             // defaults are not empty. Only a missing or wrongly typed value is replaced.
             EXPECT_EQ(r.id, "");
             EXPECT_EQ(r.auth.keyName, "");
             EXPECT_EQ(r.auth.kind, ApiAuthKind::apiKey);
         }},
        {R"({"id":42,"name":5,"method":7,"url":["x"],"body":{"a":1},"params":{"key":"a"}})",
         [](const ApiRequest& r) {
             // Wrong types are not converted: 42 does not become "42" but gives way to a new id. A
             // lone object in place of the params array is not wrapped into a list either.
             EXPECT_TRUE(isNewId(r.id));
             EXPECT_EQ(r.name, "");
             EXPECT_EQ(r.method, "GET");
             EXPECT_EQ(r.url, "");
             EXPECT_EQ(r.body, "");
             EXPECT_TRUE(r.params.empty());
         }},
        {R"({"method":null,"name":null,"auth":null,"captures":[{"fromHeader":1,"enabled":null,"variable":"v"}]})",
         [](const ApiRequest& r) {
             // A null counts as a missing member, and the number 1 does not count as true.
             EXPECT_EQ(r.method, "GET");
             EXPECT_EQ(r.auth, ApiAuth());
             ASSERT_EQ(r.captures.size(), 1u);
             EXPECT_FALSE(r.captures[0].fromHeader);
             EXPECT_TRUE(r.captures[0].enabled);
             EXPECT_EQ(r.captures[0].variable, "v");
         }},
        {R"({"method":"get ","name":"  ","extra":{"deep":[1,2]},"bodyKind":"json"})",
         [](const ApiRequest& r) {
             // Text is stored as it came, without trimming or changing case, and unknown members
             // such as "extra" are ignored.
             EXPECT_EQ(r.method, "get ");
             EXPECT_EQ(r.name, "  ");
             EXPECT_EQ(r.bodyKind, ApiBodyKind::json);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(readRequest(c.json));
    }
    // Fallbacks apply only inside an object; any other top-level value yields no record at all.
    for (const char* notAnObject : {"[]", "\"request\"", "12", "null", "true"}) {
        EXPECT_FALSE(ApiRequest::fromJSON(parsed(notAnObject))) << notAnObject;
        EXPECT_FALSE(ApiCollection::fromJSON(parsed(notAnObject))) << notAnObject;
        EXPECT_FALSE(ApiEnvironment::fromJSON(parsed(notAnObject))) << notAnObject;
    }

    const auto collection = ApiCollection::fromJSON(
        parsed(R"({"name":"C","open":false,"requests":[{"name":"a"},7],"variables":[{"key":"base"}]})"));
    ASSERT_TRUE(collection);
    EXPECT_FALSE(collection->open);
    // The 7 empties the requests, but the damage stays in that list: the variables beside it are
    // still read.
    EXPECT_TRUE(collection->requests.empty());
    ASSERT_EQ(collection->variables.size(), 1u);
    EXPECT_TRUE(ApiCollection::fromJSON(parsed(R"({"open":"no"})"))->open);
}

TEST(ApiRecords, EveryFieldSurvivesWritingAndReading)
{
    const ApiRequest request = everyFieldSet();
    // Requests make the trip through the pretty form and the other records through the compact
    // one, so both writers are covered.
    const auto back = ApiRequest::fromJSON(*JSONValue::parseUtf8(request.toJSON().toPrettyJson()).value);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, request);
    EXPECT_EQ(qHash(*back), qHash(request));

    ApiCollection collection = ApiCollection::make(QStringLiteral("Shop"));
    collection.requests = {request, ApiRequest::make()};
    collection.variables = {ApiPair::make(QStringLiteral("base"), QStringLiteral("https://x.test"))};
    collection.open = false;
    // This compares an optional with a record, so a failed read is unequal and fails without being
    // dereferenced.
    EXPECT_EQ(ApiCollection::fromJSON(*JSONValue::parseUtf8(collection.toJSON().toCompactJson()).value), collection);

    ApiEnvironment environment = ApiEnvironment::make(QStringLiteral("Staging"));
    environment.variables = {ApiPair::make(QStringLiteral("token"), QStringLiteral("abc"), false)};
    EXPECT_EQ(ApiEnvironment::fromJSON(*JSONValue::parseUtf8(environment.toJSON().toCompactJson()).value),
              environment);
}

TEST(ApiRecords, EqualityIncludesIdsAndHashesAgree)
{
    const ApiPair a = ApiPair::make(QStringLiteral("k"), QStringLiteral("v"));
    ApiPair b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the id changes here, so two rows with the same key and value are still different
    // records.
    b.id = newRecordId();
    EXPECT_NE(a, b);

    const ApiRequest r = everyFieldSet();
    ApiRequest changed = r;
    changed.checks[0].value = QStringLiteral("8");
    EXPECT_NE(r, changed);
    // The set needs equality and hash to agree: the repeated request collapses into one entry,
    // while the one whose check value went from "7" to "8" stays separate, giving 2.
    QSet<ApiRequest> set {r, r, changed};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(QSet<ApiCheck>({r.checks[0], r.checks[0]}).size(), 1);
    EXPECT_EQ(QSet<ApiCapture>({r.captures[0]}).size(), 1);
    EXPECT_EQ(QSet<ApiAuth>({r.auth, ApiAuth()}).size(), 2);
}

TEST(ApiRecords, TitleNamesTheRequest)
{
    struct Case {
        const char* name;
        const char* url;
        const char* title;
    };
    const Case cases[] = {
        {"", "  ws://h/api/items?x=1\t", "h/api/items"},
        {"", "ws://h/users?page=2", "h/users"},
        {"", "   ", "New request"},
        {"", "", "New request"},
        {"", "h/p?q", "h/p"},
        {"", "http://a/?next=https://b/c?d", "b/c"},
        {"", "\nh/x \n", "\nh/x \n"},
        {"Mine", "http://h/x", "Mine"},
        {"  ", "http://h/x", "  "},
    };
    // The placeholder is localised, so the language is fixed before comparing with English text.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    for (const Case& c : cases) {
        ApiRequest r;
        r.name = QString::fromUtf8(c.name);
        r.url = QString::fromUtf8(c.url);
        EXPECT_EQ(r.title(), QString::fromUtf8(c.title)) << c.url;
    }
}

TEST(ApiRecords, CopyGivesEveryRowAFreshId)
{
    ApiRequest source = ApiRequest::make(QStringLiteral("n"), QStringLiteral("POST"), QStringLiteral("h/p"));
    source.headers = {ApiPair::make(QStringLiteral("A"), QStringLiteral("1")), ApiPair::make(QStringLiteral("B"), {})};
    source.checks = {ApiCheck::make()};
    const ApiRequest copy = source.copy();
    EXPECT_NE(copy.id, source.id);
    ASSERT_EQ(copy.headers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy.headers[i].id, source.headers[i].id);
        // With the source's id put back, the row must equal the original, which shows that the id
        // was the only thing changed.
        ApiPair same = copy.headers[i];
        same.id = source.headers[i].id;
        EXPECT_EQ(same, source.headers[i]);
    }
    EXPECT_NE(copy.checks[0].id, source.checks[0].id);
    // The same idea for the whole request: the id and the two lists already checked are restored,
    // and all other fields must match.
    ApiRequest rest = copy;
    rest.id = source.id;
    rest.headers = source.headers;
    rest.checks = source.checks;
    EXPECT_EQ(rest, source);
}

TEST(ApiRecords, TheUrlAndItsParamsStayInStep)
{
    ApiRequest r;
    r.url = QStringLiteral("h/p?old=1#f");
    const ApiPair a = ApiPair::make(QStringLiteral("a"), QStringLiteral("1"));
    const ApiPair b = ApiPair::make(QStringLiteral("b"), QStringLiteral("2"), false);
    const ApiPair blank = ApiPair::make();
    r.setParams({a, b, blank});
    // The new query replaces "old=1", and the fragment goes with it. The disabled b and the blank
    // row stay in params but are not written to the URL.
    EXPECT_EQ(r.url, "h/p?a=1");
    EXPECT_EQ(r.params, (std::vector<ApiPair> {a, b, blank}));
    r.setParams({b, blank});
    // With no row left to write, the question mark goes too.
    EXPECT_EQ(r.url, "h/p");
    r.setParams({ApiPair::make({}, QStringLiteral("v")), ApiPair::make(QStringLiteral("k"), {}),
                 ApiPair::make(QStringLiteral("s p"), QStringLiteral("&="))});
    // A row with either a key or a value is written, with its equals sign, and nothing is
    // percent-encoded: key "s p" with value "&=" becomes "s p=&=".
    EXPECT_EQ(r.url, "h/p?=v&k=&s p=&=");

    const ApiPair pa = ApiPair::make(QStringLiteral("a"), QStringLiteral("1"));
    const ApiPair pb = ApiPair::make(QStringLiteral("b"), QStringLiteral("2"), false, true);
    ApiPair pc = ApiPair::make(QStringLiteral("c"), QStringLiteral("3"));
    // Set so that the test can see whether a reused row keeps the fields a URL cannot express.
    pc.file = true;
    r.params = {pa, pb, pc};
    r.setURL(QStringLiteral("h/p?x=1&y=2"));
    EXPECT_EQ(r.url, "h/p?x=1&y=2");
    ASSERT_EQ(r.params.size(), 3u);
    // Query items fill the enabled rows in order, keeping their ids: x=1 goes into pa and y=2
    // skips the disabled pb to land in pc. Disabled rows are absent from the URL, so they are kept
    // unchanged and moved to the end.
    EXPECT_EQ(r.params[0].id, pa.id);
    EXPECT_EQ(r.params[0].key, "x");
    EXPECT_EQ(r.params[1].id, pc.id);
    EXPECT_EQ(r.params[1].value, "2");
    EXPECT_TRUE(r.params[1].file);
    EXPECT_EQ(r.params[2], pb);

    r.params = {pa, pb, pc};
    r.setURL(QStringLiteral("h/p"));
    // Without a query the enabled rows are dropped, and the disabled one survives.
    EXPECT_EQ(r.params, (std::vector<ApiPair> {pb}));

    r.params = {pb};
    r.setURL(QStringLiteral("h/p?n=%20&n"));
    // No enabled row is there to reuse, so both items get new rows ahead of pb. The "%20" is not
    // decoded, and "n" without an equals sign still makes a row.
    ASSERT_EQ(r.params.size(), 3u);
    EXPECT_TRUE(isNewId(r.params[0].id));
    EXPECT_EQ(r.params[0].value, "%20");
    EXPECT_TRUE(r.params[1].enabled && !r.params[1].file);
    EXPECT_EQ(r.params[2], pb);
}

TEST(ApiRecords, EnumerationsKeepTheirStoredNames)
{
    // These strings are what saved files contain, so renaming one would make existing records fall
    // back to the default when read.
    EXPECT_EQ(rawValue(CheckOp::notEquals), "notEquals");
    EXPECT_EQ(fromRaw<CheckOp>(u"exists"), CheckOp::exists);
    // An unknown or differently cased name gives no value, leaving the choice of default to the
    // caller.
    EXPECT_EQ(fromRaw<CheckOp>(u"Exists"), std::nullopt);
    EXPECT_EQ(allCases<CheckOp>(),
              (std::vector<CheckOp> {CheckOp::equals, CheckOp::notEquals, CheckOp::contains, CheckOp::exists}));
    EXPECT_EQ(checkOpLabel(CheckOp::notEquals), QString(QChar(0x2260)));
    EXPECT_EQ(rawValue(ApiBodyKind::multipart), "multipart");
    EXPECT_EQ(apiBodyKindTitle(ApiBodyKind::multipart), "form-data");
    EXPECT_EQ(rawValue(ApiAuthKind::apiKey), "apiKey");
    std::vector<ApiCheckKind> withPath;
    for (ApiCheckKind k : allCases<ApiCheckKind>())
        if (apiCheckKindNeedsPath(k))
            withPath.push_back(k);
    EXPECT_EQ(withPath, (std::vector<ApiCheckKind> {ApiCheckKind::header, ApiCheckKind::json, ApiCheckKind::validate}));
}

TEST(ApiRecords, HostileJsonReadsLenientlyOrFailsCleanly)
{
    // Nesting past the parser's limit fails to parse; nothing is read.
    const QByteArray deep = "{\"auth\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    EXPECT_FALSE(JSONValue::parseUtf8(deep).value);

    QByteArray many = "{\"params\":[";
    for (int i = 0; i < 100000; ++i)
        many += i ? ",{\"key\":\"k\"}" : "{\"key\":\"k\"}";
    many += "]}";
    const auto manyRequest = ApiRequest::fromJSON(*JSONValue::parseUtf8(many).value);
    EXPECT_EQ(manyRequest->params.size(), 100000u);
    // The chop removes the closing "]}" so that a number can be appended as the last element; that
    // one bad element then discards all 100000 good rows.
    many.chop(2);
    many += ",1]}";
    EXPECT_TRUE(ApiRequest::fromJSON(*JSONValue::parseUtf8(many).value)->params.empty());

    const QByteArray longName = "{\"name\":\"" + QByteArray(50 << 20, 'n') + "\"}";
    // 50 << 20 is 52428800 characters, all ASCII, so the byte count going in equals the QString
    // length coming out.
    EXPECT_EQ(ApiRequest::fromJSON(*JSONValue::parseUtf8(longName).value)->name.size(), 50 << 20);

    // A lone surrogate either fails to parse or reads as some text.
    const auto lone = JSONValue::parseUtf8(R"({"name":"a\ud800b","method":"\udfff"})");
    // Both outcomes are accepted; if the text does parse, the request must still read and its name
    // must not be empty.
    if (lone.value) {
        const auto r = ApiRequest::fromJSON(*lone.value);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->name.isEmpty());
    }
}

} // namespace
