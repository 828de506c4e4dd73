// The test centre's runner: plays tests one after another and their steps
// one after another against the app that had the focus when each test began,
// keeping one result per step in the run that the views show.

#include "e2e/TestCenter.h"

#include "api/JSONPath.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"

#include <algorithm>
#include <chrono>

namespace mirelto {

using namespace std::chrono;

namespace {

// The same separator joins a navigation path for matching and for the reported actual value, so a
// step can name a whole path: for the screens Home and Cart it must read "Home › Cart", spaces
// included.
const QString screenSeparator = QStringLiteral(" \u203A ");

QString notConnected()
{
    return L10n::tr("The app is not connected", "Приложение не подключено");
}

JSONValue message(const char* kind)
{
    return JSONValue::object({{QStringLiteral("t"), QString::fromLatin1(kind)}});
}

// Gives command, tap and type steps at least 1000 ms: a timeout of 200 is raised to 1000, while
// 5000 stays as it is.
qint64 driveTimeout(const TestStep& step)
{
    return std::max<qint64>(step.timeoutMs, 1000);
}

} // namespace

void TestCenter::setRunning(bool on)
{
    if (running_ == on)
        return;
    running_ = on;
    Q_EMIT runningChanged();
}

void TestCenter::setRunningTest(std::optional<QString> id)
{
    if (runningTest_ == id)
        return;
    runningTest_ = std::move(id);
    Q_EMIT runningTestChanged();
}

// Builds the rule from the step alone. The rule id derives from the step id, so step "42" gives
// "e2e-42", and an empty method becomes "*".
NetRule TestCenter::mockRule(const TestStep& step)
{
    NetRule rule;
    rule.id = QStringLiteral("e2e-") + step.id;
    rule.name = QStringLiteral("E2E");
    rule.method = step.method.isEmpty() ? QStringLiteral("*") : step.method;
    rule.url = step.url;
    rule.action = NetRule::Action::mock;
    rule.status = step.status;
    rule.body = step.body;
    rule.delayMs = step.delayMs;
    return rule;
}

// The list is emptied before the broadcast, which takes its rules from the store and would
// otherwise repeat the old ones. Does nothing once the store is gone.
void TestCenter::clearTestRules()
{
    if (AppStore* store = store_.data()) {
        store->setTestRules({});
        store->broadcastRules();
    }
}

// Refused while a run or a recording is going on, because the running test, the baseline and the
// test rules exist once for the whole centre.
void TestCenter::run(const QStringList& ids)
{
    if (running_ || recording_)
        return;
    std::vector<E2ETest> tests = resolve(ids);
    if (tests.empty())
        return;
    // A stop left over from the previous run would otherwise end this one before its first test.
    cancelled_ = false;
    // Set before the task is spawned, so that a second call is already refused.
    setRunning(true);
    setNote(QString());
    tasks_.spawn(runAll(std::move(tests)), [this](std::exception_ptr error) {
        // A run that broke off still leaves the apps without its rules and
        // the centre ready for the next one.
        if (error) {
            clearTestRules();
            setRunningTest(std::nullopt);
            setRunning(false);
        }
    });
}

// Awaits each test to its end before the next begins, since baseline_ and consumed_ hold the state
// of a single test. A failed test does not stop those after it; a set cancelled_ does.
Task<void> TestCenter::runAll(std::vector<E2ETest> tests)
{
    for (E2ETest& test : tests) {
        if (cancelled_)
            break;
        auto executing = execute(std::move(test));
        co_await std::move(executing);
    }
    // Reached after a stop as well as after the last test. A run that throws skips these lines,
    // and the handler in run does the same work.
    clearTestRules();
    setRunningTest(std::nullopt);
    setRunning(false);
}

// Replaces whatever run is stored for this test, so runs_ keeps one run per test id, the latest
// published.
void TestCenter::publish(const TestRun& run)
{
    runs_.insert_or_assign(run.testID, run);
    Q_EMIT runsChanged();
}

// Copies a single result into the stored run and signals that step alone. The comparison of run
// ids keeps it from writing into a different run, and the equal sizes make the index valid there.
void TestCenter::publishStep(const TestRun& run, size_t index)
{
    const auto it = runs_.find(run.testID);
    if (it == runs_.end() || it->second.id != run.id || it->second.results.size() != run.results.size()) {
        // The run was dropped with its test meanwhile: it comes back whole.
        publish(run);
        return;
    }
    it->second.results[index] = run.results[index];
    Q_EMIT runStepChanged(run.testID, int(index));
}

// Publishes the run with its steps pending, settles the device, takes the baseline and then
// performs the steps in order. The test is held by value because references to its steps live
// across the awaits.
Task<void> TestCenter::execute(E2ETest test)
{
    AppStore* store = store_.data();
    if (!store)
        co_return;
    setRunningTest(test.id);
    if (!selected_)
        setSelected(test.id);
    // Read once per test: the steps keep this device even if the focus moves to another app
    // meanwhile.
    const std::optional<Device> device = store->focusDevice();

    TestRun run;
    run.id = QUuid::createUuid();
    run.testID = test.id;
    run.name = test.name;
    run.device = device ? device->title() : QString();
    run.started = QDateTime::currentDateTime();
    run.results.reserve(test.steps.size());
    // Disabled steps get a result too, so that index i means the same step in test.steps and in
    // run.results.
    for (const TestStep& step : test.steps)
        run.results.push_back(StepResult{step.id, StepStatus::pending, 0, {}, {}, {}, {}});
    publish(run);

    if (!device || !device->connected) {
        const auto first = std::find_if(test.steps.begin(), test.steps.end(), [](const TestStep& s) { return s.enabled; });
        if (first != test.steps.end()) {
            // The first enabled step carries the failure and the others are skipped: for steps
            // that are off, on, on the results read skipped, failed, skipped.
            for (StepResult& r : run.results)
                r.status = StepStatus::skipped;
            StepResult& failed = run.results[size_t(first - test.steps.begin())];
            failed.status = StepStatus::failed;
            failed.message = L10n::tr("No connected app. Connect one or pick it in the sidebar.",
                                      "Нет подключённого приложения. Подключите его или выберите на боковой панели.");
        }
        run.finished = QDateTime::currentDateTime();
        publish(run);
        co_return;
    }

    const QUuid target = device->id;
    // Taken before the first step, so that entries already there are not blamed on the test:
    // expectLog and expectNoErrors pass over the ids it holds.
    baseline_ = snapshot(*store, target);
    consumed_.clear();
    clearTestRules();

    bool failedSoFar = false;
    for (size_t i = 0; i < test.steps.size(); ++i) {
        const TestStep& step = test.steps[i];
        StepResult& result = run.results[i];
        // With four steps of which the second fails, the third and fourth are skipped, or
        // performed if continueOnFailure is set. A stop skips whatever is left in either case.
        if (step.enabled && !cancelled_ && (!failedSoFar || test.continueOnFailure)) {
            result.status = StepStatus::running;
            // Published before the await, so that the views show the step as running while it
            // waits; the call at the end of the loop body publishes how it ended.
            publishStep(run, i);
            // A steady clock, so that a change of the system time during the step cannot distort
            // its duration.
            const auto start = steady_clock::now();
            auto performing = perform(step, target);
            const Outcome outcome = co_await std::move(performing);
            result.ms = duration<double, std::milli>(steady_clock::now() - start).count();
            result.status = outcome.ok ? StepStatus::passed : StepStatus::failed;
            result.message = outcome.message;
            result.expected = outcome.expected;
            result.actual = outcome.actual;
            result.requestID = outcome.requestID;
            // Once set it stays set: a later step that passes does not make the test count as
            // unfailed.
            failedSoFar = failedSoFar || !outcome.ok;
        } else {
            result.status = StepStatus::skipped;
            if (cancelled_)
                result.message = L10n::tr("Stopped", "Остановлено");
        }
        publishStep(run, i);
    }
    clearTestRules();
    run.finished = QDateTime::currentDateTime();
    publish(run);
}

// Performs one step and reports it as an Outcome, without touching the run itself. Step and device
// are copies because the checks handed to poll refer to them while this coroutine is suspended.
Task<TestCenter::Outcome> TestCenter::perform(TestStep step, QUuid device)
{
    AppStore* store = store_.data();
    if (!store)
        co_return Outcome::failed(notConnected());
    using Kind = TestStep::Kind;
    switch (step.kind) {
    case Kind::mock: {
        // No check for a rule of the same id: the step adds what it says.
        std::vector<NetRule> rules = store->testRules();
        rules.push_back(mockRule(step));
        store->setTestRules(std::move(rules));
        store->broadcastRules();
        // Passes once the rule is handed to the broadcast; no answer from the app is awaited.
        co_return Outcome::passed();
    }
    case Kind::clearMocks:
        clearTestRules();
        co_return Outcome::passed();
    case Kind::deeplink: {
        // Read first, so that an answer arriving at once still counts.
        const qint64 after = resultSeq_;
        JSONValue m = message("deeplink");
        m.insert(QStringLiteral("url"), step.url);
        if (!store->send(m, device))
            co_return Outcome::failed(notConnected());
        // Unlike a command, a deeplink waits with a fixed limit of 5000 and does not use the
        // step's timeoutMs.
        auto waiting = awaitResult(QStringLiteral("deeplink"), after, 5000, device);
        co_return co_await std::move(waiting);
    }
    case Kind::command: {
        const qint64 after = resultSeq_;
        JSONValue m = message("run");
        m.insert(QStringLiteral("name"), step.name);
        m.insert(QStringLiteral("arg"), step.arg);
        if (!store->send(m, device))
            co_return Outcome::failed(notConnected());
        auto waiting = awaitResult(step.name, after, driveTimeout(step), device);
        co_return co_await std::move(waiting);
    }
    case Kind::tap: {
        JSONValue m = message("test.tap");
        m.insert(QStringLiteral("testID"), step.testID);
        auto driving = drive(std::move(m), device, driveTimeout(step));
        co_return co_await std::move(driving);
    }
    case Kind::type: {
        JSONValue m = message("test.type");
        m.insert(QStringLiteral("testID"), step.testID);
        m.insert(QStringLiteral("text"), step.text);
        m.insert(QStringLiteral("submit"), step.submit);
        auto driving = drive(std::move(m), device, driveTimeout(step));
        co_return co_await std::move(driving);
    }
    case Kind::wait: {
        auto pausing = pause(step.ms);
        co_await std::move(pausing);
        co_return Outcome::passed();
    }
    case Kind::waitForRequest: {
        auto waiting = waitForRequest(step, device);
        co_return co_await std::move(waiting);
    }
    case Kind::waitForScreen: {
        store->send(message("nav.refresh"), device);
        // Looks the path up anew on each call, as a pointer kept across an await could dangle once
        // the store changes. Null means that the store is gone or has no entry for the device.
        const auto path = [this, &device]() -> const QStringList* {
            const AppStore* s = store_.data();
            if (!s)
                return nullptr;
            const auto it = s->navs().find(device);
            return it == s->navs().end() ? nullptr : &it->second.path;
        };
        const auto check = [&] {
            const QStringList* p = path();
            // Either the last screen or the whole path may match: with Home and Cart, both "Cart"
            // and "Home › Cart" pass, but "Home" does not.
            return p && ((!p->isEmpty() && p->last() == step.name) || p->join(screenSeparator) == step.name);
        };
        auto waiting = poll(step.timeoutMs, 100, device, check);
        if (co_await std::move(waiting))
            co_return Outcome::passed();
        Outcome o = Outcome::failed(L10n::tr(L10nText::of("Screen did not appear within {1} ms", step.timeoutMs),
                                             L10nText::of("Экран не появился за {1} мс", step.timeoutMs)));
        o.expected = step.name;
        const QStringList* p = path();
        o.actual = p && !p->isEmpty()
            ? p->join(screenSeparator)
            : L10n::tr("navigation is not tracked or empty", "навигация не отслеживается или пуста");
        co_return o;
    }
    case Kind::expectState: {
        // These two live outside the check so that they last from one call to the next: the time
        // of the last refresh request and the latest evaluation.
        std::optional<steady_clock::time_point> refreshed;
        JSONPath::Result last;
        const auto check = [&] {
            AppStore* s = store_.data();
            if (!s)
                return false;
            const auto now = steady_clock::now();
            // Asks the app for its state on the first check and then only after more than 500 ms:
            // checks at 0, 300 and 600 ms send requests at 0 and 600.
            if (!refreshed || now - *refreshed > 500ms) {
                refreshed = now;
                s->send(message("state.refresh"), device);
            }
            // The device's entries become the top-level keys of one document, which step.path is
            // evaluated against. A device without any state gives an empty object.
            JSONObject state;
            if (const auto it = s->states().find(device); it != s->states().end()) {
                for (const auto& [key, value] : it->second)
                    state.insert(key, value);
            }
            const JSONValue document(std::move(state));
            last = JSONPath::check(&document, step.path, step.op, step.value);
            return last.ok;
        };
        auto waiting = poll(step.timeoutMs, 100, device, check);
        const bool held = co_await std::move(waiting);
        Outcome o;
        o.ok = held;
        o.actual = last.actual;
        if (!held) {
            o.message = L10n::tr("State check failed", "Проверка состояния не прошла");
            o.expected = step.path + u' ' + checkOpLabel(step.op);
            // The exists check compares with no value, so the expected text ends with the
            // operator's label.
            if (step.op != CheckOp::exists)
                o.expected += u' ' + step.value;
        }
        co_return o;
    }
    case Kind::expectLog: {
        const QString level = step.level.toLower();
        const auto check = [&] {
            const AppStore* s = store_.data();
            if (!s)
                return false;
            for (const LogEntry& e : s->logs()) {
                // An empty level or text in the step accepts any line in that respect. Both
                // comparisons ignore case, and the text may stand anywhere in the message.
                if (e.device == device && !baseline_.logs.contains(e.id)
                    && (level.isEmpty() || e.level.toLower() == level)
                    && (step.text.isEmpty() || e.message.contains(step.text, Qt::CaseInsensitive)))
                    return true;
            }
            return false;
        };
        auto waiting = poll(step.timeoutMs, 100, device, check);
        if (co_await std::move(waiting))
            co_return Outcome::passed();
        Outcome o = Outcome::failed(L10n::tr(L10nText::of("No such log line within {1} ms", step.timeoutMs),
                                             L10nText::of("Нет такой строки журнала за {1} мс", step.timeoutMs)));
        // Level "Error" with text "boom" is shown as "[error] boom".
        o.expected = level.isEmpty() ? step.text : u'[' + level + QStringLiteral("] ") + step.text;
        co_return o;
    }
    case Kind::expectNoErrors: {
        // Looks once and does not wait, so errors arriving later are not counted. The pointer into
        // the store's list is used before any suspension, while the entry is still in place.
        const ErrorEntry* first = nullptr;
        qsizetype count = 0;
        for (const ErrorEntry& e : store->errors()) {
            if (e.device != device || baseline_.errors.contains(e.id))
                continue;
            if (!first)
                first = &e;
            ++count;
        }
        if (!first)
            co_return Outcome::passed();
        Outcome o = Outcome::failed(L10n::tr(L10nText::of("{1} error(s) during the test", count),
                                             L10nText::of("Ошибок за время теста: {1}", count)));
        o.expected = L10n::tr("no errors", "без ошибок");
        o.actual = first->name + QStringLiteral(": ") + first->message;
        co_return o;
    }
    }
    // Each case above returns, so this is reached only by a kind that matches none of them.
    co_return Outcome::failed(notConnected());
}

} // namespace mirelto
