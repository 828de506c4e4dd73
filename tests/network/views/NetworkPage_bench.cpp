// 100,000 requests (a start and an end each) streamed by an app over the
// real link into the real store while the network page shows them. Prints
// the longest turn of the main event loop (from waking to blocking again)
// and the rate.

#include "network/RequestTableModel.h"
#include "network/views/NetworkView.h"
#include "store/AppStore.h"
#include "support/TestMain.h"
#include "support/TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

std::string frame(const std::string& payload)
{
    std::string f;
    f.push_back(char(0x81));
    const size_t n = payload.size();
    if (n < 126) {
        f.push_back(char(0x80 | n));
    } else if (n < 65536) {
        f.push_back(char(0x80 | 126));
        f.push_back(char(n >> 8));
        f.push_back(char(n & 0xff));
    } else {
        f.push_back(char(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            f.push_back(char((uint64_t(n) >> (8 * i)) & 0xff));
    }
    f.append(4, '\0'); // a zero mask leaves the payload as it is
    f += payload;
    return f;
}

// One app on its own thread: the handshake, "hello", then the requests and a
// closing log line, while a reader drains what the desktop writes back.
void app(quint16 port, int requests, std::atomic<bool>& failed)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        failed = true;
        return;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    ::send(fd, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
        head.push_back(c);
    std::thread reader([fd] {
        char buf[65536];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    });
    auto sendAll = [&](const std::string& bytes) {
        const char* p = bytes.data();
        size_t n = bytes.size();
        while (n) {
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) {
                failed = true;
                return;
            }
            p += w;
            n -= size_t(w);
        }
    };
    sendAll(frame(R"({"t":"hello","app":"Flood","platform":"ios","device":"Bench"})"));
    const long long now = QDateTime::currentMSecsSinceEpoch();
    std::string batch;
    for (int i = 0; i < requests && !failed; ++i) {
        batch += frame("{\"t\":\"net.start\",\"id\":\"" + std::to_string(i)
                       + "\",\"method\":\"GET\",\"url\":\"https://api.shop.test/v1/items/" + std::to_string(i % 977)
                       + "?page=" + std::to_string(i) + "\",\"ts\":" + std::to_string(now + i) + "}");
        batch += frame("{\"t\":\"net.end\",\"id\":\"" + std::to_string(i)
                       + "\",\"status\":200,\"ms\":12,\"size\":2048,\"headers\":{\"Content-Type\":\"application/json\"}}");
        if (batch.size() > 256 * 1024) {
            sendAll(batch);
            batch.clear();
        }
    }
    batch += frame(R"({"t":"log","msg":"flood over"})");
    sendAll(batch);
    reader.detach();
    // The socket stays open until the process ends, so the app stays connected.
}

void BM_StreamedThroughTheLinkWithThePageShown(benchmark::State& state)
{
    const int requests = int(state.range(0));
    for (auto _ : state) {
        const quint16 port = test::freePort();
        AppStore store(port);
        store.start();
        if (!QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) {
            state.SkipWithError("the link server did not listen");
            return;
        }
        NetworkView view(store);
        view.resize(1300, 800);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
        store.follow(AppMode::frontend);

        QElapsedTimer turn;
        qint64 longest = 0;
        qint64 turns = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { turn.start(); });
        auto blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (turn.isValid()) {
                longest = std::max(longest, turn.nsecsElapsed());
                ++turns;
                turn.invalidate();
            }
        });

        std::atomic<bool> failed = false;
        QElapsedTimer total;
        total.start();
        std::thread sender(app, port, requests, std::ref(failed));
        const bool over = QTest::qWaitFor(
            [&] { return failed || (!store.logs().empty() && store.logs().back().message == u"flood over"); }, 600000);
        const double seconds = double(total.nsecsElapsed()) / 1e9;
        // Let the last turn's model change and paint happen.
        QTest::qWait(50);
        QObject::disconnect(awake);
        QObject::disconnect(blocking);
        sender.join();
        if (!over || failed) {
            state.SkipWithError("the app's messages did not all arrive");
            return;
        }
        state.counters["longest_turn_ms"] = double(longest) / 1e6;
        state.counters["turns"] = double(turns);
        state.counters["requests_per_s"] = requests / seconds;
        state.counters["rows"] = view.model().rowCount();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StreamedThroughTheLinkWithThePageShown)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    test::prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
