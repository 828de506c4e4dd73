// A run of 1,000 steps against Python playing the app on the loopback link:
// taps, typing and commands answered at once, and one step in ten a request
// wait for the request the typing before it made (net.start and net.end).
// Reports steps per second and the longest turn of the main loop.

#include "e2e/E2EBenchLink.h"
#include "e2e/TestCenter.h"
#include "store/AppStore.h"
#include "support/StorePeer.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QEventLoop>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using namespace mirelto::test;

namespace {

constexpr int runSteps = 1000;

E2ETest thousandSteps()
{
    using Kind = TestStep::Kind;
    // Ten kinds repeated a hundred times: 400 taps, 200 typings, 300 commands and 100 request
    // waits. The wait is at index 8, after the typing at index 6 whose answer carries the request.
    const Kind cycle[] = {Kind::tap, Kind::type, Kind::command, Kind::tap,           Kind::command,
                          Kind::tap, Kind::type, Kind::command, Kind::waitForRequest, Kind::tap};
    E2ETest test = E2ETest::make(QStringLiteral("Thousand"));
    for (int i = 0; i < runSteps; ++i) {
        // Every field is filled whatever the kind is, which keeps the loop simple. The testIDs and
        // texts differ from step to step, while the command names repeat after seven.
        TestStep s = TestStep::make(cycle[i % 10]);
        s.testID = QStringLiteral("field%1").arg(i);
        s.text = QStringLiteral("text %1").arg(i);
        s.name = QStringLiteral("command%1").arg(i % 7);
        s.method = QStringLiteral("POST");
        s.url = QStringLiteral("/api/save");
        s.expectStatus = 200;
        test.steps.push_back(std::move(s));
    }
    return test;
}

void BM_ThousandStepRun(benchmark::State& state)
{
    // The link, the answers and the test are set up once, outside the measured loop, so starting
    // the peer does not count.
    E2EBenchLink link;
    if (!link.start()) {
        state.SkipWithError(qPrintable(link.error));
        return;
    }
    StorePeer& peer = *link.peer;
    // The chain ends at the first answer that cannot be set up, and the peer's error then tells
    // why.
    const bool ready = peer.answer(QStringLiteral("a"), QStringLiteral("test.tap"), msg(R"({"t":"test.result","ok":true})"), {"id"})
        && peer.answer(QStringLiteral("a"), QStringLiteral("test.type"),
                       JSONValue::array({msg(R"({"t":"net.start","method":"POST","url":"https://x.test/api/save"})"),
                                         msg(R"({"t":"net.end","status":200})"),
                                         msg(R"({"t":"test.result","ok":true})")}),
                       {"id"})
        && peer.answer(QStringLiteral("a"), QStringLiteral("run"), msg(R"({"t":"result","ok":true})"), {"name"});
    if (!ready) {
        state.SkipWithError(qPrintable(peer.error()));
        return;
    }
    AppStore& store = link.store;
    TestCenter& center = *store.tests();
    const E2ETest test = thousandSteps();
    center.setTests({test});

    double longest = 0;
    double seconds = 0;
    int failed = 0;
    for (auto _ : state) {
        TurnMeter turns;
        QEventLoop loop;
        // Connected before the run starts, as this signal is what ends the loop below. It is
        // checked because the signal also has to be told apart from the start of a run.
        const auto done = QObject::connect(&center, &TestCenter::runningChanged, &loop, [&] {
            if (!center.running())
                loop.quit();
        });
        const auto start = std::chrono::steady_clock::now();
        turns.start();
        center.run({test.id});
        // The run needs the event loop to go on: the answers arrive here, and the meter takes the
        // length of the turns.
        loop.exec();
        turns.stop();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QObject::disconnect(done);
        longest = std::max(longest, turns.longestMs());
        failed += center.runOf(test.id)->failed();
    }
    // A failed step makes the figures useless, since an unanswered tap or typing waits out its
    // timeout and lowers the rate.
    if (failed > 0)
        state.SkipWithError(qPrintable(QStringLiteral("%1 steps failed").arg(failed)));
    // All rounds together: three rounds of 1000 steps in 6 seconds would give 500 steps per
    // second. The longest turn is the worst of all rounds, not a mean.
    state.counters["steps_per_s"] = double(runSteps) * double(state.iterations()) / seconds;
    state.counters["longest_turn_ms"] = longest;
}
// Real time is used because the main thread spends part of a run waiting for the peer, which CPU
// time would leave out.
BENCHMARK(BM_ThousandStepRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
