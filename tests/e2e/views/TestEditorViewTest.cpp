// The test editor: its header, menu, draft banner, Run and Stop, the run
// summary and "Add step", against a real store with Python posing as the
// app on the link.

#include "e2e/E2ESupport.h"
#include "e2e/TestCenter.h"
#include "e2e/views/AddStepMenu.h"
#include "api/views/RunStatusIcon.h"
#include "e2e/views/RunSummary.h"
#include "e2e/views/StepList.h"
#include "e2e/views/StepRow.h"
#include "e2e/views/TestEditorView.h"
#include "guide/GuideCenter.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/StoreLink.h"
#include "ui/AppearanceSettings.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"
#include "ui/views/StyledButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace mirelto;
using namespace mirelto::test;
using Kind = TestStep::Kind;

namespace {

// Each fixture test stores a test through save(), opens a TestEditorView on an id and compares
// what the widgets show with what the TestCenter holds. Tests that run steps first say hello as
// app "a", then wait on conditions with qWaitFor, since the link and the runner need the event
// loop to turn. The store, its TestCenter and the guide are shared by all editors open in one
// test. RunSummary is also checked alone, on runs built by runOf() with no store behind them.
struct Editor : StoreLink {
    GuideCenter guide;
    void SetUp() override
    {
        // This comes before the store is set up, so that no test saved earlier can be loaded:
        // checks such as tests()[0] and a size of 2 count on an empty start.
        QDir(QFileInfo(TestCenter::folder()).absolutePath()).removeRecursively();
        StoreLink::SetUp();
    }
    void TearDown() override
    {
        // Manual frames are a global switch, and a failed ASSERT leaves a test body before its own
        // reset, so it is turned off here too or the next test would get no frames.
        FrameClock::setManual(false);
        StoreLink::TearDown();
    }
    TestCenter& center() { return *store->tests(); }
    QString save(std::vector<TestStep> steps)
    {
        E2ETest t = E2ETest::make(QStringLiteral("Checkout"));
        t.steps = std::move(steps);
        // setTests() takes the whole list, so the new test is added to a copy of it. Tests
        // therefore keep the order of the save() calls: the first one saved is tests()[0].
        std::vector<E2ETest> all = center().tests();
        all.push_back(t);
        center().setTests(std::move(all));
        return t.id;
    }
};

// Makes one result per status, in order. A finished run ends 1500 ms after its fixed start; an
// unfinished one has no end time, which is what the "Running" case needs.
TestRun runOf(std::vector<StepStatus> statuses, bool finished)
{
    TestRun run;
    run.id = QUuid::createUuid();
    run.device = QStringLiteral("Pixel 8");
    run.started = QDateTime(QDate(2026, 5, 1), QTime(14, 3, 9));
    if (finished)
        run.finished = run.started.addMSecs(1500);
    for (StepStatus s : statuses)
        run.results.push_back(StepResult{QString(), s, 0, {}, {}, {}, {}});
    return run;
}

} // namespace

TEST_F(Editor, TheDraftHasItsBannerAndMenuAndASavedTestHasNeither)
{
    const QString saved = save({TestStep::make(Kind::tap)});
    E2ETest draft = E2ETest::make(QStringLiteral("Recorded"));
    draft.steps = {TestStep::make(Kind::tap)};
    // The draft is kept apart from the saved tests: tests() holds one test here and two once the
    // draft is saved.
    TestCenterTestAccess::setDraft(center(), draft);

    TestEditorView forDraft(store.get(), center(), draft.id, guide);
    EXPECT_TRUE(forDraft.isDraft());
    // isHidden() reads the banner's own flag. isVisible() would be false for both editors, as
    // neither window has been shown yet.
    EXPECT_FALSE(forDraft.banner()->isHidden());
    EXPECT_EQ(forDraft.menuItems(), QStringList({"Export…", "—", "Discard"}));
    TestEditorView forSaved(store.get(), center(), saved, guide);
    EXPECT_TRUE(forSaved.banner()->isHidden());
    EXPECT_EQ(forSaved.menuItems(), QStringList({"Duplicate", "Export…", "—", "Delete"}));
    EXPECT_TRUE(forSaved.summary()->isHidden());

    // Save test makes it a saved test; the banner goes.
    forDraft.banner()->findChild<QAbstractButton*>("save")->click();
    EXPECT_FALSE(center().draft());
    EXPECT_EQ(center().tests().size(), 2u);
    EXPECT_TRUE(forDraft.banner()->isHidden());
    // Its tips are offered while it is shown, and only then.
    EXPECT_FALSE(guide.context(TestEditorView::hintContext));
    forDraft.show();
    // An ASSERT, because the next line dereferences the context.
    ASSERT_TRUE(guide.context(TestEditorView::hintContext));
    EXPECT_EQ(guide.context(TestEditorView::hintContext)->priority, 1);
    forDraft.hide();
    EXPECT_FALSE(guide.context(TestEditorView::hintContext));
}

TEST_F(Editor, NameContinueAndAddedStepsAreStoredAtOnce)
{
    const QString id = save({});
    TestEditorView editor(store.get(), center(), id, guide);
    editor.resize(700, 500);
    editor.show();
    EXPECT_FALSE(editor.emptyText()->isHidden());
    EXPECT_FALSE(editor.runButton()->isEnabled());

    // With the old name selected, the typed keys replace "Checkout" instead of adding to it. No
    // Enter is sent and the focus is not moved, so the name must be stored as it is typed.
    editor.nameField()->selectAll();
    QTest::keyClicks(editor.nameField(), "Pay");
    EXPECT_EQ(center().tests()[0].name, u"Pay");
    editor.continueBox()->click();
    EXPECT_TRUE(center().tests()[0].continueOnFailure);

    editor.addStep(Kind::tap);
    editor.addStep(Kind::expectLog);
    ASSERT_EQ(center().tests()[0].steps.size(), 2u);
    EXPECT_EQ(center().tests()[0].steps[1].kind, Kind::expectLog);
    // Each added step opens its own row and closes the one before: after two adds, row 1 is open
    // and row 0 is folded.
    EXPECT_EQ(editor.steps()->open(), std::optional<int>(1));
    EXPECT_FALSE(editor.steps()->row(0)->expanded());
    EXPECT_TRUE(editor.steps()->row(1)->editor());
    EXPECT_TRUE(editor.emptyText()->isHidden());

    // The add menu: three sections cut at the fixed places.
    QStringList items;
    // Section headings are separators with a text, so they count as items: 3 headings and 12 step
    // kinds make 15, with the headings at 0, 3 and 9.
    for (QAction* a : editor.addMenu()->menu()->actions())
        items << (a->isSeparator() ? "[" + a->text() + "]" : a->text());
    EXPECT_EQ(items.size(), 15);
    EXPECT_EQ(items[0], u"[Setup]");
    EXPECT_EQ(items[3], u"[Actions]");
    EXPECT_EQ(items[9], u"[Expectations]");
    EXPECT_EQ(items[10], TestStep::title(Kind::waitForRequest));
}

TEST_F(Editor, RunAndStopFollowTheRunnerAndTheSummaryFollowsTheRun)
{
    const QString id = save({TestStep::make(Kind::tap), TestStep::make(Kind::wait)});
    const QString other = save({TestStep::make(Kind::wait)});
    TestEditorView editor(store.get(), center(), id, guide);
    editor.show();
    // The test has steps, so only the missing app keeps Run off, as the tooltip says.
    EXPECT_FALSE(editor.runButton()->isEnabled());
    EXPECT_EQ(editor.runButton()->toolTip(), u"Connect an app to run the test");

    app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.runButton()->isEnabled(); }, 5000));
    EXPECT_EQ(editor.runButton()->toolTip(), u"Run on the selected app");

    // Another test running: Run is off; this one running: Stop.
    TestStep slow = TestStep::make(Kind::wait);
    // Ten minutes, far beyond the 10 s wait below, so the run can end in time only by being
    // cancelled.
    slow.ms = 600000;
    E2ETest o = *center().find(other);
    o.steps = {slow};
    center().update(o);
    center().run(QStringList{other});
    EXPECT_FALSE(editor.runButton()->isEnabled());
    // Cancelling only asks the runner to stop. The wait that follows is needed before Run can be
    // clicked for this test.
    center().setCancelled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 10000));

    editor.runButton()->click();
    // Stop once the test itself is under way (the tap waits for an answer).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.stopButton()->isHidden(); }, 5000));
    EXPECT_TRUE(editor.runButton()->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.summary()->isHidden(); }, 5000));
    EXPECT_EQ(editor.summary()->status()->text(), u"Running");
    editor.stopButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 10000));
    EXPECT_FALSE(editor.runButton()->isHidden());
    EXPECT_EQ(editor.summary()->status()->text(), u"Failed");
    // Stopping fails the tap that was still waiting, while the step after it counts neither as
    // passed nor as failed.
    EXPECT_EQ(editor.summary()->countsLabel()->text(), u"0 of 2 passed");
    EXPECT_EQ(editor.summary()->failedLabel()->text(), u"1 failed");
    EXPECT_EQ(editor.steps()->row(0)->statusIcon()->status(), StepStatus::failed);
}

TEST_F(Editor, StepsAndTheSummaryFollowARunOncePerFrameWhileTheRunnerGoesOn)
{
    std::vector<TestStep> steps;
    for (int i = 0; i < 30; ++i)
        steps.push_back(TestStep::make(Kind::tap));
    // The run holds here until it is stopped.
    steps[20] = TestStep::make(Kind::wait);
    // Taps 0 to 19 can finish, step 20 holds the run for up to ten minutes, and steps 21 to 29 are
    // not reached.
    steps[20].ms = 600000;
    const QString id = save(steps);
    app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    TestEditorView editor(store.get(), center(), id, guide);
    // Only rows in view are built, so the window is made tall enough for row 25, which the checks
    // below dereference.
    editor.resize(720, 2000);
    editor.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.runButton()->isEnabled() && editor.steps()->row(25); }, 5000));

    // No frame passes: the runner still gets to the long step.
    FrameClock::setManual(true);
    // Frames must be manual before this click; otherwise one could draw some progress and the
    // "pending" checks below would fail.
    editor.runButton()->click();
    const auto result = [&](int i) {
        // Looked up afresh at each poll. Until a run exists the answer is "pending", so polling
        // can start right after the click.
        const TestRun* run = center().runOf(id);
        return run ? run->results[size_t(i)].status : StepStatus::pending;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return result(20) == StepStatus::running; }, 20000));
    EXPECT_EQ(result(19), StepStatus::passed);
    // The center already has 20 passed steps while the widgets still show none, so the runner does
    // not depend on frames.
    EXPECT_EQ(editor.steps()->row(19)->statusIcon()->status(), StepStatus::pending);
    EXPECT_EQ(editor.summary()->countsLabel()->text(), u"0 of 30 passed");

    // A frame shows every step as it stands now.
    FrameClock::tickAll();
    for (int i : {0, 19})
        EXPECT_EQ(editor.steps()->row(i)->statusIcon()->status(), StepStatus::passed) << i;
    EXPECT_EQ(editor.steps()->row(20)->statusIcon()->status(), StepStatus::running);
    EXPECT_EQ(editor.steps()->row(21)->statusIcon()->status(), StepStatus::pending);
    EXPECT_EQ(editor.summary()->countsLabel()->text(), u"20 of 30 passed");

    // The end of the run shows at once: the stopped steps with their message.
    editor.stopButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 10000));
    // A stopped wait counts as passed, unlike a stopped tap, so the count goes from 20 to 21. No
    // tick is given after the stop, so the widgets must have been updated without a frame.
    EXPECT_EQ(editor.steps()->row(20)->statusIcon()->status(), StepStatus::passed);
    EXPECT_EQ(editor.steps()->row(25)->statusIcon()->status(), StepStatus::skipped);
    EXPECT_EQ(editor.steps()->row(25)->result()->message, u"Stopped");
    EXPECT_EQ(editor.summary()->countsLabel()->text(), u"21 of 30 passed");
    FrameClock::setManual(false);
}

TEST(RunSummaryTexts, CountsColoursAndTimes)
{
    // The texts are compared in English, and this test has no fixture to choose the language.
    L10n::setLanguageForTesting(QStringLiteral("en"));
    RunSummary passed(runOf({StepStatus::passed, StepStatus::passed, StepStatus::skipped}, true));
    EXPECT_EQ(passed.status()->text(), u"Passed");
    // A skipped step stays in the total but does not count as passed, nor does it keep the run
    // from being "Passed".
    EXPECT_EQ(passed.countsLabel()->text(), u"2 of 3 passed");
    EXPECT_TRUE(passed.failedLabel()->isHidden());
    EXPECT_EQ(passed.durationLabel()->text(), TestFormat::duration(1500));
    EXPECT_EQ(passed.deviceLabel()->text(), u"Pixel 8");
    // The start, 14:03:09, may be shown in 24-hour or 12-hour form, so only the minutes and
    // seconds are compared.
    EXPECT_TRUE(passed.startLabel()->text().contains(u"03:09") || passed.startLabel()->text().contains(u"3:09"))
        << passed.startLabel()->text().toStdString();
    EXPECT_EQ(RunSummary::colour(StepStatus::passed), Theme::green());

    RunSummary failed(runOf({StepStatus::passed, StepStatus::failed, StepStatus::failed}, true));
    EXPECT_EQ(failed.status()->text(), u"Failed");
    EXPECT_EQ(failed.failedLabel()->text(), u"2 failed");
    EXPECT_EQ(failed.failedLabel()->palette().color(QPalette::WindowText), Theme::red());

    RunSummary going(runOf({StepStatus::running}, false));
    EXPECT_EQ(going.status()->text(), u"Running");
    EXPECT_EQ(RunSummary::colour(StepStatus::running), Theme::accent());
}

TEST_F(Editor, RenderAfterAFailedRunInBothPalettes)
{
    TestStep tap = TestStep::make(Kind::tap);
    tap.testID = QStringLiteral("checkout.pay");
    TestStep wait = TestStep::make(Kind::waitForRequest);
    wait.url = QStringLiteral("/api/orders");
    const QString id = save({tap, wait});
    app("a", msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"));
    ASSERT_TRUE(peer->answer("a", "test.tap", msg(R"({"t":"test.result","ok":true})"), {"id"}));
    E2ETest t = *center().find(id);
    // With no time allowed and no request sent by the app, this step fails at once, giving a run
    // with one passed and one failed step to draw.
    t.steps[1].timeoutMs = 0;
    center().update(t);
    center().run(QStringList{id});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center().running(); }, 10000));
    AppearanceSettings& settings = Theme::settings();
    // The settings are shared by the whole process, so the theme is kept here and put back after
    // the loop.
    const QString theme = settings.theme();
    for (const char* palette : {"midnight", "paper"}) {
        settings.setTheme(QString::fromLatin1(palette));
        // A new editor is made for each palette once the theme is set; the run it shows is still
        // held by the center.
        TestEditorView editor(store.get(), center(), id, guide);
        editor.resize(720, 420);
        editor.show();
        QTest::qWait(50);
        EXPECT_EQ(editor.summary()->status()->text(), u"Failed");
        screenshot(editor, QStringLiteral("test-editor-") + palette);
    }
    settings.setTheme(theme);
}
