#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

namespace mirelto::Crypto {

namespace detail {
struct PKeyFree {
    void operator()(EVP_PKEY* key) const;
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
} // namespace detail

// Bytes from the operating system's secure generator; empty only when it fails.
QByteArray randomBytes(qsizetype count);

QByteArray sha1(QByteArrayView data);
QByteArray sha256(QByteArrayView data);
// SHA-256 of a file read in pieces, so its size does not matter; none when
// it cannot be read.
std::optional<QByteArray> sha256File(const QString& path);
QByteArray sha512(QByteArrayView data);
QByteArray md5(QByteArrayView data);
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);

// HKDF with SHA-256 (extract and expand); none when the length is out of range.
std::optional<QByteArray> hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                                     qsizetype length);

// Constant-time comparison of two byte strings of equal length.
bool equalSecrets(QByteArrayView a, QByteArrayView b);

// ChaCha20-Poly1305 with a 32-byte key and a 12-byte nonce. seal() returns the
// ciphertext followed by the 16-byte tag; open() takes that form and returns
// none when the tag does not verify.
constexpr qsizetype aeadKeySize = 32;
constexpr qsizetype aeadNonceSize = 12;
constexpr qsizetype aeadTagSize = 16;
std::optional<QByteArray> chachaSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                                     QByteArrayView associatedData = {});
std::optional<QByteArray> chachaOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed,
                                     QByteArrayView associatedData = {});

// An X25519 private key for key agreement.
class X25519PrivateKey {
public:
    static std::optional<X25519PrivateKey> generate();
    static std::optional<X25519PrivateKey> fromRaw(QByteArrayView raw32);

    QByteArray publicKey() const;
    QByteArray rawPrivateKey() const;
    // The shared secret with a peer's raw 32-byte public key; none when the
    // key is malformed or the agreement yields the all-zero value.
    std::optional<QByteArray> agree(QByteArrayView peerPublic) const;

private:
    explicit X25519PrivateKey(detail::PKey key);
    std::shared_ptr<EVP_PKEY> key_;
};

// An Ed25519 signing key.
class Ed25519PrivateKey {
public:
    static std::optional<Ed25519PrivateKey> generate();
    static std::optional<Ed25519PrivateKey> fromRaw(QByteArrayView seed32);

    QByteArray publicKey() const;
    QByteArray rawPrivateKey() const;
    std::optional<QByteArray> sign(QByteArrayView message) const;

private:
    explicit Ed25519PrivateKey(detail::PKey key);
    std::shared_ptr<EVP_PKEY> key_;
};

bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

} // namespace mirelto::Crypto
