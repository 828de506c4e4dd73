/*
 * Checks that work asked for between frames is gathered and run at a clock tick, with time driven
 * by hand or left to run. A FrameUpdate carries a callback and is queued by request; the clock
 * that FrameClock::of finds for it runs the queue at tick. Most tests hold a ManualClock, under
 * which work runs only through tick, flush or advance. Delayed calls made with after are checked
 * against the manual time.
 */
#include "ui/FrameClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace mirelto;

namespace {

// The mode is static and outlives a test, so the destructor switches it off even when an ASSERT
// leaves early. Declared first in a test, it is destroyed last, after the objects that use the
// clock. It sets false instead of the earlier value, so two of these must not be nested.
struct ManualClock {
    ManualClock() { FrameClock::setManual(true); }
    ~ManualClock() { FrameClock::setManual(false); }
};

} // namespace

TEST(FrameClock, RunsEachUpdateOncePerTickHoweverOftenAsked)
{
    ManualClock manual;
    QObject window;
    int a = 0, b = 0;
    auto* first = new FrameUpdate([&] { ++a; }, &window);
    auto* second = new FrameUpdate([&] { ++b; }, &window);
    for (int i = 0; i < 100; ++i) {
        first->request();
        second->request();
    }
    EXPECT_TRUE(first->pending());
    // Gives a clock that ticks by itself the chance to do so before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(a, 0) << "a manual clock ticks only when told";
    FrameClock::of(first)->tick();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(first->pending());
    FrameClock::of(first)->tick();
    EXPECT_EQ(a, 1) << "nothing asked, nothing run";
}

TEST(FrameClock, WorkAskedForDuringATickWaitsForTheNext)
{
    ManualClock manual;
    QObject window;
    int runs = 0;
    FrameUpdate* update = nullptr;
    // The callback captures the pointer by reference, so it must be declared before the object is
    // made. Runs 1 and 2 ask again and run 3 does not, which leaves nothing pending.
    update = new FrameUpdate([&] { if (++runs < 3) update->request(); }, &window);
    update->request();
    FrameClock* clock = FrameClock::of(update);
    clock->tick();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(update->pending());
    clock->tick();
    clock->tick();
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(update->pending());
}

TEST(FrameClock, CancelFlushAndDestructionLeaveNothingBehind)
{
    ManualClock manual;
    QObject window;
    int runs = 0;
    auto* update = new FrameUpdate([&] { ++runs; }, &window);
    update->request();
    update->cancel();
    update->request();
    FrameClock* clock = FrameClock::of(update);
    // Asking, cancelling and asking again leaves one entry, not two.
    EXPECT_EQ(clock->pendingCount(), 1);
    update->flush();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->tick();
    EXPECT_EQ(runs, 1) << "a flushed update is not run again at the tick";

    update->request();
    // Deleted while still pending: the clock must have let go of it, or the tick below would call
    // into freed memory.
    delete update;
    clock->tick();
    EXPECT_EQ(runs, 1);
}

TEST(FrameClock, LooseObjectsShareTheApplicationClock)
{
    QObject a, b;
    EXPECT_EQ(FrameClock::of(&a), FrameClock::of(&b));
    QObject child(&a);
    EXPECT_EQ(FrameClock::of(&child), FrameClock::of(&a));
}

TEST(FrameClock, TicksOnItsOwnWhenNotManual)
{
    QObject window;
    int runs = 0;
    auto* update = new FrameUpdate([&] { ++runs; }, &window);
    update->request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 10000));
    // Asked again at once, it runs again, a frame later.
    update->request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 2; }, 10000));
}

TEST(FrameClock, AfterWaitsForTheManualTimeInOrderAndSkipsAGoneContext)
{
    ManualClock manual;
    QObject context;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    // Queued as 30, 10, 20 to show that the due time sets the order, not the order of the calls.
    FrameClock::after(30, &context, [&] { ran << "c"; });
    FrameClock::after(10, &context, [&] { ran << "a"; });
    FrameClock::after(10, gone.get(), [&] { ran << "gone"; });
    FrameClock::after(20, &context, [&] {
        ran << "b";
        // Asked for while the time moves on: due within this advance too.
        FrameClock::after(5, &context, [&] { ran << "b+5"; });
    });
    gone.reset();
    QCoreApplication::processEvents();
    FrameClock::advance(9);
    EXPECT_TRUE(ran.isEmpty()) << "a manual clock runs nothing on its own";
    // 9 + 21 = 30, just enough for "c". The nested call is due at 20 + 5 = 25 and so runs before
    // it.
    FrameClock::advance(21);
    EXPECT_EQ(ran, QStringList({"a", "b", "b+5", "c"}));
}
