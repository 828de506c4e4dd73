// The models sheet over a 10 MB captured response (20,000 objects of 30 keys,
// some missing here and there): from pressing "Models" to the sheet drawn with
// its code, and switching the language on it. Prints the time of each.

#include "panels/views/BodyView.h"
#include "platform/Defaults.h"
#include "ui/views/SegmentedPills.h"
#include "utilities/views/ModelsButton.h"
#include "utilities/views/ModelsSheet.h"

#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// A key is left out where i + k is a multiple of 17, so object 0 lacks field_0 and field_17. Each
// field ends in a comma, and the id that closes every object keeps the JSON valid.
QString tenMegabytes()
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < 20000; ++i) {
        json += i ? QStringLiteral(",{") : QStringLiteral("{");
        for (int k = 0; k < 30; ++k) {
            if ((i + k) % 17 == 0)
                continue;
            json += QStringLiteral("\"field_%1\":\"value number %2 of the sample\",").arg(k).arg(i);
        }
        json += QStringLiteral("\"id\":%1}").arg(i);
    }
    return json + u']';
}

// Runs the event loop in slices of up to 5 ms until generation ends. repaint() then paints at
// once, where update() would only schedule it, so drawing falls within the measured time.
void drawn(ModelsSheet& sheet)
{
    while (sheet.generating())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    sheet.repaint();
}

void BM_ModelsOpensOnATenMegabyteBody(benchmark::State& state)
{
    Defaults::setStandard(std::make_shared<Defaults>());
    BodyView body(QStringLiteral("No body"));
    body.resize(800, 600);
    body.show();
    (void)QTest::qWaitForWindowExposed(&body);
    body.setText(tenMegabytes());
    // The body is prepared before the measured loop starts, so its cost stays out of the result.
    while (!body.ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto _ : state) {
        body.modelsButton()->click();
        ModelsSheet* sheet = body.modelsButton()->sheet();
        drawn(*sheet);
        // Closing is not timed. The wait ends when the button has no sheet left, so the next press
        // opens a new one.
        state.PauseTiming();
        sheet->reject();
        while (body.modelsButton()->sheet())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelsOpensOnATenMegabyteBody)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SwitchingTheLanguage(benchmark::State& state)
{
    Defaults defaults;
    ModelsSheet sheet(tenMegabytes(), defaults, nullptr);
    sheet.show();
    (void)QTest::qWaitForWindowExposed(&sheet);
    drawn(sheet);
    int i = 0;
    // Eight iterations go through the list twice. Neighbours differ, also from the last entry back
    // to the first, so each step after the first changes the language.
    const char* languages[] = {"swift", "java", "typescript", "kotlin"};
    for (auto _ : state) {
        sheet.languagePicker()->setSelection(QString::fromLatin1(languages[i++ % 4]));
        drawn(sheet);
    }
}
BENCHMARK(BM_SwitchingTheLanguage)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
