// Coroutines on the main thread: values, exceptions, the order of resumption,
// and what happens to work abandoned with its scope.

#include "platform/HTTPEngine.h"
#include "platform/Task.h"

#include "support/HTTPTestServer.h"

#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>

using namespace mirelto;
using namespace mirelto::test;
using namespace std::chrono_literals;

namespace {

// The value is copied into the coroutine frame, but trace is a reference and has to outlive the
// task.
Task<int> later(int value, std::chrono::milliseconds delay, QStringList& trace)
{
    co_await sleepFor(delay);
    trace << QStringLiteral("slept %1").arg(value);
    co_return value;
}

// Suspends before throwing, so the exception arises in a resumed frame and not during the first
// call.
Task<int> failing()
{
    co_await sleepFor(1ms);
    throw std::runtime_error("refused");
}

Task<int> immediate(int value)
{
    co_return value;
}

// Sets a flag when the frame that holds it goes.
struct Sentinel {
    // Points outside the frame, because the flag is read after the frame is gone.
    bool* gone;
    ~Sentinel() { *gone = true; }
};

} // namespace

TEST(Task, ValuesAndExceptionsReachTheAwaiterAndSpawnedWorkStartsOnALaterTurn)
{
    TaskScope scope;
    QStringList trace;
    // Starts as a non-null exception holding an int, so three outcomes differ: if the callback
    // never runs, the rethrow below yields the wrong type; if it reports success, the pointer is
    // null; only the expected failure passes both checks.
    std::exception_ptr outcome = std::make_exception_ptr(0);
    // The lambda captures nothing and takes trace as a parameter. Parameters live in the coroutine
    // frame, whereas captures would live in the lambda object, a temporary gone before the task
    // first runs.
    scope.spawn(
        [](QStringList& trace) -> Task<void> {
            trace << QStringLiteral("started");
            const int a = co_await later(1, 30ms, trace);
            const int b = co_await later(2, 1ms, trace);
            trace << QStringLiteral("sum %1").arg(a + b);
            try {
                co_await failing();
                trace << QStringLiteral("not reached");
            } catch (const std::runtime_error& e) {
                trace << QString::fromLatin1(e.what());
            }
            // Awaiting work that never suspends resumes at once, also many times over.
            int total = 0;
            // Were each await to resume its caller by a nested call, 100000 of them could exhaust
            // the stack.
            for (int i = 0; i < 100000; ++i)
                total += co_await immediate(1);
            trace << QStringLiteral("total %1").arg(total);
            // Not caught here, so it ends the task and arrives at the callback below.
            co_await failing();
        }(trace),
        [&](std::exception_ptr failure) { outcome = failure; });
    EXPECT_TRUE(trace.isEmpty()) << "spawn returns before the task runs";
    EXPECT_EQ(scope.running(), 1u);

    ASSERT_TRUE(QTest::qWaitFor([&] { return scope.running() == 0; }, 10000));
    // The 30 ms sleep is logged before the 1 ms one because the second call is made only after the
    // first has returned; 1 + 2 gives the sum 3.
    EXPECT_EQ(trace, QStringList({"started", "slept 1", "slept 2", "sum 3", "refused", "total 100000"}));
    ASSERT_TRUE(outcome);
    EXPECT_THROW(std::rethrow_exception(outcome), std::runtime_error);
}

TEST(Task, OverlappingTasksResumeInTheOrderTheirWaitsEnd)
{
    TaskScope scope;
    QStringList trace;
    // Spawned first but sleeping 60 ms against 5 ms, so the trace must follow the end of the waits
    // and not the order of spawning.
    scope.spawn([](QStringList& trace) -> Task<void> { co_await later(1, 60ms, trace); }(trace));
    scope.spawn([](QStringList& trace) -> Task<void> { co_await later(2, 5ms, trace); }(trace));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope.running() == 0; }, 10000));
    EXPECT_EQ(trace, QStringList({"slept 2", "slept 1"}));
}

TEST(Task, AnAbandonedTaskIsDestroyedUnresumedAndItsRequestCancelled)
{
    HTTPTestServer server;
    ASSERT_TRUE(server.start());
    server.route("/held", [] {
        ServerReply reply;
        reply.silent = true;
        return reply;
    }());
    HTTPEngine engine;
    bool gone = false;
    bool resumed = false;
    bool doneCalled = false;
    {
        TaskScope scope;
        scope.spawn(
            [](HTTPEngine& engine, QString url, bool& gone, bool& resumed) -> Task<void> {
                // A local of the coroutine, so destroying the suspended frame runs its destructor
                // even though the body never gets past the await.
                Sentinel sentinel{&gone};
                HTTPEngineRequest request;
                request.url = url;
                co_await engine.request(request);
                resumed = true;
            }(engine, server.url("/held"), gone, resumed),
            [&](std::exception_ptr) { doneCalled = true; });
        // Once the server has the request, the task is known to be suspended in its await, which
        // is the state the scope must be able to abandon.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
        EXPECT_EQ(engine.pending(), 1u);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone) << "the frame went with the scope";
    // Polled, as the cancelled request may need some turns of the event loop to leave the engine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine.pending() == 0; }, 5000)) << "its request was cancelled";
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(doneCalled);

    // A task spawned and abandoned before its first turn never starts.
    bool started = false;
    {
        TaskScope scope;
        scope.spawn([](bool& started) -> Task<void> {
            started = true;
            co_return;
        }(started));
    }
    QTest::qWait(20);
    EXPECT_FALSE(started);
}

TEST(Task, ACallbackThatDeliversAtOnceResumesWithoutWaiting)
{
    TaskScope scope;
    int seen = 0;
    scope.spawn([](int& seen) -> Task<void> {
        // The value is delivered from inside the starting function, before it has returned to the
        // await, so the result must be kept and not lost for want of a waiting coroutine.
        seen = co_await Callback<int>([](QObject*, Callback<int>::Deliver deliver) { deliver(7); });
    }(seen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope.running() == 0; }, 5000));
    EXPECT_EQ(seen, 7);
}

TEST(Task, AnAlarmEndsItsSleepEarlyOnceForManyWakesAndOtherwiseTimesOut)
{
    // Declared before the scope, as is woken, because the sleeping frame holds references to both.
    Alarm alarm;
    alarm.wake(); // no one sleeps: nothing to do
    std::vector<bool> woken;
    auto sleeper = [](Alarm& alarm, std::vector<bool>& woken) -> Task<void> {
        // With 60 s against the 5 s limits of the test, this sleep can end in time only through a
        // wake; true stands for woken, false for timed out.
        auto first = alarm.sleep(60s);
        woken.push_back(co_await first);
        auto second = alarm.sleep(1ms);
        woken.push_back(co_await second);
        auto third = alarm.sleep(60s);
        woken.push_back(co_await third);
    };
    {
        TaskScope scope;
        scope.spawn(sleeper(alarm, woken));
        ASSERT_TRUE(QTest::qWaitFor([&] { return alarm.sleeping(); }, 5000));
        // No event loop turn lies between the three wakes. They must count as one: a wake carried
        // over would end the second sleep with true where its 1 ms timeout gives false.
        alarm.wake();
        alarm.wake();
        alarm.wake();
        ASSERT_TRUE(QTest::qWaitFor([&] { return woken.size() == 2; }, 5000));
        EXPECT_EQ(woken, (std::vector<bool>{true, false}));
        // The third sleep must have begun before the scope closes, so that a sleeping task is what
        // gets abandoned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alarm.sleeping(); }, 5000));
    }
    // Abandoned with its scope: a later wake reaches nothing.
    alarm.wake();
    QTest::qWait(20);
    EXPECT_EQ(woken.size(), 2u);
}
