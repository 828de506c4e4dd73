// The longest main-loop turn while a 10 MB JSON document is pasted into the
// diff's "Before" box (an "After" of the same size already there) and into
// the hash input, from the paste until the result is shown, and the longest
// paste itself. On a loaded machine the turns also hold the time the main
// thread waits for a core while the workers run.

#include "api/views/ApiBenchSupport.h"
#include "support/TurnMeter.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/SegmentedPills.h"
#include "utilities/views/JSONToolView.h"
#include "utilities/views/KeyValueRows.h"
#include "utilities/views/UUIDToolView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>

using namespace mirelto;

namespace {

// Empties `box` as an edit would, waits until the tool shows `cleared` and
// has drawn it, then pastes the clipboard into it and turns the loop until
// `done`. `pasteMs` keeps the longest paste itself, the key press handled.
double longestTurnOfPaste(benchmark::State& state, CodeBox* box, const std::function<bool()>& cleared,
                          const std::function<bool()>& done, double& pasteMs)
{
    box->setText(QString());
    Q_EMIT box->textEdited(QString());
    if (!QTest::qWaitFor(cleared, 120000))
        state.SkipWithError("the tool never emptied");
    box->textView()->setFocus();
    QTest::qWait(50);
    test::TurnMeter meter;
    meter.start();
    QApplication::processEvents();
    QElapsedTimer paste;
    paste.start();
    QTest::keyClick(box->textView(), Qt::Key_V, Qt::ControlModifier);
    pasteMs = std::max(pasteMs, double(paste.nsecsElapsed()) / 1e6);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 120000) {
            state.SkipWithError("no result");
            break;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    meter.stop();
    return meter.longestMs();
}

void BM_LongestTurnPastingTenMegabytesIntoTheDiff(benchmark::State& state)
{
    const QString document = QString::fromUtf8(test::tenMegabytesOfJSON());
    QString changed = document;
    changed.replace(QStringLiteral("\"ok\":true},{\"id\":1000,"), QStringLiteral("\"ok\":false},{\"id\":1000,"));
    JSONToolView tool;
    tool.resize(900, 620);
    tool.show();
    (void)QTest::qWaitForWindowExposed(&tool);
    tool.modePicker()->setSelection(1);
    tool.after()->setText(changed);
    QGuiApplication::clipboard()->setText(document);
    double longest = 0;
    double paste = 0;
    for (auto _ : state)
        longest = std::max(longest, longestTurnOfPaste(
                                        state, tool.before(), [&] { return tool.diffModel()->rowCount() == 0; },
                                        [&] { return tool.diffModel()->rowCount() > 0; }, paste));
    state.counters["longest_turn_ms"] = longest;
    state.counters["paste_ms"] = paste;
}
BENCHMARK(BM_LongestTurnPastingTenMegabytesIntoTheDiff)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongestTurnPastingTenMegabytesIntoTheHash(benchmark::State& state)
{
    HashToolView tool;
    tool.resize(900, 620);
    tool.show();
    (void)QTest::qWaitForWindowExposed(&tool);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(test::tenMegabytesOfJSON()));
    const QString empty = tool.digests()->rowsModel()->rows().at(0).second;
    double longest = 0;
    double paste = 0;
    const auto digest = [&] { return tool.digests()->rowsModel()->rows().at(0).second; };
    for (auto _ : state)
        longest = std::max(longest, longestTurnOfPaste(
                                        state, tool.input(), [&] { return digest() == empty; },
                                        [&] { return digest() != empty; }, paste));
    state.counters["longest_turn_ms"] = longest;
    state.counters["paste_ms"] = paste;
}
BENCHMARK(BM_LongestTurnPastingTenMegabytesIntoTheHash)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
