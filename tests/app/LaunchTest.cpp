/*
 * Tests the start of the application from three sides: the launch steps and their order, the links
 * that open it, and the local socket through which a second process gives its link to the first.
 * The socket tests use real sockets, folders and processes in temporary directories. Where a
 * listener in the test thread has to answer a hand-over, which blocks its caller, the client side
 * runs in its own thread while the test keeps the event loop turning.
 */
#include "account/Account.h"
#include "app/LaunchSequence.h"
#include "app/SingleInstance.h"
#include "app/URLHandler.h"
#include "guide/GuideCenter.h"
#include "app/Composition.h"
#include "store/AppStore.h"
#include "support/TestSupport.h"
#include "ui/AppearanceSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirelto;

TEST(Launch, StepsRunInOrderAndOnlyTheStoreStartsOnce)
{
    const quint16 port = test::freePort();
    std::unique_ptr<AppStore> owned = composeStore(port);
    AppStore& store = *owned;
    Account account;
    GuideCenter guide;
    int activations = 0;
    LaunchSequence launch(store, AppearanceSettings::shared(), account, guide, [&] {
        // Only the first run can find the store stopped; by the second it is already running, so
        // the check applies to activation 1 alone.
        if (++activations == 1) {
            EXPECT_FALSE(store.started()) << "the store starts after the window came forward";
        }
    });
    launch.run();
    EXPECT_EQ(launch.trace(), QStringList({"icon", "updater", "identity", "telemetry", "account", "guide", "activate", "store"}));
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

TEST(URLHandler, OnlyTheMireltoSchemeAsWrittenBecomesAPendingShare)
{
    Account account;
    EXPECT_TRUE(URLHandler::open(QStringLiteral("mirelto://share/ab12#k3y"), account));
    EXPECT_EQ(account.pendingLink(), QStringLiteral("mirelto://share/ab12#k3y"));
    EXPECT_TRUE(account.showShares());

    Account other;
    // The first entry has the right scheme in the wrong case. QUrl lower-cases schemes, so a
    // comparison on a parsed URL would let it through.
    for (const char* url : {"MIRELTO://share/x#y", "https://share/x", "share/x", "", ":x", "mirelto"})
        EXPECT_FALSE(URLHandler::open(QString::fromUtf8(url), other)) << url;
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
    // The value -1 means no result yet, and handOver() turns it into 0 or 1. Waiting for both the
    // signal and the result keeps the loop serving the client until it is done.
    const bool arrived = QTest::qWaitFor([&] { return received.count() == 1 && handed >= 0; }, 5000);
    // Joined before the assertion, because ASSERT_TRUE returns on failure and destroying a thread
    // that is still joinable ends the whole program.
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
    // Gives a late signal time to arrive; the count must still be the 1 from the hand-over above.
    QTest::qWait(50);
    EXPECT_EQ(received.count(), 1);
}

TEST(SingleInstance, TakesOverASocketLeftBehindAndNothingRunningRefusesAHandOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    EXPECT_FALSE(SingleInstance::handOver(name, QStringLiteral("x"), 300));
    {
        // An ordinary file stands for the leftover: the name is taken but nobody answers on it.
        // The block closes it before listen() runs.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(name);
    EXPECT_TRUE(first.listen()) << first.error().toStdString();
}

TEST(SingleInstance, OnlyAFolderOfThisUserClosedToOthersHoldsTheSocket)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // mkdir() applies the umask to the mode, so chmod() sets the exact bits afterwards. Giving a
    // folder to user 65534 needs root.
    const auto folder = [&](const char* name, mode_t mode, uid_t owner) {
        const QString path = root + u'/' + QLatin1String(name);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        return path;
    };
    const QString own = folder("own", 0700, ::getuid());
    const QString open = folder("open", 0755, ::getuid());
    const QString foreign = folder("foreign", 0700, 65534);
    // The link points at the private folder, yet it is refused below: the entry itself is
    // examined, not its target.
    ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(root + "/link").constData()), 0);
    QFile file(root + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const struct {
        QString folder;
        bool isPrivate;
        const char* why;
    } cases[] = {
        {own, true, ""},
        {open, false, "is open to other users"},
        {foreign, false, "belongs to another user"},
        {root + "/link", false, "is not a folder"},
        {root + "/file", false, "is not a folder"},
        {root + "/missing", false, "does not exist"},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(SingleInstance::isPrivateFolder(c.folder, &why), c.isPrivate) << c.folder.toStdString();
        if (c.isPrivate)
            continue;
        EXPECT_TRUE(why.endsWith(QLatin1String(c.why))) << why.toStdString();
        // Neither listening nor handing over happens there.
        SingleInstance instance(c.folder + "/instance");
        EXPECT_FALSE(instance.listen()) << c.folder.toStdString();
        EXPECT_FALSE(SingleInstance::handOver(c.folder + "/instance", QStringLiteral("x"), 300));
    }

    // A runtime folder of someone else: the socket goes to a private folder
    // made under the cache folder instead of anywhere shared.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The variable names the foreign folder just while defaultName() reads it; the old value goes
    // back at once, before any check can end the test.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign));
    const QString name = SingleInstance::defaultName();
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.startsWith(foreign)) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/'))
        << name.toStdString();
    // A missing folder is refused by isPrivateFolder(), so this also shows that the folder exists
    // by the time defaultName() has returned.
    EXPECT_TRUE(SingleInstance::isPrivateFolder(QFileInfo(name).absolutePath()));
}

TEST(SingleInstance, ASocketAnsweredByAnotherUserGetsNothingAndIsTakenOver)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a listener as another user";
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    const QByteArray path = QFile::encodeName(name);
    // The child writes what it observes into this pipe and the test reads it: 'L' once it listens,
    // then the received bytes, then '|'.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // A process of user 65534 that created the socket first and reports
    // every byte it is sent, with '|' after each connection.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never goes back into the test framework: it leaves through _exit(), which skips
    // the exit handlers inherited from the parent, or is killed at the end.
    if (child == 0) {
        ::close(report[0]);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
        // The order matters. The socket is bound and given away while still root, the group is
        // dropped before the user because setgid() would fail afterwards, and listen() comes last
        // because Linux reports the peer behind a listening socket with the credentials held at
        // that call.
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
            || ::chown(path.constData(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0
            || ::listen(s, 4) != 0)
            ::_exit(1);
        (void)!::write(report[1], "L", 1);
        for (;;) {
            const int c = ::accept(s, nullptr, nullptr);
            if (c < 0)
                ::_exit(0);
            char buffer[256];
            ssize_t n;
            while ((n = ::read(c, buffer, sizeof(buffer))) > 0)
                (void)!::write(report[1], buffer, size_t(n));
            ::close(c);
            (void)!::write(report[1], "|", 1);
        }
    }
    ::close(report[1]);
    // Reads byte by byte so that nothing beyond the end mark is consumed. It also stops at end of
    // file, which can be seen here only because the parent closed its own write end above.
    const auto readUntil = [&](char end) {
        std::string seen;
        char c = 0;
        while (::read(report[0], &c, 1) == 1 && c != end)
            seen += c;
        return seen;
    };
    // Waits for the child to listen; a hand-over before that would find nobody and prove nothing.
    ASSERT_EQ(readUntil('L'), "");

    EXPECT_FALSE(SingleInstance::handOver(name, QStringLiteral("mirelto://share/1#secret"), 2000));
    // The child sends '|' after a connection closes, so an empty result up to that mark means it
    // was reached and not one byte was sent.
    EXPECT_EQ(readUntil('|'), "") << "the other user's process was handed nothing";

    // Taken over, it answers this user's hand-overs.
    SingleInstance first(name);
    ASSERT_TRUE(first.listen()) << first.error().toStdString();
    QSignalSpy received(&first, &SingleInstance::received);
    std::atomic<int> handed{-1};
    std::thread client([&] { handed = SingleInstance::handOver(name, QStringLiteral("mirelto://share/2#k")); });
    const bool arrived = QTest::qWaitFor([&] { return received.count() == 1 && handed >= 0; }, 5000);
    // The thread is joined and the child killed and reaped before the assertion, because an early
    // return would leave both behind.
    client.join();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(report[0]);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("mirelto://share/2#k"));
}
