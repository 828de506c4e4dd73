#pragma once

#include "mcp/HTTPRequest.h"
#include "store/JSONValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace mirelto {

namespace detail {
class McpWorker;
}

// The network side of the MCP server: HTTP/1.1 on 127.0.0.1 only, one request
// per connection, checked for a local Host and Origin, the path "/mcp" and the
// bearer token, answered and closed. It knows nothing of tools or settings.
//
// The listener, every connection, every parse and every write live on the
// thread "mirelto.mcp". The callbacks run on the thread that made the server
// (the main thread): set them before start() and only from there. All
// messages of one POST reach onRequest in one hop, and their replies go back
// in one.
class McpServer final {
public:
    // A connection that has not sent a whole request by then is closed.
    static constexpr int requestTimeoutMs = 10000;
    // Connections open at once. A newcomer past it takes the place of the
    // one that has waited longest without a whole request head, or is closed
    // when every one has sent its head.
    static constexpr int maxConnections = 32;
    // How long an answered connection may take to hand its answer over.
    static constexpr int lingerMs = 5000;

    // A reply to one message. When `build` is set it runs on the server's
    // thread and gives the reply, so large replies are made off the main
    // thread; otherwise `value` is the reply.
    struct Reply {
        JSONValue value;
        std::function<JSONValue()> build;
    };

    // (listening, the error text or empty).
    std::function<void(bool running, const QString& message)> onStatus;
    // One JSON-RPC message (an object); the reply, or none for no reply.
    std::function<std::optional<Reply>(const JSONValue& message)> onRequest;

    McpServer();
    // Stops the thread; connections still open are dropped unanswered.
    ~McpServer();
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // Listens on 127.0.0.1:port in place of any listener before; returns at
    // once and reports through onStatus. Port 0, or one outside 1…65535,
    // reports "Invalid port".
    void start(int port);
    // Closes the listener and reports (false, "").
    void stop();
    // The bearer token; empty refuses every request with 401.
    void setToken(const QString& token);
    // Replaces requestTimeoutMs for connections accepted from now on (tests).
    void setRequestTimeout(int ms);
    // The port of the last start(), for the owner's checks; 0 before.
    int port() const { return port_; }
    // Connections open whose request head is in (tests).
    int connectionsWithHead() const;
    // Whether the thread has been started (only start() starts it).
    bool threadStarted() const;

    // Whether a Host or Origin value names this machine: exactly
    // "127.0.0.1", "localhost" or "::1", with an optional port, scheme and path.
    static bool isLocal(QStringView value);

    // What the server answers to a request without asking its owner, or
    // none when the request is a POST that goes on to its owner.
    struct Answer {
        QByteArray status;
        QByteArray contentType;
        QByteArray body;
    };
    static std::optional<Answer> check(const HTTPRequest& request, QByteArrayView token);
    // The answer to a parse failure of a POST body.
    static Answer parseError();
    // The messages of a POST body: the elements of a batch, or one message;
    // none when the body is not JSON. `batch` tells which.
    static std::optional<std::vector<JSONValue>> messages(const QByteArray& body, bool* batch);
    // The bytes of one answer: head and body.
    static QByteArray write(const Answer& answer);

private:
    friend class detail::McpWorker;
    void ensureThread();
    void deliverStatus(bool running, const QString& message);

    struct Private;
    std::unique_ptr<Private> d;
    int port_ = 0;
};

} // namespace mirelto
