#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace mirelto {

// The server side of one WebSocket connection (version 13, no extensions, no
// subprotocol) as a pure byte-in, events-out state machine: the opening
// handshake, frame parsing with reassembly of fragmented messages, answers to
// pings and the closing handshake.
//
// Text messages are handed on as raw bytes without a UTF-8 check: whoever
// reads them decides what an unreadable message means, so a bad text frame
// never costs the connection by itself.
class WebSocketFramer {
public:
    enum class Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };

    // Bytes to put on the wire, in order.
    std::function<void(QByteArray bytes)> write;
    // The opening handshake completed.
    std::function<void()> opened;
    // One complete data message. Returning false ends the connection: no
    // further bytes are parsed.
    std::function<bool(QByteArray payload, Opcode opcode)> message;

    explicit WebSocketFramer(qsizetype maxMessageSize);

    // Parses more bytes from the peer. Returns false once the connection has
    // ended (peer closed, protocol violation, message too big, or a message
    // handler said so); whatever answer the peer is owed has been written.
    bool feed(QByteArrayView bytes);

    bool isOpen() const { return state_ == State::Open; }
    bool hasEnded() const { return state_ == State::Ended; }
    // Bytes taken from the peer that are held here for a message, frame or
    // request head not complete yet.
    qsizetype buffered() const { return handshake_.size() + headerLength_ + control_.size() + message_.size(); }

    // A complete unmasked server frame with FIN set.
    static QByteArray frame(Opcode opcode, QByteArrayView payload);
    // Only the header of such a frame, for writing a large payload without
    // copying it.
    static QByteArray frameHeader(Opcode opcode, quint64 payloadLength);
    static QByteArray closeFrame(quint16 code);

    // The value of Sec-WebSocket-Accept for a client key.
    static QByteArray acceptKey(QByteArrayView clientKey);

    static constexpr qsizetype maxHandshakeSize = 16 * 1024;

private:
    enum class State { Handshake, Open, Ended };

    bool feedHandshake(QByteArrayView& bytes);
    bool feedFrames(QByteArrayView bytes);
    bool frameComplete();
    bool fail(quint16 closeCode);
    void reject(QByteArrayView status, QByteArrayView extraHeaders = {});

    qsizetype maxMessageSize_;
    State state_ = State::Handshake;
    QByteArray handshake_;

    // The frame being read.
    unsigned char header_[14] = {};
    qsizetype headerLength_ = 0;
    bool headerDone_ = false;
    bool fin_ = false;
    Opcode opcode_ = Opcode::Continuation;
    quint64 remaining_ = 0;
    unsigned char mask_[4] = {0, 0, 0, 0};
    quint64 maskOffset_ = 0;
    QByteArray control_;

    // The data message being reassembled. Its buffer is kept from one
    // message to the next (unless it grew large), with room behind the
    // payload for a parser that reads ahead.
    bool inMessage_ = false;
    Opcode messageOpcode_ = Opcode::Text;
    QByteArray message_;
};

} // namespace mirelto
