// The longest turn of the UI thread while the share sheet's options are
// toggled and its card is drawn again each time, for a request with a 10 MB
// JSON response.

#include "network/views/ShareImageSheet.h"
#include "store/AppStore.h"
#include "support/TurnMeter.h"

#include <QCheckBox>
#include <QTest>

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
    // Each record ends in a comma, so the one with id -1 added after the loop closes the array as
    // valid JSON.
    for (int i = 0; body.size() < 10'000'000; ++i)
        body += QStringLiteral(R"({"id":%1,"title":"Chair %1","price":12.5,"active":true},)").arg(i);
    body += QStringLiteral(R"({"id":-1}]})");
    e.responseBody = body;
    e.responseHeaders.emplace(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    AppStore store(AppStore::defaultPort);
    for (auto _ : state) {
        ShareImageSheet sheet(store, e);
        sheet.show();
        // The first card is waited for before the meter starts, so drawing it is left out of the
        // measure.
        if (!QTest::qWaitFor([&] { return !sheet.image().isNull(); }, 120000)) {
            state.SkipWithError("no card was drawn");
            return;
        }
        test::TurnMeter meter;
        meter.start();
        QCheckBox* toggles[] = {sheet.everythingToggle(), sheet.maskToggle(), sheet.headersToggle()};
        // Twelve clicks over three toggles are four each, which leaves every option as it began.
        for (int i = 0; i < 12; ++i) {
            toggles[i % 3]->click();
            QTest::qWait(150);
        }
        // cacheKey differs between separately drawn images, so a redraw is noticed without
        // comparing pixels.
        const QImage last = sheet.image();
        (void)QTest::qWaitFor([&] { return sheet.image().cacheKey() != last.cacheKey(); }, 60000);
        QTest::qWait(200);
        meter.stop();
        // SetIterationTime takes seconds, hence the division. With manual time the reported figure
        // is the longest single turn, not the length of the loop.
        state.SetIterationTime(meter.longestMs() / 1000);
        state.counters["longest_turn_ms"] = meter.longestMs();
    }
}
BENCHMARK(BM_ShareSheetTurnsWhileTogglingOptions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
