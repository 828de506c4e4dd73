#pragma once

#include "api/ApiBuilder.h"
#include "api/ApiRecords.h"
#include "api/ApiVariables.h"
#include "backend/BackendStateSave.h"
#include "backend/GQLRecords.h"
#include "platform/HttpEngine.h"
#include "platform/UserNotice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <set>
#include <optional>
#include <variant>
#include <vector>

namespace mirelto {

class BackendSecrets;
class GQLSchema;

// The outcome of one send, kept in memory only.
struct GQLResponse {
    // 0 on failure.
    int status = 0;
    double ms = 0;
    // Body bytes as delivered; 0 without a body.
    qint64 size = 0;
    // Empty without a body or when the body is not valid UTF-8.
    QString body;
    // Empty on success.
    QString error;
    // Sorted by name in code-unit order.
    HttpHeaders headers;

    // The body is a JSON object whose "errors" is a non-empty array.
    bool hasGraphQLErrors() const;

    // Size and headers are not compared.
    friend bool operator==(const GQLResponse& a, const GQLResponse& b)
    {
        return a.status == b.status && a.ms == b.ms && a.body == b.body && a.error == b.error;
    }
};

// The GraphQL tool's model: the editor's five fields, the last response, the
// loaded schema, the history of sends and the saved queries, kept in the
// tool's files. Lives on the UI thread for the whole run.
class GraphQLClient : public QObject {
    Q_OBJECT
public:
    enum class GQLError { badVariables };
    // A request ready for the engine, or why it cannot be made.
    using Built = std::variant<HttpRequest, ApiBuildError, GQLError>;

    static constexpr int historyLimit = 100;
    static constexpr int saveDelayMs = 600;
    // The largest response body taken in.
    static constexpr qint64 maxResponseBytes = qint64(256) << 20;
    // The idle limit of every request in seconds; tests lower it.
    static inline double requestTimeout = 60;

    // Reads the three files. `engine` and `secrets` default to the shared ones.
    explicit GraphQLClient(HttpEngine* engine = nullptr, BackendSecrets* secrets = nullptr, QObject* parent = nullptr);
    ~GraphQLClient() override;

    static QString describe(GQLError error);
    // The error of a failed build in the interface language; empty for a request.
    static QString describe(const Built& built);

    // Builds the POST of a document to an endpoint. Pure.
    static Built buildRequest(const QString& endpoint, const std::vector<ApiPair>& headers, const QString& query,
                              const QString& variables, const QString& operationName, const ApiVariables& vars);

    // Editor fields; every change restarts the delayed state save.
    const QString& endpoint() const { return endpoint_; }
    void setEndpoint(const QString& text);
    const std::vector<ApiPair>& headers() const { return headers_; }
    void setHeaders(std::vector<ApiPair> rows);
    // A credential header whose value was kept only until the last run
    // quit: it is not sent until entered again.
    bool headerLost(const ApiPair& row) const;
    const QString& query() const { return query_; }
    void setQuery(const QString& text);
    const QString& variables() const { return variables_; }
    void setVariables(const QString& text);
    const QString& operationName() const { return operationName_; }
    void setOperationName(const QString& text);

    const std::shared_ptr<const GQLSchema>& schema() const { return schema_; }
    // Empty means no error.
    const QString& schemaError() const { return schemaError_; }
    bool loadingSchema() const { return loadingSchema_; }
    bool sending() const { return sending_; }
    const std::optional<GQLResponse>& response() const { return response_; }

    // Newest first; every change is written at once.
    const std::vector<GQLHistoryEntry>& history() const { return history_; }
    void setHistory(std::vector<GQLHistoryEntry> entries);
    void removeHistory(const QString& id);
    void clearHistory();
    const std::vector<GQLSavedQuery>& saved() const { return saved_; }
    void setSaved(std::vector<GQLSavedQuery> queries);
    // Removes every saved query with that id.
    void removeSaved(const QString& id);

    // The running (or last) send's engine id; 0 before the first.
    quint64 task() const { return task_; }

    // Why a file was set aside or could not be written, or that the keyring
    // keeps nothing; each cause once.
    const std::vector<UserNotice>& notices() const { return notices_; }
    // Every notice and its detail, one per line; empty when none.
    QString fileNotice() const { return UserNotice::joined(notices_); }
    void clearFileNotice();

    void send(const ApiVariables& vars);
    // Stops the running send; its cancellation still arrives as a response
    // and a history entry.
    void cancel();
    void loadSchema(const ApiVariables& vars);
    void prettify();
    void saveCurrent(const QString& name);
    void open(const GQLSavedQuery& query);
    void open(const GQLHistoryEntry& entry);

    // Writes a pending state save now.
    void flush();
    bool savePending() const { return save_->pending(); }
    void setSaveDelay(int ms) { save_->setDelay(ms); }

Q_SIGNALS:
    void endpointChanged();
    void headersChanged();
    void queryChanged();
    void variablesChanged();
    void operationNameChanged();
    void schemaChanged();
    void schemaErrorChanged();
    void loadingSchemaChanged();
    void sendingChanged();
    void responseChanged();
    void historyChanged();
    void savedChanged();
    void fileNoticeChanged();
    // The editor state reached the disk (or failed, with the notice set).
    void stateSaved();

private:
    void load();
    void secretsLoaded();
    void scheduleSave();
    // Writes the editor state; the keyring has been read.
    void saveState();
    void writeHistory();
    void writeSaved();
    void addNotice(UserNotice notice);
    void setSending(bool on);
    void setLoadingSchema(bool on);
    void setSchemaError(const QString& text);
    void setResponse(GQLResponse response);
    quint64 start(HttpRequest request, std::function<void(const HttpResult&)> done);
    void finish(quint64 task, const HttpResult& result, double ms, GQLHistoryEntry entry);
    HttpEngine& engine();

    HttpEngine* engine_;
    BackendSecrets* secrets_;
    std::shared_ptr<HttpCookieJar> cookies_;

    QString endpoint_;
    std::vector<ApiPair> headers_;
    // The header fields the file named as set aside, until the keyring answers.
    std::set<QString> keptSecrets_;
    QString query_;
    QString variables_;
    QString operationName_;
    std::shared_ptr<const GQLSchema> schema_;
    QString schemaError_;
    bool loadingSchema_ = false;
    bool sending_ = false;
    std::optional<GQLResponse> response_;
    std::vector<GQLHistoryEntry> history_;
    std::vector<GQLSavedQuery> saved_;
    quint64 task_ = 0;
    // Only the latest schema load applies its outcome.
    quint64 schemaLoad_ = 0;
    std::vector<UserNotice> notices_;

    BackendStateSave* save_;
};

} // namespace mirelto
