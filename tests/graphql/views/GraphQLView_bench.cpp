// The GraphQL page under load: one search keystroke over a large schema
// (refilter and redraw), a 10 MB response shown, and a keystroke in the query
// editor while that response is shown.

#include "api/ApiClient.h"
#include "graphql/GQLExplorerModel.h"
#include "graphql/GQLSchema.h"
#include "graphql/GraphQLClient.h"
#include "graphql/views/GQLExplorerView.h"
#include "graphql/views/GraphQLView.h"
#include "panels/views/BodyView.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextView.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Builds the given number of types plus one Query type that holds them together. With 5000 and 20
// that is 100,000 fields, each with one argument, and 200 root fields on Query, since only the
// first 200 types get one.
std::shared_ptr<const GQLSchema> bigSchema(int types, int fieldsPerType)
{
    std::vector<GQLType> all;
    all.reserve(size_t(types) + 1);
    GQLType query;
    query.kind = "OBJECT";
    query.name = "Query";
    for (int t = 0; t < types; ++t) {
        GQLType type;
        type.kind = t % 5 ? "OBJECT" : "ENUM";
        // 7919 is prime, so for 5000 or 2000 types the names are all different but out of order:
        // with 5000, t = 1 gives Type2919 and t = 2 gives Type838. A count divisible by 7919 would
        // name every type Type0.
        type.name = QStringLiteral("Type%1").arg((t * 7919) % types);
        for (int f = 0; f < fieldsPerType; ++f) {
            GQLField field;
            field.name = QStringLiteral("field%1_%2").arg(f).arg(t % 97);
            field.type = GQLTypeRef::named("SCALAR", "String");
            field.args = {GQLInputValue {"first", {}, GQLTypeRef::named("SCALAR", "Int"), {}}};
            type.fields.push_back(std::move(field));
        }
        // Reads type.name, so it has to come before the type is moved into the list.
        if (t < 200) {
            GQLField root;
            root.name = QStringLiteral("type%1").arg(t);
            root.type = GQLTypeRef::named("OBJECT", type.name);
            query.fields.push_back(root);
        }
        all.push_back(std::move(type));
    }
    all.push_back(std::move(query));
    return std::make_shared<GQLSchema>(QStringLiteral("Query"), std::nullopt, std::nullopt, std::move(all));
}

// A search keystroke: the model refilters, the tree lays out and paints.
void searchKeystroke(benchmark::State& state, int types, int fieldsPerType)
{
    GQLExplorerModel model;
    model.setSchema(bigSchema(types, fieldsPerType));
    GQLExplorerView view(&model);
    view.resize(300, 700);
    view.show();
    QApplication::processEvents();
    // Ten searches from broad to narrow and back to none; 40 iterations go through them four
    // times.
    const QStringList searches = {"f", "fi", "fie", "field1", "field1_", "field1_4", "type", "Type12", "t", ""};
    int i = 0;
    for (auto _ : state) {
        model.setSearch(searches[i++ % searches.size()]);
        // repaint() paints before it returns, so the drawing falls inside the timed step; update()
        // would leave it to the event loop.
        view.viewport()->repaint();
    }
}

void BM_ExplorerSearch5000Types100000Fields(benchmark::State& state) { searchKeystroke(state, 5000, 20); }
BENCHMARK(BM_ExplorerSearch5000Types100000Fields)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_ExplorerSearch2000Types20000Fields(benchmark::State& state) { searchKeystroke(state, 2000, 10); }
BENCHMARK(BM_ExplorerSearch2000Types20000Fields)->Unit(benchmark::kMillisecond)->Iterations(40);

QString tenMegabytes()
{
    QString body = QStringLiteral("{\"data\":{\"users\":[");
    // Counts characters, all of them ASCII. Every record ends in a comma, so the empty object
    // added after the loop keeps the JSON valid.
    for (int i = 0; body.size() < 10'000'000; ++i)
        body += QStringLiteral("{\"id\":\"%1\",\"name\":\"User number %1\",\"email\":\"user%1@example.com\"},").arg(i);
    body += QStringLiteral("{}]}}");
    return body;
}

void BM_Show10MBResponse(benchmark::State& state)
{
    const QString body = tenMegabytes();
    BodyView view(QStringLiteral("Empty response"));
    view.resize(420, 700);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // From the answer handed over to its first screen shown and painted.
        view.reset(body);
        QTest::qWaitFor([&] { return view.firstScreenReady(); }, 60000);
        view.repaint();
        // The rest of the loading and the clearing are not timed. The view is emptied again so
        // that each iteration starts from the same state.
        state.PauseTiming();
        QTest::qWaitFor([&] { return view.ready(); }, 60000);
        view.reset(QString());
        QTest::qWaitFor([&] { return view.ready(); }, 60000);
        // Background work left over would otherwise compete with the next timed round.
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Show10MBResponse)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_QueryKeystrokeWhile10MBShown(benchmark::State& state)
{
    GraphQLClient client;
    ApiClient api;
    GraphQLView page(client, api);
    page.resize(1200, 720);
    page.show();
    QApplication::processEvents();
    page.bodyView()->reset(tenMegabytes());
    // Waits for the whole response, so that the keystrokes are timed beside a finished view and
    // not during its loading.
    QTest::qWaitFor([&] { return page.bodyView()->ready(); }, 60000);
    page.queryBox()->textView()->setFocus();
    QApplication::processEvents();
    for (auto _ : state) {
        // Each iteration adds one more letter, so the query grows by 200 characters over the run.
        QTest::keyClick(page.queryBox()->textView(), Qt::Key_A);
        page.queryBox()->repaint();
    }
    // Guards the result: a key that never changed the client's query would give a fast but
    // meaningless time.
    if (!client.query().endsWith(u'a'))
        state.SkipWithError("the keystroke never reached the model");
}
BENCHMARK(BM_QueryKeystrokeWhile10MBShown)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
