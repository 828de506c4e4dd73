// Apps that send faster than the store takes messages in: what the link has
// read but the store not yet taken stays within its byte budget, every
// message still arrives in order, and a flooding app does not hold back
// another app's messages.

#include "link/DebugServer.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace mirelto;

namespace {

// One app on a plain blocking socket, framing its messages by hand.
class RawApp {
public:
    explicit RawApp(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && sendAll("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
            && readUntil("\r\n\r\n");
    }
    ~RawApp() { ::close(fd_); }

    bool ok() const { return ok_; }

    static std::string frame(const std::string& payload)
    {
        std::string f(1, char(0x81));
        const size_t n = payload.size();
        if (n < 126) {
            f.push_back(char(0x80 | n));
        } else {
            f.push_back(char(0x80 | 126));
            f.push_back(char(n >> 8));
            f.push_back(char(n & 0xff));
        }
        const char mask[4] = {0x5a, 0x13, 0x7e, 0x21};
        f.append(mask, 4);
        for (size_t i = 0; i < n; ++i)
            f.push_back(char(payload[i] ^ mask[i % 4]));
        return f;
    }

    bool sendAll(const std::string& bytes)
    {
        const char* p = bytes.data();
        size_t n = bytes.size();
        while (n) {
            const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }

    bool readUntil(const char* marker)
    {
        std::string seen;
        char buf[4096];
        while (seen.find(marker) == std::string::npos) {
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0)
                return false;
            seen.append(buf, size_t(r));
        }
        return true;
    }

    // Says hello and waits for the rules answer of the registration.
    bool hello(const std::string& app) { return sendAll(frame(R"({"t":"hello","app":")" + app + "\"}")) && readUntil("rules"); }

private:
    int fd_ = -1;
    bool ok_ = false;
};

std::vector<int> journalled(const AppStore& store, const QUuid& device)
{
    std::vector<int> out;
    for (const JournalEntry& e : store.journal()) {
        if (e.device == device && e.message.value(u"t").toString() == u"log")
            out.push_back(e.message.value(u"msg").toString().toInt());
    }
    return out;
}

QUuid deviceOf(const AppStore& store, const QString& app)
{
    for (const Device& d : store.devices()) {
        if (d.app == app)
            return d.id;
    }
    return {};
}

TEST(LinkFlood, InFlightBytesStayWithinTheBudgetAndEveryMessageArrivesInOrder)
{
    constexpr qint64 budget = 64 * 1024;
    constexpr int floodCount = 40000;
    AppStore store(test::freePort());
    store.server()->setInFlightBudget(budget);
    store.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();

    // Both apps register first; the quiet one speaks once the flood is under way.
    std::atomic<int> stage{0};
    std::atomic<bool> failed{false};
    std::thread flooder([&] {
        RawApp app(store.port());
        if (!app.ok() || !app.hello("Flood")) {
            failed = true;
            return;
        }
        std::string blob;
        for (int i = 0; i < floodCount; ++i)
            blob += RawApp::frame(R"({"t":"log","msg":")" + std::to_string(i) + R"(","level":"info"})");
        stage = 1;
        while (stage < 2)
            std::this_thread::yield();
        if (!app.sendAll(blob))
            failed = true;
        // The store answers this patch only once it has taken everything before it.
        if (!app.sendAll(RawApp::frame(R"({"t":"state.patch","name":"end","ops":[]})"))
            || !app.readUntil("state.refresh"))
            failed = true;
        stage = 4;
    });
    std::thread quiet([&] {
        RawApp app(store.port());
        while (stage < 1)
            std::this_thread::yield();
        if (!app.ok() || !app.hello("Quiet")) {
            failed = true;
            stage = 4;
            return;
        }
        stage = 2;
        // Some of the flood is on its way before the quiet app speaks.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!app.sendAll(RawApp::frame(R"({"t":"log","msg":"-1","level":"info"})")))
            failed = true;
        while (stage < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });

    const bool done = QTest::qWaitFor([&] { return stage.load() == 4 || failed.load(); }, 240000);
    flooder.join();
    stage = 4;
    quiet.join();
    ASSERT_TRUE(done && !failed.load());

    const QUuid flood = deviceOf(store, QStringLiteral("Flood"));
    const QUuid calm = deviceOf(store, QStringLiteral("Quiet"));
    ASSERT_FALSE(flood.isNull());
    ASSERT_FALSE(calm.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return journalled(store, calm).size() == 1; }, 20000));

    // Every message of the flood, in the order it was sent.
    const std::vector<int> taken = journalled(store, flood);
    ASSERT_EQ(taken.size(), size_t(floodCount));
    for (int i = 0; i < floodCount; ++i)
        ASSERT_EQ(taken[size_t(i)], i);
    EXPECT_EQ(store.logs().back().message, QString::number(floodCount - 1));

    // Reading really stopped at the budget, and the budget held.
    EXPECT_GT(store.server()->readStalls(), 0);
    EXPECT_LE(store.server()->peakInFlightBytes(), budget);
    EXPECT_EQ(store.server()->inFlightBytes(), 0);

    // The quiet app's line was taken while much of the flood still waited.
    qsizetype after = 0;
    bool seen = false;
    for (const JournalEntry& e : store.journal()) {
        if (e.device == calm && e.message.value(u"t").toString() == u"log")
            seen = true;
        else if (seen && e.device == flood)
            ++after;
    }
    EXPECT_GT(after, floodCount / 4);
}

} // namespace
