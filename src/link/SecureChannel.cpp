/*
 * Turns an app's "sec.init" into a session that seals and opens "enc" frames. create() checks the
 * request, agrees on a shared secret, signs the handshake transcript and derives one key per
 * direction from both. seal() and open() then number their messages with separate counters that
 * serve as nonces and never travel in the frame, so both ends must process each direction's
 * messages in order and without gaps.
 */
#include "link/SecureChannel.h"

#include "platform/Base64.h"

namespace mirelto {

namespace SecureCrypto {

std::optional<Keys> keys(QByteArrayView shared, QByteArrayView nonce, QByteArrayView transcript)
{
    QByteArray info(label.data(), label.size());
    // Hashing the transcript into the info ties the keys to this handshake: a peer that saw a
    // different key, nonce or certificate derives different keys.
    info.append(Crypto::sha256(transcript));
    const auto okm = Crypto::hkdfSha256(shared, nonce, info, 64);
    if (!okm)
        return std::nullopt;
    // The 64 bytes are cut in two: bytes 0 to 31 for app to desktop, 32 to 63 for the reverse.
    // Both counters start at 0, so a single shared key would use each nonce twice.
    return Keys{okm->left(32), okm->mid(32, 32)};
}

QByteArray nonce(quint64 counter)
{
    QByteArray out(12, '\0');
    // Counter 258 (0x0102) gives ten zero bytes, then 0x01 and 0x02.
    for (int i = 0; i < 8; ++i)
        out[4 + i] = char((counter >> (56 - 8 * i)) & 0xFF);
    return out;
}

std::optional<QByteArray> open(QByteArrayView key, quint64 counter, QByteArrayView base64Text)
{
    const auto sealed = Base64::decode(base64Text);
    // An empty plaintext still seals to a full tag, so only input shorter than the tag is refused
    // here.
    if (!sealed || sealed->size() < Crypto::aeadTagSize)
        return std::nullopt;
    return Crypto::chachaOpen(key, nonce(counter), *sealed);
}

} // namespace SecureCrypto

namespace {

// A string member decoded as strict Base64 of exactly `length` bytes.
std::optional<QByteArray> fixedBytes(const JSONValue& object, QStringView name, qsizetype length)
{
    const JSONValue* member = object.find(name);
    if (!member || !member->isString())
        return std::nullopt;
    auto bytes = Base64::decode(member->toString().toUtf8());
    if (!bytes || bytes->size() != length)
        return std::nullopt;
    return bytes;
}

} // namespace

std::unique_ptr<SecureSession> SecureSession::create(const JSONValue& initMessage, const QString& cert,
                                                     const Crypto::Ed25519PrivateKey& signer,
                                                     const Crypto::X25519PrivateKey& ephemeral)
{
    const JSONValue* version = initMessage.find(u"v");
    if (!version || !version->isNumber() || version->toDouble() != 1.0)
        return nullptr;
    const auto appKey = fixedBytes(initMessage, u"epk", 32);
    const auto appNonce = fixedBytes(initMessage, u"n", 16);
    if (!appKey || !appNonce)
        return nullptr;
    // agree() refuses malformed keys and the all-zero secret of low-order points.
    const auto shared = ephemeral.agree(*appKey);
    if (!shared)
        return nullptr;

    const QByteArray desktopKey = ephemeral.publicKey();
    if (desktopKey.size() != 32)
        return nullptr;
    // The parts are joined without separators. Label, key, nonce and key have fixed lengths and
    // the certificate comes last, so the bytes can be split in only one way.
    QByteArray transcript(SecureCrypto::label.data(), SecureCrypto::label.size());
    transcript.append(*appKey);
    transcript.append(*appNonce);
    transcript.append(desktopKey);
    transcript.append(cert.toUtf8());

    const auto signature = signer.sign(transcript);
    if (!signature)
        return nullptr;
    const auto keys = SecureCrypto::keys(*shared, *appNonce, transcript);
    if (!keys)
        return nullptr;

    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<SecureSession> session(new SecureSession);
    session->incoming_ = keys->sdkToDesktop;
    session->outgoing_ = keys->desktopToSdk;
    session->reply_ = JSONValue::object({
        {QStringLiteral("t"), JSONValue("sec.cert")},
        {QStringLiteral("v"), JSONValue(1)},
        {QStringLiteral("cert"), JSONValue(cert)},
        {QStringLiteral("epk"), JSONValue(QString::fromLatin1(Base64::encode(desktopKey)))},
        {QStringLiteral("sig"), JSONValue(QString::fromLatin1(Base64::encode(*signature)))},
    });
    return session;
}

std::optional<QByteArray> SecureSession::seal(QByteArrayView plaintext)
{
    const auto sealed = Crypto::chachaSeal(outgoing_, SecureCrypto::nonce(sent_), plaintext);
    if (!sealed)
        return std::nullopt;
    // Counted only after sealing succeeded, so a failure leaves no gap that the peer's counter
    // would miss.
    ++sent_;
    // Base64 needs no JSON escaping, so the frame is written directly.
    QByteArray frame = R"({"t":"enc","c":")";
    frame.append(Base64::encode(*sealed));
    frame.append(R"("})");
    return frame;
}

std::optional<QByteArray> SecureSession::open(const JSONValue& frame)
{
    const JSONValue* kind = frame.find(u"t");
    if (!kind || !kind->isString() || kind->toString() != QLatin1String("enc"))
        return std::nullopt;
    const JSONValue* content = frame.find(u"c");
    if (!content || !content->isString())
        return std::nullopt;
    auto plaintext = SecureCrypto::open(incoming_, received_, content->toString().toUtf8());
    if (!plaintext)
        return std::nullopt;
    // Moves on only after a frame opened. A repeated frame then meets a newer nonce and fails,
    // while a rejected one leaves the next good frame readable.
    ++received_;
    return plaintext;
}

} // namespace mirelto
