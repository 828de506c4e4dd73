// Saving and opening a session of a full journal (100000 messages from four
// apps: logs, request start/end pairs with JSON bodies, socket frames, state
// snapshots and actions). Reports the file size, the time to build the file
// and write it to disk, and the time to open it, which replays every message
// through the intake on the calling thread.

#include "app/Composition.h"
#include "store/AppStore.h"
#include "store/SessionFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include <ctime>

using namespace mirelto;

namespace {

JSONValue body(int items)
{
    JSONArray a;
    for (int i = 0; i < items; ++i)
        a.push_back(JSONValue::object({{"id", i}, {"title", "A product"}, {"price", 12.5}}));
    return JSONValue(std::move(a));
}

// A store whose journal is full, filled through the same calls as live links.
std::unique_ptr<AppStore> fullStore()
{
    auto store = composeStore(quint16(0));
    const QString requestBody = QString::fromUtf8(body(5).toCompactJson());
    const QString responseBody = QString::fromUtf8(body(20).toCompactJson());
    std::vector<QUuid> conns;
    auto take = [&](const QUuid& conn, const JSONValue& m) {
        store->handle(conn, m, true);
        store->record(conn, m);
    };
    for (int app = 0; app < 4; ++app) {
        conns.push_back(QUuid::createUuid());
        take(conns.back(), JSONValue::object({{"t", "hello"}, {"app", QStringLiteral("App %1").arg(app)},
                                              {"platform", "ios"}, {"device", "iPhone"}}));
    }
    const double ts = 1700000000000;
    for (int i = 0; store->journal().size() < AppStore::journalCap; ++i) {
        const QUuid& conn = conns[size_t(i % 4)];
        const QString id = QString::number(i);
        switch (i % 8) {
        case 0:
        case 1:
            take(conn, JSONValue::object({{"t", "log"}, {"level", "info"}, {"msg", "line " + id}, {"ts", ts + i}}));
            break;
        case 2:
            take(conn, JSONValue::object({{"t", "net.start"}, {"id", id}, {"method", "POST"},
                                          {"url", "https://api.test/items/" + id},
                                          {"headers", JSONValue::object({{"Accept", "application/json"}})},
                                          {"body", requestBody}, {"ts", ts + i}}));
            take(conn, JSONValue::object({{"t", "net.end"}, {"id", id}, {"status", 200}, {"ms", 12.5},
                                          {"body", responseBody}}));
            break;
        case 3:
            take(conn, JSONValue::object({{"t", "ws.frame"}, {"id", "w"}, {"dir", "in"}, {"data", "frame " + id}}));
            break;
        case 4:
            take(conn, JSONValue::object({{"t", "state"}, {"name", "main"}, {"value", body(3)}}));
            break;
        case 5:
            take(conn, JSONValue::object({{"t", "redux.action"}, {"action", JSONValue::object({{"type", "ADD"}})},
                                          {"ms", 0.4}}));
            break;
        default:
            take(conn, JSONValue::object({{"t", "analytics"}, {"name", "view"}, {"ts", ts + i}}));
            break;
        }
    }
    return store;
}

void BM_SaveSession(benchmark::State& state)
{
    const std::unique_ptr<AppStore> store = fullStore();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mirelto"));
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!SessionFile::save(*store, path)) {
            state.SkipWithError(store->sessionError().toStdString().c_str());
            return;
        }
        bytes = QFileInfo(path).size();
    }
    state.counters["messages"] = double(store->journal().size());
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenSession(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mirelto"));
    {
        const std::unique_ptr<AppStore> source = fullStore();
        if (!SessionFile::save(*source, path)) {
            state.SkipWithError("the session could not be written");
            return;
        }
    }
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!SessionFile::open(store, path)) {
            state.SkipWithError(store.sessionError().toStdString().c_str());
            return;
        }
        longest = std::max(longest, double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["requests"] = double(store.requests().size());
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_OpenSession)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening as the window does: replayed in slices from the event loop. The
// longest slice is the longest the window goes without drawing.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void BM_OpenSessionInSlices(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mirelto"));
    {
        const std::unique_ptr<AppStore> source = fullStore();
        if (!SessionFile::save(*source, path)) {
            state.SkipWithError("the session could not be written");
            return;
        }
    }
    std::unique_ptr<AppStore> owned = composeStore(0);
    AppStore& store = *owned;
    double longest = 0;
    double longestCpu = 0;
    double first = 0;
    int slices = 0;
    QElapsedTimer sinceSlice;
    double cpuAtSlice = 0;
    QObject::connect(&store, &AppStore::replayProgress, [&](qsizetype done, qsizetype) {
        if (done > 0) {
            longest = std::max(longest, double(sinceSlice.nsecsElapsed()) / 1e6);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpuAtSlice);
            ++slices;
        }
        sinceSlice.start();
        cpuAtSlice = threadCpuMs();
    });
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&store, &AppStore::sessionChanged, &loop, [&] {
            if (!store.loadingSession())
                loop.quit();
        });
        // Reading and checking the file happens before the first slice.
        QElapsedTimer beginning;
        beginning.start();
        if (!SessionFile::begin(store, path)) {
            state.SkipWithError(store.sessionError().toStdString().c_str());
            return;
        }
        first = std::max(first, double(beginning.nsecsElapsed()) / 1e6);
        loop.exec();
        longest = std::max(longest, double(sinceSlice.nsecsElapsed()) / 1e6);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpuAtSlice);
    }
    state.counters["slices"] = double(slices) / double(state.iterations());
    state.counters["read_and_check_ms"] = first;
    // Wall time includes waits for a busy machine's scheduler; CPU time is
    // what the replay itself holds the thread for.
    state.counters["longest_slice_ms"] = longest;
    state.counters["longest_slice_cpu_ms"] = longestCpu;
}
BENCHMARK(BM_OpenSessionInSlices)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

// Registered into bench_store; its main() is in AppStore_bench.cpp.
