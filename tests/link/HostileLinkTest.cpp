// Peers that do not behave like apps: connections that never upgrade, a
// peer that pings without ever reading, and more connections than the
// open-file limit of the program allows. Each case checks the bound that holds
// it and that an ordinary app is still answered afterwards.

#include "link/DebugServer.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <poll.h>
#include <sys/resource.h>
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
    bool ordinaryAppIsAnswered() { return ordinaryAppIsAnswered(port, 20000); }
    static bool ordinaryAppIsAnswered(quint16 at, int timeoutMs)
    {
        std::atomic<int> result{0};
        std::thread app([&] {
            RawLinkApp a(at);
            result = a.ok() && a.sendAll(RawLinkApp::frame(R"({"t":"ask"})")) && a.readUntil("answer") ? 1 : 2;
        });
        const bool done = QTest::qWaitFor([&] { return result.load() != 0; }, timeoutMs);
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
        const std::string pings = RawLinkApp::pings(256);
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

// Run in a child process whose open-file limit cannot be raised: more
// connections than it may open arrive, most never upgrade, and an app that
// comes last is still answered.
TEST_F(HostileLink, MoreConnectionsThanTheOpenFileLimitLeaveRoomForAnApp)
{
    if (qEnvironmentVariableIsSet("MIRELTO_LOW_FILE_LIMIT_CHILD")) {
        // The child: serves on the fixture's server until it is killed.
        std::printf("port %d\n", int(port));
        std::fflush(stdout);
        for (;;)
            QTest::qWait(100);
    }
    constexpr rlim_t fileLimit = 1024;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIRELTO_LOW_FILE_LIMIT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] {
        const rlimit limit{fileLimit, fileLimit};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HostileLink.MoreConnectionsThanTheOpenFileLimitLeaveRoomForAnApp")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        out += child.readAllStandardOutput();
        return out.contains("port ") && out.endsWith('\n');
    }, 60000)) << out.toStdString();
    const quint16 childPort = quint16(out.mid(out.indexOf("port ") + 5).trimmed().toUInt());
    ASSERT_NE(childPort, 0);
    // Let the child's server come up.
    ASSERT_TRUE(test::waitForPort(childPort, 20000));

    // Upgraded apps that stay, then raw sockets past the limit.
    std::vector<std::unique_ptr<RawLinkApp>> crowd;
    for (int i = 0; i < 600; ++i)
        crowd.push_back(std::make_unique<RawLinkApp>(childPort));
    int upgraded = 0;
    for (const auto& c : crowd)
        upgraded += c->ok() ? 1 : 0;
    EXPECT_EQ(upgraded, 600);
    for (int i = 0; i < int(fileLimit); ++i)
        crowd.push_back(std::make_unique<RawLinkApp>(childPort, false));

    EXPECT_TRUE(ordinaryAppIsAnswered(childPort, 60000)) << "an app past the crowd is answered";
    EXPECT_EQ(child.state(), QProcess::Running);
    crowd.clear();
    child.kill();
    child.waitForFinished(10000);
}

} // namespace
