// The step list of a 1,000-step test: opening it and opening one row, each
// as one turn of the main loop; and the testID menu of a layout 10,000
// nodes wide.

#include "e2e/TestCenter.h"
#include "e2e/views/StepEditor.h"
#include "e2e/views/StepList.h"
#include "e2e/views/StepRow.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/StoreTestSupport.h"
#include "support/ViewBenchMain.h"
#include "support/TurnMeter.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QTimer>

using namespace mirelto;
using namespace mirelto::test;

namespace {

// Range 0: the list is a window of its own, made and shown each round;
// range 1: it is made inside a window already shown, as the test editor is
// made afresh in the application's window for each test opened.
void BM_OpenAThousandStepTestAndARow(benchmark::State& state)
{
    const bool hosted = state.range(0) == 1;
    QWidget host;
    if (hosted) {
        host.resize(700, 800);
        host.show();
        QCoreApplication::processEvents();
    }
    TestCenter center;
    E2ETest test = E2ETest::make(QStringLiteral("Long"));
    for (int i = 0; i < 1000; ++i) {
        TestStep s = TestStep::make(i % 3 == 0 ? TestStep::Kind::tap : TestStep::Kind::waitForRequest);
        s.testID = QStringLiteral("field.%1").arg(i);
        s.url = QStringLiteral("/api/orders/%1").arg(i);
        test.steps.push_back(std::move(s));
    }
    const TestBinding binding{[&] { return &test; }, [&](const E2ETest& t) { test = t; }};
    // The longest turn of the main loop from opening the list until the
    // rows in view are built, then from opening one row until it is drawn;
    // the first round also loads fonts and draws every symbol once.
    double opening = 0;
    double expanding = 0;
    double openingWarm = 0;
    double expandingWarm = 0;
    int round = 0;
    for (auto _ : state) {
        TurnMeter turns;
        turns.start();
        QElapsedTimer clock;
        clock.start();
        auto list = std::make_unique<StepList>(nullptr, center, binding, hosted ? &host : nullptr);
        list->resize(700, 800);
        list->show();
        // Until the rows in view are all built.
        int last = -1;
        while (clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (list->built() == last && list->built() > 0)
                break;
            last = list->built();
        }
        QCoreApplication::processEvents();
        turns.stop();
        const double opened = std::max(turns.longestMs(), 0.0);
        TurnMeter expand;
        expand.start();
        QTimer::singleShot(0, list.get(), [&] { list->setOpen(701); });
        clock.restart();
        while (clock.elapsed() < 100)
            QCoreApplication::processEvents();
        expand.stop();
        const double expanded = expand.longestMs();
        opening = std::max(opening, opened);
        expanding = std::max(expanding, expanded);
        if (round++ > 0) {
            openingWarm = std::max(openingWarm, opened);
            expandingWarm = std::max(expandingWarm, expanded);
        }
        if (list->built() > 60 || !list->row(701) || !list->row(701)->editor())
            state.SkipWithError("rows out of view were built, or the open row has no form");
    }
    state.counters["open_turn_ms"] = opening;
    state.counters["expand_turn_ms"] = expanding;
    state.counters["open_turn_warm_ms"] = openingWarm;
    state.counters["expand_turn_warm_ms"] = expandingWarm;
    state.SetLabel(hosted ? "inside a shown window" : "a window of its own");
}
BENCHMARK(BM_OpenAThousandStepTestAndARow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TestIDMenuOfAWideLayout(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, msg(R"({"t":"hello","app":"Shop","platform":"ios","device":"A"})"), false);
    JSONArray children;
    for (int i = 0; i < 10000; ++i)
        children.push_back(JSONValue::object(
            {{"name", "Text"}, {"props", JSONValue::object({{"testID", QStringLiteral("item.%1").arg(9999 - i)}})}}));
    store.handle(conn,
                 JSONValue::object({{"t", "layout"},
                                    {"root", JSONValue::object({{"name", "View"}, {"children", JSONValue(children)}})}}),
                 false);
    QCoreApplication::processEvents();
    E2ETest test = E2ETest::make(QStringLiteral("Tap"));
    test.steps = {TestStep::make(TestStep::Kind::tap)};
    const TestBinding binding{[&] { return &test; }, [&](const E2ETest& t) { test = t; }};
    StepEditor editor(&store, StepBinding{binding, 0});
    qsizetype items = 0;
    for (auto _ : state) {
        const std::unique_ptr<QMenu> menu = editor.testIDMenu();
        auto* list = menu->findChild<QListView*>("testIDList");
        items = list ? list->model()->rowCount() : 0;
    }
    if (items != 10000)
        state.SkipWithError("the layout's testIDs are not all in the menu");
}
BENCHMARK(BM_TestIDMenuOfAWideLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runViewBenchmarks(argc, argv);
}
