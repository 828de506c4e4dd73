/*
 * Parses one peer's byte stream into WebSocket events, whatever pieces the bytes arrive in. feed()
 * first collects the request head, and bytes behind it go straight on to the frame parser. There
 * each frame's header, then its unmasked payload, is gathered in members that survive between
 * calls, and frameComplete() answers control frames or hands a finished message to the owner.
 * Refusals, close frames and a handler returning false all lead to the Ended state, after which
 * feed() ignores its input.
 */
#include "link/WebSocketFramer.h"

#include "platform/Base64.h"
#include "platform/Crypto.h"

#include <QList>

#include <cstring>

namespace mirelto {

namespace {

constexpr quint16 closeNormal = 1000;
constexpr quint16 closeProtocolError = 1002;
constexpr quint16 closeTooBig = 1009;

// Bytes behind a message that a JSON parser reading ahead may touch.
constexpr qsizetype readAhead = 64;
// A message buffer larger than this is given back after its message instead
// of being kept for the next one.
constexpr qsizetype keptBuffer = 256 * 1024;

bool isControl(WebSocketFramer::Opcode op)
{
    // The top bit of the four-bit opcode marks control frames.
    return quint8(op) >= 0x8;
}

bool isKnown(quint8 op)
{
    return op <= 0x2 || (op >= 0x8 && op <= 0xA);
}

// Whether a comma-separated header value holds `token`, ignoring case.
bool hasToken(QByteArrayView value, QByteArrayView token)
{
    // Compares whole list items: "keep-alive, Upgrade" holds "upgrade", but "upgrade-x" would not.
    for (QByteArrayView part : QByteArray(value.data(), value.size()).split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

WebSocketFramer::WebSocketFramer(qsizetype maxMessageSize) : maxMessageSize_(maxMessageSize) {}

QByteArray WebSocketFramer::acceptKey(QByteArrayView clientKey)
{
    // The standard hashes the key's Base64 text as it was sent, not the 16 bytes it decodes to.
    QByteArray input(clientKey.data(), clientKey.size());
    input.append("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
    return Base64::encode(Crypto::sha1(input));
}

QByteArray WebSocketFramer::frameHeader(Opcode opcode, quint64 payloadLength)
{
    QByteArray header;
    header.append(char(0x80 | quint8(opcode)));
    // Lengths up to 125 fit in the second byte; 126 and 127 announce a 2-byte or 8-byte big-endian
    // length. A payload of 300 gives 126, 1, 44. The mask bit stays clear, as servers send
    // unmasked.
    if (payloadLength < 126) {
        header.append(char(payloadLength));
    } else if (payloadLength <= 0xFFFF) {
        header.append(char(126));
        header.append(char(payloadLength >> 8));
        header.append(char(payloadLength & 0xFF));
    } else {
        header.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((payloadLength >> shift) & 0xFF));
    }
    return header;
}

QByteArray WebSocketFramer::frame(Opcode opcode, QByteArrayView payload)
{
    QByteArray out = frameHeader(opcode, quint64(payload.size()));
    out.append(payload);
    return out;
}

QByteArray WebSocketFramer::closeFrame(quint16 code)
{
    // The code goes out big-endian: 1002 becomes 0x03 0xEA.
    const char payload[2] = {char(code >> 8), char(code & 0xFF)};
    return frame(Opcode::Close, QByteArrayView(payload, 2));
}

bool WebSocketFramer::feed(QByteArrayView bytes)
{
    if (state_ == State::Ended)
        return false;
    if (state_ == State::Handshake) {
        if (!feedHandshake(bytes))
            return false;
        // Still in Handshake means the head is incomplete and all bytes were taken.
        if (state_ != State::Open)
            return true;
    }
    return feedFrames(bytes);
}

void WebSocketFramer::reject(QByteArrayView status, QByteArrayView extraHeaders)
{
    QByteArray response = "HTTP/1.1 ";
    response.append(status);
    response.append("\r\nConnection: close\r\nContent-Length: 0\r\n");
    // Extra headers must each end in CRLF, because the blank line that ends the head follows
    // directly.
    response.append(extraHeaders);
    response.append("\r\n");
    if (write)
        write(response);
    state_ = State::Ended;
}

// Consumes the request head from `bytes`, leaving in it whatever follows.
bool WebSocketFramer::feedHandshake(QByteArrayView& bytes)
{
    const qsizetype before = handshake_.size();
    // The cap bounds what a peer can make this buffer hold. The count stays positive, since a head
    // already over the limit was refused in an earlier call.
    handshake_.append(bytes.first(std::min(bytes.size(), maxHandshakeSize + 4 - before)));
    // Starts three bytes back, as the terminator may be split between two calls.
    const qsizetype end = handshake_.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
    if (end < 0) {
        if (handshake_.size() > maxHandshakeSize) {
            reject("431 Request Header Fields Too Large");
            return false;
        }
        bytes = {};
        return true;
    }
    const qsizetype headEnd = end + 4;
    // Only the part of the head that came in this call is skipped. With 100 bytes held, ending in
    // "\r\n\r", a new "\n" gives end 97 and headEnd 101, so one byte is dropped and the rest are
    // frames.
    bytes = bytes.sliced(headEnd - before);
    // Splitting at "\n" leaves a "\r" on the lines, which trimmed() removes below.
    const QList<QByteArray> lines = handshake_.left(end).split('\n');
    handshake_.clear();

    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    if (request.size() != 3 || request[0] != "GET" || !request[2].startsWith("HTTP/1.") || request[2] == "HTTP/1.0") {
        reject("400 Bad Request");
        return false;
    }
    QByteArray upgrade, connection, key, version;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value;
        else if (name == "connection")
            connection = value;
        else if (name == "sec-websocket-key")
            key = value;
        else if (name == "sec-websocket-version")
            version = value;
    }
    if (!hasToken(upgrade, "websocket") || !hasToken(connection, "upgrade")) {
        reject("400 Bad Request");
        return false;
    }
    if (version != "13") {
        reject("426 Upgrade Required", "Sec-WebSocket-Version: 13\r\n");
        return false;
    }
    const auto decodedKey = Base64::decode(key);
    if (!decodedKey || decodedKey->size() != 16) {
        reject("400 Bad Request");
        return false;
    }
    QByteArray response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: ";
    response.append(acceptKey(key));
    response.append("\r\n\r\n");
    if (write)
        write(response);
    // Set after the 101 response is written and before opened() runs, so the callback sees
    // isOpen() as true and whatever it writes follows the response.
    state_ = State::Open;
    if (opened)
        opened();
    return state_ == State::Open;
}

bool WebSocketFramer::fail(quint16 closeCode)
{
    // The close frame is the last thing written; the partial message is then released, not just
    // emptied.
    if (write)
        write(closeFrame(closeCode));
    state_ = State::Ended;
    message_ = QByteArray();
    control_ = QByteArray();
    return false;
}

// Copies `n` masked bytes to `out`, unmasking them with the frame's key
// from `offset` on; eight bytes at a time where it can.
static void unmask(char* out, const char* in, qsizetype n, const unsigned char mask[4], quint64 offset)
{
    unsigned char key[8];
    // Rotates the mask to the payload position. At offset 5 the key starts with mask[1], mask[2],
    // mask[3], mask[0]. Eight is a multiple of four, so the same word fits each later chunk.
    for (int i = 0; i < 8; ++i)
        key[i] = mask[(offset + quint64(i)) & 3];
    quint64 word;
    std::memcpy(&word, key, 8);
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 chunk;
        // memcpy allows unaligned buffers, and since key and data are loaded alike, the byte order
        // of the machine doesn't matter.
        std::memcpy(&chunk, in + i, 8);
        chunk ^= word;
        std::memcpy(out + i, &chunk, 8);
    }
    // The loop above stops at a multiple of eight, so i & 7 starts again at key[0].
    for (; i < n; ++i)
        out[i] = char(in[i] ^ key[i & 7]);
}

bool WebSocketFramer::feedFrames(QByteArrayView bytes)
{
    while (state_ == State::Open) {
        if (!headerDone_) {
            // Fixed part first, then as many length and mask bytes as it announces.
            qsizetype need = 2;
            if (headerLength_ >= 2) {
                const quint8 len7 = header_[1] & 0x7F;
                // At most 2 + 8 + 4 = 14 bytes, the size of header_.
                need += (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + 4;
            }
            if (headerLength_ < need) {
                if (bytes.isEmpty())
                    return true;
                const qsizetype take = std::min(need - headerLength_, bytes.size());
                std::memcpy(header_ + headerLength_, bytes.data(), size_t(take));
                headerLength_ += take;
                bytes = bytes.sliced(take);
                // Checked as soon as two bytes are there, before waiting for more: reserved bits,
                // unknown opcodes and unmasked client frames end the connection.
                if (headerLength_ == 2) {
                    const quint8 b0 = header_[0];
                    const quint8 b1 = header_[1];
                    if ((b0 & 0x70) != 0 || !isKnown(b0 & 0x0F) || (b1 & 0x80) == 0)
                        return fail(closeProtocolError);
                }
                // Goes round again because the second byte may just have raised the need, for
                // example from 2 to 8 when it announces a 2-byte length.
                continue;
            }
            const quint8 b0 = header_[0];
            const quint8 len7 = header_[1] & 0x7F;
            fin_ = (b0 & 0x80) != 0;
            opcode_ = Opcode(b0 & 0x0F);
            qsizetype at = 2;
            quint64 length = len7;
            if (len7 == 126) {
                length = (quint64(header_[2]) << 8) | header_[3];
                at = 4;
            } else if (len7 == 127) {
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = (length << 8) | header_[2 + i];
                at = 10;
                // The standard requires the top bit of a 64-bit length to be zero.
                if (length >> 63)
                    return fail(closeProtocolError);
            }
            for (int i = 0; i < 4; ++i)
                mask_[i] = header_[at + i];
            headerLength_ = 0;
            headerDone_ = true;
            remaining_ = length;
            maskOffset_ = 0;

            if (isControl(opcode_)) {
                // Control frames can't be fragmented or carry more than 125 bytes. They may come
                // between the fragments of a message, hence their own buffer.
                if (!fin_ || length > 125)
                    return fail(closeProtocolError);
                control_.resize(0);
            } else {
                if (opcode_ == Opcode::Continuation) {
                    // A continuation needs a message under way, and a new text or binary frame
                    // needs none.
                    if (!inMessage_)
                        return fail(closeProtocolError);
                } else {
                    if (inMessage_)
                        return fail(closeProtocolError);
                    inMessage_ = true;
                    messageOpcode_ = opcode_;
                    message_.resize(0);
                }
                // Judged from the announced length, before any payload is stored: with a limit of
                // 1000 and 600 bytes held, a frame of 500 is refused. Earlier frames passed the
                // same check, so the difference is not negative and the unsigned cast holds.
                if (length > quint64(maxMessageSize_ - message_.size()))
                    return fail(closeTooBig);
                // Room for the frame and for reading ahead behind it, but no
                // more than a little before the bytes are really there.
                message_.reserve(message_.size() + std::min(qsizetype(length), keptBuffer) + readAhead);
            }
        }

        // An empty frame skips this block and completes without further input.
        if (remaining_ > 0) {
            if (bytes.isEmpty())
                return true;
            const qsizetype take = qsizetype(std::min<quint64>(remaining_, quint64(bytes.size())));
            QByteArray& target = isControl(opcode_) ? control_ : message_;
            const qsizetype start = target.size();
            target.resize(start + take);
            unmask(target.data() + start, bytes.data(), take, mask_, maskOffset_);
            // Carries the mask position into the next call when the payload arrives in pieces.
            maskOffset_ += quint64(take);
            remaining_ -= quint64(take);
            bytes = bytes.sliced(take);
            if (remaining_ > 0)
                return true;
        }
        headerDone_ = false;
        if (!frameComplete())
            return false;
    }
    return state_ != State::Ended;
}

bool WebSocketFramer::frameComplete()
{
    switch (opcode_) {
    case Opcode::Ping:
        // A pong must echo the ping's payload.
        if (write)
            write(frame(Opcode::Pong, control_));
        control_.clear();
        return true;
    case Opcode::Pong:
        control_.clear();
        return true;
    case Opcode::Close: {
        // A close payload is either empty or starts with a two-byte code, so a single byte is
        // malformed.
        if (control_.size() == 1)
            return fail(closeProtocolError);
        // The reply carries the normal code whatever code the peer sent.
        if (write)
            write(closeFrame(closeNormal));
        state_ = State::Ended;
        control_.clear();
        message_.clear();
        return false;
    }
    default:
        break;
    }
    // More fragments follow; message_ and inMessage_ stay as they are for the next continuation.
    if (!fin_)
        return true;
    // The message is reported with messageOpcode_, since opcode_ is Continuation when the last
    // frame was a fragment.
    inMessage_ = false;
    // The handler gets the buffer shared; unless it keeps a copy, the next
    // message reuses the allocation.
    const bool keep = !message || message(message_, messageOpcode_);
    // One large message would otherwise pin its memory for as long as the connection lives.
    if (message_.capacity() > keptBuffer)
        message_ = QByteArray();
    else
        message_.resize(0);
    // Ends without a close frame; bytes left over from this call are not parsed.
    if (!keep) {
        state_ = State::Ended;
        return false;
    }
    return state_ == State::Open;
}

} // namespace mirelto
