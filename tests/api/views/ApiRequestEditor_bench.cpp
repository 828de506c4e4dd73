// The request editor and the window with large data: a keystroke in the URL
// or name field with a 10 MB JSON response below, opening a request whose
// body is 10 MB on its Body tab and typing into it, switching the selection away and back with
// a 10 MB response shown, and the longest main-loop turn while typing.

#include "account/Account.h"
#include "share/views/ApiSharesButton.h"
#include "api/ApiClient.h"
#include "api/views/ApiClientView.h"
#include "api/views/ApiRequestEditor.h"
#include "api/views/ApiResponseView.h"
#include "panels/views/BodyView.h"
#include "support/TurnMeter.h"

#include "api/views/ApiBenchSupport.h"
#include "api/views/ApiBodyEditor.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/LongTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace mirelto;
using mirelto::test::tenMegabytesOfJSON;

namespace {

// Builds a client with two requests, one carrying a 10 MB JSON response and one without, and
// measures the request editor and the whole window over it. Each benchmark first makes its widgets
// and, where the response matters, turns the event loop until the body is shown, so that setup
// stays out of the figures. Most of them take the time by hand around the key events, selection
// changes and repaints and pass it to the library. The last one types a whole address under a turn
// meter and reports the longest turn as a counter.
struct Fixture {
    std::unique_ptr<ApiClient> client;
    QString id;
    QString other;

    Fixture()
    {
        client = test::benchClient();
        client->newRequest(client->collections()[0].id);
        // A new request becomes the selected one, so its id is read from the selection before the
        // next request takes it over. The second one is therefore still selected when the fixture
        // is done.
        other = *client->selected();
        client->newRequest(client->collections()[0].id);
        id = *client->selected();
        ApiResponse response;
        response.status = 200;
        response.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        response.data = tenMegabytesOfJSON();
        response.date = QDateTime::currentDateTimeUtc();
        client->setResponse(id, response);
    }
};

// Turns the event loop until the body is prepared and its viewer is ready, and gives false after
// 60 s. The 5 ms limit on each turn lets the clock be looked at in between.
bool waitBody(ApiResponseView& view)
{
    QElapsedTimer clock;
    clock.start();
    while (!(view.bodyPrepared() && view.bodyView()->ready())) {
        if (clock.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void keystrokes(benchmark::State& state, bool name)
{
    Fixture f;
    ApiRequestEditor editor(*f.client, f.id);
    editor.resize(1100, 760);
    editor.show();
    // No return is needed: once an error is set here, the timing loop below does not run.
    if (!waitBody(*editor.responseView()))
        state.SkipWithError("the body never showed");
    QLineEdit* field = name ? editor.nameField() : editor.urlField();
    field->setFocus();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(field, Qt::Key_A);
        // repaint() paints before it returns, so the painting counts in the measured time instead
        // of waiting in the event queue.
        editor.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_URLKeystrokeWithTenMegabyteResponse(benchmark::State& state) { keystrokes(state, false); }
// Each iteration adds one more letter to the same field, so the fixed count also limits how long
// its text grows.
BENCHMARK(BM_URLKeystrokeWithTenMegabyteResponse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_NameKeystrokeWithTenMegabyteResponse(benchmark::State& state) { keystrokes(state, true); }
BENCHMARK(BM_NameKeystrokeWithTenMegabyteResponse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The other request given a 10 MB JSON body; returns that body.
QString giveTheOtherATenMegabyteBody(Fixture& f)
{
    ApiRequest r = *f.client->request(f.other);
    r.bodyKind = ApiBodyKind::json;
    r.body = QString::fromUtf8(tenMegabytesOfJSON());
    f.client->update(r);
    return r.body;
}

void BM_OpenTenMegabyteBodyOnItsTab(benchmark::State& state)
{
    Fixture f;
    giveTheOtherATenMegabyteBody(f);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ApiRequestEditor editor(*f.client, f.other);
        editor.resize(1100, 760);
        // The tab is chosen before the first show, so the first paint is already that of the body.
        // The editor is built inside the measured span but destroyed after it.
        editor.setTab(2);
        editor.show();
        editor.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_OpenTenMegabyteBodyOnItsTab)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Typing into that body, key event to repaint, the edit stored each time.
void BM_KeystrokeInATenMegabyteBody(benchmark::State& state)
{
    Fixture f;
    const QString body = giveTheOtherATenMegabyteBody(f);
    ApiRequestEditor editor(*f.client, f.other);
    editor.resize(1100, 760);
    editor.setTab(2);
    editor.show();
    LongTextView* text = editor.bodyEditor()->textEditor()->longTextView();
    if (!text)
        return state.SkipWithError("the body is not in the long text view");
    text->setFocus();
    text->setPosition(5000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(text, Qt::Key_A);
        editor.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // One letter goes in per iteration, so 50 iterations must leave the stored body exactly 50
    // characters longer than the one given at the start.
    if (f.client->request(f.other)->body.size() != body.size() + qsizetype(state.iterations()))
        state.SkipWithError("the edits were not stored");
}
BENCHMARK(BM_KeystrokeInATenMegabyteBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The window on the request with the large response, its body shown.
struct WindowFixture : Fixture {
    // Declared before the view, because members are made in this order and the view's initializer
    // already uses the account.
    Account account;
    ApiClientView view {*client, ApiShareAction(), new ApiSharesButton(account)};

    explicit WindowFixture(benchmark::State& state)
    {
        view.resize(1400, 900);
        view.show();
        // The window opens on the request with the response, since the base fixture left that one
        // selected.
        if (!view.editor() || !waitBody(*view.editor()->responseView()))
            state.SkipWithError("the body never showed");
    }
};

void BM_SwitchAwayAndBackWithTenMegabyteResponse(benchmark::State& state)
{
    WindowFixture w(state);
    Fixture& f = w;
    ApiClientView& view = w.view;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.client->setSelected(f.other);
        view.repaint();
        f.client->setSelected(f.id);
        view.repaint();
        // The wait is part of the measured time: coming back counts as finished only when the body
        // is ready again and painted.
        if (!waitBody(*view.editor()->responseView()))
            state.SkipWithError("the body never showed");
        view.repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_SwitchAwayAndBackWithTenMegabyteResponse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongestTurnWhileTypingAURL(benchmark::State& state)
{
    WindowFixture w(state);
    ApiClientView& view = w.view;
    QLineEdit* url = view.editor()->urlField();
    url->setFocus();
    double longest = 0;
    for (auto _ : state) {
        test::TurnMeter meter;
        meter.start();
        // The address has 47 characters, and nothing clears the field between passes, so later
        // passes type into a longer text.
        for (const QChar c : QStringLiteral("https://api.example.test/v1/users/{{id}}?page=2")) {
            QTest::keyClick(url, c.toLatin1());
            // Work queued by one key runs before the next key, so it shows up in the meter as
            // turns of its own.
            QApplication::processEvents();
        }
        meter.stop();
        // The meter is new in each pass, while this keeps the worst turn of all passes.
        longest = std::max(longest, meter.longestMs());
    }
    state.counters["longest_turn_ms"] = longest;
}
BENCHMARK(BM_LongestTurnWhileTypingAURL)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
