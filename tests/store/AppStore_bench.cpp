// Drives the real link server and store with N WebSocket clients over
// loopback sending a mix of logs, request start/end pairs, state patches and
// socket frames, and reports messages per second from the first send to the
// last message taken in by the store, main-thread CPU time per message, and
// peak memory once every list is at its cap.

#include "e2e/TestCenter.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <vector>

using namespace mirelto;

namespace {

// This clock counts only the calling thread, which keeps the work of the client thread out of the
// figure. Two seconds and 500000000 nanoseconds give 2.5.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The value is a high-water mark for the whole process and does not fall when memory is freed.
// Linux reports it in kilobytes, so 204800 becomes 200.
double peakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

JSONValue listBody(int items)
{
    JSONArray a;
    for (int i = 0; i < items; ++i)
        a.push_back(JSONValue::object({{"id", i}, {"title", "A product"}, {"price", 12.5}}));
    return JSONValue(std::move(a));
}

// The messages of one client, built before the clock starts.
std::vector<QString> mixFor(int client, int count)
{
    const QString requestBody = QString::fromUtf8(listBody(20).toCompactJson());
    const QString responseBody = QString::fromUtf8(listBody(50).toCompactJson());
    std::vector<QString> out;
    out.reserve(size_t(count));
    // Each round adds up to five messages, and the inner check cuts the last round short. A count
    // of 7 gives one full round, then the log and net.start of the next, leaving that request
    // without its end.
    for (int j = 0; int(out.size()) < count; ++j) {
        // Start and end of a round share this id, and the client number keeps clients apart:
        // client 3 in round 7 uses "3-7".
        const QString id = QString::number(client) + u'-' + QString::number(j);
        const JSONValue batch[] = {
            JSONValue::object({{"t", "log"},
                               {"level", "info"},
                               {"msg", "render list " + id + " took 12 ms with 40 rows"},
                               {"ts", 1700000000000.0 + j}}),
            JSONValue::object({{"t", "net.start"},
                               {"id", id},
                               {"method", "post"},
                               {"url", "https://api.example.test/v1/items?page=" + QString::number(j)},
                               {"headers", JSONValue::object({{"Content-Type", "application/json"},
                                                              {"Authorization", "Bearer abc"}})},
                               {"body", requestBody}}),
            JSONValue::object({{"t", "net.end"},
                               {"id", id},
                               {"status", 200},
                               {"headers", JSONValue::object({{"Content-Type", "application/json"}})},
                               {"body", responseBody},
                               {"ms", 84}}),
            JSONValue::object(
                {{"t", "state.patch"},
                 {"name", "redux"},
                 {"ops", JSONValue::array({JSONValue::object({{"op", "replace"},
                                                              {"path", JSONValue::array({"cart", "count"})},
                                                              {"value", j}})})}}),
            JSONValue::object({{"t", "ws.frame"},
                               {"id", "s" + QString::number(client)},
                               {"dir", "in"},
                               {"data", "{\"type\":\"tick\",\"n\":" + QString::number(j) + "}"}}),
        };
        for (const JSONValue& m : batch) {
            if (int(out.size()) < count)
                out.push_back(QString::fromUtf8(m.toCompactJson()));
        }
    }
    return out;
}

// The apps: WebSocket clients living on a thread of their own.
struct Load {
    QThread thread;
    // Gives queued lambdas a target on the client thread and owns the sockets as their parent.
    QObject* home = nullptr;
    // Filled and used only on the client thread, so it needs no lock. Its order matches the client
    // numbers.
    std::vector<QWebSocket*> sockets;
    // Written on the client thread and polled from the main thread, hence atomic.
    std::atomic<int> registered{0};
    std::atomic<bool> sent{false};

    explicit Load(int clients, quint16 port)
    {
        thread.start();
        home = new QObject;
        home->moveToThread(&thread);
        // The call is queued because home now lives on the other thread. The sockets have to be
        // created there: a QObject and its parent must share a thread, and socket events are
        // delivered where the socket lives. The constructor returns before the connections are
        // made, so callers wait on registered.
        QMetaObject::invokeMethod(home, [this, clients, port] {
            for (int i = 0; i < clients; ++i) {
                auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, home);
                sockets.push_back(ws);
                QObject::connect(ws, &QWebSocket::connected, ws, [ws, i] {
                    ws->sendTextMessage(QString::fromUtf8(
                        JSONValue::object({{"t", "hello"}, {"app", "Bench"}, {"device", "client " + QString::number(i)}})
                            .toCompactJson()));
                });
                QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [this](const QString& text) {
                    // The reply is matched as text, without parsing, so the client thread does
                    // little work of its own.
                    if (text.contains(u"\"rules\""))
                        ++registered;
                });
                ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
            }
        });
    }
    // Returns as soon as the work is queued. The mixes are captured by reference and must outlive
    // the sending, and there must be one mix per socket. The caller declares them before the Load,
    // whose destructor waits for the thread.
    void blast(const std::vector<std::vector<QString>>& mixes)
    {
        QMetaObject::invokeMethod(home, [this, &mixes] {
            // Round robin over the clients, as apps would interleave.
            size_t longest = 0;
            for (const auto& m : mixes)
                longest = std::max(longest, m.size());
            // Index j walks the messages and c the clients, so every client sends its message j
            // before any sends j + 1. A client whose mix has run out is skipped.
            for (size_t j = 0; j < longest; ++j) {
                for (size_t c = 0; c < sockets.size(); ++c) {
                    if (j < mixes[c].size())
                        sockets[c]->sendTextMessage(mixes[c][j]);
                }
            }
            for (QWebSocket* ws : sockets)
                ws->flush();
            sent = true;
        });
    }
    ~Load()
    {
        // The sockets must be destroyed on their own thread, and they go with home as its
        // children. The blocking call needs the thread's event loop still running, so it comes
        // before quit. The wait then ensures the QThread is not destroyed while running. Running
        // this destructor on the client thread itself would deadlock.
        QMetaObject::invokeMethod(home, [this] { delete home; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

void BM_LinkIntake(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const int perClient = int(state.range(1));
    std::vector<std::vector<QString>> mixes;
    for (int c = 0; c < clients; ++c)
        mixes.push_back(mixFor(c, perClient));
    // Widened before multiplying so that the product is computed in 64 bits.
    const qint64 total = qint64(clients) * perClient;

    double seconds = 0;
    double cpu = 0;
    qint64 messages = 0;
    for (auto _ : state) {
        std::unique_ptr<AppStore> owned = composeStore(test::freePort());
        AppStore& store = *owned;
        store.start();
        // qWaitFor keeps this thread's event loop turning while it polls. A plain sleep would stop
        // the events that the condition depends on.
        if (!QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) {
            state.SkipWithError("link server did not start");
            return;
        }
        qint64 taken = 0;
        // The store is the context object, so the lambda runs on the thread where the store lives.
        QObject::connect(store.tests(), &TestCenter::received, &store, [&taken] { ++taken; });
        Load load(clients, store.port());
        // Connecting and registering end here, before either clock is read, so their cost stays
        // out of both figures.
        if (!QTest::qWaitFor([&] { return load.registered.load() == clients; }, 20000)) {
            state.SkipWithError("clients did not register");
            return;
        }
        QElapsedTimer clock;
        const double cpu0 = threadCpuSeconds();
        clock.start();
        load.blast(mixes);
        if (!QTest::qWaitFor([&] { return taken >= total; }, 300000)) {
            state.SkipWithError("not every message reached the store");
            return;
        }
        // Time, CPU and messages are summed over the iterations and divided once at the end. Three
        // runs of 40000 messages in 2 seconds overall give 60000 per second, and 1.2 seconds of
        // CPU for them gives 10 microseconds per message.
        seconds += double(clock.nsecsElapsed()) / 1e9;
        cpu += threadCpuSeconds() - cpu0;
        messages += taken;
    }
    state.counters["msgs_per_s"] = double(messages) / seconds;
    state.counters["main_us_per_msg"] = cpu * 1e6 / double(messages);
}
// Each argument pair multiplies to 40000 messages, so the runs differ in the number of clients and
// not in load. Real time is used because much of the work happens on another thread or in waiting,
// which the main thread's CPU time would not show.
BENCHMARK(BM_LinkIntake)->Args({1, 40000})->Args({4, 10000})->Args({16, 2500})->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();

// Memory with every capped list at its cap, through the intake itself, with
// messages of realistic size.
void BM_ListsAtCap(benchmark::State& state)
{
    // Since the peak cannot fall, the growth reported covers only memory above the highest point
    // the process had already reached, including any benchmark run earlier.
    const double rssBefore = peakRssMB();
    for (auto _ : state) {
        std::unique_ptr<AppStore> owned = composeStore();
        AppStore& store = *owned;
        const QUuid conn = QUuid::createUuid();
        // Every message goes through handle on one connection, without server or socket, so the
        // lists belong to one registered device.
        auto take = [&](JSONValue m) { store.handle(conn, m, true); };
        take(JSONValue::object({{"t", "hello"}, {"app", "Bench"}}));
        const QString line = QString(120, u'x');
        const QString requestBody = QString::fromUtf8(listBody(20).toCompactJson());
        const QString responseBody = QString::fromUtf8(listBody(50).toCompactJson());
        const JSONValue headers = JSONValue::object({{"Content-Type", "application/json"}, {"Accept", "*/*"}});
        // Ten more than the cap makes the list overflow, so old entries have to be dropped as well
        // as new ones stored.
        for (int i = 0; i < AppStore::logsCap + 10; ++i)
            take(JSONValue::object({{"t", "log"}, {"msg", line}}));
        for (int i = 0; i < AppStore::errorsCap + 10; ++i)
            take(JSONValue::object({{"t", "error"}, {"msg", line}, {"stack", QString(2000, u's')}}));
        for (int i = 0; i < AppStore::analyticsCap + 10; ++i)
            take(JSONValue::object({{"t", "analytics"}, {"name", "view"}, {"params", listBody(5)}}));
        // Each request gets an id of its own and both halves of the exchange, so a full list
        // carries request and response bodies alike.
        for (int i = 0; i < AppStore::requestsCap + 10; ++i) {
            const QString id = QString::number(i);
            take(JSONValue::object({{"t", "net.start"},
                                    {"id", id},
                                    {"method", "POST"},
                                    {"url", "https://api.example.test/v1/items?page=" + id},
                                    {"headers", headers},
                                    {"body", requestBody}}));
            take(JSONValue::object(
                {{"t", "net.end"}, {"id", id}, {"status", 200}, {"headers", headers}, {"body", responseBody}}));
        }
        // Opened first so that the frames below refer to a socket the store has been told about.
        take(JSONValue::object({{"t", "ws.open"}, {"id", "s"}, {"url", "wss://feed.example.test/"}}));
        for (int i = 0; i < AppStore::wsFramesCap + 10; ++i)
            take(JSONValue::object({{"t", "ws.frame"}, {"id", "s"}, {"dir", "in"}, {"data", line}}));
        for (int i = 0; i < AppStore::actionsCap + 10; ++i) {
            take(JSONValue::object(
                {{"t", "redux.action"},
                 {"action", JSONValue::object({{"type", "cart/add"}, {"payload", listBody(2)}})},
                 {"diff", JSONValue::array({JSONValue::object({{"p", JSONValue::array({"cart", "items"})},
                                                               {"o", listBody(1)},
                                                               {"v", listBody(2)}})})}}));
        }
        for (int i = 0; i < AppStore::navEventsCap + 10; ++i)
            take(JSONValue::object({{"t", "nav.event"}, {"from", "Home"}, {"to", "Item"}}));
        // A list that stayed short would make the memory figure too low, so the run is reported as
        // an error instead.
        if (store.requests().size() != AppStore::requestsCap || store.wsFrames().size() != AppStore::wsFramesCap
            || store.actions().size() != AppStore::actionsCap || store.navEvents().size() != AppStore::navEventsCap) {
            state.SkipWithError("a list did not reach its cap");
            return;
        }
        benchmark::DoNotOptimize(store.logs().size());
    }
    // The store is already destroyed here, but the peak still includes it.
    state.counters["peak_rss_MB"] = peakRssMB();
    state.counters["rss_growth_MB"] = peakRssMB() - rssBefore;
}
// One pass is enough, as filling the lists again would not lower a peak.
BENCHMARK(BM_ListsAtCap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The environment is prepared before the application object is built, and that object must
    // exist before the benchmarks run because Qt's event handling relies on it.
    test::prepareEnvironment();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
