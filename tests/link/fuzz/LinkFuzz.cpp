// Fuzz target over everything the link does with a peer's bytes: the
// WebSocket layer, JSON decoding, the encrypted channel and its frames.

#include "fuzz/FuzzTarget.h"

#include "service/DeviceIdentity.h"
#include "link/DebugServer.h"
#include "link/LinkConnection.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"
#include "platform/KeychainStore.h"

#include <mutex>

using namespace mirelto;

namespace {

constexpr uint8_t secureMode = 0x01;
constexpr uint8_t rawMode = 0x02;

// The low four bits of an op byte hold the WebSocket opcode, so the four flags sit above them. For
// example 0x31 is finBit | sealBit | 0x1: a final text frame whose payload is sealed first.
constexpr uint8_t finBit = 0x10;
constexpr uint8_t sealBit = 0x20;
constexpr uint8_t skewBit = 0x40;
constexpr uint8_t sendBit = 0x80;

// How far the inputs got, so that the seeds can show they reach the decoders.
int plainMessages = 0;
int secureMessages = 0;

const QByteArray upgrade = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

// Builds a frame as a client must send it, with the mask bit set in the second byte. `first` is
// the finished first header byte, FIN flag and opcode together. A 5-byte payload gets the length
// byte 0x85; one of 300 bytes gets 0xFE, then 0x01 0x2C, high byte first.
QByteArray clientFrame(uint8_t first, const QByteArray& payload)
{
    QByteArray out;
    out.append(char(first));
    const quint64 n = quint64(payload.size());
    if (n < 126) {
        out.append(char(0x80 | n));
    } else {
        out.append(char(0x80 | 126));
        out.append(char((n >> 8) & 0xFF));
        out.append(char(n & 0xFF));
    }
    const char mask[4] = {'\x5a', '\x01', '\x7f', '\x33'};
    out.append(mask, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out.append(char(payload[i] ^ mask[i % 4]));
    return out;
}

// The app's half of the secure handshake. Key and nonce are constants, so the same input always
// produces the same sec.init. upKey is empty until learn() succeeds, and `up` counts the frames
// sealed so far.
struct AppSide {
    Crypto::X25519PrivateKey key = *Crypto::X25519PrivateKey::fromRaw(QByteArray(32, '\x42'));
    QByteArray nonce = QByteArray(16, '\x24');
    QByteArray upKey;
    quint64 up = 0;

    QByteArray init() const
    {
        return R"({"t":"sec.init","v":1,"epk":")" + Base64::encode(key.publicKey()) + R"(","n":")" +
               Base64::encode(nonce) + R"("})";
    }

    // Derives the app-to-desktop key from the reply to init(). Both ends must hash the same
    // transcript, so the order of label, app key, nonce, desktop key and certificate text is
    // fixed. The certificate goes in as the UTF-8 text of the reply, not decoded. Returns false if
    // the reply is not JSON or its key is not Base64.
    bool learn(const QByteArray& replyJson)
    {
        const auto reply = JSONValue::parseUtf8(replyJson);
        if (!reply.value)
            return false;
        const auto desktop = Base64::decode(reply.value->value(u"epk").toString().toLatin1());
        const QByteArray cert = reply.value->value(u"cert").toString().toUtf8();
        if (!desktop)
            return false;
        const auto shared = key.agree(*desktop);
        const QByteArray transcript = QByteArray("mirelto-sec-v1") + key.publicKey() + nonce + *desktop + cert;
        const auto keys = SecureCrypto::keys(*shared, nonce, transcript);
        upKey = keys->sdkToDesktop;
        return true;
    }

    // A skewed frame is sealed one counter too far ahead, which exercises the path where opening
    // fails. With `up` at 0 it is sealed under nonce 1, and `up` still becomes 1 as it would for
    // an ordinary frame.
    QByteArray seal(const QByteArray& plaintext, bool skew)
    {
        const quint64 counter = skew ? up + 1 : up;
        ++up;
        const auto sealed = Crypto::chachaSeal(upKey, SecureCrypto::nonce(counter), plaintext);
        return R"({"t":"enc","c":")" + Base64::encode(*sealed) + R"("})";
    }
};

// Runs on each input, but the backend is swapped just once, through the static initialiser. That
// has to come before DeviceIdentity::shared() is reached below.
void ensureCertificate()
{
    // A libFuzzer build has no test environment: keep the identity away from
    // the user's keyring.
    static const bool keyring = [] {
        KeychainStore::setBackend(std::make_shared<MemoryKeychain>());
        return true;
    }();
    (void)keyring;
    DeviceIdentity& identity = DeviceIdentity::shared();
    // `stored` is read and written under the identity's own lock, and a certificate that is
    // already there is kept.
    std::lock_guard guard(identity.lock);
    if (identity.stored.isEmpty())
        identity.stored = QStringLiteral("fuzz-cert");
}

// Byte 0 picks the mode and the rest is either raw stream bytes or a list of records as record()
// writes them. A fresh LinkConnection per call keeps link state from leaking between inputs; the
// two message counters do carry over.
int fuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ensureCertificate();
    const uint8_t mode = data[0];
    QByteArrayView input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    // A small limit lets the fuzzer reach the size checks.
    LinkConnection link(4096);
    std::vector<QByteArray> writes;
    bool alive = true;
    link.write = [&](QByteArray b) { writes.push_back(std::move(b)); };
    link.message = [&](const DecodedMessage& m, bool secure) {
        // Read on the tape or as a tree, it is the object its text holds.
        const JSONValue tree = m.toTree();
        const JSONParseResult again = JSONValue::parseUtf8(m.text);
        mirelto::fuzz::require(tree.isObject() && again.value && *again.value == tree,
                               "a decoded message is the object its text holds");
        ++(secure ? secureMessages : plainMessages);
    };
    link.handshakeFailed = [](bool) {};

    // Raw mode is tested first, so it wins when both mode bits are set. No upgrade is sent for it:
    // the input has to bring its own.
    if (mode & rawMode) {
        // The first byte chooses where the stream is split and is also fed as data. With 10 bytes
        // starting with 0x10, 16 % 11 gives 5, so the link sees two pieces of 5. The + 1 lets the
        // cut fall at the very end too.
        const qsizetype cut = input.isEmpty() ? 0 : quint8(input[0]) % (input.size() + 1);
        alive = link.feed(input.first(cut)) && link.feed(input.sliced(cut));
        link.send(R"({"t":"after"})");
        return 0;
    }

    if (!link.feed(upgrade))
        return 0;
    AppSide app;
    if (mode & secureMode) {
        // Drops the answer to the upgrade, so that writes.back() below can only be something
        // written after sec.init.
        writes.clear();
        if (!link.feed(clientFrame(0x81, app.init())) || writes.empty() || !app.learn(writes.back()))
            return 0;
    }

    while (alive && input.size() >= 3) {
        const uint8_t op = uint8_t(input[0]);
        // The length is stored low byte first and clamped to what is left, so a record claiming
        // 500 bytes with 7 remaining just takes those 7.
        const qsizetype length = std::min<qsizetype>(quint8(input[1]) | (qsizetype(quint8(input[2])) << 8),
                                                     input.size() - 3);
        QByteArray payload(input.data() + 3, length);
        input = input.sliced(3 + length);
        // On a link that is not secure the seal bit is ignored and the payload goes out as it
        // stands.
        if ((op & sealBit) && link.isSecure())
            payload = app.seal(payload, op & skewBit);
        const uint8_t first = uint8_t(((op & finBit) ? 0x80 : 0) | (op & 0x0F));
        alive = link.feed(clientFrame(first, payload));
        if (op & sendBit)
            link.send(payload.left(64));
    }
    // With the link still alive, the loop ends on fewer than three bytes. They go in unframed, as
    // the start of a frame that never completes.
    if (alive && !input.isEmpty())
        link.feed(input);
    return 0;
}

// The inverse of the parsing loop in fuzzOne: op, length low byte first, payload. 600 bytes are
// written as 0x58 0x02.
QByteArray record(uint8_t op, const QByteArray& payload)
{
    QByteArray out;
    out.append(char(op));
    out.append(char(payload.size() & 0xFF));
    out.append(char((payload.size() >> 8) & 0xFF));
    out.append(payload);
    return out;
}

QList<QByteArray> seeds()
{
    // The first seed splits one text message around a ping: an unfinished text frame, opcode 0x9,
    // then a final frame with opcode 0. In the raw seeds the second byte is the cut, 16 and 5.
    return {
        // Plain frames and raw bytes.
        QByteArray(1, '\0') + record(finBit | 0x1, R"({"t":"hello","a":[1,2,{"b":null}]})") +
            record(0x1, R"({"t":)") + record(finBit | 0x9, "hi") + record(finBit, R"("x"})") +
            record(finBit | 0x2 | sendBit, "[1]") + record(finBit | 0x8, QByteArray("\x03\xe8", 2)),
        QByteArray(1, '\0') + record(finBit | 0x1, "\xff\xfe{\"t\":\"\xed\xa0\x80\"}") +
            record(finBit | 0x1, QByteArray(600, '[')) + record(finBit | 0x1, QByteArray(4000, ' ')),
        QByteArray(1, char(rawMode)) + QByteArray(1, '\x10') + upgrade + clientFrame(0x81, R"({"t":"x"})"),
        QByteArray(1, char(rawMode)) + "\x05GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n",
        // Secure frames.
        QByteArray(1, char(secureMode)) + record(finBit | 0x1 | sealBit | sendBit, R"({"t":"log","m":"x"})") +
            record(finBit | 0x1 | sealBit, R"({"t":"net.start","id":"1","headers":{"a":"b"}})") +
            record(finBit | 0x1 | sealBit | skewBit, R"({"t":"late"})"),
        QByteArray(1, char(secureMode)) + record(finBit | 0x1 | sealBit, "[1,2]") +
            record(finBit | 0x1 | sealBit, "not json") + record(finBit | 0x1, R"({"t":"enc","c":"AAAA"})"),
        QByteArray(1, char(secureMode)) + record(finBit | 0x1 | sealBit, "") +
            record(finBit | 0x1, R"({"t":"sec.init","v":1})"),
    };
}

// Names the first kind of message that no input has delivered yet, or returns null once both kinds
// have arrived.
const char* missed()
{
    if (plainMessages == 0)
        return "a plain message";
    if (secureMessages == 0)
        return "a sealed message";
    return nullptr;
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"link.connection", fuzzOne, seeds, missed}};
}
