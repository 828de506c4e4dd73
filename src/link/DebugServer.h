#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace mirelto {

class JSONValue;

namespace detail {
class ServerWorker;
}

// The network end of the debug link. Listens for the WebSocket connections of
// app-side kits, advertises itself over Bonjour, decodes every message into a
// JSON object, runs the optional encrypted channel of each connection and
// hands everything to its owner through the callbacks below.
//
// Everything the server owns (listener, connections, secure sessions, every
// write) lives on its own thread "mirelto.server". The callbacks are always
// invoked on the thread that created the server (the main thread), in the
// order the server produced them: for one connection onOpen comes first, then
// its messages in arrival order, then onClose. Set the callbacks before
// start() and only from that thread.
class DebugServer final {
public:
    static constexpr int defaultPort = 9797;
    static constexpr qsizetype maxMessageSize = 0x2000000;

    // A connection became ready.
    std::function<void(const QUuid& connection)> onOpen;
    // One message (always a JSON object) of a connection; `secure` is true
    // when it came through the encrypted channel.
    std::function<void(const QUuid& connection, JSONValue message, bool secure)> onMessage;
    // A connection is gone.
    std::function<void(const QUuid& connection)> onClose;
    // Listener status: true with an empty text when listening, otherwise
    // false with the system's text.
    std::function<void(bool ok, const QString& text)> onStatus;
    // An encrypted-channel request could not be served: `broken` is true when
    // the request itself was malformed (the connection is then dropped),
    // false when this desktop has no connection certificate yet.
    std::function<void(const QUuid& connection, bool broken)> onHandshakeFailed;

    DebugServer();
    ~DebugServer();
    DebugServer(const DebugServer&) = delete;
    DebugServer& operator=(const DebugServer&) = delete;

    // Starts listening on `port` (returns at once; the outcome arrives
    // through onStatus). Calling it again replaces the listener; connections
    // already accepted keep working. A port outside 0…65535 reports "bad port".
    void start(int port = defaultPort);

    // Writes one message to a connection, sealed when the connection is
    // encrypted. Nothing happens when the connection is gone.
    void send(const JSONValue& message, const QUuid& to);

private:
    friend class detail::ServerWorker;
    struct Private;
    std::unique_ptr<Private> d;
    // Lives on the creating thread; posts to it die with the server.
    std::unique_ptr<QObject> context_;
};

} // namespace mirelto
