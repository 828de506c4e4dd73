// The GraphQL client against graphql-js behind graphql-http on loopback: what
// goes on the wire, responses and failures, cancel, schema loads, and the
// tool's files.

#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/GQLFormatter.h"
#include "backend/GQLSchema.h"
#include "backend/GraphQLClient.h"
#include "backend/GraphQLPeers.h"
#include "platform/KeychainStore.h"
#include "store/JSONValue.h"
#include "support/HttpTestServer.h"
#include "support/KeyringDrain.h"
#include "support/QtPrinters.h"
#include "updater/Telemetry.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Shorthand for a header row, which is switched on unless the third argument says otherwise.
ApiPair row(const QString& key, const QString& value, bool enabled = true)
{
    return ApiPair::make(key, value, enabled, false);
}

ApiVariables env(std::initializer_list<std::pair<QString, QString>> values)
{
    ApiVariables vars;
    for (const auto& [k, v] : values)
        vars.values.insert(k, v);
    return vars;
}

// A file that can't be opened and a text that doesn't parse both come back as a default JSONValue.
// Callers notice either through their checks on size or members, not through an error of its own.
JSONValue readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const JSONParseResult parsed = JSONValue::parseUtf8(f.readAll());
    return parsed ? *parsed.value : JSONValue();
}

// A client over files of its own: each test starts from an empty tool folder.
void clearFiles() { QDir(BackendFiles::folder(GQLFiles::folder)).removeRecursively(); }

// The folder is emptied before the client is made, because the constructor already reads the files
// in it.
std::unique_ptr<GraphQLClient> freshClient()
{
    clearFiles();
    return std::make_unique<GraphQLClient>();
}

// A running server and a client that starts without stored state. The server is declared first, so
// it is destroyed last and still stands while the client shuts down.
struct Fixture {
    GraphQLServer server;
    std::unique_ptr<GraphQLClient> client;

    Fixture()
    {
        // ASSERT_TRUE can't be used in a constructor, since it returns from the function. A server
        // that fails to start is therefore reported here, and the test body still runs.
        EXPECT_TRUE(server.start()) << server.error().toStdString();
        client = freshClient();
    }

    // Sends and waits for the outcome to be applied.
    GQLResponse send(const ApiVariables& vars = {})
    {
        // Taken before sending, so that the check below can tell that this request added an entry.
        const size_t before = client->history().size();
        client->send(vars);
        // A request that can't be built is answered inside send() itself: nothing is in flight and
        // the history gets no entry, so the wait and the history check are skipped.
        if (!client->sending())
            return client->response().value_or(GQLResponse {});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !client->sending(); }, 60000)) << "no answer";
        // A full history drops an entry for the new one. With 3 entries before, 4 are expected;
        // with 100 before, 100 and not 101.
        EXPECT_EQ(client->history().size(), std::min<size_t>(before + 1, GraphQLClient::historyLimit));
        return client->response().value_or(GQLResponse {});
    }

    // Tells just that no load is running, which also holds after a failed one. Callers look at
    // schema() or schemaError() to learn how it ended.
    bool loaded() { return QTest::qWaitFor([&] { return !client->loadingSchema(); }, 60000); }
};

} // namespace

TEST(GraphQLClient, BuildRefusesBadEndpointsVariablesAndHeaders)
{
    // Nothing connects to the base address, because buildRequest makes a request without sending
    // it. The crlf value carries a line break, which inside a header would begin a second header
    // line.
    const ApiVariables vars = env({{"base", "http://127.0.0.1:1"}, {"crlf", "a\r\nX-Injected: 1"}});
    struct Case {
        QString endpoint;
        QString variables;
        std::vector<ApiPair> headers;
        QString error;
    };
    // The blank endpoint shows that the error quotes the trimmed text, and the unresolved one that
    // a missing variable stays as typed. The scheme must be in lower case. 5 and "text" are valid
    // JSON and still refused; objects and arrays are what the next test sends with success.
    const std::vector<Case> cases = {
        {"ftp://x", "", {}, "Invalid URL: ftp://x"},
        {"HTTP://x", "", {}, "Invalid URL: HTTP://x"},
        {"  ", "", {}, "Invalid URL: "},
        {"{{missing}}/graphql", "", {}, "Invalid URL: {{missing}}/graphql"},
        {"no scheme here", "", {}, "Invalid URL: no scheme here"},
        {"{{base}}/graphql", "5", {}, "Variables must be valid JSON"},
        {"{{base}}/graphql", "[", {}, "Variables must be valid JSON"},
        {"{{base}}/graphql", "\"text\"", {}, "Variables must be valid JSON"},
        {"{{base}}/graphql", "", {row("X-Token", "{{crlf}}")}, "Invalid header: X-Token"},
        {"{{base}}/graphql", "", {row("Bad\nName", "v")}, "Invalid header: Bad\nName"},
    };
    for (const Case& c : cases) {
        // The result is a variant holding either a request or an error, and describe() turns it
        // into the text compared here.
        const GraphQLClient::Built built =
            GraphQLClient::buildRequest(c.endpoint, c.headers, QStringLiteral("{ a }"), c.variables, {}, vars);
        EXPECT_EQ(GraphQLClient::describe(built), c.error) << c.endpoint.toStdString() << " " << c.variables.toStdString();
    }
    // A switched-off row with a bad value is never looked at.
    const auto built = GraphQLClient::buildRequest(QStringLiteral("{{base}}/g"), {row("X", "{{crlf}}", false)},
                                                   QStringLiteral("{ a }"), QStringLiteral("   "), {}, vars);
    // Checked first because std::get throws when the variant holds the error. The variables are
    // three spaces here, so this also shows that blank variables are accepted where "[" is not.
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(built)) << GraphQLClient::describe(built).toStdString();
    const HttpRequest& request = std::get<HttpRequest>(built);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, QStringLiteral("http://127.0.0.1:1/g"));
    EXPECT_EQ(request.timeout, 60);
}

TEST(GraphQLClient, TheServerReceivesTheMembersTheEditorDescribes)
{
    Fixture f;
    // The op variable exists to catch a wrong substitution: if operation names were resolved, the
    // third case would send NO instead of the literal {{op}}.
    const ApiVariables vars = env({{"base", f.server.url({})}, {"who", "42"}, {"tok", "secret"}, {"op", "NO"}});
    // What is typed into the editor, followed by what the server should report having received.
    struct Case {
        const char* name;
        QString endpoint;
        QString variables;
        QString operationName;
        std::vector<ApiPair> headers;
        // Expected members; an absent optional means the member must be missing.
        std::optional<JSONValue> variablesSent;
        // As with the variables, no value here means that operationName must be missing from the
        // body, not empty or null.
        std::optional<QString> operationSent;
        QString contentType;
    };
    // 12345678901234567890 is above the largest signed 64-bit integer, and a double can't hold it
    // exactly, so the expected value carries its digits as text. In the last case X-Token and
    // x-token are the same header in different case, and the later row, with its variable
    // resolved, must be the one that arrives.
    const std::vector<Case> cases = {
        {"trimmed and resolved endpoint, object variables",
         QStringLiteral("  {{base}}/record \n"), QStringLiteral(" {\"id\": \"{{who}}\"} "), QStringLiteral("Q"),
         {},
         JSONValue::object({{"id", "42"}}), QStringLiteral("Q"), QStringLiteral("application/json")},
        {"blank variables are left out, the operation name is trimmed of spaces and tabs only",
         QStringLiteral("{{base}}/record"), QStringLiteral("  \n\t "), QStringLiteral(" \tGetUser  "),
         {},
         std::nullopt, QStringLiteral("GetUser"), QStringLiteral("application/json")},
        {"an array stays an array; an unresolved operation name goes literally",
         QStringLiteral("{{base}}/record"), QStringLiteral("[1, 2, 12345678901234567890]"),
         QStringLiteral("{{op}}"), {},
         JSONValue::array({1, 2, JSONValue::numberWithDigits(12345678901234567890.0, "12345678901234567890")}),
         QStringLiteral("{{op}}"), QStringLiteral("application/json")},
        {"rows: off and empty keys skipped, Content-Type overridden, a later row wins",
         QStringLiteral("{{base}}/record"), {}, QStringLiteral("  "),
         {row("Content-Type", "application/graphql+json"), row("X-Off", "1", false), row("", "orphan"),
          row("X-Token", "first"), row("x-token", "Bearer {{tok}}")},
         std::nullopt, std::nullopt, QStringLiteral("application/graphql+json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.client->setEndpoint(c.endpoint);
        f.client->setHeaders(c.headers);
        f.client->setQuery(QStringLiteral("query Q { user(id: \"{{who}}\") { id } }"));
        f.client->setVariables(c.variables);
        f.client->setOperationName(c.operationName);
        // The variables are passed at the time of sending. The client's fields keep the unresolved
        // text, which the history check below depends on.
        const GQLResponse response = f.send(vars);
        ASSERT_EQ(response.status, 200) << response.error.toStdString();
        // The /record route answers with the request it got, as JSON with method, headers and
        // body. The body is a string inside that JSON, so it is parsed a second time below.
        const JSONValue recorded = *JSONValue::parse(response.body);
        EXPECT_EQ(recorded.value(u"method").toString(), QStringLiteral("POST"));
        const JSONValue headers = recorded.value(u"headers");
        EXPECT_EQ(headers.value(u"content-type").toString(), c.contentType);
        EXPECT_EQ(headers.value(u"accept").toString(), QStringLiteral("application/json"));
        EXPECT_FALSE(headers.contains(u"x-off"));
        // The last case is the one with more than three rows, and the one that sends a token.
        if (c.headers.size() > 3)
            EXPECT_EQ(headers.value(u"x-token").toString(), QStringLiteral("Bearer secret"));
        const JSONValue body = *JSONValue::parse(recorded.value(u"body").toString());
        // Variables are resolved inside the query text as well: who is 42.
        EXPECT_EQ(body.value(u"query").toString(), QStringLiteral("query Q { user(id: \"42\") { id } }"));
        // Compares presence before value, so a member sent as null or empty where none is expected
        // still fails.
        EXPECT_EQ(body.contains(u"variables"), c.variablesSent.has_value());
        if (c.variablesSent)
            EXPECT_EQ(body.value(u"variables"), *c.variablesSent) << body.toCompactJson().constData();
        EXPECT_EQ(body.contains(u"operationName"), c.operationSent.has_value());
        if (c.operationSent)
            EXPECT_EQ(body.value(u"operationName").toString(), *c.operationSent);
        // The history keeps what was typed.
        EXPECT_EQ(f.client->history().front().endpoint, c.endpoint);
        EXPECT_EQ(f.client->history().front().status, 200);
        // Response headers in code-unit order: upper case first.
        const HttpHeaders& h = response.headers;
        EXPECT_TRUE(std::is_sorted(h.begin(), h.end(), [](auto& a, auto& b) { return a.first < b.first; }));
        // Position of a header in the list. A name that isn't there gives h.size(), so a missing
        // X-Zeta fails the comparison below.
        const auto at = [&](const char* name) {
            return std::find_if(h.begin(), h.end(), [&](auto& p) { return p.first == QLatin1String(name); }) - h.begin();
        };
        // The first character decides: X is 0x58 and x is 0x78. An order that ignored case would
        // put x-alpha first.
        EXPECT_LT(at("X-Zeta"), at("x-alpha"));
    }
    // back() on an empty queue is undefined, so the test must stop here if nothing was recorded.
    ASSERT_FALSE(Telemetry::shared().queue().empty());
    EXPECT_EQ(Telemetry::shared().queue().back().name, QStringLiteral("backend.graphql.send"));
}

TEST(GraphQLClient, AnswersAndFailuresBecomeResponsesAndHistory)
{
    Fixture f;
    f.client->setQuery(QStringLiteral("{ user(id: 7) { id name } }"));
    // The flags are separate because they vary independently: GraphQL errors can come with status
    // 200, and failed means that the client has an error text of its own, which a plain 404 or 500
    // doesn't give.
    struct Case {
        const char* path;
        int status;
        bool hasErrors;
        bool emptyBody;
        bool failed;
    };
    // The last two rows both end with an empty body. For /badutf8 the answer arrived, so it keeps
    // its status 200 and has no error; for /cut the answer broke off, so the status is 0 and the
    // error is set.
    const std::vector<Case> cases = {
        {"/graphql", 200, false, false, false},
        {"/errors", 200, true, false, false},
        {"/404", 404, false, false, false},
        {"/500", 500, false, false, false},
        {"/redirect", 200, false, false, false},
        {"/notjson", 200, false, false, false},
        {"/badutf8", 200, false, true, false},
        {"/cut", 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        f.client->setEndpoint(f.server.url(QString::fromLatin1(c.path)));
        const GQLResponse r = f.send();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.hasGraphQLErrors(), c.hasErrors);
        EXPECT_EQ(r.body.isEmpty(), c.emptyBody) << r.body.toStdString();
        EXPECT_EQ(!r.error.isEmpty(), c.failed) << r.error.toStdString();
        // The history entry must carry the same status as the response, with 0 for a request that
        // got no complete answer.
        EXPECT_EQ(f.client->history().front().status, c.status);
        if (c.emptyBody && !c.failed)
            EXPECT_EQ(r.size, 4) << "the bytes are counted even when they are not text";
    }
    // The redirect landed on the schema's own answer.
    f.client->setEndpoint(f.server.url(QStringLiteral("/redirect")));
    EXPECT_EQ(JSONValue::parse(f.send().body)->value(u"data").value(u"user").value(u"id").toString(),
              QStringLiteral("7"));

    // A build error is the response and leaves no trace in the history.
    const size_t entries = f.client->history().size();
    f.client->setEndpoint(QStringLiteral("ftp://x"));
    // Called directly and not through the fixture, to check that sending() is false straight after
    // the call, without the event loop running.
    f.client->send({});
    EXPECT_FALSE(f.client->sending());
    EXPECT_EQ(f.client->response()->error, QStringLiteral("Invalid URL: ftp://x"));
    // The endpoint is valid again, so the variables alone can be the reason for the next refusal.
    f.client->setEndpoint(f.server.url(QStringLiteral("/graphql")));
    f.client->setVariables(QStringLiteral("5"));
    f.client->send({});
    EXPECT_EQ(f.client->response()->error, QStringLiteral("Variables must be valid JSON"));
    // Neither of the two refused sends added an entry.
    EXPECT_EQ(f.client->history().size(), entries);

    // A refused connection shows the engine's words.
    f.client->setVariables({});
    // The variables had to be cleared first. With 5 still in place the build would fail and no
    // connection would be tried.
    f.client->setEndpoint(QStringLiteral("http://127.0.0.1:%1/graphql").arg(closedPort()));
    const GQLResponse refused = f.send();
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.error, HttpEngine::errorText(HttpError::cannotConnect)) << refused.error.toStdString();
}

TEST(GraphQLClient, QuickSendsStartOneRequestAndHistoryKeepsTheNewestHundred)
{
    Fixture f;
    f.client->setEndpoint(f.server.url(QStringLiteral("/graphql")));
    f.client->setQuery(QStringLiteral("{ users { id } }"));
    f.client->send({});
    // The id of the running request. If the second send had started another one, the id would have
    // changed.
    const quint64 first = f.client->task();
    f.client->send({});
    EXPECT_EQ(f.client->task(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.client->sending(); }, 60000));
    // Gives a second request, had one been started, time to finish and show up in the history.
    QTest::qWait(200);
    EXPECT_EQ(f.client->history().size(), 1u) << "the second press started nothing";

    // One request went out above without an operation name, so these hundred make 101. The unnamed
    // one is the oldest and drops out, which leaves the names 100 down to 1, newest first.
    for (int i = 1; i < 101; ++i) {
        f.client->setOperationName(QString::number(i));
        f.send();
    }
    // Dates in the file are seconds counted from the reference date: the Unix time in seconds,
    // less unixOffset.
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 - ReferenceDate::unixOffset;
    // Read from disk with no flush() before it, so the file must already be up to date when a send
    // has ended.
    const JSONValue file = readJson(BackendFiles::path(GQLFiles::folder, GQLFiles::history));
    ASSERT_EQ(file.size(), 100);
    EXPECT_EQ(file.at(0).value(u"operationName").toString(), QStringLiteral("100"));
    EXPECT_EQ(file.at(99).value(u"operationName").toString(), QStringLiteral("1"));
    EXPECT_NEAR(file.at(0).value(u"date").toDouble(), now, 120);
    // The newest entry comes first, so its date can't be before that of the last one.
    EXPECT_GE(file.at(0).value(u"date").toDouble(), file.at(99).value(u"date").toDouble());
    EXPECT_EQ(f.client->history().size(), 100u);
}

TEST(GraphQLClient, CancelThenSendShowsTheSecondRequest)
{
    Fixture f;
    QSignalSpy history(f.client.get(), &GraphQLClient::historyChanged);
    f.client->setQuery(QStringLiteral("{ users { id } }"));
    f.client->setEndpoint(f.server.url(QStringLiteral("/stall")));
    f.client->send({});
    ASSERT_TRUE(f.client->sending());
    // Lets the first request get under way, so that cancel() meets one that is really running.
    QTest::qWait(300);
    f.client->cancel();
    // cancel() releases the client at once, though the completion of the cancelled request is
    // still to come through the event loop.
    EXPECT_FALSE(f.client->sending());
    f.client->setEndpoint(f.server.url(QStringLiteral("/graphql")));
    f.client->send({});
    EXPECT_TRUE(f.client->sending()) << "the cancelled request no longer holds the send";

    // The cancelled request's completion arrives first and must not end the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.size() >= 1; }, 30000));
    // The entry in front is the cancelled one, as the second request hasn't finished yet. Status 0
    // marks that no answer came.
    EXPECT_EQ(f.client->history().front().status, 0);
    EXPECT_TRUE(f.client->history().front().endpoint.endsWith(QLatin1String("/stall")));
    EXPECT_TRUE(f.client->sending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.client->sending(); }, 30000));
    EXPECT_EQ(f.client->response()->status, 200);
    EXPECT_EQ(f.client->history().size(), 2u);

    // Cancelled alone, the cancellation is the response.
    f.client->setEndpoint(f.server.url(QStringLiteral("/stall")));
    f.client->send({});
    QTest::qWait(200);
    f.client->cancel();
    // Waits for the history and not for sending(), which is already false after cancel() and would
    // end the wait before the completion arrives. Two entries come from above, and this is the
    // third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.client->history().size() == 3; }, 30000));
    EXPECT_EQ(f.client->response()->error, HttpEngine::errorText(HttpError::cancelled));
    EXPECT_EQ(f.client->response()->status, 0);
}

TEST(GraphQLClient, AStalledServerTimesOut)
{
    Fixture f;
    // requestTimeout is static and shared by all clients in the process, so it is put back right
    // after the send. Left changed, it would cut short slow requests in later tests.
    const double saved = GraphQLClient::requestTimeout;
    // Shortened so that the test doesn't have to sit through the usual timeout.
    GraphQLClient::requestTimeout = 1;
    f.client->setQuery(QStringLiteral("{ users { id } }"));
    f.client->setEndpoint(f.server.url(QStringLiteral("/stall")));
    const GQLResponse r = f.send();
    GraphQLClient::requestTimeout = saved;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, HttpEngine::errorText(HttpError::timedOut));
    EXPECT_EQ(f.client->history().front().status, 0);
}

TEST(GraphQLClient, SchemaLoadsKeepTheLastGoodSchemaAndOnlyTheLatestApplies)
{
    Fixture f;
    f.client->setEndpoint(f.server.url(QStringLiteral("/graphql")));
    f.client->loadSchema({});
    EXPECT_TRUE(f.client->loadingSchema());
    ASSERT_TRUE(f.loaded());
    ASSERT_TRUE(f.client->schema()) << f.client->schemaError().toStdString();
    const std::vector<GQLRoot> roots = f.client->schema()->roots();
    // Stops the test before roots[2] is read from a shorter list.
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[2].type->name, QStringLiteral("Subscription"));
    // Kept for comparison in the failed loads below. The same endpoint is loaded once more at the
    // end, and the wait there needs the new schema to compare unequal to this one.
    const auto schema = f.client->schema();

    // Introspection refused by a validation rule: the server's message, old schema kept.
    f.client->setEndpoint(f.server.url(QStringLiteral("/closed")));
    f.client->loadSchema({});
    ASSERT_TRUE(f.loaded());
    EXPECT_TRUE(f.client->schemaError().contains(QLatin1String("introspection")))
        << f.client->schemaError().toStdString();
    EXPECT_EQ(f.client->schema(), schema);

    // One answers with status 200 and a body that isn't JSON, the other with an error status. Both
    // must leave an error text and the earlier schema in place.
    for (const char* path : {"/notjson", "/404"}) {
        f.client->setEndpoint(f.server.url(QString::fromLatin1(path)));
        f.client->loadSchema({});
        ASSERT_TRUE(f.loaded());
        EXPECT_FALSE(f.client->schemaError().isEmpty()) << path;
        EXPECT_EQ(f.client->schema(), schema);
    }
    f.client->setEndpoint(QStringLiteral("{{missing}}/graphql"));
    f.client->loadSchema({});
    // The request can't be built, so loading is over when loadSchema() returns and there is
    // nothing to wait for.
    EXPECT_FALSE(f.client->loadingSchema());
    EXPECT_EQ(f.client->schemaError(), QStringLiteral("Invalid URL: {{missing}}/graphql"));

    // The first load answers last; the second's schema stays.
    f.client->setEndpoint(f.server.url(QStringLiteral("/slow-schema")));
    f.client->loadSchema({});
    f.client->setEndpoint(f.server.url(QStringLiteral("/graphql")));
    // Started while the slow load is still running, which makes the first load outdated. It isn't
    // refused in the way a second send() is.
    f.client->loadSchema({});
    // The invalid URL error from before is gone as soon as a new load starts, not when it
    // succeeds.
    EXPECT_TRUE(f.client->schemaError().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.client->schema() != schema; }, 30000));
    // The newer load decides this flag. The slow answer may still be on its way, but it no longer
    // counts as loading.
    EXPECT_FALSE(f.client->loadingSchema());
    const auto second = f.client->schema();
    EXPECT_TRUE(second->type(u"User"));
    // Leaves the slow answer time to arrive, since the checks below mean something once it has
    // come in.
    QTest::qWait(2500);
    EXPECT_EQ(f.client->schema(), second) << "the slow answer was applied after the newer one";
    EXPECT_FALSE(f.client->loadingSchema());
}

TEST(GraphQLClient, EditorStateIsWrittenOncePerBurstAndComesBack)
{
    {
        // The client lives in a block of its own, so that its destructor has run before the second
        // client reads the files.
        auto fresh = freshClient();
        GraphQLClient& client = *fresh;
        client.setSaveDelay(200);
        // Created before the first change, so that no save can go by uncounted.
        QSignalSpy saved(&client, &GraphQLClient::stateSaved);
        client.setEndpoint(QStringLiteral("http://127.0.0.1:1/graphql"));
        client.setHeaders({row("X-Team", "core"), row("Authorization", "Bearer s3cret")});
        for (int i = 0; i < 20; ++i)
            client.setQuery(QStringLiteral("{ a%1 }").arg(i));
        client.setVariables(QStringLiteral("{}"));
        client.setOperationName(QStringLiteral("Op"));
        ASSERT_TRUE(saved.wait(5000));
        // Twice the save delay. A second save left over from the burst would have been written by
        // then and would raise the count to 2.
        QTest::qWait(400);
        EXPECT_EQ(saved.size(), 1);
        QFile file(BackendFiles::path(GQLFiles::folder, GQLFiles::state));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        // The loop sets a0 to a19, and the single save must hold the last of them.
        EXPECT_TRUE(written.contains("{ a19 }"));
        EXPECT_FALSE(written.contains("s3cret")) << "credentials stay in the keyring";

        // Opening a history entry changes the endpoint but never the headers.
        GQLHistoryEntry entry;
        entry.endpoint = QStringLiteral("{{base}}/other");
        entry.query = QStringLiteral("{ b }");
        // The entry has no operation name, so opening it also clears Op, which was set above.
        client.open(entry);
        EXPECT_EQ(client.endpoint(), entry.endpoint);
        EXPECT_EQ(client.query(), entry.query);
        EXPECT_EQ(client.operationName(), QString());
        EXPECT_EQ(client.headers().at(0).value, QStringLiteral("core"));
    }
    // The pending save of the opened entry was written on the way out.
    GraphQLClient again;
    EXPECT_EQ(again.endpoint(), QStringLiteral("{{base}}/other"));
    EXPECT_EQ(again.query(), QStringLiteral("{ b }"));
    ASSERT_EQ(again.headers().size(), 2u);
    EXPECT_EQ(again.headers()[0].key, QStringLiteral("X-Team"));
    // The header's key comes back from the state file at once, but its value comes from the
    // keyring, which answers later. The plain X-Team row needs no such wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.headers()[1].value == QLatin1String("Bearer s3cret"); }, 20000));
    EXPECT_TRUE(again.fileNotice().isEmpty());
}

TEST(GraphQLClient, SavingUnderAnExistingNameKeepsItsIdAndPlace)
{
    auto fresh = freshClient();
    GraphQLClient& client = *fresh;
    client.setQuery(QStringLiteral("{ one }"));
    client.saveCurrent(QStringLiteral("One"));
    client.setQuery(QStringLiteral("{ two }"));
    client.saveCurrent(QStringLiteral("Two"));
    ASSERT_EQ(client.saved().size(), 2u);
    EXPECT_EQ(client.saved()[0].name, QStringLiteral("Two")) << "a new name goes first";
    // One was saved first, so Two pushed it to index 1. Its id must survive the overwrite below.
    const QString id = client.saved()[1].id;

    client.setQuery(QStringLiteral("{ one2 }"));
    client.setVariables(QStringLiteral("{\"x\": 1}"));
    // Overwrites One where it stands, giving Two, One. The next call adds a new entry in front,
    // giving one, Two, One, which is why One is then looked up at index 2.
    client.saveCurrent(QStringLiteral("One"));
    client.saveCurrent(QStringLiteral("one")); // names match exactly
    ASSERT_EQ(client.saved().size(), 3u);
    EXPECT_EQ(client.saved()[2].id, id);
    EXPECT_EQ(client.saved()[2].query, QStringLiteral("{ one2 }"));
    EXPECT_EQ(client.saved()[0].name, QStringLiteral("one"));

    const JSONValue file = readJson(BackendFiles::path(GQLFiles::folder, GQLFiles::saved));
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file.at(2).value(u"id").toString(), id);

    // Opening loads the query fields and nothing else.
    client.setEndpoint(QStringLiteral("http://kept"));
    // Index 1 is Two, which was saved while the variables were still empty. Opening it must
    // therefore clear the variables typed since.
    client.open(client.saved()[1]);
    EXPECT_EQ(client.query(), QStringLiteral("{ two }"));
    EXPECT_EQ(client.variables(), QString());
    EXPECT_EQ(client.endpoint(), QStringLiteral("http://kept"));

    // Two entries sharing an id both go.
    std::vector<GQLSavedQuery> list = client.saved();
    // Gives the first two entries the same id and leaves One with its own, so the removal must
    // take the list from 3 to 1.
    list[0].id = list[1].id;
    client.setSaved(list);
    // The id is read from the local copy, which the removal doesn't change.
    client.removeSaved(list[1].id);
    ASSERT_EQ(client.saved().size(), 1u);
    EXPECT_EQ(readJson(BackendFiles::path(GQLFiles::folder, GQLFiles::saved)).size(), 1);
}

TEST(GraphQLClient, PrettifySortsAndEscapesVariablesAndLeavesBadOnesAlone)
{
    auto fresh = freshClient();
    GraphQLClient& client = *fresh;
    client.setQuery(QStringLiteral("query{a{b}}"));
    client.setVariables(QStringLiteral(" {\"b\": \"x/y\", \"a\": 12345678901234567890} "));
    client.prettify();
    // Compared with the formatter's own output, so a change of its layout doesn't break this test.
    EXPECT_EQ(client.query(), GQLFormatter::prettify(QStringLiteral("query{a{b}}")));
    const QString v = client.variables();
    EXPECT_TRUE(v.contains(u'\n'));
    // The variables were typed with b before a, so this order shows that the keys were sorted.
    EXPECT_LT(v.indexOf(QLatin1String("\"a\"")), v.indexOf(QLatin1String("\"b\"")));
    // The slash in x/y is written as \/, which JSON allows and which reads back as the same text.
    EXPECT_TRUE(v.contains(QLatin1String("x\\/y"))) << v.toStdString();
    // Passed through a double, the number would come out as 12345678901234567168, so its digits
    // must have been kept as typed.
    EXPECT_TRUE(v.contains(QLatin1String("12345678901234567890"))) << v.toStdString();

    client.setVariables(QStringLiteral("{broken"));
    client.setQuery(QStringLiteral("{x{y}}"));
    client.prettify();
    EXPECT_EQ(client.variables(), QStringLiteral("{broken"));
    // The query is still formatted: variables that don't parse are no reason to leave it as it
    // was.
    EXPECT_NE(client.query(), QStringLiteral("{x{y}}"));
}

TEST(GraphQLClient, AnUnreadableFileIsSetAsideWithANotice)
{
    // freshClient() would be of no use here, as the damaged file has to be in place before the
    // client is constructed and reads it.
    clearFiles();
    const QString path = BackendFiles::path(GQLFiles::folder, GQLFiles::history);
    {
        // The block closes the file, so its text is on disk before the client opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This is valid JSON, but an entry with nothing except an id can't be read as a history
        // entry.
        f.write("[{\"id\": \"x\"}]");
    }
    GraphQLClient client;
    EXPECT_TRUE(client.history().empty());
    EXPECT_FALSE(client.fileNotice().isEmpty());
    // Created after the constructor has set the notice, so the one signal counted below comes from
    // clearing it.
    QSignalSpy cleared(&client, &GraphQLClient::fileNoticeChanged);
    client.clearFileNotice();
    EXPECT_TRUE(client.fileNotice().isEmpty());
    EXPECT_EQ(cleared.size(), 1);
}

// Credential headers held only in memory by a run without a keyring are gone
// after a relaunch: they are not sent empty, their rows say so until typed in
// again, and later starts still know. A value empty on purpose is not lost.
TEST(GraphQLClient, SecretHeadersGoneWithTheLastRunAreNotSentEmpty)
{
    struct Case {
        const char* name;
        bool keyringAfter;
    };
    // Makes a new keychain on each call, one that fails its operations, so nothing can pass from
    // one run to the next through it.
    const auto failing = [] {
        auto k = std::make_shared<MemoryKeychain>();
        k->setFailure(QStringLiteral("no Secret Service on the bus"));
        return k;
    };
    // Starts a client and waits until its secrets have been loaded, because which header values
    // are lost isn't settled before that. The secrets belong to the caller and must outlive the
    // client, so each caller declares them first.
    const auto ready = [](BackendSecrets& secrets) {
        auto client = std::make_unique<GraphQLClient>(nullptr, &secrets);
        EXPECT_TRUE(QTest::qWaitFor([&] { return secrets.isLoaded(); }, 20000)) << "the keyring answered";
        return client;
    };
    // In both cases the values of the first run are gone. What differs is whether a value typed in
    // again can be kept for the start after that.
    for (const Case& c : {Case {"still no keyring", false}, Case {"a keyring that holds nothing", true}}) {
        SCOPED_TRACE(c.name);
        clearFiles();
        test::HttpTestServer server;
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.route("/graphql", test::ServerReply::text(200, R"({"data":{"ok":true}})", "application/json"));
        // Authorization and Cookie are credentials with a value, X-Plain is an ordinary header
        // that belongs in the state file, and Proxy-Authorization is a credential left empty on
        // purpose.
        const ApiPair auth = row("Authorization", "Bearer in-memory");
        const ApiPair cookie = row("Cookie", "sid=1");
        const ApiPair plain = row("X-Plain", "kept");
        const ApiPair empty = row("Proxy-Authorization", "");
        // Set before BackendSecrets is created, so that this keychain is the one that answers its
        // load.
        KeychainStore::setBackend(failing());
        {
            BackendSecrets secrets;
            auto first = ready(secrets);
            first->setEndpoint(server.url("/graphql"));
            first->setHeaders({auth, cookie, plain, empty});
            // Writes the state now instead of after the save delay. The block then ends this run,
            // with the client destroyed before the secrets it uses.
            first->flush();
        }
        // The last run's keyring writes end before another keyring stands in.
        test::drainKeyring();
        const JSONValue written = readJson(BackendFiles::path(GQLFiles::folder, GQLFiles::state));
        EXPECT_FALSE(written.toCompactJson().contains("in-memory")) << "nothing falls back to the file";

        // An empty keychain that works, or another failing one. Neither holds anything from the
        // first run.
        KeychainStore::setBackend(c.keyringAfter ? std::make_shared<MemoryKeychain>() : failing());
        BackendSecrets secrets;
        auto client = ready(secrets);
        ASSERT_EQ(client->headers().size(), 4u);
        EXPECT_TRUE(client->headerLost(client->headers()[0]));
        EXPECT_TRUE(client->headerLost(client->headers()[1]));
        EXPECT_FALSE(client->headerLost(client->headers()[2]));
        EXPECT_FALSE(client->headerLost(client->headers()[3])) << "empty on purpose";

        // Sends once and returns what the server received. The count taken before makes sure that
        // the last request is the new one, and the result is a copy, so later sends don't change
        // it.
        const auto sent = [&] {
            const size_t before = server.requests().size();
            client->send({});
            EXPECT_TRUE(QTest::qWaitFor([&] { return !client->sending(); }, 30000)) << "no answer";
            EXPECT_TRUE(server.waitForRequests(before + 1));
            return server.requests().back();
        };
        const test::ServerRequest got = sent();
        EXPECT_FALSE(got.hasHeader("Authorization")) << got.raw.constData();
        EXPECT_FALSE(got.hasHeader("Cookie")) << got.raw.constData();
        EXPECT_EQ(got.header("X-Plain"), "kept");
        // The lost headers are left out, but the request itself still goes ahead.
        EXPECT_EQ(client->response()->status, 200);
        EXPECT_EQ(client->headers()[0].enabled, true) << "the row itself stays as it was";

        // Entered again, the value goes out; the other stays lost, also for
        // the next start.
        std::vector<ApiPair> rows = client->headers();
        // Changes a copy of the rows and sets them all again. The cookie row goes back with its
        // value still missing, and that must not count as typed in empty.
        rows[0].value = QStringLiteral("Bearer typed-again");
        client->setHeaders(rows);
        EXPECT_FALSE(client->headerLost(client->headers()[0]));
        EXPECT_EQ(sent().header("Authorization"), "Bearer typed-again");
        client->flush();
        // Ends the second run before the third client starts and reads the state file.
        client.reset();
        BackendSecrets later;
        auto third = ready(later);
        EXPECT_TRUE(third->headerLost(third->headers()[1])) << "the cookie is still to be entered";
        // With a working keyring the token typed again is found there, so it isn't lost. With a
        // failing one it was held in memory and went with the second run.
        EXPECT_EQ(third->headerLost(third->headers()[0]), !c.keyringAfter)
            << "typed again, the token is kept by a keyring, or lost again without one";
    }
    // The backend is shared by the whole process, so a working keychain is put in place for the
    // tests that follow, and the files of this one are removed.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    clearFiles();
}
