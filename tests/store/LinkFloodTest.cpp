// Apps that send faster than the store takes messages in: what the link has
// read but the store not yet taken stays within its byte budget, every
// message still arrives in order, and a flooding app does not hold back
// another app's messages.

#include "link/DebugServer.h"
#include "store/AppStore.h"
#include "support/RawLinkApp.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

using namespace mirelto;

namespace {

using test::RawLinkApp;

std::vector<int> journalled(const AppStore& store, const QUuid& device)
{
    std::vector<int> out;
    for (const JournalEntry& e : store.journal()) {
        if (e.device == device && e.message().value(u"t").toString() == u"log")
            out.push_back(e.message().value(u"msg").toString().toInt());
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

bool disconnected(const AppStore& store, const QUuid& device)
{
    for (const Device& d : store.devices()) {
        if (d.id == device)
            return !d.connected;
    }
    return false;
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
    std::atomic<bool> quietSpoke{false};
    std::thread flooder([&] {
        RawLinkApp app(store.port());
        if (!app.ok() || !app.hello("Flood")) {
            failed = true;
            return;
        }
        std::string blob;
        for (int i = 0; i < floodCount; ++i)
            blob += RawLinkApp::frame(R"({"t":"log","msg":")" + std::to_string(i) + R"(","level":"info"})");
        stage = 1;
        while (stage < 2)
            std::this_thread::yield();
        if (!app.sendAll(blob))
            failed = true;
        // The store answers this patch only once it has taken everything before it.
        if (!app.sendAll(RawLinkApp::frame(R"({"t":"state.patch","name":"end","ops":[]})"))
            || !app.readUntil("state.refresh", 240000))
            failed = true;
        stage = 4;
    });
    std::thread quiet([&] {
        RawLinkApp app(store.port());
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
        if (!app.sendAll(RawLinkApp::frame(R"({"t":"log","msg":"-1","level":"info"})")))
            failed = true;
        quietSpoke = true;
        while (stage < 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });

    // A window busy drawing: the store takes nothing until the link has
    // stopped reading at the budget and the quiet app has spoken, however
    // long the machine takes to get there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.load() >= 2 || failed.load(); }, 20000));
    for (int i = 0; i < 24000 && !failed.load() && !(quietSpoke.load() && store.server()->readStalls() > 0); ++i)
        QThread::msleep(10);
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
        if (e.device == calm && e.message().value(u"t").toString() == u"log")
            seen = true;
        else if (seen && e.device == flood)
            ++after;
    }
    EXPECT_GT(after, floodCount / 4);
}

// An app that floods and leaves at once: what it sent waits in the socket
// while the budget holds reading back, and is still taken in, in order,
// before the app counts as gone.
TEST(LinkFlood, AnAppThatLeavesRightAfterItsFloodHasEveryMessageTakenIn)
{
    constexpr qint64 budget = 64 * 1024;
    constexpr int floodCount = 20000;
    AppStore store(test::freePort());
    store.server()->setInFlightBudget(budget);
    store.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();

    std::atomic<int> stage{0};
    std::thread leaving([&] {
        RawLinkApp app(store.port());
        if (!app.ok() || !app.hello("Leaving")) {
            stage = -1;
            return;
        }
        std::string blob;
        for (int i = 0; i < floodCount; ++i)
            blob += RawLinkApp::frame(R"({"t":"log","msg":")" + std::to_string(i) + R"(","level":"info"})");
        stage = 1;
        if (!app.sendAll(blob))
            stage = -1;
        else
            stage = 2;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.load() != 0; }, 20000));
    // A window busy drawing: the store takes nothing while the app sends and leaves.
    QThread::msleep(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.load() != 1; }, 60000));
    leaving.join();
    ASSERT_EQ(stage.load(), 2);

    const QUuid device = deviceOf(store, QStringLiteral("Leaving"));
    ASSERT_FALSE(device.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected(store, device); }, 60000)) << "the app was not seen to leave";
    const std::vector<int> taken = journalled(store, device);
    ASSERT_EQ(taken.size(), size_t(floodCount));
    for (int i = 0; i < floodCount; ++i)
        ASSERT_EQ(taken[size_t(i)], i);
    EXPECT_GT(store.server()->readStalls(), 0);
}

// Two ways bytes stay in flight without forming a message the store takes:
// one message far larger than the whole budget, which only more reading can
// complete, and a message cut off by its app leaving. Neither may stall the
// link or keep its bytes counted.
TEST(LinkFlood, MessagesLargerThanTheBudgetArriveAndCutOffOnesGiveTheirBytesBack)
{
    constexpr qint64 budget = 64 * 1024;
    AppStore store(test::freePort());
    store.server()->setInFlightBudget(budget);
    store.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.serverOK(); }, 10000)) << store.serverError().toStdString();

    const std::string big(1 << 20, 'x');
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::thread large([&] {
        RawLinkApp app(store.port());
        if (!app.ok() || !app.hello("Large")
            || !app.sendAll(RawLinkApp::frame(R"({"t":"log","msg":")" + big + R"("})")
                            + RawLinkApp::frame(R"({"t":"log","msg":"after"})")
                            + RawLinkApp::frame(R"({"t":"state.patch","name":"end","ops":[]})"))
            || !app.readUntil("state.refresh", 120000))
            failed = true;
        ++done;
    });
    std::thread cut([&] {
        RawLinkApp app(store.port());
        const std::string frame = RawLinkApp::frame(R"({"t":"log","msg":")" + std::string(300000, 'y') + R"("})");
        if (!app.ok() || !app.hello("Cut") || !app.sendAll(frame.substr(0, frame.size() / 2)))
            failed = true;
        ++done;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load() == 2; }, 180000)) << "the apps did not finish";
    large.join();
    cut.join();
    ASSERT_FALSE(failed.load());

    const QUuid cutDevice = deviceOf(store, QStringLiteral("Cut"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected(store, cutDevice); }, 20000))
        << "the app that left was not seen to leave";
    std::vector<QString> lines;
    for (const LogEntry& e : store.logs()) {
        if (e.device == deviceOf(store, QStringLiteral("Large")) && !e.message.startsWith(u"\u25B8"))
            lines.push_back(e.message);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], QString::fromStdString(big));
    EXPECT_EQ(lines[1], QStringLiteral("after"));
    EXPECT_FALSE(std::any_of(store.logs().begin(), store.logs().end(),
                             [&](const LogEntry& e) { return e.device == cutDevice && e.message.startsWith(u'y'); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.server()->inFlightBytes() == 0; }, 10000))
        << store.server()->inFlightBytes() << " bytes still counted in flight";
}

} // namespace
