// A run of a 1,000-tap test started from the Tests page, the page shown in
// the main window with the test's editor open, against Python playing the
// app on the loopback link and answering every tap at once. Reports steps per
// second and the longest and the 99th-percentile busy turn of the main loop
// in processor time.

#include "app/PageRouter.h"
#include "app/views/MainWindow.h"
#include "e2e/E2EBenchLink.h"
#include "e2e/TestCenter.h"
#include "e2e/views/TestEditorView.h"
#include "e2e/views/TestsView.h"
#include "store/AppStore.h"
#include "support/StorePeer.h"
#include "support/StoreTestSupport.h"
#include "support/TurnMeter.h"
#include "ui/views/StyledButton.h"

#include <QTest>

#include <benchmark/benchmark.h>


using namespace mirelto;
using namespace mirelto::test;

namespace {

constexpr int taps = 1000;

void BM_ThousandTapRunOnTheTestsPage(benchmark::State& state)
{
    E2EBenchLink link;
    if (!link.startAnsweringTaps()) {
        state.SkipWithError(qPrintable(link.error));
        return;
    }
    AppStore& store = link.store;
    TestCenter& center = *store.tests();
    E2ETest test = E2ETest::make(QStringLiteral("Thousand taps"));
    for (int i = 0; i < taps; ++i) {
        TestStep s = TestStep::make(TestStep::Kind::tap);
        s.testID = QStringLiteral("button.%1").arg(i);
        test.steps.push_back(std::move(s));
    }
    const QString id = test.id;
    center.setTests({test});
    center.setSelected(id);
    MainWindow window(store);
    window.resize(1280, 940);
    window.show();
    window.router().setPage(Page::tool(Tool::tests));
    TestsView* shown = nullptr;
    (void)QTest::qWaitFor([&] { return (shown = window.findChild<TestsView*>()) && shown->isVisible(); }, 10000);
    if (!shown) {
        state.SkipWithError("the Tests page did not show");
        return;
    }
    TestsView& page = *shown;
    QTest::qWait(300);

    double seconds = 0;
    double longestCpu = 0;
    double p99 = 0;
    for (auto _ : state) {
        if (!page.editor() || !page.editor()->runButton()->isEnabled()) {
            state.SkipWithError("the test's editor or its Run button is not there");
            break;
        }
        const RunTurns run = measureRun(
            &center, &TestCenter::runningChanged, [&] { return !center.running(); },
            [&] { page.editor()->runButton()->click(); });
        seconds += run.seconds;
        longestCpu = std::max(longestCpu, run.longestCpuMs);
        p99 = std::max(p99, run.p99CpuMs);
        if (center.runOf(id)->passed() != taps)
            state.SkipWithError("a step of the run did not pass");
        QTest::qWait(50);
    }
    state.counters["steps_per_s"] = taps * double(state.iterations()) / seconds;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["p99_turn_cpu_ms"] = p99;
}
BENCHMARK(BM_ThousandTapRunOnTheTestsPage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
