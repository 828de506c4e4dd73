// Building a request ready to send: headers in order, authentication, bodies,
// multipart read back by Python's email parser, refused input, and the result
// on the wire through the HTTP engine.

#include "api/ApiBuilder.h"
#include "localisation/L10n.h"

#include "support/HTTPFetch.h"
#include "support/HTTPTestServer.h"
#include "support/TestSupport.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using namespace mirelto;

namespace {

using Headers = std::vector<std::pair<QString, QString>>;

// The plain request that the cases start from. They set headers, authentication and body on it
// afterwards, so what they leave alone keeps its default.
ApiRequest requestTo(const char* url, const char* method = "GET")
{
    return ApiRequest::make({}, QString::fromUtf8(method), QString::fromUtf8(url));
}

// Builds with a timeout of 30. A refusal is recorded as a test failure with its text and an empty
// request is returned, so a table of cases runs on to its end instead of stopping at a thrown
// std::get.
HTTPEngineRequest built(const ApiRequest& r, const ApiVariables& vars = {})
{
    auto result = ApiBuilder::urlRequest(r, vars, 30);
    if (const auto* error = std::get_if<ApiBuildError>(&result)) {
        ADD_FAILURE() << error->description().toStdString();
        return {};
    }
    return std::get<HTTPEngineRequest>(result);
}

// The counterpart of built() for input that must be refused: it gives the error, or nothing if the
// build went through.
std::optional<ApiBuildError> buildError(const ApiRequest& r, const ApiVariables& vars = {})
{
    auto result = ApiBuilder::urlRequest(r, vars, 30);
    if (const auto* error = std::get_if<ApiBuildError>(&result))
        return *error;
    return std::nullopt;
}

struct BuildCase {
    const char* name;
    std::function<void(ApiRequest&)> setUp;
    QString url;
    Headers headers;
    // No value means that no body is sent at all, which is not the same as an empty body. Both
    // occur in the table.
    std::optional<QByteArray> body;
};

TEST(ApiBuilder, BuildsTheExactHeadersAndBody)
{
    ApiVariables vars;
    // The host is used by the base URL of the cases. The user's name has a letter outside ASCII,
    // so the Basic case shows which bytes are encoded.
    vars.values = {{"host", "api.example.test"}, {"token", "t0k"}, {"user", "émile"}, {"name", "Ada"}};
    const std::vector<BuildCase> cases = {
        {"bearer", [](ApiRequest& r) { r.auth.kind = ApiAuthKind::bearer; r.auth.token = "{{token}}"; },
         "http://api.example.test/v1", {{"Authorization", "Bearer t0k"}}, std::nullopt},
        {"bearer kept from an own header",
         [](ApiRequest& r) {
             // Header names are compared without regard to case: the request's own lower-case
             // header wins and no second one is added.
             r.headers = {ApiPair::make("authorization", "Token x")};
             r.auth.kind = ApiAuthKind::bearer;
         },
         "http://api.example.test/v1", {{"authorization", "Token x"}}, std::nullopt},
        {"bearer with an empty token", [](ApiRequest& r) { r.auth.kind = ApiAuthKind::bearer; },
         "http://api.example.test/v1", {{"Authorization", "Bearer "}}, std::nullopt},
        {"basic, empty", [](ApiRequest& r) { r.auth.kind = ApiAuthKind::basic; },
         "http://api.example.test/v1", {{"Authorization", "Basic Og=="}}, std::nullopt},
        {"basic",
         [](ApiRequest& r) {
             // The variable is filled in first, then the UTF-8 bytes of émile:p:w are put into
             // Base64. The colon inside the password stays as it is. With both fields empty, the
             // lone colon gives the Og== of the case above.
             r.auth.kind = ApiAuthKind::basic;
             r.auth.username = "{{user}}";
             r.auth.password = "p:w";
         },
         "http://api.example.test/v1", {{"Authorization", "Basic w6ltaWxlOnA6dw=="}}, std::nullopt},
        {"api key in a header",
         [](ApiRequest& r) {
             // No key name is set here, so the expected X-API-Key is the default name.
             r.auth.kind = ApiAuthKind::apiKey;
             r.auth.keyValue = "k1";
         },
         "http://api.example.test/v1", {{"X-API-Key", "k1"}}, std::nullopt},
        {"api key header already there",
         [](ApiRequest& r) {
             r.headers = {ApiPair::make("x-api-key", "own")};
             r.auth.kind = ApiAuthKind::apiKey;
             r.auth.keyValue = "k1";
         },
         "http://api.example.test/v1", {{"x-api-key", "own"}}, std::nullopt},
        {"api key without a name",
         [](ApiRequest& r) {
             r.auth.kind = ApiAuthKind::apiKey;
             // An empty name is no error: the key is just left out.
             r.auth.keyName = "";
             r.auth.keyValue = "k1";
         },
         "http://api.example.test/v1", {}, std::nullopt},
        {"api key in the query after ?",
         [](ApiRequest& r) {
             // Name and value are escaped separately, so that an & or / inside them cannot split
             // the query: the blank becomes %20, & becomes %26, / becomes %2F and the Cyrillic
             // letters their UTF-8 escapes, while ~ stays.
             r.auth.kind = ApiAuthKind::apiKey;
             r.auth.inQuery = true;
             r.auth.keyName = "api key";
             r.auth.keyValue = "a&b/ключ~";
         },
         "http://api.example.test/v1?api%20key=a%26b%2F%D0%BA%D0%BB%D1%8E%D1%87~", {}, std::nullopt},
        {"api key in the query after &",
         [](ApiRequest& r) {
             // The address already has a query, so the key is joined to it with & and not with a
             // second question mark.
             r.url = "http://{{host}}/v1?page=2";
             r.auth.kind = ApiAuthKind::apiKey;
             r.auth.inQuery = true;
             r.auth.keyValue = "v";
         },
         "http://api.example.test/v1?page=2&X-API-Key=v", {}, std::nullopt},
        {"json after the request's headers and auth",
         [](ApiRequest& r) {
             // Written in lower case on purpose: the loop below expects the method in capitals.
             r.method = "post";
             // Blanks around a name are cut off but those around a value are kept, giving X-Name
             // with " Ada ". The pair that is switched off and the one whose name is only blanks
             // are dropped.
             r.headers = {ApiPair::make("  X-Name ", " {{name}} "), ApiPair::make("X-Off", "1", false),
                          ApiPair::make("  ", "blank name")};
             // Fixes the order: the request's own headers, then Authorization, then Content-Type.
             r.auth.kind = ApiAuthKind::bearer;
             r.auth.token = "t";
             r.bodyKind = ApiBodyKind::json;
             r.body = "{\"who\":\"{{name}}\"}";
         },
         "http://api.example.test/v1",
         {{"X-Name", " Ada "}, {"Authorization", "Bearer t"}, {"Content-Type", "application/json"}},
         QByteArray("{\"who\":\"Ada\"}")},
        {"json with its own content type",
         [](ApiRequest& r) {
             r.method = "PUT";
             // The user's own type replaces application/json and keeps its odd capitals.
             r.headers = {ApiPair::make("content-TYPE", "application/vnd.x+json")};
             r.bodyKind = ApiBodyKind::json;
             r.body = "[]";
         },
         "http://api.example.test/v1", {{"content-TYPE", "application/vnd.x+json"}}, QByteArray("[]")},
        {"get with an empty json body",
         [](ApiRequest& r) { r.bodyKind = ApiBodyKind::json; },
         "http://api.example.test/v1", {{"Content-Type", "application/json"}}, std::nullopt},
        {"post with an empty text body",
         [](ApiRequest& r) {
             // A POST with nothing typed still sends a body of zero length, while the GET in the
             // case above sends none.
             r.method = "POST";
             r.bodyKind = ApiBodyKind::text;
         },
         "http://api.example.test/v1", {{"Content-Type", "text/plain"}}, QByteArray()},
        {"xml", [](ApiRequest& r) { r.method = "POST"; r.bodyKind = ApiBodyKind::xml; r.body = "<a/>"; },
         "http://api.example.test/v1", {{"Content-Type", "application/xml"}}, QByteArray("<a/>")},
        {"form",
         [](ApiRequest& r) {
             r.method = "POST";
             r.bodyKind = ApiBodyKind::form;
             // Variables are filled in before escaping, so {{name}} & co becomes Ada%20%26%20co,
             // with %20 for a blank rather than a plus sign. Letters of other scripts stay
             // unescaped in the body. The pair switched off and the one without a key are left
             // out.
             r.form = {ApiPair::make("first name", "{{name}} & co"), ApiPair::make("off", "1", false),
                       ApiPair::make("", "no key"), ApiPair::make("é", "日本")};
         },
         "http://api.example.test/v1", {{"Content-Type", "application/x-www-form-urlencoded"}},
         QByteArray("first%20name=Ada%20%26%20co&é=日本")},
        {"a repeated name becomes one field",
         [](ApiRequest& r) {
             // Values of a repeated name are joined by a comma in the place and spelling of the
             // first, so X-Other comes after the joined field.
             r.headers = {ApiPair::make("Accept", "a/b"), ApiPair::make("X-Other", "o"), ApiPair::make("accept", "c/d")};
         },
         "http://api.example.test/v1", {{"Accept", "a/b,c/d"}, {"X-Other", "o"}}, std::nullopt},
        {"no scheme", [](ApiRequest& r) { r.url = "  {{host}}/v1\n"; }, "http://api.example.test/v1", {},
         std::nullopt},
    };
    // Letters of any script stay as they are in the prepared form; the URL
    // on the wire carries their UTF-8 escapes.
    ApiRequest query = requestTo("http://h/p");
    // Only the blank is escaped here, whereas the table above has Cyrillic letters turned into
    // escapes.
    query.auth = ApiAuth {ApiAuthKind::apiKey, {}, {}, {}, "ключ", "日本 語", true};
    EXPECT_EQ(ApiBuilder::prepare(query, vars).url, "http://h/p?ключ=日本%20語");

    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh request for each case, so that no setting leaks into the next one.
        ApiRequest r = requestTo("http://{{host}}/v1");
        c.setUp(r);
        const HTTPEngineRequest h = built(r, vars);
        EXPECT_EQ(h.url, c.url);
        EXPECT_EQ(h.headers, c.headers);
        EXPECT_EQ(h.body, c.body);
        EXPECT_EQ(h.method, r.method.toUpper().toUtf8());
        EXPECT_EQ(h.timeout, 30);
    }
}

TEST(ApiBuilder, RefusesWhatCannotBeSentSafely)
{
    ApiVariables vars;
    // A value holding a line break would end its header line and begin another, and a NUL does not
    // belong in a header either. Both come in through variables, so the check has to look at the
    // text after they are filled in.
    vars.values = {{"captured", "x\r\nX-Injected: 1"}, {"nul", QString(QChar(0))}, {"empty", ""}};
    struct Case {
        const char* name;
        std::function<void(ApiRequest&)> setUp;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"empty URL", [](ApiRequest& r) { r.url = "{{empty}}"; }, "Invalid URL: "},
        {"scheme only", [](ApiRequest& r) { r.url = " http:// "; }, "Invalid URL: http://"},
        {"bare ?", [](ApiRequest& r) { r.url = "?"; }, "Invalid URL: ?"},
        {"method with a blank", [](ApiRequest& r) { r.method = "GET /x HTTP/1.1\r\nHost: y"; },
         "Invalid method: GET /X HTTP/1.1\r\nHOST: Y"},
        {"empty method", [](ApiRequest& r) { r.method = ""; }, "Invalid method: "},
        {"header name with a blank", [](ApiRequest& r) { r.headers = {ApiPair::make("Bad Name", "1")}; },
         "Invalid header: Bad Name"},
        {"captured line break", [](ApiRequest& r) { r.headers = {ApiPair::make("X-Token", "{{captured}}")}; },
         "Invalid header: X-Token"},
        {"NUL in a value", [](ApiRequest& r) { r.headers = {ApiPair::make("X-Nul", "a{{nul}}")}; },
         "Invalid header: X-Nul"},
        {"api key name from a capture",
         [](ApiRequest& r) {
             // The name is filled in before it is checked, so the message quotes the captured text
             // and not {{captured}}.
             r.auth.kind = ApiAuthKind::apiKey;
             r.auth.keyName = "{{captured}}";
         },
         "Invalid header: x\r\nX-Injected: 1"},
        {"missing file",
         [](ApiRequest& r) {
             // The last argument marks the value as the path of a file to send.
             r.bodyKind = ApiBodyKind::multipart;
             r.form = {ApiPair::make("f", "/nonexistent/file.bin", true, true)};
         },
         "Cannot read file: /nonexistent/file.bin"},
        {"a folder, not a file",
         [](ApiRequest& r) {
             // A folder exists, so a check for existence alone would let it through.
             r.bodyKind = ApiBodyKind::multipart;
             r.form = {ApiPair::make("f", "/tmp", true, true)};
         },
         "Cannot read file: /tmp"},
        {"a device, not a file",
         [](ApiRequest& r) {
             // Reading /dev/zero never ends, so it has to be refused before its content is read.
             r.bodyKind = ApiBodyKind::multipart;
             r.form = {ApiPair::make("f", "/dev/zero", true, true)};
         },
         "Cannot read file: /dev/zero"},
    };
    // The descriptions are compared as English text, so the language is fixed first.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiRequest r = requestTo("http://h/p");
        c.setUp(r);
        const auto error = buildError(r, vars);
        // Ends the test here if nothing was refused, as the next line reads the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), QString::fromUtf8(c.text));
    }
}

// One part as the parser reports it. The header names are in lower case, so they are compared that
// way below.
struct Part {
    QStringList headers;
    QString name;
    QString filename;
    QString type;
    QByteArray data;
};

// What Python's email parser reads out of a multipart body.
std::vector<Part> parsedByPython(const QString& contentType, const QByteArray& body, int* defects)
{
    // The body goes to Python as a file, because it holds arbitrary bytes, NUL among them, that an
    // argument could not carry.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("body"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    // Closing writes out what is still buffered, so Python finds the whole body.
    f.close();
    const auto result = test::run(QStringLiteral("python3"),
                                  {QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/multipart_peer.py"), contentType, path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    std::vector<Part> parts;
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    // Each line of output is one JSON object: a part, or the summary with the number of parts and
    // defects.
    for (const QByteArray& line : lines) {
        const JSONValue v = *JSONValue::parseUtf8(line).value;
        if (v.contains(u"parts")) {
            *defects = int(v.value(u"defects").toDouble());
            // Compared with the parts gathered so far, so the summary has to come after all of
            // them.
            EXPECT_EQ(size_t(v.value(u"parts").toDouble()), parts.size());
            continue;
        }
        Part p;
        for (const JSONValue& h : v.value(u"headers").toArray())
            p.headers.append(h.toString());
        p.name = v.value(u"name").toString();
        p.filename = v.value(u"filename").toString();
        p.type = v.value(u"type").toString();
        // The data travels as Base64, which lets any bytes pass through a line of JSON unharmed.
        p.data = QByteArray::fromBase64(v.value(u"data").toString().toLatin1());
        parts.push_back(p);
    }
    return parts;
}

TEST(ApiBuilder, MultipartBodiesReadBackIntoTheSameParts)
{
    const QString home = QDir::homePath();
    // All 256 byte values, followed by a line that starts like a boundary: a file's content must
    // come back unchanged even then.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += char(i);
    everyByte += "\r\n--\r\n";
    // The file lies in the home folder because the form names it as ~/x.PNG, which tests that the
    // ~ is expanded. The capitals test that the type is found whatever the case.
    QFile png(home + QStringLiteral("/x.PNG"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(everyByte);
    // Closed before building, so that the builder reads the complete file.
    png.close();
    QTemporaryDir dir;
    const QString dataFile = dir.filePath(QStringLiteral("data.csv"));
    QFile csv(dataFile);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    csv.close();

    ApiVariables vars;
    vars.values = {{"who", "Ada"}};
    ApiRequest r = requestTo("http://h/upload");
    r.bodyKind = ApiBodyKind::multipart;
    // Seven pairs, of which five become parts: one is switched off and one has no name.
    r.form = {ApiPair::make("title", "Hello {{who}} ✓"),
              ApiPair::make("avatar", "~/x.PNG", true, true),
              ApiPair::make("skipped", "x", false),
              ApiPair::make("", "no name"),
              ApiPair::make("a\"b\r\nContent-Type: evil", "forged?"),
              ApiPair::make("table", dataFile, true, true),
              ApiPair::make("empty", "")};
    const HTTPEngineRequest h = built(r, vars);
    ASSERT_EQ(h.headers.size(), 1u);
    EXPECT_EQ(h.headers[0].first, "Content-Type");
    const QString contentType = h.headers[0].second;
    ASSERT_TRUE(contentType.startsWith(QLatin1String("multipart/form-data; boundary=----MirelTo")));
    // The rest of the header after the equals sign is the boundary itself.
    const QString boundary = contentType.mid(contentType.indexOf(u'=') + 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^----MirelTo[0-9A-F]{32}$")).match(boundary).hasMatch());
    ASSERT_TRUE(h.body);
    EXPECT_TRUE(h.body->endsWith(("--" + boundary + "--\r\n").toLatin1()));
    // The quote and the line break in the name are written as %22, %0D and %0A. Left as they are,
    // they would end the name early and begin a header of their own.
    EXPECT_TRUE(h.body->contains("name=\"a%22b%0D%0AContent-Type: evil\"\r\n\r\nforged?\r\n"));

    // Stays -1 if Python prints no summary, so that the check for 0 fails then too.
    int defects = -1;
    const std::vector<Part> parts = parsedByPython(contentType, *h.body, &defects);
    EXPECT_EQ(defects, 0);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].name, "title");
    EXPECT_EQ(parts[0].data, "Hello Ada ✓");
    // A text field has no Content-Type of its own; only the file parts show one.
    EXPECT_EQ(parts[0].headers, QStringList({"content-disposition"}));
    EXPECT_EQ(parts[1].name, "avatar");
    EXPECT_EQ(parts[1].filename, "x.PNG");
    EXPECT_EQ(parts[1].type, "image/png");
    EXPECT_EQ(parts[1].data, everyByte);
    // The parser does not undo the escapes, so the name comes back in its escaped form.
    EXPECT_EQ(parts[2].name, "a%22b%0D%0AContent-Type: evil");
    EXPECT_EQ(parts[2].headers, QStringList({"content-disposition"}));
    EXPECT_EQ(parts[2].data, "forged?");
    EXPECT_EQ(parts[3].filename, "data.csv");
    EXPECT_EQ(parts[3].type, "text/csv");
    EXPECT_EQ(parts[3].data, "a,b\n1,2\n");
    EXPECT_EQ(parts[4].name, "empty");
    EXPECT_EQ(parts[4].data, "");

    // The user's own Content-Type is kept; the body still has its boundary.
    r.headers = {ApiPair::make("Content-Type", "multipart/form-data")};
    r.form = {ApiPair::make("q", "1")};
    const HTTPEngineRequest own = built(r, vars);
    EXPECT_EQ(own.headers, (Headers {{"Content-Type", "multipart/form-data"}}));
    // Six hyphens: the two that open each part, then the four that the boundary begins with.
    EXPECT_TRUE(own.body->startsWith("------MirelTo"));

    // With no parts the body is the closing line alone, whatever the method.
    r.headers.clear();
    r.form.clear();
    r.method = "GET";
    const HTTPEngineRequest none = built(r, vars);
    // The boundary is taken from this build's own header, the one its body must agree with.
    const QString closing = none.headers[0].second.mid(none.headers[0].second.indexOf(u'=') + 1);
    EXPECT_EQ(*none.body, ("--" + closing + "--\r\n").toLatin1());
}

// Only the ending after the last dot of the file name counts, in capitals or not. So l.tar.gz is
// looked up as gz, the dot in dir.png/file belongs to the folder, and a name that ends in a dot
// has no type; all three fall back to application/octet-stream.
TEST(ApiBuilder, FileTypesByExtension)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a.png", "image/png"},         {"A.JPG", "image/jpeg"},          {"b.jpeg", "image/jpeg"},
        {"c.gif", "image/gif"},         {"d.webp", "image/webp"},         {"e.HEIC", "image/heic"},
        {"f.pdf", "application/pdf"},   {"g.json", "application/json"},   {"h.txt", "text/plain"},
        {"i.csv", "text/csv"},          {"j.mp4", "video/mp4"},           {"k.zip", "application/zip"},
        {"l.tar.gz", "application/octet-stream"}, {"noext", "application/octet-stream"},
        {"dir.png/file", "application/octet-stream"}, {"trailing.", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(ApiBuilder::mime(QString::fromUtf8(path)), QString::fromUtf8(type)) << path;
}

TEST(ApiBuilder, TheServerGetsWhatWasBuilt)
{
    test::HTTPTestServer server;
    ASSERT_TRUE(server.start());
    // The handler is set before the first request is sent, so that each one gets an answer.
    server.setHandler([](const test::ServerRequest&) { return test::ServerReply::text(200, "ok"); });
    HTTPEngine engine;
    ApiVariables vars;
    // The address is asked for after start(), when the server is already listening.
    vars.values = {{"base", server.url(QString()).toUtf8()}, {"id", "42"}};

    // The blank in the query is typed unescaped and must reach the server as %20.
    ApiRequest r = requestTo("{{base}}/items/{{id}}?q=a b", "patch");
    // X-Trace is given twice in different case and arrives as the one line "X-Trace: 42,7". The
    // empty value still has to be sent, as a bare name and colon.
    r.headers = {ApiPair::make("X-Trace", "{{id}}"), ApiPair::make("x-trace", "7"), ApiPair::make("X-Empty", "")};
    r.auth.kind = ApiAuthKind::basic;
    // The password is left empty, so the encoded text is "u:", which is dTo= in Base64.
    r.auth.username = "u";
    r.bodyKind = ApiBodyKind::json;
    // Of the three closing braces the first two end the variable and the last ends the object,
    // which leaves {"id":42}.
    r.body = "{\"id\":{{id}}}";
    ASSERT_TRUE(test::fetch(engine, built(r, vars)).ok());
    // Makes sure that a request has been recorded before back() is read.
    ASSERT_TRUE(server.waitForRequests(1));
    const test::ServerRequest got = server.requests().back();
    EXPECT_EQ(got.method, "PATCH");
    EXPECT_EQ(got.target, "/items/42?q=a%20b");
    // One unbroken stretch of the raw request, so it checks the order of the headers as well, with
    // nothing in between.
    EXPECT_TRUE(got.raw.contains("\r\nX-Trace: 42,7\r\nX-Empty:\r\nAuthorization: Basic dTo=\r\n"
                                 "Content-Type: application/json\r\n"))
        << got.raw.toStdString();
    EXPECT_EQ(got.body, "{\"id\":42}");

    r.bodyKind = ApiBodyKind::multipart;
    r.form = {ApiPair::make("n", "v")};
    // Removes the request's own headers, but the Basic login stays, so Authorization comes first
    // and Content-Type is the last header, the one that back() reads below.
    r.headers.clear();
    // Built once and kept, so that the body and boundary compared below are the very ones that
    // were sent.
    const HTTPEngineRequest multipart = built(r, vars);
    ASSERT_TRUE(test::fetch(engine, multipart).ok());
    // The count includes the first request, so two are awaited.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests().back().body, *multipart.body);
    EXPECT_EQ(server.requests().back().header("Content-Type"), multipart.headers.back().second.toUtf8());
}

} // namespace
