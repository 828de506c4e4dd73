// Drawing the built-in illustrations: a whole drawing and one frame of the
// busiest drawings at 200 points on 1× and 2× screens, and the processor
// share of a window with five animated illustrations over a few seconds of
// wall time (run with QT_SCALE_FACTOR=2 for a 2× screen).

#include "guide/ArtFrame.h"
#include "guide/ArtLibrary.h"
#include "guide/ArtStyle.h"
#include "guide/views/ArtView.h"
#include "platform/PaintInPool.h"

#include "support/ViewBenchMain.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <ctime>

using namespace mirelto;

namespace {

// A whole drawing from nothing at 200 points on a screen of the benchmark's
// argument's scale: what a still drawing, or the first frame after a
// palette change, costs.
void canvas(benchmark::State& state, const char* name)
{
    const auto& elements = ArtLibrary::elements(QString::fromLatin1(name));
    const int ratio = int(state.range(0));
    QImage img(200 * ratio, 150 * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    double t = 0;
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        ArtStyle::canvas(p, elements, QSizeF(200, 150), t += 0.033);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_CanvasConnect(benchmark::State& state)
{
    canvas(state, "connect");
}
BENCHMARK(BM_CanvasConnect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One frame of a moving drawing as its view makes it, all of it redrawn:
// the still runs from their pictures, every moving element at a new time.
// Process time, since the drawing happens on a pool thread.
void frame(benchmark::State& state, const char* name)
{
    ArtFrame art(ArtLibrary::elements(QString::fromLatin1(name)), 200);
    const qreal ratio = qreal(state.range(0));
    const auto colours = ArtStyle::Colours::current();
    QImage img;
    art.compose(img, ratio, {}, colours);
    double t = 0;
    for (auto _ : state) {
        art.reset(t += 0.034);
        paintInPool([&] { art.compose(img, ratio, {}, colours); });
        benchmark::DoNotOptimize(img.constBits());
    }
}

void BM_FrameConnect(benchmark::State& state)
{
    frame(state, "connect");
}
BENCHMARK(BM_FrameConnect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FrameLogs(benchmark::State& state)
{
    frame(state, "logs");
}
BENCHMARK(BM_FrameLogs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Five moving drawings on screen for three seconds of wall time.
void BM_FiveAnimatedIllustrations(benchmark::State& state)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    const char* names[] = {"connect", "logs", "charts", "websocket", "push"};
    for (int i = 0; i < 5; ++i)
        grid->addWidget(new ArtView(QString::fromLatin1(names[i]), 200, &window), i / 3, i % 3);
    window.show();
    double share = 0, mainShare = 0;
    for (auto _ : state) {
        const double cpu = cpuSeconds(), mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        share = (cpuSeconds() - cpu) / seconds;
        mainShare = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu) / seconds;
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
    // Of that, the main thread's: the clock, the widgets' repaint and copying the frames.
    state.counters["main_thread_percent"] = mainShare * 100;
}
BENCHMARK(BM_FiveAnimatedIllustrations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runViewBenchmarks(argc, argv);
}
