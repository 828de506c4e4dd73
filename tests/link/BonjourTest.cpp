/*
 * Checks how the link server and Bonjour advertise themselves, as seen by avahi-browse against a
 * real daemon in an AvahiSandbox. Each test starts the private bus first and the daemon then or
 * later, publishes a service, and waits until the expected name or port shows up. The sandbox is
 * declared first in each test, so servers and publishers are destroyed while its bus still runs.
 */
#include "AvahiSandbox.h"
#include "LinkPeer.h"

#include "link/Bonjour.h"
#include "link/DebugServer.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSysInfo>
#include <QWebSocket>

using namespace mirelto;
using namespace mirelto::test;

namespace {

const QString serviceType = QStringLiteral("_mirelto._tcp");

std::string describe(const std::vector<AvahiSandbox::Service>& services)
{
    std::string out;
    for (const auto& s : services)
        out += (s.name + " " + s.type + " " + s.address + ":" + QString::number(s.port) + "\n").toStdString();
    return out.empty() ? "(nothing)" : out;
}

// A DebugServer that has already reported its status once the constructor returns. The callbacks
// capture this, so the object has to stay where it was built.
struct Listening {
    DebugServer server;
    bool ok = false;
    bool reported = false;
    int opened = 0;

    explicit Listening(quint16 port)
    {
        // Set before start(), so that no status or connection can be missed.
        server.onStatus = [this](bool good, const QString&) {
            reported = true;
            ok = good;
        };
        server.onOpen = [this](const QUuid&) { ++opened; };
        server.start(port);
        // Returns after a timeout too; ok is then still false, which the tests assert on.
        waitFor([this] { return reported; });
    }
};

TEST(Bonjour, DebugServerIsSeenByAvahiBrowseInsideANamespace)
{
    AvahiSandbox sandbox;
    ASSERT_TRUE(sandbox.startBus()) << sandbox.error().toStdString();
    ASSERT_TRUE(sandbox.startDaemon()) << sandbox.error().toStdString();

    const quint16 port = freePort();
    Listening link(port);
    ASSERT_TRUE(link.ok);

    std::vector<AvahiSandbox::Service> seen;
    const QString host = QSysInfo::machineHostName();
    // The port ties the entry to this server, as the name is just the machine's host name. The
    // address is the loopback because the sandbox's daemon uses no other interface.
    const bool found = sandbox.waitForService(
        serviceType,
        [&](const AvahiSandbox::Service& s) {
            return s.port == port && s.type == serviceType && s.name == host && s.address == "127.0.0.1";
        },
        20000, &seen);
    EXPECT_TRUE(found) << "looking for " << host.toStdString() << " on " << port << ", saw:\n" << describe(seen);
}

TEST(Bonjour, NameCollisionTakesAnAlternativeName)
{
    AvahiSandbox sandbox;
    ASSERT_TRUE(sandbox.startBus()) << sandbox.error().toStdString();
    ASSERT_TRUE(sandbox.startDaemon()) << sandbox.error().toStdString();

    sandbox.startTool(QStringLiteral("avahi-publish"),
                      {QStringLiteral("--service"), QStringLiteral("Desk Top"), serviceType, QStringLiteral("4321")});
    std::vector<AvahiSandbox::Service> seen;
    // The other publisher must be visible before Bonjour starts; otherwise Bonjour could get "Desk
    // Top" and the other one would have to give way.
    ASSERT_TRUE(sandbox.waitForService(
        serviceType, [](const AvahiSandbox::Service& s) { return s.name == "Desk Top" && s.port == 4321; }, 20000,
        &seen))
        << describe(seen);

    Bonjour bonjour(serviceType);
    QString registered;
    bonjour.onRegistered = [&](const QString& name) { registered = name; };
    bonjour.publish(5678, QStringLiteral("Desk Top"));
    // registered stays empty until the callback delivers the final name.
    ASSERT_TRUE(waitFor([&] { return !registered.isEmpty(); }, 20000));
    // Avahi's rule for a taken name is to append " #2".
    EXPECT_EQ(registered, QStringLiteral("Desk Top #2"));
    EXPECT_EQ(bonjour.registeredName(), registered);
    EXPECT_TRUE(sandbox.waitForService(
        serviceType, [](const AvahiSandbox::Service& s) { return s.name == "Desk Top #2" && s.port == 5678; }, 20000,
        &seen))
        << describe(seen);

    // Withdrawn, it disappears; the other publisher's service stays.
    bonjour.withdraw();
    // Both halves count: requiring the other service keeps an empty result, such as that of a
    // failed browse, from passing as a withdrawal.
    EXPECT_TRUE(waitFor(
        [&] {
            seen = sandbox.browse(serviceType);
            bool mine = false, theirs = false;
            for (const auto& s : seen) {
                mine = mine || s.port == 5678;
                theirs = theirs || s.port == 4321;
            }
            return !mine && theirs;
        },
        20000))
        << describe(seen);
}

TEST(Bonjour, MissingOrRestartedDaemonNeverAffectsTheListener)
{
    AvahiSandbox sandbox;
    // The daemon is left out on purpose, so the server has to listen and accept a client with
    // nobody to advertise to.
    ASSERT_TRUE(sandbox.startBus()) << sandbox.error().toStdString();

    const quint16 port = freePort();
    Listening link(port);
    ASSERT_TRUE(link.ok);
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(waitFor([&] { return link.opened == 1; }));

    // The daemon appears after the server started: the advertisement follows.
    ASSERT_TRUE(sandbox.startDaemon()) << sandbox.error().toStdString();
    std::vector<AvahiSandbox::Service> seen;
    EXPECT_TRUE(sandbox.waitForService(
        serviceType, [&](const AvahiSandbox::Service& s) { return s.port == port; }, 20000, &seen))
        << describe(seen);

    // A daemon that goes away and comes back gets the service again, and the
    // open connection never notices.
    sandbox.stopDaemon();
    // Gives the server half a second in which the daemon is really gone.
    waitFor([] { return false; }, 500);
    ASSERT_TRUE(sandbox.startDaemon()) << sandbox.error().toStdString();
    // A restarted daemon knows nothing of earlier services, so finding the port again means that
    // it was published a second time.
    EXPECT_TRUE(sandbox.waitForService(
        serviceType, [&](const AvahiSandbox::Service& s) { return s.port == port; }, 20000, &seen))
        << describe(seen);
    QString echoed;
    // The echo uses the connection opened before the first daemon was there, which shows that it
    // lasted through both starts and the stop.
    link.server.onMessage = [&](const QUuid& id, JSONValue m, bool) { link.server.send(m, id); };
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& t) { echoed = t; });
    client.sendTextMessage(R"({"t":"still"})");
    EXPECT_TRUE(waitFor([&] { return echoed == R"({"t":"still"})"; }));
}

} // namespace
