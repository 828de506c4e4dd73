// Measures what views call on every row of every redraw: the clock formatter
// lookup, one highlighted code line, one rich-text paragraph, the theme roles
// and a tinted symbol.

#include "support/TestMain.h"
#include "ui/CodeHighlight.h"
#include "ui/Pretty.h"
#include "ui/RichText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace mirelto;

// The time is read once outside the loop, so the clock call is not measured. The formatter lookup
// stays inside, as it is part of the cost per row.
static void ClockFormatterPerRow(benchmark::State& state)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state)
        benchmark::DoNotOptimize(Pretty::formatter(true).formatMs(now));
}
BENCHMARK(ClockFormatterPerRow);

static void HighlightOneLine(benchmark::State& state)
{
    const QString line = QStringLiteral("Mirelto.configure({ host: '192.168.1.20', port: 9797 }).connect()");
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlight::attributed(line, 12));
}
BENCHMARK(HighlightOneLine);

// The paragraph holds a key chip, a code span and bold text, so each run style is paid for. The
// colour role is read inside the loop and counts too.
static void RichTextParagraph(benchmark::State& state)
{
    const QString text = QString::fromUtf8("Press `⌘K` to search, run `npx mirelto` and keep **the app open** while it connects.");
    for (auto _ : state)
        benchmark::DoNotOptimize(RichText::attributed(text, 13, Theme::secondaryText()));
}
BENCHMARK(RichTextParagraph);

// One iteration reads three roles, so the reported time is for all three together.
static void ThemeRoles(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Theme::text());
        benchmark::DoNotOptimize(Theme::accent());
        benchmark::DoNotOptimize(Theme::onAccent());
    }
}
BENCHMARK(ThemeRoles);

static void TintedSymbol32(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Symbols::image(QStringLiteral("doc.on.doc"), 32, Theme::accent()));
}
BENCHMARK(TintedSymbol32);

// The environment is prepared before QGuiApplication is built, since Qt reads its platform
// settings at that point. The application must then live until the benchmarks are done, because
// fonts and pixmaps depend on it.
int main(int argc, char** argv)
{
    test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
