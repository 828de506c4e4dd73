// Showing a schema tree of 5,000 tables, a Redis tree of 2,000 keys and 300
// history entries: from the nodes handed over to the first viewport painted,
// on the UI thread. The scripted driver hands the nodes over.

#include "api/BackendFiles.h"
#include "db/DBSession.h"
#include "db/DBTreeModel.h"
#include "db/DBWorkspace.h"
#include "db/views/DBHistoryList.h"
#include "db/views/DBTreePane.h"
#include "platform/KeychainStore.h"
#include "json/JSONValue.h"
#include "../DBFakeDriver.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Returns one root group with every table as its direct child, the shape of a Postgres tree. The
// group's detail is the table count as text, so 5000 tables give "5000".
std::vector<DBTreeNode> schema(int tables)
{
    DBTreeNode group;
    group.id = QStringLiteral("tables");
    group.name = QStringLiteral("Tables");
    group.icon = QStringLiteral("tablecells");
    group.detail = QString::number(tables);
    // The children are reached through a pointer-like wrapper, so it must hold a vector, even an
    // empty one, before the first push_back. The table nodes leave theirs unset.
    group.children = std::vector<DBTreeNode> {};
    for (int i = 0; i < tables; ++i) {
        DBTreeNode t;
        t.id = t.name = QStringLiteral("table_%1").arg(i);
        t.icon = QStringLiteral("tablecells");
        t.query = QStringLiteral("SELECT * FROM \"%1\" LIMIT 100;").arg(t.name);
        group.children->push_back(std::move(t));
    }
    return {group};
}

// Flat by contrast with schema(): each key is a root node of its own, so 2,000 keys make 2,000
// top-level nodes.
std::vector<DBTreeNode> keys(int count)
{
    std::vector<DBTreeNode> out;
    for (int i = 0; i < count; ++i) {
        DBTreeNode k;
        k.id = k.name = QStringLiteral("user:%1").arg(i);
        k.icon = QStringLiteral("textformat");
        k.detail = QStringLiteral("string · TTL 5m");
        k.query = QStringLiteral("GET ") + k.name;
        out.push_back(std::move(k));
    }
    return out;
}

// Connects once and loads the tree before the timed loop. Each iteration then builds a fresh pane
// on that same loaded session, so connecting and loading stay out of the figures.
void showTree(benchmark::State& state, DBKind kind, std::vector<DBTreeNode> nodes)
{
    KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
    auto script = std::make_shared<test::Script>();
    script->nodes = std::move(nodes);
    DBWorkspace ws([script](const DBConnection&, const QString&) { return std::make_unique<test::FakeDriver>(script); });
    DBConnection c;
    c.kind = kind;
    ws.connectTo(c);
    DBSession* s = ws.session();
    // Spins the event loop until the session is neither connecting nor loading its tree. Both
    // flags are checked because the nodes arrive only with the tree, after the connection.
    QTest::qWaitFor([&] { return !s->connecting() && !s->loadingTree(); }, 20000);
    // The pane is local to the loop body, so its destruction is timed along with construction,
    // show and paint.
    for (auto _ : state) {
        DBTreePane pane(*s, {});
        pane.resize(280, 800);
        pane.show();
        // repaint() paints at once, where update() would only post an event that this loop never
        // processes.
        pane.tree()->viewport()->repaint();
        benchmark::DoNotOptimize(pane.model()->rowCount());
    }
}

void BM_SchemaTreeOf5000Tables(benchmark::State& state)
{
    showTree(state, DBKind::postgres, schema(5000));
}
// Real time makes the wall clock, not CPU time, decide the reported rate and the iteration count.
BENCHMARK(BM_SchemaTreeOf5000Tables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedisTreeOf2000Keys(benchmark::State& state)
{
    showTree(state, DBKind::redis, keys(2000));
}
BENCHMARK(BM_RedisTreeOf2000Keys)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryOf300Entries(benchmark::State& state)
{
    QDir(BackendFiles::folder(DBFiles::folder)).removeRecursively();
    JSONArray array;
    for (int i = 0; i < 300; ++i) {
        DBHistoryItem h;
        h.id = QStringLiteral("H%1").arg(i);
        h.text = QStringLiteral("SELECT id, name, email FROM users WHERE id > %1 ORDER BY name LIMIT 50;").arg(i);
        // The remainder is zero for 0, 7, up to 294, so 43 of the 300 entries count as not ok.
        h.ok = i % 7;
        h.ms = i * 0.37;
        h.date = 788000000 + i;
        array.push_back(h.toJSON());
    }
    // The file is the only way these entries reach the list, so it is written before the workspace
    // is built.
    BackendFiles::save(JSONValue(std::move(array)), DBFiles::folder, DBFiles::history);
    DBWorkspace ws;
    for (auto _ : state) {
        DBHistoryList list(ws);
        list.resize(270, 800);
        list.show();
        list.list()->viewport()->repaint();
        benchmark::DoNotOptimize(list.list()->model()->rowCount());
    }
}
BENCHMARK(BM_HistoryOf300Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
