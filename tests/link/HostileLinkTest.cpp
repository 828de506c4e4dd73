// Peers that do not behave like apps: connections that never upgrade, and a
// peer that pings without ever reading. Each case checks the bound that holds
// it and that an ordinary app is still answered afterwards.

#include "link/DebugServer.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace mirelto;
using test::RawLinkApp;

namespace {

struct HostileLink : ::testing::Test {
    void SetUp() override
    {
        server.onOpen = [this](const QUuid&) { ++opened; };
        server.onClose = [this](const QUuid&) { ++closed; };
        server.onStatus = [this](bool ok, const QString&) { listening = ok; };
        server.onMessage = [this](const QUuid& id, JSONValue m, bool) {
            if (m.value(u"t").toString() == u"ask")
                server.send(JSONValue::object({{"t", "answer"}}), id);
        };
        server.start(port);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening; }, 10000));
    }

    // An ordinary app connects, asks and gets its answer.
    bool ordinaryAppIsAnswered()
    {
        std::atomic<int> result{0};
        std::thread app([&] {
            RawLinkApp a(port);
            result = a.ok() && a.sendAll(RawLinkApp::frame(R"({"t":"ask"})")) && a.readUntil("answer") ? 1 : 2;
        });
        const bool done = QTest::qWaitFor([&] { return result.load() != 0; }, 20000);
        app.join();
        return done && result == 1;
    }

    // Whether the server has closed this socket (a read gives end of stream).
    static bool closedByServer(int fd, int timeoutMs)
    {
        bool gone = false;
        QTest::qWaitFor(
            [&] {
                pollfd p{fd, POLLIN, 0};
                char c;
                gone = ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
                return gone;
            },
            timeoutMs);
        return gone;
    }

    quint16 port = test::freePort();
    DebugServer server;
    bool listening = false;
    int opened = 0;
    int closed = 0;
};

TEST_F(HostileLink, ConnectionsThatNeverUpgradeMakeRoomAndTimeOut)
{
    // More idle sockets than may wait for their upgrade: the oldest go.
    std::vector<std::unique_ptr<RawLinkApp>> idle;
    for (int i = 0; i < 80; ++i)
        idle.push_back(std::make_unique<RawLinkApp>(port, false));
    EXPECT_TRUE(closedByServer(idle.front()->fd(), 10000)) << "the oldest idle socket makes room";
    EXPECT_TRUE(ordinaryAppIsAnswered());
    // A request head sent one byte at a time does not buy more time.
    RawLinkApp slow(port, false);
    ASSERT_TRUE(slow.sendAll("G"));
    EXPECT_TRUE(closedByServer(slow.fd(), 20000)) << "the upgrade has a deadline";
    EXPECT_TRUE(closedByServer(idle.back()->fd(), 5000));
    EXPECT_EQ(closed, opened) << "only upgraded connections open and close";
}

TEST_F(HostileLink, APeerThatNeverReadsIsClosedOnceItsUnsentBytesPassTheBound)
{
    std::atomic<bool> ended{false};
    std::thread pinger([&] {
        RawLinkApp p(port);
        if (!p.ok())
            return;
        // Its answers pile up in the server: it never reads them.
        int small = 4096;
        setsockopt(p.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        std::string pings;
        for (int i = 0; i < 256; ++i) {
            std::string ping(1, char(0x89));
            ping.push_back(char(0x80 | 125));
            ping.append(4, '\0');
            ping.append(125, 'p');
            pings += ping;
        }
        for (int i = 0; i < 40000 && p.sendAll(pings); ++i) {
        }
        ended = true;
    });
    const bool stopped = QTest::qWaitFor([&] { return ended.load(); }, 120000);
    pinger.join();
    ASSERT_TRUE(stopped) << "the server never closed the pinger";
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 10000));
    EXPECT_TRUE(ordinaryAppIsAnswered());
}

} // namespace
