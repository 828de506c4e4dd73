#pragma once

#include "api/ApiKeptSecrets.h"
#include "api/ApiRecords.h"
#include "platform/UserNotice.h"

#include <QObject>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace mirelto {

// Header values that carry credentials (Authorization, Proxy-Authorization,
// Cookie) stay out of the backend files: the files hold "" in their place and
// the values live in the system keyring, one item per row. Keyring calls run
// off the UI thread, in order. Without a working keyring the values stay in
// memory for this run and notice() says so; they never go to a file.
class BackendSecrets : public QObject {
    Q_OBJECT
public:
    static const QString service;

    explicit BackendSecrets(QObject* parent = nullptr);
    // The one instance of the backend tools, made on first use on the UI thread.
    static BackendSecrets& shared();

    static bool isSecretHeader(const QString& name);

    // Starts the one read of every item of the service; loaded() follows.
    // Later calls do nothing.
    void load();
    bool isLoaded() const { return loaded_; }

    // The rows as a file holds them, secret values blanked. The values are
    // kept under `scope` (a file, such as "GraphQL/state.json"): items that
    // changed are written and those of rows that are gone removed. `kept`
    // gets the fields of the rows set aside, those still lost included, for
    // the file to name.
    std::vector<ApiPair> scrub(const QString& scope, const std::vector<ApiPair>& rows,
                               std::set<QString>* kept = nullptr);
    // Fills the blank values of secret rows from what the keyring held. A
    // row whose field the file names as set aside (`kept`) and that nothing
    // fills has lost its value.
    void fill(const QString& scope, std::vector<ApiPair>& rows, const std::set<QString>& kept = {});
    // A secret row whose value was lost with the last run and not entered
    // again: it is not sent, and its row asks for the value.
    bool lost(const QString& scope, const ApiPair& row) const;

    // A tool's rows once the keyring has answered: filled, lost ones marked.
    // True when the rows or their marks changed.
    bool restore(const QString& scope, std::vector<ApiPair>& rows, const std::set<QString>& kept);
    // The rows as sent: lost ones turned off.
    std::vector<ApiPair> sendable(const QString& scope, std::vector<ApiPair> rows) const;
    // The JSON of a tool's state record for its file: the header rows
    // scrubbed, and the fields set aside named.
    template <typename State>
    JSONValue stateJSON(const QString& scope, State state)
    {
        std::set<QString> kept;
        state.headers = scrub(scope, state.headers, &kept);
        JSONValue json = state.toJSON();
        ApiKeptSecrets::mark(json, kept);
        return json;
    }

    // Empty while the keyring works; the keyring's own error is its detail.
    const UserNotice& notice() const { return notice_; }

Q_SIGNALS:
    void loaded();
    void noticeChanged();

private:
    static QString account(const QString& scope, const ApiPair& row);
    void fail(const QString& error);

    // Account → value, as this run knows it.
    std::map<QString, QString> held_;
    // Accounts of rows whose values were lost.
    std::set<QString> lost_;
    bool loading_ = false;
    bool loaded_ = false;
    UserNotice notice_;
};

} // namespace mirelto
