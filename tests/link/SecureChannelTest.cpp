/*
 * Checks the desktop's end of the encrypted link against an app's end assembled by hand from the
 * crypto primitives. A session test makes an App, opens a session from its init message, and lets
 * the App derive the same keys from the shared transcript to read what the session seals or to
 * seal what it should open. Both ends must agree on the transcript bytes and on the frame counter
 * of each direction, or nothing opens.
 */
#include "link/SecureChannel.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

QString b64(const QByteArray& bytes)
{
    return QString::fromLatin1(Base64::encode(bytes));
}

// The app's side of one handshake, made from the primitives directly.
struct App {
    Crypto::X25519PrivateKey key = *Crypto::X25519PrivateKey::generate();
    QByteArray nonce = Crypto::randomBytes(16);
    Crypto::Ed25519PrivateKey signer = *Crypto::Ed25519PrivateKey::generate();
    // The test supplies the desktop's key pair to the session, so transcript() and keys() can be
    // worked out without reading the reply.
    Crypto::X25519PrivateKey desktop = *Crypto::X25519PrivateKey::generate();
    // The non-ASCII letter makes length in characters and in bytes differ (6 against 7 in UTF-8),
    // which shows up if the transcript is not built from the UTF-8 bytes.
    QString cert = QString::fromUtf8("cert-ü");

    JSONValue init() const
    {
        return JSONValue::object({{"t", "sec.init"}, {"v", 1}, {"epk", b64(key.publicKey())}, {"n", b64(nonce)}});
    }
    std::unique_ptr<SecureSession> open(const JSONValue& message) const
    {
        return SecureSession::create(message, cert, signer, desktop);
    }
    QByteArray transcript() const
    {
        // The order is part of the protocol: label, app key, nonce, desktop key, certificate. Both
        // the signature and the key derivation cover these bytes, so a change here has to match
        // SecureSession.
        return QByteArray("mirelto-sec-v1") + key.publicKey() + nonce + desktop.publicKey() + cert.toUtf8();
    }
    SecureCrypto::Keys keys() const
    {
        // The app's private key with the desktop's public key gives the same secret as the
        // opposite pairing, so both ends reach equal keys.
        return *SecureCrypto::keys(*key.agree(desktop.publicKey()), nonce, transcript());
    }
    JSONValue frame(const QByteArray& plaintext, quint64 counter) const
    {
        // The caller picks the counter, which lets a test produce a frame that is ahead of its
        // turn.
        const auto sealed = Crypto::chachaSeal(keys().sdkToDesktop, SecureCrypto::nonce(counter), plaintext);
        return JSONValue::object({{"t", "enc"}, {"c", b64(*sealed)}});
    }
    QByteArray read(const QByteArray& frameBytes, quint64 counter) const
    {
        const JSONValue frame = *JSONValue::parseUtf8(frameBytes).value;
        EXPECT_EQ(frame.size(), 2);
        EXPECT_EQ(frame.value(u"t").toString(), "enc");
        // A frame that does not open reads as "?", so the caller's comparison fails instead of an
        // empty optional being dereferenced.
        return SecureCrypto::open(keys().desktopToSdk, counter, frame.value(u"c").toString().toLatin1()).value_or("?");
    }
};

TEST(SecureCrypto, NonceAndKeySplit)
{
    EXPECT_EQ(SecureCrypto::nonce(0), QByteArray(12, '\0'));
    EXPECT_EQ(SecureCrypto::nonce(1).toHex(), "000000000000000000000001");
    // The counter fills the last 8 of the 12 nonce bytes, high byte first, and the first 4 stay
    // zero.
    EXPECT_EQ(SecureCrypto::nonce(0x0102030405060708ULL).toHex(), "000000000102030405060708");

    const QByteArray shared(32, '\x11'), nonce(16, '\x22'), transcript("transcript");
    const auto keys = SecureCrypto::keys(shared, nonce, transcript);
    ASSERT_TRUE(keys);
    // The expected keys are derived separately here: 64 bytes, the first half for app to desktop
    // and the second for the way back. The transcript's hash is in the input, so ends that saw
    // different handshakes get different keys.
    const auto okm =
        Crypto::hkdfSha256(shared, nonce, QByteArray("mirelto-sec-v1") + Crypto::sha256(transcript), 64);
    EXPECT_EQ(keys->sdkToDesktop, okm->left(32));
    EXPECT_EQ(keys->desktopToSdk, okm->mid(32));
}

TEST(SecureSession, ReplyIsSignedOverTheTranscript)
{
    const App app;
    const auto session = app.open(app.init());
    ASSERT_TRUE(session);
    const JSONValue& reply = session->reply();
    EXPECT_EQ(reply.value(u"t").toString(), "sec.cert");
    EXPECT_TRUE(reply.value(u"v").isNumber());
    EXPECT_EQ(reply.value(u"v").toDouble(), 1);
    EXPECT_EQ(reply.value(u"cert").toString(), app.cert);
    EXPECT_EQ(Base64::decode(reply.value(u"epk").toString().toLatin1()), app.desktop.publicKey());
    const auto signature = Base64::decode(reply.value(u"sig").toString().toLatin1());
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->size(), 64);
    EXPECT_TRUE(Crypto::ed25519Verify(app.signer.publicKey(), app.transcript(), *signature));
    // 94 is 14 bytes of label, 32 of app key, 16 of nonce and 32 of desktop key.
    EXPECT_EQ(app.transcript().size(), 94 + app.cert.toUtf8().size());
    // The reply travels in plain text and does not use up a counter value.
    EXPECT_EQ(session->sent(), 0u);
    EXPECT_EQ(session->received(), 0u);
}

TEST(SecureSession, RefusesMalformedRequests)
{
    const App app;
    const QString key = b64(app.key.publicKey());
    const QString nonce = b64(app.nonce);
    // A null value removes the field, so the JSONValue() rows below test a missing field, not a
    // null one.
    const auto with = [&](const char* name, JSONValue value) {
        JSONValue m = app.init();
        if (value.isNull())
            m.remove(QString::fromLatin1(name));
        else
            m.insert(QString::fromLatin1(name), value);
        return m;
    };
    // Lengths sit around the required ones: 31 and 33 bytes for a 32-byte key, 12 and 17 for a
    // 16-byte nonce. Base64 of 32 bytes has 44 characters, the last being padding, so left(43)
    // drops just the "=".
    const std::pair<const char*, JSONValue> cases[] = {
        {"v", JSONValue("1")},
        {"v", JSONValue()},
        {"v", JSONValue(2)},
        {"v", JSONValue(1.5)},
        {"v", JSONValue(true)},
        {"epk", JSONValue()},
        {"epk", JSONValue(32)},
        {"epk", JSONValue(b64(QByteArray(31, '\x09')))},
        {"epk", JSONValue(b64(QByteArray(33, '\x09')))},
        {"epk", JSONValue(b64(QByteArray(32, '\0')))},
        {"epk", JSONValue(key.left(40) + " " + key.mid(40))},
        {"epk", JSONValue(key.left(43))},
        {"n", JSONValue()},
        {"n", JSONValue(b64(QByteArray(12, '\x01')))},
        {"n", JSONValue(b64(QByteArray(17, '\x01')))},
    };
    for (const auto& [name, value] : cases)
        EXPECT_FALSE(app.open(with(name, value))) << name << " " << value.compact().toStdString();
    // 1.0 equals 1 and is accepted, which also shows that with() itself does not cause the
    // refusals above.
    EXPECT_TRUE(app.open(with("v", JSONValue(1.0))));
}

TEST(SecureSession, SealsAndOpensWithOneCounterPerDirection)
{
    const App app;
    const auto session = app.open(app.init());
    ASSERT_TRUE(session);

    const auto first = session->seal(R"({"t":"a"})");
    const auto second = session->seal(R"({"t":"b"})");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(session->sent(), 2u);
    EXPECT_EQ(app.read(*first, 0), R"({"t":"a"})");
    EXPECT_EQ(app.read(*second, 1), R"({"t":"b"})");

    // Inbound frames count from 0 on their own.
    for (quint64 i = 0; i < 3; ++i)
        EXPECT_EQ(session->open(app.frame("m" + QByteArray::number(i), i)), "m" + QByteArray::number(i));
    EXPECT_EQ(session->received(), 3u);

    // Empty plaintext is just the tag.
    const auto empty = session->seal({});
    ASSERT_TRUE(empty);
    const JSONValue emptyFrame = *JSONValue::parseUtf8(*empty).value;
    EXPECT_EQ(Base64::decode(emptyFrame.value(u"c").toString().toLatin1())->size(), 16);
    // Three frames were opened above, so the next counter is 3. The optional tells an opened empty
    // message from a failure.
    const auto opened = session->open(app.frame({}, 3));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isEmpty());
    EXPECT_EQ(session->received(), 4u);
}

TEST(SecureSession, FramesThatDoNotOpenLeaveTheCounter)
{
    const App app;
    const auto session = app.open(app.init());
    ASSERT_TRUE(session);

    JSONValue tampered = app.frame("hello", 0);
    QByteArray raw = *Base64::decode(tampered.value(u"c").toString().toLatin1());
    // The last byte belongs to the 16-byte tag, so one flipped bit there makes authentication fail
    // while the ciphertext is unchanged.
    raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 1);
    tampered.insert("c", b64(raw));

    // Besides the tampered frame: one sealed for counter 1 while 0 is due, a sound ciphertext
    // under the wrong "t", a "c" that is missing, not a string or not Base64, and 15 bytes, one
    // short of a tag.
    const JSONValue cases[] = {
        tampered,
        app.frame("early", 1),
        JSONValue::object({{"t", "log"}, {"c", app.frame("x", 0).value(u"c")}}),
        JSONValue::object({{"t", "enc"}}),
        JSONValue::object({{"t", "enc"}, {"c", 5}}),
        JSONValue::object({{"t", "enc"}, {"c", "not base64!"}}),
        JSONValue::object({{"t", "enc"}, {"c", b64(QByteArray(15, 'x'))}}),
        app.init(),
    };
    for (const JSONValue& frame : cases) {
        EXPECT_FALSE(session->open(frame)) << frame.compact().toStdString();
        EXPECT_EQ(session->received(), 0u);
    }
    // Opens on the same session with counter 0, which would fail if a refused frame had moved the
    // counter on.
    EXPECT_EQ(session->open(app.frame("hello", 0)), "hello");
}

} // namespace
