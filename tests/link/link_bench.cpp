// Seal/open throughput of the encrypted channel and messages per second
// through the debug link server with several concurrent clients.

#include "service/DeviceIdentity.h"
#include "link/DebugServer.h"
#include "link/SecureChannel.h"
#include "platform/Base64.h"
#include "platform/Crypto.h"
#include "json/JSONValue.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace mirelto;

namespace {

// Plays both ends of the handshake. The returned session is the desktop's, while *upKey receives
// the key the app would seal with, so a benchmark can produce frames which that session opens.
std::unique_ptr<SecureSession> makeSession(QByteArray* upKey)
{
    const auto app = *Crypto::X25519PrivateKey::generate();
    const auto desktop = *Crypto::X25519PrivateKey::generate();
    const QByteArray nonce = Crypto::randomBytes(16);
    const JSONValue init = JSONValue::object({{"t", "sec.init"}, {"v", 1},
                                              {"epk", QString::fromLatin1(Base64::encode(app.publicKey()))},
                                              {"n", QString::fromLatin1(Base64::encode(nonce))}});
    auto session = SecureSession::create(init, QStringLiteral("cert"), DeviceIdentity::shared().key, desktop);
    // Must repeat what the session was created from: the same nonce, the same public keys and the
    // same "cert" text. Any difference changes the derived key, and frames sealed with it would
    // not open.
    const QByteArray transcript =
        QByteArray("mirelto-sec-v1") + app.publicKey() + nonce + desktop.publicKey() + QByteArray("cert");
    *upKey = SecureCrypto::keys(*app.agree(desktop.publicKey()), nonce, transcript)->sdkToDesktop;
    return session;
}

// Pads a log message to exactly `size` bytes. The head takes 16 and the closing quote and brace 2,
// so 256 leaves 238 filler characters. Sizes under 18 give the 18-byte message with an empty text.
QByteArray jsonOfSize(qsizetype size)
{
    const QByteArray head = R"({"t":"log","m":")";
    return head + QByteArray(std::max<qsizetype>(0, size - head.size() - 2), 'x') + R"("})";
}

void BM_SecureSeal(benchmark::State& state)
{
    QByteArray upKey;
    auto session = makeSession(&upKey);
    const QByteArray plaintext = jsonOfSize(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(session->seal(plaintext));
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}
// Payloads of 256 bytes, 64 KiB and 4 MiB. Throughput is counted in plaintext bytes, not in the
// longer Base64 text.
BENCHMARK(BM_SecureSeal)->Arg(256)->Arg(64 << 10)->Arg(4 << 20);

void BM_SecureOpen(benchmark::State& state)
{
    QByteArray upKey;
    auto session = makeSession(&upKey);
    const QByteArray plaintext = jsonOfSize(state.range(0));
    // Frames sealed ahead, one per counter, so every open is a real one.
    std::vector<JSONValue> frames;
    // Starts at zero with the new session and rises by one per frame, in step with the opens.
    quint64 counter = 0;
    for (auto _ : state) {
        // Sealing, Base64 encoding and building the JSON object are kept off the clock; just
        // open() is timed.
        state.PauseTiming();
        const auto sealed = Crypto::chachaSeal(upKey, SecureCrypto::nonce(counter++), plaintext);
        const JSONValue frame =
            JSONValue::object({{"t", "enc"}, {"c", QString::fromLatin1(Base64::encode(*sealed))}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(session->open(frame));
    }
    state.SetBytesProcessed(state.iterations() * plaintext.size());
}
BENCHMARK(BM_SecureOpen)->Arg(256)->Arg(64 << 10)->Arg(4 << 20);

// One masked, final text frame. The 146-byte message used below needs the 16-bit length form, so
// its header is 0x81 0xFE 0x00 0x92 plus four mask bytes, 154 bytes in all.
QByteArray maskedText(const QByteArray& payload)
{
    QByteArray out;
    out.append(char(0x81));
    const qsizetype n = payload.size();
    if (n < 126) {
        out.append(char(0x80 | n));
    } else {
        out.append(char(0x80 | 126));
        out.append(char(n >> 8));
        out.append(char(n & 0xFF));
    }
    out.append("\x01\x02\x03\x04", 4);
    for (qsizetype i = 0; i < n; ++i)
        out.append(char(payload[i] ^ "\x01\x02\x03\x04"[i % 4]));
    return out;
}

// send() may accept just part of a large burst, so the loop goes on from where it stopped.
// MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
// that would end the process.
bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

// One app on a plain blocking socket: handshake, then a burst of messages.
void client(quint16 port, const QByteArray& burst)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        sendAll(fd, "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        char c;
        // Reading one byte at a time stops exactly after the blank line that ends the upgrade
        // response, whatever follows it in the stream.
        while (!head.endsWith("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1)
            head.append(c);
        sendAll(fd, burst);
        // An empty close frame with a zero mask. The length is given explicitly because the
        // literal contains zero bytes, at which a plain conversion would stop.
        sendAll(fd, QByteArray("\x88\x80\0\0\0\0", 6));
        // Waits for the server to end the connection. Closing at once with unread data could reset
        // it and lose messages still on their way.
        while (::recv(fd, &c, 1, 0) > 0) {
        }
    }
    ::close(fd);
}

void BM_ServerMessages(benchmark::State& state)
{
    const int clients = int(state.range(0));
    constexpr int perClient = 2000;
    DebugServer server;
    std::atomic<qint64> received{0};
    bool listening = false;
    server.onStatus = [&](bool ok, const QString&) { listening = ok; };
    server.onMessage = [&](const QUuid&, JSONValue, bool) { ++received; };
    const quint16 port = test::freePort();
    server.start(port);
    if (!QTest::qWaitFor([&] { return listening; }, 5000)) {
        state.SkipWithError("the server did not listen");
        return;
    }
    // Built once, outside the timed loop, and shared read-only by the client threads.
    QByteArray burst;
    const QByteArray message = maskedText(
        R"({"t":"net.start","id":"1","method":"GET","url":"https://example.test/api/items?page=2","ts":1700000000000,"headers":{"accept":"application/json"}})");
    for (int i = 0; i < perClient; ++i)
        burst += message;

    for (auto _ : state) {
        // The count starts again for each iteration, so `expected` covers one round: 16 clients
        // make 32000 messages.
        received = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back(client, port, burst);
        const qint64 expected = qint64(clients) * perClient;
        // qWaitFor keeps this thread's event loop running while the clients send.
        const bool all = QTest::qWaitFor([&] { return received.load() >= expected; }, 120000);
        // Joined before the result is looked at, because destroying a std::thread that is still
        // joinable terminates the program.
        for (auto& t : threads)
            t.join();
        if (!all) {
            state.SkipWithError("messages were lost");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * clients * perClient);
}
// Wall time is what matters here: the clients run on other threads, whose work this thread's CPU
// time would not show.
BENCHMARK(BM_ServerMessages)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    // Keep the server's advertisement away from the machine's real system bus.
    const std::string bus = std::string("unix:path=") + test::scratchHome() + "/system-bus";
    // Set before the application object and any server exist, so that a later bus connection picks
    // up the scratch address.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    // The server benchmark waits with qWaitFor, which needs an application object for its event
    // loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
