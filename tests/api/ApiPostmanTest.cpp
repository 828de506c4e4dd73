// Reading Postman collections and environments, and writing them back.

#include "api/ApiPostman.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Checks ApiPostman on JSON written out in the tests: load() gives a collection, an environment or
// nothing, the export functions write them back, and urlParts() splits a URL. Small helpers unwrap
// load()'s variant, wrap a single request in a collection and flatten pairs into strings, so that
// tables of cases stay short. The tests share no state. They cover recognition and import first,
// then export, a round trip, URL splitting, and very large or malformed files.
std::optional<ApiCollection> loadCollection(const QByteArray& json)
{
    std::optional<ApiPostman::Imported> r = ApiPostman::load(json);
    if (!r || !std::holds_alternative<ApiCollection>(*r))
        return std::nullopt;
    return std::get<ApiCollection>(*r);
}

// Gives nothing both when load() fails and when the file is recognised as a collection, so
// asserting on the result also checks the recognition.
std::optional<ApiEnvironment> loadEnvironment(const QByteArray& json)
{
    std::optional<ApiPostman::Imported> r = ApiPostman::load(json);
    if (!r || !std::holds_alternative<ApiEnvironment>(*r))
        return std::nullopt;
    return std::get<ApiEnvironment>(*r);
}

// The single request of a collection whose one item has this request.
ApiRequest only(const QByteArray& request)
{
    // The argument is pasted in as it stands, so it must be a complete JSON value: an object, or a
    // string with its own quotes.
    const auto c = loadCollection(R"({"item":[{"name":"R","request":)" + request + "}]}");
    EXPECT_TRUE(c && c->requests.size() == 1);
    // After a failed import an empty request is returned, so the caller goes on to fail its
    // comparisons instead of reading past the end of the list.
    return c && !c->requests.empty() ? c->requests[0] : ApiRequest {};
}

// Writes an enabled pair as key=value and a disabled one as key~value, in order: key b with value
// 2, switched off, becomes "b~2". The file flag is not shown, so tests check it separately.
QStringList keys(const std::vector<ApiPair>& pairs)
{
    QStringList out;
    for (const ApiPair& p : pairs)
        out << p.key + (p.enabled ? "=" : "~") + p.value;
    return out;
}

// A parse error is recorded as a failure, and a default value is returned so that the test can go
// on.
JSONValue parsed(const QByteArray& bytes)
{
    const auto r = JSONValue::parseUtf8(bytes);
    EXPECT_TRUE(r) << r.error.toStdString();
    return r ? *r.value : JSONValue();
}

} // namespace

TEST(ApiPostman, RecognisesCollectionsAndEnvironments)
{
    struct Case {
        const char* name;
        QByteArray json;
        int kind; // 0 nothing, 1 collection, 2 environment
    };
    // A collection is recognised by "info" or "item" alone, and "item" may even have the wrong
    // type. An environment needs "values" to be a list, and [1] is refused because its entry is
    // not an object. An empty list is accepted, as EnvironmentValues shows.
    const std::vector<Case> cases = {
        {"info only", R"({"info":{"name":"Only info"}})", 1},
        {"item only", R"({"item":[]})", 1},
        {"item of another type", R"({"item":5})", 1},
        {"values of objects", R"({"values":[{"key":"a"}]})", 2},
        {"values not of objects", R"({"values":[1]})", 0},
        {"neither", R"({"name":"x"})", 0},
        {"a top-level list", R"([{"item":[]}])", 0},
        {"not JSON", "not json", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ApiPostman::load(c.json);
        // Maps the result to the numbers in Case: nothing is 0, and the variant's index plus one
        // gives 1 for a collection and 2 for an environment. Changing the order of the variant's
        // types would break this.
        EXPECT_EQ(r ? int(r->index()) + 1 : 0, c.kind);
    }
    const auto info = loadCollection(R"({"info":{"name":"Only info"}})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Only info");
    EXPECT_TRUE(info->requests.empty());
    EXPECT_TRUE(info->open);
    // A name that is not a string falls back to "Imported", as a missing one does for environments
    // below.
    EXPECT_EQ(loadCollection(R"({"item":[],"info":{"name":3}})")->name, "Imported");
}

TEST(ApiPostman, EnvironmentValues)
{
    // Nine of the eleven entries survive: the one without a key and the one with a numeric key are
    // dropped.
    const auto env = loadEnvironment(R"({"values":[
        {"key":"a","value":"x","enabled":false},
        {"key":"b","value":"y","disabled":true},
        {"key":"c","value":5},
        {"key":"d","value":1.5,"enabled":true,"disabled":true},
        {"key":"e","value":true},
        {"key":"f","value":false},
        {"key":"g","value":null},
        {"key":"h"},
        {"key":"i","value":[1,{"b":2}]},
        {"value":"no key"},
        {"key":7,"value":"numeric key"}]})");
    ASSERT_TRUE(env);
    EXPECT_EQ(env->name, "Imported");
    // Either "enabled": false or "disabled": true switches a variable off, but d has both flags
    // true and stays on, so "enabled" wins when present. Values become text: true is 1, false is
    // 0, null and a missing value are empty, and a list is written as compact JSON.
    EXPECT_EQ(keys(env->variables),
              QStringList({"a~x", "b~y", "c=5", "d=1.5", "e=1", "f=0", "g=", "h=", "i=[1,{\"b\":2}]"}));
    EXPECT_EQ(loadEnvironment(R"({"name":"Staging","values":[]})")->name, "Staging");
}

TEST(ApiPostman, FoldersFlattenAndPassTheirAuthDown)
{
    // Auth passes from the collection through the folders to the requests. An unsupported type on
    // a folder, as in "Odd", leaves the inherited auth in place, while on a request, as in
    // "Unsupported", it gives none. "noauth" on a folder stops the inheritance for what is inside
    // it.
    const QByteArray json = R"({
      "info": {"name": "C"},
      "auth": {"type": "bearer", "bearer": [{"key": "token", "value": "collection-token"}]},
      "item": [
        {"name": "Top", "request": {"url": "http://h/top"}},
        {"name": "A", "item": [
          {"name": "B", "item": [{"name": "R", "request": {"url": "http://h/r"}}]},
          {"name": "Odd", "auth": {"type": "hawk"}, "item": [{"name": "In odd", "request": {"url": "http://h/o"}}]},
          {"name": "Closed", "auth": {"type": "noauth"}, "item": [{"name": "In closed", "request": "http://h/c"}]},
          {"name": "Own", "request": {"url": "http://h/own", "auth": {"type": "basic", "basic": {"username": "u", "password": "p"}}}},
          {"name": "Unsupported", "request": {"url": "http://h/u", "auth": {"type": "digest"}}},
          {"name": "Text", "request": "http://h/text?x=1"},
          {"request": {"url": "http://h/nameless"}},
          {"name": "Not a request"},
          {"name": "Broken folder", "item": [1]}
        ]}
      ]})";
    const auto c = loadCollection(json);
    ASSERT_TRUE(c);
    struct Expect {
        QString name;
        ApiAuthKind kind;
        QString secret;
    };
    // Eight requests come out. "Not a request" has neither a request nor items, and the sole entry
    // of "Broken folder" is not an object, so neither adds one. An item without a name keeps its
    // folder prefix, which leaves "A / ".
    const std::vector<Expect> expected = {
        {"Top", ApiAuthKind::bearer, "collection-token"},
        {"A / B / R", ApiAuthKind::bearer, "collection-token"},
        {"A / Odd / In odd", ApiAuthKind::bearer, "collection-token"},
        {"A / Closed / In closed", ApiAuthKind::none, ""},
        {"A / Own", ApiAuthKind::basic, "p"},
        {"A / Unsupported", ApiAuthKind::none, ""},
        {"A / Text", ApiAuthKind::bearer, "collection-token"},
        {"A / ", ApiAuthKind::bearer, "collection-token"},
    };
    ASSERT_EQ(c->requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        const ApiRequest& r = c->requests[i];
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.auth.kind, expected[i].kind);
        // Basic auth is checked by its password and the other kinds by their token, which is empty
        // for none.
        EXPECT_EQ(r.auth.kind == ApiAuthKind::basic ? r.auth.password : r.auth.token, expected[i].secret);
        // The default key name survives whatever kind is imported.
        EXPECT_EQ(r.auth.keyName, "X-API-Key");
    }
    // Index 6 is "A / Text", whose request is a bare string: it is read as a GET, and the query is
    // split into parameters.
    const ApiRequest& text = c->requests[6];
    EXPECT_EQ(text.method, "GET");
    EXPECT_EQ(text.url, "http://h/text?x=1");
    EXPECT_EQ(keys(text.params), QStringList({"x=1"}));
}

TEST(ApiPostman, URLs)
{
    struct Case {
        const char* name;
        QByteArray url;
        QString text;
        QStringList params;
    };
    const std::vector<Case> cases = {
        {"raw with a query list", R"({"raw":"http://h/p?a=1","query":[{"key":"a","value":"1"},{"key":"b","value":"2","disabled":true}]})",
         "http://h/p?a=1", {"a=1", "b~2"}},
        {"parts", R"({"protocol":"p","host":["x","y"],"path":["v1","users"]})", "p://x.y/v1/users", {}},
        {"parts without a protocol", R"({"host":["x","y"],"path":["v1"]})", "x.y/v1", {}},
        {"parts with a query", R"({"protocol":"https","host":["h"],"query":[{"key":"b","value":"2","disabled":true},{"key":"a","value":"1"}]})",
         "https://h?a=1", {"a=1", "b~2"}},
        {"a host as one string is not read", R"({"protocol":"https","host":"h","path":["x"]})", "https:///x", {}},
        {"an empty path list", R"({"host":["h"],"path":[]})", "h", {}},
        {"raw of another type", R"({"raw":5,"host":["h"]})", "h", {}},
        {"a number", "5", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiRequest r = only(R"({"method":"post","url":)" + c.url + "}");
        // The method is given in lower case to show that import raises it.
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, c.text);
        EXPECT_EQ(keys(r.params), c.params);
    }
}

TEST(ApiPostman, BodiesAndHeaders)
{
    struct Case {
        const char* name;
        QByteArray body;
        ApiBodyKind kind;
        QString text;
        QStringList form;
    };
    // The language option picks the kind, with html treated as xml, but a raw text that starts
    // with a bracket after blanks becomes JSON even when marked as text. A disabled body, an
    // unsupported mode or a missing mode gives no body. An entry without a key is dropped from
    // urlencoded but kept in formdata, and of several file paths the first is taken. GraphQL
    // variables arrive as a string of JSON and become a nested object, or are left out if they do
    // not parse.
    const std::vector<Case> cases = {
        {"html is xml", R"({"mode":"raw","raw":"<p/>","options":{"raw":{"language":"html"}}})", ApiBodyKind::xml, "<p/>", {}},
        {"xml", R"({"mode":"raw","raw":"<a/>","options":{"raw":{"language":"xml"}}})", ApiBodyKind::xml, "<a/>", {}},
        {"json by language", R"({"mode":"raw","raw":"plain","options":{"raw":{"language":"json"}}})", ApiBodyKind::json, "plain", {}},
        {"text that looks like json", R"({"mode":"raw","raw":"\n\n  [1]","options":{"raw":{"language":"text"}}})", ApiBodyKind::json,
         "\n\n  [1]", {}},
        {"no options", R"({"mode":"raw","raw":"hello"})", ApiBodyKind::text, "hello", {}},
        {"raw not a string", R"({"mode":"raw","raw":7})", ApiBodyKind::text, "", {}},
        {"disabled", R"({"mode":"raw","raw":"x","disabled":true})", ApiBodyKind::none, "", {}},
        {"file mode", R"({"mode":"file","file":{"src":"/x"}})", ApiBodyKind::none, "", {}},
        {"no mode", R"({"raw":"x"})", ApiBodyKind::none, "", {}},
        {"urlencoded", R"({"mode":"urlencoded","urlencoded":[{"key":"a","value":"1"},{"key":"b","value":"2","disabled":true},{"value":"no key"}]})",
         ApiBodyKind::form, "", {"a=1", "b~2"}},
        {"formdata", R"({"mode":"formdata","formdata":[{"key":"f","type":"file","src":["/one","/two"]},{"key":"t","value":"v"},{"value":"nameless"},{"key":"s","type":"file","src":"/s","disabled":true},{"key":"n","type":"file","src":[]}]})",
         ApiBodyKind::multipart, "", {"f=/one", "t=v", "=nameless", "s~/s", "n="}},
        {"graphql", R"({"mode":"graphql","graphql":{"query":"{ a }","variables":"{\"id\": 7}"}})", ApiBodyKind::json,
         "{\n  \"query\" : \"{ a }\",\n  \"variables\" : {\n    \"id\" : 7\n  }\n}", {}},
        {"graphql with bad variables", R"({"mode":"graphql","graphql":{"query":"{ a }","variables":"nope"}})", ApiBodyKind::json,
         "{\n  \"query\" : \"{ a }\"\n}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same headers go with every body, which shows that no body case disturbs them, not
        // even those that end without a body.
        const ApiRequest r = only(R"({"url":"http://h","header":[{"key":"A","value":"1"},{"key":"B","value":"2","disabled":true}],"body":)" + c.body + "}");
        EXPECT_EQ(r.bodyKind, c.kind);
        EXPECT_EQ(r.body, c.text);
        EXPECT_EQ(keys(r.form), c.form);
        EXPECT_EQ(keys(r.headers), QStringList({"A=1", "B~2"}));
    }
    const ApiRequest files = only(R"({"url":"h","body":{"mode":"formdata","formdata":[{"key":"f","type":"file","src":"/x"}]}})");
    ASSERT_EQ(files.form.size(), 1u);
    // keys() does not show this flag, so the table above cannot check it.
    EXPECT_TRUE(files.form[0].file);
}

TEST(ApiPostman, AuthKinds)
{
    struct Case {
        const char* name;
        QByteArray auth;
        ApiAuth expected;
    };
    // The expected values start from a default ApiAuth and set just what the file gives. Fields
    // left alone, such as the key name in "key", therefore check the defaults.
    ApiAuth bearer;
    bearer.kind = ApiAuthKind::bearer;
    bearer.token = "t2";
    ApiAuth key;
    key.kind = ApiAuthKind::apiKey;
    key.keyValue = "v";
    ApiAuth keyInQuery = key;
    keyInQuery.keyName = "api_key";
    keyInQuery.inQuery = true;
    ApiAuth basic;
    basic.kind = ApiAuthKind::basic;
    basic.username = "u";
    // Auth attributes may be a list of key and value entries or a plain object. "in": "header"
    // gives the same result as no "in" at all. A type that is unsupported or missing gives a
    // default ApiAuth, even if a token is present.
    const std::vector<Case> cases = {
        {"bearer, a later key wins", R"({"type":"bearer","bearer":[{"key":"token","value":"t1"},{"key":"token","value":"t2"}]})", bearer},
        {"apikey without a key name", R"({"type":"apikey","apikey":[{"key":"value","value":"v"}]})", key},
        {"apikey in the header", R"({"type":"apikey","apikey":[{"key":"value","value":"v"},{"key":"in","value":"header"}]})", key},
        {"apikey in the query", R"({"type":"apikey","apikey":{"key":"api_key","value":"v","in":"query"}})", keyInQuery},
        {"basic without a password", R"({"type":"basic","basic":[{"key":"username","value":"u"}]})", basic},
        {"noauth", R"({"type":"noauth"})", ApiAuth {}},
        {"unsupported", R"({"type":"oauth2"})", ApiAuth {}},
        {"no type", R"({"bearer":[{"key":"token","value":"x"}]})", ApiAuth {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(only(R"({"url":"h","auth":)" + c.auth + "}").auth, c.expected);
    }
}

TEST(ApiPostman, ExportWritesTheSubset)
{
    ApiCollection c = ApiCollection::make("Shop / admin");
    // The pair with an empty key, like the ones in the parameters, headers and environment below,
    // must be absent from the output.
    c.variables = {ApiPair::make("base", "http://127.0.0.1:1"), ApiPair::make("", ""), ApiPair::make("off", "x", false)};
    ApiRequest r = ApiRequest::make(QString(), "POST", "{{base}}/v1/items?a=1#top");
    r.setParams({ApiPair::make("a", "1"), ApiPair::make("b", "2", false), ApiPair::make("", "")});
    // Set again after setParams(), so that the exported text is exactly this one, fragment
    // included, whatever setParams() does to the URL.
    r.url = "{{base}}/v1/items?a=1#top";
    r.headers = {ApiPair::make("X-One", "1"), ApiPair::make("", "")};
    r.bodyKind = ApiBodyKind::text;
    // The text starts like JSON but is marked as text. Export goes by the body kind, so the
    // language written is "text".
    r.body = "{not json";
    r.auth.kind = ApiAuthKind::apiKey;
    r.auth.keyValue = "k";
    r.auth.inQuery = true;
    r.checks = {ApiCheck::make()};
    ApiRequest plain = ApiRequest::make("Plain", "GET", "https://h.test:8443/a/b/");
    ApiRequest multipart = ApiRequest::make("Upload", "PUT", "http://[::1]:9/u");
    multipart.bodyKind = ApiBodyKind::multipart;
    multipart.form = {ApiPair::make("f", "/tmp/a.png", true, true), ApiPair::make("t", "v", false)};
    c.requests = {r, plain, multipart};

    const std::optional<QByteArray> bytes = ApiPostman::exportCollection(c);
    ASSERT_TRUE(bytes);
    // Slashes must be written plainly, not as the escaped form JSON also allows.
    EXPECT_FALSE(bytes->contains("\\/"));
    const JSONValue doc = parsed(*bytes);
    EXPECT_EQ(doc.value(u"info"), JSONValue::object({{"name", "Shop / admin"}, {"_postman_id", c.id}, {"schema", ApiPostman::schema}}));
    // The "disabled" flag is written for a variable that is off and left out for one that is on.
    EXPECT_EQ(doc.value(u"variable"), parsed(R"([{"key":"base","value":"http://127.0.0.1:1"},{"key":"off","value":"x","disabled":true}])"));
    const JSONValue first = doc.value(u"item").at(0);
    // The request has no name, so its title is written: the URL without query and fragment.
    EXPECT_EQ(first.value(u"name"), JSONValue("{{base}}/v1/items"));
    // The whole request is compared, so an extra field would fail, for instance one for the check
    // added above. The query comes from the parameter list, which is how the disabled b is kept
    // although the raw URL lacks it. The key name was not set and is written as the default.
    EXPECT_EQ(first.value(u"request").toCompactJson(), parsed(R"({
        "method": "POST",
        "header": [{"key": "X-One", "value": "1"}],
        "url": {"raw": "{{base}}/v1/items?a=1#top", "host": ["{{base}}"], "path": ["v1", "items"], "hash": "top",
                "query": [{"key": "a", "value": "1"}, {"key": "b", "value": "2", "disabled": true}]},
        "body": {"mode": "raw", "raw": "{not json", "options": {"raw": {"language": "text"}}},
        "auth": {"type": "apikey", "apikey": [{"key": "key", "value": "X-API-Key", "type": "string"},
                 {"key": "value", "value": "k", "type": "string"}, {"key": "in", "value": "query", "type": "string"}]}})").toCompactJson());
    const JSONValue second = doc.value(u"item").at(1).value(u"request");
    // The trailing slash becomes an empty last segment, so /a/b/ gives a, b and "". The port is a
    // string, and the query list is present even when empty.
    EXPECT_EQ(second.value(u"url"), parsed(R"({"raw":"https://h.test:8443/a/b/","protocol":"https","host":["h","test"],"port":"8443","path":["a","b",""],"query":[]})"));
    // A request without body or auth has no such field at all, rather than a null one.
    EXPECT_FALSE(second.contains(u"body"));
    EXPECT_FALSE(second.contains(u"auth"));
    const JSONValue third = doc.value(u"item").at(2).value(u"request");
    // A file pair carries its path in "src", a text pair its content in "value".
    EXPECT_EQ(third.value(u"body"), parsed(R"({"mode":"formdata","formdata":[{"key":"f","type":"file","src":"/tmp/a.png"},{"key":"t","type":"text","value":"v","disabled":true}]})"));
    // The brackets keep an IPv6 address in one piece, and its colons are not taken for the port.
    EXPECT_EQ(third.value(u"url").value(u"host"), parsed(R"(["[::1]"])"));

    ApiEnvironment env = ApiEnvironment::make("dev");
    env.variables = {ApiPair::make("a", "1"), ApiPair::make("b", "2", false), ApiPair::make("", "")};
    // Unlike collection variables, environment values have an explicit "enabled" flag whether they
    // are on or off.
    EXPECT_EQ(parsed(*ApiPostman::exportEnvironment(env)), parsed(R"({"id":")" + env.id.toUtf8() + R"(","name":"dev",
        "values":[{"key":"a","value":"1","enabled":true},{"key":"b","value":"2","enabled":false}],
        "_postman_variable_scope":"environment"})"));
}

TEST(ApiPostman, AnExportReadsBackWithFreshIds)
{
    ApiCollection c = ApiCollection::make("Round trip");
    ApiRequest json = ApiRequest::make("Json", "PATCH", QString());
    json.setURL("https://h.test/a?x=1");
    json.headers = {ApiPair::make("A", "1"), ApiPair::make("B", "2", false)};
    json.bodyKind = ApiBodyKind::json;
    json.body = "{\"a\": 1}";
    json.auth.kind = ApiAuthKind::bearer;
    json.auth.token = "tok";
    json.checks = {ApiCheck::make()};
    json.captures = {ApiCapture::make()};
    ApiRequest text = ApiRequest::make("Text", "POST", "http://h/t");
    text.bodyKind = ApiBodyKind::text;
    // The opening bracket makes import read this as JSON although it does not parse, so this
    // request changes its body kind on the way back.
    text.body = "[looks like json";
    // The name contains the separator that import puts between folders, and it must come back
    // unchanged.
    ApiRequest form = ApiRequest::make("Folder / Form", "POST", "http://h/f");
    form.bodyKind = ApiBodyKind::form;
    form.form = {ApiPair::make("k", "v"), ApiPair::make("off", "o", false)};
    form.auth.kind = ApiAuthKind::basic;
    form.auth.username = "u";
    form.auth.password = "p";
    // With no name set, the title is exported and comes back as the name, which is why the loop
    // compares b.name with a.title().
    ApiRequest key = ApiRequest::make(QString(), "GET", "http://h/k");
    key.auth.kind = ApiAuthKind::apiKey;
    key.auth.keyName = "X-Key";
    key.auth.keyValue = "secret";
    c.requests = {json, text, form, key};
    c.variables = {ApiPair::make("v", "1")};

    const auto back = loadCollection(*ApiPostman::exportCollection(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.name);
    // Import gives new ids to the collection and its requests, so the copy can stand beside the
    // original.
    EXPECT_NE(back->id, c.id);
    ASSERT_EQ(back->requests.size(), c.requests.size());
    for (size_t i = 0; i < c.requests.size(); ++i) {
        const ApiRequest& a = c.requests[i];
        const ApiRequest& b = back->requests[i];
        SCOPED_TRACE(a.title().toStdString());
        EXPECT_NE(a.id, b.id);
        EXPECT_EQ(b.name, a.title());
        EXPECT_EQ(b.method, a.method);
        EXPECT_EQ(b.url, a.url);
        EXPECT_EQ(keys(b.params), keys(a.params));
        EXPECT_EQ(keys(b.headers), keys(a.headers));
        EXPECT_EQ(b.body, a.body);
        EXPECT_EQ(keys(b.form), keys(a.form));
        EXPECT_EQ(b.auth, a.auth);
        // Checks and captures are not carried by the exported file, so the request that had both
        // comes back without them.
        EXPECT_TRUE(b.checks.empty());
        EXPECT_TRUE(b.captures.empty());
    }
    // The loop leaves out the body kind because of this case.
    EXPECT_EQ(back->requests[1].bodyKind, ApiBodyKind::json) << "a text body that looks like JSON comes back as JSON";
    EXPECT_EQ(keys(back->variables), QStringList({"v=1"}));
}

TEST(ApiPostman, URLPartsAsNewmanReadsThem)
{
    struct Case {
        const char* raw;
        std::optional<QString> protocol;
        QStringList host;
        std::optional<QString> port;
        std::optional<QStringList> path;
        std::optional<QString> hash;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080/a/b?x=1#h", "http", {"127", "0", "0", "1"}, "8080", QStringList {"a", "b"}, "h"},
        {"{{base}}/users/{{id}}", std::nullopt, {"{{base}}"}, std::nullopt, QStringList {"users", "{{id}}"}, std::nullopt},
        {"https://api.example.test", "https", {"api", "example", "test"}, std::nullopt, std::nullopt, std::nullopt},
        {"h/", std::nullopt, {"h"}, std::nullopt, QStringList {""}, std::nullopt},
        {"http://[::1]:9/", "http", {"[::1]"}, "9", QStringList {""}, std::nullopt},
        {"", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const ApiPostman::URLParts p = ApiPostman::urlParts(QString::fromUtf8(c.raw));
        EXPECT_EQ(p.protocol, c.protocol);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.path, c.path);
        EXPECT_EQ(p.hash, c.hash);
    }
}

TEST(ApiPostman, HostileFilesGiveAPartialImportOrNothing)
{
    QByteArray many = R"({"item":[)";
    // The first entry goes in without a comma before it, and the others with one.
    for (int i = 0; i < 100000; ++i)
        many += QByteArray(i ? "," : "") + R"({"name":"r","request":"http://h/)" + QByteArray::number(i) + "\"}";
    many += "]}";
    QByteArray deep;
    // The outer object and list and the leaf add three more levels to the 500, which still stays
    // under 512.
    const int depth = 250; // two levels of JSON per folder: 500 of the parser's 512
    for (int i = 0; i < depth; ++i)
        deep += R"({"name":"f","item":[)";
    deep += R"({"name":"leaf","request":"http://h"})";
    for (int i = 0; i < depth; ++i)
        deep += "]}";
    // 20 << 20 is 20971520 bytes, used for the name and again for the URL, so the file is about 40
    // MB.
    const QByteArray huge = R"({"item":[{"name":")" + QByteArray(20 << 20, 'n') + R"(","request":{"url":")" + QByteArray(20 << 20, 'u') + R"("}}]})";
    // Nearly every field has the wrong type. The body mode is a valid string, though, and is meant
    // to be honoured.
    const QByteArray wrongTypes = R"({"info":[],"auth":"x","variable":{},"item":[{"name":5,"request":{"method":7,"url":{"raw":[],"query":"q","host":[1],"path":{}},"header":{"k":"v"},"body":{"mode":"formdata","formdata":{}},"auth":[]}}]})";
    QByteArray tooDeep;
    // Two levels for each of 600 items make 1200, beyond the parser's limit. The brackets are also
    // left open, so the text is not complete JSON either.
    for (int i = 0; i < 600; ++i)
        tooDeep += R"({"item":[)";

    const auto m = loadCollection(many);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->requests.size(), 100000u);
    const auto d = loadCollection("{\"item\":[" + deep + "]}");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->requests.size(), 1u);
    // The name holds the whole chain of folders, so just its end is compared.
    EXPECT_TRUE(d->requests[0].name.endsWith("f / leaf"));
    const auto h = loadCollection(huge);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->requests[0].name.size(), 20 << 20);
    const auto w = loadCollection(wrongTypes);
    ASSERT_TRUE(w);
    // One badly typed request is kept with defaults instead of being dropped: a numeric method
    // becomes GET, the URL is empty, and the multipart kind stays while its list, not being one,
    // gives no pairs.
    ASSERT_EQ(w->requests.size(), 1u);
    EXPECT_EQ(w->requests[0].method, "GET");
    EXPECT_EQ(w->requests[0].url, "");
    EXPECT_EQ(w->requests[0].bodyKind, ApiBodyKind::multipart);
    EXPECT_TRUE(w->requests[0].form.empty());
    EXPECT_EQ(w->name, "Imported");
    EXPECT_FALSE(ApiPostman::load(tooDeep));
    // The bytes ff and fe cannot occur in UTF-8, so nothing is imported although a well-formed
    // collection follows them.
    EXPECT_FALSE(ApiPostman::load("\xff\xfe{\"item\":[]}"));
}
