#include "link/LinkConnection.h"

#include "service/DeviceIdentity.h"
#include "json/JSONTape.h"

#include <mutex>

namespace mirelto {

LinkConnection::LinkConnection(qsizetype maxMessageSize) : framer_(maxMessageSize)
{
    framer_.write = [this](QByteArray bytes) {
        if (write)
            write(std::move(bytes));
    };
    framer_.opened = [this] {
        if (opened)
            opened();
    };
    framer_.message = [this](QByteArray payload, WebSocketFramer::Opcode) {
        messageBytes_ = payload.size();
        return process(std::move(payload));
    };
}

bool LinkConnection::feed(QByteArrayView bytes)
{
    return framer_.feed(bytes);
}

void LinkConnection::writeText(QByteArrayView payload)
{
    if (!framer_.isOpen() || !write)
        return;
    write(WebSocketFramer::frameHeader(WebSocketFramer::Opcode::Text, quint64(payload.size())));
    write(QByteArray(payload.data(), payload.size()));
}

void LinkConnection::send(QByteArrayView json)
{
    if (!framer_.isOpen())
        return;
    if (session_) {
        const auto sealed = session_->seal(json);
        if (sealed)
            writeText(*sealed);
        return;
    }
    writeText(json);
}

JSONValue DecodedMessage::toTree() const
{
    return tree ? *tree : tape->toValue();
}

namespace {

DecodedMessage decoded(QByteArrayView text, const JSONTapeValue& object)
{
    return DecodedMessage{text, &object, nullptr};
}

DecodedMessage decoded(QByteArrayView text, const JSONValue& object)
{
    return DecodedMessage{text, nullptr, &object};
}

const JSONValue& treeOf(const JSONValue& object)
{
    return object;
}

JSONValue treeOf(const JSONTapeValue& object)
{
    return object.toValue();
}

} // namespace

// Text and binary messages alike: anything that does not decode as a JSON
// object is ignored, including text that is not UTF-8.
bool LinkConnection::process(QByteArray payload)
{
    if (payload.isEmpty())
        return true;
    // In place: the framer leaves room behind the payload for the parser.
    // Most messages are only read there; a tree is made where it is needed.
    const JSONTapeValue root = JSONTapeValue::parse(payload);
    if (root)
        return !root.isObject() || processObject(payload, root);
    // What the tape cannot vouch for is read as a tree.
    const JSONParseResult parsed = JSONValue::parseBuffer(payload);
    if (!parsed.value || !parsed.value->isObject())
        return true;
    return processObject(payload, *parsed.value);
}

template <typename V>
bool LinkConnection::processObject(QByteArrayView text, const V& object)
{
    if (session_) {
        const auto plaintext = session_->open(treeOf(object));
        if (!plaintext)
            return false;
        const JSONTapeValue inner = JSONTapeValue::parse(*plaintext);
        if (inner) {
            if (!inner.isObject())
                return false;
            if (message)
                message(decoded(*plaintext, inner), true);
            return true;
        }
        const JSONParseResult parsed = JSONValue::parseUtf8(*plaintext);
        if (!parsed.value || !parsed.value->isObject())
            return false;
        if (message)
            message(decoded(*plaintext, *parsed.value), true);
        return true;
    }

    const auto kind = object.find(u"t");
    if (kind && kind->isString() && kind->toString() == QLatin1String("sec.init"))
        return openSession(treeOf(object));
    if (message)
        message(decoded(text, object), false);
    return true;
}

bool LinkConnection::openSession(const JSONValue& request)
{
    DeviceIdentity& identity = DeviceIdentity::shared();
    // Waits while the identity still reads its key from the keyring, so a
    // certificate held there is not missed.
    const Crypto::Ed25519PrivateKey& signingKey = identity.key;
    QString cert;
    {
        std::lock_guard guard(identity.lock);
        cert = identity.stored;
    }
    if (cert.isEmpty()) {
        if (handshakeFailed)
            handshakeFailed(false);
        return true;
    }
    const auto ephemeral = Crypto::X25519PrivateKey::generate();
    std::unique_ptr<SecureSession> session =
        ephemeral ? SecureSession::create(request, cert, signingKey, *ephemeral) : nullptr;
    if (!session) {
        if (handshakeFailed)
            handshakeFailed(true);
        return false;
    }
    const JSONWriteResult reply = session->reply().write({});
    session_ = std::move(session);
    if (reply.ok)
        writeText(reply.bytes);
    return true;
}

} // namespace mirelto
