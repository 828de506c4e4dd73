#include "account/Account.h"
#include "app/LaunchSequence.h"
#include "app/SingleInstance.h"
#include "app/UrlHandler.h"
#include "guide/GuideCenter.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace mirelto;

TEST(Launch, StepsRunInOrderAndOnlyTheStoreStartsOnce)
{
    const quint16 port = test::freePort();
    AppStore store(port);
    Account account;
    GuideCenter guide;
    int activations = 0;
    LaunchSequence launch(store, AppearanceSettings::shared(), account, guide, [&] {
        if (++activations == 1) {
            EXPECT_FALSE(store.started()) << "the store starts after the window came forward";
        }
    });
    launch.run();
    EXPECT_EQ(launch.trace(), QStringList({"icon", "identity", "telemetry", "account", "guide", "activate", "store"}));
    EXPECT_TRUE(store.started());
    EXPECT_TRUE(guide.started());
    ASSERT_TRUE(test::waitForPort(port, 10000)) << "the debug link listens";

    // Shown again: every step runs again; those with a started mark do nothing.
    launch.run();
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(account.starts(), 2);
    EXPECT_TRUE(store.serverOK() || store.serverError().isEmpty());
    EXPECT_FALSE(LaunchSequence::applyIcon(QStringLiteral("no-such-icon")));
}

TEST(UrlHandler, OnlyTheMireltoSchemeAsWrittenBecomesAPendingShare)
{
    Account account;
    EXPECT_TRUE(UrlHandler::open(QStringLiteral("mirelto://share/ab12#k3y"), account));
    EXPECT_EQ(account.pendingLink(), QStringLiteral("mirelto://share/ab12#k3y"));
    EXPECT_TRUE(account.showShares());

    Account other;
    for (const char* url : {"MIRELTO://share/x#y", "https://share/x", "share/x", "", ":x", "mirelto"})
        EXPECT_FALSE(UrlHandler::open(QString::fromUtf8(url), other)) << url;
    EXPECT_FALSE(other.pendingLink());
    EXPECT_FALSE(other.showShares());
}

TEST(SingleInstance, ASecondProcessHandsItsUrlToTheFirst)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    SingleInstance first(name);
    ASSERT_TRUE(first.listen()) << first.error().toStdString();
    // Only the owner may reach the socket.
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);

    SingleInstance second(name);
    EXPECT_FALSE(second.listen());

    QSignalSpy received(&first, &SingleInstance::received);
    // The hand-over blocks, as it does in a process that has no event loop yet.
    std::atomic<int> handed{-1};
    std::thread client([&] { handed = SingleInstance::handOver(name, QStringLiteral("mirelto://share/1#k")); });
    const bool arrived = QTest::qWaitFor([&] { return received.count() == 1 && handed >= 0; }, 5000);
    client.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("mirelto://share/1#k"));
    EXPECT_EQ(handed, 1);

    // An oversized message without a line end is dropped, not buffered forever.
    std::atomic<bool> finished{false};
    std::thread big([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(2000)) {
            socket.write(QByteArray(SingleInstance::maxMessage * 2, 'a'));
            socket.waitForBytesWritten(2000);
            socket.waitForDisconnected(3000);
        }
        finished = true;
    });
    const bool closed = QTest::qWaitFor([&] { return finished.load(); }, 8000);
    big.join();
    EXPECT_TRUE(closed) << "the instance hangs up on an oversized message";
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, TakesOverASocketLeftBehindAndNothingRunningRefusesAHandOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    EXPECT_FALSE(SingleInstance::handOver(name, QStringLiteral("x"), 300));
    {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(name);
    EXPECT_TRUE(first.listen()) << first.error().toStdString();
}
