// The waits that drive an app: answers to taps, typing, commands and deep
// links, and the wait for a captured request, against Python playing the app
// on the real link.

#include "e2e/E2ELink.h"

#include "store/EventRecords.h"

#include <QRandomGenerator>

using namespace mirelto;
using namespace mirelto::test;
using Outcome = TestCenter::Outcome;

namespace {

using Drive = E2ELink;

// Outcomes are compared whole, so this must match the English text of drive() exactly. A tap that
// is stopped ends with the same text as one that times out.
const QString noAnswer = QStringLiteral(
    "The app did not answer. Update mirelto-react-native to a version with the e2e driver (test.tap, test.type).");

// Carries no id: drive() adds one to the message it sends, and the app's answer is matched on it.
JSONValue tap(const char* testID)
{
    return JSONValue::object({{"t", "test.tap"}, {"testID", testID}});
}

TestStep requestStep(const QString& url, qint64 timeoutMs)
{
    TestStep s = TestStep::make(TestStep::Kind::waitForRequest);
    s.method = QStringLiteral("get");
    s.url = url;
    s.timeoutMs = timeoutMs;
    return s;
}

} // namespace

// An answer counts only when both its id and its device belong to the tap in progress. The test
// goes from plain answers to a race between two apps, then to odd field types and last to an app
// that is gone.
TEST_F(Drive, TapsAndTypingTakeOnlyTheAnswerOfTheirOwnIdFromTheTestApp)
{
    // The last argument names the fields copied from the request into the reply; without the id,
    // drive() could not match the answer.
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    ASSERT_TRUE(peer->answer("a", "test.type", msg(R"({"t":"test.result","ok":false,"error":"No input"})"), {"id"}));
    // Read before the first call because ids are built from this counter: if it is 0, the next tap
    // is sent as "e2e1".
    const qint64 before = center().callSeq();

    auto passed = finished(center().drive(tap("login"), a, 5000));
    ASSERT_TRUE(passed);
    EXPECT_EQ(*passed, Outcome::passed());
    const auto sent = peer->waitForKind("a", "test.tap");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->msg.value(u"id").toString(), QStringLiteral("e2e%1").arg(before + 1));
    EXPECT_EQ(sent->msg.value(u"testID").toString(), u"login");

    auto typed = finished(center().drive(msg(R"({"t":"test.type","testID":"email","text":"a","submit":true})"), a, 5000));
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, Outcome::failed("No input"));

    // A second app that answers the same id first does not pass the step.
    const QUuid b = second();
    // App a's reply is held back by 300, which leaves room for b's ok to arrive first. If drive()
    // ignored the device, the step would pass instead of ending with "Hidden".
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":false,"error":"Hidden"})"), {"id"}, 300));
    Running<Outcome> racing(center().drive(tap("buy"), a, 5000));
    // This has to be the buy tap and not the earlier login one, since b echoes its id below.
    const auto buy = peer->waitForKind("a", "test.tap", 1);
    ASSERT_TRUE(buy);
    ASSERT_TRUE(peer->send("b", JSONValue::object({{"t", "test.result"}, {"id", buy->msg.value(u"id")}, {"ok", true}})));
    ASSERT_TRUE(racing.finish());
    EXPECT_EQ(*racing.result, Outcome::failed("Hidden"));
    // The race proves something only if the two apps are distinct devices.
    EXPECT_NE(b, a);

    // Loosely typed answers: "ok" as a text fails; an id that is a number answers nothing.
    struct Case {
        const char* reply;
        QStringList copy;
        Outcome outcome;
    };
    // In the first case the text "yes" is not a true value and the error 7 is not a text, so the
    // step fails with an empty message. The second copies no id and carries the number 12, so the
    // tap runs out its 1,000 ms. In the third the number 1 counts as true.
    const Case cases[] = {
        {R"({"t":"test.result","ok":"yes","error":7})", {"id"}, Outcome::failed("")},
        {R"({"t":"test.result","id":12,"ok":true})", {}, Outcome::failed(noAnswer)},
        {R"({"t":"test.result","ok":1})", {"id"}, Outcome::passed()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(peer->answer("a", "test.tap", msg(c.reply), c.copy));
        auto outcome = finished(center().drive(tap("x"), a, 1000));
        ASSERT_TRUE(outcome) << c.reply;
        EXPECT_EQ(*outcome, c.outcome) << c.reply;
    }
    // A tap that timed out must also remove its pending entry, not just one that was answered.
    EXPECT_EQ(center().pendingAnswers(), 0);

    // Nothing to send to: at once, without waiting.
    peer->close("a");
    // The store has to notice the closed link first; until then drive() would still see a
    // connected app. The device record itself outlives the connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deviceById(*store, a)->connected; }, 10000));
    // The 60,000 ms timeout is longer than the 30,000 ms finished() allows, so a drive() that
    // waited would fail here.
    auto gone = finished(center().drive(tap("x"), a, 60000));
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, Outcome::failed("The app is not connected"));
}

TEST_F(Drive, StopEndsATapAtItsNextCheckAndAZeroTimeoutStillChecksOnce)
{
    // Ten minutes is far beyond the 30 seconds finish() waits, so only the stop can end this tap
    // in time.
    Running<Outcome> tapping(center().drive(tap("slow"), a, 600000));
    // The stop must hit a tap already on its way, so the app has to have received it first.
    ASSERT_TRUE(peer->waitForKind("a", "test.tap"));
    center().setCancelled(true);
    ASSERT_TRUE(tapping.finish());
    EXPECT_EQ(*tapping.result, Outcome::failed(noAnswer));
    EXPECT_EQ(center().pendingAnswers(), 0);

    // Stopped, an answer already there is still found by the first check.
    deliver("a", msg(R"({"t":"result","name":"login","msg":"done"})"), [&] { return center().resultSeq() > 0; });
    // The centre is still cancelled and the timeout is 0, so this passes only if awaitResult()
    // looks before it checks either. The result has no "ok" field, which counts as ok.
    auto late = finished(center().awaitResult("login", 0, 0, a));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->message, u"done");
    EXPECT_TRUE(late->ok);
}

// Results are numbered as they arrive, and awaitResult() takes only those numbered above the given
// value, with the right name and from the right device.
TEST_F(Drive, CommandAnswersCountAfterTheSendAndFromTheTestAppOnly)
{
    const QUuid b = second();
    deliver("a", msg(R"({"t":"result","name":"login","ok":true})"), [&] { return center().resultSeq() == 1; });
    // This is 1, so the login result already stored is too old to be taken.
    const qint64 after = center().resultSeq();

    // The early answer is not taken; another app's ok is not either.
    Running<Outcome> waiting(center().awaitResult("login", after, 10000, a));
    deliver("b", msg(R"({"t":"result","name":"login","ok":true})"), [&] { return center().resultSeq() == 2; });
    deliver("a", msg(R"({"t":"result","name":"logout","ok":true})"), [&] { return center().resultSeq() == 3; });
    // Result 2 has the right name but comes from b; result 3 comes from a but is named logout. The
    // wait must still be open after both.
    ASSERT_FALSE(waiting.result);
    // The number 0 counts as false, and with no msg in the answer the outcome falls back to
    // "Failed".
    deliver("a", msg(R"({"t":"result","name":"login","ok":0})"), [&] { return center().resultSeq() == 4; });
    ASSERT_TRUE(waiting.finish());
    EXPECT_EQ(*waiting.result, Outcome::failed("Failed"));
    EXPECT_EQ(center().results().back().device, a);
    EXPECT_NE(b, a);

    // Starting from the latest number with no time to wait, nothing can qualify, and the message
    // quotes the timeout.
    auto none = finished(center().awaitResult("deeplink", center().resultSeq(), 0, a));
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, Outcome::failed("No answer from the app within 0 ms"));
}

// Each wait takes the earliest captured match that is neither in the baseline nor consumed, and
// then stays with that request until it ends or time runs out.
TEST_F(Drive, RequestWaitsTakeNewRequestsInCaptureOrderAndWatchOneInFlight)
{
    // The store's request ids are the device's uuid, a colon and the app's own id, so the app's
    // "1" becomes base + "1".
    const QString base = AppStore::uuidText(a) + u':';
    // Captured before the test: never matched, even when it finishes later.
    deliver("a", msg(R"({"t":"net.start","id":"0","method":"GET","url":"https://x.test/orders"})"),
            [&] { return store->requests().size() == 1; });
    // Taken once request 0 is in the store, so that it belongs to the baseline; otherwise the
    // first wait would pick it.
    center().setBaseline(TestCenter::snapshot(*store, a));
    center().clearConsumed();

    Running<Outcome> first(center().waitForRequest(requestStep("/orders", 20000), a));
    // Request 2 ends before request 1, whose end is held back by 100. The wait must still return
    // 1, because it was captured first. The step expects no status, so a 404 passes.
    ASSERT_TRUE(peer->script("a", {
        {msg(R"({"t":"net.end","id":"0","status":200})"), 0},
        {msg(R"({"t":"net.start","id":"1","method":"GET","url":"https://x.test/orders?page=1"})"), 0},
        {msg(R"({"t":"net.start","id":"2","method":"GET","url":"https://x.test/orders?page=2"})"), 0},
        {msg(R"({"t":"net.end","id":"2","status":200})"), 0},
        {msg(R"({"t":"net.end","id":"1","status":404,"body":"{\"id\":1}"})"), 100},
    }));
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.result->requestID, base + "1");
    EXPECT_TRUE(first.result->ok) << first.result->message.toStdString();
    EXPECT_EQ(first.result->message, u"GET x.test/orders?page=1 · 404");

    // Request 1 is consumed by now, so the same step moves on to 2, which has already finished.
    auto second = finished(center().waitForRequest(requestStep("/orders", 1000), a));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->requestID, base + "2");

    auto none = finished(center().waitForRequest(requestStep("/orders", 0), a));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->message, u"No matching request within 0 ms");
    EXPECT_EQ(none->expected, u"get /orders");
    // Requests 1 and 2 are newer than the baseline but consumed, and consumed requests are not
    // offered as a hint.
    EXPECT_EQ(none->actual, u"no new requests");

    // In flight at the deadline: that request, and it stays consumed.
    deliver("a", msg(R"({"t":"net.start","id":"3","method":"GET","url":"https://x.test/orders"})"),
            [&] { return store->requests().size() == 4; });
    auto unfinished = finished(center().waitForRequest(requestStep("/orders", 100), a));
    ASSERT_TRUE(unfinished);
    EXPECT_EQ(unfinished->message, u"The request did not finish within 100 ms");
    EXPECT_EQ(unfinished->requestID, base + "3");
    EXPECT_TRUE(center().consumed().contains(base + "3"));

    // The three newest new requests are the hint; paused capture says so instead.
    for (const char* id : {"4", "5", "6", "7"})
        ASSERT_TRUE(peer->send("a", JSONValue::object({{"t", "net.start"}, {"id", id}, {"method", "POST"},
                                                        {"url", QStringLiteral("https://x.test/cart/%1").arg(id)}})));
    // Requests 0 to 3 plus the four POSTs make 8; all must be captured before the zero-timeout
    // wait looks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->requests().size() == 8; }, 10000));
    auto hinted = finished(center().waitForRequest(requestStep("/orders", 0), a));
    ASSERT_TRUE(hinted);
    // Of 4 to 7 the oldest is dropped, and the rest are listed in capture order. Request 3 is
    // missing because it was consumed.
    EXPECT_EQ(hinted->actual, u"POST x.test/cart/5\nPOST x.test/cart/6\nPOST x.test/cart/7");
    store->setPaused(true);
    auto paused = finished(center().waitForRequest(requestStep("/orders", 0), a));
    ASSERT_TRUE(paused);
    EXPECT_EQ(*paused, Outcome::failed("MirelTo is paused, requests are not captured"));
}

// Calls evaluate() directly on a finished entry, without a link. The expected and actual texts
// have one line per check, including those that passed, with the status first.
TEST(DriveEvaluation, StatusAndBodyChecksAreReportedTogether)
{
    // These cases have no fixture that sets the language, and they compare message texts.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.method = QStringLiteral("GET");
    e.url = QStringLiteral("https://x.test/orders");
    e.requestBody = QStringLiteral(R"({"q":"shoes"})");
    e.responseBody = QStringLiteral(R"({"items":[{"id":1}]})");
    e.done = true;
    const auto check = [](BodyCheck::Target target, const char* path, CheckOp op, const char* value) {
        BodyCheck c = BodyCheck::make();
        c.target = target;
        c.path = path;
        c.op = op;
        c.value = value;
        return c;
    };
    using T = BodyCheck::Target;
    struct Case {
        std::optional<qint64> status;
        std::optional<QString> error;
        QString responseBody;
        std::optional<qint64> expectStatus;
        std::vector<BodyCheck> checks;
        bool ok;
        QString message, expected, actual;
    };
    // In the first case the JSON number 1 equals the typed "1". In the second only the status is
    // wrong, so the message names it alone, while both passing checks are still listed and the
    // request one carries the "request." prefix. In the third an entry with an error and no status
    // reads as ERR. In the last the body is not JSON, so the path yields nothing, and with no
    // expected status there is no status line.
    const Case cases[] = {
        {200, {}, e.responseBody, 200, {check(T::response, "items[0].id", CheckOp::equals, "1")}, true,
         "GET x.test/orders · 200", "status 200\nitems[0].id = 1", "status 200\nitems[0].id = 1"},
        {404, {}, e.responseBody, 200,
         {check(T::response, "items[0].id", CheckOp::equals, "1"), check(T::request, "q", CheckOp::exists, "")}, false,
         "Mismatch: status 404, expected 200", "status 200\nitems[0].id = 1\nrequest.q exists",
         "status 404\nitems[0].id = 1\nrequest.q = \"shoes\""},
        {{}, QStringLiteral("offline"), e.responseBody, 200, {}, false, "Mismatch: status ERR, expected 200",
         "status 200", "status ERR"},
        {{}, {}, "not json", {},
         {check(T::response, "id", CheckOp::exists, ""), check(T::response, "id", CheckOp::notEquals, "1")}, false,
         "Mismatch: id", "id exists\nid ≠ 1", "id = nothing\nid = nothing"},
    };
    for (const Case& c : cases) {
        // Starts from the shared entry so that method, url and request body stay the same, and
        // only the fields the case names change.
        NetEntry entry = e;
        entry.status = c.status;
        entry.error = c.error;
        entry.responseBody = c.responseBody;
        TestStep step = TestStep::make(TestStep::Kind::waitForRequest);
        step.expectStatus = c.expectStatus;
        step.checks = c.checks;
        const Outcome o = TestCenter::evaluate(step, entry);
        EXPECT_EQ(o.ok, c.ok) << c.message.toStdString();
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.expected, c.expected);
        EXPECT_EQ(o.actual, c.actual);
        EXPECT_EQ(o.requestID, QStringLiteral("D:1"));
    }
}

TEST(DriveAnswers, FloodsOfAnswersAndStrangeFieldsStayBounded)
{
    TestCenter center;
    // The fixed seed gives the same ids on each run, so a failure can be repeated.
    QRandomGenerator random(68);
    const QUuid device = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    for (int i = 0; i < 100000; ++i) {
        const QString id = QString::number(random.generate64(), 36);
        center.receive(device, QStringLiteral("result"), JSONValue::object({{"name", id}, {"ok", i % 2}}));
        center.receive(device, QStringLiteral("test.result"), JSONValue::object({{"id", id}, {"ok", true}}));
    }
    EXPECT_EQ(center.resultSeq(), 100000);
    EXPECT_EQ(center.results().size(), size_t(TestCenter::maxResults));
    // The oldest results go first while numbering runs on: with a cap of 100, say, the front would
    // be number 99901.
    EXPECT_EQ(center.results().front().seq, 100000 - TestCenter::maxResults + 1);
    EXPECT_EQ(center.pendingAnswers(), 0);

    // "ok" of a result: booleans and numbers by their truth, anything else ok.
    const std::pair<std::optional<JSONValue>, bool> oks[] = {
        {std::nullopt, true}, {JSONValue("yes"), true}, {JSONValue(0), false}, {JSONValue(false), false},
        {JSONValue(2), true}, {JSONValue(nullptr), true},
    };
    for (const auto& [ok, expected] : oks) {
        // The name is a number and msg an array; neither is a text, so both must be stored as
        // empty.
        JSONValue message = JSONValue::object({{"name", 5}, {"msg", JSONValue::array({1})}});
        if (ok)
            message.insert(QStringLiteral("ok"), *ok);
        center.receive(device, QStringLiteral("result"), message);
        // The list is already full, yet each new result still goes in at the back, pushing out the
        // front one.
        EXPECT_EQ(center.results().back().ok, expected) << (ok ? ok->minified().toStdString() : "missing");
        EXPECT_EQ(center.results().back().name, u"");
        EXPECT_EQ(center.results().back().msg, u"");
    }
}
