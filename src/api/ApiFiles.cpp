/*
 * Loads and saves the two JSON files of the API client and moves secrets between records and the
 * keyring. read decodes both files; search fetches the keyring items, which fillSecrets can put
 * back into the records, and lostSecrets then names those still absent. write works on its own
 * copy: it blanks the secrets, stores the changed ones, writes the files with marks for the
 * blanked fields and last removes unused items. The walks over requests in memory and in encoded
 * JSON must build the same account names, or values and marks no longer meet.
 */
#include "api/ApiFiles.h"

#include "api/ApiJSON.h"
#include "api/ApiKeptSecrets.h"
#include "localisation/L10n.h"
#include "platform/FeatureFiles.h"
#include "platform/SerialQueue.h"

#include <QPointer>

namespace mirelto {

const QString ApiFiles::service = QStringLiteral("com.tolvaresk.mirelto.api");

namespace {

// Calls `visit(account, field)` for every secret field of a request: the
// auth's token, password and key value and the value of each credential
// header, under "<prefix>/<request id>/…".
template <typename Request, typename Visit>
void forEachSecret(const QString& prefix, const QString& owner, Request& request, Visit&& visit)
{
    const QString base = prefix + QLatin1Char('/') + owner + QLatin1Char('/');
    visit(base + QStringLiteral("token"), request.auth.token);
    visit(base + QStringLiteral("password"), request.auth.password);
    visit(base + QStringLiteral("keyValue"), request.auth.keyValue);
    for (auto& header : request.headers) {
        // The row id rather than the header's name goes into the account, so two rows with the
        // same name keep separate items.
        if (isCredentialHeader(header.key))
            visit(base + ApiKeptSecrets::headerField(header.id), header.value);
    }
}

template <typename Collections, typename History, typename Visit>
void forEachSecret(Collections& collections, History& history, Visit&& visit)
{
    const QString workspace = QStringLiteral("workspace");
    const QString past = QStringLiteral("history");
    for (auto& collection : collections) {
        for (auto& request : collection.requests)
            forEachSecret(workspace, request.id, request, visit);
    }
    // The entry's id is the owner, not the id of the request inside it, so an entry has items of
    // its own beside those of the saved request.
    for (auto& entry : history)
        forEachSecret(past, entry.id, entry.request, visit);
}

// A missing list or one bad element refuses the whole list, so a damaged file is not loaded with
// gaps that the next save would make permanent. An empty array is valid and gives an empty list.
template <typename T>
std::optional<std::vector<T>> strictList(const JSONValue* value)
{
    if (!value || !value->isArray())
        return std::nullopt;
    std::vector<T> out;
    out.reserve(size_t(value->size()));
    for (const JSONValue& element : value->toArray()) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<T> item = T::fromJSON(element);
        if (!item)
            return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

// The request objects of an encoded file with the account prefix of each
// ("workspace/<request id>/", "history/<entry id>/").
template <typename Visit>
void forEachEncodedRequest(JSONValue& encoded, const QString& prefix, Visit&& visit)
{
    // The two files differ in shape: the workspace is an object with requests nested in
    // collections, the history an array of entries each holding one request. Any prefix other than
    // "workspace" is taken as history. Parts of another shape are skipped, not reported.
    if (prefix == u"workspace") {
        if (!encoded.isObject())
            return;
        JSONValue* collections = encoded.mutableObject().find(u"collections");
        if (!collections || !collections->isArray())
            return;
        for (JSONValue& collection : collections->mutableArray()) {
            JSONValue* requests = collection.isObject() ? collection.mutableObject().find(u"requests") : nullptr;
            if (!requests || !requests->isArray())
                continue;
            for (JSONValue& request : requests->mutableArray()) {
                if (const JSONValue* id = request.isObject() ? request.find(u"id") : nullptr; id && id->isString())
                    visit(prefix + QLatin1Char('/') + id->toString() + QLatin1Char('/'), request);
            }
        }
        return;
    }
    if (!encoded.isArray())
        return;
    for (JSONValue& entry : encoded.mutableArray()) {
        const JSONValue* id = entry.isObject() ? entry.find(u"id") : nullptr;
        JSONValue* request = entry.isObject() ? entry.mutableObject().find(u"request") : nullptr;
        if (id && id->isString() && request && request->isObject())
            visit(prefix + QLatin1Char('/') + id->toString() + QLatin1Char('/'), *request);
    }
}

ApiFiles::FileState readFile(const QString& path, const std::function<bool(const JSONValue&)>& decode)
{
    const FeatureFiles::ReadResult read = FeatureFiles::readJSON(path, ApiFiles::maxFileBytes, decode);
    ApiFiles::FileState state;
    state.unreadable = read.status == FeatureFiles::ReadResult::Status::unreadable;
    state.aside = read.aside;
    return state;
}

} // namespace

// What only the worker thread touches, apart from the search result.
struct ApiFiles::Worker {
    // The items the keyring holds, as far as this run knows: what the
    // search found and what was written since.
    std::map<QString, QString> held;

    // Guards search alone, which the worker stores and takeSearch collects on the caller's thread.
    // held needs no lock, since only tasks of the queue use it, one at a time.
    std::mutex mutex;
    std::optional<KeychainSearch> search;
};

ApiFiles::ApiFiles(QString folder)
    : folder_(std::move(folder))
    , worker_(std::make_shared<Worker>())
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("mirelto.api.files")))
{
}

ApiFiles::~ApiFiles()
{
    // Lets a save that is still queued reach the disk before the queue goes.
    queue_->waitIdle();
}

QString ApiFiles::workspacePath() const { return folder_ + QStringLiteral("/workspace.json"); }
QString ApiFiles::historyPath() const { return folder_ + QStringLiteral("/history.json"); }

std::optional<ApiFiles::Workspace> ApiFiles::decodeWorkspace(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    auto collections = strictList<ApiCollection>(value.find(u"collections"));
    auto environments = strictList<ApiEnvironment>(value.find(u"environments"));
    if (!collections || !environments)
        return std::nullopt;
    Workspace w;
    w.collections = std::move(*collections);
    w.environments = std::move(*environments);
    // Absent and null both mean no active environment; a value of any other type but a string
    // refuses the whole file.
    if (const JSONValue* active = value.find(u"activeEnvironment")) {
        if (active->isString())
            w.activeEnvironment = active->toString();
        else if (!active->isNull())
            return std::nullopt;
    }
    return w;
}

std::optional<std::vector<ApiHistoryEntry>> ApiFiles::decodeHistory(const JSONValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<ApiHistoryEntry> out;
    out.reserve(size_t(value.size()));
    for (const JSONValue& element : value.toArray()) {
        std::optional<ApiHistoryEntry> entry = ApiHistoryEntry::fromJSON(element);
        if (!entry)
            return std::nullopt;
        out.push_back(std::move(*entry));
    }
    return out;
}

JSONValue ApiFiles::encodeWorkspace(const Workspace& workspace)
{
    JSONValue o = JSONValue::object({{QStringLiteral("collections"), ApiJSON::list(workspace.collections)},
                                     {QStringLiteral("environments"), ApiJSON::list(workspace.environments)}});
    if (workspace.activeEnvironment)
        o.insert(QStringLiteral("activeEnvironment"), *workspace.activeEnvironment);
    return o;
}

JSONValue ApiFiles::encodeHistory(const std::vector<ApiHistoryEntry>& history)
{
    return ApiJSON::list(history);
}

// Changes the records in place, so a caller who still needs the values must pass copies. For a
// request "r1" with the token "abc", the result holds "workspace/r1/token" with "abc" and the
// token becomes empty. Fields already empty give no entry.
std::map<QString, QString> ApiFiles::takeSecrets(Workspace& workspace, std::vector<ApiHistoryEntry>& history)
{
    std::map<QString, QString> out;
    forEachSecret(workspace.collections, history, [&](const QString& account, QString& field) {
        if (field.isEmpty())
            return;
        out[account] = field;
        field.clear();
    });
    return out;
}

bool ApiFiles::fillSecrets(std::vector<ApiCollection>& collections, std::vector<ApiHistoryEntry>& history,
                           const std::map<QString, QString>& items)
{
    if (items.empty())
        return false;
    bool filled = false;
    forEachSecret(collections, history, [&](const QString& account, QString& field) {
        // A field that already has a value keeps it, so a keyring item cannot replace what was
        // entered since or what the file held in the clear.
        if (!field.isEmpty())
            return;
        if (auto it = items.find(account); it != items.end() && !it->second.isEmpty()) {
            field = it->second;
            filled = true;
        }
    });
    return filled;
}

bool ApiFiles::hasSecrets(const Workspace& workspace, const std::vector<ApiHistoryEntry>& history)
{
    bool found = false;
    forEachSecret(workspace.collections, history, [&](const QString&, const QString& field) {
        found = found || !field.isEmpty();
    });
    return found;
}

// Belongs after fillSecrets: before it, fields whose items are still waiting in the keyring are
// empty too and would count as lost.
std::set<QString> ApiFiles::lostSecrets(const std::vector<ApiCollection>& collections,
                                        const std::vector<ApiHistoryEntry>& history, const std::set<QString>& kept)
{
    std::set<QString> lost;
    if (kept.empty())
        return lost;
    forEachSecret(collections, history, [&](const QString& account, const QString& field) {
        if (field.isEmpty() && kept.count(account))
            lost.insert(account);
    });
    return lost;
}

QString ApiFiles::workspaceAccount(const QString& requestId, const QString& field)
{
    return QStringLiteral("workspace/") + requestId + QLatin1Char('/') + field;
}

void ApiFiles::markKept(JSONValue& encoded, const QString& prefix, const std::set<QString>& accounts)
{
    if (accounts.empty())
        return;
    forEachEncodedRequest(encoded, prefix, [&](const QString& owner, JSONValue& request) {
        std::set<QString> fields;
        // The set is sorted, so the accounts of one owner lie side by side from lower_bound on.
        // The owner ends in a slash, which keeps "workspace/r1/" from taking
        // "workspace/r10/token"; from "workspace/r1/header/h2" the field "header/h2" is cut.
        for (auto it = accounts.lower_bound(owner); it != accounts.end() && it->startsWith(owner); ++it)
            fields.insert(it->mid(owner.size()));
        ApiKeptSecrets::mark(request, fields);
    });
}

std::set<QString> ApiFiles::readKept(const JSONValue& encoded, const QString& prefix)
{
    std::set<QString> out;
    JSONValue copy = encoded;
    forEachEncodedRequest(copy, prefix, [&](const QString& owner, JSONValue& request) {
        for (const QString& field : ApiKeptSecrets::read(request))
            out.insert(owner + field);
    });
    return out;
}

ApiFiles::Loaded ApiFiles::read() const
{
    Loaded loaded;
    loaded.workspaceFile = readFile(workspacePath(), [&](const JSONValue& value) {
        std::optional<Workspace> w = decodeWorkspace(value);
        // Results are stored only after a full decode, so a refused file leaves the workspace and
        // its marks empty. Returning false tells readJSON that the document was refused.
        if (w) {
            loaded.workspace = std::move(*w);
            loaded.kept.merge(readKept(value, QStringLiteral("workspace")));
        }
        return w.has_value();
    });
    loaded.historyFile = readFile(historyPath(), [&](const JSONValue& value) {
        auto h = decodeHistory(value);
        if (h) {
            loaded.history = std::move(*h);
            loaded.kept.merge(readKept(value, QStringLiteral("history")));
        }
        return h.has_value();
    });
    loaded.clearSecrets = hasSecrets(loaded.workspace, loaded.history);
    return loaded;
}

void ApiFiles::search(QObject* context, std::function<void()> ready)
{
    QPointer<QObject> guard(context);
    queue_->post([worker = worker_, guard, ready = std::move(ready)] {
        KeychainSearch found = KeychainStore(service).all();
        // Copied before the move below empties found. After a failed search held stays as it was,
        // so write stores every secret it does not know of and removes no unknown item.
        if (found.ok)
            worker->held = found.items;
        {
            std::lock_guard lock(worker->mutex);
            worker->search = std::move(found);
        }
        // Queued only after the result is stored, so takeSearch can find it when ready runs. The
        // context may be deleted while the call waits, hence the second look at the guard.
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard, ready] {
                if (guard)
                    ready();
            }, Qt::QueuedConnection);
    });
}

std::optional<KeychainSearch> ApiFiles::takeSearch()
{
    std::lock_guard lock(worker_->mutex);
    std::optional<KeychainSearch> out = std::move(worker_->search);
    // Moving out of an optional leaves it engaged, so without the reset a second call would return
    // an emptied result.
    worker_->search.reset();
    return out;
}

void ApiFiles::write(Snapshot snapshot, QObject* context, std::function<void(WriteResult)> done)
{
    QPointer<QObject> guard(context);
    // The task owns its snapshot and the paths and uses no member of this object. It is mutable
    // because takeSecrets blanks the snapshot; the caller's records keep their values.
    queue_->post([worker = worker_, snapshot = std::move(snapshot), guard, done = std::move(done),
                  workspacePath = workspacePath(), historyPath = historyPath(), folder = folder_]() mutable {
        WriteResult result;
        const std::map<QString, QString> secrets = takeSecrets(snapshot.workspace, snapshot.history);
        const KeychainStore keyring(service);

        // New and changed items go first: a crash before the files are
        // written then loses nothing, since an empty field is filled from
        // its item at the next start.
        for (const auto& [account, value] : secrets) {
            auto held = worker->held.find(account);
            if (held != worker->held.end() && held->second == value)
                continue;
            const KeychainWrite w = keyring.set(account, value);
            if (!w.ok) {
                result.keyringError = w.error.isEmpty() ? QStringLiteral("the keyring refused the item") : w.error;
                // Stops at the first refusal. held records only what was stored, so a later write
                // tries this item and the rest again.
                break;
            }
            worker->held[account] = value;
        }

        // In a migration the files may hold the only copy of these values; writing the blanked
        // snapshot would lose them.
        if (snapshot.migration && !result.keyringError.isEmpty()) {
            snapshot.writeWorkspace = false;
            snapshot.writeHistory = false;
        }
        // The files name the fields set aside, so that a start that cannot
        // fill one knows its value is gone rather than empty.
        std::set<QString> kept = std::move(snapshot.lost);
        // Accounts the keyring refused are marked as well, so that the next start can report their
        // values as lost.
        for (const auto& entry : secrets)
            kept.insert(entry.first);
        FeatureFiles::makePrivateFolder(folder);
        const auto writeFile = [&](const QString& path, JSONValue encoded, const QString& prefix, QString& error) {
            markKept(encoded, prefix, kept);
            // An empty error means success to the code below, so a failure without a reason gets a
            // text.
            if (!FeatureFiles::writeJSON(path, encoded, false, &error, maxFileBytes) && error.isEmpty())
                error = QStringLiteral("unknown error");
        };
        if (snapshot.writeWorkspace)
            writeFile(workspacePath, encodeWorkspace(snapshot.workspace), QStringLiteral("workspace"),
                      result.workspaceError);
        if (snapshot.writeHistory)
            writeFile(historyPath, encodeHistory(snapshot.history), QStringLiteral("history"), result.historyError);

        // Items of records and fields that are gone, once the files no
        // longer name them. Only items this run knows of are touched.
        if (result.keyringError.isEmpty()) {
            // An item may go only if its file was written just now without error; otherwise the
            // file on disk may still need it. A skipped file also has an empty error, so the write
            // flag is tested as well. Accounts under neither prefix are left alone.
            const auto prunable = [&](const QString& account) {
                if (account.startsWith(QLatin1String("workspace/")))
                    return snapshot.pruneWorkspace && snapshot.writeWorkspace && result.workspaceError.isEmpty();
                if (account.startsWith(QLatin1String("history/")))
                    return snapshot.pruneHistory && snapshot.writeHistory && result.historyError.isEmpty();
                return false;
            };
            for (auto it = worker->held.begin(); it != worker->held.end();) {
                if (secrets.count(it->first) || !prunable(it->first)) {
                    ++it;
                    continue;
                }
                // Setting no value removes the item. If that fails it stays in held, and a later
                // write can try again.
                const KeychainWrite w = keyring.set(it->first, std::nullopt);
                if (!w.ok) {
                    result.keyringError = w.error.isEmpty() ? QStringLiteral("the keyring refused the item") : w.error;
                    break;
                }
                it = worker->held.erase(it);
            }
        }
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard, done, result] {
                if (guard)
                    done(result);
            }, Qt::QueuedConnection);
    });
}

QString ApiFiles::writeNotice(const QString& path, const QString& reason)
{
    return L10n::tr(L10nText::of("{1} could not be written: {2}", path, reason),
                    L10nText::of("Не удалось записать {1}: {2}", path, reason));
}

void ApiFiles::waitIdle() { queue_->waitIdle(); }

} // namespace mirelto
