// The values of the test model: new steps, summaries, durations, the idle
// tips and the derived status of a run.

#include "e2e/E2ETest.h"
#include "e2e/TestRun.h"
#include "localisation/L10n.h"
#include "support/QtPrinters.h"

#include "e2e/E2ESupport.h"

#include <gtest/gtest.h>

using namespace mirelto;
using Kind = TestStep::Kind;

namespace {

using Model = mirelto::test::EnglishTexts;
using mirelto::test::step;


} // namespace

TEST_F(Model, NewStepsTakeTheDefaultsOfTheirKind)
{
    // Among the kinds listed, only waitForRequest, expectState and expectLog have a timeout of
    // their own; the others share 5000, even those that do not write it to a file.
    const std::pair<Kind, qint64> timeouts[] = {
        {Kind::waitForRequest, 10000}, {Kind::waitForScreen, 5000}, {Kind::expectState, 3000},
        {Kind::expectLog, 3000},       {Kind::tap, 5000},           {Kind::command, 5000},
        {Kind::mock, 5000},            {Kind::expectNoErrors, 5000},
    };
    for (const auto& [kind, timeout] : timeouts) {
        const TestStep s = TestStep::make(kind);
        EXPECT_EQ(s.timeoutMs, timeout) << rawValue(kind).toStdString();
        EXPECT_EQ(s.kind, kind);
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.method, u"*");
        EXPECT_EQ(s.status, 200);
        EXPECT_EQ(s.ms, 1000);
        EXPECT_EQ(s.op, CheckOp::equals);
        EXPECT_FALSE(s.expectStatus);
        EXPECT_EQ(s.id.size(), 36);
        // QUuid gives its text in lower case, so the id has to be turned to upper case when it is
        // made.
        EXPECT_EQ(s.id, s.id.toUpper());
    }
    EXPECT_NE(TestStep::make(Kind::tap).id, TestStep::make(Kind::tap).id);
    // Every kind has its texts; raw values go both ways, case-sensitively.
    for (Kind kind : allCases<Kind>()) {
        // The loop runs over allCases, so a new kind fails here until it has a title, a guide text
        // and an icon.
        EXPECT_FALSE(TestStep::title(kind).isEmpty());
        EXPECT_FALSE(TestStep::guideText(kind).isEmpty());
        EXPECT_FALSE(TestStep::icon(kind).isEmpty());
        // The raw value is also what a test file holds as "kind", so changing one would make files
        // already saved unreadable.
        EXPECT_EQ(fromRaw<Kind>(rawValue(kind)), kind);
    }
    // A new kind breaks this count, which is a reminder to extend the tables of kinds in the tests
    // as well.
    EXPECT_EQ(allCases<Kind>().size(), 12u);
    // An unknown or wrongly cased name gives an empty result and no default kind.
    EXPECT_FALSE(fromRaw<Kind>(u"Tap"));
    EXPECT_FALSE(fromRaw<Kind>(u"swipe"));
    EXPECT_EQ(TestStep::title(Kind::waitForRequest), u"Wait for request");
    EXPECT_EQ(BodyCheck::targetTitle(BodyCheck::Target::request), u"Request");
}

TEST_F(Model, SummariesByKind)
{
    const std::pair<TestStep, const char*> cases[] = {
        {step(Kind::mock,
              [](TestStep& s) {
                  // The method "*" is shown as ANY. A mock shows its status even at the default of
                  // 200, as the next case does, but its delay only when there is one.
                  s.url = "/api/cart";
                  s.status = 500;
                  s.delayMs = 300;
              }),
         "ANY /api/cart → 500 +300 ms"},
        {step(Kind::mock,
              [](TestStep& s) {
                  s.method = "POST";
                  s.url = "/x";
              }),
         "POST /x → 200"},
        {step(Kind::waitForRequest,
              [](TestStep& s) {
                  // Unlike a mock, this kind shows a status only when one is expected. In the case
                  // after it both status and url are missing, which leaves two spaces between ANY
                  // and the dot.
                  s.method = "GET";
                  s.url = "/orders";
                  s.expectStatus = 200;
                  s.checks = {BodyCheck::make(), BodyCheck::make()};
              }),
         "GET /orders → 200 · 2 checks"},
        {step(Kind::waitForRequest, [](TestStep& s) { s.checks = {BodyCheck::make()}; }), "ANY  · 1 checks"},
        {step(Kind::expectState,
              [](TestStep& s) {
                  s.path = "cart.count";
                  s.op = CheckOp::notEquals;
                  s.value = "0";
              }),
         "cart.count ≠ 0"},
        {step(Kind::expectState,
              [](TestStep& s) {
                  // The exists operator takes no value, so "ignored" must not appear in the text.
                  s.path = "cart.count";
                  s.op = CheckOp::exists;
                  s.value = "ignored";
              }),
         "cart.count exists"},
        {step(Kind::expectState,
              [](TestStep& s) {
                  s.path = "user.name";
                  s.op = CheckOp::contains;
                  s.value = "bo";
              }),
         "user.name contains bo"},
        {step(Kind::expectLog,
              [](TestStep& s) {
                  // The level stands in brackets only when it is set; without one the text stands
                  // alone.
                  s.level = "error";
                  s.text = "Payment";
              }),
         "[error] Payment"},
        {step(Kind::expectLog, [](TestStep& s) { s.text = "Payment"; }), "Payment"},
        {step(Kind::command,
              [](TestStep& s) {
                  // The brackets belong to the argument: without one, the next case shows just the
                  // name.
                  s.name = "login";
                  s.arg = "bob";
              }),
         "login(bob)"},
        {step(Kind::command, [](TestStep& s) { s.name = "logout"; }), "logout"},
        {step(Kind::type,
              [](TestStep& s) {
                  s.testID = "email";
                  s.text = "a@b.c";
                  s.submit = true;
              }),
         "email ← \"a@b.c\" ⏎"},
        {step(Kind::type,
              [](TestStep& s) {
                  s.testID = "email";
                  // The quotes stay around an empty text, so typing nothing still shows as a text.
                  // The return sign is missing because submit is off.
                  s.text = "";
              }),
         "email ← \"\""},
        {step(Kind::tap, [](TestStep& s) { s.testID = "buy"; }), "buy"},
        {step(Kind::wait, [](TestStep& s) { s.ms = 250; }), "250 ms"},
        {step(Kind::deeplink, [](TestStep& s) { s.url = "myapp://profile/42"; }), "myapp://profile/42"},
        {step(Kind::waitForScreen, [](TestStep& s) { s.name = "Home"; }), "Home"},
        {step(Kind::clearMocks), ""},
        {step(Kind::expectNoErrors), ""},
    };
    // The expected texts hold arrows and other signs outside ASCII, so they are read as UTF-8; as
    // Latin-1 each byte would become a character of its own.
    for (const auto& [s, expected] : cases)
        EXPECT_EQ(s.summary(), QString::fromUtf8(expected)) << rawValue(s.kind).toStdString();
}

TEST_F(Model, DurationsDropFractionsBelowASecondAndRoundToOneDecimalAbove)
{
    // Below a second the fraction is cut and not rounded, so 999.9 gives "999 ms" and never "1000
    // ms". From 1000 on, the value is divided and rounded: 1260 is 1.26 and gives "1.3 s", and
    // 59999 gives "60.0 s". NaN is neither below nor above zero, so a test for negative values
    // alone would let it through.
    const std::pair<double, const char*> cases[] = {
        {0, "0 ms"},      {999.9, "999 ms"}, {1000, "1.0 s"},  {1234, "1.2 s"},
        {1260, "1.3 s"},  {59999, "60.0 s"}, {0.4, "0 ms"},    {-5, "0 ms"},
        {std::nan(""), "0 ms"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(TestFormat::duration(ms), QString::fromLatin1(text)) << ms;
}

TEST_F(Model, IdleTipsFollowTheSteps)
{
    // Joins the ids in the order given, so each comparison below checks the order of the tips as
    // well as which ones appear.
    auto ids = [](const E2ETest& t) {
        QStringList out;
        for (const IdleHint& h : t.idleHints())
            out << h.id;
        return out.join(u',');
    };
    E2ETest t = E2ETest::make("T");
    EXPECT_EQ(ids(t), u"test.empty,test.continue");
    // A tap checks nothing and works by testID, which brings both tips. Adding expectNoErrors then
    // counts as a check and removes only the first of them.
    t.steps = {TestStep::make(Kind::tap)};
    EXPECT_EQ(ids(t), u"test.noChecks,test.testID,test.continue");
    t.steps.push_back(TestStep::make(Kind::expectNoErrors));
    EXPECT_EQ(ids(t), u"test.testID,test.continue");
    // Disabled steps count too, and the tip stays when the option is on.
    t.steps = {TestStep::make(Kind::wait)};
    // A wait has no testID, so that tip goes. The tip about checks stays, since neither a wait nor
    // a disabled step counts as one.
    t.steps[0].enabled = false;
    t.continueOnFailure = true;
    EXPECT_EQ(ids(t), u"test.noChecks,test.continue");
    EXPECT_TRUE(E2ETest::make("T").idleHints()[0].text.contains(u"Add step has three groups"));
}

TEST_F(Model, RunStatusIsDerivedFromFinishAndResults)
{
    auto result = [](StepStatus s) {
        StepResult r;
        r.status = s;
        return r;
    };
    TestRun run;
    // Without a finish time the status is running, and the results are not consulted: even a
    // failed step does not end the run by itself.
    EXPECT_EQ(run.status(), StepStatus::running);
    run.results = {result(StepStatus::failed)};
    EXPECT_EQ(run.status(), StepStatus::running) << "still going";
    run.finished = QDateTime::currentDateTime();
    EXPECT_EQ(run.status(), StepStatus::failed);
    run.results = {};
    // A finished run without results has nothing that failed, so it counts as passed.
    EXPECT_EQ(run.status(), StepStatus::passed);
    // Skipped and pending steps do not count against a finished run; one failed step among passed
    // ones is enough to fail it.
    run.results = {result(StepStatus::skipped), result(StepStatus::pending), result(StepStatus::skipped)};
    EXPECT_EQ(run.status(), StepStatus::passed);
    run.results = {result(StepStatus::passed), result(StepStatus::failed), result(StepStatus::passed)};
    EXPECT_EQ(run.passed(), 2);
    EXPECT_EQ(run.failed(), 1);
    EXPECT_EQ(run.status(), StepStatus::failed);
}

TEST_F(Model, EqualityComparesEveryFieldIdsIncluded)
{
    const TestStep a = step(Kind::tap, [](TestStep& s) { s.testID = "x"; });
    // The copy takes the id along, which is why the two are equal. Two steps made separately
    // differ in their ids even when all else is the same.
    TestStep b = a;
    EXPECT_EQ(a, b);
    b.id = "other";
    EXPECT_NE(a, b);
    b = a;
    // A tap never shows or writes its body, but the change still counts, so comparing steps tells
    // more than comparing their files.
    b.body = "kept in memory";
    EXPECT_NE(a, b) << "fields the kind does not use still count";
    StepResult r1, r2;
    // The two results differ only in their time, and half a millisecond is enough: the numbers are
    // compared exactly, without a tolerance.
    r2.ms = 0.5;
    EXPECT_NE(r1, r2);
}
