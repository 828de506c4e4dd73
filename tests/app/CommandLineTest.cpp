/*
 * Checks how command-line arguments are read and what the built program does with them. Argument
 * parsing is called directly in this process, while the bridge mode and the hand-over of a link
 * are tried by starting the real binary, which therefore has to be built first. In the hand-over
 * test this process is the instance already running, so the started one must find it, pass its
 * link over and exit with code 0.
 */
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace mirelto;

namespace {

const QString binary = QStringLiteral(MIRELTO_BINARY_DIR "/src/mirelto");

bool bridge(std::initializer_list<const char*> args)
{
    // argv[0] is the program name, as in main(), so the given arguments start at index 1.
    std::vector<const char*> argv{"mirelto"};
    argv.insert(argv.end(), args.begin(), args.end());
    return CommandLine::wantsBridge(int(argv.size()), argv.data());
}

} // namespace

TEST(CommandLine, OnlyTheExactBridgeArgumentSelectsTheBridge)
{
    EXPECT_TRUE(bridge({"--mcp"}));
    EXPECT_TRUE(bridge({"-platform", "offscreen", "--mcp"}));
    EXPECT_FALSE(bridge({}));
    EXPECT_FALSE(bridge({"--mcpx"}));
    EXPECT_FALSE(bridge({"--mcp=1"}));
    EXPECT_FALSE(bridge({"-mcp"}));
    EXPECT_FALSE(bridge({"--MCP"}));

    EXPECT_EQ(CommandLine::link({"mirelto", "--verbose", "mirelto://share/a#b", "x"}),
              QStringLiteral("mirelto://share/a#b"));
    EXPECT_EQ(CommandLine::link({"mirelto"}), QString());
}

TEST(CommandLine, BridgeModeNeedsNoDisplayAndStartsNothing)
{
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << "build the mirelto target first: " << binary.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these a GUI start has no display to connect to, so a normal exit shows that the
    // bridge got by without one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary, {QStringLiteral("--mcp")});
    // No input at all: the bridge ends at once, quietly and successfully.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
}

TEST(CommandLine, ASecondStartHandsItsLinkToTheRunningInstanceAndEnds)
{
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << "build the mirelto target first: " << binary.toStdString();
    // This process plays the running instance, on the name the binary uses
    // for this user (the environment's runtime folder is the test's own).
    SingleInstance running;
    ASSERT_TRUE(running.listen()) << running.error().toStdString();
    QSignalSpy received(&running, &SingleInstance::received);

    QProcess second;
    second.start(binary, {QStringLiteral("mirelto://share/abc#key")});
    // Polls with the event loop running, because the listener lives in this thread; the blocking
    // waitForFinished() would keep it from answering the second process.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("mirelto://share/abc#key"));
}
