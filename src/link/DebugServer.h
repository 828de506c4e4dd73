#pragma once

#include "link/LinkEvent.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace mirelto {

namespace detail {
class ServerWorker;
}

// The network end of the debug link. Listens for the WebSocket connections of
// app-side kits, advertises itself over Bonjour, decodes every message as a
// JSON object, runs the optional encrypted channel of each connection and
// hands everything to its owner through the callbacks below.
//
// The listener and the sockets live on the server's own thread
// "mirelto.server". What it reads is decoded (WebSocket layer, JSON, secure
// sessions, the owner's digest) on a few decoding threads, started as apps
// connect; each connection keeps to one of them. The callbacks are always
// invoked on the thread that created the server (the main thread), in the
// order the server produced them: for one connection onOpen comes first, then
// its messages in arrival order, then onClose. Set the callbacks before
// start() and only from that thread.
//
// Events travel to the main thread in batches, one per turn of a decoding
// thread. Messages read but not yet taken by the owner are bounded in bytes
// (`inFlightBudget`): past it the server stops reading sockets, so TCP holds
// the apps back until the owner catches up. Nothing once read is dropped.
class DebugServer final {
public:
    static constexpr int defaultPort = 9797;
    static constexpr qsizetype maxMessageSize = 0x2000000;
    // Several turns of the main thread's intake: enough to keep it busy
    // while the decoders run ahead, and small, because a decoded message
    // takes several times its size on the wire until it is taken. A message
    // larger than the budget still passes, read on by itself.
    static constexpr qint64 defaultInFlightBudget = qint64(4) << 20;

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

    // Runs on a decoding thread for every message before it is handed on,
    // on several such threads at once; what it returns travels with the
    // message in its event, and says whether the message's tree must be made
    // there. Optional: without it every message travels with its tree.
    std::function<std::unique_ptr<LinkDigest>(const DecodedMessage& message)> digest;
    // When set, every event reaches the owner through this instead of the
    // five callbacks above, a batch per turn of the server thread, and the
    // owner reports with taken() each event it has dealt with, whenever
    // that is. Without it the callbacks run as each batch arrives.
    std::function<void(LinkBatch batch)> onBatch;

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

    // The owner has dealt with events holding this many bytes (LinkEvent::bytes).
    void taken(qint64 bytes);
    // Changes the in-flight budget; before start().
    void setInFlightBudget(qint64 bytes);
    qint64 inFlightBudget() const;
    // Bytes read and not yet taken, and the most there ever were.
    qint64 inFlightBytes() const;
    qint64 peakInFlightBytes() const;
    // How often reading stopped because the budget was spent.
    qint64 readStalls() const;

private:
    friend class detail::ServerWorker;
    void deliver(LinkBatch batch);
    struct Private;
    std::unique_ptr<Private> d;
    // Lives on the creating thread; posts to it die with the server.
    std::unique_ptr<QObject> context_;
};

} // namespace mirelto
