// One check of a request wait against full capture lists (1,500 requests,
// 5,000 log lines, 500 errors, none matching), made as a wait with no time.

#include "e2e/TestCenter.h"
#include "store/AppStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace mirelto;

namespace {

void BM_RequestWaitCheckAgainstFullLists(benchmark::State& state)
{
    AppStore store(0);
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "Shop"}, {"platform", "ios"}, {"device", "A"}}), false);
    for (int i = 0; i < 1500; ++i)
        store.handle(conn, JSONValue::object({{"t", "net.start"}, {"id", QString::number(i)}, {"method", "GET"},
                                              {"url", QStringLiteral("https://api.example.test/v1/items/%1").arg(i)}}),
                     false);
    for (int i = 0; i < 5000; ++i)
        store.handle(conn, JSONValue::object({{"t", "log"}, {"level", "info"}, {"msg", QStringLiteral("line %1").arg(i)}}),
                     false);
    for (int i = 0; i < 500; ++i)
        store.handle(conn, JSONValue::object({{"t", "error"}, {"msg", QStringLiteral("error %1").arg(i)}}), false);
    QCoreApplication::processEvents();
    const QUuid device = store.devices().at(0).id;
    TestCenter& center = *store.tests();
    TestStep step = TestStep::make(TestStep::Kind::waitForRequest);
    step.url = QStringLiteral("/v2/orders");
    step.timeoutMs = 0;
    TaskScope scope;
    for (auto _ : state) {
        bool done = false;
        scope.spawn([](TestCenter& c, TestStep s, QUuid d, bool& done) -> Task<void> {
            benchmark::DoNotOptimize(co_await c.waitForRequest(std::move(s), d));
            done = true;
        }(center, step, device, done));
        while (!done)
            QCoreApplication::processEvents();
    }
    if (store.requests().size() != 1500)
        state.SkipWithError("the requests were not captured");
}
BENCHMARK(BM_RequestWaitCheckAgainstFullLists)->Unit(benchmark::kMicrosecond);

} // namespace
