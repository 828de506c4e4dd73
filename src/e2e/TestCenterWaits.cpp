// The test centre's waits: what a device had captured when a test began, the
// polling wait, the answers to commands, deep links, taps and typing, and the
// wait for a captured request with its checks.

#include "e2e/TestCenter.h"

#include "api/JSONPath.h"
#include "localisation/L10n.h"
#include "rules/UrlPattern.h"
#include "store/AppStore.h"

#include <algorithm>
#include <chrono>

namespace mirelto {

using namespace std::chrono;

namespace {

QString notConnected()
{
    return L10n::tr("The app is not connected", "Приложение не подключено");
}

// For exists the value is left out, because that operator only asks whether the path is there and
// compares nothing.
QString checkLine(const QString& label, CheckOp op, const QString& value)
{
    QString line = label + u' ' + checkOpLabel(op);
    if (op != CheckOp::exists)
        line += u' ' + value;
    return line;
}

// An empty wanted method and "*" both accept any request. Otherwise case is ignored, so "get"
// matches "GET".
bool methodMatches(const QString& wanted, const QString& method)
{
    return wanted.isEmpty() || wanted == u"*" || wanted.toUpper() == method.toUpper();
}

} // namespace

// Collects the ids of what this device already has in the store. waitForRequest later treats a
// request found in this set as old, so traffic from before the snapshot cannot satisfy a step.
TestCenter::Baseline TestCenter::snapshot(const AppStore& store, const QUuid& device)
{
    Baseline b;
    for (const NetEntry& e : store.requests())
        if (e.device == device)
            b.requests.insert(e.id);
    for (const LogEntry& e : store.logs())
        if (e.device == device)
            b.logs.insert(e.id);
    for (const ErrorEntry& e : store.errors())
        if (e.device == device)
            b.errors.insert(e.id);
    return b;
}

// Looks first and sleeps afterwards, so the check runs at least once even with a zero timeout or a
// cancelled run. It also runs once more after the last sleep, so a condition met just as time ran
// out still counts. The wait can therefore last up to about one interval longer than asked. False
// covers timeout, cancellation and a lost store alike.
Task<bool> TestCenter::poll(qint64 timeoutMs, int intervalMs, QUuid device, std::function<bool()> check)
{
    const auto deadline = steady_clock::now() + milliseconds(std::max<qint64>(timeoutMs, 0));
    for (;;) {
        if (check())
            co_return true;
        if (cancelled_ || steady_clock::now() >= deadline || !store_)
            co_return false;
        // Set only around the sleep, so it names a device just while a wait is suspended.
        waitDevice_ = device;
        auto sleeping = alarm_.sleep(milliseconds(intervalMs));
        co_await sleeping;
        waitDevice_.reset();
    }
}

// Sleeps in slices of at most 100 ms so that a cancellation is noticed between them: 250 ms
// becomes about 100, 100 and 50. The end is fixed at the start, so slices that wake late do not
// add up.
Task<void> TestCenter::pause(qint64 ms)
{
    const auto end = steady_clock::now() + milliseconds(std::max<qint64>(ms, 0));
    while (!cancelled_) {
        const auto left = duration_cast<milliseconds>(end - steady_clock::now());
        if (left <= 0ms)
            break;
        auto sleeping = sleepFor(std::min(left, 100ms));
        co_await sleeping;
    }
}

// Results numbered at or below after are passed over, so an earlier answer to the same command,
// still in the list, is not taken for the new one.
Task<TestCenter::Outcome> TestCenter::awaitResult(QString name, qint64 after, qint64 timeoutMs, QUuid device)
{
    std::optional<Result> found;
    // Captures found and name by reference. Both live in this coroutine's frame, which stays until
    // the awaited poll has ended.
    const auto check = [this, &found, &name, after, device] {
        for (const Result& r : results_) {
            if (r.seq > after && r.name == name && r.device == device) {
                found = r;
                return true;
            }
        }
        return false;
    };
    auto waiting = poll(timeoutMs, 100, device, check);
    if (!co_await std::move(waiting)) {
        co_return Outcome::failed(L10n::tr(L10nText::of("No answer from the app within {1} ms", timeoutMs),
                                           L10nText::of("Приложение не ответило за {1} мс", timeoutMs)));
    }
    if (found->ok) {
        Outcome o = Outcome::passed();
        o.message = found->msg;
        co_return o;
    }
    co_return Outcome::failed(found->msg.isEmpty() ? L10n::tr("Failed", "Не выполнено") : found->msg);
}

// Tags the message with a fresh id such as "e2e7" and waits until the slot under that id in
// testResults_ holds an answer.
Task<TestCenter::Outcome> TestCenter::drive(JSONValue message, QUuid device, qint64 timeoutMs)
{
    const QString id = QStringLiteral("e2e") + QString::number(++callSeq_);
    message.insert(QStringLiteral("id"), id);
    AppStore* store = store_.data();
    if (!store || !store->send(message, device))
        co_return Outcome::failed(notConnected());
    // Made only after a successful send, so a failed one leaves nothing behind. An empty slot
    // means still waiting, a filled one answered.
    testResults_[id] = std::nullopt;
    driveDevice_[id] = device;
    auto waiting = poll(timeoutMs, 30, device, [this, &id] { return testResults_[id].has_value(); });
    // The returned bool is not needed: the slot itself tells whether an answer came. A timeout, a
    // cancellation and a lost store all end in the same "did not answer" text.
    co_await std::move(waiting);
    const std::optional<DriveAnswer> answer = testResults_[id];
    // Both entries go whatever the outcome, so the maps hold only calls in flight. The answer was
    // copied out first.
    testResults_.erase(id);
    driveDevice_.erase(id);
    if (!answer) {
        co_return Outcome::failed(
            L10n::tr("The app did not answer. Update mirelto-react-native to a version with the e2e driver "
                     "(test.tap, test.type).",
                     "Приложение не ответило. Обновите mirelto-react-native до версии с драйвером e2e "
                     "(test.tap, test.type)."));
    }
    if (answer->ok)
        co_return Outcome::passed();
    co_return Outcome::failed(answer->error);
}

// Works in two stages under one timeout: the first new request that matches becomes the candidate,
// then the wait goes on until that same request is done. A later match that finishes sooner does
// not replace it.
Task<TestCenter::Outcome> TestCenter::waitForRequest(TestStep step, QUuid device)
{
    // Keeps the id and not a pointer, since the store's list may change while the coroutine
    // sleeps.
    std::optional<QString> candidate;
    // New means captured after the baseline and not yet used by another wait. Two equal waits in a
    // row therefore need two requests.
    const auto isNew = [this, &device](const NetEntry& e) {
        return e.device == device && !baseline_.requests.contains(e.id) && !consumed_.contains(e.id);
    };
    const auto find = [this](const QString& id) -> const NetEntry* {
        if (!store_)
            return nullptr;
        for (const NetEntry& e : store_->requests())
            if (e.id == id)
                return &e;
        return nullptr;
    };
    const auto check = [&]() -> bool {
        if (!store_)
            return false;
        const NetEntry* entry = nullptr;
        if (candidate) {
            entry = find(*candidate);
        } else {
            for (const NetEntry& e : store_->requests()) {
                if (isNew(e) && methodMatches(step.method, e.method) && UrlPattern::matches(step.url, e.url)) {
                    entry = &e;
                    break;
                }
            }
        }
        if (!entry)
            return false;
        candidate = entry->id;
        return entry->done;
    };
    auto waiting = poll(step.timeoutMs, 50, device, check);
    const bool finished = co_await std::move(waiting);
    if (finished) {
        // Looked up again after the wait. Should the entry be gone by now, the code falls through
        // to the "did not finish" failure.
        if (const NetEntry* entry = find(*candidate)) {
            consumed_.insert(entry->id);
            co_return evaluate(step, *entry);
        }
    }
    if (candidate) {
        // An unfinished request is used up as well, so the next wait cannot pick up the one this
        // step already failed on.
        consumed_.insert(*candidate);
        Outcome o = Outcome::failed(L10n::tr(L10nText::of("The request did not finish within {1} ms", step.timeoutMs),
                                             L10nText::of("Запрос не завершился за {1} мс", step.timeoutMs)));
        o.requestID = candidate;
        co_return o;
    }
    if (store_ && store_->paused())
        co_return Outcome::failed(
            L10n::tr("MirelTo is paused, requests are not captured", "MirelTo на паузе, запросы не записываются"));
    Outcome o = Outcome::failed(L10n::tr(L10nText::of("No matching request within {1} ms", step.timeoutMs),
                                         L10nText::of("Нет подходящего запроса за {1} мс", step.timeoutMs)));
    o.expected = (step.method == u"*" ? QStringLiteral("ANY") : step.method) + u' ' + step.url;
    QStringList newest;
    if (store_) {
        const auto& requests = store_->requests();
        // Walks back from the end and prepends, so up to three of the last new requests appear in
        // store order: of a, b, c, d the list shows b, c, d.
        for (qsizetype i = requests.size() - 1; i >= 0 && newest.size() < 3; --i) {
            if (isNew(requests[i]))
                newest.prepend(requests[i].method + u' ' + requests[i].displayURL());
        }
    }
    o.actual = newest.isEmpty() ? L10n::tr("no new requests", "новых запросов нет") : newest.join(u'\n');
    co_return o;
}

// Tests everything and does not stop at the first mismatch. Each test adds one line to expected
// and one to actual, so the two texts line up row by row. A step with neither a status nor checks
// passes for any finished request.
TestCenter::Outcome TestCenter::evaluate(const TestStep& step, const NetEntry& entry)
{
    // A positive status wins over an error. "ERR" stands for an error without such a status, "0"
    // for neither.
    QString statusText;
    if (entry.status && *entry.status >= 1)
        statusText = QString::number(*entry.status);
    else if (entry.error)
        statusText = QStringLiteral("ERR");
    else
        statusText = QStringLiteral("0");
    QStringList failures;
    QStringList expected;
    QStringList actual;
    if (step.expectStatus) {
        const qint64 n = *step.expectStatus;
        expected << QStringLiteral("status ") + QString::number(n);
        actual << QStringLiteral("status ") + statusText;
        // A missing status counts as 0, so expecting 0 matches a request that never got one.
        if (entry.status.value_or(0) != n)
            failures << L10n::tr(L10nText::of("status {1}, expected {2}", statusText, n),
                                 L10nText::of("статус {1}, ожидался {2}", statusText, n));
    }
    if (!step.checks.empty()) {
        // Each body is parsed once for all checks. One that is not JSON reaches JSONPath::check as
        // a null pointer, and the verdict is left to it.
        const std::optional<JSONValue> request = JSONValue::parse(entry.requestBody);
        const std::optional<JSONValue> response = JSONValue::parse(entry.responseBody);
        for (const BodyCheck& c : step.checks) {
            const bool onRequest = c.target == BodyCheck::Target::request;
            const std::optional<JSONValue>& body = onRequest ? request : response;
            const JSONPath::Result r = JSONPath::check(body ? &*body : nullptr, c.path, c.op, c.value);
            const QString label = onRequest ? QStringLiteral("request.") + c.path : c.path;
            expected << checkLine(label, c.op, c.value);
            actual << label + QStringLiteral(" = ") + r.actual;
            if (!r.ok)
                failures << label;
        }
    }
    Outcome o;
    o.ok = failures.isEmpty();
    o.message = o.ok ? entry.method + u' ' + entry.displayURL() + QStringLiteral(" \u00B7 ") + statusText
                     : L10n::tr("Mismatch: ", "Несовпадение: ") + failures.join(QStringLiteral(", "));
    o.expected = expected.join(u'\n');
    o.actual = actual.join(u'\n');
    o.requestID = entry.id;
    return o;
}

} // namespace mirelto
