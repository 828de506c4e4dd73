#pragma once

#include "api/ApiRecords.h"
#include "api/ApiVariables.h"
#include "backend/BackendStateSave.h"
#include "backend/RealtimeRecords.h"
#include "backend/SSEParser.h"
#include "store/CappedList.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <set>
#include <vector>

class QWebSocket;

namespace mirelto {

class BackendSecrets;
class HttpEngine;
class TurnCoalescer;

// The realtime tool's model: one WebSocket or event-stream connection at a
// time, its log, the connection form and the saved snippets, kept in the
// tool's files. Reconnects by itself 2 s after a drop when asked to. Lives
// on the UI thread for the whole run.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    enum class State { disconnected, connecting, connected };

    static constexpr qsizetype logLimit = 5000;
    // Text the log holds at most, besides its entry count.
    static constexpr qint64 logByteBudget = qint64(256) << 20;
    // The largest WebSocket message taken in; a larger one closes the socket.
    static constexpr qint64 maxMessageBytes = SSEParser::defaultLimit;
    static constexpr int saveDelayMs = 600;
    // Waits in milliseconds; tests may shorten them.
    static inline int reconnectDelayMs = 2000;
    static inline int handshakeTimeoutMs = 30000;
    // Limits of an event stream in seconds: quiet for a day, open for a week.
    static inline double streamIdleTimeout = 86400;
    static inline double streamTotalTimeout = 604800;

    // Reads both files. `engine` and `secrets` default to the shared ones.
    explicit RealtimeClient(HttpEngine* engine = nullptr, BackendSecrets* secrets = nullptr, QObject* parent = nullptr);
    ~RealtimeClient() override;

    // The connection form; every change restarts the delayed state save.
    const QString& url() const { return url_; }
    void setUrl(const QString& text);
    const std::vector<ApiPair>& headers() const { return headers_; }
    void setHeaders(std::vector<ApiPair> rows);
    // A credential header whose value was kept only until the last run
    // quit: it is not sent until entered again.
    bool headerLost(const ApiPair& row) const;
    RealtimeProtocol proto() const { return proto_; }
    void setProto(RealtimeProtocol proto);
    bool autoReconnect() const { return autoReconnect_; }
    void setAutoReconnect(bool on);
    const QString& draft() const { return draft_; }
    void setDraft(const QString& text);

    // Every change is written at once.
    const std::vector<RealtimeSnippet>& snippets() const { return snippets_; }
    void setSnippets(std::vector<RealtimeSnippet> list);

    State state() const { return state_; }

    // Oldest first, at most logLimit entries and about logByteBudget of text.
    // Incoming entries join it once per event-loop turn; the list's feed
    // reports appends and drops from the front.
    const CappedList<RealtimeMessage>& messages() const { return messages_; }
    void clearMessages();
    // Puts incoming entries still waiting for the end of the turn into the log.
    void flushLog();

    // Set by the page before a manual connect.
    const ApiVariables& vars() const { return vars_; }
    void setVars(ApiVariables vars) { vars_ = std::move(vars); }
    bool userClosed() const { return userClosed_; }
    void setUserClosed(bool on) { userClosed_ = on; }
    // Connection attempts so far.
    int generation() const { return generation_; }

    // Starts a connection with the current form, ending any other first.
    void open();
    // Ends the connection on the user's request; no reconnect follows.
    void disconnect();
    // Sends one text message while a WebSocket is connected.
    void send(const QString& text);

    // Writes a pending state save now.
    void flush();
    bool savePending() const { return save_->pending(); }
    void setSaveDelay(int ms) { save_->setDelay(ms); }

Q_SIGNALS:
    void urlChanged();
    void headersChanged();
    void protoChanged();
    void autoReconnectChanged();
    void draftChanged();
    void snippetsChanged();
    void stateChanged();
    // The connection form reached the disk (or failed, with a log line).
    void stateSaved();

private:
    void load();
    void secretsLoaded();
    void scheduleSave();
    // Writes the editor state; the keyring has been read.
    void saveState();
    void writeSnippets();
    void setState(State state);
    template <typename T>
    void edit(T& field, T value, void (RealtimeClient::*changed)());
    void teardown();
    void append(RealtimeDirection direction, const QString& text, const QString& event = {},
                const QString& eventID = {}, bool binary = false);
    void log(const QString& text) { append(RealtimeDirection::system, text); }
    // Queues an incoming entry for the end of the turn.
    void receive(QString text, QString event = {}, QString eventID = {}, bool binary = false);
    void closed(const QString& reason);

    void openSocket(const QUrl& url, const std::vector<std::pair<QString, QString>>& headers);
    void socketEnded(QWebSocket* socket);
    void openStream(const QUrl& url, std::vector<std::pair<QString, QString>> headers);
    void streamHead(quint64 task, int status, const QString& contentType);
    void streamData(quint64 task, const QByteArray& bytes);
    void streamDone(quint64 task, bool ok, bool cancelled, const QString& error);

    HttpEngine& engine();

    HttpEngine* engine_;
    BackendSecrets* secrets_;

    QString url_;
    std::vector<ApiPair> headers_;
    // The header fields the file named as set aside, until the keyring answers.
    std::set<QString> keptSecrets_;
    RealtimeProtocol proto_ = RealtimeProtocol::ws;
    bool autoReconnect_ = false;
    QString draft_;
    std::vector<RealtimeSnippet> snippets_;
    State state_ = State::disconnected;
    CappedList<RealtimeMessage> messages_ {logLimit};
    std::vector<RealtimeMessage> pending_;
    TurnCoalescer* logLater_;

    QPointer<QWebSocket> socket_;
    QTimer handshakeTimer_;
    quint64 stream_ = 0;
    // The stream's response was a success: its body is events.
    bool streamAllowed_ = false;
    // Its response was refused and cancelled.
    bool streamRefused_ = false;
    SSEParser parser_;
    bool userClosed_ = false;
    int generation_ = 0;
    ApiVariables vars_;

    BackendStateSave* save_;
};

} // namespace mirelto
