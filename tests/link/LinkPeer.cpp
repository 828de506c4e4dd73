/*
 * Runs the Python peer as a child process against a link server in the test process and turns what
 * it prints into a PeerRun. runPeer waits through waitFor, so Qt events are still handled and a
 * server on the same thread can answer the peer. A global test environment sets the system bus
 * address before the first test runs.
 */
#include "LinkPeer.h"

#include "support/TestMain.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <cstdlib>

namespace mirelto::test {

namespace {

class LinkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QByteArray address = "unix:path=" + linkSystemBusPath().toUtf8();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.constData(), 1);
    }
};

// Registered during static initialisation, before the tests start. googletest owns the object and
// deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new LinkEnvironment);

} // namespace

QString linkSystemBusPath()
{
    return QString::fromUtf8(scratchHome()) + QStringLiteral("/system-bus");
}

QString peerScript()
{
    return QStringLiteral(MIRELTO_SOURCE_DIR "/tests/link/peers/link_peer.py");
}

QString python()
{
    // Debian's interpreter, which has the websockets and cryptography packages.
    return QStringLiteral("/usr/bin/python3");
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

JSONValue PeerRun::event(const QString& name) const
{
    for (const JSONValue& line : lines) {
        if (line.value(u"ev").toString() == name)
            return line;
    }
    return {};
}

PeerRun runPeer(quint16 port, const QStringList& args, int timeoutMs)
{
    PeerRun result;
    QProcess process;
    process.start(python(), QStringList{peerScript(), QString::number(port)} + args);
    if (!process.waitForStarted(10000)) {
        result.err = "cannot start " + python().toUtf8() + ": " + process.errorString().toUtf8();
        return result;
    }
    result.finished = waitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // What the peer printed before the kill is still read below, but finished stays false, so
    // callers check it before exitCode.
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.err = process.readAllStandardError();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Lines that do not parse as JSON are dropped and do not fail the run.
        if (auto parsed = JSONValue::parseUtf8(line); parsed.value)
            result.lines.push_back(*parsed.value);
    }
    return result;
}

} // namespace mirelto::test
