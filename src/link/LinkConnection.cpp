#include "link/LinkConnection.h"

#include "account/DeviceIdentity.h"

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

// Text and binary messages alike: anything that does not decode as a JSON
// object is ignored, including text that is not UTF-8.
bool LinkConnection::process(QByteArray payload)
{
    if (payload.isEmpty())
        return true;
    // In place: the framer leaves room behind the payload for the parser.
    const JSONParseResult parsed = JSONValue::parseBuffer(payload);
    payload = QByteArray();
    if (!parsed.value || !parsed.value->isObject())
        return true;
    return processObject(*parsed.value);
}

bool LinkConnection::processObject(const JSONValue& object)
{
    if (session_) {
        const auto plaintext = session_->open(object);
        if (!plaintext)
            return false;
        JSONParseResult inner = JSONValue::parseUtf8(*plaintext);
        if (!inner.value || !inner.value->isObject())
            return false;
        if (message)
            message(std::move(*inner.value), true);
        return true;
    }

    const JSONValue* kind = object.find(u"t");
    if (kind && kind->isString() && kind->toString() == QLatin1String("sec.init")) {
        DeviceIdentity& identity = DeviceIdentity::shared();
        // Waits while the identity still reads its key from the keyring, so
        // a certificate held there is not missed.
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
            ephemeral ? SecureSession::create(object, cert, signingKey, *ephemeral) : nullptr;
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

    if (message)
        message(object, false);
    return true;
}

} // namespace mirelto
