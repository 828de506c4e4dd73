// The response pane with a 10 MB JSON body: from the response stored to the
// Body tab's first screen painted, and one keystroke's store change in the
// URL field while that response is shown.

#include "api/ApiClient.h"
#include "api/views/ApiResponseView.h"
#include "panels/views/BodyView.h"

#include "api/views/ApiBenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using mirelto::test::tenMegabytesOfJSON;

namespace {

struct Fixture {
    std::unique_ptr<ApiClient> client;
    QString id;
    ApiResponse response;

    Fixture()
    {
        client = test::benchClient();
        client->newRequest(client->collections()[0].id);
        id = *client->selected();
        response.status = 200;
        response.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        response.data = tenMegabytesOfJSON();
    }
};

// Until the Body tab's first screen is there: the rest of the viewer's work
// (the whole display text) goes on behind it.
bool waitShown(ApiResponseView& view)
{
    QElapsedTimer clock;
    clock.start();
    while (!(view.bodyPrepared() && view.bodyView()->firstScreenReady())) {
        if (clock.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    view.repaint();
    return true;
}

void BM_TenMegabyteResponseToFirstScreen(benchmark::State& state)
{
    Fixture f;
    ApiResponseView view(*f.client, f.id);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        f.response.date = QDateTime::currentDateTimeUtc().addSecs(++n);
        const auto start = std::chrono::steady_clock::now();
        f.client->setResponse(f.id, f.response);
        if (!waitShown(view))
            state.SkipWithError("the body never showed");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The next response does not share the machine with this one's rest.
        QTest::qWaitFor([&] { return view.bodyView()->ready(); }, 60000);
        QThreadPool::globalInstance()->waitForDone();
    }
}
BENCHMARK(BM_TenMegabyteResponseToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_KeystrokeWithATenMegabyteResponseShown(benchmark::State& state)
{
    Fixture f;
    f.response.date = QDateTime::currentDateTimeUtc();
    f.client->setResponse(f.id, f.response);
    ApiResponseView view(*f.client, f.id);
    view.resize(900, 600);
    view.show();
    if (!waitShown(view))
        state.SkipWithError("the body never showed");
    QString url = QStringLiteral("https://api.example.test/");
    for (auto _ : state) {
        ApiRequest r = *f.client->request(f.id);
        url += QLatin1Char('a');
        const auto start = std::chrono::steady_clock::now();
        r.setURL(url);
        f.client->update(r);
        view.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (view.remakes() != 1)
        state.SkipWithError("the pane was made again");
}
BENCHMARK(BM_KeystrokeWithATenMegabyteResponseShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
