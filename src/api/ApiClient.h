#pragma once

#include "api/ApiCollection.h"
#include "api/ApiFiles.h"
#include "api/ApiHistoryEntry.h"
#include "api/ApiResponse.h"
#include "api/ApiRun.h"
#include "api/ApiSessionDelegate.h"
#include "api/ApiTiming.h"
#include "api/ApiVariables.h"
#include "platform/HTTPEngine.h"
#include "platform/UserNotice.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace mirelto {

struct NetEntry;
class SerialQueue;

// The API client's one store: collections of saved requests, environments,
// the history, the draft, the selection, the last responses, the collection
// run and the request settings. It lives on the main thread; its files are
// encoded and written on a worker, and its secrets live in the keyring.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // The largest response body the client takes in.
    static constexpr qint64 maxResponseBytes = qint64(256) << 20;
    static constexpr int historyLimit = 200;
    // The quiet time after the last change before the files are written.
    static constexpr int saveDelayMs = 500;

    // Reads the settings and both files; the keyring's secrets follow.
    explicit ApiClient(QObject* parent = nullptr);
    // Writes a pending save before going.
    ~ApiClient() override;

    // The store's folder (MirelTo/API in the user's data folder).
    static QString folder();

    // Published fields.
    const std::vector<ApiCollection>& collections() const { return collections_; }
    void setCollections(std::vector<ApiCollection> collections);
    // What the latest change of the collections touched, for views that
    // follow them row by row: one saved request, at its place, or (with no
    // place) anything at all. The serial counts every change.
    struct CollectionsChange {
        quint64 serial = 0;
        int collection = -1;
        int request = -1;
    };
    const CollectionsChange& lastCollectionsChange() const { return collectionsChange_; }
    const std::vector<ApiEnvironment>& environments() const { return environments_; }
    void setEnvironments(std::vector<ApiEnvironment> environments);
    const std::optional<QString>& activeEnvironment() const { return activeEnvironment_; }
    void setActiveEnvironment(std::optional<QString> id);
    // Newest first.
    const std::vector<ApiHistoryEntry>& history() const { return history_; }
    void setHistory(std::vector<ApiHistoryEntry> history);
    const std::optional<QString>& selected() const { return selected_; }
    void setSelected(std::optional<QString> id);
    const std::optional<ApiRequest>& draft() const { return draft_; }
    const std::map<QString, ApiResponse>& responses() const { return responses_; }
    const ApiResponse* response(const QString& id) const;
    void setResponse(const QString& id, ApiResponse response);
    const QSet<QString>& sending() const { return sending_; }
    const std::optional<ApiRun>& run() const { return run_; }
    int openTick() const { return openTick_; }
    // A message for the user; empty when there is none. The view that shows
    // it clears it.
    // Every notice and its detail, one per line.
    QString notice() const { return UserNotice::joined(notices_); }
    // The notices of this moment, each cause once.
    const std::vector<UserNotice>& notices() const { return notices_; }
    // Replaces every notice with this one; an empty text clears them.
    void setNotice(const QString& text);
    // Adds a notice beside those shown.
    void addNotice(UserNotice notice);

    // Settings, each written to the defaults store when assigned.
    double timeout() const { return timeout_; }
    void setTimeout(double seconds);
    bool followRedirects() const { return followRedirects_; }
    void setFollowRedirects(bool on);
    bool verifySSL() const { return verifySSL_; }
    void setVerifySSL(bool on);

    // Lookups.
    // The draft or the saved request with that id.
    std::optional<ApiRequest> request(const QString& id) const;
    const ApiRequest* findRequest(const QString& id) const;
    // The first collection that holds a saved request with that id.
    std::optional<QString> collectionID(const QString& requestId) const;
    bool isDraft(const QString& id) const;
    // The collection's enabled variables, then the active environment's.
    ApiVariables variables(const QString& requestId) const;
    // The active environment; null when none is active or it names none.
    const ApiEnvironment* environment() const;
    ApiVariables environmentVariables() const;

    // Collections.
    QString ensureCollection();
    void newCollection(const std::optional<QString>& name = std::nullopt);
    void renameCollection(const QString& id, const QString& name);
    void toggleCollection(const QString& id);
    void deleteCollection(const QString& id);

    // Requests.
    void update(const ApiRequest& request);
    void newRequest(const std::optional<QString>& collection = std::nullopt);
    void duplicate(const QString& id);
    // Discards the draft, or removes a saved request ("delete").
    void remove(const QString& id);
    void move(const QString& id, const QString& collection);

    // The draft.
    void saveDraft(const std::optional<QString>& collection = std::nullopt);
    void openDraft(const ApiRequest& request);
    // A request captured by the network inspector, opened as the draft.
    void open(const NetEntry& entry);
    // A cURL command read into the request `into` (the draft or a saved
    // one, which keeps its id, name, checks and captures and its place), or
    // else opened as the draft. False, with nothing changed, when the text
    // is not a usable command.
    bool importCurl(const QString& text, const std::optional<QString>& into = std::nullopt);

    // Postman files, through the file panels. Imported environments become
    // active when none is; the first request of the first imported
    // collection is selected.
    void importFile();
    void exportCollection(const QString& id);
    void exportEnvironment(const QString& id);
    // The file-name form of a name: "/", ":" and "\" become "-"; an empty
    // result is "collection".
    static QString safe(const QString& name);
    // The name proposed for a collection's export file.
    static QString collectionFileName(const QString& name);

    // Files. save() writes both files now (off the UI thread); flush() also
    // waits until every write asked for so far is on disk.
    void save();
    void flush();
    // A change is waiting for its save.
    bool savePending() const { return saveTimer_.isActive() || saveAfterSecrets_; }
    // Whether the keyring's secrets have been read (or failed to read).
    bool secretsReady() const { return secretsReady_; }
    // Runs `work` once the secrets are in, at once when they are.
    void whenSecretsReady(std::function<void()> work);
    // Whether a secret field of a saved request ("token", "password",
    // "keyValue", "header/<row id>") lost its value: it was set aside by an
    // earlier run and nothing gave it back. Such a field is not sent until
    // the user enters it again.
    bool secretLost(const QString& requestId, const QString& field) const;

    // Sending, the history of sends and the collection runner.
    using Completion = std::function<void(const ApiResponse&)>;
    // Sends the draft or saved request with that id; `completion` gets the
    // published response. An unknown id does nothing at all.
    void send(const QString& id, Completion completion = {});
    void runCollection(const QString& collectionId);
    void stopRun();
    // Takes the run off the screen; one still going is stopped first, so no
    // hidden run goes on sending.
    void clearRun();
    // Offers the last response's body for saving through the file panels.
    void saveResponse(const QString& id);
    // The name proposed for saving a response's body.
    static QString responseFileName(const ApiResponse& response);

    ApiSessionDelegate& delegate() { return delegate_; }

    // Puts one request on the wire with the delegate's settings as they are
    // now, the response cap and the client's cookies (in memory for the run,
    // shared by all of its requests). The result comes on the main thread.
    quint64 startTask(HTTPEngineRequest request, std::function<void(const HTTPResult&)> done);
    void cancelTask(quint64 task);
    // The engine's task in flight for a request id; none when it is not
    // being sent. Cancelling it is how a send is stopped.
    std::optional<quint64> task(const QString& id) const;

    // The engine to send through; the shared one unless a test sets another.
    void setEngine(HTTPEngine* engine);
    // The quiet time before a save; tests lengthen it.
    void setSaveDelay(int ms) { saveTimer_.setInterval(ms); }

    // The phase durations of a request's last transaction; none without metrics.
    static std::optional<ApiTiming> timing(const std::optional<HTTPMetrics>& metrics);

Q_SIGNALS:
    void collectionsChanged();
    void environmentsChanged();
    void activeEnvironmentChanged();
    void historyChanged();
    void selectedChanged();
    void draftChanged();
    void responsesChanged();
    void sendingChanged();
    // The sending mark or the response of this one request changed; comes
    // before sendingChanged or responsesChanged.
    void requestStateChanged(const QString& id);
    void runChanged();
    void openTickChanged();
    void noticeChanged();
    void timeoutChanged();
    void followRedirectsChanged();
    void verifySSLChanged();
    // The keyring's secrets are in.
    void secretsLoaded();
    // A save reached the disk (or failed, with the notice set).
    void saved();

private:
    HTTPEngine& engine();
    void load();
    void removeNotice(const UserNotice& notice);
    // The request as sent: lost secret fields left out.
    ApiRequest sendable(ApiRequest request) const;
    // Every change of the four persisted fields comes through here.
    void collectionsAssigned(int collection = -1, int request = -1);
    void environmentsAssigned();
    void activeEnvironmentAssigned();
    void historyAssigned();
    void scheduleSave();
    void setDraft(std::optional<ApiRequest> request);
    void removeResponse(const QString& id);
    ApiCollection* findCollection(const QString& id);
    void selectFirstRequest();
    void applySecrets();
    void sendNow(const QString& id, Completion completion);
    void finish(const QString& id, quint64 task, ApiRequest sent, HTTPResult result, Completion completion);
    void publish(const QString& id, quint64 task, const ApiRequest& sent, ApiResponse response,
                 const std::vector<std::pair<QString, QString>>& captured, const Completion& completion);
    // Writes captured values into the variables the request resolves with.
    void store(const std::vector<std::pair<QString, QString>>& pairs, const QString& requestId);
    void step(int index);
    void setRun(std::optional<ApiRun> run);
    void exportTo(const QString& proposedName, const std::function<std::optional<QByteArray>()>& encode);
    void setSending(const QString& id, bool on);

    std::vector<ApiCollection> collections_;
    CollectionsChange collectionsChange_;
    std::vector<ApiEnvironment> environments_;
    std::optional<QString> activeEnvironment_;
    std::vector<ApiHistoryEntry> history_;
    std::optional<QString> selected_;
    std::optional<ApiRequest> draft_;
    std::map<QString, ApiResponse> responses_;
    QSet<QString> sending_;
    std::optional<ApiRun> run_;
    int openTick_ = 0;
    std::vector<UserNotice> notices_;
    double timeout_ = 30.0;
    bool followRedirects_ = true;
    bool verifySSL_ = true;

    ApiSessionDelegate delegate_;
    HTTPEngine* engine_ = nullptr;
    std::shared_ptr<HTTPCookieJar> cookies_;

    bool loading_ = false;
    QTimer saveTimer_;
    std::unique_ptr<ApiFiles> files_;
    ApiFiles::FileState workspaceFile_;
    ApiFiles::FileState historyFile_;
    // Secrets were read in the clear; a save moves them to the keyring.
    bool clearSecrets_ = false;
    // The next save only moves them; no edit is waiting.
    bool migrate_ = false;
    // The notice of the last failed save, cleared by the next good one.
    std::optional<UserNotice> fileNotice_;
    bool secretsReady_ = false;
    // Secret fields the files marked as set aside, until the keyring's
    // answer; then those of them it did not fill.
    std::set<QString> keptSecrets_;
    std::set<QString> lostSecrets_;
    bool saveAfterSecrets_ = false;
    std::vector<std::function<void()>> secretsWaiters_;

    // The engine's task in flight per request id.
    std::map<QString, quint64> tasks_;
    bool runCancelled_ = false;
    // Checks and captures run here, one response at a time, in the order
    // the responses came.
    std::unique_ptr<SerialQueue> evaluator_;
};

} // namespace mirelto
