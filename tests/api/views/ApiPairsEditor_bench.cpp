// One keystroke in a pairs editor of 500 rows over the real store: from the
// key event to the store updated and the row repainted.

#include "api/ApiBinding.h"
#include "api/ApiClient.h"
#include "api/views/ApiPairsEditor.h"
#include "support/ViewBenchMain.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

void BM_KeystrokeIn500Rows(benchmark::State& state)
{
    QDir(ApiClient::folder()).removeRecursively();
    ApiClient client;
    QTest::qWaitFor([&] { return client.secretsReady(); }, 20000);
    client.newCollection(QStringLiteral("Bench"));
    client.newRequest(client.collections()[0].id);
    const QString id = *client.selected();
    ApiRequest r = *client.request(id);
    for (int i = 0; i < 500; ++i)
        r.headers.push_back(ApiPair::make(QStringLiteral("X-Header-%1").arg(i), QStringLiteral("value %1").arg(i)));
    client.update(r);

    ApiPairsEditor editor(requestBinding(client, id).field(&ApiRequest::headers), "Header", "Value", false);
    editor.resize(700, 600);
    editor.show();
    QApplication::processEvents();
    QLineEdit* field = editor.valueField(r.headers[250].id);
    field->setFocus();
    for (auto _ : state) {
        QTest::keyClick(field, Qt::Key_A);
        // The repaint of the edited row.
        field->repaint();
        benchmark::DoNotOptimize(client.request(id));
    }
    if (!client.request(id)->headers[250].value.endsWith(u'a'))
        state.SkipWithError("the keystroke never reached the store");
}
BENCHMARK(BM_KeystrokeIn500Rows)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    return test::runViewBenchmarks(argc, argv);
}
