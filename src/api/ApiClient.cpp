/*
 * Keeps the API client's data in memory and turns edits of its saved part into signals and a
 * delayed write. Construction reads the settings and the files, then starts a keyring search;
 * applySecrets merges its answer later, and a save asked for before that is only remembered. Edits
 * of collections, environments, the active environment and history end in the matching Assigned
 * method, which emits and restarts the save timer, so a new edit must end there too. The draft,
 * the selection and the responses are not part of what is saved. Requests go out through an engine
 * looked up on first use, sharing one cookie jar.
 */
#include "api/ApiClient.h"

#include "api/ApiFiles.h"
#include "api/ApiKeptSecrets.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "platform/FeatureFiles.h"
#include "platform/SerialQueue.h"
#include "store/EventRecords.h"
#include "ui/Pretty.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace mirelto {

namespace {

// These names are the keys of stored settings: with a changed name, the user's earlier choice is
// no longer found and the default in the constructor applies.
const QString timeoutKey = QStringLiteral("api.timeout");
const QString redirectsKey = QStringLiteral("api.redirects");
const QString sslKey = QStringLiteral("api.ssl");

// The text depends on whether the unreadable file got a new place. With no aside path it still
// stands where it was, so the user is told that changes will not outlast the session; otherwise
// the new place is named.
QString unreadableNotice(const QString& path, const ApiFiles::FileState& state)
{
    if (state.aside.isEmpty())
        return L10n::tr(L10nText::of("{1} could not be read or moved aside, so MirelTo will not write over it. "
                                     "Changes are kept only until MirelTo quits.",
                                     path),
                        L10nText::of("Не удалось прочитать {1} или отложить его в сторону, поэтому MirelTo не "
                                     "будет его перезаписывать. Изменения хранятся только до выхода из MirelTo.",
                                     path));
    return L10n::tr(
        L10nText::of("{1} could not be read. It was moved to {2}, and the API client starts without it.", path,
                     state.aside),
        L10nText::of("Не удалось прочитать {1}. Файл перемещён в {2}, и клиент API начинает без него.", path,
                     state.aside));
}

// The reason goes in as the notice's second part, apart from the text. removeNotice compares texts
// alone, so two keyring failures with different reasons count as the same notice there.
UserNotice keyringNotice(const QString& reason)
{
    return {L10n::tr("The system keyring is not available. Tokens and passwords are kept only until MirelTo quits.",
                     "Системная связка ключей недоступна. Токены и пароли хранятся только до выхода из MirelTo."),
            reason};
}

// Adds to what vars already holds, and a later value replaces an earlier one under the same key.
// Callers set precedence by the order of their calls. Disabled rows and rows without a key are
// passed over, so a disabled row does not hide an earlier value.
void addVariables(ApiVariables& vars, const std::vector<ApiPair>& pairs)
{
    for (const ApiPair& p : pairs) {
        if (p.enabled && !p.key.isEmpty())
            vars.values.insert(p.key, p.value);
    }
}

} // namespace

ApiClient::ApiClient(QObject* parent) : QObject(parent), files_(std::make_unique<ApiFiles>(folder()))
{
    const Defaults& defaults = Defaults::standard();
    timeout_ = defaults.number(timeoutKey).value_or(30.0);
    followRedirects_ = defaults.boolean(redirectsKey).value_or(true);
    verifySSL_ = defaults.boolean(sslKey).value_or(true);
    // The delegate has its own copies of these two settings and applies them when a request
    // starts, so they must match from the beginning; the setters keep both sides equal.
    delegate_.followRedirects = followRedirects_;
    delegate_.verifySSL = verifySSL_;

    saveTimer_.setSingleShot(true);
    // Single shot with a restart on each change gives one write per burst. With the 500 ms delay,
    // changes at 0, 300 and 600 ms lead to one save at about 1100 ms.
    saveTimer_.setInterval(saveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &ApiClient::save);

    load();
    // Comes after load, because applySecrets fills fields of the collections and history that load
    // has put in place.
    files_->search(this, [this] { applySecrets(); });
    // Pending changes are written when the application quits, even if this object is destroyed
    // later or not at all. The destructor flushes as well, for a client that goes earlier.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ApiClient::flush);
}

ApiClient::~ApiClient()
{
    flush();
}

QString ApiClient::folder()
{
    return FeatureFiles::folder(QStringLiteral("API"));
}

// MARK: Files

void ApiClient::load()
{
    // The setters below end in scheduleSave, which does nothing while this is set. Without it,
    // merely reading the files would start a save of them.
    loading_ = true;
    ApiFiles::Loaded loaded = files_->read();
    workspaceFile_ = loaded.workspaceFile;
    historyFile_ = loaded.historyFile;
    clearSecrets_ = loaded.clearSecrets;
    // Held until the keyring answers; only then can applySecrets tell which of these fields stayed
    // without a value.
    keptSecrets_ = std::move(loaded.kept);
    setCollections(std::move(loaded.workspace.collections));
    setEnvironments(std::move(loaded.workspace.environments));
    setActiveEnvironment(std::move(loaded.workspace.activeEnvironment));
    setHistory(std::move(loaded.history));
    selectFirstRequest();

    if (workspaceFile_.unreadable)
        addNotice({unreadableNotice(files_->workspacePath(), workspaceFile_), {}});
    if (historyFile_.unreadable)
        addNotice({unreadableNotice(files_->historyPath(), historyFile_), {}});
    loading_ = false;
}

// Runs from the search's callback or directly from flush, whichever comes first. Taking the search
// result empties it, so the second call finds nothing and returns, and the merge happens once.
void ApiClient::applySecrets()
{
    std::optional<KeychainSearch> found = files_->takeSearch();
    if (!found)
        return;
    if (found->ok) {
        // Signals are emitted directly instead of through the Assigned methods, since filling in
        // stored secrets is not an edit and must not schedule a save.
        if (ApiFiles::fillSecrets(collections_, history_, found->items)) {
            Q_EMIT collectionsChanged();
            Q_EMIT historyChanged();
        }
    } else {
        addNotice(keyringNotice(found->error));
        // Without a keyring, values still in the clear stay where they are
        // until the user changes something.
        clearSecrets_ = false;
    }
    // Computed after the fill, so that fields the keyring has just supplied are not counted as
    // lost. After a failed search nothing was filled from it.
    lostSecrets_ = ApiFiles::lostSecrets(collections_, history_, keptSecrets_);
    keptSecrets_.clear();
    if (!lostSecrets_.empty())
        Q_EMIT collectionsChanged();
    // Set before the saves below, since save only records a request while this is false, and
    // before the waiters run.
    secretsReady_ = true;
    Q_EMIT secretsLoaded();
    // A save that was asked for earlier is an ordinary one and covers the values read in the clear
    // too, so the migration is dropped. Only when no save was waiting is the write marked as a
    // pure migration.
    if (saveAfterSecrets_) {
        saveAfterSecrets_ = false;
        clearSecrets_ = false;
        save();
    } else if (clearSecrets_) {
        clearSecrets_ = false;
        migrate_ = true;
        save();
    }
    // The list is emptied before any waiter runs. A waiter that calls whenSecretsReady again has
    // its work run at once, because secretsReady_ is already true, and nothing is added to the
    // list being walked.
    std::vector<std::function<void()>> waiters = std::move(secretsWaiters_);
    secretsWaiters_.clear();
    for (auto& work : waiters)
        work();
}

void ApiClient::whenSecretsReady(std::function<void()> work)
{
    if (secretsReady_)
        work();
    else
        secretsWaiters_.push_back(std::move(work));
}

void ApiClient::scheduleSave()
{
    if (loading_)
        return;
    saveTimer_.start();
}

void ApiClient::save()
{
    // This write covers every change so far, so the pending timer would only repeat it.
    saveTimer_.stop();
    // A save before the keyring's secrets are in would take their empty
    // fields for removed ones.
    if (!secretsReady_) {
        saveAfterSecrets_ = true;
        return;
    }
    // The worker gets its own copies, so edits made here while the files are being written do not
    // touch what it reads.
    ApiFiles::Snapshot snapshot;
    snapshot.workspace.collections = collections_;
    snapshot.workspace.environments = environments_;
    snapshot.workspace.activeEnvironment = activeEnvironment_;
    snapshot.history = history_;
    snapshot.writeWorkspace = workspaceFile_.writable();
    snapshot.writeHistory = historyFile_.writable();
    // Both flags go off for a file that could not be read, because the data in memory then says
    // nothing about what that file held.
    snapshot.pruneWorkspace = !workspaceFile_.unreadable;
    snapshot.pruneHistory = !historyFile_.unreadable;
    // Read and cleared in one step: the mark applies to this write alone, and the next one is
    // ordinary again.
    snapshot.migration = std::exchange(migrate_, false);
    snapshot.lost = lostSecrets_;
    files_->write(std::move(snapshot), this, [this](const ApiFiles::WriteResult& result) {
        std::optional<UserNotice> problem;
        // One problem is reported per save, the workspace file's before the history's and the
        // keyring's last. If both files fail, the history error shows only once the workspace can
        // be written.
        if (!result.workspaceError.isEmpty())
            problem = UserNotice {ApiFiles::writeNotice(files_->workspacePath(), result.workspaceError), {}};
        else if (!result.historyError.isEmpty())
            problem = UserNotice {ApiFiles::writeNotice(files_->historyPath(), result.historyError), {}};
        else if (!result.keyringError.isEmpty())
            problem = keyringNotice(result.keyringError);
        if (problem) {
            // At most one save notice is kept. A different failure replaces the earlier one, while
            // the same text stays where it is.
            if (fileNotice_ && fileNotice_->text != problem->text)
                removeNotice(*fileNotice_);
            fileNotice_ = problem;
            addNotice(*problem);
        } else if (fileNotice_) {
            // The problem a failed save reported is over.
            removeNotice(*fileNotice_);
            fileNotice_.reset();
        }
        Q_EMIT saved();
    });
}

void ApiClient::flush()
{
    // The search's callback cannot run while this thread is blocked here, so its result is taken
    // by hand after the wait. Without this step a save held back for the secrets would be lost on
    // quitting.
    if (!secretsReady_) {
        files_->waitIdle();
        applySecrets();
    }
    if (saveTimer_.isActive())
        save();
    // save only hands its work over, so the wait must follow it for the data to be on disk on
    // return.
    files_->waitIdle();
}

// MARK: Published fields

void ApiClient::setCollections(std::vector<ApiCollection> collections)
{
    collections_ = std::move(collections);
    collectionsAssigned();
}

void ApiClient::setEnvironments(std::vector<ApiEnvironment> environments)
{
    environments_ = std::move(environments);
    environmentsAssigned();
}

void ApiClient::setActiveEnvironment(std::optional<QString> id)
{
    activeEnvironment_ = std::move(id);
    activeEnvironmentAssigned();
}

void ApiClient::setHistory(std::vector<ApiHistoryEntry> history)
{
    history_ = std::move(history);
    historyAssigned();
}

bool ApiClient::secretLost(const QString& requestId, const QString& field) const
{
    return !lostSecrets_.empty() && lostSecrets_.count(ApiFiles::workspaceAccount(requestId, field));
}

// Works on its own copy, so the stored request keeps its headers and its kind of authorization. A
// lost credential turns authorization off for this send instead of sending an empty one.
ApiRequest ApiClient::sendable(ApiRequest request) const
{
    if (lostSecrets_.empty())
        return request;
    ApiKeptSecrets::leaveOut(request.headers, [&](const ApiPair& header) {
        return secretLost(request.id, ApiKeptSecrets::headerField(header.id));
    });
    const ApiAuth& auth = request.auth;
    // Only the field of the chosen kind counts: a lost password does not matter to a bearer
    // request. A field that has a value again is sent even if it is still listed as lost.
    const bool lost = (auth.kind == ApiAuthKind::bearer && auth.token.isEmpty() && secretLost(request.id, QStringLiteral("token")))
        || (auth.kind == ApiAuthKind::basic && auth.password.isEmpty() && secretLost(request.id, QStringLiteral("password")))
        || (auth.kind == ApiAuthKind::apiKey && auth.keyValue.isEmpty() && secretLost(request.id, QStringLiteral("keyValue")));
    if (lost)
        request.auth.kind = ApiAuthKind::none;
    return request;
}

void ApiClient::collectionsAssigned(int collection, int request)
{
    // A lost field the user has filled in is an ordinary one from then on.
    if (!lostSecrets_.empty())
        lostSecrets_ = ApiFiles::lostSecrets(collections_, history_, lostSecrets_);
    // Recorded before the signal, so that a handler reading lastCollectionsChange sees this
    // change. A serial that has jumped by more than one tells a view that it missed a change and
    // cannot rely on the place given.
    collectionsChange_ = {collectionsChange_.serial + 1, collection, request};
    Q_EMIT collectionsChanged();
    scheduleSave();
}

void ApiClient::environmentsAssigned()
{
    Q_EMIT environmentsChanged();
    scheduleSave();
}

void ApiClient::activeEnvironmentAssigned()
{
    Q_EMIT activeEnvironmentChanged();
    scheduleSave();
}

void ApiClient::historyAssigned()
{
    Q_EMIT historyChanged();
    scheduleSave();
}

void ApiClient::setSelected(std::optional<QString> id)
{
    if (selected_ == id)
        return;
    selected_ = std::move(id);
    Q_EMIT selectedChanged();
}

void ApiClient::setDraft(std::optional<ApiRequest> request)
{
    draft_ = std::move(request);
    Q_EMIT draftChanged();
}

// The pointer refers to the stored response. It stays valid while others are added, but a new
// response for this id overwrites the object and removeResponse destroys it.
const ApiResponse* ApiClient::response(const QString& id) const
{
    auto it = responses_.find(id);
    return it == responses_.end() ? nullptr : &it->second;
}

void ApiClient::setResponse(const QString& id, ApiResponse response)
{
    responses_.insert_or_assign(id, std::move(response));
    Q_EMIT requestStateChanged(id);
    Q_EMIT responsesChanged();
}

void ApiClient::removeResponse(const QString& id)
{
    if (responses_.erase(id)) {
        Q_EMIT requestStateChanged(id);
        Q_EMIT responsesChanged();
    }
}

void ApiClient::setNotice(const QString& text)
{
    std::vector<UserNotice> notices;
    if (!text.isEmpty())
        notices.push_back({text, {}});
    if (notices_ == notices)
        return;
    notices_ = std::move(notices);
    Q_EMIT noticeChanged();
}

void ApiClient::addNotice(UserNotice notice)
{
    if (UserNotice::add(notices_, std::move(notice)))
        Q_EMIT noticeChanged();
}

void ApiClient::removeNotice(const UserNotice& notice)
{
    const auto gone = std::remove_if(notices_.begin(), notices_.end(),
                                     [&](const UserNotice& n) { return n.text == notice.text; });
    if (gone == notices_.end())
        return;
    notices_.erase(gone, notices_.end());
    Q_EMIT noticeChanged();
}

void ApiClient::setTimeout(double seconds)
{
    // Stored even when the value is the current one, so a choice equal to the default is written
    // down as well; only the signal depends on a change.
    Defaults::standard().setNumber(timeoutKey, seconds);
    if (timeout_ == seconds)
        return;
    timeout_ = seconds;
    Q_EMIT timeoutChanged();
}

void ApiClient::setFollowRedirects(bool on)
{
    Defaults::standard().setBool(redirectsKey, on);
    delegate_.followRedirects = on;
    if (followRedirects_ == on)
        return;
    followRedirects_ = on;
    Q_EMIT followRedirectsChanged();
}

void ApiClient::setVerifySSL(bool on)
{
    Defaults::standard().setBool(sslKey, on);
    delegate_.verifySSL = on;
    if (verifySSL_ == on)
        return;
    verifySSL_ = on;
    Q_EMIT verifySSLChanged();
}

// MARK: Lookups

const ApiRequest* ApiClient::findRequest(const QString& id) const
{
    if (draft_ && draft_->id == id)
        return &*draft_;
    for (const ApiCollection& c : collections_) {
        for (const ApiRequest& r : c.requests) {
            if (r.id == id)
                return &r;
        }
    }
    return nullptr;
}

std::optional<ApiRequest> ApiClient::request(const QString& id) const
{
    if (const ApiRequest* r = findRequest(id))
        return *r;
    return std::nullopt;
}

std::optional<QString> ApiClient::collectionID(const QString& requestId) const
{
    for (const ApiCollection& c : collections_) {
        for (const ApiRequest& r : c.requests) {
            if (r.id == requestId)
                return c.id;
        }
    }
    return std::nullopt;
}

bool ApiClient::isDraft(const QString& id) const { return draft_ && draft_->id == id; }

ApiCollection* ApiClient::findCollection(const QString& id)
{
    auto it = std::find_if(collections_.begin(), collections_.end(),
                           [&](const ApiCollection& c) { return c.id == id; });
    return it == collections_.end() ? nullptr : &*it;
}

const ApiEnvironment* ApiClient::environment() const
{
    if (!activeEnvironment_)
        return nullptr;
    for (const ApiEnvironment& e : environments_) {
        if (e.id == *activeEnvironment_)
            return &e;
    }
    return nullptr;
}

ApiVariables ApiClient::environmentVariables() const
{
    ApiVariables vars;
    if (const ApiEnvironment* env = environment())
        addVariables(vars, env->variables);
    return vars;
}

// The environment is added last and wins: with host = a in the collection and host = b in the
// active environment, the result is b. A draft belongs to no collection and gets the environment's
// values alone.
ApiVariables ApiClient::variables(const QString& requestId) const
{
    ApiVariables vars;
    if (const std::optional<QString> cid = collectionID(requestId)) {
        for (const ApiCollection& c : collections_) {
            if (c.id == *cid) {
                addVariables(vars, c.variables);
                break;
            }
        }
    }
    if (const ApiEnvironment* env = environment())
        addVariables(vars, env->variables);
    return vars;
}

// Only the first collection is considered; when it is empty the selection is cleared, whatever the
// later ones hold.
void ApiClient::selectFirstRequest()
{
    if (!collections_.empty() && !collections_.front().requests.empty())
        setSelected(collections_.front().requests.front().id);
    else
        setSelected(std::nullopt);
}

// MARK: Collections

QString ApiClient::ensureCollection()
{
    if (!collections_.empty())
        return collections_.front().id;
    ApiCollection c = ApiCollection::make(L10n::tr("My requests", "Мои запросы"));
    const QString id = c.id;
    collections_.push_back(std::move(c));
    collectionsAssigned();
    return id;
}

void ApiClient::newCollection(const std::optional<QString>& name)
{
    collections_.push_back(ApiCollection::make(name.value_or(L10n::tr("New collection", "Новая коллекция"))));
    collectionsAssigned();
}

void ApiClient::renameCollection(const QString& id, const QString& name)
{
    if (ApiCollection* c = findCollection(id)) {
        c->name = name;
        collectionsAssigned();
    }
}

void ApiClient::toggleCollection(const QString& id)
{
    if (ApiCollection* c = findCollection(id)) {
        // Whether a collection is open is part of the saved data, so folding one also schedules a
        // write.
        c->open = !c->open;
        collectionsAssigned();
    }
}

void ApiClient::deleteCollection(const QString& id)
{
    auto it = std::find_if(collections_.begin(), collections_.end(),
                           [&](const ApiCollection& c) { return c.id == id; });
    if (it == collections_.end())
        return;
    // The ids are gathered before the erase, which ends the iterator's life, to tell afterwards
    // whether the selected request went with the collection.
    QSet<QString> ids;
    for (const ApiRequest& r : it->requests)
        ids.insert(r.id);
    collections_.erase(it);
    collectionsAssigned();
    if (selected_ && ids.contains(*selected_)) {
        if (draft_)
            setSelected(draft_->id);
        else
            selectFirstRequest();
    }
}

// MARK: Requests

void ApiClient::update(const ApiRequest& request)
{
    if (draft_ && draft_->id == request.id) {
        // An unchanged request is dropped here and below, so a view that writes back what it was
        // shown causes no signal and no save.
        if (*draft_ == request)
            return;
        setDraft(request);
        return;
    }
    for (size_t ci = 0; ci < collections_.size(); ++ci) {
        std::vector<ApiRequest>& requests = collections_[ci].requests;
        for (size_t ri = 0; ri < requests.size(); ++ri) {
            ApiRequest& r = requests[ri];
            if (r.id != request.id)
                continue;
            if (r == request)
                return;
            r = request;
            // The exact place lets views refresh one row; an edit that adds, removes or reorders
            // requests must pass no place.
            collectionsAssigned(int(ci), int(ri));
            return;
        }
    }
}

void ApiClient::newRequest(const std::optional<QString>& collection)
{
    // The target is the given collection, else the selected request's, else the first one, made if
    // needed. A selected draft has no collection and so leads to the first. An unknown given id
    // adds nothing.
    QString target;
    if (collection)
        target = *collection;
    else if (std::optional<QString> c = collectionID(selected_.value_or(QString())))
        target = *c;
    else
        target = ensureCollection();
    ApiCollection* c = findCollection(target);
    if (!c)
        return;
    ApiRequest request = ApiRequest::make(QString(), QStringLiteral("GET"), QString());
    const QString id = request.id;
    c->requests.push_back(std::move(request));
    c->open = true;
    collectionsAssigned();
    setSelected(id);
}

void ApiClient::duplicate(const QString& id)
{
    const std::optional<ApiRequest> source = request(id);
    if (!source)
        return;
    ApiRequest copy = source->copy();
    copy.name = source->title() + L10n::tr(" copy", " копия");
    const bool fromDraft = isDraft(id);
    const QString target = fromDraft ? ensureCollection() : collectionID(id).value_or(QString());
    ApiCollection* c = findCollection(target);
    if (!c)
        return;
    const QString copyId = copy.id;
    // A saved request's copy goes right behind it: duplicating A in A, B gives A, copy, B. A draft
    // has no place in the list, so its copy goes to the end.
    auto at = fromDraft ? c->requests.end()
                        : std::find_if(c->requests.begin(), c->requests.end(),
                                       [&](const ApiRequest& r) { return r.id == id; });
    if (at == c->requests.end())
        c->requests.push_back(std::move(copy));
    else
        c->requests.insert(at + 1, std::move(copy));
    collectionsAssigned();
    setSelected(copyId);
}

void ApiClient::remove(const QString& id)
{
    if (draft_ && draft_->id == id) {
        setDraft(std::nullopt);
    } else {
        bool removed = false;
        // Every collection is searched without stopping at the first match, and the save is
        // scheduled only if something was really removed.
        for (ApiCollection& c : collections_)
            removed |= std::erase_if(c.requests, [&](const ApiRequest& r) { return r.id == id; }) > 0;
        if (removed)
            collectionsAssigned();
    }
    removeResponse(id);
    if (selected_ == id)
        selectFirstRequest();
}

void ApiClient::move(const QString& id, const QString& collection)
{
    std::optional<ApiRequest> request = this->request(id);
    // The target is checked before anything is taken out, so an unknown collection leaves the
    // request where it was. The copy taken above outlives the erase.
    if (!request || !findCollection(collection))
        return;
    if (isDraft(id)) {
        setDraft(std::nullopt);
    } else {
        for (ApiCollection& c : collections_)
            std::erase_if(c.requests, [&](const ApiRequest& r) { return r.id == id; });
    }
    ApiCollection* target = findCollection(collection);
    // The request keeps its id, and so its stored response. It lands at the end, even when the
    // target is the collection it came from.
    target->requests.push_back(std::move(*request));
    target->open = true;
    collectionsAssigned();
    setSelected(id);
}

// MARK: The draft

void ApiClient::saveDraft(const std::optional<QString>& collection)
{
    if (!draft_)
        return;
    const QString target = collection ? *collection : ensureCollection();
    ApiCollection* c = findCollection(target);
    if (!c)
        return;
    // Copied because the draft is gone by the time the id is selected. The saved request takes
    // over the same id, so the draft's response stays attached to it.
    const QString id = draft_->id;
    c->requests.push_back(*draft_);
    c->open = true;
    collectionsAssigned();
    setDraft(std::nullopt);
    setSelected(id);
}

void ApiClient::openDraft(const ApiRequest& request)
{
    // The old draft's response is dropped while its id is still known; no request would lead to it
    // afterwards.
    if (draft_)
        removeResponse(draft_->id);
    setDraft(request);
    setSelected(request.id);
    // Counts every opening, so views can react even when the selection does not change.
    ++openTick_;
    Q_EMIT openTickChanged();
}

void ApiClient::open(const NetEntry& entry)
{
    ApiRequest request = ApiRequest::make(QString(), entry.method.toUpper(), QString());
    request.setURL(entry.url);

    // The map's order is the ascending order of the names' code units.
    static const QStringList dropped = {QStringLiteral("content-length"), QStringLiteral("host"),
                                        QStringLiteral("connection"), QStringLiteral("accept-encoding"),
                                        QStringLiteral("transfer-encoding")};
    for (const auto& [name, value] : entry.requestHeaders) {
        // Names that start with a colon are HTTP/2 pseudo-headers, not fields a user can send. The
        // dropped ones describe the captured connection or body length and would be wrong after an
        // edit.
        if (name.startsWith(QLatin1Char(':')) || dropped.contains(name.toLower()))
            continue;
        request.headers.push_back(ApiPair::make(name, value));
    }

    if (!entry.requestBody.isEmpty()) {
        QString type;
        for (const auto& [name, value] : entry.requestHeaders) {
            if (name.compare(u"Content-Type", Qt::CaseInsensitive) == 0) {
                type = value.toLower();
                break;
            }
        }
        const QString trimmed = entry.requestBody.trimmed();
        // The body's look can decide as well as its type: text/plain with the body [1, 2] opens as
        // JSON. This test comes before the XML one, so an XML type with a body starting with a
        // brace is JSON too.
        if (type.contains(u"json") || trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
            request.bodyKind = ApiBodyKind::json;
            request.body = Pretty::json(entry.requestBody);
        } else if (type.contains(u"xml")) {
            request.bodyKind = ApiBodyKind::xml;
            request.body = entry.requestBody;
        } else {
            request.bodyKind = ApiBodyKind::text;
            request.body = entry.requestBody;
        }
    }
    openDraft(request);
}

// MARK: Transport

HttpEngine& ApiClient::engine()
{
    if (!engine_)
        engine_ = &HttpEngine::shared();
    return *engine_;
}

void ApiClient::setEngine(HttpEngine* engine)
{
    engine_ = engine;
    // The jar came from the previous engine, so the next request asks the new one for its own, and
    // cookies gathered so far are forgotten. The engine is not owned and must outlive its use
    // here.
    cookies_.reset();
}

quint64 ApiClient::startTask(HttpRequest request, std::function<void(const HttpResult&)> done)
{
    delegate_.configure(request);
    // Set after configure, so the cap holds whatever the delegate has put into the request.
    request.maxBodyBytes = maxResponseBytes;
    if (!cookies_)
        cookies_ = engine().makeCookieJar();
    request.cookies = cookies_;
    return engine().send(std::move(request), this, std::move(done));
}

void ApiClient::cancelTask(quint64 task) { engine().cancel(task); }

std::optional<quint64> ApiClient::task(const QString& id) const
{
    const auto it = tasks_.find(id);
    return it == tasks_.end() ? std::nullopt : std::optional<quint64>(it->second);
}

std::optional<ApiTiming> ApiClient::timing(const std::optional<HttpMetrics>& metrics)
{
    if (!metrics)
        return std::nullopt;
    // A phase needs both of its ends; with one missing it stays unset instead of showing zero. An
    // end before its start gives 0, not a negative time.
    const auto span = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
        if (!a || !b)
            return std::nullopt;
        return std::max(0.0, *b - *a);
    };
    const HttpMetrics& m = *metrics;
    ApiTiming t;
    t.dns = span(m.domainLookupStart, m.domainLookupEnd);
    t.tls = span(m.secureConnectionStart, m.secureConnectionEnd);
    t.connect = span(m.connectStart, m.connectEnd);
    // The connect span includes the TLS handshake, which is shown separately. With connect from
    // 0.10 to 0.25 and TLS from 0.15 to 0.25, the connect phase becomes 0.15 - 0.10 = 0.05, so the
    // two do not count the same time twice.
    if (t.connect && t.tls)
        t.connect = std::max(0.0, *t.connect - *t.tls);
    t.send = span(m.requestStart, m.requestEnd);
    t.wait = span(m.requestEnd, m.responseStart);
    t.download = span(m.responseStart, m.responseEnd);
    return t;
}

} // namespace mirelto
