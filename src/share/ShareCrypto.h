#pragma once

#include "platform/Crypto.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace mirelto {

// A failure of the cipher or of a key: what a damaged share, a wrong key or an
// unusable public key gives. `message` is what the user is shown.
struct ShareCryptoError : std::exception {
    enum class Kind {
        // A blob too short to hold a nonce and a tag.
        parameterSize,
        // The tag did not verify: wrong key, wrong kind, or altered bytes.
        authentication,
        // Bytes that are no usable public key (also one of low order).
        invalidKey,
        // The crypto library itself failed.
        failure,
    };
    Kind kind;
    QString message;

    ShareCryptoError(Kind k, QString m) : kind(k), message(std::move(m)) {}
    const char* what() const noexcept override { return "share crypto error"; }
};

// The end-to-end cryptography of sharing: a payload sealed under a fresh key
// and signed, that key wrapped for each recipient device, and
// links that carry the key in their fragment. Stateless; safe on any thread.
namespace ShareCrypto {

inline constexpr qsizetype wrappedSize = 92;
inline constexpr qsizetype keySize = 32;

struct Sealed {
    QByteArray key;
    QByteArray blob;
    QByteArray signature;
};

// "mirelto-share-v1|" + kind: the associated data of a blob.
QByteArray associatedData(const QString& kind);

Sealed seal(const QByteArray& payload, const QString& kind, const Crypto::Ed25519PrivateKey& signer);
// What the sender signs: the label, the kind, "|", and SHA-256 of the blob.
QByteArray signedBytes(const QByteArray& blob, const QString& kind);
// Whether `signature` is the signature of `signedBytes(blob, kind)` under the raw
// Ed25519 public key.
bool verify(const QByteArray& signPublicKey, const QByteArray& blob, const QString& kind,
            const QByteArray& signature);
QByteArray open(const QByteArray& blob, const QString& kind, const QByteArray& key);

// Throws AccountError "bad_key"/"Bad key" for a text that is not Base64.
QByteArray wrap(const QByteArray& key, const QString& recipientEncKey);
// Throws AccountError "bad_key"/"Bad wrapped key" for any size but 92.
QByteArray unwrap(const QByteArray& wrapped, const Crypto::X25519PrivateKey& own);

QString link(const QString& id, const QByteArray& key);
struct ParsedLink {
    QString id;
    std::optional<QByteArray> key;
    bool operator==(const ParsedLink&) const = default;
};
std::optional<ParsedLink> parseLink(const QString& text);

// For tests only: the source of keys and nonces (count → bytes); an empty
// function restores the system's secure generator.
void setRandomSourceForTesting(std::function<QByteArray(qsizetype)> source);

} // namespace ShareCrypto

} // namespace mirelto
