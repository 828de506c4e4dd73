// The Postman export and import against the real peers: newman runs every
// exported collection with its exported environment against the loopback
// server, which must see what HTTPEngine sends for the same requests; and
// postman-collection builds files that import as they should.

#include "api/ApiBuilder.h"
#include "api/ApiPostman.h"

#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Compares Postman export and import with two npm tools, run as Node child processes. The first
// test sends the same requests with HTTPEngine and then with newman to one loopback server, whose
// growing log is cut in half and compared by position, so order matters throughout. Headers and
// multipart bodies are normalised first, because clients differ there without differing in
// meaning. The other two tests use the script named here, once to split URLs and once to write
// files that are then imported.
const QString peer = QStringLiteral(MIRELTO_SOURCE_DIR "/tests/api/postman_peer.js");

// An ASSERT cannot be used in a function that returns a value, so the failure is recorded with its
// reason and the empty path is returned. Callers assert on that path to stop their own test.
QString modulesOrSkip()
{
    QString why;
    const QString modules = npmModules(&why);
    EXPECT_FALSE(modules.isEmpty()) << why.toStdString();
    return modules;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // The file closes when it goes out of scope, which flushes the bytes before another process
    // opens the path. A short write counts as failure.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Header fields by lower-cased name, without the ones each client sets on
// its own (its name, what it accepts, the connection, its request id).
std::map<QByteArray, QByteArray> ownHeaders(const ServerRequest& r)
{
    // Entries must be lower case, because names are lowered before the lookup. content-length is
    // in the list since a multipart body's length changes with the boundary a client picks; the
    // bodies are compared separately.
    static const QList<QByteArray> theirOwn = {"host", "user-agent", "accept", "accept-encoding", "connection",
                                               "content-length", "postman-token", "cache-control"};
    std::map<QByteArray, QByteArray> out;
    for (const auto& [name, value] : r.headers) {
        const QByteArray lower = name.toLower();
        // For a repeated field the last value is kept.
        if (!theirOwn.contains(lower))
            out[lower] = value;
    }
    return out;
}

// A multipart body as its parts (headers by lower-cased name, then the
// content), so that two clients' boundaries and line layout do not count.
struct Part {
    std::map<QByteArray, QByteArray> headers;
    QByteArray content;
    // Lets EXPECT_EQ compare whole lists of parts, headers and content together.
    bool operator==(const Part&) const = default;
};

// Walks from delimiter to delimiter. With boundary B, the body "--B\r\nA: 1\r\n\r\nhi\r\n--B--"
// gives one part, with header a=1 and content "hi", and the walk ends at the closing "--". A
// content type without a boundary gives an empty list, so callers should also check the number of
// parts: two empty lists are equal.
std::vector<Part> parts(const QByteArray& body, const QByteArray& contentType)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (at < 0)
        return {};
    // 9 is the length of "boundary=". What follows is taken to the end, so the boundary has to be
    // the last parameter.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    std::vector<Part> out;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        // The line break before a delimiter belongs to the delimiter, not to the content.
        // Searching for both together keeps a part's own final newline, such as the one in "file
        // contents\n".
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        // A part with no delimiter after it is dropped.
        if (next < 0)
            break;
        const QByteArray whole = body.mid(pos, next - pos);
        const qsizetype split = whole.indexOf("\r\n\r\n");
        Part p;
        // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes.
        for (const QByteArray& line : whole.left(split).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            if (colon > 0)
                p.headers[l.left(colon).trimmed().toLower()] = l.mid(colon + 1).trimmed();
        }
        p.content = whole.mid(split + 4);
        out.push_back(std::move(p));
        // Skips the line break, so that pos is at a delimiter again, as the top of the loop
        // expects.
        pos = next + 2;
    }
    return out;
}

// Sends the requests one at a time and returns what the server logged for them, in the same order.
// A request that cannot be built records a failure and is left out, which makes the result shorter
// than the input; the caller checks the size before pairing by index.
std::vector<ServerRequest> sentByEngine(const std::vector<ApiRequest>& requests, const ApiVariables& vars,
                                        HTTPTestServer& server)
{
    HTTPEngine engine;
    QObject context;
    // The server's log also holds earlier requests, so its size now marks where this run starts.
    const size_t before = server.requests().size();
    for (const ApiRequest& r : requests) {
        auto built = ApiBuilder::urlRequest(r, vars, 30);
        EXPECT_TRUE(std::holds_alternative<HTTPEngineRequest>(built)) << r.name.toStdString();
        if (!std::holds_alternative<HTTPEngineRequest>(built))
            continue;
        bool done = false;
        engine.send(std::get<HTTPEngineRequest>(built), &context, [&](const HTTPResult&) { done = true; });
        // qWaitFor runs the event loop that delivers the callback. Waiting here before the next
        // send keeps the log in request order.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }
    const std::vector<ServerRequest> all = server.requests();
    return std::vector<ServerRequest>(all.begin() + qsizetype(before), all.end());
}

} // namespace

TEST(ApiPostmanPeer, NewmanRunsTheExportAndSendsWhatTheEngineSends)
{
    const QString modules = modulesOrSkip();
    ASSERT_FALSE(modules.isEmpty());
    HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.setHandler([](const ServerRequest&) { return ServerReply::text(200, "ok"); });
    QTemporaryDir dir;
    const QString upload = dir.filePath("a.txt");
    ASSERT_TRUE(writeBytes(upload, "file contents\n"));

    // "token" deliberately differs from the bearer token below, so a header filled from the
    // environment cannot be confused with the auth value. "unused" is disabled and takes no part
    // in substitution on the engine's side.
    ApiEnvironment env = ApiEnvironment::make("loopback");
    env.variables = {ApiPair::make("base", server.url(QString())), ApiPair::make("token", "env-secret"),
                     ApiPair::make("unused", "x", false)};

    ApiRequest bearer = ApiRequest::make("bearer", "GET", QString());
    bearer.setURL("{{base}}/bearer?x=1&y=two");
    // If one client sent this disabled parameter and the other did not, the request targets would
    // differ.
    bearer.params.push_back(ApiPair::make("off", "3", false));
    bearer.headers = {ApiPair::make("X-A", "1"), ApiPair::make("X-Off", "0", false), ApiPair::make("X-Env", "{{token}}")};
    bearer.auth.kind = ApiAuthKind::bearer;
    bearer.auth.token = "t0k";
    ApiRequest basic = ApiRequest::make("basic", "POST", "{{base}}/basic");
    // No Content-Type header is given, so both clients have to derive the same one from the body
    // kind.
    basic.bodyKind = ApiBodyKind::json;
    basic.body = "{\"a\": 1}";
    basic.auth.kind = ApiAuthKind::basic;
    basic.auth.username = "user";
    // Basic credentials are joined with a colon and the first one separates them: "user:pa:ss"
    // still means user "user" and password "pa:ss".
    basic.auth.password = "pa:ss";
    ApiRequest keyHeader = ApiRequest::make("key in a header", "GET", "{{base}}/key-header");
    keyHeader.auth.kind = ApiAuthKind::apiKey;
    keyHeader.auth.keyName = "X-Key";
    keyHeader.auth.keyValue = "k1";
    ApiRequest keyQuery = ApiRequest::make("key in the query", "GET", QString());
    keyQuery.setURL("{{base}}/key-query?p=1");
    keyQuery.auth.kind = ApiAuthKind::apiKey;
    keyQuery.auth.keyName = "api_key";
    keyQuery.auth.keyValue = "k2";
    // The key joins an existing parameter, p=1, so the comparison of targets covers its position
    // in the query as well.
    keyQuery.auth.inQuery = true;
    ApiRequest text = ApiRequest::make("text", "PUT", "{{base}}/text");
    text.bodyKind = ApiBodyKind::text;
    text.body = "hello";
    ApiRequest form = ApiRequest::make("form", "POST", "{{base}}/form");
    form.bodyKind = ApiBodyKind::form;
    form.form = {ApiPair::make("a", "1"), ApiPair::make("b", "two"), ApiPair::make("c", "3", false)};
    ApiRequest multipart = ApiRequest::make("multipart", "POST", "{{base}}/multi");
    multipart.bodyKind = ApiBodyKind::multipart;
    // The third argument is the enabled flag and the fourth marks a file, whose value is then a
    // path. With the last pair disabled, two parts are left, the number checked below.
    multipart.form = {ApiPair::make("t", "v"), ApiPair::make("f", upload, true, true), ApiPair::make("d", "x", false)};
    ApiRequest xml = ApiRequest::make("xml", "PATCH", "{{base}}/xml");
    xml.bodyKind = ApiBodyKind::xml;
    xml.body = "<a>1</a>";
    // An explicit type avoids relying on either client's default for XML.
    xml.headers = {ApiPair::make("Content-Type", "application/xml; charset=utf-8")};

    ApiCollection c = ApiCollection::make("Wire / table");
    c.requests = {bearer, basic, keyHeader, keyQuery, text, form, multipart, xml};

    // The engine's side gets a plain map with no enabled flags, so disabled variables are filtered
    // out here. newman gets the flags in the exported environment file.
    ApiVariables vars;
    for (const ApiPair& p : env.variables)
        if (p.enabled)
            vars.values.insert(p.key, p.value);
    // The engine must go first: the comparison takes the first half of the log as its requests and
    // the second half as newman's.
    const std::vector<ServerRequest> ours = sentByEngine(c.requests, vars, server);
    ASSERT_EQ(ours.size(), c.requests.size());

    const QString collectionPath = dir.filePath("wire.postman_collection.json");
    const QString environmentPath = dir.filePath("loopback.postman_environment.json");
    ASSERT_TRUE(writeBytes(collectionPath, *ApiPostman::exportCollection(c)));
    ASSERT_TRUE(writeBytes(environmentPath, *ApiPostman::exportEnvironment(env)));
    const ProcessResult run = test::run(nodeProgram(),
                                        {modules + "/newman/bin/newman.js", "run", collectionPath, "-e", environmentPath,
                                         "--reporters", "cli", "--color", "off", "--disable-unicode"},
                                        120000);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    const std::vector<ServerRequest> all = server.requests();
    // Eight requests from each client make sixteen. One extra or missing request would shift the
    // pairs below, so the test stops here.
    ASSERT_EQ(all.size(), ours.size() * 2) << run.out.constData();

    for (size_t i = 0; i < ours.size(); ++i) {
        const ServerRequest& a = ours[i];
        // With eight requests, index 2 pairs log entry 2 with log entry 10.
        const ServerRequest& b = all[ours.size() + i];
        SCOPED_TRACE(c.requests[i].name.toStdString());
        EXPECT_EQ(b.method, a.method);
        EXPECT_EQ(b.target, a.target);
        // These are copies that can be changed, because the multipart branch rewrites the content
        // type.
        std::map<QByteArray, QByteArray> ha = ownHeaders(a);
        std::map<QByteArray, QByteArray> hb = ownHeaders(b);
        if (c.requests[i].bodyKind == ApiBodyKind::multipart) {
            // This has to run before the boundaries are replaced below, since parts() needs the
            // real ones.
            EXPECT_EQ(parts(b.body, hb["content-type"]), parts(a.body, ha["content-type"]));
            // Without this, two bodies that both failed to split would pass as equal.
            EXPECT_EQ(parts(a.body, ha["content-type"]).size(), 2u);
            const QRegularExpression boundary(QStringLiteral("boundary=.*"));
            // Gives both sides the same boundary text, so that the header comparison after the
            // branch still covers the rest of the content type.
            for (auto* h : {&ha, &hb})
                (*h)["content-type"] = QString::fromLatin1((*h)["content-type"]).replace(boundary, "boundary=B").toLatin1();
        } else {
            EXPECT_EQ(b.body, a.body);
        }
        EXPECT_EQ(hb, ha);
    }
}

TEST(ApiPostmanPeer, URLPartsAreSplitAsPostmanCollectionSplitsThem)
{
    const QString modules = modulesOrSkip();
    ASSERT_FALSE(modules.isEmpty());
    // The list includes a variable as host and as port, a lone trailing slash, a query without a
    // value, an escaped space that must stay escaped, and an empty segment from a double slash.
    const QStringList raws = {"http://127.0.0.1:8080/a/b?x=1#h", "{{base}}/users/{{id}}", "https://api.example.test",
                              "h/", "https://h.test:8443/a/b/", "{{base}}:{{port}}/x", "api.example.test/v1?q",
                              "http://h/a%20b/c", "https://h/#frag", "http://h//double"};
    JSONArray list;
    for (const QString& raw : raws)
        list.push_back(JSONValue(raw));
    // The URLs go in as one JSON array and the answers are read back by index, so the script must
    // keep their order.
    const ProcessResult r = test::run(nodeProgram(), {peer, modules, "urls"}, 60000, JSONValue(std::move(list)).toCompactJson());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const JSONParseResult theirs = JSONValue::parseUtf8(r.out.trimmed());
    ASSERT_TRUE(theirs) << r.out.constData();
    for (qsizetype i = 0; i < raws.size(); ++i) {
        SCOPED_TRACE(raws[i].toStdString());
        const JSONValue t = theirs.value->at(i);
        const ApiPostman::URLParts ours = ApiPostman::urlParts(raws[i]);
        // value_or folds an absent part into an empty one, so this test does not tell them apart.
        // URLPartsAsNewmanReadsThem does.
        EXPECT_EQ(ours.protocol.value_or(QString()), t.value(u"protocol").toString());
        QStringList host;
        for (const JSONValue& h : t.value(u"host").toArray())
            host << h.toString();
        EXPECT_EQ(ours.host, host);
        EXPECT_EQ(ours.port.value_or(QString()), t.value(u"port").toString());
        QStringList path;
        for (const JSONValue& p : t.value(u"path").toArray())
            path << p.toString();
        EXPECT_EQ(ours.path.value_or(QStringList()), path);
        EXPECT_EQ(ours.hash.value_or(QString()), t.value(u"hash").toString());
    }
}

TEST(ApiPostmanPeer, FilesMadeByPostmanCollectionImport)
{
    const QString modules = modulesOrSkip();
    ASSERT_FALSE(modules.isEmpty());
    QTemporaryDir dir;
    // The script writes a collection and an environment into the temporary directory; both are
    // read below by fixed names.
    const ProcessResult r = test::run(nodeProgram(), {peer, modules, "build", dir.path()}, 60000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    QFile collectionFile(dir.filePath("made.postman_collection.json"));
    ASSERT_TRUE(collectionFile.open(QIODevice::ReadOnly));
    const auto loaded = ApiPostman::load(collectionFile.readAll());
    ASSERT_TRUE(loaded && std::holds_alternative<ApiCollection>(*loaded));
    const ApiCollection& c = std::get<ApiCollection>(*loaded);
    EXPECT_EQ(c.name, "Made by postman-collection");
    ASSERT_EQ(c.variables.size(), 1u);
    EXPECT_EQ(c.variables[0].value, "http://127.0.0.1:1");

    // Imported names carry their folders, joined with " / ". The pointers refer into c.requests
    // and are valid as long as c is. Looking up an unknown name with [] inserts a null pointer,
    // hence the ASSERT_TRUE after each lookup.
    std::map<QString, const ApiRequest*> byName;
    for (const ApiRequest& q : c.requests)
        byName[q.name] = &q;
    // Requests that share a name would collapse into one entry, so this counts distinct names.
    ASSERT_EQ(byName.size(), 6u);
    const ApiRequest* list = byName["Users / Admin / List users"];
    ASSERT_TRUE(list);
    EXPECT_EQ(list->auth.kind, ApiAuthKind::basic);
    EXPECT_EQ(list->auth.password, "pw");
    EXPECT_TRUE(list->url.startsWith("{{base}}/users?")) << list->url.toStdString();
    EXPECT_EQ(list->params.size(), 2u);

    const ApiRequest* json = byName["Users / Raw json"];
    ASSERT_TRUE(json);
    EXPECT_EQ(json->method, "POST");
    EXPECT_EQ(json->auth.token, "from-collection");
    EXPECT_EQ(json->bodyKind, ApiBodyKind::json);
    EXPECT_EQ(json->body, "{\"name\":\"x\"}");
    EXPECT_TRUE(json->url.startsWith("https://api.example.test/v1/users")) << json->url.toStdString();
    ASSERT_EQ(json->headers.size(), 2u);
    EXPECT_FALSE(json->headers[1].enabled);
    // Searching by key leaves the position of the disabled parameter open.
    bool disabledB = false;
    for (const ApiPair& p : json->params)
        disabledB = disabledB || (p.key == "b" && !p.enabled);
    EXPECT_TRUE(disabledB);

    const ApiRequest* form = byName["Open / Form"];
    ASSERT_TRUE(form);
    EXPECT_EQ(form->auth.kind, ApiAuthKind::none) << "a folder with noauth gives its children none";
    EXPECT_EQ(form->bodyKind, ApiBodyKind::form);
    ASSERT_EQ(form->form.size(), 2u);
    EXPECT_FALSE(form->form[1].enabled);
    const ApiRequest* upload = byName["Open / Upload"];
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->bodyKind, ApiBodyKind::multipart);
    ASSERT_EQ(upload->form.size(), 2u);
    EXPECT_TRUE(upload->form[0].file);
    EXPECT_EQ(upload->form[0].value, "/tmp/a.txt");
    const ApiRequest* graphql = byName["Open / GraphQL"];
    ASSERT_TRUE(graphql);
    EXPECT_EQ(graphql->bodyKind, ApiBodyKind::json);
    // Comparing parsed values ignores the layout of the generated body. The variables must be a
    // nested object, not a string holding JSON.
    EXPECT_EQ(JSONValue::parse(graphql->body), JSONValue::parse("{\"query\":\"{ me { id } }\",\"variables\":{\"id\":7}}"));
    const ApiRequest* key = byName["Open / Key"];
    ASSERT_TRUE(key);
    EXPECT_EQ(key->auth.kind, ApiAuthKind::apiKey);
    EXPECT_EQ(key->auth.keyName, "X-Key");
    EXPECT_TRUE(key->auth.inQuery);

    QFile environmentFile(dir.filePath("made.postman_environment.json"));
    ASSERT_TRUE(environmentFile.open(QIODevice::ReadOnly));
    const auto env = ApiPostman::load(environmentFile.readAll());
    ASSERT_TRUE(env && std::holds_alternative<ApiEnvironment>(*env));
    const ApiEnvironment& e = std::get<ApiEnvironment>(*env);
    EXPECT_EQ(e.name, "Made environment");
    ASSERT_EQ(e.variables.size(), 4u);
    EXPECT_TRUE(e.variables[0].enabled);
    EXPECT_FALSE(e.variables[1].enabled) << "\"disabled\": true";
    // Values are held as text, so a number in the file is compared as a string.
    EXPECT_EQ(e.variables[2].value, "5");
    EXPECT_FALSE(e.variables[3].enabled) << "\"enabled\": false";
}
