// Sending requests through the store against the loopback server: the
// response and its history entry, re-sends, the runner, saving a body.

#include "api/ApiStoreSupport.h"

#include "platform/FilePanels.h"
#include "platform/KeychainStore.h"
#include "support/HTTPTestServer.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "service/Telemetry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// The client is declared after the server, so it is destroyed first and its connections go before
// the server does. The constructor uses EXPECT because a fatal ASSERT returns from its function,
// which a constructor can't do.
struct Fixture {
    HTTPTestServer server;
    std::unique_ptr<ApiClient> client;

    Fixture()
    {
        EXPECT_TRUE(server.start()) << server.error().toStdString();
        client = readyClient();
    }

    // A saved request in the first collection.
    ApiRequest add(const QString& name, const QString& path, const QString& method = QStringLiteral("GET"))
    {
        // An empty path gives a request without a URL, which the tests use for a send that fails
        // while being built.
        ApiRequest r = ApiRequest::make(name, method, path.isEmpty() ? QString() : server.url(path));
        // The collections are changed as a copy and set back whole. The caller gets a copy of the
        // request too, so a later edit takes effect only through update().
        std::vector<ApiCollection> cols = client->collections();
        if (cols.empty())
            cols.push_back(ApiCollection::make(QStringLiteral("Tests")));
        cols[0].requests.push_back(r);
        client->setCollections(std::move(cols));
        return r;
    }

    QString collection() const { return client->collections().at(0).id; }

    // An id the client doesn't know gets no callback, so this would wait the full 30 seconds,
    // record a failure and return an empty response.
    ApiResponse sendAndWait(const QString& id)
    {
        std::optional<ApiResponse> got;
        client->send(id, [&](const ApiResponse& r) { got = r; });
        if (!waitUntil([&] { return got.has_value(); }, 30000))
            ADD_FAILURE() << "no completion";
        return got.value_or(ApiResponse {});
    }

    // run() is empty until a collection has been started, so it is tested before its finished
    // flag.
    bool waitRunFinished(int timeoutMs = 60000)
    {
        return waitUntil([&] { return client->run() && client->run()->finished; }, timeoutMs);
    }
};

std::vector<StepStatus> statuses(const ApiRun& run)
{
    std::vector<StepStatus> out;
    for (const ApiRun::Item& item : run.items)
        out.push_back(item.status);
    return out;
}

// A save panel that returns a preset answer and remembers what it was asked. The answer starts as
// a null string, which stands for a cancelled panel.
struct FakePanels : FilePanels {
    QString answer;
    std::vector<Save> asked;
    QStringList open(const Open&) override { return {}; }
    QString save(const Save& request) override
    {
        asked.push_back(request);
        return answer;
    }
    void reveal(const QString&) override { }
};

} // namespace

TEST(ApiSend, AnUnknownIdOrABuildErrorPutsNothingOnTheWire)
{
    Fixture f;
    // The telemetry queue is shared by the whole process and may hold events of earlier tests, so
    // the test compares its size instead of expecting it to be empty.
    const size_t events = Telemetry::shared().queue().size();
    bool called = false;
    f.client->send(QStringLiteral("no such request"), [&](const ApiResponse&) { called = true; });
    // The event loop runs for a moment, so that a callback arriving late would be noticed too.
    QTest::qWait(50);
    EXPECT_FALSE(called);
    EXPECT_TRUE(f.client->responses().empty());

    const ApiRequest empty = f.add("empty", QString());
    ApiRequest badHeader = f.add("bad header", "/x");
    // Written out as it is, this value would end its line and start a second header. The build
    // must refuse it, and the error names the header without repeating the value.
    badHeader.headers = {ApiPair::make("X-Split", "a\r\nInjected: 1")};
    f.client->update(badHeader);
    struct Case {
        QString id;
        QString error;
    };
    // Nothing follows the colon in the first error because the URL is empty. Both errors arrive
    // inside send(), which is why there is no wait before the ASSERT.
    for (const Case& c : {Case {empty.id, "Invalid URL: "}, Case {badHeader.id, "Invalid header: X-Split"}}) {
        SCOPED_TRACE(c.error.toStdString());
        std::optional<ApiResponse> got;
        f.client->send(c.id, [&](const ApiResponse& r) { got = r; });
        ASSERT_TRUE(got.has_value()) << "a build error completes at once";
        EXPECT_EQ(got->status, 0);
        EXPECT_EQ(got->error, c.error);
        EXPECT_TRUE(got->headers.empty());
        EXPECT_TRUE(got->url.isEmpty());
        // The failure is kept as the request's latest response, although it leaves no history
        // entry and no telemetry event.
        ASSERT_NE(f.client->response(c.id), nullptr);
        EXPECT_EQ(f.client->response(c.id)->error, c.error);
        EXPECT_TRUE(f.client->sending().isEmpty());
    }
    EXPECT_TRUE(f.client->history().empty());
    EXPECT_EQ(Telemetry::shared().queue().size(), events);
    EXPECT_TRUE(f.server.requests().empty());
}

TEST(ApiSend, AResponseIsPublishedAndRecorded)
{
    Fixture f;
    ServerReply reply = ServerReply::text(201, "{\"ok\":true}", "application/json");
    // The headers go in unsorted and in mixed case, so the order checked below can only come from
    // the client.
    reply.headers.insert(reply.headers.begin(), {{"b-second", "2"}, {"X-Last", "z"}, {"a-first", "1"}, {"B-Third", "3"}});
    f.server.route("/end", reply);
    f.server.route("/start", ServerReply::redirect(302, "/end"));
    // The method is in lower case on purpose: the server must see "POST", while the history and
    // the telemetry keep "post".
    const ApiRequest r = f.add("created", "/start", "post");
    QSignalSpy sending(f.client.get(), &ApiClient::sendingChanged);
    const size_t events = Telemetry::shared().queue().size();

    const ApiResponse got = f.sendAndWait(r.id);
    EXPECT_EQ(got.status, 201);
    EXPECT_EQ(got.data, "{\"ok\":true}");
    EXPECT_EQ(got.url, f.server.url("/end")) << "the final URL";
    EXPECT_FALSE(got.error);
    QStringList names;
    for (const auto& h : got.headers)
        names << h.first;
    // Case-insensitive: upper-case names are not put first.
    EXPECT_EQ(names.indexOf("a-first"), 0) << names.join(",").toStdString();
    // A case-sensitive sort would put "B-Third" in front of "a-first" instead of right after
    // "b-second".
    EXPECT_EQ(names.indexOf("B-Third"), names.indexOf("b-second") + 1);
    EXPECT_EQ(names.indexOf("X-Last"), names.size() - 1);
    ASSERT_TRUE(got.timing);
    EXPECT_TRUE(got.timing->wait);
    EXPECT_EQ(sending.count(), 2) << "marked, then cleared";
    EXPECT_TRUE(f.client->sending().isEmpty());

    // The redirect takes two requests on the server but is one send, so it leaves one history
    // entry and one event.
    ASSERT_EQ(f.client->history().size(), 1u);
    const ApiHistoryEntry& entry = f.client->history()[0];
    EXPECT_EQ(entry.request, r);
    EXPECT_EQ(entry.status, 201);
    EXPECT_EQ(entry.ms, got.ms);
    EXPECT_FALSE(entry.error);
    ASSERT_EQ(Telemetry::shared().queue().size(), events + 1);
    const Telemetry::Event& event = Telemetry::shared().queue().back();
    EXPECT_EQ(event.name, "api.send");
    EXPECT_EQ(event.props, JSONValue::object({{"method", "post"}})) << "the method as stored";
    ASSERT_EQ(f.server.requests().size(), 2u);
    EXPECT_EQ(f.server.requests()[0].method, "POST");

    // The second request over the kept connection has no lookup or connect.
    const ApiResponse again = f.sendAndWait(r.id);
    // A phase that did not take place is missing, not zero, so the timing pane can tell it from
    // one that took no measurable time.
    ASSERT_TRUE(again.timing);
    EXPECT_FALSE(again.timing->dns);
    EXPECT_FALSE(again.timing->connect);
    EXPECT_FALSE(again.timing->tls);
    EXPECT_TRUE(again.timing->send);
    EXPECT_TRUE(again.timing->download);

    // The history survives a restart.
    const auto history = f.client->history();
    // The history is copied first because it goes with the client. The old client is destroyed
    // before the new one opens the same storage.
    f.client.reset();
    auto restarted = readyClient();
    ASSERT_EQ(restarted->history().size(), 2u);
    EXPECT_EQ(restarted->history()[0].id, history[0].id);
    // The newest entry is first, so index 1 is the first of the two sends.
    EXPECT_EQ(restarted->history()[1].request, r);
}

TEST(ApiSend, TheHistoryKeepsTheNewest200)
{
    Fixture f;
    f.server.route("/x", ServerReply::text(200, "x"));
    // The history starts exactly at its limit. One more send goes to the front and pushes out
    // "OLD-199", which leaves "OLD-0" at index 1 and "OLD-198" at 199.
    std::vector<ApiHistoryEntry> old;
    for (int i = 0; i < 200; ++i) {
        ApiHistoryEntry e;
        e.id = QStringLiteral("OLD-%1").arg(i);
        e.date = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        e.request = namedRequest("old");
        e.ms = 1;
        old.push_back(e);
    }
    f.client->setHistory(old);
    const ApiRequest r = f.add("x", "/x");
    f.sendAndWait(r.id);
    ASSERT_EQ(f.client->history().size(), 200u);
    EXPECT_EQ(f.client->history()[0].request, r);
    EXPECT_EQ(f.client->history()[1].id, "OLD-0");
    EXPECT_EQ(f.client->history()[199].id, "OLD-198");
}

TEST(ApiSend, AResendKeepsTheIdSendingUntilItsOwnAnswer)
{
    Fixture f;
    ServerReply slow = ServerReply::text(200, "late");
    // The delay keeps the first send open while the second one starts.
    slow.delayMs = 300;
    f.server.route("/slow", slow);
    const ApiRequest r = f.add("slow", "/slow");

    std::vector<ApiResponse> answers;
    std::vector<bool> stillSending;
    // The mark is read inside the callback, at the moment the answer arrives. After both answers
    // it would be gone, and the test could not tell which of them had cleared it.
    const auto record = [&](const ApiResponse& got) {
        answers.push_back(got);
        stillSending.push_back(f.client->sending().contains(r.id));
    };
    f.client->send(r.id, record);
    // The first request must have reached the server, so that the second send cancels a transfer
    // that is really under way.
    ASSERT_TRUE(f.server.waitForRequests(1));
    f.client->send(r.id, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 30000));
    EXPECT_EQ(answers[0].error, "Cancelled");
    EXPECT_TRUE(stillSending[0]) << "the cancelled first send cleared the second one's mark";
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_FALSE(stillSending[1]);
    EXPECT_TRUE(f.client->sending().isEmpty());
    ASSERT_EQ(f.client->history().size(), 2u);
    // The cancelled send is the older entry. Its status is missing, not 0, because no answer came.
    EXPECT_EQ(f.client->history()[1].error, "Cancelled");
    EXPECT_FALSE(f.client->history()[1].status);
}

TEST(ApiSend, AHundredSendsOfOneIdEndIdle)
{
    Fixture f;
    ServerReply slow = ServerReply::text(200, "ok");
    slow.delayMs = 100;
    f.server.route("/x", slow);
    const ApiRequest r = f.add("x", "/x");
    int answers = 0;
    int ok = 0;
    // A new send replaces the one before it, but each of the hundred still has to call back
    // exactly once. How many finish before being replaced depends on timing, so the test asks for
    // at least one success.
    for (int i = 0; i < 100; ++i)
        f.client->send(r.id, [&](const ApiResponse& got) {
            ++answers;
            ok += got.status == 200;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 100; }, 60000)) << answers;
    EXPECT_GE(ok, 1);
    EXPECT_EQ(f.client->response(r.id)->status, 200) << "the last send's answer is the one kept";
    EXPECT_TRUE(f.client->sending().isEmpty());
    // Cancelled sends are recorded too, and a hundred entries are still below the history's limit
    // of 200.
    EXPECT_EQ(f.client->history().size(), 100u);
}

TEST(ApiSend, AServerThatClosesMidBody)
{
    Fixture f;
    ServerReply cut;
    // The header promises 1000 bytes, but 11 follow before the connection closes. A status of 200
    // has already arrived, so the missing bytes must show up as an error.
    cut.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: text/plain\r\n\r\nonly a part";
    cut.after = ServerReply::After::close;
    f.server.route("/cut", cut);
    const ApiRequest r = f.add("cut", "/cut");
    const ApiResponse got = f.sendAndWait(r.id);
    ASSERT_TRUE(got.error);
    EXPECT_FALSE(got.error->isEmpty());
    EXPECT_TRUE(got.checks.empty());
    EXPECT_TRUE(f.client->sending().isEmpty());
    ASSERT_EQ(f.client->history().size(), 1u);
    EXPECT_EQ(f.client->history()[0].error, got.error);
}

// Secrets kept in memory only are gone after a relaunch: what held them is
// left out of the request, not sent empty, until the user enters it again.
// A value that was empty on purpose is still sent as it was.
TEST(ApiSend, SecretsGoneWithTheLastRunAreNotSentEmpty)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<KeychainBackend>()> relaunchKeyring;
    };
    // A keyring that fails leaves the client with secrets in memory alone, so they can't outlive
    // it.
    const auto failing = [] {
        auto k = std::make_shared<MemoryKeychain>();
        k->setFailure("no Secret Service on the bus");
        return k;
    };
    const std::vector<Case> cases = {
        {"still no keyring", failing},
        {"a keyring that holds nothing", [] { return std::make_shared<MemoryKeychain>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same folder, so it is emptied first. The backend is set before a
        // client exists, because the client asks for its secrets when it starts.
        QDir(ApiClient::folder()).removeRecursively();
        KeychainStore::setBackend(failing());
        HTTPTestServer server;
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.route("/r", ServerReply::text(200, "ok"));

        // "X-Plain" is not a secret. It has to come back after the relaunch, which shows that the
        // client leaves out the lost values and not the whole header list.
        ApiRequest headers = ApiRequest::make("headers", "GET", server.url("/r"));
        headers.headers = {ApiPair::make("Authorization", "Bearer in-memory"), ApiPair::make("Cookie", "sid=1"),
                           ApiPair::make("X-Plain", "kept")};
        ApiRequest bearer = ApiRequest::make("bearer", "GET", server.url("/r"));
        bearer.auth.kind = ApiAuthKind::bearer;
        bearer.auth.token = QStringLiteral("tok");
        ApiRequest basic = ApiRequest::make("basic", "GET", server.url("/r"));
        basic.auth.kind = ApiAuthKind::basic;
        basic.auth.username = QStringLiteral("ana");
        basic.auth.password = QStringLiteral("pw");
        // An API key as the user name with no password is a normal use of basic authentication.
        // Nothing was lost here, so this request must go out unchanged.
        ApiRequest emptyPassword = ApiRequest::make("key as user", "GET", server.url("/r"));
        emptyPassword.auth.kind = ApiAuthKind::basic;
        emptyPassword.auth.username = QStringLiteral("sk_test");
        {
            // The end of this block stands for quitting the program. flush() comes before it so
            // that the collections are on disk for the next client.
            auto first = readyClient();
            ApiCollection collection = ApiCollection::make(QStringLiteral("C"));
            collection.requests = {headers, bearer, basic, emptyPassword};
            first->setCollections({collection});
            first->flush();
        }

        // The new backend knows nothing of the first one, so no secret can reach the second client
        // through it.
        KeychainStore::setBackend(c.relaunchKeyring());
        auto client = readyClient();
        // The count is taken before the send and the wait asks for one more, so a request from an
        // earlier call can't be mistaken for this one.
        const auto sent = [&](const ApiRequest& r) {
            const size_t before = server.requests().size();
            std::optional<ApiResponse> got;
            client->send(r.id, [&](const ApiResponse& response) { got = response; });
            EXPECT_TRUE(waitUntil([&] { return got.has_value(); }, 30000)) << "no completion";
            EXPECT_TRUE(server.waitForRequests(before + 1));
            return server.requests().back();
        };
        const ServerRequest h = sent(headers);
        EXPECT_FALSE(h.hasHeader("Authorization")) << h.raw.constData();
        EXPECT_FALSE(h.hasHeader("Cookie")) << h.raw.constData();
        EXPECT_EQ(h.header("X-Plain"), "kept");
        // The whole header must be missing. "Bearer" with nothing behind it would be the empty
        // secret that this test rules out.
        for (const ApiRequest& r : {bearer, basic}) {
            const ServerRequest got = sent(r);
            EXPECT_FALSE(got.hasHeader("Authorization")) << r.name.toStdString() << "\n" << got.raw.constData();
        }
        // Basic authentication joins user and password with a colon, so an empty password leaves
        // "sk_test:" with the colon at the end.
        EXPECT_EQ(sent(emptyPassword).header("Authorization"), "Basic " + QByteArray("sk_test:").toBase64());

        // Entered again, the value goes out.
        ApiRequest typed = *client->findRequest(bearer.id);
        typed.auth.token = QStringLiteral("typed-again");
        client->update(typed);
        EXPECT_EQ(sent(typed).header("Authorization"), "Bearer typed-again");
        // The client goes before the next case clears its folder and changes the keyring.
        client.reset();
    }
    // Later tests in this process would otherwise inherit the last case's backend.
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
}

TEST(ApiRunner, ItemsTakeTheirStatusFromErrorsThenStatus)
{
    Fixture f;
    f.server.route("/ok", ServerReply::text(200, "ok"));
    f.server.route("/missing", ServerReply::text(404, "no"));
    f.add("ok", "/ok");
    f.add("missing", "/missing");
    // Nothing listens on this port, so the connection itself fails, unlike the 404 above, which is
    // a complete answer.
    ApiRequest refused = ApiRequest::make("refused", "GET", QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
    std::vector<ApiCollection> cols = f.client->collections();
    // add() would put the test server's address in front, so this request is inserted directly,
    // between the others.
    cols[0].requests.push_back(refused);
    f.client->setCollections(cols);
    f.add("no url", QString());
    f.add("after", "/ok");

    QSignalSpy changed(f.client.get(), &ApiClient::runChanged);
    int finishedTimes = 0;
    bool wasFinished = false;
    // This counts the changes from unfinished to finished. A second signal about a run that is
    // already finished doesn't add to the count, but a run that finished twice would.
    QObject::connect(f.client.get(), &ApiClient::runChanged, [&] {
        const bool now = f.client->run() && f.client->run()->finished;
        finishedTimes += now && !wasFinished;
        wasFinished = now;
    });
    f.client->runCollection(f.collection());
    ASSERT_TRUE(f.waitRunFinished());
    const ApiRun& run = *f.client->run();
    // A failed item doesn't stop the run: the last request still passes after three failures in a
    // row.
    EXPECT_EQ(statuses(run), std::vector<StepStatus>({StepStatus::passed, StepStatus::failed, StepStatus::failed,
                                                      StepStatus::failed, StepStatus::passed}));
    EXPECT_EQ(run.items[1].code, 404);
    EXPECT_FALSE(run.items[1].error) << "an HTTP error is not a transfer error";
    EXPECT_TRUE(run.items[2].error);
    EXPECT_EQ(run.items[3].error, "Invalid URL: ");
    EXPECT_EQ(run.passed(), 2);
    EXPECT_EQ(run.failed(), 3);
    EXPECT_EQ(run.name, "Tests");
    EXPECT_EQ(finishedTimes, 1);
    // Build errors leave no history; the rest each leave one.
    EXPECT_EQ(f.client->history().size(), 4u);

    // An empty collection runs nothing and leaves the last run.
    f.client->newCollection(QStringLiteral("empty"));
    // The run is copied, so that it can be compared after two calls that must not replace it.
    const ApiRun last = *f.client->run();
    f.client->runCollection(f.client->collections()[1].id);
    f.client->runCollection(QStringLiteral("no such collection"));
    EXPECT_EQ(f.client->run(), last);
}

TEST(ApiRunner, StoppingAtTheThirdOfFive)
{
    Fixture f;
    f.server.route("/fast", ServerReply::text(200, "ok"));
    ServerReply held = ServerReply::text(200, "late");
    // Five seconds are far longer than the test needs to stop the run, so the third request can't
    // finish by itself.
    held.delayMs = 5000;
    f.server.route("/held", held);
    f.add("1", "/fast");
    f.add("2", "/fast");
    f.add("3", "/held");
    f.add("4", "/fast");
    f.add("5", "/fast");
    f.client->runCollection(f.collection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server.requests().size() == 3; }, 20000)) << f.server.requests().size();
    // The server having three requests doesn't prove that the run shows the third as running, so
    // that is waited for as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.client->run()->items[2].status == StepStatus::running; }, 10000));
    f.client->stopRun();
    ASSERT_TRUE(f.waitRunFinished());
    const ApiRun& run = *f.client->run();
    // The item under way becomes failed with "Cancelled", and those that had not started become
    // skipped. Skipped items count neither as passed nor as failed.
    EXPECT_EQ(statuses(run), std::vector<StepStatus>({StepStatus::passed, StepStatus::passed, StepStatus::failed,
                                                      StepStatus::skipped, StepStatus::skipped}));
    EXPECT_EQ(run.items[2].error, "Cancelled");
    EXPECT_EQ(run.passed(), 2);
    EXPECT_EQ(run.failed(), 1);
    // A request sent after the stop would need a moment to arrive, so the count is read after a
    // short wait.
    QTest::qWait(100);
    EXPECT_EQ(f.server.requests().size(), 3u) << "a skipped request reached the server";
    EXPECT_TRUE(f.client->sending().isEmpty());
}

TEST(ApiRunner, ARequestDeletedBeforeOrDuringItsTurn)
{
    Fixture f;
    ServerReply slow = ServerReply::text(200, "ok");
    slow.delayMs = 200;
    f.server.route("/slow", slow);
    const ApiRequest first = f.add("first", "/slow");
    const ApiRequest gone = f.add("gone", "/slow");
    f.add("last", "/slow");
    f.client->runCollection(f.collection());
    // Once the first request is at the server, its 200 ms delay leaves time for both removals
    // before the second one's turn.
    ASSERT_TRUE(f.server.waitForRequests(1));
    f.client->remove(first.id); // in flight: it still answers
    f.client->remove(gone.id);  // before its turn: skipped
    ASSERT_TRUE(f.waitRunFinished());
    EXPECT_EQ(statuses(*f.client->run()),
              std::vector<StepStatus>({StepStatus::passed, StepStatus::skipped, StepStatus::passed}));
    // Three items but two requests: the skipped one was not sent.
    EXPECT_EQ(f.server.requests().size(), 2u);
}

TEST(ApiRunner, AThousandRequestsInOneRun)
{
    // The usage queue is written after each send; it is not what this measures.
    Telemetry::shared().setEnabled(false);
    Fixture f;
    f.server.route("/n", ServerReply::text(200, "ok"));
    ApiCollection c = ApiCollection::make(QStringLiteral("many"));
    for (int i = 0; i < 500; ++i)
        c.requests.push_back(ApiRequest::make(QString::number(i), "GET", f.server.url("/n")));
    // Requests that fail to build complete at once; in a row they must not recurse.
    for (int i = 0; i < 500; ++i)
        c.requests.push_back(ApiRequest::make(QString::number(i), "GET", QString()));
    f.client->setCollections({c});
    f.client->runCollection(c.id);
    // The limit is twice the usual one, for a thousand items.
    ASSERT_TRUE(f.waitRunFinished(120000));
    EXPECT_EQ(f.client->run()->passed(), 500);
    EXPECT_EQ(f.client->run()->failed(), 500);
    EXPECT_EQ(f.server.requests().size(), 500u);
    // The 500 real sends are cut to the limit of 200. The build errors leave no entries.
    EXPECT_EQ(f.client->history().size(), 200u);
}

TEST(ApiSave, TheProposedNameOfAResponseBody)
{
    struct Case {
        const char* url;
        const char* type;
        const char* name;
    };
    // The name is the last part of the path without the query, or "response" if there is none. An
    // ending it already has wins, so "data.csv" stays although its type is JSON; otherwise JSON
    // types add ".json" and text types ".txt". "%2F" stays encoded, because decoded it would put a
    // slash into a file name.
    const std::vector<Case> cases = {
        {"http://h.test/", "application/json", "response.json"},
        {"http://h.test", "text/html", "response.txt"},
        {"not a url at all ::", "application/problem+json", "response.json"},
        {"", "image/png", "response"},
        {"http://h.test/export/data.csv", "application/json", "data.csv"},
        {"http://h.test/api/users?page=2", "application/json; charset=utf-8", "users.json"},
        {"http://h.test/files/a%2Fb", "text/plain", "a%2Fb.txt"},
        {"http://h.test/readme", "", "readme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ApiResponse r;
        r.url = QString::fromUtf8(c.url);
        // An empty type in the table means no header at all.
        if (*c.type)
            r.headers = {{QStringLiteral("Content-Type"), QString::fromUtf8(c.type)}};
        EXPECT_EQ(ApiClient::responseFileName(r), c.name);
    }
}

TEST(ApiSave, TheBodyIsWrittenWhereTheUserSays)
{
    Fixture f;
    f.server.route("/report.json", ServerReply::text(200, "{\"a\":1}", "application/json"));
    const ApiRequest r = f.add("report", "/report.json");
    f.sendAndWait(r.id);

    auto panels = std::make_shared<FakePanels>();
    FilePanels::setShared(panels);
    QTemporaryDir dir;
    // Without a response there is nothing to save, so the panel must not even open.
    f.client->saveResponse(QStringLiteral("no response"));
    EXPECT_TRUE(panels->asked.empty());

    f.client->saveResponse(r.id); // cancelled
    ASSERT_EQ(panels->asked.size(), 1u);
    EXPECT_EQ(panels->asked[0].proposedName, "report.json");

    // From here on the fake panel answers with a path, as if the user had chosen one.
    panels->answer = dir.filePath("saved.json");
    f.client->saveResponse(r.id);
    EXPECT_EQ(readFile(panels->answer), "{\"a\":1}");
    EXPECT_TRUE(f.client->notice().isEmpty());

    // A folder in the way: the failure is reported.
    QDir(dir.path()).mkpath("blocked");
    // A folder can't be opened for writing as a file, so this fails on any system and for any
    // user. The notice has to name the path.
    panels->answer = dir.filePath("blocked");
    f.client->saveResponse(r.id);
    EXPECT_TRUE(f.client->notice().contains(panels->answer)) << f.client->notice().toStdString();
    // The fake is removed so that later tests don't get it as their panel.
    FilePanels::setShared(nullptr);
}

namespace {

// The path is a JSON path, or a header's name when fromHeader is set.
ApiCapture captureOf(const QString& variable, const QString& path, bool fromHeader = false)
{
    ApiCapture c = ApiCapture::make();
    c.variable = variable;
    c.path = path;
    c.fromHeader = fromHeader;
    return c;
}

ApiCheck statusCheck(CheckOp op, const QString& value)
{
    ApiCheck c = ApiCheck::make();
    c.kind = ApiCheckKind::status;
    c.op = op;
    c.value = value;
    return c;
}

// Returns the first match, or null if there is none. The pointer leads into the given vector and
// is good only while that vector stays alive and unchanged.
const ApiPair* variable(const std::vector<ApiPair>& vars, const QString& key)
{
    for (const ApiPair& p : vars) {
        if (p.key == key)
            return &p;
    }
    return nullptr;
}

} // namespace

TEST(ApiRunner, CapturesFlowIntoTheNextRequest)
{
    Fixture f;
    ServerReply login = ServerReply::text(200, "{\"token\":\"abc\",\"user\":{\"id\":7}}", "application/json");
    login.headers.push_back({"X-Session", "s-1"});
    f.server.route("/login", login);
    // Every path without a route of its own comes here. The reply repeats what arrived.
    f.server.setHandler([](const ServerRequest& r) {
        return ServerReply::text(200, r.target + " " + r.header("Authorization") + " " + r.header("X-Session"));
    });
    ApiRequest first = f.add("login", "/login", "POST");
    // The header is looked up as "x-session" though it was sent as "X-Session", and the number 7
    // is captured as the text "7". A path that finds nothing creates no variable and doesn't fail
    // the request.
    first.captures = {captureOf("token", "$.token"), captureOf("uid", "$.user.id"),
                      captureOf("session", "x-session", true), captureOf("", "$.token"),
                      captureOf("missing", "$.nothing")};
    // Index 3 is the capture without a variable name. Disabled, it must be passed over.
    first.captures[3].enabled = false;
    f.client->update(first);
    ApiRequest second = f.add("me", QString());
    // The placeholders have no values yet. They must be filled in when the request's turn comes,
    // after the login's captures have been stored: "/users/{{uid}}" then becomes "/users/7".
    second.url = f.server.url("/users/{{uid}}");
    second.headers = {ApiPair::make("Authorization", "Bearer {{token}}"), ApiPair::make("X-Session", "{{session}}")};
    f.client->update(second);

    f.client->runCollection(f.collection());
    ASSERT_TRUE(f.waitRunFinished());
    EXPECT_EQ(f.client->run()->passed(), 2);
    ASSERT_EQ(f.server.requests().size(), 2u);
    EXPECT_EQ(f.server.requests()[1].target, "/users/7");
    EXPECT_EQ(f.server.requests()[1].header("Authorization"), "Bearer abc");
    EXPECT_EQ(f.server.requests()[1].header("X-Session"), "s-1");
    EXPECT_EQ(f.client->response(first.id)->captured, QStringList({"token", "uid", "session"}));
    // No environment: the collection that holds the request takes them.
    const auto& vars = f.client->collections()[0].variables;
    ASSERT_NE(variable(vars, "token"), nullptr);
    EXPECT_EQ(variable(vars, "token")->value, "abc");
    EXPECT_EQ(variable(vars, "uid")->value, "7");
    EXPECT_TRUE(f.client->environments().empty());
}

TEST(ApiSend, CapturedValuesGoToTheActiveEnvironmentTheCollectionOrANewLocalOne)
{
    Fixture f;
    // The reply holds the path without its slash, so "/one" answers {"v":"one"} and each captured
    // value tells which request it came from.
    f.server.setHandler([](const ServerRequest& r) {
        return ServerReply::text(200, "{\"v\":\"" + r.path().mid(1) + "\"}", "application/json");
    });
    const auto captureRequest = [&](const QString& path) {
        ApiRequest r = ApiRequest::make("capture", "GET", f.server.url(path));
        r.captures = {captureOf("v", "$.v")};
        return r;
    };

    // A draft with no environment: "Local" is made and becomes active.
    const ApiRequest draft = captureRequest("/one");
    // A draft belongs to no collection, so there is no collection that could take the captured
    // value.
    f.client->openDraft(draft);
    f.sendAndWait(draft.id);
    ASSERT_EQ(f.client->environments().size(), 1u);
    // Kept as a copy, so that the ids can be compared after the next capture.
    const ApiEnvironment local = f.client->environments()[0];
    EXPECT_EQ(local.name, "Local");
    EXPECT_EQ(f.client->activeEnvironment(), local.id);
    ASSERT_EQ(local.variables.size(), 1u);
    EXPECT_EQ(local.variables[0].value, "one");
    EXPECT_TRUE(local.variables[0].enabled);
    EXPECT_FALSE(local.variables[0].file);

    // The next capture updates it in place.
    ApiRequest next = draft;
    next.url = f.server.url("/two");
    f.client->update(next);
    f.sendAndWait(draft.id);
    ASSERT_EQ(f.client->environments().size(), 1u);
    ASSERT_EQ(f.client->environments()[0].variables.size(), 1u);
    // The same id shows that the variable was changed, not removed and added again.
    EXPECT_EQ(f.client->environments()[0].variables[0].id, local.variables[0].id);
    EXPECT_EQ(f.client->environments()[0].variables[0].value, "two");

    // Of two equal keys only the first changes, and is enabled again.
    ApiEnvironment env = f.client->environments()[0];
    // The first "v" is disabled and still takes the value. The enabled one behind it is passed
    // over, so position decides here and not the enabled flag.
    env.variables = {ApiPair::make("v", "old", false), ApiPair::make("v", "second")};
    f.client->setEnvironments({env});
    ApiRequest third = draft;
    third.url = f.server.url("/three");
    f.client->update(third);
    f.sendAndWait(draft.id);
    const auto& vars = f.client->environments()[0].variables;
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].value, "three");
    EXPECT_TRUE(vars[0].enabled);
    EXPECT_EQ(vars[1].value, "second");

    // Without an active environment a saved request's collection takes them.
    f.client->setActiveEnvironment(std::nullopt);
    ApiRequest saved = f.add("saved", "/four");
    saved.captures = {captureOf("v", "$.v")};
    f.client->update(saved);
    f.sendAndWait(saved.id);
    EXPECT_EQ(variable(f.client->collections()[0].variables, "v")->value, "four");
    EXPECT_EQ(f.client->environments()[0].variables[0].value, "three");
}

TEST(ApiRunner, ChecksDecideOverTheStatus)
{
    Fixture f;
    f.server.route("/missing", ServerReply::text(404, "no"));
    f.server.route("/ok", ServerReply::text(200, "ok"));
    ApiRequest expected404 = f.add("expects 404", "/missing");
    // The check asks for the 404, so the item passes although the status alone would fail it.
    expected404.checks = {statusCheck(CheckOp::equals, "404")};
    f.client->update(expected404);
    ApiRequest failing = f.add("expects 201", "/ok");
    // 200 matches the class "2xx" but not 201. One failing check is enough to fail the item, even
    // with another that passes.
    failing.checks = {statusCheck(CheckOp::equals, "201"), statusCheck(CheckOp::contains, "2xx")};
    f.client->update(failing);
    ApiRequest disabled = f.add("disabled check", "/missing");
    disabled.checks = {statusCheck(CheckOp::equals, "404")};
    // A disabled check is not evaluated and leaves no result. The status decides again, and the
    // 404 fails the item.
    disabled.checks[0].enabled = false;
    f.client->update(disabled);

    f.client->runCollection(f.collection());
    ASSERT_TRUE(f.waitRunFinished());
    const ApiRun& run = *f.client->run();
    EXPECT_EQ(statuses(run), std::vector<StepStatus>({StepStatus::passed, StepStatus::failed, StepStatus::failed}));
    ASSERT_EQ(run.items[1].checks.size(), 2u);
    EXPECT_FALSE(run.items[1].checks[0].ok);
    EXPECT_TRUE(run.items[1].checks[1].ok);
    EXPECT_EQ(run.items[1].checks[0].actual, "200");
    EXPECT_TRUE(run.items[2].checks.empty());
    // The run item and the stored response must show the same results.
    EXPECT_EQ(f.client->response(failing.id)->checks, run.items[1].checks);
}

TEST(ApiSend, AFiftyMegabyteCapture)
{
    Fixture f;
    // The whole 50 MB string becomes the value of one variable, so it passes through the parser,
    // the capture and the stored collection.
    const QByteArray big(50 * 1000 * 1000, 'x');
    f.server.route("/big", ServerReply::text(200, "{\"big\":\"" + big + "\"}", "application/json"));
    ApiRequest r = f.add("big", "/big");
    r.captures = {captureOf("big", "$.big")};
    f.client->update(r);
    // A second large response shows that the run goes on after the capture has been stored.
    f.add("after", "/big");
    f.client->runCollection(f.collection());
    ASSERT_TRUE(f.waitRunFinished(120000));
    EXPECT_EQ(f.client->run()->passed(), 2);
    EXPECT_TRUE(f.client->sending().isEmpty());
    const ApiPair* v = variable(f.client->collections()[0].variables, "big");
    ASSERT_NE(v, nullptr);
    // Each byte is one character, so the lengths must agree. Comparing the texts themselves would
    // print all 50 million characters on a failure.
    EXPECT_EQ(v->value.size(), big.size());
}
