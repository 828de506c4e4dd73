// The runner playing whole tests against Python posing as the app on the real
// link: what each kind of step sends, waits for and reports, the rules the
// apps receive, skipping, stopping, and the sidebar's count of failed runs.

#include "e2e/E2ELink.h"
#include "e2e/E2ESupport.h"

#include "api/JSONPath.h"
#include "app/SidebarModel.h"

#include <QDir>
#include <QFileInfo>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

// Expected whenever a tap or typing step gets no test.result in time, whether the app is silent,
// has left or the run was stopped.
const QString noAnswer = QStringLiteral(
    "The app did not answer. Update mirelto-react-native to a version with the e2e driver (test.tap, test.type).");
// Expected when a run starts with no app connected. An app that leaves during the run gives other
// texts, as the last test shows.
const QString noApp = QStringLiteral("No connected app. Connect one or pick it in the sidebar.");

// Adds to the link what the runner tests share: saving tests, running them to the end, and reading
// the rules messages, which kinds() leaves out.
struct Runner : E2ELink {
    void SetUp() override
    {
        // This must come before the base sets up, so that no test saved by an earlier case is
        // there to be loaded. It removes the parent of the tests folder with everything in it, so
        // folder() has to point into a place made for testing.
        QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
        E2ELink::SetUp();
    }

    // Saves a test of the steps and returns its id.
    QString save(std::vector<TestStep> steps, bool continueOnFailure = false)
    {
        E2ETest t = E2ETest::make(QStringLiteral("T%1").arg(center().tests().size() + 1));
        t.steps = std::move(steps);
        t.continueOnFailure = continueOnFailure;
        // setTests replaces the whole list, so the new test is added to a copy of the present one.
        // It becomes the last, which callers rely on when they read tests().back().
        std::vector<E2ETest> all = center().tests();
        all.push_back(t);
        center().setTests(std::move(all));
        return t.id;
    }
    void runToEnd(const QStringList& ids)
    {
        center().run(ids);
        // run() must have started before it returns, or the wait below would succeed at once
        // without any run. An ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE(center().running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 60000)) << "the run never ended";
    }
    const TestRun& runOf(const QString& id)
    {
        // Stands in for a run that is not there, so that the test records a failure and goes on
        // instead of following a null pointer.
        static const TestRun none;
        const TestRun* r = center().runOf(id);
        EXPECT_TRUE(r) << "no run of " << id.toStdString();
        return r ? *r : none;
    }
    // The ids of the rules in each "rules" message app `name` received.
    std::vector<QStringList> rules(const QString& name)
    {
        std::vector<QStringList> out;
        for (const StorePeer::Event& e : peer->received(name)) {
            if (e.msg.value(u"t").toString() != u"rules")
                continue;
            QStringList ids;
            for (const JSONValue& r : e.msg.value(u"list").toArray())
                ids << r.value(u"id").toString();
            // A message without rules is kept as an empty list, so that the number of entries
            // equals the number of messages.
            out.push_back(ids);
        }
        return out;
    }
    // The kinds app `name` received from the `from`-th message on, rules included.
    QStringList kindsFrom(const QString& name, size_t from)
    {
        // Unlike kinds(), this keeps the rules messages, so their place among the others can be
        // compared. A start at or past the end gives an empty list.
        QStringList out;
        const auto all = peer->received(name);
        for (size_t i = from; i < all.size(); ++i)
            out << all[i].msg.value(u"t").toString();
        return out;
    }
    // The rules messages once `count` of them have arrived; the messages sent
    // before the last of them have arrived too.
    std::vector<QStringList> rulesOnce(const QString& name, size_t count)
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. After a
        // timeout the caller gets a shorter list and has to check its size.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rules(name).size() >= count; }, 10000))
            << rules(name).size() << " rules messages, not " << count;
        return rules(name);
    }
    // After `count` rules messages, the last one holds no rule of a test.
    bool cleanAfter(const QString& name, size_t count)
    {
        // The count covers every rules message since the app joined, so callers add the run's
        // share to the number they read before it. One message more than that fails as well. The
        // user's own rules may stay in the last one, as the ids of test rules are told by their
        // "e2e-".
        const auto all = rulesOnce(name, count);
        return all.size() == count && all.back().filter(QStringLiteral("e2e-")).isEmpty();
    }
};

// What one step should report. Fields left out of an entry are still compared: they must be empty
// in the result.
struct Expect {
    StepStatus status;
    QString message;
    QString expected = {};
    QString actual = {};
};

void expectResults(const TestRun& run, const std::vector<Expect>& want)
{
    // The sizes have to agree before the loop, which uses one index for both lists. Inside it
    // EXPECT lets one run report every step that differs.
    ASSERT_EQ(run.results.size(), want.size());
    ASSERT_TRUE(run.finished);
    for (size_t i = 0; i < want.size(); ++i) {
        const StepResult& r = run.results[i];
        EXPECT_EQ(r.status, want[i].status) << "step " << i << ": " << r.message.toStdString();
        EXPECT_EQ(r.message, want[i].message) << "step " << i;
        EXPECT_EQ(r.expected, want[i].expected) << "step " << i;
        EXPECT_EQ(r.actual, want[i].actual) << "step " << i;
    }
}

} // namespace

TEST_F(Runner, EveryKindPassesAndTheAppReceivesItsMessagesInOrder)
{
    // The app: taps and typing answered by id, commands and deep links by
    // name; a tap also makes a request, typing also logs; refreshes answered.
    ASSERT_TRUE(peer->answer("a", "test.tap",
                             JSONValue::array({msg(R"({"t":"net.start","method":"GET","url":"https://x.test/api/cart"})"),
                                               msg(R"({"t":"net.end","status":200,"body":"{\"n\":1}"})"),
                                               msg(R"({"t":"test.result","ok":true})")}),
                             {"id"}));
    // The answers are sent in the order of the array, with the result last, so the log line is in
    // before the step can pass and the later steps can look for it.
    ASSERT_TRUE(peer->answer("a", "test.type",
                             JSONValue::array({msg(R"({"t":"log","level":"warn","msg":"Checkout started"})"),
                                               msg(R"({"t":"test.result","ok":true})")}),
                             {"id"}));
    ASSERT_TRUE(peer->answer("a", "run", msg(R"({"t":"result","ok":true,"msg":"logged in"})"), {"name"}));
    ASSERT_TRUE(peer->answer("a", "deeplink", msg(R"({"t":"result","name":"deeplink","ok":true})")));
    ASSERT_TRUE(peer->answer("a", "nav.refresh", msg(R"({"t":"nav","path":["Home","Cart"]})")));
    ASSERT_TRUE(peer->answer("a", "state.refresh", msg(R"({"t":"state","name":"cart","value":{"count":2}})")));
    // Captured before the test: neither request nor error counts.
    deliver("a", msg(R"({"t":"net.start","id":"old","method":"GET","url":"https://x.test/api/cart"})"),
            [&] { return store->requests().size() == 1; });
    // Leaves an error from before the run, which expectNoErrors must pass over.
    sync("a");
    NetRule user = NetRule::make();
    user.id = QStringLiteral("user-1");
    store->setRules({user});
    // The user's rule has to arrive before the two counts below are taken, or its message would be
    // counted among those of the run.
    ASSERT_TRUE(peer->waitForKind("a", "rules", 1));
    const size_t before = peer->received("a").size();
    const size_t rulesBefore = rules("a").size();

    const QString id = save({
        step(Kind::mock, [](TestStep& s) { s.method = ""; s.url = "/api/cart"; s.status = 201; s.body = R"({"n":1})"; }),
        step(Kind::deeplink, [](TestStep& s) { s.url = "shop://cart"; s.timeoutMs = 20000; }),
        step(Kind::command, [](TestStep& s) { s.name = "login"; s.arg = "ann"; s.timeoutMs = 200; }),
        step(Kind::tap, [](TestStep& s) { s.testID = "buy"; }),
        step(Kind::type, [](TestStep& s) { s.testID = "email"; s.text = "a@b.test"; s.submit = true; }),
        step(Kind::wait, [](TestStep& s) { s.ms = 20; }),
        step(Kind::waitForRequest, [](TestStep& s) {
            s.method = "get";
            s.url = "/api/cart";
            s.expectStatus = 200;
            BodyCheck c = BodyCheck::make();
            c.path = "n";
            c.value = "1";
            s.checks = {c};
        }),
        step(Kind::waitForScreen, [](TestStep& s) { s.name = "Cart"; }),
        step(Kind::waitForScreen, [](TestStep& s) { s.name = "Home \u203A Cart"; }),
        step(Kind::expectState, [](TestStep& s) { s.path = "cart.count"; s.value = "2"; }),
        step(Kind::expectLog, [](TestStep& s) { s.level = "WARN"; s.text = "CHECKOUT"; }),
        step(Kind::expectLog),
        step(Kind::expectNoErrors),
        step(Kind::clearMocks),
    });
    const TestStep& mock = center().tests().back().steps.front();
    // Read before the run, because the ids of taps and typings continue from it. The tap is the
    // first step to take a number, since the mock, the deep link and the command before it take
    // none: from 0 it gets e2e1.
    const qint64 seq = center().callSeq();
    runToEnd(QStringList{id});

    const TestRun& run = runOf(id);
    const JSONValue state = msg(R"({"cart":{"count":2}})");
    // The text for the value found is taken from JSONPath itself, so this test does not depend on
    // its wording. The state is one object with the value of each named state under its name.
    const QString stateActual = JSONPath::check(&state, "cart.count", CheckOp::equals, "2").actual;
    EXPECT_EQ(run.device, deviceById(*store, a)->title());
    const QString tapID = QStringLiteral("e2e%1").arg(seq + 1);
    expectResults(run, {{StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, "logged in"},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, "GET x.test/api/cart · 200", "status 200\nn = 1", "status 200\nn = 1"},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, "", "", stateActual},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""},
                        {StepStatus::passed, ""}});
    // The peer copies the id of the tap into its answers, so this shows that the step picked the
    // request made by the tap and not the old one with the same url.
    EXPECT_EQ(run.results[6].requestID, AppStore::uuidText(a) + u':' + tapID);
    // The step waits 20 ms. The limit is a little lower to leave room for the rounding of timers.
    EXPECT_GT(run.results[5].ms, 19.0);
    EXPECT_FALSE(center().runningTest());
    EXPECT_EQ(center().selected(), id);

    // Five messages belong to the run: start of the test, mock, clearMocks, end of the test and
    // end of the run. Waiting for the last also brings in everything sent before it.
    const auto all = rulesOnce("a", rulesBefore + 5);
    // Every message once, in step order (the state refresh again only when
    // the answer took over half a second); the rules on each change of the
    // test rules and once more at the end of the run.
    QStringList got = kindsFrom("a", before);
    // How often the state is asked for depends on timing, so repeats are taken out until one is
    // left. The two nav.refresh stay, one for each waitForScreen step.
    while (got.count("state.refresh") > 1)
        got.removeAt(got.lastIndexOf("state.refresh"));
    EXPECT_EQ(got,
              QStringList({"rules", "rules", "deeplink", "run", "test.tap", "test.type", "nav.refresh", "nav.refresh",
                           "state.refresh", "rules", "rules", "rules"}));
    // Has to hold before the next line, which steps back five entries from the end.
    ASSERT_EQ(all.size(), rulesBefore + 5);
    const std::vector<QStringList> tail(all.end() - 5, all.end());
    // The second list shows that the rule of a test goes ahead of the user's, where it is the
    // first to match, and that clearing the mocks leaves the user's rule alone.
    EXPECT_EQ(tail, (std::vector<QStringList>{{"user-1"}, {"e2e-" + mock.id, "user-1"}, {"user-1"}, {"user-1"},
                                              {"user-1"}}));
    const auto sent = peer->received("a");
    // The places follow from the list of kinds above: 0 is the emptying at the start, 1 the mock,
    // 3 the command, 4 the tap and 5 the typing. An empty method in the step goes out as "*".
    const JSONValue& rule = sent[before + 1].msg.value(u"list").toArray().front();
    EXPECT_EQ(rule.value(u"method").toString(), u"*");
    EXPECT_EQ(rule.value(u"status").toDouble(), 201);
    EXPECT_EQ(rule.value(u"body").toString(), u"{\"n\":1}");
    EXPECT_EQ(rule.value(u"action").toString(), u"mock");
    const JSONValue& command = sent[before + 3].msg;
    EXPECT_EQ(command.value(u"name").toString(), u"login");
    EXPECT_EQ(command.value(u"arg").toString(), u"ann");
    const JSONValue& typing = sent[before + 5].msg;
    EXPECT_EQ(typing.value(u"text").toString(), u"a@b.test");
    // The type is checked too, as the app should get a real boolean and not a text or a number.
    EXPECT_TRUE(typing.value(u"submit").isBool() && typing.value(u"submit").toBool());
    EXPECT_EQ(sent[before + 4].msg.value(u"id").toString(), tapID);
}

TEST_F(Runner, EveryKindFailsWithItsOwnTextAndBadInputStillEnds)
{
    // The error is sent before the result, so it is in the store when the last step counts the
    // errors. No answer is set up for test.type, which makes the typing step time out.
    ASSERT_TRUE(peer->answer("a", "test.tap",
                             JSONValue::array({msg(R"({"t":"error","name":"TypeError","msg":"x is undefined"})"),
                                               msg(R"({"t":"test.result","ok":false,"error":"Hidden"})")}),
                             {"id"}));
    ASSERT_TRUE(peer->answer("a", "run", msg(R"({"t":"result","ok":false})"), {"name"}));
    ASSERT_TRUE(peer->answer("a", "deeplink", msg(R"({"t":"result","name":"deeplink","ok":false,"msg":"Bad link"})")));
    // Garbage answers to the refreshes: a state that is not an object, a path that is not a list.
    ASSERT_TRUE(peer->answer("a", "state.refresh", msg(R"({"t":"state","name":"cart","value":"[[["})")));
    deliver("a", msg(R"({"t":"nav","path":["Home","Cart"]})"), [&] { return store->navs().count(a) == 1; });
    // Before the test, and from another app: neither counts.
    sync("a");
    const QUuid b = second();
    sync("b");
    // A second app has joined, so the target is set by hand. The run must go to a.
    store->setSelectedDevice(a);
    const size_t rulesA = rules("a").size();
    const size_t rulesB = rules("b").size();

    // Continuing after failures is switched on at the end of the call, as otherwise the first
    // failed tap would skip all the other steps.
    const QString id = save(
        {
            step(Kind::tap, [](TestStep& s) { s.testID = "buy"; s.timeoutMs = -5; }),
            step(Kind::type, [](TestStep& s) { s.testID = "email"; s.timeoutMs = 0; }),
            step(Kind::command, [](TestStep& s) { s.name = "login"; }),
            step(Kind::deeplink, [](TestStep& s) { s.url = "shop://nowhere"; }),
            step(Kind::wait, [](TestStep& s) { s.ms = -5; }),
            step(Kind::waitForRequest, [](TestStep& s) { s.url = "/api/none"; s.timeoutMs = 0; }),
            step(Kind::waitForScreen, [](TestStep& s) { s.name = "Home"; s.timeoutMs = 0; }),
            step(Kind::expectState, [](TestStep& s) { s.path = "cart.missing"; s.op = CheckOp::exists; s.timeoutMs = -5; }),
            step(Kind::expectState, [](TestStep& s) { s.path = "[\"cart"; s.value = "1"; s.timeoutMs = 0; }),
            step(Kind::expectLog, [](TestStep& s) { s.level = "Error"; s.text = "nope"; s.timeoutMs = 0; }),
            step(Kind::expectLog, [](TestStep& s) { s.text = "nope"; s.timeoutMs = 0; }),
            step(Kind::expectNoErrors),
        },
        true);
    runToEnd(QStringList{id});

    const TestRun& run = runOf(id);
    // Asking JSONPath about no value at all gives its text for a missing one, the same that a
    // failed state check reports.
    const QString missing = JSONPath::check(nullptr, "x", CheckOp::exists, "").actual;
    // A wait below zero passes at once. Home fails because it is neither the last part nor the
    // whole of the path "Home › Cart", a log level is shown in lower case, and an empty method is
    // shown as ANY. The error count is 1: the error from before the test and the one from b are
    // left out.
    expectResults(run, {{StepStatus::failed, "Hidden"},
                        {StepStatus::failed, noAnswer},
                        {StepStatus::failed, "Failed"},
                        {StepStatus::failed, "Bad link"},
                        {StepStatus::passed, ""},
                        {StepStatus::failed, "No matching request within 0 ms", "ANY /api/none", "no new requests"},
                        {StepStatus::failed, "Screen did not appear within 0 ms", "Home", "Home \u203A Cart"},
                        {StepStatus::failed, "State check failed", "cart.missing exists", missing},
                        {StepStatus::failed, "State check failed", "[\"cart = 1",
                         JSONPath::check(nullptr, "[\"cart", CheckOp::equals, "1").actual},
                        {StepStatus::failed, "No such log line within 0 ms", "[error] nope"},
                        {StepStatus::failed, "No such log line within 0 ms", "nope"},
                        {StepStatus::failed, "1 error(s) during the test", "no errors", "TypeError: x is undefined"}});
    // A raised timeout: typing waited a second although its own was 0.
    EXPECT_GE(run.results[1].ms, 1000.0);
    // The typing that timed out must not leave its entry behind in the list of awaited answers.
    EXPECT_EQ(store->tests()->pendingAnswers(), 0);
    // Three messages this time, at the start of the test, at its end and at the end of the run, as
    // there is no mock step. The rules go to b as well, although the steps do not.
    EXPECT_TRUE(cleanAfter("a", rulesA + 3));
    EXPECT_TRUE(cleanAfter("b", rulesB + 3));
    // Nothing went to the other app.
    EXPECT_EQ(kinds("b"), QStringList());
    EXPECT_NE(a, b);
}

TEST_F(Runner, AFailureSkipsTheRestUnlessContinuingAndDisabledStepsAreSkippedQuietly)
{
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":false,"error":"Hidden"})"), {"id"}));
    ASSERT_TRUE(peer->answer("a", "run", msg(R"({"t":"result","ok":true})"), {"name"}));
    // Builds the same five steps for both tests, which differ in whether they continue after a
    // failure.
    const auto steps = [] {
        return std::vector<TestStep>{
            step(Kind::tap, [](TestStep& s) { s.enabled = false; }),
            step(Kind::command, [](TestStep& s) { s.name = "a"; }),
            step(Kind::tap),
            step(Kind::command, [](TestStep& s) { s.name = "b"; }),
            step(Kind::wait, [](TestStep& s) { s.ms = 0; }),
        };
    };
    const QString stops = save(steps());
    const QString goes = save(steps(), true);
    // The unknown id is passed over and the other two still run.
    runToEnd({stops, goes, "unknown"});

    expectResults(runOf(stops), {{StepStatus::skipped, ""},
                                 {StepStatus::passed, ""},
                                 {StepStatus::failed, "Hidden"},
                                 {StepStatus::skipped, ""},
                                 {StepStatus::skipped, ""}});
    expectResults(runOf(goes), {{StepStatus::skipped, ""},
                                {StepStatus::passed, ""},
                                {StepStatus::failed, "Hidden"},
                                {StepStatus::passed, ""},
                                {StepStatus::passed, ""}});
    // The first test sends command a and the tap, then stops. The second goes on to command b,
    // which gives the third run. The disabled tap and the wait send nothing.
    EXPECT_EQ(kinds("a"), QStringList({"run", "test.tap", "run", "test.tap", "run"}));
    // The three are the two commands and the wait. A disabled step counts neither as passed nor as
    // failed, so the failed tap alone decides the status.
    EXPECT_EQ(runOf(goes).passed(), 3);
    EXPECT_EQ(runOf(goes).status(), StepStatus::failed);

    // Ids of which none resolves start nothing.
    center().run(QStringList{"unknown"});
    EXPECT_FALSE(center().running());
}

TEST_F(Runner, StopEndsATapOrAWaitAtItsNextCheckAndSkipsTheRest)
{
    SidebarModel sidebar(*store);
    // Refreshes the sidebar on each call, as the items would otherwise show the state of an
    // earlier moment.
    const auto badge = [&]() -> std::pair<std::optional<QString>, bool> {
        sidebar.refresh();
        for (const SidebarItem& item : sidebar.items())
            if (item.key == u"tool:tests")
                return {item.badge, item.alert};
        ADD_FAILURE() << "no Tests row";
        return {};
    };
    // Ten minutes is far beyond the 20 seconds allowed below, so a run that ends in time was ended
    // by the stop and not by its timeout.
    const QString tapping = save({step(Kind::mock), step(Kind::tap, [](TestStep& s) { s.timeoutMs = 600000; }),
                                  step(Kind::wait)});
    // The tap fails by itself after its raised timeout. Continuing is switched on so that the run
    // still reaches the long wait.
    const QString waiting =
        save({step(Kind::tap, [](TestStep& s) { s.timeoutMs = 0; }), step(Kind::wait, [](TestStep& s) { s.ms = 600000; }),
              step(Kind::tap)},
             true);
    const QString never = save({step(Kind::wait)});

    const size_t rulesBefore = rules("a").size();
    center().run({tapping, waiting, never});
    // Makes sure the run is inside the tap before it is stopped. Stopped earlier, the tap would be
    // skipped instead of failing.
    ASSERT_TRUE(peer->waitForKind("a", "test.tap"));
    // While going, a run counts for nothing; a second run is not queued.
    EXPECT_EQ(badge(), std::make_pair(std::optional<QString>(), false));
    center().run(QStringList{never});
    center().setCancelled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 20000));
    expectResults(runOf(tapping), {{StepStatus::passed, ""}, {StepStatus::failed, noAnswer}, {StepStatus::skipped, "Stopped"}});
    // Tests that were queued but not reached get no run at all, not even one with skipped steps.
    EXPECT_FALSE(center().runOf(waiting));
    EXPECT_FALSE(center().runOf(never));
    // Emptied at the test's start, by the mock, at its end and at the run's end.
    EXPECT_TRUE(cleanAfter("a", rulesBefore + 4));
    EXPECT_EQ(badge(), std::make_pair(std::optional<QString>("1"), true));

    // A wait step stopped ends early and passes; the tap before it failed.
    center().run(QStringList{waiting});
    // The results hold an entry for each step from the start of the run, so index 1 can be read
    // before the wait begins.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { const TestRun* r = center().runOf(waiting); return r && r->results[1].status == StepStatus::running; },
        20000));
    // The 1 is from the stopped run of the first test. The test now going does not count yet,
    // although its tap has already failed.
    EXPECT_EQ(badge().first, std::optional<QString>("1"));
    center().setCancelled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 20000));
    expectResults(runOf(waiting), {{StepStatus::failed, noAnswer}, {StepStatus::passed, ""}, {StepStatus::skipped, "Stopped"}});
    EXPECT_LT(runOf(waiting).results[1].ms, 60000.0);
    EXPECT_EQ(badge(), std::make_pair(std::optional<QString>("2"), true));
    // Three more messages than before, since this test has no mock: start, end of the test and end
    // of the run, 4 + 3 = 7.
    EXPECT_TRUE(cleanAfter("a", rulesBefore + 7));

    // The next run starts afresh.
    runToEnd(QStringList{never});
    // Passing shows that the stop of the run before was not carried over into this one.
    expectResults(runOf(never), {{StepStatus::passed, ""}});
}

TEST_F(Runner, WithoutAConnectedAppTheFirstEnabledStepFailsAndNothingIsSent)
{
    const QString second = save({step(Kind::tap, [](TestStep& s) { s.enabled = false; }), step(Kind::tap), step(Kind::wait)});
    const QString none = save({step(Kind::tap, [](TestStep& s) { s.enabled = false; })});
    ASSERT_TRUE(peer->close("a"));
    // The run has to start with the store already knowing that the app is gone. Otherwise the
    // steps would fail as they do when an app leaves midway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deviceById(*store, a)->connected; }, 10000));
    const size_t callsBefore = size_t(center().callSeq());
    runToEnd({second, none});

    // The missing app is reported once, on the first enabled step, and the rest is skipped without
    // a text. The second test has no enabled step to put it on, so its single step stays pending
    // and is not even marked as skipped.
    expectResults(runOf(second), {{StepStatus::skipped, ""}, {StepStatus::failed, noApp}, {StepStatus::skipped, ""}});
    expectResults(runOf(none), {{StepStatus::pending, ""}});
    EXPECT_EQ(runOf(second).device, deviceById(*store, a)->title());
    // No call number was used up, so the tap failed before a message was made for it.
    EXPECT_EQ(size_t(center().callSeq()), callsBefore);
    EXPECT_EQ(kinds("a"), QStringList());
}

TEST_F(Runner, TheDraftWinsOverItsSavedCopyAndATestWithoutStepsEmptiesTheRulesTwice)
{
    ASSERT_TRUE(peer->answer("a", "run", msg(R"({"t":"result","ok":true})"), {"name"}));
    const QString id = save({step(Kind::tap)});
    // A copy keeps the id of the saved test, and by that id the draft stands in for it. The saved
    // copy holds a tap, for which no answer is set up, so running it by mistake would fail.
    E2ETest draft = center().tests().front();
    draft.steps = {step(Kind::command, [](TestStep& s) { s.name = "draft"; })};
    TestCenterTestAccess::setDraft(center(), draft);
    const QString empty = save({});
    const size_t before = peer->received("a").size();
    const size_t rulesBefore = rules("a").size();

    runToEnd({id, empty});
    // Waits for two messages for each of the two tests and one for the run before the kinds are
    // compared.
    rulesOnce("a", rulesBefore + 5);
    expectResults(runOf(id), {{StepStatus::passed, ""}});
    const TestRun& bare = runOf(empty);
    EXPECT_TRUE(bare.results.empty());
    EXPECT_TRUE(bare.finished);
    // With no steps there is nothing that failed, so the run counts as passed.
    EXPECT_EQ(bare.status(), StepStatus::passed);
    // Two rules for each test, at its start and end, and one for the run.
    EXPECT_EQ(kindsFrom("a", before), QStringList({"rules", "run", "rules", "rules", "rules", "rules"}));

    // Editing the test while it runs does not change the run.
    center().run(QStringList{id});
    draft.steps.push_back(step(Kind::wait));
    // No events are handled between run() and this update, so the change lands at the very start
    // of the run. One result instead of two shows that the run works on its own copy of the steps.
    center().update(draft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 20000));
    EXPECT_EQ(runOf(id).results.size(), 1u);

    // Nor does a run start while recording.
    center().startRecording();
    ASSERT_TRUE(center().recording());
    center().run(QStringList{id});
    EXPECT_FALSE(center().running());
    // Ends the recording without making a draft of it.
    center().cancelRecording();
}

TEST_F(Runner, AnAppThatLeavesMidRunFailsItsStepsAndTheRunStillEnds)
{
    const QString id = save({step(Kind::mock), step(Kind::tap, [](TestStep& s) { s.timeoutMs = 1500; }),
                             step(Kind::command, [](TestStep& s) { s.name = "x"; }),
                             step(Kind::waitForRequest, [](TestStep& s) { s.timeoutMs = 200; })},
                            true);
    center().run(QStringList{id});
    // The app has to leave after the tap was sent, so that the tap waits for an answer that cannot
    // come.
    ASSERT_TRUE(peer->waitForKind("a", "test.tap"));
    ASSERT_TRUE(peer->close("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 20000));
    // The tap reports a missing answer because it did go out, while the command finds the link
    // closed before sending. The request wait needs no app and runs into its own timeout.
    expectResults(runOf(id), {{StepStatus::passed, ""},
                              {StepStatus::failed, noAnswer},
                              {StepStatus::failed, "The app is not connected"},
                              {StepStatus::failed, "No matching request within 200 ms", "ANY ", "no new requests"}});
    // The app can no longer receive a rules message, so the store itself is asked whether the mock
    // is gone.
    EXPECT_TRUE(store->testRules().empty());
}
