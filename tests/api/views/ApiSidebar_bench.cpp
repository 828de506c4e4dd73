// The API client sidebar over 100,000 requests in 1,000 collections and 200
// history entries, shown offscreen: one filter keystroke, and one request
// renamed in the store, each until the list has repainted.

#include "api/ApiClient.h"
#include "api/ApiSidebarModel.h"
#include "api/views/ApiSidebar.h"
#include "api/views/ApiSidebarLists.h"
#include "platform/Defaults.h"
#include "ui/views/GlassSearchField.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;

namespace {

// The sidebar is built on a reference to the client, so the client has to exist before it and
// outlive it; the constructor and the destructor keep that order.
struct Fixture {
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<ApiSidebar> sidebar;

    Fixture()
    {
        // Emptied before the client is constructed, so records from an earlier run cannot mix with
        // the counts below.
        QDir(ApiClient::folder()).removeRecursively();
        client = std::make_unique<ApiClient>();
        QTest::qWaitFor([&] { return client->secretsReady(); }, 20000);
        // One day in milliseconds, 86,400,000: a delayed save falls due long after the run and not
        // inside a timed step.
        client->setSaveDelay(24 * 3600 * 1000);
        static const char* methods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
        std::vector<ApiCollection> cols;
        for (int c = 0; c < 1000; ++c) {
            ApiCollection col = ApiCollection::make(QStringLiteral("Service %1").arg(c));
            for (int i = 0; i < 100; ++i) {
                // Unique over the whole store, 0 to 99,999. With c = 2 and i = 5, n is 205: i % 3
                // is 2, so the name is "Request 205", and 205 % 5 is 0, so the method is GET.
                // Where i % 3 is 0 the name stays empty, which is 34 of each 100 requests.
                const int n = c * 100 + i;
                col.requests.push_back(ApiRequest::make(i % 3 ? QStringLiteral("Request %1").arg(n) : QString(),
                                                        QString::fromLatin1(methods[n % 5]),
                                                        QStringLiteral("https://api%1.example.test/v1/items/%2?page=2")
                                                            .arg(c)
                                                            .arg(n)));
            }
            cols.push_back(std::move(col));
        }
        client->setCollections(std::move(cols));
        std::vector<ApiHistoryEntry> history;
        for (int i = 0; i < 200; ++i) {
            ApiHistoryEntry e;
            e.id = newRecordId();
            e.date = QDateTime::currentDateTimeUtc();
            // Read back from the client because cols was moved away above. Index i stays below
            // 200, well within the 1,000 collections.
            e.request = client->collections()[size_t(i)].requests[0];
            e.request.url += QString(2000, 'q');
            e.status = 200;
            e.ms = 12;
            history.push_back(std::move(e));
        }
        client->setHistory(std::move(history));
        sidebar = std::make_unique<ApiSidebar>(*client, ApiShareAction());
        sidebar->resize(ApiSidebar::sidebarWidth, 800);
        sidebar->show();
        // Lets the pending show, layout and paint events run here, so the first timed step does
        // not pay for them.
        QApplication::processEvents();
    }
    ~Fixture()
    {
        sidebar.reset();
        // Nothing of the fixture is worth writing at the end.
        client->setCollections({});
        client->setHistory({});
        client.reset();
    }
    // QWidget::repaint() paints before it returns, while update() would only queue the paint and
    // leave it outside the measured time.
    void repaint() { sidebar->collectionsList()->viewport()->repaint(); }
};

void BM_FilterKeystroke100kRequests(benchmark::State& state)
{
    Fixture f;
    const QStringList typed = {"r", "re", "req", "requ", "reque", "reques", "request", "request ", "request 9",
                               "request 99", "request 999", "request 99", "request 9", "request ", "get", "ge", "g",
                               ""};
    QLineEdit* field = f.sidebar->searchField()->lineEdit();
    int n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        field->setText(typed[n++ % typed.size()]);
        f.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The 72 steps are four passes over the 18 texts, so the last one set is typed[71 % 18], the
    // empty text, and the rows are counted with the filter cleared.
    state.counters["rows"] = f.sidebar->collectionsModel().rowCount();
}
BENCHMARK(BM_FilterKeystroke100kRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(72);

void BM_RenameOneOf100kRequests(benchmark::State& state)
{
    Fixture f;
    const QString id = f.client->collections()[0].requests[4].id;
    int n = 0;
    for (auto _ : state) {
        // Copied and renamed before the clock starts. The rising number gives each round a new
        // name, so no update repeats the stored one.
        ApiRequest r = *f.client->request(id);
        r.name = QStringLiteral("Renamed %1").arg(++n);
        const auto start = std::chrono::steady_clock::now();
        f.client->update(r);
        f.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Request 4 is expected at row 5, which leaves one row ahead of request 0. After 100 rounds
    // its title must be "Renamed 100".
    if (f.sidebar->collectionsModel().title(5) != QStringLiteral("Renamed %1").arg(n))
        state.SkipWithError("the rename never reached the row");
}
BENCHMARK(BM_RenameOneOf100kRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
