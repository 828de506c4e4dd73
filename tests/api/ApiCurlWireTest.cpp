// An exported command, run by the real curl, must put the same request on
// the wire as the engine sends for the same request: method, target, body
// bytes and every header the request sets. Host, User-Agent, Accept,
// Accept-Encoding and Content-Length are the two clients' own, and multipart
// boundaries are made anew by each.

#include "api/ApiBuilder.h"
#include "api/ApiCurl.h"

#include "api/ApiWireSupport.h"
#include "support/HTTPFetch.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mirelto;

namespace {

struct WireCase {
    const char* name;
    ApiRequest request;
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

ApiRequest make(const char* method, const QString& path)
{
    return ApiRequest::make(QString(), method, QStringLiteral("http://127.0.0.1:{{port}}") + path);
}

std::vector<WireCase> cases(const QString& folder)
{
    std::vector<WireCase> out;

    ApiRequest bearer = make("GET", "/me");
    bearer.auth.kind = ApiAuthKind::bearer;
    bearer.auth.token = "{{token}}";
    out.push_back({"bearer", bearer});

    ApiRequest basic = make("GET", "/basic");
    basic.auth.kind = ApiAuthKind::basic;
    basic.auth.username = "jane";
    basic.auth.password = QString::fromUtf8("p'ä:ss \"$x\"");
    out.push_back({"basic", basic});

    ApiRequest keyHeader = make("GET", "/key");
    keyHeader.auth.kind = ApiAuthKind::apiKey;
    keyHeader.auth.keyName = "X-Api-Key";
    keyHeader.auth.keyValue = "k'1";
    out.push_back({"api key header", keyHeader});

    ApiRequest keyQuery = make("GET", "/key?x=1");
    keyQuery.auth.kind = ApiAuthKind::apiKey;
    keyQuery.auth.keyName = "api key";
    keyQuery.auth.keyValue = QString::fromUtf8("v&é");
    keyQuery.auth.inQuery = true;
    out.push_back({"api key query", keyQuery});

    ApiRequest json = make("POST", "/items");
    json.bodyKind = ApiBodyKind::json;
    json.body = QString::fromUtf8("{\n  \"name\": \"it's \\\"q\\\" caf\u00e9 $HOME `id` \U0001F600\",\n  \"n\": 1\n}\n");
    json.headers = {ApiPair::make("X-Trace", "a'b\"c"), ApiPair::make("x-trace", "second")};
    out.push_back({"json", json});

    ApiRequest form = make("PUT", "/form");
    form.bodyKind = ApiBodyKind::form;
    form.form = {ApiPair::make("name", "Jane Doe & co"), ApiPair::make(QString::fromUtf8("ключ"), "a=b"),
                 ApiPair::make("off", "x", false)};
    out.push_back({"form", form});

    ApiRequest multipart = make("POST", "/upload");
    multipart.bodyKind = ApiBodyKind::multipart;
    multipart.form = {ApiPair::make("at", "@/etc/hostname"),
                      ApiPair::make("lt", "<not-a-file"),
                      ApiPair::make("typed", "plain;type=text/html"),
                      ApiPair::make(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("line\nbreak \u00e9")),
                      ApiPair::make("shot", "~/shot.png", true, true),
                      ApiPair::make("data", folder + "/data.json", true, true),
                      ApiPair::make("odd", folder + "/a;b,c.svg", true, true),
                      ApiPair::make("page", folder + "/page.HTML", true, true),
                      ApiPair::make("blob", folder + "/blob", true, true)};
    out.push_back({"multipart", multipart});

    ApiRequest getBody = make("GET", "/search");
    getBody.bodyKind = ApiBodyKind::text;
    getBody.body = "q=1";
    out.push_back({"GET with a body", getBody});

    out.push_back({"HEAD", make("HEAD", "/head")});

    ApiRequest brackets = make("GET", "/list?ids[]=1&ids[]=2&f={x}");
    out.push_back({"brackets", brackets});

    ApiRequest empty = make("DELETE", "/items/7");
    empty.headers = {ApiPair::make("X-Empty", ""), ApiPair::make("X-Blank", "  "), ApiPair::make("Accept-Language", "")};
    out.push_back({"empty headers", empty});

    ApiRequest unicode = make("PATCH", QString::fromUtf8("/caf\u00e9/a b?q=\u00fc ber&t='x'"));
    unicode.headers = {ApiPair::make("X-Name", QString::fromUtf8("Zoë 'quoted' \"too\""))};
    unicode.bodyKind = ApiBodyKind::xml;
    unicode.body = QString::fromUtf8("<a b='c'>\u00e9\\n</a>");
    out.push_back({"non-ASCII and quotes", unicode});
    return out;
}

TEST(ApiCurlWire, TheRealCurlSendsWhatTheEngineSends)
{
    const QString curl = test::findProgram("curl", {"/usr/bin/curl"});
    ASSERT_FALSE(curl.isEmpty()) << "curl is needed (scripts/bootstrap.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    write(QDir::homePath() + "/shot.png", png);
    write(dir.filePath("data.json"), "{\"a\": [1, 2]}\n");
    write(dir.filePath("a;b,c.svg"), "<svg/>");
    write(dir.filePath("page.HTML"), "<p>hi</p>");
    write(dir.filePath("blob"), QByteArray("\0\1\2\xff", 4));

    test::HTTPTestServer server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    server.setHandler([](const test::ServerRequest&) { return test::ServerReply::text(204, {}); });
    ApiVariables vars;
    vars.values = {{"port", QString::number(server.port())}, {"token", "t0k'en"}};
    HTTPEngine engine;

    for (const WireCase& c : cases(dir.path())) {
        SCOPED_TRACE(c.name);
        const auto built = ApiBuilder::urlRequest(c.request, vars, 30);
        ASSERT_TRUE(std::holds_alternative<HTTPEngineRequest>(built))
            << std::get<ApiBuildError>(built).description().toStdString();
        const HTTPEngineRequest sent = std::get<HTTPEngineRequest>(built);
        const size_t before = server.requests().size();
        ASSERT_TRUE(test::fetch(engine, sent).ok());

        const QString command = ApiCurl::exportCommand(c.request, vars);
        const test::ProcessResult r =
            test::run("/bin/sh", {"-c", command + " -s -S -o /dev/null"}, 30000, {}, {"CURL_HOME=/nonexistent"});
        ASSERT_TRUE(r.finished) << command.toStdString();
        ASSERT_EQ(r.exitCode, 0) << command.toStdString() << "\n" << r.err.constData();
        ASSERT_TRUE(server.waitForRequests(before + 2));

        const std::vector<test::ServerRequest> seen = server.requests();
        const test::ServerRequest ours = test::normalised(seen[before]);
        const test::ServerRequest theirs = test::normalised(seen[before + 1]);
        EXPECT_EQ(theirs.method, ours.method) << command.toStdString();
        EXPECT_EQ(theirs.target, ours.target) << command.toStdString();
        EXPECT_EQ(theirs.body, ours.body) << command.toStdString();
        for (const auto& [name, value] : sent.headers) {
            const QByteArray n = name.toUtf8();
            EXPECT_EQ(test::valuesOf(theirs, n), test::valuesOf(ours, n)) << name.toStdString() << "\n" << command.toStdString();
        }
        // The multipart type is the engine's own, beside what the request sets.
        EXPECT_EQ(test::valuesOf(theirs, "Content-Type"), test::valuesOf(ours, "Content-Type")) << command.toStdString();
    }
}

} // namespace
