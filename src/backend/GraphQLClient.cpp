/*
 * Holds the state of a GraphQL page and runs its requests. The constructor reads state, history
 * and saved queries from their files, then fills in header secrets once BackendSecrets is ready.
 * Setters change a field, signal it and schedule a delayed save, while history and saved queries
 * are written at once. send and loadSchema both go through buildRequest and start, and so share
 * one cookie jar. Each guards against late answers in its own way: send by the engine's task id,
 * loadSchema by a counter of its own.
 */
#include "backend/GraphQLClient.h"

#include "backend/BackendFiles.h"
#include "backend/BackendSecrets.h"
#include "backend/BackendStateSave.h"
#include "backend/GQLFormatter.h"
#include "backend/GQLSchema.h"
#include "backend/HeaderFields.h"
#include "backend/SpaceTrim.h"
#include "backend/StrictJSON.h"
#include "localisation/FeatureStrings.h"
#include "store/JSONValue.h"
#include "updater/Telemetry.h"

#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

namespace mirelto {

namespace {

// The scope passed to restore, lost, sendable and stateJSON. All four must get the same string to
// refer to the same header rows.
const QString stateScope = GQLFiles::folder + QLatin1Char('/') + GQLFiles::state;

// The scheme as typed: QUrl lower-cases it, and "HTTP" must not pass.
bool typedSchemeIsHttp(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // One prefix test lets both http and https through. An address without a scheme, such as
    // "localhost:8080/graphql", fails because the text before its colon is "localhost".
    return colon > 0 && text.left(colon).startsWith(QLatin1String("http"));
}

} // namespace

// A GraphQL server can report errors with HTTP status 200, so the body has to be examined. A body
// that is not a JSON object, or an empty errors array, counts as no errors. The body is parsed
// again on each call.
bool GQLResponse::hasGraphQLErrors() const
{
    const std::optional<JSONValue> json = JSONValue::parse(body);
    if (!json || !json->isObject())
        return false;
    const JSONValue* errors = json->find(u"errors");
    return errors && errors->isArray() && errors->size() > 0;
}

GraphQLClient::GraphQLClient(HttpEngine* engine, BackendSecrets* secrets, QObject* parent)
    : QObject(parent), engine_(engine), secrets_(secrets ? secrets : &BackendSecrets::shared())
{
    // The order matters here: save_ must exist before secretsLoaded() uses it, and load() must
    // have filled headers_ and keptSecrets_ before the secrets are restored into them.
    save_ = new BackendStateSave(*secrets_, saveDelayMs, [this] { saveState(); }, this);
    load();
    // Without a keyring the page says that credential headers last only this run.
    connect(secrets_, &BackendSecrets::noticeChanged, this, [this] { addNotice(secrets_->notice()); });
    addNotice(secrets_->notice());
    connect(secrets_, &BackendSecrets::loaded, this, &GraphQLClient::secretsLoaded);
    // Secrets may already be loaded by an earlier user of the same store, in which case they are
    // taken at once. Otherwise the signal connected above brings them later.
    if (secrets_->isLoaded())
        secretsLoaded();
    else
        secrets_->load();
}

GraphQLClient::~GraphQLClient()
{
    // A delayed save may still be waiting. It has to run here, while the members that saveState()
    // reads still exist.
    save_->flush();
}

HttpEngine& GraphQLClient::engine() { return engine_ ? *engine_ : HttpEngine::shared(); }

QString GraphQLClient::describe(GQLError)
{
    return BL::t("Variables must be valid JSON", "Переменные должны быть корректным JSON");
}

// Gives an empty string when the variant holds a finished request, as there is nothing to report.
QString GraphQLClient::describe(const Built& built)
{
    if (const auto* e = std::get_if<ApiBuildError>(&built))
        return e->description();
    if (const auto* e = std::get_if<GQLError>(&built))
        return describe(*e);
    return {};
}

// Fills in variables, checks the parts and returns either the request or the first error found:
// address, then headers, then variables. Nothing is sent from here, and the page's state is not
// touched.
GraphQLClient::Built GraphQLClient::buildRequest(const QString& endpoint, const std::vector<ApiPair>& headers,
                                                 const QString& query, const QString& variables,
                                                 const QString& operationName, const ApiVariables& vars)
{
    // Variables are filled in before the checks, so an endpoint that is just one variable is
    // judged by the address it expands to. The error carries that expanded text too.
    const QString resolved = vars.resolve(endpoint.trimmed());
    const QUrl url(resolved, QUrl::TolerantMode);
    if (resolved.isEmpty() || !url.isValid() || url.scheme().isEmpty() || !typedSchemeIsHttp(resolved))
        return ApiBuildError {ApiBuildError::Kind::badURL, resolved};

    HttpRequest request;
    request.method = "POST";
    request.url = url.toString(QUrl::FullyEncoded);
    request.timeout = requestTimeout;
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                       {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    for (const ApiPair& row : headers) {
        if (!row.enabled || row.key.isEmpty())
            continue;
        // Name and value are checked after substitution, because a variable can bring in a
        // character that the typed text did not have. The error names the header but leaves out
        // its value.
        const QString name = vars.resolve(row.key);
        const QString value = vars.resolve(row.value);
        // A line break would end the field early and smuggle in another.
        if (!HttpEngine::isToken(name.toUtf8()) || !HttpEngine::isFieldValue(value))
            return ApiBuildError {ApiBuildError::Kind::header, name};
        setHeaderField(request.headers, name, value);
    }

    JSONValue body = JSONValue::object({{QStringLiteral("query"), vars.resolve(query)}});
    // Substitution works on the raw text before it is parsed, so what a variable expands to must
    // leave valid JSON behind. Blank text sends no "variables" member at all, and a lone scalar
    // such as 5 is refused.
    const QString variablesText = vars.resolve(variables).trimmed();
    if (!variablesText.isEmpty()) {
        JSONParseResult parsed = JSONValue::parseUtf8(variablesText.toUtf8());
        if (!parsed || !(parsed.value->isObject() || parsed.value->isArray()))
            return GQLError::badVariables;
        body.insert(QStringLiteral("variables"), std::move(*parsed.value));
    }
    // Unlike the query and the variables, the operation name is sent without variable
    // substitution. A blank one is left out of the body.
    const QString name = trimSpacesAndTabs(operationName);
    if (!name.isEmpty())
        body.insert(QStringLiteral("operationName"), name);
    request.body = body.toCompactJson();
    return request;
}

// Loading and saving.

void GraphQLClient::load()
{
    // Each of the three callbacks returns false when the JSON does not have the expected form, and
    // then leaves the members as they were. Fields are assigned directly rather than through the
    // setters, so loading emits no change signals for them and schedules no save.
    QString notice = BackendFiles::load(GQLFiles::folder, GQLFiles::state, [this](const JSONValue& v) {
        std::optional<GQLState> state = GQLState::fromJSON(v);
        if (!state)
            return false;
        endpoint_ = state->endpoint;
        headers_ = std::move(state->headers);
        // Kept aside until the secrets are available; secretsLoaded() uses it to complete the
        // header rows.
        keptSecrets_ = ApiKeptSecrets::read(v);
        query_ = state->query;
        variables_ = state->variables;
        operationName_ = state->operationName;
        return true;
    });
    addNotice({notice, {}});
    notice = BackendFiles::load(GQLFiles::folder, GQLFiles::history, [this](const JSONValue& v) {
        auto list = GQLHistoryEntry::listFromJSON(v);
        if (list)
            history_ = std::move(*list);
        return list.has_value();
    });
    addNotice({notice, {}});
    notice = BackendFiles::load(GQLFiles::folder, GQLFiles::saved, [this](const JSONValue& v) {
        auto list = GQLSavedQuery::listFromJSON(v);
        if (list)
            saved_ = std::move(*list);
        return list.has_value();
    });
    addNotice({notice, {}});
}

void GraphQLClient::secretsLoaded()
{
    // The exchange empties keptSecrets_, so the data from the file is applied only once. The
    // restore comes before save_ is told, so that a save which follows reads the completed rows.
    if (secrets_->restore(stateScope, headers_, std::exchange(keptSecrets_, {})))
        Q_EMIT headersChanged();
    save_->secretsLoaded();
}

void GraphQLClient::addNotice(UserNotice notice)
{
    // Callers pass the result of a load or save without looking at it, so an empty text, meaning
    // nothing to report, is filtered out here.
    if (!notice.text.isEmpty() && UserNotice::add(notices_, std::move(notice)))
        Q_EMIT fileNoticeChanged();
}

void GraphQLClient::clearFileNotice()
{
    if (notices_.empty())
        return;
    notices_.clear();
    Q_EMIT fileNoticeChanged();
}

bool GraphQLClient::headerLost(const ApiPair& row) const
{
    return secrets_->lost(stateScope, row);
}

void GraphQLClient::scheduleSave() { save_->schedule(); }

void GraphQLClient::flush() { save_->flush(); }

// Runs as the callback of save_, not directly from the setters. The header rows go through
// stateJSON, which gets the scope along with the state.
void GraphQLClient::saveState()
{
    GQLState state;
    state.endpoint = endpoint_;
    state.headers = headers_;
    state.query = query_;
    state.variables = variables_;
    state.operationName = operationName_;
    const QString notice = BackendFiles::saveOrNotice(secrets_->stateJSON(stateScope, state), GQLFiles::folder,
                                                      GQLFiles::state);
    addNotice({notice, {}});
    // Emitted after a failed write as well; the failure is reported through the notice.
    Q_EMIT stateSaved();
}

void GraphQLClient::writeHistory()
{
    if (const QString notice = BackendFiles::saveOrNotice(recordsToJSON(history_), GQLFiles::folder, GQLFiles::history); !notice.isEmpty())
        addNotice({notice, {}});
}

void GraphQLClient::writeSaved()
{
    if (const QString notice = BackendFiles::saveOrNotice(recordsToJSON(saved_), GQLFiles::folder, GQLFiles::saved); !notice.isEmpty())
        addNotice({notice, {}});
}

// Fields.

void GraphQLClient::setEndpoint(const QString& text)
{
    if (text != endpoint_) {
        endpoint_ = text;
        Q_EMIT endpointChanged();
    }
    scheduleSave();
}

void GraphQLClient::setHeaders(std::vector<ApiPair> rows)
{
    if (rows != headers_) {
        headers_ = std::move(rows);
        Q_EMIT headersChanged();
    }
    scheduleSave();
}

void GraphQLClient::setQuery(const QString& text)
{
    if (text != query_) {
        query_ = text;
        Q_EMIT queryChanged();
    }
    scheduleSave();
}

void GraphQLClient::setVariables(const QString& text)
{
    if (text != variables_) {
        variables_ = text;
        Q_EMIT variablesChanged();
    }
    scheduleSave();
}

void GraphQLClient::setOperationName(const QString& text)
{
    if (text != operationName_) {
        operationName_ = text;
        Q_EMIT operationNameChanged();
    }
    scheduleSave();
}

void GraphQLClient::setHistory(std::vector<GQLHistoryEntry> entries)
{
    history_ = std::move(entries);
    // Entries are ordered newest first, as finish() puts them in front, so cutting the end drops
    // the oldest.
    if (history_.size() > size_t(historyLimit))
        history_.resize(size_t(historyLimit));
    writeHistory();
    Q_EMIT historyChanged();
}

void GraphQLClient::removeHistory(const QString& id)
{
    std::vector<GQLHistoryEntry> entries = history_;
    std::erase_if(entries, [&](const GQLHistoryEntry& e) { return e.id == id; });
    // An unknown id leaves the list as it is, with no file write and no signal.
    if (entries.size() != history_.size())
        setHistory(std::move(entries));
}

void GraphQLClient::clearHistory() { setHistory({}); }

void GraphQLClient::setSaved(std::vector<GQLSavedQuery> queries)
{
    saved_ = std::move(queries);
    writeSaved();
    Q_EMIT savedChanged();
}

void GraphQLClient::removeSaved(const QString& id)
{
    std::vector<GQLSavedQuery> queries = saved_;
    std::erase_if(queries, [&](const GQLSavedQuery& q) { return q.id == id; });
    if (queries.size() != saved_.size())
        setSaved(std::move(queries));
}

void GraphQLClient::setSending(bool on)
{
    if (on == sending_)
        return;
    sending_ = on;
    Q_EMIT sendingChanged();
}

void GraphQLClient::setLoadingSchema(bool on)
{
    if (on == loadingSchema_)
        return;
    loadingSchema_ = on;
    Q_EMIT loadingSchemaChanged();
}

void GraphQLClient::setSchemaError(const QString& text)
{
    if (text == schemaError_)
        return;
    schemaError_ = text;
    Q_EMIT schemaErrorChanged();
}

void GraphQLClient::setResponse(GQLResponse response)
{
    response_ = std::move(response);
    Q_EMIT responseChanged();
}

// Sending.

quint64 GraphQLClient::start(HttpRequest request, std::function<void(const HttpResult&)> done)
{
    // The session of this tool: cookies of its own in memory, the engine's
    // verification and http(s)-only redirects.
    if (!cookies_)
        cookies_ = engine().makeCookieJar();
    request.cookies = cookies_;
    request.followRedirects = true;
    request.verifyTls = true;
    request.maxBodyBytes = maxResponseBytes;
    return engine().send(std::move(request), this, std::move(done));
}

void GraphQLClient::send(const ApiVariables& vars)
{
    // Only one query runs at a time; a second call is ignored until the first has finished or been
    // cancelled.
    if (sending_)
        return;
    Built built =
        buildRequest(endpoint_, secrets_->sendable(stateScope, headers_), query_, variables_, operationName_, vars);
    // A request that could not be built is shown as a response with an error text. It makes no
    // history entry and never turns the sending state on.
    if (!std::holds_alternative<HttpRequest>(built)) {
        GQLResponse failed;
        failed.error = describe(built);
        setResponse(std::move(failed));
        return;
    }
    setSending(true);
    QElapsedTimer clock;
    clock.start();
    // The page's text is copied now, so edits made while the request runs do not end up in its
    // history entry. It is kept as typed, before variables are filled in, and the headers are not
    // part of it.
    GQLHistoryEntry entry;
    entry.endpoint = endpoint_;
    entry.query = query_;
    entry.variables = variables_;
    entry.operationName = operationName_;
    Telemetry::shared().track(QStringLiteral("backend.graphql.send"), JSONValue::object());

    // The engine gives the id only once the request is on its way.
    auto id = std::make_shared<quint64>(0);
    *id = start(std::move(std::get<HttpRequest>(built)), [this, id, clock, entry](const HttpResult& result) {
        finish(*id, result, double(clock.nsecsElapsed()) / 1e6, entry);
    });
    task_ = *id;
}

// The page leaves the sending state at once instead of waiting for the engine to answer. A schema
// load is not affected, as its id is not kept.
void GraphQLClient::cancel()
{
    if (task_)
        engine().cancel(task_);
    setSending(false);
}

void GraphQLClient::finish(quint64 task, const HttpResult& result, double ms, GQLHistoryEntry entry)
{
    GQLResponse response;
    response.ms = ms;
    if (!result.ok()) {
        response.error = result.errorText;
    } else {
        response.status = result.status;
        // Counts the bytes received, so the size is right even when the body cannot be decoded as
        // text.
        response.size = result.body.size();
        // Invalid UTF-8 shows as no body rather than replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder does its work during this conversion to QString, so hasError() may only be
        // asked afterwards. In stateless mode a character cut off at the end also counts as an
        // error.
        QString body = decoder(result.body);
        if (!decoder.hasError())
            response.body = std::move(body);
        response.headers = result.headers;
        // A stable sort keeps repeated fields, such as several Set-Cookie lines, in the order in
        // which they arrived.
        std::stable_sort(response.headers.begin(), response.headers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // A completion of a request the page has replaced still goes into the
    // history, but the screen belongs to the request that is current.
    if (task == task_) {
        setSending(false);
        // Passed as a copy, because the status is still needed for the history entry below.
        setResponse(response);
    }
    // Id and date are given on completion, so the history is ordered by when requests ended, not
    // by when they were sent. Failed requests are recorded too.
    entry.id = newRecordId();
    entry.date = ReferenceDate::now();
    entry.status = response.status;
    entry.ms = ms;
    std::vector<GQLHistoryEntry> entries;
    entries.reserve(history_.size() + 1);
    entries.push_back(std::move(entry));
    entries.insert(entries.end(), history_.begin(), history_.end());
    setHistory(std::move(entries));
}

// Can be called while an earlier load is still running: the newer one takes over and the older
// answer is dropped on arrival. A failed load sets the error but leaves the previous schema in
// place.
void GraphQLClient::loadSchema(const ApiVariables& vars)
{
    Built built = buildRequest(endpoint_, secrets_->sendable(stateScope, headers_), GQLSchema::introspectionQuery(),
                               QString(), QStringLiteral("IntrospectionQuery"), vars);
    if (!std::holds_alternative<HttpRequest>(built)) {
        setSchemaError(describe(built));
        return;
    }
    // The number is taken only after the request has been built, so a bad endpoint does not
    // invalidate a load already under way.
    const quint64 load = ++schemaLoad_;
    setLoadingSchema(true);
    setSchemaError(QString());
    start(std::move(std::get<HttpRequest>(built)), [this, load](const HttpResult& result) {
        // An outdated answer must return before touching the loading flag or the error, since both
        // now belong to the newer load.
        if (load != schemaLoad_)
            return;
        if (!result.ok()) {
            setLoadingSchema(false);
            setSchemaError(result.errorText);
            return;
        }
        // Introspection answers run to megabytes: read them off the UI thread.
        QPointer<GraphQLClient> self(this);
        // The worker only parses. The outcome returns through a queued call, so the client's
        // members are changed on its own thread.
        QThreadPool::globalInstance()->start([self, load, body = result.body] {
            auto outcome = std::make_shared<GQLSchemaResult>(GQLSchema::parse(body));
            QMetaObject::invokeMethod(
                self.data(),
                [self, load, outcome] {
                    // The number is compared a second time because another load may have started
                    // while this answer was being parsed.
                    if (!self || load != self->schemaLoad_)
                        return;
                    self->setLoadingSchema(false);
                    if (!*outcome) {
                        self->setSchemaError(outcome->error.message());
                        return;
                    }
                    self->schema_ = outcome->schema;
                    Q_EMIT self->schemaChanged();
                },
                Qt::QueuedConnection);
        });
    });
}

// Editing.

void GraphQLClient::prettify()
{
    setQuery(GQLFormatter::prettify(query_));
    const QString trimmed = variables_.trimmed();
    if (trimmed.isEmpty())
        return;
    // Variables that are not valid JSON stay exactly as typed, while the query is still
    // reformatted.
    if (const std::optional<JSONValue> parsed = JSONValue::parse(trimmed))
        setVariables(QString::fromUtf8(parsed->toPrettyJson(true)));
}

// Saving under an existing name replaces that query in place and keeps its id, so references by id
// stay valid. A new name goes to the front of the list. Endpoint and headers are not saved with
// it.
void GraphQLClient::saveCurrent(const QString& name)
{
    GQLSavedQuery query;
    query.id = newRecordId();
    query.name = name;
    query.query = query_;
    query.variables = variables_;
    query.operationName = operationName_;
    std::vector<GQLSavedQuery> queries = saved_;
    const auto same = std::find_if(queries.begin(), queries.end(), [&](const GQLSavedQuery& q) { return q.name == name; });
    if (same == queries.end()) {
        queries.insert(queries.begin(), std::move(query));
    } else {
        query.id = same->id;
        *same = std::move(query);
    }
    setSaved(std::move(queries));
}

// Leaves the endpoint and headers alone, as a saved query does not contain them. Nothing is sent.
void GraphQLClient::open(const GQLSavedQuery& query)
{
    setQuery(query.query);
    setVariables(query.variables);
    setOperationName(query.operationName);
}

// Brings back the endpoint as well, since a history entry records where the query went. The
// headers stay as they are on the page.
void GraphQLClient::open(const GQLHistoryEntry& entry)
{
    setEndpoint(entry.endpoint);
    setQuery(entry.query);
    setVariables(entry.variables);
    setOperationName(entry.operationName);
}

} // namespace mirelto
