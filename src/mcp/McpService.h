#pragma once

#include "mcp/McpServer.h"
#include "store/EventRecords.h"
#include "json/JSONValue.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class Defaults;

// One logged tool call.
struct McpCall {
    QUuid id;
    // When the call finished.
    QDateTime date;
    QString tool;
    // The arguments as compact JSON with sorted keys, cut to 300 characters.
    QString args;
    bool ok = false;
    // Duration in whole milliseconds.
    qint64 ms = 0;

    bool operator==(const McpCall&) const = default;
};

// One agent setup recipe of the settings page.
struct McpSetupCommand {
    QString id;
    QString title;
    QString text;

    bool operator==(const McpSetupCommand&) const = default;
};

// The failure of a tool, handed to the agent as a tool result marked as an error.
struct McpToolError {
    QString message;
};

// What a tool gives: its value, or its failure. The value may be made later,
// off the main thread, from copies the tool took of the store.
struct McpToolResult {
    std::optional<McpToolError> error;
    std::function<JSONValue()> produce;

    static McpToolResult value(JSONValue v);
    static McpToolResult later(std::function<JSONValue()> produce);
    static McpToolResult failure(QString message);
    bool ok() const { return !error.has_value(); }
};

// The application side of the MCP server: its settings (kept in the
// defaults store), the one McpServer, JSON-RPC dispatch, the tools and the
// call log. Everything here runs on the main thread.
class McpService : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultPort = 9798;
    static constexpr qsizetype historyCap = 200;
    static constexpr qsizetype argsCap = 300;

    static McpService& shared();

    // Reads the settings from `defaults`; stores a new token when none is
    // kept. Starts nothing until attach().
    explicit McpService(Defaults& defaults, QObject* parent = nullptr);
    ~McpService() override;

    // Keeps the store weakly and applies the settings: from now on the server
    // runs while enabled.
    void attach(AppStore* store);
    AppStore* store() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // As stored; clamped to 0…65535 only when the server starts.
    int port() const { return port_; }
    void setPort(int port);
    QString token() const { return token_; }
    void setToken(const QString& token);
    bool redact() const { return redact_; }
    void setRedact(bool redact);
    // Newest first.
    const std::vector<McpCall>& history() const { return history_; }
    // Empties the log and removes its stored form.
    void clearHistory();
    bool running() const { return running_; }
    QString error() const { return error_; }
    // "http://127.0.0.1:<port>/mcp" with the stored port.
    QString url() const;
    Defaults& defaults() const { return defaults_; }
    McpServer& server() { return *server_; }

    // The four recipes, made afresh from the current URL and token.
    std::vector<McpSetupCommand> setupCommands() const;
    // The running program's executable, or "Mirelto" when there is none.
    static QString executablePath();

    // 24 secure random bytes as 48 lower-case hexadecimal digits; empty when
    // the system's generator fails.
    static QString randomToken();

    // The reply to one JSON-RPC message; none for a notification.
    std::optional<McpServer::Reply> handle(const JSONValue& message);

    // The tools: their names in catalogue order and their definitions.
    static const QStringList& toolNames();
    static const JSONValue& toolDefinitions();
    // The schema of the "device" argument every reading tool shares.
    static const JSONValue& deviceArg();
    // Runs a tool on the store as it is now. The result's value is made
    // later (off the main thread) from copies taken here.
    McpToolResult run(const QString& name, const JSONValue& arguments);

    // The devices a "device" argument selects.
    struct DeviceFilter {
        bool all = true;
        QSet<QUuid> ids;
        bool operator()(const QUuid& id) const { return all || ids.contains(id); }
    };
    static DeviceFilter devices(const JSONValue& arguments, const AppStore& store);
    // The "limit" argument within (0, maximum], else the fallback.
    static qint64 limit(const JSONValue& arguments, qint64 fallback, qint64 maximum);
    // A text of more than 20000 characters cut to them, with a note of the rest.
    static constexpr qsizetype clipLength = 20000;
    static QString clip(const QString& text);
    // The short form of one request.
    static JSONValue summary(const NetEntry& entry, bool redact);
    // ISO 8601 in UTC with whole seconds and "Z".
    static QString iso(const QDateTime& date);

    // The stored form of the call log and its reading; a log that does not
    // read as a whole gives none.
    static QByteArray encodeHistory(const std::vector<McpCall>& calls);
    static std::optional<std::vector<McpCall>> decodeHistory(const QByteArray& bytes);

    // Stops the server's thread for good (at quit).
    void shutdown();

Q_SIGNALS:
    void enabledChanged();
    void portChanged();
    void tokenChanged();
    void redactChanged();
    void historyChanged();
    void runningChanged();
    void errorChanged();

private:
    void apply();
    void record(McpCall call);
    void setRunning(bool running);
    void setError(const QString& error);
    void installCallbacks();

    Defaults& defaults_;
    std::unique_ptr<McpServer> server_;
    QPointer<AppStore> store_;
    bool attached_ = false;
    bool enabled_ = false;
    int port_ = defaultPort;
    QString token_;
    bool redact_ = true;
    std::vector<McpCall> history_;
    bool running_ = false;
    QString error_;
};

} // namespace mirelto
