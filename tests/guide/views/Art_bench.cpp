// Drawing the built-in illustrations: one frame of the busiest drawings at
// 200 points on 1× and 2× screens, and the processor share of a window with five
// animated illustrations over a few seconds of wall time.

#include "guide/ArtLibrary.h"
#include "guide/ArtStyle.h"
#include "guide/views/ArtView.h"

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

// At 200 points on a screen of the benchmark's argument's scale.
void frame(benchmark::State& state, const char* name)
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

void BM_FrameConnect(benchmark::State& state)
{
    frame(state, "connect");
}
BENCHMARK(BM_FrameConnect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FrameLogs(benchmark::State& state)
{
    frame(state, "logs");
}
BENCHMARK(BM_FrameLogs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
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
    double share = 0;
    for (auto _ : state) {
        const double cpu = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        share = (cpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_FiveAnimatedIllustrations)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mirelto::test::runViewBenchmarks(argc, argv);
}
