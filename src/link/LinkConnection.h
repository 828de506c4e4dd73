#pragma once

#include "link/LinkEvent.h"
#include "link/SecureChannel.h"
#include "link/WebSocketFramer.h"
#include "json/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace mirelto {

// What the debug link does with the bytes of one connection, apart from the
// socket: the WebSocket layer, decoding of every message as a JSON object,
// and the encrypted channel once an app asked for it. Used on the server
// thread only; also driven directly by the fuzz tests.
class LinkConnection {
public:
    // Bytes for the socket, in order.
    std::function<void(QByteArray bytes)> write;
    // The WebSocket handshake completed.
    std::function<void()> opened;
    // One message object; `secure` when it came through the encrypted channel.
    std::function<void(const DecodedMessage& message, bool secure)> message;
    // A "sec.init" could not be served (`broken`: the request was malformed).
    std::function<void(bool broken)> handshakeFailed;

    explicit LinkConnection(qsizetype maxMessageSize);

    // Takes bytes from the peer; false once the connection must end.
    bool feed(QByteArrayView bytes);

    // Writes one message given as compact JSON text, sealed when the channel
    // is encrypted. Nothing is written before the handshake or after the end.
    void send(QByteArrayView json);

    // Bytes from the peer held for what is not complete yet.
    qsizetype buffered() const { return framer_.buffered(); }
    // While `message` runs: the size of the WebSocket message it came in.
    qsizetype messageBytes() const { return messageBytes_; }

    bool isSecure() const { return session_ != nullptr; }
    const SecureSession* session() const { return session_.get(); }

private:
    bool process(QByteArray payload);
    // A message object read on the tape (JSONTapeValue) or as a tree.
    template <typename V>
    bool processObject(QByteArrayView text, const V& object);
    // Answers a "sec.init"; false when the connection must end.
    bool openSession(const JSONValue& request);
    void writeText(QByteArrayView payload);

    WebSocketFramer framer_;
    std::unique_ptr<SecureSession> session_;
    qsizetype messageBytes_ = 0;
};

} // namespace mirelto
