// The request card of "Everything" for a request with a 10 MB JSON response
// and 60 headers: the model (masking included) and the drawing, as the share
// sheet does them off the UI thread for every change of its options.

#include "share/ShareCard.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

using namespace mirelto;

namespace {

// Builds the input that every benchmark here shares: 30 filler headers on each side, one
// Authorization and one Content-Type header, and a generated JSON body. The bearer value, the
// token in the URL and the session fields in the body give the masking credential-like text to
// work on.
NetEntry bigRequest()
{
    NetEntry e;
    e.id = QStringLiteral("D:1");
    e.method = QStringLiteral("GET");
    e.url = QStringLiteral("https://api.shop.test/v1/items?page=1&token=eyJhbGciOiJIUzI1NiJ9.payload-part.signature-x");
    e.status = 200;
    e.done = true;
    e.durationMs = 312;
    e.started = QDateTime(QDate(2026, 12, 19), QTime(14, 5, 9), Qt::UTC);
    for (int i = 0; i < 30; ++i) {
        e.requestHeaders.emplace(QStringLiteral("X-Request-%1").arg(i), QStringLiteral("value-%1").arg(i));
        e.responseHeaders.emplace(QStringLiteral("X-Response-%1").arg(i), QStringLiteral("value-%1").arg(i));
    }
    e.requestHeaders.emplace(QStringLiteral("Authorization"), QStringLiteral("Bearer abc.def.ghi"));
    QString body = QStringLiteral(R"({"page":1,"items":[)");
    // The size is tested before each append, so the body ends with the first record that reaches
    // 10,000,000. size() counts UTF-16 units, which equal UTF-8 bytes here because the text is all
    // ASCII.
    for (int i = 0; body.size() < 10'000'000; ++i) {
        if (i)
            body += u',';
        // The first arg() replaces every %1 at once and the second fills %2, so record 4 gets
        // SKU-4 and price 4 * 0.25 + 9.99 = 10.99.
        body += QStringLiteral(R"({"id":%1,"sku":"SKU-%1","title":"Chair %1","price":%2,"session":"s-%1",)"
                               R"("tags":["home","oak"],"dims":{"w":45.5,"h":90},"active":true})")
                    .arg(i)
                    .arg(i * 0.25 + 9.99);
    }
    body += QStringLiteral("]}");
    e.responseBody = body;
    e.size = body.size();
    e.responseHeaders.emplace(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    return e;
}

ShareLook defaultLook()
{
    ShareLook look;
    look.accent = QColor(0x29, 0xB8, 0xCC);
    look.iconAccent = QColor(95, 240, 255);
    look.lang = QStringLiteral("en");
    return look;
}

void BM_EverythingCardOfTenMegabytes(benchmark::State& state)
{
    // Being static and built before the loop, the large entry stays out of the measured time.
    static const NetEntry entry = bigRequest();
    const ShareLook look = defaultLook();
    ShareOptions options;
    options.full = true;
    QSize size;
    for (auto _ : state) {
        const ShareModel model = ShareModel::make(entry, options, QStringLiteral("Shop · Pixel"));
        const QImage image = ShareCard::render(model, look);
        size = image.size();
        // constBits() reads the pixels without detaching the image, so no copy is added to the
        // measurement.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["px_high"] = size.height();
}
BENCHMARK(BM_EverythingCardOfTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same on a thread of the global pool, where the share sheet runs it
// (the painter then fills large areas on that one thread).
void BM_EverythingCardOfTenMegabytesOnThePool(benchmark::State& state)
{
    static const NetEntry entry = bigRequest();
    const ShareLook look = defaultLook();
    ShareOptions options;
    options.full = true;
    for (auto _ : state) {
        // The clock starts before the task is queued, so the wait for a pool thread counts too.
        const auto start = std::chrono::steady_clock::now();
        std::promise<int> done;
        QThreadPool::globalInstance()->start([&] {
            const ShareModel model = ShareModel::make(entry, options, QStringLiteral("Shop · Pixel"));
            done.set_value(ShareCard::render(model, look).height());
        });
        // get() blocks until the task has set the height, which keeps the locals that the lambda
        // captured by reference alive meanwhile.
        benchmark::DoNotOptimize(done.get_future().get());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
// Manual time makes the benchmark report the seconds given to SetIterationTime, since the work
// runs on another thread than the loop.
BENCHMARK(BM_EverythingCardOfTenMegabytesOnThePool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The two halves apart: the model with its masking, and the drawing alone.
void BM_EverythingCardModelOnly(benchmark::State& state)
{
    static const NetEntry entry = bigRequest();
    ShareOptions options;
    options.full = true;
    // The temporary model dies inside the loop body, so its destruction is measured as well.
    for (auto _ : state)
        benchmark::DoNotOptimize(ShareModel::make(entry, options, QStringLiteral("Shop · Pixel")).url);
}
BENCHMARK(BM_EverythingCardModelOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EverythingCardDrawingOnly(benchmark::State& state)
{
    static const NetEntry entry = bigRequest();
    const ShareLook look = defaultLook();
    ShareOptions options;
    options.full = true;
    // Made once ahead of the loop, so the iterations time the drawing alone.
    const ShareModel model = ShareModel::make(entry, options, QStringLiteral("Shop · Pixel"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ShareCard::render(model, look).constBits());
}
BENCHMARK(BM_EverythingCardDrawingOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
