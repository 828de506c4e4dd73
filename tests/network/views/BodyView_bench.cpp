// The body viewer's text view taking its largest share, one line of 200,000
// characters, and painting it: set and repaint, with the line wrapped at the
// view's width and unwrapped. Prints the time of one of each.

#include "ui/Theme.h"

#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_TextViewTakesOneLongLine(benchmark::State& state)
{
    const bool wrap = state.range(0) == 1;
    QString line;
    for (int i = 0; line.size() < 200'000; ++i)
        line += QStringLiteral("{\"id\":%1,\"name\":\"item %1\"},").arg(i);
    line.truncate(200'000);
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.setFont(Theme::monoFont(12));
    view.setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    view.resize(700, 480);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    for (auto _ : state) {
        view.setPlainText(line);
        view.viewport()->repaint();
        state.PauseTiming();
        view.clear();
        view.viewport()->repaint();
        state.ResumeTiming();
    }
    state.SetLabel(wrap ? "wrapped at the width" : "unwrapped");
}
BENCHMARK(BM_TextViewTakesOneLongLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
