// The API client's transport: its settings, cookies and phase timings.

#include "api/ApiClient.h"

#include "support/HTTPFetch.h"
#include "support/HTTPTestServer.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTest>

#include <optional>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Starts the request and runs the event loop until the callback has stored a result. After 30
// seconds it records a failure and returns a default HTTPResult, so the caller's own checks still
// run.
HTTPResult runTask(ApiClient& client, HTTPEngineRequest request)
{
    std::optional<HTTPResult> result;
    client.startTask(std::move(request), [&](const HTTPResult& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        ADD_FAILURE() << "the request did not finish";
    return result.value_or(HTTPResult {});
}

// Feeds hand-made timestamps to ApiClient::timing and compares each phase, where a phase without
// its timestamps must be absent rather than zero.
TEST(ApiTiming, PhasesFromTheLastTransaction)
{
    // On a secure connection, connect stops where TLS starts: 3 - 2 = 1, although connectEnd is
    // 10. TLS then takes 10 - 3 = 7, and the wait runs from requestEnd to responseStart, 31 - 11 =
    // 20.
    HTTPMetrics fresh;
    fresh.domainLookupStart = 0;
    fresh.domainLookupEnd = 2;
    fresh.connectStart = 2;
    fresh.secureConnectionStart = 3;
    fresh.secureConnectionEnd = 10;
    fresh.connectEnd = 10;
    fresh.requestStart = 10.5;
    fresh.requestEnd = 11;
    fresh.responseStart = 31;
    fresh.responseEnd = 40;

    // No lookup or connect times are set, so only send (0.3 - 0.1), wait (5 - 0.3) and download (6
    // - 5) are expected.
    HTTPMetrics kept;
    kept.reusedConnection = true;
    kept.requestStart = 0.1;
    kept.requestEnd = 0.3;
    kept.responseStart = 5;
    kept.responseEnd = 6;

    // Clocks that disagree give a negative span, which counts as none.
    HTTPMetrics skewed = kept;
    // The request now ends after the response starts at 5, so the wait would be -1 and is expected
    // as 0, while send grows to 6 - 0.1 = 5.9.
    skewed.requestEnd = 6;
    // The copy still has reusedConnection set, yet connect and TLS are expected: the timestamps
    // decide, not the flag.
    skewed.connectStart = 0;
    skewed.connectEnd = 1;
    skewed.secureConnectionStart = 0;
    skewed.secureConnectionEnd = 3;

    // Without TLS times, connect runs to connectEnd, 4 - 1 = 3. With no response times, both wait
    // and download are absent.
    HTTPMetrics unanswered;
    unanswered.domainLookupStart = 0;
    unanswered.domainLookupEnd = 1;
    unanswered.connectStart = 1;
    unanswered.connectEnd = 4;
    unanswered.requestStart = 4;
    unanswered.requestEnd = 5;

    struct Case {
        const char* name;
        std::optional<HTTPMetrics> metrics;
        std::optional<ApiTiming> timing;
    };
    const std::vector<Case> cases = {
        {"new https connection", fresh, ApiTiming {2.0, 1.0, 7.0, 0.5, 20.0, 9.0}},
        {"kept connection", kept, ApiTiming {std::nullopt, std::nullopt, std::nullopt, 0.2, 4.7, 1.0}},
        {"negative spans", skewed, ApiTiming {std::nullopt, 0.0, 3.0, 5.9, 0.0, 1.0}},
        {"no answer", unanswered, ApiTiming {1.0, 3.0, std::nullopt, 1.0, std::nullopt, std::nullopt}},
        {"no metrics", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ApiTiming> t = ApiClient::timing(c.metrics);
        // Once this holds, the null check on t below also covers reading c.timing.
        ASSERT_EQ(t.has_value(), c.timing.has_value());
        if (!t)
            continue;
        // Two absent phases match, and an absent one never matches a zero. The tolerance is needed
        // because differences such as 5 - 0.3 are not exact in binary.
        const auto near = [](std::optional<double> a, std::optional<double> b) {
            return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
        };
        EXPECT_TRUE(near(t->dns, c.timing->dns));
        EXPECT_TRUE(near(t->connect, c.timing->connect));
        EXPECT_TRUE(near(t->tls, c.timing->tls));
        EXPECT_TRUE(near(t->send, c.timing->send));
        EXPECT_TRUE(near(t->wait, c.timing->wait));
        EXPECT_TRUE(near(t->download, c.timing->download));
    }
}

TEST(ApiTransport, KeptConnectionsHaveOnlySendWaitAndDownloadAndHttpsAddsTls)
{
    for (const HTTPTestServer::Tls tls : {HTTPTestServer::Tls::off, HTTPTestServer::Tls::on}) {
        HTTPTestServer server(tls);
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.route("/", ServerReply::text(200, "ok"));
        // A new engine for each round means the first request has no kept connection to reuse.
        // Declared before the client, it also outlives the client that points to it.
        HTTPEngine engine;
        ApiClient client;
        client.setEngine(&engine);
        client.delegate().verifySSL = false;

        const HTTPResult first = runTask(client, get(server.url("/")));
        ASSERT_TRUE(first.ok()) << first.errorText.toStdString();
        const std::optional<ApiTiming> a = ApiClient::timing(first.metrics);
        ASSERT_TRUE(a);
        EXPECT_TRUE(a->dns && a->connect && a->send && a->wait && a->download);
        // The TLS phase must be there in the secure round and missing in the plain one.
        EXPECT_EQ(a->tls.has_value(), server.tls());

        // The same URL through the same engine goes over the connection the first request left
        // open, so the order of the two requests matters.
        const std::optional<ApiTiming> b = ApiClient::timing(runTask(client, get(server.url("/"))).metrics);
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->dns || b->connect || b->tls);
        EXPECT_TRUE(b->send && b->wait && b->download);
    }
}

TEST(ApiTransport, SettingsApplyFromTheNextRequestAndCookiesLastTheRun)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start());
    ServerReply slow = ServerReply::redirect(302, "/target");
    // The delay keeps the request in flight long enough for the setting to change before the
    // redirect arrives.
    slow.delayMs = 300;
    server.route("/slow", slow);
    // Echoes the Cookie header as the body, so a test can read what the client sent. It also
    // answers /target with the 200 expected below.
    server.setHandler([](const ServerRequest& r) {
        ServerReply reply = ServerReply::text(200, r.header("Cookie"));
        if (r.path() == "/login")
            reply.headers.push_back({"Set-Cookie", "session=s1; Path=/"});
        return reply;
    });
    HTTPEngine engine;
    ApiClient client;
    client.setEngine(&engine);

    std::optional<HTTPResult> inFlight;
    client.startTask(get(server.url("/slow")), [&](const HTTPResult& r) { inFlight = r; });
    // The request must have reached the server before the setting changes, or it might start under
    // the new one.
    ASSERT_TRUE(server.waitForRequests(1));
    client.delegate().followRedirects = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return inFlight.has_value(); }, 10000));
    // The request already under way follows the redirect to /target, while the next one stops at
    // the 302 itself.
    EXPECT_EQ(inFlight->status, 200);
    EXPECT_EQ(runTask(client, get(server.url("/slow"))).status, 302);

    // The reply sets a cookie for the whole site, which the following request to /again must send
    // back.
    ASSERT_TRUE(runTask(client, get(server.url("/login"))).ok());
    EXPECT_EQ(runTask(client, get(server.url("/again"))).body, "session=s1");
    // Other users of the engine keep no cookies of the API client's.
    EXPECT_EQ(fetch(engine, get(server.url("/again"))).body, "");
}

} // namespace
