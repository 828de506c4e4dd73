// Sending requests, finishing their responses, the history of sends,
// captured values and the collection runner.

#include "api/ApiBuilder.h"
#include "api/ApiClient.h"
#include "api/ApiEvaluator.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "platform/Files.h"
#include "platform/SerialQueue.h"
#include "service/Telemetry.h"

#include <QCollator>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace mirelto {

namespace {

// The sort is stable, so headers of the same name, such as several Set-Cookie lines, keep the
// order in which they arrived.
void sortHeaders(std::vector<std::pair<QString, QString>>& headers)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(headers.begin(), headers.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
}

// Sets the first variable of that key (enabling it), or appends one.
void apply(std::vector<ApiPair>& variables, const QString& name, const QString& value)
{
    for (ApiPair& v : variables) {
        if (v.key == name) {
            v.value = value;
            v.enabled = true;
            return;
        }
    }
    variables.push_back(ApiPair::make(name, value, true, false));
}

// An error decides first, then the checks, and the status code only when there are no checks. A
// 404 whose checks pass counts as passed, while a 404 without checks fails and a 302 without
// checks passes.
StepStatus itemStatus(const ApiResponse& response)
{
    if (response.error)
        return StepStatus::failed;
    if (!response.checks.empty()) {
        const bool ok = std::all_of(response.checks.begin(), response.checks.end(),
                                    [](const ApiCheckResult& r) { return r.ok; });
        return ok ? StepStatus::passed : StepStatus::failed;
    }
    return response.status >= 400 ? StepStatus::failed : StepStatus::passed;
}

} // namespace

void ApiClient::send(const QString& id, Completion completion)
{
    // Secret fields are empty until the keyring has answered.
    QPointer<ApiClient> self(this);
    whenSecretsReady([self, id, completion = std::move(completion)]() mutable {
        if (self)
            self->sendNow(id, std::move(completion));
    });
}

// Builds the request, replaces a send of the same id that is still under way, and starts the task
// that ends in finish(). An unknown id returns without calling the completion, so a caller that
// waits for an answer has to look the request up first.
void ApiClient::sendNow(const QString& id, Completion completion)
{
    const ApiRequest* found = findRequest(id);
    if (!found)
        return;
    // A copy, because the user may edit or delete the stored request while the task runs. Checks,
    // captures and the history entry then use the request as it was when sent.
    const ApiRequest request = *found;
    std::variant<HTTPEngineRequest, ApiBuildError> built = ApiBuilder::urlRequest(sendable(request), variables(id), timeout_);
    // A build error becomes a response at once: no task starts, no history entry is made, and the
    // completion runs before this method returns. An earlier send of the same id is not cancelled,
    // since that happens further down.
    if (const ApiBuildError* error = std::get_if<ApiBuildError>(&built)) {
        ApiResponse response;
        response.error = error->description();
        response.date = QDateTime::currentDateTimeUtc();
        setResponse(id, response);
        if (completion)
            completion(response);
        return;
    }

    // Only one task per request is tracked. The cancelled one may still report back, and publish()
    // tells it apart by its task number.
    if (auto it = tasks_.find(id); it != tasks_.end())
        cancelTask(it->second);
    HTTPEngineRequest http = std::move(std::get<HTTPEngineRequest>(built));
    const QString url = http.url;
    // The id is known only once the engine has it; the handler runs later.
    auto task = std::make_shared<quint64>(0);
    *task = startTask(std::move(http),
                      [this, id, task, request, url, completion = std::move(completion)](const HTTPResult& r) mutable {
                          HTTPResult result = r;
                          // A result without a URL of its own takes the one that was requested, so
                          // the response still has a URL to show and to name a saved file by.
                          if (result.url.isEmpty())
                              result.url = url;
                          finish(id, *task, std::move(request), std::move(result), std::move(completion));
                      });
    tasks_[id] = *task;
    setSending(id, true);
    Telemetry::shared().track(QStringLiteral("api.send"), JSONValue::object({{QStringLiteral("method"), request.method}}));
}

// Turns the engine's result into a response in two hops: the worker evaluates checks and captures,
// then a queued call brings the outcome back to the client's thread for publish().
void ApiClient::finish(const QString& id, quint64 task, ApiRequest sent, HTTPResult result, Completion completion)
{
    ApiResponse response;
    response.data = std::move(result.body);
    response.ms = result.ms;
    response.url = result.url;
    response.date = QDateTime::currentDateTimeUtc();
    // Without a status there was no HTTP answer, so status and headers keep their defaults.
    if (result.status > 0) {
        response.status = result.status;
        response.headers = std::move(result.headers);
        sortHeaders(response.headers);
    }
    // Cancelling is tested before the general failure so that it gets a translated text instead of
    // the engine's.
    if (result.error == HTTPError::cancelled)
        response.error = L10n::tr("Cancelled", "Отменено");
    else if (!result.ok())
        response.error = result.errorText;
    response.timing = timing(result.metrics);

    if (!evaluator_)
        evaluator_ = std::make_unique<SerialQueue>(QStringLiteral("mirelto.api.checks"));
    // Responses pass through the worker in the order they came, also those
    // with nothing to evaluate, so none overtakes another.
    // Checks and captures parse the body once, and a large body takes far
    // longer than one turn of the UI thread.
    QPointer<ApiClient> self(this);
    // The worker gets the request and response by move and works on those, not on the client's
    // members, which belong to the other thread.
    evaluator_->post([self, id, task, sent = std::move(sent), response = std::move(response),
                      completion = std::move(completion)]() mutable {
        ApiEvaluator::Evaluation evaluation;
        // A failed response is not evaluated: its checks stay empty and nothing is captured from
        // it.
        if (!response.error)
            evaluation = ApiEvaluator::evaluate(sent.checks, sent.captures, response);
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, task, sent = std::move(sent), response = std::move(response),
             evaluation = std::move(evaluation), completion = std::move(completion)]() mutable {
                if (!self)
                    return;
                response.checks = std::move(evaluation.results);
                self->publish(id, task, sent, std::move(response), evaluation.captured, completion);
            },
            Qt::QueuedConnection);
    });
}

// Records a finished send. The completion comes last, when marks, variables, response and history
// are already up to date.
void ApiClient::publish(const QString& id, quint64 task, const ApiRequest& sent, ApiResponse response,
                        const std::vector<std::pair<QString, QString>>& captured, const Completion& completion)
{
    // An older task that a newer send replaced leaves the newer one's marks.
    if (auto it = tasks_.find(id); it != tasks_.end() && it->second == task) {
        tasks_.erase(it);
        setSending(id, false);
    }
    // Captured values are stored before the completion runs, so in a collection run the next
    // request is built with the values this one produced.
    if (!captured.empty()) {
        store(captured, id);
        for (const auto& pair : captured)
            response.captured << pair.first;
    }
    setResponse(id, response);

    ApiHistoryEntry entry;
    entry.id = newRecordId();
    entry.date = response.date;
    entry.request = sent;
    // The entry's status stays unset when no HTTP answer came.
    if (response.status >= 1)
        entry.status = response.status;
    entry.ms = response.ms;
    entry.error = response.error;
    // The newest entry is at the front, so the resize below drops the oldest ones.
    history_.insert(history_.begin(), std::move(entry));
    if (history_.size() > size_t(historyLimit))
        history_.resize(size_t(historyLimit));
    historyAssigned();

    if (completion)
        completion(response);
}

// Captured values go to the active environment, else to the collection of the request, else to a
// new environment that is made active so that later sends find them. An active id that matches no
// environment falls through to the next choice.
void ApiClient::store(const std::vector<std::pair<QString, QString>>& pairs, const QString& requestId)
{
    if (activeEnvironment_) {
        for (ApiEnvironment& env : environments_) {
            if (env.id != *activeEnvironment_)
                continue;
            for (const auto& [name, value] : pairs) {
                apply(env.variables, name, value);
                environmentsAssigned();
            }
            return;
        }
    }
    if (const std::optional<QString> cid = collectionID(requestId)) {
        ApiCollection* c = findCollection(*cid);
        for (const auto& [name, value] : pairs) {
            apply(c->variables, name, value);
            collectionsAssigned();
        }
        return;
    }
    ApiEnvironment local = ApiEnvironment::make(L10n::tr("Local", "Локальное"));
    for (const auto& [name, value] : pairs)
        local.variables.push_back(ApiPair::make(name, value, true, false));
    // Kept because local is moved away before the id is needed.
    const QString id = local.id;
    environments_.push_back(std::move(local));
    environmentsAssigned();
    setActiveEnvironment(id);
}

void ApiClient::setSending(const QString& id, bool on)
{
    // Signals go out only on a real change. A resend of a request that is still under way finds
    // the id already in the set and emits nothing.
    const bool changed = on ? !sending_.contains(id) : sending_.contains(id);
    if (!changed)
        return;
    if (on)
        sending_.insert(id);
    else
        sending_.remove(id);
    Q_EMIT requestStateChanged(id);
    Q_EMIT sendingChanged();
}

// MARK: The collection runner

void ApiClient::setRun(std::optional<ApiRun> run)
{
    run_ = std::move(run);
    Q_EMIT runChanged();
}

void ApiClient::runCollection(const QString& collectionId)
{
    const ApiCollection* c = findCollection(collectionId);
    // An empty or unknown collection leaves the previous run as it is.
    if (!c || c->requests.empty())
        return;
    // Clears the flag that stopRun() may have left from an earlier run; otherwise step(0) would
    // end this one at once.
    runCancelled_ = false;
    ApiRun run;
    run.id = newRecordId();
    run.collection = c->id;
    run.name = c->name;
    run.started = QDateTime::currentDateTimeUtc();
    // The list of items is fixed here, but each request is looked up again by id at its turn.
    // Edits made during the run are therefore sent, while requests added meanwhile do not join it.
    for (const ApiRequest& r : c->requests) {
        ApiRun::Item item;
        item.id = r.id;
        item.name = r.title();
        item.method = r.method;
        run.items.push_back(std::move(item));
    }
    setRun(std::move(run));
    step(0);
}

// Sends one item and goes on to the next when its response is in, so requests run strictly one
// after another and can use each other's captures.
void ApiClient::step(int index)
{
    if (!run_)
        return;
    ApiRun& run = *run_;
    // Past the last item, or after a stop, the run ends. If item 2 of 0 to 4 is stopped in flight,
    // its cancelled response marks it failed, then step(3) marks 3 and 4 skipped.
    if (index >= int(run.items.size()) || runCancelled_) {
        for (ApiRun::Item& item : run.items) {
            if (item.status == StepStatus::pending || item.status == StepStatus::running)
                item.status = StepStatus::skipped;
        }
        run.finished = true;
        Q_EMIT runChanged();
        return;
    }
    const QString runId = run.id;
    // Each step is posted, so a run of requests that fail at once (build
    // errors complete synchronously) does not recurse.
    const auto next = [this, runId, index] {
        QMetaObject::invokeMethod(this, [this, runId, index] {
            // By the time the posted call runs, the run may have been cleared or replaced; the id
            // keeps an old chain from advancing a new run.
            if (run_ && run_->id == runId)
                step(index + 1);
        }, Qt::QueuedConnection);
    };
    ApiRun::Item& item = run.items[size_t(index)];
    // A request deleted before its turn would never answer.
    if (!findRequest(item.id)) {
        item.status = StepStatus::skipped;
        Q_EMIT runChanged();
        next();
        return;
    }
    item.status = StepStatus::running;
    Q_EMIT runChanged();
    QPointer<ApiClient> self(this);
    send(item.id, [self, runId, index, next](const ApiResponse& response) {
        // A run that was replaced meanwhile is not this one's.
        if (!self || !self->run_ || self->run_->id != runId || index >= int(self->run_->items.size()))
            return;
        // The item is found again by index, because a reference taken before the send could point
        // into a run that is gone.
        ApiRun::Item& done = self->run_->items[size_t(index)];
        done.status = itemStatus(response);
        done.code = response.status;
        done.ms = response.ms;
        done.error = response.error;
        done.checks = response.checks;
        Q_EMIT self->runChanged();
        next();
    });
}

void ApiClient::stopRun()
{
    // Set even when no task is in flight: between two items it makes the step already posted end
    // the run.
    runCancelled_ = true;
    if (!run_)
        return;
    for (const ApiRun::Item& item : run_->items) {
        if (item.status != StepStatus::running)
            continue;
        if (auto it = tasks_.find(item.id); it != tasks_.end())
            cancelTask(it->second);
        // Items run one at a time, so there is no second running item to look for.
        break;
    }
}

void ApiClient::clearRun()
{
    if (!run_)
        return;
    // Stopping first cancels the request in flight. Its late response finds no run and is not
    // entered anywhere in it.
    if (!run_->finished)
        stopRun();
    setRun(std::nullopt);
}

// MARK: Saving a body

QString ApiClient::responseFileName(const ApiResponse& response)
{
    // In strict mode a malformed URL is invalid and gives the fallback name below.
    const QUrl url(response.url, QUrl::StrictMode);
    // Pretty-decoded, an escaped "/" stays escaped and the name stays one name.
    QString name = url.isValid() ? url.fileName(QUrl::PrettyDecoded) : QString();
    if (name.isEmpty() || name == u"/")
        name = QStringLiteral("response");
    // An extension is added only when the URL gave none: "users" with a JSON type becomes
    // "users.json", "report.csv" stays. JSON is tested before "text/", so "text/json" also gets
    // ".json"; other types add nothing.
    if (QFileInfo(name).suffix().isEmpty()) {
        const QString mime = response.mime();
        if (mime.contains(u"json"))
            name += QStringLiteral(".json");
        else if (mime.startsWith(u"text/"))
            name += QStringLiteral(".txt");
    }
    return name;
}

void ApiClient::saveResponse(const QString& id)
{
    const ApiResponse* response = this->response(id);
    if (!response)
        return;
    FilePanels::Save request;
    request.proposedName = responseFileName(*response);
    const QString path = FilePanels::shared().save(request);
    if (path.isEmpty())
        return;
    // The panel may have waited on the user: take the response as it is now.
    response = this->response(id);
    if (!response)
        return;
    QString error;
    if (!Files::writeAtomically(path, response->data, &error))
        setNotice(ApiFiles::writeNotice(path, error));
}

} // namespace mirelto
