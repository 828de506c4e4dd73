#pragma once

#include "api/ApiCollection.h"
#include "api/ApiHistoryEntry.h"
#include "platform/KeychainStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace mirelto {

class SerialQueue;

// The API client's two files (workspace.json, history.json) and its keyring
// items. Reading happens on the caller's thread at start; encoding, writing
// and every keyring call run on one worker thread, in order.
//
// Secrets (auth token, password and key value, and the values of credential
// headers) never reach the files: the files hold "" in their place and the
// keyring holds one item per file, record and field, such as
// "workspace/<request id>/token" or "history/<entry id>/header/<row id>".
class ApiFiles {
public:
    static const QString service;
    // Larger files are set aside unread.
    static constexpr qint64 maxFileBytes = qint64(64) << 20;

    struct Workspace {
        std::vector<ApiCollection> collections;
        std::vector<ApiEnvironment> environments;
        std::optional<QString> activeEnvironment;
    };

    // One file's outcome at start.
    struct FileState {
        // The file existed and did not read; it was moved to `aside` (empty
        // when it could not be moved, and then it must not be written over).
        bool unreadable = false;
        QString aside;
        bool writable() const { return !unreadable || !aside.isEmpty(); }
    };

    struct Loaded {
        Workspace workspace;
        std::vector<ApiHistoryEntry> history;
        FileState workspaceFile;
        FileState historyFile;
        // Secrets found in the clear, to be moved into the keyring.
        bool clearSecrets = false;
        // The accounts of the secret fields whose values were set aside
        // when the files were written (in the keyring, or in memory only).
        std::set<QString> kept;
    };

    // What a save is made from: copies taken on the main thread.
    struct Snapshot {
        Workspace workspace;
        std::vector<ApiHistoryEntry> history;
        bool writeWorkspace = true;
        bool writeHistory = true;
        // Items of a file that was set aside are kept, so that the secrets of
        // its records survive for whoever restores it.
        bool pruneWorkspace = true;
        bool pruneHistory = true;
        // Only moves values found in the clear: when the keyring does not
        // take them, the files are left as they are.
        bool migration = false;
        // Empty secret fields whose values were lost: they stay marked as
        // set aside, so that a later start still asks for them.
        std::set<QString> lost;
    };

    struct WriteResult {
        QString workspaceError;
        QString historyError;
        QString keyringError;
    };

    explicit ApiFiles(QString folder);
    ~ApiFiles();

    QString workspacePath() const;
    QString historyPath() const;

    // Reads both files; an unreadable one is set aside.
    Loaded read() const;
    // The one search over the service, on the worker. Its result is kept for
    // takeSearch(); `ready` then runs on the main thread unless `context` is gone.
    void search(QObject* context, std::function<void()> ready);
    // The search's result once, when it has come.
    std::optional<KeychainSearch> takeSearch();
    // Stores changed secrets, writes both files, then removes the items of
    // records and fields that are gone. `done` runs on the main thread.
    void write(Snapshot snapshot, QObject* context, std::function<void(WriteResult)> done);
    // Waits until every search and write asked for so far has finished.
    void waitIdle();

    // Encoding and decoding, also used by tests and benchmarks.
    static std::optional<Workspace> decodeWorkspace(const JSONValue& value);
    static std::optional<std::vector<ApiHistoryEntry>> decodeHistory(const JSONValue& value);
    static JSONValue encodeWorkspace(const Workspace& workspace);
    static JSONValue encodeHistory(const std::vector<ApiHistoryEntry>& history);

    // Blanks every secret field and gives the values by keyring account.
    static std::map<QString, QString> takeSecrets(Workspace& workspace, std::vector<ApiHistoryEntry>& history);
    // Fills the empty secret fields from the keyring's items; whether any was.
    static bool fillSecrets(std::vector<ApiCollection>& collections, std::vector<ApiHistoryEntry>& history,
                            const std::map<QString, QString>& items);
    // "{1} could not be written: {2}", in the interface language.
    static QString writeNotice(const QString& path, const QString& reason);
    static bool hasSecrets(const Workspace& workspace, const std::vector<ApiHistoryEntry>& history);
    // The accounts of `kept` whose fields are still empty: their values are
    // gone (kept only in memory by an earlier run, or the keyring did not
    // give them).
    static std::set<QString> lostSecrets(const std::vector<ApiCollection>& collections,
                                         const std::vector<ApiHistoryEntry>& history, const std::set<QString>& kept);
    // The keyring account of a secret field ("token", "password",
    // "keyValue", "header/<row id>") of a saved request.
    static QString workspaceAccount(const QString& requestId, const QString& field);
    // Marks, in encoded files, which secret fields were set aside, and reads
    // the marks back.
    static void markKept(JSONValue& encoded, const QString& prefix, const std::set<QString>& accounts);
    static std::set<QString> readKept(const JSONValue& encoded, const QString& prefix);

private:
    struct Worker;

    QString folder_;
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace mirelto
