// The network drivers as the app makes them, against servers that never let
// a login through: whatever ends the connect (its time limit, the server's
// refusal, the user giving up), its socket is closed at once, not when the
// session is closed later.

#include "backend/DBDriver.h"

#include "DBPeer.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace mirelto;

TEST(DBDriver, ALoginThatFailsOrTimesOutClosesItsSocketAtOnce)
{
    test::TestCA ca;
    const auto cert = ca.loopback();
    test::TrustCA trust(ca.caPath());
    const QString timedOut = QStringLiteral("Connection timed out");
    const QString cancelled = QStringLiteral("Connection cancelled");
    struct Case {
        DBKind kind;
        bool tls;
        const char* answer;
        QString expected;
        // Given up (as by Disconnect) once the server holds the connection.
        bool cancel = false;
    };
    const Case cases[] = {
        {DBKind::redis, false, "silent", timedOut},
        {DBKind::redis, true, "silent", timedOut},
        {DBKind::redis, false, "redis-error", QStringLiteral("WRONGPASS invalid username-password pair")},
        {DBKind::redis, true, "redis-error", QStringLiteral("WRONGPASS invalid username-password pair")},
        {DBKind::redis, false, "silent", cancelled, true},
        {DBKind::redis, true, "silent", cancelled, true},
        {DBKind::postgres, false, "silent", timedOut},
        {DBKind::postgres, true, "silent", timedOut},
        {DBKind::postgres, false, "pg-error", QStringLiteral("FATAL: password authentication failed [28P01]")},
        {DBKind::postgres, true, "pg-error", QStringLiteral("FATAL: password authentication failed [28P01]")},
        {DBKind::postgres, false, "silent", cancelled, true},
        {DBKind::postgres, true, "silent", cancelled, true},
    };
    std::vector<std::unique_ptr<test::DBPeer>> peers;
    std::vector<std::unique_ptr<DBDriver>> drivers;
    for (const Case& c : cases) {
        const QString security = !c.tls ? QStringLiteral("plain")
            : c.kind == DBKind::postgres ? QStringLiteral("pg-tls")
                                         : QStringLiteral("tls");
        peers.push_back(std::make_unique<test::DBPeer>(
            QStringLiteral("hold"), QStringList {security, QString::fromLatin1(c.answer), cert.cert, cert.key}));
        ASSERT_TRUE(peers.back()->started()) << peers.back()->error().toStdString();
        DBConnection connection;
        connection.kind = c.kind;
        connection.host = QStringLiteral("127.0.0.1");
        connection.port = peers.back()->port();
        connection.user = QStringLiteral("u");
        connection.tls = c.tls;
        drivers.push_back(DBDrivers::make(connection, QStringLiteral("pencil")));
    }
    // Side by side, so the silent servers' limits run out together.
    std::vector<QString> outcomes(std::size(cases));
    std::vector<std::thread> logins;
    for (size_t i = 0; i < std::size(cases); ++i) {
        logins.emplace_back([&, i] {
            const auto r = drivers[i]->connect();
            outcomes[i] = r.ok() ? QStringLiteral("(connected)") : r.error().message;
        });
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].cancel)
            continue;
        EXPECT_EQ(peers[i]->waitForLine(QStringLiteral("HELD"), 60000), QStringLiteral("HELD"))
            << "the server never took the login";
        drivers[i]->cancel();
    }
    for (std::thread& t : logins)
        t.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << (c.kind == DBKind::redis ? "Redis" : "PostgreSQL") << (c.tls ? " TLS " : " ")
                                        << c.answer << (c.cancel ? ", given up" : ""));
        EXPECT_EQ(outcomes[i], c.expected);
        // The driver is still there and nobody closed it.
        EXPECT_EQ(peers[i]->waitForLine(QStringLiteral("EOF")), QStringLiteral("EOF"))
            << "the server still holds an open connection";
    }
}
