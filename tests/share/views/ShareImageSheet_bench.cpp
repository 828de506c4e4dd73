// The longest turn of the UI thread while the share sheet's options are
// toggled and its card is drawn again each time, for a request with a 10 MB
// JSON response.

#include "share/views/ShareImageSheet.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TurnMeter.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_ShareSheetTurnsWhileTogglingOptions(benchmark::State& state)
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.url = QStringLiteral("https://api.shop.test/v1/items?page=1");
    e.status = 200;
    e.done = true;
    QString body = QStringLiteral(R"({"items":[)");
    for (int i = 0; body.size() < 10'000'000; ++i)
        body += QStringLiteral(R"({"id":%1,"title":"Chair %1","price":12.5,"active":true},)").arg(i);
    body += QStringLiteral(R"({"id":-1}]})");
    e.responseBody = body;
    e.responseHeaders.emplace(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    std::unique_ptr<AppStore> owned = composeStore(AppStore::defaultPort);
    AppStore& store = *owned;
    for (auto _ : state) {
        ShareImageSheet sheet(store, e);
        sheet.show();
        if (!test::loopUntil([&] { return !sheet.image().isNull(); }, 120000)) {
            state.SkipWithError("no card was drawn");
            return;
        }
        test::TurnMeter meter;
        meter.start();
        QCheckBox* toggles[] = {sheet.everythingToggle(), sheet.maskToggle(), sheet.headersToggle()};
        // The main loop runs as in the program (QTest's waits sleep between
        // rounds of events, which the meter would count as turns).
        auto pause = [](int ms) {
            QElapsedTimer clock;
            clock.start();
            (void)test::loopUntil([&] { return clock.hasExpired(ms); }, ms + 1000);
        };
        for (int i = 0; i < 12; ++i) {
            toggles[i % 3]->click();
            pause(150);
        }
        // Until no new card came for two seconds: the last options' is shown.
        QElapsedTimer still;
        still.start();
        qint64 shown = sheet.image().cacheKey();
        (void)test::loopUntil(
            [&] {
                if (sheet.image().cacheKey() != shown) {
                    shown = sheet.image().cacheKey();
                    still.restart();
                }
                return still.hasExpired(2000);
            },
            60000);
        meter.stop();
        state.SetIterationTime(meter.longestMs() / 1000);
        state.counters["longest_turn_ms"] = meter.longestMs();
        state.counters["longest_turn_cpu_ms"] = meter.longestCpuMs();
    }
}
BENCHMARK(BM_ShareSheetTurnsWhileTogglingOptions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
