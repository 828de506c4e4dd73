// Works out the sidebar rows with every captured list at its cap (logs,
// requests and errors of a few devices), the work done once per event-loop
// turn while messages stream in; prints the time of one refresh.

#include "app/SidebarModel.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

JSONValue json(const QByteArray& text)
{
    return *JSONValue::parseUtf8(text).value;
}

void BM_SidebarRefreshAtCap(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    std::vector<QUuid> conns;
    for (int d = 0; d < 4; ++d) {
        conns.push_back(QUuid::createUuid());
        store.hello(conns.back(), json("{\"app\":\"App" + QByteArray::number(d) + "\",\"platform\":\"ios\",\"device\":\"D\"}"),
                    false);
    }
    for (int i = 0; i < int(AppStore::logsCap); ++i)
        store.handle(conns[size_t(i % 4)], json(i % 3 ? R"({"t":"log","level":"error","msg":"x"})" : R"({"t":"log","msg":"x"})"),
                     false);
    for (int i = 0; i < int(AppStore::requestsCap); ++i)
        store.handle(conns[size_t(i % 4)],
                     json(R"({"t":"net.start","id":")" + QByteArray::number(i) + R"(","method":"GET","url":"https://a.test/"})"),
                     false);
    for (int i = 0; i < int(AppStore::errorsCap); ++i)
        store.handle(conns[size_t(i % 4)], json(R"({"t":"error","msg":"boom"})"), false);
    store.setSelectedDevice(store.devices()[1].id);

    SidebarModel model(store);
    for (auto _ : state)
        model.refresh();
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_SidebarRefreshAtCap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
