#pragma once

#include "platform/Crypto.h"
#include "json/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace mirelto {

// The stateless parts of the encrypted debug channel.
namespace SecureCrypto {

// Names the protocol version; opens the handshake transcript and the key
// derivation info.
inline constexpr QByteArrayView label = "mirelto-sec-v1";

struct Keys {
    QByteArray sdkToDesktop;
    QByteArray desktopToSdk;
};

// HKDF-SHA256 over the shared secret, salted with the app's nonce, with the
// label and the transcript's digest as info; none only when HKDF fails.
std::optional<Keys> keys(QByteArrayView shared, QByteArrayView nonce, QByteArrayView transcript);

// Four zero bytes, then the counter big-endian.
QByteArray nonce(quint64 counter);

// Opens the Base64 text of ciphertext-and-tag sealed under `key` with the
// nonce of `counter`.
std::optional<QByteArray> open(QByteArrayView key, quint64 counter, QByteArrayView base64Text);

} // namespace SecureCrypto

// The encrypted channel of one connection, from its "sec.init" on. Used on
// the server thread only.
class SecureSession final {
public:
    // Answers an app's "sec.init": none when the request is refused (wrong
    // version, malformed or low-order key, wrong nonce length, signing failed).
    static std::unique_ptr<SecureSession> create(const JSONValue& initMessage, const QString& cert,
                                                 const Crypto::Ed25519PrivateKey& signer,
                                                 const Crypto::X25519PrivateKey& ephemeral);

    // The "sec.cert" answer, written unsealed right after creation.
    const JSONValue& reply() const { return reply_; }

    // One complete "enc" message ready to write; none when sealing fails.
    std::optional<QByteArray> seal(QByteArrayView plaintext);
    // The plaintext of an inbound "enc" frame opened with the next inbound
    // counter; none (and no counter change) for anything else.
    std::optional<QByteArray> open(const JSONValue& frame);

    quint64 sent() const { return sent_; }
    quint64 received() const { return received_; }

private:
    SecureSession() = default;

    JSONValue reply_;
    QByteArray outgoing_;
    QByteArray incoming_;
    quint64 sent_ = 0;
    quint64 received_ = 0;
};

} // namespace mirelto
