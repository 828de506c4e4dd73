/*
 * Moves credential header values between a tool's rows and the system keyring. held_ is this run's
 * copy of the values, and lost_ names the accounts whose value is missing. load reads the keyring
 * once in the background; after loaded(), restore can fill rows that came from a file with blanks.
 * On saving, scrub takes the values out again and sends only the differences to the keyring, while
 * sendable deals with the lost rows before a request.
 */
#include "backend/BackendSecrets.h"

#include "localisation/FeatureStrings.h"
#include "platform/KeychainStore.h"

#include <QCoreApplication>

#include <algorithm>

namespace mirelto {

const QString BackendSecrets::service = QStringLiteral("com.tolvaresk.mirelto.backend");

BackendSecrets::BackendSecrets(QObject* parent) : QObject(parent) { }

BackendSecrets& BackendSecrets::shared()
{
    static BackendSecrets* instance = new BackendSecrets(QCoreApplication::instance());
    return *instance;
}

bool BackendSecrets::isSecretHeader(const QString& name)
{
    return isCredentialHeader(name);
}

// Built from the row's id, not its header name, so a renamed row keeps its item: row `r1` under
// `GraphQL/state.json` becomes `GraphQL/state.json/r1`.
QString BackendSecrets::account(const QString& scope, const ApiPair& row)
{
    return scope + QLatin1Char('/') + row.id;
}

void BackendSecrets::load()
{
    if (loading_ || loaded_)
        return;
    loading_ = true;
    KeychainStore::runAsync<KeychainSearch>(
        this, [] { return KeychainStore(service).all(); },
        [this](KeychainSearch found) {
            loading_ = false;
            // Set after a failed read too, so the read is not tried again and whoever waits for
            // loaded() can go on.
            loaded_ = true;
            if (found.ok) {
                // Values set during the read are newer than what it found.
                for (auto& [account, value] : found.items)
                    held_.try_emplace(account, value);
            } else {
                fail(found.error);
            }
            Q_EMIT loaded();
        });
}

std::vector<ApiPair> BackendSecrets::scrub(const QString& scope, const std::vector<ApiPair>& rows,
                                           std::set<QString>* kept)
{
    std::vector<ApiPair> out = rows;
    std::map<QString, QString> now;
    std::set<QString> stillLost;
    for (ApiPair& row : out) {
        if (!isSecretHeader(row.key))
            continue;
        const QString name = account(scope, row);
        // A filled secret row goes to the keyring. A blank one already in lost_ stays lost; any
        // other blank one counts as cleared, and its item is removed below.
        if (!row.value.isEmpty())
            now[name] = row.value;
        else if (lost_.count(name))
            stillLost.insert(name);
        if (kept && (!row.value.isEmpty() || stillLost.count(name)))
            kept->insert(ApiKeptSecrets::headerField(row.id));
        row.value.clear();
    }
    // A lost value typed again, or its row gone, is lost no more.
    const QString scopePrefix = scope + QLatin1Char('/');
    for (auto it = lost_.begin(); it != lost_.end();)
        it = it->startsWith(scopePrefix) && !stillLost.count(*it) ? lost_.erase(it) : std::next(it);

    std::vector<std::pair<QString, std::optional<QString>>> writes;
    // The closing slash keeps scope `A/x` from matching the accounts of `A/xy`.
    const QString prefix = scope + QLatin1Char('/');
    // Only accounts in held_ can be removed, so a scrub before the keyring has answered deletes no
    // item this run has not seen. With held_ {s/1: a, s/2: b} and now {s/1: c}, the writes are s/2
    // removed, then s/1 set to c.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->first.startsWith(prefix) && !now.count(it->first)) {
            writes.emplace_back(it->first, std::nullopt);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [account, value] : now) {
        // try_emplace leaves an existing value alone, so the comparison still sees the old one and
        // an unchanged value causes no write.
        auto [it, added] = held_.try_emplace(account, value);
        if (added || it->second != value) {
            it->second = value;
            writes.emplace_back(account, value);
        }
    }
    if (writes.empty())
        return out;

    // The job owns its list of writes and does not touch held_, which may change while it runs.
    KeychainStore::runAsync<QString>(
        this,
        [writes = std::move(writes)] {
            const KeychainStore store(service);
            QString error;
            for (const auto& [account, value] : writes) {
                const KeychainWrite w = store.set(account, value);
                // One failed write does not stop the others; the first error is the one reported.
                if (!w.ok && error.isEmpty())
                    error = w.error.isEmpty() ? QStringLiteral("the keyring refused the item") : w.error;
            }
            return error;
        },
        [this](QString error) {
            if (!error.isEmpty())
                fail(error);
        });
    return out;
}

void BackendSecrets::fill(const QString& scope, std::vector<ApiPair>& rows, const std::set<QString>& kept)
{
    for (ApiPair& row : rows) {
        // A value already in the row wins over the stored one, so what the user typed before the
        // keyring answered is kept.
        if (!isSecretHeader(row.key) || !row.value.isEmpty())
            continue;
        if (auto it = held_.find(account(scope, row)); it != held_.end())
            row.value = it->second;
        else if (kept.count(ApiKeptSecrets::headerField(row.id)))
            lost_.insert(account(scope, row));
    }
}

bool BackendSecrets::lost(const QString& scope, const ApiPair& row) const
{
    return !lost_.empty() && row.value.isEmpty() && isSecretHeader(row.key) && lost_.count(account(scope, row));
}

bool BackendSecrets::restore(const QString& scope, std::vector<ApiPair>& rows, const std::set<QString>& kept)
{
    // Filled as a copy so that the result can be compared with the original. A row that is lost
    // also gives true, although its text did not change, because its mark has to be shown.
    std::vector<ApiPair> filled = rows;
    fill(scope, filled, kept);
    const bool anyLost = std::any_of(filled.begin(), filled.end(), [&](const ApiPair& row) { return lost(scope, row); });
    if (filled == rows && !anyLost)
        return false;
    rows = std::move(filled);
    return true;
}

std::vector<ApiPair> BackendSecrets::sendable(const QString& scope, std::vector<ApiPair> rows) const
{
    ApiKeptSecrets::leaveOut(rows, [&](const ApiPair& row) { return lost(scope, row); });
    return rows;
}

void BackendSecrets::fail(const QString& error)
{
    UserNotice notice {BL::t("The system keyring is not available. Authorization, Proxy-Authorization and Cookie header "
                             "values are kept only until MirelTo quits.",
                             "Системная связка ключей недоступна. Значения заголовков Authorization, "
                             "Proxy-Authorization и Cookie хранятся только до выхода из MirelTo."),
                       error};
    // An identical notice is not announced again, so a keyring that fails the same way at each
    // save signals once.
    if (notice == notice_)
        return;
    notice_ = std::move(notice);
    Q_EMIT noticeChanged();
}

} // namespace mirelto
