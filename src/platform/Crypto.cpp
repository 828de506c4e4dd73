#include "platform/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <QFile>

#include <climits>

namespace mirelto::Crypto {

namespace detail {
void PKeyFree::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}
} // namespace detail

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PKeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct KdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};

const unsigned char* bytes(QByteArrayView v)
{
    // OpenSSL rejects null pointers even for empty input in a few places.
    static const unsigned char empty = 0;
    return v.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(v.data());
}

bool fitsInt(qsizetype n)
{
    return n >= 0 && n <= INT_MAX;
}

QByteArray digest(const EVP_MD* md, QByteArrayView data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes(data), size_t(data.size()), out, &length, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

detail::PKey generateKey(int type)
{
    std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree> ctx(EVP_PKEY_CTX_new_id(type, nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return {};
    return detail::PKey(key);
}

QByteArray rawPublic(EVP_PKEY* key)
{
    size_t length = 0;
    if (EVP_PKEY_get_raw_public_key(key, nullptr, &length) != 1)
        return {};
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &length) != 1)
        return {};
    out.resize(qsizetype(length));
    return out;
}

QByteArray rawPrivate(EVP_PKEY* key)
{
    size_t length = 0;
    if (EVP_PKEY_get_raw_private_key(key, nullptr, &length) != 1)
        return {};
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(out.data()), &length) != 1)
        return {};
    out.resize(qsizetype(length));
    return out;
}

std::optional<QByteArray> aead(bool encrypt, QByteArrayView key, QByteArrayView nonce, QByteArrayView input,
                               QByteArrayView aad)
{
    if (key.size() != aeadKeySize || nonce.size() != aeadNonceSize || !fitsInt(input.size()) ||
        !fitsInt(aad.size()))
        return std::nullopt;
    if (!encrypt && input.size() < aeadTagSize)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, int(aeadNonceSize), nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce), -1) != 1)
        return std::nullopt;

    int outLength = 0;
    if (!aad.isEmpty() &&
        EVP_CipherUpdate(ctx.get(), nullptr, &outLength, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;

    const qsizetype bodySize = encrypt ? input.size() : input.size() - aeadTagSize;
    QByteArray out(bodySize + (encrypt ? aeadTagSize : 0), Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    if (bodySize > 0 &&
        EVP_CipherUpdate(ctx.get(), outBytes, &outLength, bytes(input), int(bodySize)) != 1)
        return std::nullopt;
    if (!encrypt) {
        QByteArray tag(input.data() + bodySize, aeadTagSize);
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(aeadTagSize), tag.data()) != 1)
            return std::nullopt;
    }
    int finalLength = 0;
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + bodySize, &finalLength) != 1)
        return std::nullopt;
    if (encrypt &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, int(aeadTagSize), outBytes + bodySize) != 1)
        return std::nullopt;
    return out;
}

} // namespace

QByteArray randomBytes(qsizetype count)
{
    if (!fitsInt(count))
        return {};
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
        return {};
    return out;
}

QByteArray sha1(QByteArrayView data) { return digest(EVP_sha1(), data); }
QByteArray sha256(QByteArrayView data) { return digest(EVP_sha256(), data); }
QByteArray sha512(QByteArrayView data) { return digest(EVP_sha512(), data); }

std::optional<QByteArray> sha256File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), buffer.constData(), size_t(n)) != 1)
            return std::nullopt;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &length) != 1)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}
QByteArray md5(QByteArrayView data) { return digest(EVP_md5(), data); }

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    if (!fitsInt(key.size()))
        return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), bytes(key), int(key.size()), bytes(data), size_t(data.size()), out, &length))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

std::optional<QByteArray> hkdfSha256(QByteArrayView inputKey, QByteArrayView salt, QByteArrayView info,
                                     qsizetype length)
{
    if (length <= 0 || length > 255 * 32)
        return std::nullopt;
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    char digestName[] = "SHA256";
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(bytes(inputKey)),
                                                    size_t(inputKey.size()));
    if (!salt.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(bytes(salt)),
                                                        size_t(salt.size()));
    if (!info.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<unsigned char*>(bytes(info)),
                                                        size_t(info.size()));
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), size_t(length), params) != 1)
        return std::nullopt;
    return out;
}

bool equalSecrets(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && CRYPTO_memcmp(bytes(a), bytes(b), size_t(a.size())) == 0;
}

std::optional<QByteArray> chachaSeal(QByteArrayView key, QByteArrayView nonce, QByteArrayView plaintext,
                                     QByteArrayView associatedData)
{
    return aead(true, key, nonce, plaintext, associatedData);
}

std::optional<QByteArray> chachaOpen(QByteArrayView key, QByteArrayView nonce, QByteArrayView sealed,
                                     QByteArrayView associatedData)
{
    return aead(false, key, nonce, sealed, associatedData);
}

X25519PrivateKey::X25519PrivateKey(detail::PKey key) : key_(key.release(), detail::PKeyFree{}) {}

std::optional<X25519PrivateKey> X25519PrivateKey::generate()
{
    detail::PKey key = generateKey(EVP_PKEY_X25519);
    if (!key)
        return std::nullopt;
    return X25519PrivateKey(std::move(key));
}

std::optional<X25519PrivateKey> X25519PrivateKey::fromRaw(QByteArrayView raw32)
{
    if (raw32.size() != 32)
        return std::nullopt;
    detail::PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytes(raw32), 32));
    if (!key)
        return std::nullopt;
    return X25519PrivateKey(std::move(key));
}

QByteArray X25519PrivateKey::publicKey() const { return rawPublic(key_.get()); }
QByteArray X25519PrivateKey::rawPrivateKey() const { return rawPrivate(key_.get()); }

std::optional<QByteArray> X25519PrivateKey::agree(QByteArrayView peerPublic) const
{
    if (peerPublic.size() != 32)
        return std::nullopt;
    detail::PKey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes(peerPublic), 32));
    if (!peer)
        return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree> ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
    size_t length = 32;
    QByteArray secret(32, Qt::Uninitialized);
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char*>(secret.data()), &length) != 1 || length != 32)
        return std::nullopt;
    // A low-order peer key gives all zeros; such a secret protects nothing.
    if (equalSecrets(secret, QByteArray(32, '\0')))
        return std::nullopt;
    return secret;
}

Ed25519PrivateKey::Ed25519PrivateKey(detail::PKey key) : key_(key.release(), detail::PKeyFree{}) {}

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::generate()
{
    detail::PKey key = generateKey(EVP_PKEY_ED25519);
    if (!key)
        return std::nullopt;
    return Ed25519PrivateKey(std::move(key));
}

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::fromRaw(QByteArrayView seed32)
{
    if (seed32.size() != 32)
        return std::nullopt;
    detail::PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(seed32), 32));
    if (!key)
        return std::nullopt;
    return Ed25519PrivateKey(std::move(key));
}

QByteArray Ed25519PrivateKey::publicKey() const { return rawPublic(key_.get()); }
QByteArray Ed25519PrivateKey::rawPrivateKey() const { return rawPrivate(key_.get()); }

std::optional<QByteArray> Ed25519PrivateKey::sign(QByteArrayView message) const
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1)
        return std::nullopt;
    size_t length = 64;
    QByteArray signature(64, Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes(message),
                       size_t(message.size())) != 1 ||
        length != 64)
        return std::nullopt;
    return signature;
}

bool ed25519Verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    detail::PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), 32));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), bytes(signature), 64, bytes(message), size_t(message.size())) == 1;
}

} // namespace mirelto::Crypto
