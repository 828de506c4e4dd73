// Share cryptography against a second implementation (Python's cryptography
// package): what one side seals, wraps or signs, the other opens, unwraps or
// verifies; a checked-in vector reproduces byte for byte; damaged or lifted
// pieces are refused on both sides.

#include "account/AccountRecords.h"
#include "account/KeyFingerprint.h"
#include "share/ShareCrypto.h"
#include "platform/Base64.h"

#include "support/SharePeer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace mirelto;
using mirelto::test::SharePeer;

namespace {

// Reads a Base64 string field of a JSON object. fromBase64 skips invalid characters by default, so
// a malformed field shows up as differing bytes in the caller's comparison and not as an error
// here.
QByteArray b64(const JSONValue& v, QStringView key)
{
    return QByteArray::fromBase64(v.value(key).toString().toLatin1());
}

// The public half of a device key in the Base64 text form that wrap() and keyFingerprint() take.
QString encText(const Crypto::X25519PrivateKey& k)
{
    return QString::fromLatin1(Base64::encode(k.publicKey()));
}

// Feeds fixed bytes to the share layer's random source, in order of use.
struct FixedRandom {
    // The source is shared by the whole share layer, so two of these must not overlap. Chunks are
    // handed out first to last, and the test has to list them in the order the code under test
    // draws them.
    explicit FixedRandom(std::vector<QByteArray> chunks)
    {
        // The callback may be copied, and a shared pointer lets the copies drain one queue.
        auto queue = std::make_shared<std::vector<QByteArray>>(std::move(chunks));
        ShareCrypto::setRandomSourceForTesting([queue](qsizetype n) {
            // Draws beyond the listed chunks get a constant fill.
            if (queue->empty())
                return QByteArray(n, '\x5a');
            QByteArray next = queue->front();
            queue->erase(queue->begin());
            // A length mismatch means the draws came in another order than the test listed. EXPECT
            // is used because ASSERT returns void and cannot stand in a lambda that returns bytes.
            EXPECT_EQ(next.size(), n);
            return next;
        });
    }
    // An empty function replaces the callback, so later tests do not draw from this queue.
    ~FixedRandom() { ShareCrypto::setRandomSourceForTesting({}); }
};

// Takes the bytes by value, so the caller's copy stays intact for the other rows. XOR with 0x01
// turns 0x41 into 0x40, and whatever the byte was, it changes. The index must lie inside the
// array.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

// Turns the outcome of a call into text that can be compared: "code/message" for an AccountError,
// "crypto/" and the kind's number for a ShareCryptoError, "ok" when nothing is thrown. Other
// exceptions pass through and fail the test.
template <typename F>
QString failure(F f)
{
    try {
        f();
    } catch (const AccountError& e) {
        return e.code + u'/' + e.message;
    } catch (const ShareCryptoError& e) {
        return QStringLiteral("crypto/%1").arg(int(e.kind));
    }
    return QStringLiteral("ok");
}

// Built from the enum in the same format as failure(), so renumbering the kinds does not break the
// comparisons.
const QString authFailed = QStringLiteral("crypto/%1").arg(int(ShareCryptoError::Kind::authentication));
const QString badKey = QStringLiteral("crypto/%1").arg(int(ShareCryptoError::Kind::invalidKey));

} // namespace

TEST(ShareCrypto, CheckedInVectorReproducesByteForByte)
{
    QFile file(QStringLiteral(MIRELTO_SOURCE_DIR "/tests/share/share_vectors.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept beside the parsed value because the last check compares the peer's
    // output with the whole file.
    const QByteArray text = file.readAll();
    const JSONValue v = *JSONValue::parseUtf8(text).value;
    const JSONValue in = v.value(u"inputs");
    const auto signer = *Crypto::Ed25519PrivateKey::fromRaw(b64(in, u"signSeed"));
    const auto enc = *Crypto::X25519PrivateKey::fromRaw(b64(in, u"encPrivate"));
    const QString kind = in.value(u"kind").toString();

    // seal() uses the first two chunks and wrap() the last two. The calls below must therefore
    // stay in this order, with no other random draw between them.
    FixedRandom fixed({b64(in, u"key"), b64(in, u"nonce"), b64(in, u"ephemeral"), b64(in, u"wrapNonce")});
    const ShareCrypto::Sealed sealed = ShareCrypto::seal(b64(in, u"payload"), kind, signer);
    EXPECT_EQ(sealed.key, b64(in, u"key"));
    EXPECT_EQ(sealed.blob, b64(v, u"blob"));
    EXPECT_EQ(sealed.signature, b64(v, u"signature"));
    // Reproduces only on the first wrap after the seal, while the ephemeral key and the wrap nonce
    // are next in the queue.
    EXPECT_EQ(ShareCrypto::wrap(sealed.key, encText(enc)), b64(v, u"wrapped"));
    EXPECT_EQ(encText(enc), v.value(u"encKey").toString());
    const QString signKey = QString::fromLatin1(Base64::encode(signer.publicKey()));
    EXPECT_EQ(signKey, v.value(u"signKey").toString());
    EXPECT_EQ(keyFingerprint(encText(enc), signKey), v.value(u"fingerprint").toString());
    EXPECT_EQ(ShareCrypto::link(in.value(u"id").toString(), sealed.key), v.value(u"link").toString());

    // The peer still writes the same file from the same inputs.
    const auto again = test::run("/usr/bin/python3", {MIRELTO_SOURCE_DIR "/tests/support/share_peer.py", "print-vectors"});
    // Compares the complete text, so even a change of layout in the vector file fails. The file
    // has to stay exactly what the peer prints.
    EXPECT_EQ(again.out, text);
}

TEST(ShareCrypto, EachSideOpensWhatTheOtherMade)
{
    const auto signer = *Crypto::Ed25519PrivateKey::generate();
    const auto device = *Crypto::X25519PrivateKey::generate();
    const QString signKey = SharePeer::b64(signer.publicKey());
    // The added 5000 bytes make this invalid as a JSON document, so it survives only if both sides
    // treat the payload as plain bytes. The escaped slash would be lost if either side parsed and
    // rewrote it.
    const QByteArray payload = R"({"a":"\/x"})" + QByteArray(5000, 'p');

    // C++ → Python.
    const ShareCrypto::Sealed sealed = ShareCrypto::seal(payload, "api.collection", signer);
    const QByteArray wrapped = ShareCrypto::wrap(sealed.key, encText(device));
    // The 92 bytes are a 32-byte public point followed by 60 more, the same split that the
    // low-order case in WrapRefusesKeysThatAreNoKeys builds by hand.
    ASSERT_EQ(wrapped.size(), 92);
    // Has the 22 characters that parseLink() wants of an id, with - and _ among them.
    const QByteArray id = "Ab-_0123456789abcdefgh";
    // Answers come back in the order of the operations and are read by position below: py[0] is
    // the open, py[6] the seal. A new operation belongs at the end, or the indexes shift.
    const std::vector<JSONValue> py = SharePeer::run({
        JSONValue::object({{"op", "open"}, {"blob", SharePeer::b64(sealed.blob)}, {"kind", "api.collection"},
                           {"key", SharePeer::b64(sealed.key)}}),
        JSONValue::object({{"op", "verify"}, {"signKey", signKey}, {"blob", SharePeer::b64(sealed.blob)},
                           {"kind", "api.collection"}, {"signature", SharePeer::b64(sealed.signature)}}),
        JSONValue::object({{"op", "unwrap"}, {"wrapped", SharePeer::b64(wrapped)},
                           {"private", SharePeer::b64(device.rawPrivateKey())}}),
        JSONValue::object({{"op", "fingerprint"}, {"encKey", encText(device)}, {"signKey", signKey}}),
        JSONValue::object({{"op", "link"}, {"id", QString::fromLatin1(id)}, {"key", SharePeer::b64(sealed.key)}}),
        JSONValue::object({{"op", "fingerprint"}, {"encKey", "not base64!"}, {"signKey", "%%"}}),
        // Python → C++.
        JSONValue::object({{"op", "seal"}, {"payload", SharePeer::b64(payload)}, {"kind", "rules"},
                           {"signer", SharePeer::b64(signer.rawPrivateKey())}}),
    });
    EXPECT_EQ(b64(py[0], u"payload"), payload);
    EXPECT_TRUE(py[1].value(u"ok").toBool());
    EXPECT_EQ(b64(py[2], u"key"), sealed.key);
    EXPECT_EQ(py[3].value(u"fingerprint").toString(), keyFingerprint(encText(device), signKey));
    const QString link = ShareCrypto::link(QString::fromLatin1(id), sealed.key);
    EXPECT_EQ(py[4].value(u"link").toString(), link);
    EXPECT_EQ(link.size(), 82);
    EXPECT_EQ(ShareCrypto::parseLink(link), (ShareCrypto::ParsedLink{QString::fromLatin1(id), sealed.key}));
    // Text that is not Base64 adds no bytes: the fingerprint of nothing.
    EXPECT_EQ(py[5].value(u"fingerprint").toString(), keyFingerprint("not base64!", "%%"));
    // A literal, so the form is held too: eight groups of four uppercase hex digits with single
    // spaces between them.
    EXPECT_EQ(keyFingerprint("", ""), u"E3B0 C442 98FC 1C14 9AFB F4C8 996F B924");

    // The other direction: the peer sealed and signed with this test's own private signing key, so
    // the public half held here must verify the result.
    const QByteArray pyBlob = b64(py[6], u"blob");
    EXPECT_EQ(ShareCrypto::open(pyBlob, "rules", b64(py[6], u"key")), payload);
    EXPECT_TRUE(ShareCrypto::verify(signer.publicKey(), pyBlob, "rules", b64(py[6], u"signature")));
    const JSONValue pyWrapped = SharePeer::one(
        JSONValue::object({{"op", "wrap"}, {"key", SharePeer::b64(sealed.key)}, {"encKey", encText(device)}}));
    EXPECT_EQ(ShareCrypto::unwrap(b64(pyWrapped, u"wrapped"), device), sealed.key);

    // Two wraps of one key differ and both unwrap.
    const QByteArray again = ShareCrypto::wrap(sealed.key, encText(device));
    EXPECT_NE(again, wrapped);
    EXPECT_EQ(ShareCrypto::unwrap(again, device), sealed.key);
    // The signed bytes differ between kinds only in their text.
    const QByteArray s1 = ShareCrypto::signedBytes(sealed.blob, "rules");
    // 5 is the length of "rules" and 32 the tail that the next line finds unchanged under another
    // kind, which leaves 18 bytes for the rest, 55 in all.
    EXPECT_EQ(s1.size(), 18 + 5 + 32);
    EXPECT_EQ(s1.right(32), ShareCrypto::signedBytes(sealed.blob, "api.request").right(32));
}

TEST(ShareCrypto, RefusalsHoldOnBothSides)
{
    const auto signer = *Crypto::Ed25519PrivateKey::generate();
    const auto other = *Crypto::Ed25519PrivateKey::generate();
    const auto device = *Crypto::X25519PrivateKey::generate();
    const auto otherDevice = *Crypto::X25519PrivateKey::generate();
    const QByteArray payload = "{\"p\":1}";
    // Both shares have the same payload, kind and signer and differ only through their random
    // draws. A piece of one that fails with the other is thus refused for its binding and not for
    // its content.
    const ShareCrypto::Sealed a = ShareCrypto::seal(payload, "api.request", signer);
    const ShareCrypto::Sealed b = ShareCrypto::seal(payload, "api.request", signer);
    const QByteArray wrapped = ShareCrypto::wrap(a.key, encText(device));
    const QByteArray wrappedB = ShareCrypto::wrap(b.key, encText(device));
    const qsizetype tagAt = a.blob.size() - 1;

    struct Open {
        const char* name;
        QByteArray blob;
        QString kind;
        QByteArray key;
    };
    // Each row changes one thing against a set that opens. Index 3 falls in the nonce, index 13 in
    // the ciphertext after it, and the last byte belongs to the tag. Cutting 5 bytes off the end
    // leaves the reader with a wrong tag.
    const Open opens[] = {
        {"bit in the nonce", flipped(a.blob, 3), "api.request", a.key},
        {"bit in the ciphertext", flipped(a.blob, 13), "api.request", a.key},
        {"bit in the tag", flipped(a.blob, tagAt), "api.request", a.key},
        {"wrong share key", a.blob, "api.request", b.key},
        {"other kind", a.blob, "api.collection", a.key},
        {"27 bytes", a.blob.left(27), "api.request", a.key},
        {"cut short", a.blob.left(a.blob.size() - 5), "api.request", a.key},
    };
    struct Verify {
        const char* name;
        QByteArray signKey;
        QByteArray blob;
        QString kind;
        QByteArray signature;
    };
    // Each row combines pieces that are valid by themselves: b.signature does verify, but only
    // over b's blob.
    const Verify verifies[] = {
        {"signature of another blob", signer.publicKey(), a.blob, "api.request", b.signature},
        {"signature for another kind", signer.publicKey(), a.blob, "api.collection", a.signature},
        {"another signing key", other.publicKey(), a.blob, "api.request", a.signature},
    };
    struct Unwrap {
        const char* name;
        QByteArray wrapped;
        // Points at a key among the test's locals and does not own it.
        const Crypto::X25519PrivateKey* own;
        QString expected;
    };
    // A wrong length is reported as an AccountError with its own message, while 92 bytes with
    // wrong content get as far as authentication. Byte 50 lies behind the 32-byte point, so the
    // key agreement itself is left undamaged.
    const Unwrap unwraps[] = {
        {"made for another device", wrapped, &otherDevice, authFailed},
        {"91 bytes", wrapped.left(91), &device, "bad_key/Bad wrapped key"},
        {"93 bytes", wrapped + 'x', &device, "bad_key/Bad wrapped key"},
        {"bit in the wrapped key", flipped(wrapped, 50), &device, authFailed},
    };

    // Collects the same damaged pieces for the peer in the order opens, verifies, unwraps. The
    // reading loops further down rely on exactly this order.
    std::vector<JSONValue> ops;
    for (const Open& o : opens) {
        SCOPED_TRACE(o.name);
        // Any refusal will do here, whereas the unwrap rows pin the exact error.
        EXPECT_NE(failure([&] { ShareCrypto::open(o.blob, o.kind, o.key); }), u"ok");
        ops.push_back(JSONValue::object({{"op", "open"}, {"blob", SharePeer::b64(o.blob)}, {"kind", o.kind},
                                         {"key", SharePeer::b64(o.key)}}));
    }
    for (const Verify& v : verifies) {
        SCOPED_TRACE(v.name);
        // A bad signature is an answer of false and not an exception, and the peer likewise
        // replies with ok rather than error.
        EXPECT_FALSE(ShareCrypto::verify(v.signKey, v.blob, v.kind, v.signature));
        ops.push_back(JSONValue::object({{"op", "verify"}, {"signKey", SharePeer::b64(v.signKey)},
                                         {"blob", SharePeer::b64(v.blob)}, {"kind", v.kind},
                                         {"signature", SharePeer::b64(v.signature)}}));
    }
    for (const Unwrap& u : unwraps) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(failure([&] { ShareCrypto::unwrap(u.wrapped, *u.own); }), u.expected);
        ops.push_back(JSONValue::object({{"op", "unwrap"}, {"wrapped", SharePeer::b64(u.wrapped)},
                                         {"private", SharePeer::b64(u.own->rawPrivateKey())}}));
    }
    // Lifted from another share: b's wrapped key opens b's key, which does not open a.
    EXPECT_EQ(failure([&] { ShareCrypto::open(a.blob, "api.request", ShareCrypto::unwrap(wrappedB, device)); }),
              authFailed);

    const std::vector<JSONValue> results = SharePeer::run(ops);
    // One running index over all three tables: results 0 to 6 are the opens, 7 to 9 the verifies
    // and 10 to 13 the unwraps.
    size_t i = 0;
    for (const Open& o : opens)
        EXPECT_TRUE(results[i++].contains(u"error")) << o.name;
    for (const Verify& v : verifies)
        EXPECT_FALSE(results[i++].value(u"ok").toBool()) << v.name;
    for (const Unwrap& u : unwraps)
        EXPECT_TRUE(results[i++].contains(u"error")) << u.name;

    // The right pieces still open, so the refusals above are the damage's.
    EXPECT_EQ(ShareCrypto::open(a.blob, "api.request", ShareCrypto::unwrap(wrapped, device)), payload);
    EXPECT_TRUE(ShareCrypto::verify(signer.publicKey(), a.blob, "api.request", a.signature));
}

TEST(ShareCrypto, WrapRefusesKeysThatAreNoKeys)
{
    const QByteArray key(32, 'k');
    // A space or a non-ASCII letter fails while the text is decoded, hence the AccountError. The
    // 31 bytes below are good Base64 and are refused only later, as a key.
    EXPECT_EQ(failure([&] { ShareCrypto::wrap(key, "AAAA AAAA"); }), u"bad_key/Bad key");
    EXPECT_EQ(failure([&] { ShareCrypto::wrap(key, "é"); }), u"bad_key/Bad key");
    EXPECT_EQ(failure([&] { ShareCrypto::wrap(key, QString::fromLatin1(Base64::encode(QByteArray(31, 'a')))); }),
              badKey);
    // A low-order point: the shared secret would be all zeros.
    EXPECT_EQ(failure([&] { ShareCrypto::wrap(key, QString::fromLatin1(Base64::encode(QByteArray(32, '\0')))); }),
              badKey);
    const auto device = *Crypto::X25519PrivateKey::generate();
    // 32 + 60 = 92 bytes, so the length check passes and the point is what gets refused. The
    // expected error is badKey and not authFailed, since the filler behind the point is not what
    // decides.
    const QByteArray lowOrder = QByteArray(32, '\0') + QByteArray(60, 'x');
    EXPECT_EQ(failure([&] { ShareCrypto::unwrap(lowOrder, device); }), badKey);
}

TEST(ShareCrypto, ParseLinkCases)
{
    const QByteArray key = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString k = QString::fromLatin1(Base64::encodeUrl(key));
    const QString id = "AbCdEfGhIjKlMnOpQrStUv";
    // 10 Cyrillic letters, 5 digits and 7 Latin letters make 22, so the id rule counts characters
    // and takes letters and digits of other scripts. The assertion below guards the count against
    // a source file read in another encoding.
    const QString cyrillic = QString::fromUtf8("ЖжЖжЖжЖжЖж٣٣٣٣٣abcdefg"); // letters and Arabic-Indic digits
    ASSERT_EQ(cyrillic.size(), 22);
    using P = ShareCrypto::ParsedLink;
    // An empty result means no id was found. An id with an empty key means the link is usable but
    // its key is absent or not 32 bytes: 40 characters decode to 30 bytes, 47 to 35. Ids have
    // exactly 22 characters, so 21 or 23 fail, while a slash, dot, question mark or # ends one.
    // Whitespace around the text is ignored, "share/" is matched by case, and with nothing before
    // the #, 22 characters after it are read as the id.
    const struct {
        QString text;
        std::optional<P> expected;
    } cases[] = {
        {"mirelto://share/" + id + "#" + k, P{id, key}},
        {"  mirelto://share/" + id + "#" + k + "\n", P{id, key}},
        {" " + id + "\n", P{id, std::nullopt}},
        {id.left(21), std::nullopt},
        {id + "x", std::nullopt},
        {id.left(21) + ".", std::nullopt},
        {"mirelto://share/" + id + "#" + k.left(40), P{id, std::nullopt}},
        {"mirelto://share/" + id + "#" + k + "AAAA", P{id, std::nullopt}},
        {"mirelto://share/" + id + "#not*base64url!!!", P{id, std::nullopt}},
        {"mirelto://share/" + id, P{id, std::nullopt}},
        {"mirelto://share/", std::nullopt},
        {"mirelto://share/#", std::nullopt},
        {"mirelto://share/#" + id, P{id, std::nullopt}},
        {"https://mirelto.example/s/share/" + id + "?x=1#" + k, P{id, key}},
        {"see share/" + id + "/more", P{id, std::nullopt}},
        {"mirelto://share/" + id + ".x", P{id, std::nullopt}},
        {"mirelto://share/" + id + "a", std::nullopt},
        {"mirelto://Share/" + id, std::nullopt},
        {"mirelto://share/" + cyrillic + "#" + k, P{cyrillic, key}},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ShareCrypto::parseLink(c.text), c.expected);
    }
    // Padded Base64 of 32 bytes would end in one "=", which the link leaves out.
    EXPECT_FALSE(ShareCrypto::link(id, key).contains(u'='));
}
