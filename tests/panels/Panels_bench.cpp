// The panels' work per event-loop turn: a full re-filter of the logs, one
// batch of new lines taken in with a filter set, and opening and updating a
// JSON tree of a 10 MB value.

#include "panels/ActionChangesModel.h"
#include "panels/AnalyticsModel.h"
#include "panels/CacheModel.h"
#include "panels/DatabaseModel.h"
#include "panels/JSONTreeModel.h"
#include "panels/LogsModel.h"
#include "panels/NavigationModel.h"
#include "panels/PluginModel.h"
#include "panels/StorageModel.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

using namespace mirelto;

namespace {

const QUuid kDevices[] = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};

bool inView(const QUuid& device)
{
    return device != kDevices[2];
}

LogEntry randomLine(std::mt19937& rng, int n)
{
    static const QString levels[] = {"log", "info", "warn", "error", "debug"};
    static const QString words[] = {"request", "render", "Timeout", "cart", "user", "fetch", "navigation", "ok"};
    QString message = QStringLiteral("%1 #%2").arg(words[rng() % 8]).arg(n);
    for (int w = int(rng() % 12); w > 0; --w)
        message += u' ' + words[rng() % 8];
    return LogEntry::make(kDevices[rng() % 3], QDateTime::currentDateTime(), levels[rng() % 5], message,
                          rng() % 4 ? QString() : QStringLiteral("native"));
}

void setFilters(LogsModel& m)
{
    m.setLevel(QStringLiteral("warn"));
    m.setSource(QStringLiteral("js"));
    m.setQuery(QStringLiteral("timeout"));
}

// One full pass over 100,000 lines with query, level and source set.
void BM_LogsRefilter100k(benchmark::State& state)
{
    CappedList<LogEntry> logs(100000);
    std::mt19937 rng(1);
    std::vector<LogEntry> lines;
    for (int i = 0; i < 100000; ++i)
        lines.push_back(randomLine(rng, i));
    logs.appendAll(std::move(lines));
    LogsModel m(logs, inView);
    setFilters(m);
    for (auto _ : state)
        m.refilter();
    state.counters["shown"] = m.rowCount();
}
BENCHMARK(BM_LogsRefilter100k)->Unit(benchmark::kMillisecond);

// 10,000 lines a second arrive as 100 batches of 100 into the full list:
// the time of one batch (append, filter, drop).
void BM_LogsBatchOf100AtCap(benchmark::State& state)
{
    CappedList<LogEntry> logs(5000);
    std::mt19937 rng(2);
    int n = 0;
    std::vector<LogEntry> first;
    for (; n < 5000; ++n)
        first.push_back(randomLine(rng, n));
    logs.appendAll(std::move(first));
    LogsModel m(logs, inView);
    setFilters(m);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LogEntry> batch;
        for (int i = 0; i < 100; ++i)
            batch.push_back(randomLine(rng, n++));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        logs.appendAll(std::move(batch));
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_LogsBatchOf100AtCap)->Unit(benchmark::kMicrosecond);

// A store-like value of about 10 MB: a few keys, one of them a list of 40,000 records.
JSONValue tenMegabytes()
{
    QByteArray text = "{\"session\":{\"user\":\"ada\",\"token\":\"abc\"},\"flags\":[1,2,3],\"items\":[";
    for (int i = 0; i < 40000; ++i) {
        if (i)
            text += ',';
        text += "{\"id\":" + QByteArray::number(i) + ",\"title\":\"Item number " + QByteArray::number(i)
            + " with a longer title\",\"price\":" + QByteArray::number(i * 1.25) + ",\"tags\":[\"a\",\"b\",\"c\"],"
            + "\"meta\":{\"created\":\"2024-01-01T00:00:00Z\",\"updated\":\"2024-06-01T00:00:00Z\",\"owner\":\"user"
            + QByteArray::number(i % 97) + "\",\"note\":\"" + QByteArray(60, 'n') + "\"}}";
    }
    text += "],\"total\":40000}";
    return *JSONValue::parseUtf8(text).value;
}

// Shows the first screen of a parsed 10 MB value: the root open and the
// texts of its first 40 lines. Its list of 40,000 records as the root is the
// harder case (500 lines and the more line under the root).
void BM_JSONTreeOpen10MB(benchmark::State& state)
{
    const JSONValue whole = tenMegabytes();
    const JSONValue value = state.range(0) ? whole.value(u"items") : whole;
    JSONTreeModel m;
    for (auto _ : state) {
        m.reset(QStringLiteral("state"), value);
        const QModelIndex root = m.rootIndex();
        for (int r = 0; r < std::min(40, m.rowCount(root)); ++r)
            benchmark::DoNotOptimize(m.index(r, 0, root).data());
    }
}
BENCHMARK(BM_JSONTreeOpen10MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new snapshot of that value, changed in one record, applied to a tree with
// three levels open (the root, "items" and its first record).
void BM_JSONTreeSetValue10MB(benchmark::State& state)
{
    const JSONValue value = tenMegabytes();
    JSONTreeModel m(QStringLiteral("state"), value);
    const QModelIndex root = m.rootIndex();
    QModelIndex items;
    for (int r = 0; r < m.rowCount(root); ++r) {
        if (m.lineLabel(m.index(r, 0, root)) == u"items")
            items = m.index(r, 0, root);
    }
    m.setOpen(items, true);
    m.setOpen(m.index(0, 0, items), true);
    std::vector<JSONValue> snapshots;
    for (int i = 0; i < 16; ++i)
        snapshots.push_back(value.updating({QStringLiteral("items"), QString::number(i), QStringLiteral("price")}, JSONValue(i)));
    size_t next = 0;
    for (auto _ : state)
        m.setValue(snapshots[next++ % snapshots.size()]);
    state.counters["lines"] = double(m.lineCount());
}
BENCHMARK(BM_JSONTreeSetValue10MB)->Unit(benchmark::kMillisecond);

// About 2 KB of parameters.
JSONValue params(int i)
{
    JSONObject o;
    o.insert(QStringLiteral("id"), i);
    o.insert(QStringLiteral("url"), QStringLiteral("https://shop.test/products/%1").arg(i));
    for (int k = 0; k < 24; ++k)
        o.insert(QStringLiteral("field%1").arg(k), QStringLiteral("value %1 of event %2 with some text").arg(k).arg(i));
    return JSONValue(std::move(o));
}

// One keystroke of the analytics filter over 3,000 events with 2 KB of
// parameters each (the query alternates, so every pass does the work).
void BM_AnalyticsKeystroke3000(benchmark::State& state)
{
    CappedList<AnalyticsEvent> events(3000);
    std::vector<AnalyticsEvent> all;
    for (int i = 0; i < 3000; ++i)
        all.push_back(AnalyticsEvent::make(kDevices[i % 2], QDateTime::currentDateTime(),
                                           i % 3 ? QStringLiteral("Amplitude") : QStringLiteral("Segment"),
                                           QStringLiteral("event"), QStringLiteral("Event %1").arg(i), params(i)));
    events.appendAll(std::move(all));
    AnalyticsModel m(events, inView);
    const QString queries[] = {QStringLiteral("value 7 of event 29"), QStringLiteral("value 7 of event 2")};
    int n = 0;
    for (auto _ : state)
        m.setQuery(queries[n++ % 2]);
    state.counters["shown"] = m.rowCount();
}
BENCHMARK(BM_AnalyticsKeystroke3000)->Unit(benchmark::kMillisecond);

struct PluginStore {
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    std::vector<QUuid> conns;
    qint64 ts = 1700000000000;

    PluginStore()
    {
        for (int d = 0; d < 3; ++d) {
            conns.push_back(QUuid::createUuid());
            store.handle(conns.back(),
                         JSONValue::object({{"t", "hello"}, {"app", "App"}, {"platform", "ios"},
                                            {"device", QStringLiteral("D%1").arg(d)}}),
                         false);
        }
        for (int i = 0; i < 9000; ++i)
            add(i);
    }
    void add(int i)
    {
        store.handle(conns[size_t(i % 3)],
                     JSONValue::object({{"t", "plugin.event"},
                                        {"id", "jobs"},
                                        {"ts", double(ts++)},
                                        {"row", JSONValue::object({{"job", QStringLiteral("job %1").arg(i)},
                                                                   {"state", i % 4 ? "done" : "failed"},
                                                                   {"path", QStringLiteral("/queue/%1/a/b").arg(i % 50)},
                                                                   {"tries", i % 5}})}}),
                     false);
    }
};

// A new plugin row while 3 devices hold 3,000 rows each: the store's intake
// and the table's merge of it.
void BM_PluginRowAt9000(benchmark::State& state)
{
    PluginStore s;
    PluginModel m(s.store, QStringLiteral("jobs"));
    m.setQuery(QStringLiteral("failed"));
    int i = 9000;
    for (auto _ : state)
        s.add(i++);
    state.counters["rows"] = m.gatheredCount();
}
BENCHMARK(BM_PluginRowAt9000)->Unit(benchmark::kMicrosecond);

// One keystroke of the plugin filter over those 9,000 rows.
void BM_PluginKeystroke9000(benchmark::State& state)
{
    PluginStore s;
    PluginModel m(s.store, QStringLiteral("jobs"));
    const QString queries[] = {QStringLiteral("/queue/7/"), QStringLiteral("/queue/7")};
    int n = 0;
    for (auto _ : state)
        m.setQuery(queries[n++ % 2]);
    state.counters["shown"] = m.rowCount();
}
BENCHMARK(BM_PluginKeystroke9000)->Unit(benchmark::kMillisecond);

// A patch of a 10 MB store taken in and applied to the state page's tree with
// three levels open: the work of one event-loop turn while the app patches.
void BM_StatePatchOf10MBStore(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "A"}, {"platform", "ios"}}), false);
    store.handle(conn, JSONValue::object({{"t", "state"}, {"name", "redux"}, {"value", tenMegabytes()}}), false);
    const QUuid device = store.connToDevice().value(conn);
    const auto value = [&] { return *store.states().at(device).find(QStringLiteral("redux")); };
    JSONTreeModel m(QStringLiteral("redux"), value());
    const QModelIndex root = m.rootIndex();
    for (int r = 0; r < m.rowCount(root); ++r) {
        if (m.lineLabel(m.index(r, 0, root)) == u"items") {
            m.setOpen(m.index(r, 0, root), true);
            m.setOpen(m.index(0, 0, m.index(r, 0, root)), true);
        }
    }
    int i = 0;
    for (auto _ : state) {
        store.handle(conn,
                     JSONValue::object({{"t", "state.patch"},
                                        {"name", "redux"},
                                        {"ops", JSONValue::array({JSONValue::object(
                                                    {{"p", JSONValue::array({"items", QString::number(i % 40), "price"})},
                                                     {"v", i}})})}}),
                     false);
        m.setValue(value());
        ++i;
    }
    state.counters["lines"] = double(m.lineCount());
}
BENCHMARK(BM_StatePatchOf10MBStore)->Unit(benchmark::kMillisecond);

// The first screen of an action's changes whose first old value is a 10 MB
// tree, among 10,000 changes: the texts of the rows a screen shows.
void BM_ActionFirstScreenWith10MBOld(benchmark::State& state)
{
    std::vector<StateChange> changes;
    changes.push_back({0, QString(), tenMegabytes(), JSONValue::object({{"reset", true}})});
    for (int i = 1; i < 10000; ++i)
        changes.push_back({i, QStringLiteral("items.%1.price").arg(i), JSONValue(i), JSONValue(i + 1)});
    ActionChangesModel m;
    for (auto _ : state) {
        m.setChanges(changes);
        for (int r = 0; r < 20; ++r) {
            benchmark::DoNotOptimize(m.index(r).data(ActionChangesModel::OldRole));
            benchmark::DoNotOptimize(m.index(r).data(ActionChangesModel::NewRole));
        }
    }
}
BENCHMARK(BM_ActionFirstScreenWith10MBOld)->Unit(benchmark::kMillisecond);

// One filter keystroke over a storage of 100,000 keys: the rows narrowed on
// key or value, alternating between two queries so each pass does work.
void BM_StorageKeystroke100k(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "A"}, {"platform", "ios"}}), false);
    JSONObject items;
    for (int i = 0; i < 100000; ++i)
        items.insert(QStringLiteral("user:%1:settings").arg(i),
                     QStringLiteral("{\"theme\":\"Dark\",\"id\":%1,\"seen\":true}").arg(i));
    store.handle(conn, JSONValue::object({{"t", "storage"}, {"name", "async"}, {"items", JSONValue(items)}}), false);
    StorageModel m(store);
    int i = 0;
    for (auto _ : state) {
        m.setQuery(i++ % 2 ? QStringLiteral("DARK\",\"id\":12") : QStringLiteral("user:4"));
        benchmark::DoNotOptimize(m.rowCount());
    }
    state.counters["keys"] = double(items.size());
}
BENCHMARK(BM_StorageKeystroke100k)->Unit(benchmark::kMillisecond);

// A new navigation snapshot of 10,000 routes: taken in by the store, made
// into the page's rows, and the rows of a first screen written.
void BM_NavSnapshot10k(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "A"}, {"platform", "ios"}}), false);
    const QUuid device = store.connToDevice().value(conn);
    // 100 stacks of 10 screens, each with 9 nested screens.
    JSONArray routes;
    int n = 0;
    for (int s = 0; s < 100; ++s) {
        JSONArray screens;
        for (int c = 0; c < 10; ++c) {
            JSONArray nested;
            for (int d = 0; d < 9; ++d)
                nested.push_back(JSONValue::object({{"key", QStringLiteral("r%1").arg(n++)}, {"name", "Detail"},
                                                    {"params", JSONValue::object({{"id", d}, {"tab", "info"}})}}));
            screens.push_back(JSONValue::object({{"key", QStringLiteral("r%1").arg(n++)}, {"name", "Screen"},
                                                 {"navigator", "tab"}, {"children", JSONValue(std::move(nested))}}));
        }
        routes.push_back(JSONValue::object({{"key", QStringLiteral("r%1").arg(n++)}, {"name", "Stack"},
                                            {"children", JSONValue(std::move(screens))}}));
    }
    const JSONValue message = JSONValue::object({{"t", "nav"}, {"routes", JSONValue(std::move(routes))}});
    NavRoutesModel m;
    for (auto _ : state) {
        store.handle(conn, message, false);
        m.setSnapshot(&store.navs().at(device));
        for (int r = 0; r < 40; ++r) {
            benchmark::DoNotOptimize(m.index(r).data(NavRoutesModel::SummaryRole));
            benchmark::DoNotOptimize(m.index(r).data(NavRoutesModel::PillRole));
        }
    }
    state.counters["routes"] = double(m.rowCount());
}
BENCHMARK(BM_NavSnapshot10k)->Unit(benchmark::kMillisecond);

// A query answer of 100,000 rows × 20 columns made ready for the table and
// the cells of a first screen (40 rows × 8 columns) written.
void BM_ResultGrid100kBy20(benchmark::State& state)
{
    DbResult r;
    r.id = "q1";
    for (int c = 0; c < 20; ++c)
        r.columns << QStringLiteral("column_%1").arg(c);
    r.rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        JSONArray row;
        row.reserve(20);
        for (int c = 0; c < 20; ++c)
            row.push_back(c % 3 == 0 ? JSONValue(i * 1.5 + c) : c % 3 == 1 ? JSONValue(QStringLiteral("text %1").arg(i)) : JSONValue());
        r.rows.push_back(std::move(row));
    }
    ResultGridModel m;
    for (auto _ : state) {
        m.setResult(&r);
        for (int row = 0; row < 40; ++row)
            for (int c = 0; c < 8; ++c) {
                benchmark::DoNotOptimize(m.index(row, c).data());
                benchmark::DoNotOptimize(m.index(row, c).data(Qt::ForegroundRole));
            }
        m.setResult(nullptr);
    }
}
BENCHMARK(BM_ResultGrid100kBy20)->Unit(benchmark::kMillisecond);

// The cache table over 100,000 files: one filter keystroke, filtered and
// sorted by name in file-name order.
void BM_CacheFilterSort100k(benchmark::State& state)
{
    std::unique_ptr<AppStore> owned = composeStore(test::freePort());
    AppStore& store = *owned;
    const QUuid conn = QUuid::createUuid();
    store.handle(conn, JSONValue::object({{"t", "hello"}, {"app", "A"}, {"platform", "ios"}}), false);
    static const char* kinds[] = {"image", "data", "video", "code", "other"};
    JSONArray files;
    for (int i = 0; i < 100000; ++i)
        files.push_back(JSONValue::object({{"root", "img"},
                                           {"path", QStringLiteral("cache/%1/file%2.bin").arg(i % 97).arg(i)},
                                           {"size", double((i * 7919) % 100000)},
                                           {"kind", kinds[i % 5]},
                                           {"owner", i % 2 ? "expo-image" : "fresco"}}));
    store.handle(conn, JSONValue::object({{"t", "cache"}, {"total", 100000}, {"files", JSONValue(std::move(files))},
                                          {"roots", JSONValue::array({JSONValue::object({{"id", "img"}, {"name", "Images"}})})}}),
                 false);
    CacheModel m(store);
    // The first sort by name of a listing also ranks its files.
    QElapsedTimer first;
    first.start();
    m.sort(CacheModel::fileColumn, Qt::AscendingOrder);
    state.counters["first_sort_ms"] = double(first.nsecsElapsed()) / 1e6;
    int i = 0;
    for (auto _ : state) {
        m.setQuery(i++ % 2 ? QStringLiteral("file1") : QStringLiteral("cache/1"));
        benchmark::DoNotOptimize(m.rowCount());
    }
    state.counters["shown"] = double(m.rowCount());
}
BENCHMARK(BM_CacheFilterSort100k)->Unit(benchmark::kMillisecond);

// A redraw of the preview box after its first decode: the scaled picture
// kept from that decode drawn again.
void BM_PreviewRedraw(benchmark::State& state)
{
    QImage source(640, 480, QImage::Format_RGB32);
    source.fill(Qt::darkCyan);
    const QImage scaled = source.scaled(QSize(324, 243), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPixmap kept = QPixmap::fromImage(scaled);
    QImage target(340, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 64));
        p.drawRoundedRect(QRectF(0, 0, 340, 300), 8, 8);
        p.drawPixmap(QPoint(8, 8), kept);
    }
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMillisecond);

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
