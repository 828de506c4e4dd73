// The tests page with 1,000 saved tests: opening it, scrolling the list
// through, and a run of the selected 1,000-step test with its editor shown,
// against Python playing the app on the loopback link. Reports the longest
// turn of the main loop of each.

#include "e2e/E2EBenchLink.h"
#include "e2e/TestCenter.h"
#include "e2e/views/StepList.h"
#include "e2e/views/TestEditorView.h"
#include "e2e/views/TestListView.h"
#include "e2e/views/TestsView.h"
#include "guide/GuideCenter.h"
#include "ui/views/StyledButton.h"
#include "store/AppStore.h"
#include "support/StorePeer.h"
#include "support/StoreTestSupport.h"
#include "support/TestSupport.h"
#include "support/TurnMeter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Polls the event loop for at least ms of wall time instead of sleeping, so that queued events,
// timers and paints get handled meanwhile. The last pass may run past the limit.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents();
}

void BM_ThousandTestsPage(benchmark::State& state)
{
    E2EBenchLink link;
    if (!link.startAnsweringTaps()) {
        state.SkipWithError(qPrintable(link.error));
        return;
    }
    AppStore& store = link.store;
    TestCenter& center = *store.tests();
    std::vector<E2ETest> tests;
    for (int i = 0; i < 1000; ++i) {
        E2ETest t = E2ETest::make(QStringLiteral("Checkout flow %1").arg(i));
        t.steps.push_back(TestStep::make(TestStep::Kind::tap));
        tests.push_back(std::move(t));
    }
    // Taken after the last push_back, since a reallocation would leave the reference dangling.
    // Test 500 sits in the middle of the list, and its single step is replaced by 1,000.
    E2ETest& long_ = tests[500];
    long_.steps.clear();
    for (int i = 0; i < 1000; ++i) {
        TestStep s = TestStep::make(TestStep::Kind::tap);
        s.testID = QStringLiteral("field.%1").arg(i);
        long_.steps.push_back(std::move(s));
    }
    // The id is copied out here because the vector is moved away next, after which long_ must not
    // be read.
    const QString longID = long_.id;
    center.setTests(std::move(tests));
    center.setSelected(longID);
    GuideCenter guide;

    QWidget window;
    window.resize(1100, 760);
    window.show();
    settle(50);
    double opening = 0;
    double openingWarm = 0;
    double scrolling = 0;
    double running = 0;
    int round = 0;
    // The window, store and tests are shared by the rounds; the page is built anew and destroyed
    // at the end of each.
    for (auto _ : state) {
        TurnMeter open;
        open.start();
        auto page = std::make_unique<TestsView>(store, center, guide, &window);
        page->resize(window.size());
        page->show();
        settle(300);
        open.stop();
        opening = std::max(opening, open.longestMs());
        // The first round is left out, so with four iterations the warm figure is the worst of
        // rounds two to four.
        if (round++ > 0)
            openingWarm = std::max(openingWarm, open.longestMs());

        // The list scrolled through a page at a time, one step per turn.
        QListView* list = page->list()->list();
        TurnMeter scroll;
        scroll.start();
        QScrollBar* bar = list->verticalScrollBar();
        // The scroll bar clamps a value beyond its range, so the last step lands on the maximum
        // and ends the loop. A list that fits its viewport skips it.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + list->viewport()->height());
            QCoreApplication::processEvents();
        }
        settle(50);
        scroll.stop();
        scrolling = std::max(scrolling, scroll.longestMs());

        TurnMeter run;
        QEventLoop loop;
        // Connected before the click so that no change is missed. A change with the run still
        // going leaves the loop waiting; the first one with nothing running ends it.
        const auto done = QObject::connect(&center, &TestCenter::runningChanged, &loop, [&] {
            if (!center.running())
                loop.quit();
        });
        run.start();
        page->editor()->runButton()->click();
        loop.exec();
        run.stop();
        QObject::disconnect(done);
        running = std::max(running, run.longestMs());
        if (!page->editor() || page->editor()->testID() != longID || center.runOf(longID)->failed() > 0)
            state.SkipWithError("the long test was not shown or its run failed");
    }
    // Each counter is the longest single turn seen over its rounds, not an average: one slow turn
    // is what a user feels as a stall.
    state.counters["open_turn_ms"] = opening;
    state.counters["open_turn_warm_ms"] = openingWarm;
    state.counters["scroll_turn_ms"] = scrolling;
    state.counters["run_turn_ms"] = running;
}
// The benchmark's own time includes at least 350 ms of settling per round, so the counters are the
// figures to compare.
BENCHMARK(BM_ThousandTestsPage)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace

// main() is the folder's other view benchmark's.
