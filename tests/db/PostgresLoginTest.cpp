/*
 * Checks how PostgresDriver logs in, against two kinds of server. Real PostgreSQL servers cover
 * the authentication methods, TLS and the default names, with psql as an independent witness of
 * what the server saw. Scripted peers cover what a real server would not do: malformed messages,
 * skipped signatures, silence, floods and huge counts. Most checks turn the result into one text
 * through outcome() and compare that, then look at connected() where the state of the socket
 * matters.
 */
#include "db/PostgresDriver.h"

#include "DBPeer.h"
#include "LoopbackPeer.h"
#include "support/Services.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>

using namespace mirelto;
using test::TrustCA;
using test::DBPeer;
using test::PostgresServer;

namespace {

DBConnection connectionTo(quint16 port, const QString& user, bool tls = false, const QString& host = QStringLiteral("127.0.0.1"))
{
    DBConnection c;
    c.host = host;
    c.port = port;
    c.user = user;
    // An empty user empties the database too, so a test can make the driver fill in both.
    c.database = user.isEmpty() ? QString() : QStringLiteral("postgres");
    c.tls = tls;
    return c;
}

QString outcome(const DBResult<DBDone>& r)
{
    // Success becomes a text in parentheses, so one comparison covers both success and the exact
    // error.
    return r.ok() ? QStringLiteral("(connected)") : r.error().message;
}

// The login of a driver over a stream the test opened, with a short limit.
QString loginWithin(PostgresDriver& driver, quint16 port, std::chrono::milliseconds limit)
{
    auto stream = std::make_unique<TCPStream>(QStringLiteral("127.0.0.1"), port, TCPStream::Options {},
                                              std::make_shared<DBCancel>());
    if (!stream->open(10).ok())
        return QStringLiteral("(not opened)");
    // The limit starts after the stream is open, so the time spent connecting does not count
    // against it. The driver takes over the stream.
    return outcome(driver.login(std::move(stream), TCPStream::Clock::now() + limit));
}

// The memory now resident, in KiB: a line such as "VmRSS: 5120 kB" gives 5120. It is 0 when the
// file or the line cannot be read.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// The parameter is the name of the authentication method the server is set up with.
class PostgresMethods : public ::testing::TestWithParam<const char*> { };

} // namespace

TEST_P(PostgresMethods, LogsInPlainAndOverTLSAndAWrongPasswordGetsTheServersText)
{
    const QString method = QString::fromLatin1(GetParam());
    test::TestCA ca;
    const auto cert = ca.loopback();
    PostgresServer pg({method, cert.cert, cert.key});
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    TrustCA trust(ca.caPath());
    // A server told to use md5 still runs SCRAM when the stored password is a SCRAM verifier, so
    // the stored form is checked first. Otherwise the md5 code might never run.
    if (method == QStringLiteral("md5")) {
        ASSERT_EQ(pg.psqlLocal(QStringLiteral("SELECT left(rolpassword, 3) FROM pg_authid WHERE rolname = 'mirelto'")).trimmed(),
                  "md5");
    }

    for (const bool tls : {false, true}) {
        PostgresDriver driver(connectionTo(pg.port(), pg.user(), tls), pg.password());
        ASSERT_EQ(outcome(driver.connect()), QStringLiteral("(connected)")) << "tls " << tls;
        // psql judges our backend: its name and whether it is encrypted.
        bool ok = false;
        // The application name picks out the driver's session, as psql reports a name of its own.
        // Just one row is expected, so the session of the plain round must be gone before the TLS
        // round looks.
        const QByteArray seen = pg.psqlLocal(
            QStringLiteral("SELECT a.application_name, a.usename, a.datname, s.ssl FROM pg_stat_activity a "
                           "JOIN pg_stat_ssl s USING (pid) WHERE a.application_name = 'MirelTo'"),
            &ok);
        ASSERT_TRUE(ok) << seen.constData();
        EXPECT_EQ(seen.trimmed(), QByteArray("MirelTo|mirelto|postgres|") + (tls ? "t" : "f")) << "tls " << tls;
        driver.close();
        // A second close must do no harm.
        driver.close();
        EXPECT_FALSE(driver.connected());
    }

    // With trust the server asks for no password, so a wrong one would still connect.
    if (method == QStringLiteral("trust"))
        return;
    PostgresDriver wrong(connectionTo(pg.port(), pg.user()), QStringLiteral("not the password"));
    const QString message = outcome(wrong.connect());
    EXPECT_TRUE(message.startsWith(QStringLiteral("FATAL: password authentication failed for user \"mirelto\"")))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" [28P01]"))) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachMethod, PostgresMethods, ::testing::Values("trust", "password", "md5", "scram-sha-256"),
                         [](const auto& info) {
                             // Test names may hold no hyphen, so "scram-sha-256" becomes
                             // "scramsha256".
                             return QString::fromLatin1(info.param).remove(QLatin1Char('-')).toStdString();
                         });

TEST(PostgresLogin, AnEmptyUserAndDatabaseMeanTheLoginName)
{
    PostgresServer pg;
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    const QString me = PostgresDriver::loginName();
    ASSERT_FALSE(me.isEmpty());
    bool ok = false;
    // The quotes keep the login name exact; unquoted, the server would fold it to lower case and
    // might refuse some characters.
    pg.psqlLocal(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'mine'").arg(me), &ok);
    ASSERT_TRUE(ok);
    pg.psqlLocal(QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%1\"").arg(me), &ok);
    ASSERT_TRUE(ok);

    PostgresDriver driver(connectionTo(pg.port(), QString()), QStringLiteral("mine"));
    ASSERT_EQ(outcome(driver.connect()), QStringLiteral("(connected)"));
    // The server is asked who it thinks is connected, which proves that both defaults were really
    // used.
    EXPECT_EQ(pg.psqlLocal(QStringLiteral("SELECT usename || '/' || datname FROM pg_stat_activity "
                                          "WHERE application_name = 'MirelTo'")).trimmed(),
              (me + QLatin1Char('/') + me).toUtf8());
}

TEST(PostgresLogin, TLSRefusedOrUntrustedSaysThatTLSFailed)
{
    const QString prefix = QStringLiteral("TLS failed. The server may not support SSL: ");
    // This server is given no certificate, so it turns down the request for TLS and the driver
    // must not carry on in plain text.
    PostgresServer plain;
    ASSERT_TRUE(plain.start()) << plain.error().toStdString();
    PostgresDriver refused(connectionTo(plain.port(), plain.user(), true), plain.password());
    EXPECT_EQ(outcome(refused.connect()), prefix + QStringLiteral("Protocol not supported"));

    test::TestCA ca;
    // The certificate comes from the test's own authority but names another host. With the issuer
    // accepted, the host name is the one thing left to fail.
    const auto elsewhere = ca.issue(QStringLiteral("elsewhere"), {"DNS:db.elsewhere.test"});
    PostgresServer pg({QStringLiteral("scram-sha-256"), elsewhere.cert, elsewhere.key});
    ASSERT_TRUE(pg.start()) << pg.error().toStdString();
    TrustCA trust(ca.caPath());
    PostgresDriver wrongHost(connectionTo(pg.port(), pg.user(), true, QStringLiteral("localhost")), pg.password());
    EXPECT_EQ(outcome(wrongHost.connect()), prefix + QStringLiteral("TLS: hostname mismatch"));
}

TEST(PostgresLogin, ScriptedServersOddLoginsEndWithTheirTexts)
{
    const QString mismatch = QStringLiteral("The server signature did not match");
    const QString unexpected = QStringLiteral("Unexpected SCRAM message from the server");
    const QString broken = QStringLiteral("Broken message from the server");
    // The first word of a scenario picks what the peer plays and the rest are its arguments.
    struct Case {
        QStringList scenario;
        QString expected;
    };
    // A message is a type byte, a length that counts itself, and a body. Here 52 is "R", 8 the
    // length and 7 the method asked for.
    const QString r7 = QStringLiteral("520000000800000007");
    // A length of 3 is broken because the length field alone takes 4, and ffffffff is negative.
    // "HTTP/" reads as type H with the length 0x5454502f, over a gigabyte. An "R" of length 4 has
    // no body, so its method reads as 0, which means the login is accepted. The last two announce
    // more than they send before closing, so they end as a closed connection and not as a broken
    // message.
    const Case cases[] = {
        {{"pg-sasl", "SCRAM-SHA-256-PLUS", "ok"}, QStringLiteral("Unsupported auth: SCRAM-SHA-256-PLUS")},
        {{"pg-sasl", "SCRAM-SHA-256-PLUS,SCRAM-SHA-256", "ok"}, QStringLiteral("(connected)")},
        {{"pg-sasl", "SCRAM-SHA-256", "nonce"}, unexpected},
        {{"pg-sasl", "SCRAM-SHA-256", "iter", "0"}, unexpected},
        {{"pg-sasl", "SCRAM-SHA-256", "iter", "12a"}, unexpected},
        {{"pg-sasl", "SCRAM-SHA-256", "iter", "+4096"}, QStringLiteral("(connected)")},
        {{"pg-sasl", "SCRAM-SHA-256", "final-e"}, mismatch},
        {{"pg-sasl", "SCRAM-SHA-256", "bad-signature"}, mismatch},
        {{"pg-sasl", "SCRAM-SHA-256", "ok-without-final"}, mismatch},
        {{"pg-sasl", "SCRAM-SHA-256", "ready-without-final"}, mismatch},
        {{"pg-md5-short-salt", "pencil"}, QStringLiteral("(connected)")},
        {{"pg-raw", r7}, QStringLiteral("Unsupported auth method 7")},
        {{"pg-raw", "520000000b0000000b723d78"}, QStringLiteral("SCRAM")},
        {{"pg-raw", "520000000800000000" "5200000003"}, broken},
        {{"pg-raw", "52ffffffff"}, broken},
        {{"pg-raw", "5200000004" "5a0000000549"}, QStringLiteral("(connected)")},
        {{"pg-raw", "527fffffff"}, broken},
        {{"pg-raw", QByteArray("HTTP/1.1 400 Bad Request\r\n").toHex()}, broken},
        {{"pg-raw", "52000000640000", "close"}, QStringLiteral("The server closed the connection")},
        {{"pg-raw", "4e00000010" "53455252" "4f520000" "00", "close"}, QStringLiteral("The server closed the connection")},
    };
    for (const Case& c : cases) {
        DBPeer peer(c.scenario.first(), c.scenario.mid(1));
        ASSERT_TRUE(peer.started()) << peer.error().toStdString();
        PostgresDriver driver(connectionTo(peer.port(), QStringLiteral("u")), QStringLiteral("pencil"));
        const QString got = outcome(driver.connect());
        EXPECT_EQ(got, c.expected) << c.scenario.join(u' ').toStdString();
        if (c.expected == broken) {
            EXPECT_FALSE(driver.connected()) << "a broken stream is closed at once";
        }
        // Only the accepted "+4096" case gets here. The peer checks the proof, which shows that
        // the driver salted with the count the peer meant.
        if (c.scenario.contains(QStringLiteral("iter")) && got == c.expected && c.expected.startsWith(u'(')) {
            EXPECT_EQ(peer.waitForLine(QStringLiteral("PROOF")), QStringLiteral("PROOF ok"));
        }
    }
}

TEST(PostgresLogin, SilentFloodingAndHugeAnnouncingServersEndWithinTheLimit)
{
    // The whole connect is limited: a server that accepts and never speaks.
    test::LoopbackPeer silent([](int, const auto& stopping) { test::LoopbackPeer::idle(stopping); });
    // No limit is passed here, so this case lasts as long as the driver's own limit for a connect.
    PostgresDriver quiet(connectionTo(silent.port(), QStringLiteral("u")), QString());
    EXPECT_EQ(outcome(quiet.connect()), QStringLiteral("Connection timed out"));
    EXPECT_FALSE(quiet.connected());

    const long before = residentKiB();
    // Endless unknown messages, and a body of 512 MiB announced and never sent.
    DBPeer flood(QStringLiteral("pg-raw"), {QString(), QStringLiteral("flood-unknown")});
    // 0x20000003 less the 4 bytes of the length leaves one byte short of 512 MiB. The driver takes
    // this as a valid length and waits for the body, hence a timeout and not a broken message.
    DBPeer huge(QStringLiteral("pg-raw"), {QStringLiteral("4e20000003")});
    ASSERT_TRUE(flood.started() && huge.started());
    for (const DBPeer* peer : {&flood, &huge}) {
        PostgresDriver driver(connectionTo(peer->port(), QStringLiteral("u")), QString());
        EXPECT_EQ(loginWithin(driver, peer->port(), std::chrono::milliseconds(1500)), QStringLiteral("Connection timed out"));
        EXPECT_FALSE(driver.connected());
    }
    // Both sides are in KiB, so the bound is 64 MiB, far below the body that was announced.
    EXPECT_LT(residentKiB() - before, 64 * 1024) << "memory stayed bounded";
}

TEST(PostgresLogin, ACancelEndsAHugeSaltingCountAndCloseSaysGoodbye)
{
    // Two billion rounds would keep the driver busy far longer than the test waits, so only a stop
    // during the salting can end it soon.
    DBPeer peer(QStringLiteral("pg-sasl"), {QStringLiteral("SCRAM-SHA-256"), QStringLiteral("iter"), QStringLiteral("2000000000")});
    ASSERT_TRUE(peer.started());
    PostgresDriver driver(connectionTo(peer.port(), QStringLiteral("u")), QStringLiteral("pencil"));
    // cancel() runs on a second thread while connect() blocks this one, so the driver must allow
    // that. The delay gives the login time to reach the salting.
    std::thread canceller([&driver] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        driver.cancel();
    });
    EXPECT_EQ(outcome(driver.connect()), QStringLiteral("Connection cancelled"));
    // The thread uses the driver by reference and must end before the driver does.
    canceller.join();

    DBPeer trust(QStringLiteral("pg-trust"));
    PostgresDriver polite(connectionTo(trust.port(), QStringLiteral("alice")), QString());
    ASSERT_EQ(outcome(polite.connect()), QStringLiteral("(connected)"));
    // The peer lists the parameters by name, not in the order they were sent.
    EXPECT_EQ(trust.waitForLine(QStringLiteral("STARTUP")),
              QStringLiteral("STARTUP application_name=MirelTo client_encoding=UTF8 database=postgres user=alice"));
    polite.close();
    EXPECT_EQ(trust.waitForLine(QStringLiteral("GOT")), QStringLiteral("GOT X")) << "Terminate before the socket closes";
    // A query after close must come back as an error rather than touch the closed socket.
    EXPECT_EQ(polite.execute(QStringLiteral("SELECT 1")).error().message, QStringLiteral("Not connected"));
}
