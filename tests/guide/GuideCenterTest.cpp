/*
 * Checks when an idle tip appears, how long it stays and what ends it, and that tips, intros and
 * the tour keep their settings in the store. The tests register contexts on the fixture's center,
 * move its fake clock with idle(), which ticks, or later(), which does not, and read the id on
 * screen through shown(). make() puts a new center over the same store, so contexts have to be
 * registered again after it. Tests that send real input call start() first. The last test reads
 * ToolGuides alone and needs no center.
 */
#include "GuideFixture.h"

#include "guide/GuideCenter.h"
#include "guide/ToolGuides.h"
#include "platform/Defaults.h"
#include "service/Telemetry.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace mirelto;

namespace {

// Counts the input that reaches it.
class InputWindow : public QWindow {
public:
    // The event filter test compares these with the input it sent, so an event swallowed on its
    // way leaves a count short.
    int presses = 0, keys = 0, wheels = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
};

// The text is derived from the id, so tip("a1") reads "Text of a1"; the tests compare ids.
IdleHint tip(const char* id)
{
    return IdleHint{QString::fromLatin1(id), QStringLiteral("Text of ") + QString::fromLatin1(id)};
}

using Center = mirelto::test::GuideFixture;

TEST_F(Center, DecidesWhichTipShowsAndWhen)
{
    struct Case {
        const char* name;
        // Gets the fixture by reference because a row may call make(), which replaces the center;
        // a captured center would be gone by then.
        std::function<void(Center&)> arrange;
        // idle() ticks every 1.5 s: 24 s is 16 ticks and stays under the default delay of 25 s,
        // while 25.5 s is 17 ticks, the first one past it.
        double idleSeconds;
        const char* expected; // "" for none
    };
    const Case cases[] = {
        {"no context", [](Center&) {}, 120, ""},
        {"tips off",
         [](Center& t) {
             t.center->registerContext("tool.api", {tip("a1")}, 0);
             t.center->setTipsEnabled(false);
         },
         120, ""},
        {"tour on screen",
         [](Center& t) {
             t.center->registerContext("tool.api", {tip("a1")}, 0);
             t.center->setShowTour(true);
         },
         120, ""},
        {"application inactive",
         [](Center& t) {
             t.center->registerContext("tool.api", {tip("a1")}, 0);
             t.active = false;
         },
         120, ""},
        {"empty tip list", [](Center& t) { t.center->registerContext("tool.logs", {}, 0); }, 120, ""},
        {"not idle long enough", [](Center& t) { t.center->registerContext("tool.api", {tip("a1")}, 0); }, 24, ""},
        {"idle for the delay", [](Center& t) { t.center->registerContext("tool.api", {tip("a1")}, 0); }, 25.5, "a1"},
        {"higher priority wins though registered first",
         [](Center& t) {
             t.center->registerContext("rule.editor", {tip("r1")}, 1);
             t.center->registerContext("tool.rules", {tip("p1")}, 0);
         },
         30, "r1"},
        {"equal priorities: the later registration",
         [](Center& t) {
             t.center->registerContext("tool.api", {tip("a1")}, 0);
             t.center->registerContext("tool.rules", {tip("p1")}, 0);
         },
         30, "p1"},
        {"no fallback to a lower priority",
         [](Center& t) {
             t.center->registerContext("tool.rules", {tip("p1")}, 0);
             t.center->registerContext("rule.editor", {tip("r1")}, 1);
             // The store holds dismissed ids as a JSON array. With r1 dismissed, "rule.editor"
             // still wins by priority 1 but has nothing to show, and p1 stays hidden for the whole
             // 120 s.
             t.defaults.setData("guide.dismissed", R"(["r1"])");
             t.make();
             // The center is new after make() and knows no contexts, so both are registered again.
             t.center->registerContext("tool.rules", {tip("p1")}, 0);
             t.center->registerContext("rule.editor", {tip("r1")}, 1);
         },
         120, ""},
        {"dismissed tips are skipped",
         [](Center& t) {
             t.defaults.setData("guide.dismissed", R"(["a1"])");
             t.make();
             t.center->registerContext("tool.api", {tip("a1"), tip("a2")}, 0);
         },
         30, "a2"},
        {"a shorter stored delay",
         [](Center& t) {
             // With a delay of 10 s, the tick at 9 s is too early and the one at 10.5 s shows the
             // tip.
             t.defaults.setNumber("guide.idleDelay", 10);
             t.make();
             t.center->registerContext("tool.api", {tip("a1")}, 0);
         },
         10.5, "a1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store. Without this, the "tips off" row would leave guide.tips false
        // and hide the tips of the rows after it.
        for (const char* key : {"guide.dismissed", "guide.idleDelay", "guide.tips"})
            defaults.remove(key);
        // The "application inactive" row leaves this false, and make() does not reset it.
        active = true;
        // Comes after the keys are removed, so the center starts from default settings. The clock
        // runs on from row to row, which does no harm since each row registers its contexts anew.
        make();
        c.arrange(*this);
        idle(c.idleSeconds);
        // shown() gives a null string when no tip is up, and Qt treats null and empty strings as
        // equal, so "" matches it.
        EXPECT_EQ(shown(), QString::fromLatin1(c.expected));
    }
}

TEST_F(Center, APageMustBeOnScreenForTheWholeDelay)
{
    // This minute passes before the page exists. If it counted, the tip would show at the first
    // tick after registration instead of 25.5 s later.
    idle(60);
    center->registerContext("tool.api", {tip("a1")}, 0);
    idle(24);
    EXPECT_EQ(shown(), u"");
    idle(1.5);
    EXPECT_EQ(shown(), u"a1");
    EXPECT_EQ(center->hintContext(), u"tool.api");

    // Registering again with other tips keeps the start time and the place.
    make();
    center->registerContext("tool.api", {tip("a1")}, 0);
    // Thirteen ticks reach 19.5 s, then the clock is set to 20 s without a tick.
    idle(20);
    center->registerContext("tool.api", {tip("a1"), tip("a2")}, 5);
    ASSERT_EQ(center->contexts().size(), 1u);
    // The second call asked for priority 5; the first one's 0 stays, while the list of hints is
    // replaced.
    EXPECT_EQ(center->context("tool.api")->priority, 0);
    EXPECT_EQ(center->context("tool.api")->hints.size(), 2u);
    // Ticks fall 21.5, 23, 24.5 and 26 s after the first registration, and the last is past the
    // delay. Counted from the second registration it would be just 6 s.
    idle(6);
    EXPECT_EQ(shown(), u"a1") << "the timing did not restart";
}

TEST_F(Center, ATipLastsFortySecondsAndTheNextNeedsActivityAndAnIdlePeriod)
{
    // Needed for the click further down: the center learns of input through the event filter that
    // start() installs.
    center->start();
    center->registerContext("tool.api", {tip("a1"), tip("a2")}, 0);
    idle(25.5);
    ASSERT_EQ(shown(), u"a1");
    idle(39);
    EXPECT_EQ(shown(), u"a1");
    // The ticks come 40.5 and 42 s after the tip appeared.
    idle(3);
    EXPECT_EQ(shown(), u"") << "gone at the first tick after 40 s";
    idle(300);
    EXPECT_EQ(shown(), u"") << "resting until the user does something";

    QWindow window;
    window.show();
    // Ends the rest and starts a new idle period, so a2 is due 25.5 s from here.
    QTest::mouseClick(&window, Qt::LeftButton);
    idle(24);
    EXPECT_EQ(shown(), u"");
    idle(1.5);
    EXPECT_EQ(shown(), u"a2");
    // Telemetry holds one event for each showing, in order; the ticks while a tip stayed up added
    // none.
    EXPECT_EQ(trackedTips(), QStringList({"a1", "a2"}));
}

TEST_F(Center, TheRealEventFilterWatchesInputAndTypingHidesOnlyAfterTheGrace)
{
    center->start();
    InputWindow window;
    window.show();
    center->registerContext("tool.api", {tip("a1"), tip("a2"), tip("a3")}, 0);
    idle(25.5);
    ASSERT_EQ(shown(), u"a1");

    // Clicks, right clicks and scrolling never hide it.
    later(5);
    // The tip has been up for 5 s, so the typing grace is not what keeps it on screen.
    QTest::mouseClick(&window, Qt::LeftButton);
    QTest::mouseClick(&window, Qt::RightButton);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered at once and through the application's event filters, so the result can be checked
    // on the next line.
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_EQ(shown(), u"a1");
    // Typing hides it once 1.5 s have passed since it showed.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(shown(), u"");
    // Every event went on to the window.
    EXPECT_EQ(window.presses, 2);
    EXPECT_EQ(window.wheels, 1);
    EXPECT_EQ(window.keys, 1);

    // The idle period runs from the key press that hid a1.
    idle(25.5);
    ASSERT_EQ(shown(), u"a2");
    later(1);
    // One second after a2 appeared, inside the grace; the next key comes at 2 s, outside it.
    QTest::keyClick(&window, Qt::Key_B);
    EXPECT_EQ(shown(), u"a2") << "typing within 1.5 s leaves it";
    later(1);
    QTest::keyClick(&window, Qt::Key_B);
    EXPECT_EQ(shown(), u"");

    // The typing was activity: the next tip needs a full idle period from it.
    idle(24);
    EXPECT_EQ(shown(), u"");
    idle(1.5);
    EXPECT_EQ(shown(), u"a3");
    center->closeHint(false);

    // Activation of the application counts as activity too.
    center->registerContext("tool.rules", {tip("p1")}, 0);
    idle(10);
    // Emitted by hand, as the test cannot rely on a window system to activate it. The 24 s that
    // follow make 34 s since registration, so p1 would already be up if activation did not restart
    // the period.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    idle(24);
    EXPECT_EQ(shown(), u"");
    idle(1.5);
    EXPECT_EQ(shown(), u"p1");

    // A second start installs nothing more.
    const auto children = center->children().size();
    center->start();
    EXPECT_EQ(center->children().size(), children);
    // The search covers the center's whole object tree, so a second timer nested deeper would be
    // found too.
    EXPECT_EQ(center->findChildren<QTimer*>().size(), 1);
}

TEST_F(Center, AnotherTipDontShowAgainAndGotIt)
{
    center->registerContext("tool.api", {tip("a1"), tip("a2"), tip("a3")}, 0);
    idle(25.5);
    ASSERT_EQ(shown(), u"a1");
    EXPECT_TRUE(center->hasAnotherHint());
    // Moves on at once, with no idle period and no tick.
    center->nextHint();
    EXPECT_EQ(shown(), u"a2");
    center->nextHint();
    EXPECT_EQ(shown(), u"a3");
    EXPECT_FALSE(center->hasAnotherHint()) << "a1 and a2 were shown in this launch";
    // True stores the shown tip, a3, as dismissed; false would close it for this launch alone.
    center->closeHint(true);
    EXPECT_EQ(shown(), u"");
    EXPECT_EQ(trackedTips(), QStringList({"a1", "a2", "a3"}));

    // After a relaunch "Don't show again" holds, "Got it" did not.
    make();
    center->registerContext("tool.api", {tip("a1"), tip("a2"), tip("a3")}, 0);
    idle(25.5);
    EXPECT_EQ(shown(), u"a1");
    center->nextHint();
    EXPECT_EQ(shown(), u"a2");
    center->nextHint();
    EXPECT_EQ(shown(), u"") << "a3 was dismissed for good";
}

TEST_F(Center, UnregisteringHidesOnlyItsOwnTip)
{
    center->registerContext("tool.api", {tip("a1")}, 0);
    center->registerContext("test.editor", {}, 0);
    // Registering again keeps the old place, so "test.editor" is still the latest and its empty
    // list decides.
    center->registerContext("tool.api", {tip("a1")}, 0);
    idle(30);
    // "test.editor" came later with the same priority but has no tips.
    EXPECT_EQ(shown(), u"");

    make();
    center->registerContext("tool.logs", {}, 0);
    center->registerContext("tool.api", {tip("a1")}, 0);
    idle(30);
    ASSERT_EQ(shown(), u"a1");
    center->unregisterContext("tool.logs");
    EXPECT_EQ(shown(), u"a1");
    center->unregisterContext("tool.api");
    EXPECT_EQ(shown(), u"");
    EXPECT_TRUE(center->contexts().empty());
    // With no context left, asking for another tip must do nothing.
    center->nextHint();
    EXPECT_EQ(shown(), u"");

    // Tips turned off hide the one on screen at once.
    make();
    center->registerContext("tool.rules", {tip("p1")}, 0);
    idle(30);
    ASSERT_EQ(shown(), u"p1");
    center->setTipsEnabled(false);
    EXPECT_EQ(shown(), u"");
}

TEST_F(Center, SettingsAreStoredAndBadValuesReadAsDefaults)
{
    struct Stored {
        const char* name;
        // Writes to the store directly, because these rows need types and values that the center's
        // setters would not produce.
        std::function<void(Defaults&)> write;
        bool tips;
        bool intros;
        double delay;
        // The mixed row has four elements but counts 2: the number is skipped and the second
        // "logs" merges with the first.
        int seen;
    };
    const Stored rows[] = {
        {"nothing stored", [](Defaults&) {}, true, true, 25, 0},
        {"wrong types",
         [](Defaults& d) {
             d.setString("guide.tips", "false");
             d.setNumber("guide.intros", 0);
             d.setString("guide.idleDelay", "10");
             d.setBool("guide.intros.seen", true);
         },
         true, true, 25, 0},
        {"a zero delay", [](Defaults& d) { d.setNumber("guide.idleDelay", 0); }, true, true, 25, 0},
        {"a negative delay", [](Defaults& d) { d.setNumber("guide.idleDelay", -5); }, true, true, 25, 0},
        {"not JSON", [](Defaults& d) { d.setData("guide.intros.seen", "[\"logs\""); }, true, true, 25, 0},
        {"set of mixed elements", [](Defaults& d) { d.setData("guide.intros.seen", R"(["logs", 3, "api", "logs"])"); },
         true, true, 25, 2},
        {"stored values",
         [](Defaults& d) {
             d.setBool("guide.tips", false);
             d.setBool("guide.intros", false);
             d.setNumber("guide.idleDelay", 90);
         },
         false, false, 90, 0},
    };
    for (const Stored& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& key : defaults.keys())
            defaults.remove(key);
        row.write(defaults);
        // Taken before make(), so a key that the center adds while reading shows up as a
        // difference.
        const QStringList before = defaults.keys();
        make();
        EXPECT_EQ(center->tipsEnabled(), row.tips);
        EXPECT_EQ(center->introsEnabled(), row.intros);
        EXPECT_EQ(center->idleDelay(), row.delay);
        EXPECT_EQ(center->seenIntros().size(), row.seen);
        EXPECT_EQ(defaults.keys(), before) << "reading rewrites nothing";
    }
    defaults.setNumber("guide.idleDelay", -5);
    make();
    center->setIdleDelay(45);
    // Read straight from the store: the setter has replaced the bad -5 without waiting for a
    // relaunch.
    EXPECT_EQ(defaults.number("guide.idleDelay"), 45.0);
    center->setTipsEnabled(false);
    EXPECT_EQ(defaults.boolean("guide.tips"), false);
    center->setIntrosEnabled(false);
    EXPECT_EQ(defaults.boolean("guide.intros"), false);
    center->markIntro("network");
    center->markIntro("api");
    make();
    EXPECT_EQ(center->seenIntros(), QSet<QString>({"network", "api"}));
    EXPECT_FALSE(center->tipsEnabled());
    EXPECT_EQ(center->idleDelay(), 45.0);
}

TEST_F(Center, ResetAllBringsEverythingBack)
{
    defaults.setBool("guide.tourDone", true);
    center->registerContext("tool.api", {tip("a1"), tip("a2")}, 0);
    idle(25.5);
    center->closeHint(true);
    center->markIntro("api");
    center->setTipsEnabled(false);
    center->setIntrosEnabled(false);
    center->setIdleDelay(10);
    center->setShowTour(false);

    // Created after markIntro(), so it counts just the signal of resetAll().
    QSignalSpy seen(center.get(), &GuideCenter::seenIntrosChanged);
    center->resetAll();
    EXPECT_EQ(seen.count(), 1);
    EXPECT_TRUE(center->tipsEnabled());
    EXPECT_TRUE(center->introsEnabled());
    EXPECT_TRUE(center->seenIntros().isEmpty());
    EXPECT_EQ(center->idleDelay(), 10.0) << "the delay is the user's";
    EXPECT_FALSE(center->showTour()) << "the tour opens at the next launch or on request";
    EXPECT_FALSE(defaults.contains("guide.dismissed"));
    EXPECT_FALSE(defaults.contains("guide.intros.seen"));
    EXPECT_EQ(defaults.boolean("guide.tourDone"), false);
    EXPECT_EQ(defaults.boolean("guide.tips"), true);

    // The dismissed tip can show again, in this launch too.
    later(1);
    QWindow window;
    window.show();
    // The filter has to be in place before the click, or the click would not count as activity.
    center->start();
    QTest::mouseClick(&window, Qt::LeftButton);
    // Seven ticks, enough for the delay of 10 s that resetAll() kept; with the default 25 s
    // nothing would show yet.
    idle(10.5);
    EXPECT_EQ(shown(), u"a1");
}

TEST_F(Center, TheTourOpensAfterStartUnlessItWasDone)
{
    // SetUp() stored this flag as true, which would keep the tour closed.
    defaults.remove("guide.tourDone");
    make();
    // Set before start(). The second value is the tour's delay, which runs in real time, since the
    // fixture's clock stands still here.
    center->setIntervals(std::chrono::milliseconds(1'500), std::chrono::milliseconds(20));
    center->start();
    // Returns as soon as the tour is up; the 10 s are a limit for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([&] { return center->showTour(); }, 10'000));

    defaults.setBool("guide.tourDone", true);
    make();
    QSignalSpy tour(center.get(), &GuideCenter::showTourChanged);
    center->setIntervals(std::chrono::milliseconds(1'500), std::chrono::milliseconds(20));
    center->start();
    // Longer than the tour's delay, so it would have come.
    QTest::qWait(200);
    // Counting signals also catches a tour that opened and closed again within the wait.
    EXPECT_EQ(tour.count(), 0);
}

TEST(ToolGuides, ContentOfEveryTool)
{
    for (Tool tool : Tools::allCases()) {
        SCOPED_TRACE(Tools::rawValue(tool).toStdString());
        const ToolGuide g = ToolGuides::guide(tool);
        EXPECT_FALSE(g.summary.isEmpty());
        EXPECT_GE(g.steps.size(), 2);
        EXPECT_LE(g.steps.size(), 3);
        EXPECT_GE(g.tips.size(), 1);
        EXPECT_LE(g.tips.size(), 3);
        // Shortcuts are shown as this desktop's menus write them.
        for (const QString& text : g.steps + g.tips + QStringList{g.summary})
            EXPECT_FALSE(text.contains(QChar(0x2318)) || text.contains(QChar(0x21E7))) << text.toStdString();
    }
    // This tool sits at the lower end of both ranges, so its exact counts are pinned.
    EXPECT_EQ(ToolGuides::guide(Tool::websocket).steps.size(), 2);
    EXPECT_EQ(ToolGuides::guide(Tool::websocket).tips.size(), 1);
    EXPECT_TRUE(ToolGuides::guide(Tool::tests).docs.endsWith(u"/docs/testing"));
    EXPECT_TRUE(ToolGuides::guide(Tool::vitals).docs.endsWith(u"/docs/integrations/web"));
    EXPECT_TRUE(ToolGuides::guide(Tool::logs).docs.endsWith(u"/docs/features"));
    EXPECT_TRUE(ToolGuides::guide(Tool::logs).tips[1].startsWith(u"`Ctrl+K`"));

    QStringList ids;
    for (Tool tool : Tools::allCases()) {
        for (const IdleHint& h : ToolGuides::idleHints(tool))
            ids << h.id;
    }
    // Pins the ids as well as their order. Dismissed tips are stored by id, so renaming one would
    // bring it back for users who had dismissed it.
    EXPECT_EQ(ids, QStringList({"api.import", "api.vars", "api.capture", "rules.fromNetwork", "rules.order",
                                "state.dispatch", "storage.edit", "database.limit", "push.payload",
                                "commands.register", "tests.record", "tests.testid"}));
}

} // namespace
