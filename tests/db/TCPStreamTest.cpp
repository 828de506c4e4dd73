/*
 * Drives TCPStream against scripted peers on the loopback interface and checks the exact error
 * texts, byte counts and time limits it reports. A typical test starts a peer whose lambda plays
 * the server for a connection, opens a stream on the peer's port, then reads, writes or waits.
 * Plain sockets cover refusals, buffering, resets, deadlines and cancels; an openssl s_server
 * process and a scripted database peer cover TLS. The resolver set through setResolver is shared
 * by the streams of the process, so a test that scripts it puts the default back at its end.
 */
#include "db/TCPStream.h"

#include "DBPeer.h"
#include "LoopbackPeer.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <openssl/x509_vfy.h>

#include <netdb.h>
#include <signal.h>

#include <thread>

using namespace mirelto;
using test::TrustCA;
using test::LoopbackPeer;

namespace {

using Options = TCPStream::Options;
// The first flag turns TLS on. The second makes the stream ask the server for TLS in plain text
// and start the handshake only once the server agrees.
constexpr Options plain {};
constexpr Options tls {true, false};
constexpr Options sslRequest {true, true};

// The default cancel is built anew at each call, so streams made without one never share a cancel
// and firing one cannot end another.
std::unique_ptr<TCPStream> stream(quint16 port, Options options = plain, const QString& host = QStringLiteral("127.0.0.1"),
                                  std::shared_ptr<DBCancel> cancel = std::make_shared<DBCancel>())
{
    return std::make_unique<TCPStream>(host, port, options, std::move(cancel));
}

QString failure(const DBResult<DBDone>& r)
{
    // Success becomes a text too, so a table of cases can hold one expected string for both
    // outcomes, and a mismatch prints the real reason.
    return r.ok() ? QStringLiteral("(opened)") : r.error().message;
}

// openssl s_server with one certificate.
class TLSServer {
public:
    TLSServer(const QString& cert, const QString& key)
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the chosen
        // port has to be read from the program's output.
        process.start(test::findProgram(QStringLiteral("openssl")),
                      {"s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key});
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        // The wait ends at the ACCEPT line, when the program exits, or after 20 seconds. Output is
        // gathered across rounds because the line may arrive in pieces.
        while (timer.elapsed() < 20000 && process.state() != QProcess::NotRunning && !out.contains("ACCEPT")) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        const qsizetype at = out.indexOf("ACCEPT 127.0.0.1:");
        if (at >= 0)
            port = quint16(out.mid(at + 17).split('\n').first().trimmed().toUInt());
    }
    ~TLSServer()
    {
        // The state is checked first because processId() is 0 for a process that is not running,
        // and kill with pid 0 signals the caller's whole process group. Waiting afterwards reaps
        // the child before the QProcess member is destroyed.
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(5000);
        }
    }
    QProcess process;
    // Stays 0 when the server did not come up; tests must check it before connecting.
    quint16 port = 0;
};

QString verifyText(long code)
{
    // The wording is taken from the linked OpenSSL, so the expectation follows that library's text
    // instead of a copy of it.
    return QStringLiteral("TLS: ") + QString::fromUtf8(X509_verify_cert_error_string(code));
}

} // namespace

TEST(TCPStream, ARefusedPortFailsWithTheRefusalAloneAndPortsAreClamped)
{
    EXPECT_EQ(stream(0)->port(), 0);
    // The port is taken as a wider signed number and clamped, not wrapped: -1 becomes 0 and 70000
    // becomes 65535, where a cast to 16 bits would give 65535 and 4464. These streams are never
    // opened, so they need no cancel.
    EXPECT_EQ(TCPStream(QStringLiteral("h"), -1, plain, {}).port(), 0);
    EXPECT_EQ(TCPStream(QStringLiteral("h"), 70000, plain, {}).port(), 65535);
    EXPECT_EQ(TCPStream(QStringLiteral("h"), 5432, plain, {}).port(), 5432);

    const QString refused = QStringLiteral("Connection refused. Is the server running?");
    // The refusal comes from the connect itself, before any SSL request or handshake, so the three
    // modes must give the same text with no TLS prefix.
    for (const Options options : {plain, tls, sslRequest}) {
        auto s = stream(test::closedPort(), options);
        EXPECT_EQ(failure(s->open(10)), refused);
        // The failed stream holds no socket; it is never cancelled later.
        EXPECT_EQ(s->fill().error().message, TCPStream::closedText());
    }
    EXPECT_EQ(failure(stream(0)->open(10)), refused) << "-1 connects to port 0";
}

TEST(TCPStream, NamesAreLookedUpAndALookupFailureGivesTheResolversText)
{
    // The peer sends just the two bytes that are read below, so an empty buffer afterwards shows
    // that the read consumed what it returned.
    LoopbackPeer peer([](int fd, const auto&) { LoopbackPeer::sendAll(fd, "hi"); });
    // The system's lookup of a local name: /etc/hosts answers it.
    auto local = stream(peer.port(), plain, QStringLiteral("localhost"));
    ASSERT_TRUE(local->open(10).ok());
    ASSERT_TRUE(local->read(2).ok());
    EXPECT_EQ(local->buffer().size(), 0);

    // No test asks the network's name server; the lookup is scripted.
    TCPStream::setResolver([](const QByteArray& host, quint16) -> std::variant<std::vector<TCPStream::Address>, QString> {
        // A resolver returns either addresses or an error text; the text returned here must come
        // out of open() unchanged.
        EXPECT_EQ(host, "db.invalid");
        return QString::fromLocal8Bit(gai_strerror(EAI_NONAME));
    });
    EXPECT_EQ(failure(stream(5432, plain, QStringLiteral("db.invalid"))->open(10)), QStringLiteral("Name or service not known"));
    // An empty function brings the system's lookup back. The TLS test below connects to
    // "localhost" and depends on that.
    TCPStream::setResolver({});
}

TEST(TCPStream, ReadsReturnExactlyWhatWasAskedAndKeepWhatArrivedAtTheEnd)
{
    {
        // 3 bytes, then the end, while 5 are wanted.
        LoopbackPeer peer([](int fd, const auto&) { LoopbackPeer::sendAll(fd, "abc"); });
        auto s = stream(peer.port());
        ASSERT_TRUE(s->open(10).ok());
        // A short read fails without consuming anything: the 3 bytes stay in the buffer, and the
        // next read of 3 is served from there although the connection has ended. Only a fill,
        // which needs the socket, still fails.
        EXPECT_EQ(s->read(5).error().message, QStringLiteral("The server closed the connection"));
        EXPECT_EQ(s->buffer(), "abc");
        EXPECT_EQ(s->read(3).value(), "abc");
        EXPECT_EQ(s->fill().error().message, TCPStream::closedText());
    }
    {
        // Chunks as receives deliver them: an empty receive adds nothing and
        // the read simply receives again; an ended stream still reads 0.
        auto s = TCPStream::fromMemory({"ab", "", "cdef", "g"});
        // The first read needs three receives, "ab", "" and "cdef", and leaves "def". The next
        // read of 4 takes that and receives only "g".
        EXPECT_EQ(s->read(3).value(), "abc");
        EXPECT_EQ(s->buffer(), "def") << "what one receive brought beyond the read stays";
        EXPECT_EQ(s->read(4).value(), "defg") << "a read begins at the consumed offset";
        EXPECT_TRUE(s->read(0).ok()) << "reading 0 bytes makes no receive";
        EXPECT_TRUE(s->read(0).value().isEmpty());
        EXPECT_FALSE(s->fill().ok());
        EXPECT_TRUE(s->buffer().isEmpty());
    }
}

TEST(TCPStream, ManySmallReadsAndFloodsStayExactAndBounded)
{
    // 3 MiB of numbered bytes in uneven sends, read back in uneven sizes
    // across many compactions of the buffer.
    QByteArray data(3 << 20, Qt::Uninitialized);
    // The generators have fixed seeds, so a failure repeats with the same data and the same sizes.
    QRandomGenerator random(58);
    for (char& c : data)
        c = char(random.bounded(256));
    LoopbackPeer peer([&data](int fd, const auto&) {
        QRandomGenerator sizes(7);
        for (qsizetype at = 0; at < data.size();) {
            // Sends are 1 to 100000 bytes long, the last one cut to what is left.
            const qsizetype n = std::min<qsizetype>(1 + sizes.bounded(100000), data.size() - at);
            LoopbackPeer::sendAll(fd, QByteArrayView(data).sliced(at, n));
            at += n;
        }
    });
    auto s = stream(peer.port());
    ASSERT_TRUE(s->open(10).ok());
    QRandomGenerator reads(9);
    qsizetype at = 0;
    while (at < data.size()) {
        // About half of the reads ask for 1 to 30 bytes and the rest for up to 70000, so some are
        // served from the buffer alone and others span several receives. The cut at the end
        // matters: asking for more than the peer sends would fail with a closed connection.
        const qsizetype n = std::min<qsizetype>(1 + reads.bounded(reads.bounded(2) ? 30 : 70000), data.size() - at);
        auto got = s->read(n);
        ASSERT_TRUE(got.ok()) << got.error().message.toStdString() << " at " << at;
        ASSERT_EQ(got.value(), QByteArrayView(data).sliced(at, n)) << "at " << at;
        at += n;
    }

    // A peer that floods: each receive adds at most 256 KiB, and nothing is
    // received unless the owner asks.
    LoopbackPeer flood([](int fd, const auto& stopping) {
        const QByteArray chunk(1 << 20, 'x');
        while (!stopping())
            LoopbackPeer::sendAll(fd, chunk);
    });
    auto f = stream(flood.port());
    ASSERT_TRUE(f->open(10).ok());
    // Nothing is consumed in this loop, so the buffer only grows. Each fill must bring at least
    // one byte and at most receiveSize.
    for (int i = 1; i <= 20; ++i) {
        const qsizetype before = f->buffer().size();
        ASSERT_TRUE(f->fill().ok());
        EXPECT_LE(f->buffer().size() - before, TCPStream::receiveSize);
        EXPECT_GT(f->buffer().size(), before);
    }
    // The peer goes on sending during the pause. A stream that received on its own would grow past
    // the 20 fills allowed below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(f->buffer().size(), 20 * TCPStream::receiveSize);
}

TEST(TCPStream, AResetPeerFailsReadsAndWritesWithoutSignals)
{
    // SIGPIPE gets its default action here: a send without MSG_NOSIGNAL
    // would end the test process.
    const auto before = ::signal(SIGPIPE, SIG_DFL);
    // The peer takes the 5 bytes of "hello" first, so that the client's write succeeds. Lingering
    // with a zero timeout then turns the close into a reset instead of an orderly end.
    LoopbackPeer peer([](int fd, const auto& stopping) {
        LoopbackPeer::readSome(fd, 5, stopping);
        const linger reset {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    });
    auto s = stream(peer.port());
    ASSERT_TRUE(s->open(10).ok());
    ASSERT_TRUE(s->write("hello").ok());
    EXPECT_EQ(s->read(1).error().message, QStringLiteral("Connection reset by peer"));
    const QByteArray big(1 << 20, 'z');
    // Starts as a success so that the loop runs at least once; it stops at the first failed write
    // or after 8 MiB.
    DBResult<DBDone> written = DBDone {};
    for (int i = 0; i < 8 && written.ok(); ++i)
        written = s->write(big);
    ASSERT_FALSE(written.ok());
    // Which text appears depends on whether the kernel reports the broken pipe or the reset to the
    // sender.
    EXPECT_TRUE(written.error().message == "Broken pipe" || written.error().message == "Connection reset by peer")
        << written.error().message.toStdString();
    ::signal(SIGPIPE, before);
}

TEST(TCPStream, DeadlinesEndSilentPeersStalledHandshakesAndHangingConnects)
{
    // Accepts and never speaks.
    LoopbackPeer silent([](int, const auto& stopping) { LoopbackPeer::idle(stopping); });
    auto s = stream(silent.port());
    ASSERT_TRUE(s->open(10).ok());
    // The deadline set here replaces the 10 seconds given to open, so the read ends after about
    // 200 ms.
    s->setDeadline(TCPStream::Clock::now() + std::chrono::milliseconds(200));
    EXPECT_EQ(s->read(1).error().message, QStringLiteral("Connection timed out"));

    // Bytes there to read do not hold the limit off: a server that never
    // stops sending still meets it.
    LoopbackPeer flood([](int fd, const auto& stopping) {
        // The peer sends 2 MiB and only the first is read below, which leaves bytes waiting when
        // the limit passes.
        LoopbackPeer::sendAll(fd, QByteArray(2 << 20, 'x'));
        LoopbackPeer::idle(stopping);
    });
    auto flooded = stream(flood.port());
    ASSERT_TRUE(flooded->open(10).ok());
    ASSERT_TRUE(flooded->read(1 << 20).ok());
    flooded->setDeadline(TCPStream::Clock::now());
    // One byte more than the buffer holds forces a receive; a smaller read could be served from
    // the buffer without meeting the limit.
    const auto late = flooded->read(flooded->buffer().size() + 1);
    ASSERT_FALSE(late.ok()) << "read on past the limit";
    EXPECT_EQ(late.error().message, TCPStream::timedOutText());
    flooded.reset();

    LoopbackPeer silentToo([](int, const auto& stopping) { LoopbackPeer::idle(stopping); });
    // The connect succeeds here, so this limit has to cover the wait for the server's answer to
    // the SSL request as well.
    EXPECT_EQ(failure(stream(silentToo.port(), sslRequest)->open(0.2)), TCPStream::timedOutText()) << "no SSL answer";

    // Half a record in answer to the ClientHello, then nothing.
    LoopbackPeer stall([](int fd, const auto& stopping) {
        LoopbackPeer::readSome(fd, 5, stopping);
        LoopbackPeer::sendAll(fd, QByteArray::fromHex("160303005002000046"));
        LoopbackPeer::idle(stopping);
    });
    EXPECT_EQ(failure(stream(stall.port(), tls)->open(0.3)), TCPStream::timedOutText());

    // A full accept queue leaves further connects waiting for an answer.
    LoopbackPeer full(nullptr, 0);
    // The fillers stay alive in the vector to keep their places in the queue. Their own results do
    // not matter: some may connect and others time out.
    std::vector<std::unique_ptr<TCPStream>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(stream(full.port()));
        (void)fillers.back()->open(0.05);
    }
    EXPECT_EQ(failure(stream(full.port())->open(0.3)), TCPStream::timedOutText());
}

TEST(TCPStream, ACancelEndsEveryWaitAtOnce)
{
    // With no limit at all, each of these waits would hang the test.
    // The abandoned lookup thread outlives this test function.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // This resolver blocks until the test's end, yet the read case below must still open, so a
    // numeric address has to be connected to without calling it. The flag is held by shared_ptr
    // because the lookup thread may still poll it after the test returns.
    TCPStream::setResolver([release](const QByteArray&, quint16) -> std::variant<std::vector<TCPStream::Address>, QString> {
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return QStringLiteral("late");
    });
    LoopbackPeer full(nullptr, 0);
    std::vector<std::unique_ptr<TCPStream>> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(stream(full.port()));
        (void)fillers.back()->open(0.05);
    }
    LoopbackPeer stall([](int fd, const auto& stopping) {
        LoopbackPeer::readSome(fd, 5, stopping);
        LoopbackPeer::idle(stopping);
    });
    LoopbackPeer silent([](int, const auto& stopping) { LoopbackPeer::idle(stopping); });

    struct Case {
        const char* wait;
        QString host;
        quint16 port;
        Options options;
        // True when open must succeed and the wait under test is the read after it; otherwise open
        // itself is the wait.
        bool thenRead;
    };
    const Case cases[] = {
        {"lookup", QStringLiteral("db.example"), 5432, plain, false},
        {"connect", QStringLiteral("127.0.0.1"), full.port(), plain, false},
        {"handshake", QStringLiteral("127.0.0.1"), stall.port(), tls, false},
        {"read", QStringLiteral("127.0.0.1"), silent.port(), plain, true},
    };
    for (const Case& c : cases) {
        // Every case gets its own cancel, since a fired one would end the next case before its
        // wait began.
        auto cancel = std::make_shared<DBCancel>();
        auto s = stream(c.port, c.options, c.host, cancel);
        // The 150 ms give the main thread time to enter its wait. The thread holds its own
        // reference to the cancel.
        std::thread canceller([cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            cancel->fire();
        });
        QString message;
        if (c.thenRead) {
            ASSERT_TRUE(s->open(3600).ok());
            message = s->read(1).error().message;
        } else {
            message = failure(s->open(3600));
        }
        // Joined before the thread object goes out of scope, as destroying a joinable std::thread
        // ends the process.
        canceller.join();
        EXPECT_EQ(message, QStringLiteral("Connection cancelled")) << c.wait;
        // Once cancelled, nothing waits again.
        EXPECT_FALSE(s->fill().ok()) << c.wait;
    }
    *release = true;
    TCPStream::setResolver({});
}

TEST(TCPStream, TLSChecksTheChainTheNameAndTheDates)
{
    test::TestCA ca;
    ASSERT_TRUE(ca.valid());
    const auto good = ca.loopback();
    // This certificate carries both a name and an address, neither of them the server's, so each
    // kind of host meets its own mismatch error. The expired and self-signed ones do match the
    // host, which leaves the date or the chain as the only fault.
    const auto wrongHost = ca.issue(QStringLiteral("other"), {"DNS:db.other.test", "IP:10.9.8.7"});
    const auto expired = ca.issue(QStringLiteral("expired"), {"IP:127.0.0.1", "DNS:localhost"}, true);
    const auto selfSigned = ca.issue(QStringLiteral("self"), {"IP:127.0.0.1", "DNS:localhost"}, false, true);

    struct Case {
        const char* what;
        test::TestCA::Issued cert;
        QString host;
        bool trusted;
        QString expected;
    };
    const Case cases[] = {
        {"good, by address", good, "127.0.0.1", true, "(opened)"},
        {"good, by name", good, "localhost", true, "(opened)"},
        {"wrong address", wrongHost, "127.0.0.1", true, verifyText(X509_V_ERR_IP_ADDRESS_MISMATCH)},
        {"wrong name", wrongHost, "localhost", true, verifyText(X509_V_ERR_HOSTNAME_MISMATCH)},
        {"expired", expired, "127.0.0.1", true, verifyText(X509_V_ERR_CERT_HAS_EXPIRED)},
        {"self-signed", selfSigned, "localhost", true, verifyText(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)},
        {"unknown authority", good, "127.0.0.1", false, verifyText(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)},
    };
    for (const Case& c : cases) {
        // Each case has a server of its own, because s_server is started with a single
        // certificate.
        TLSServer server(c.cert.cert, c.cert.key);
        ASSERT_NE(server.port, 0) << "openssl s_server did not start (Debian package openssl)";
        // The trust lives for one round only. The last case uses a good certificate without it and
        // must fail on the issuer.
        std::optional<TrustCA> trust;
        if (c.trusted)
            trust.emplace(ca.caPath());
        auto s = stream(server.port, tls, c.host);
        EXPECT_EQ(failure(s->open(20)), c.expected) << c.what;
    }
}

TEST(TCPStream, TheSSLRequestRefusedOrAcceptedOnTheSameSocket)
{
    test::TestCA ca;
    const auto cert = ca.loopback();
    TrustCA trust(ca.caPath());

    test::DBPeer refuse(QStringLiteral("ssl-refuse"));
    ASSERT_TRUE(refuse.started()) << refuse.error().toStdString();
    EXPECT_EQ(failure(stream(refuse.port(), sslRequest)->open(10)), QStringLiteral("Protocol not supported"));

    test::DBPeer accept(QStringLiteral("ssl-accept"), {cert.cert, cert.key});
    ASSERT_TRUE(accept.started()) << accept.error().toStdString();
    // Here the server agrees, so the handshake follows on the connection that carried the request.
    auto s = stream(accept.port(), sslRequest);
    ASSERT_EQ(failure(s->open(10)), QStringLiteral("(opened)"));
    // TLS 1.3 tickets come first: records without data are read past.
    EXPECT_EQ(s->read(15).value(), "hello over tls\n");
    ASSERT_TRUE(s->write("ping").ok());
    EXPECT_EQ(s->read(9).value(), "echo:ping");
}

TEST(TCPStream, GarbageInPlaceOfAServerHelloFailsAndClosesTheSocket)
{
    // Atomic because the peer's thread sets it while the test polls it; declared before the peer
    // so that it outlives the peer's lambda.
    std::atomic<bool> sawEnd {false};
    LoopbackPeer peer([&sawEnd](int fd, const auto& stopping) {
        LoopbackPeer::readSome(fd, 5, stopping);
        LoopbackPeer::sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        // Drain the ClientHello; the end of the stream follows once the
        // stream gave up.
        char scratch[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
            if (n <= 0) {
                // Either ending counts: 0 is an orderly close, and a reset arrives when the client
                // closes with bytes still unread.
                sawEnd = n == 0 || errno == ECONNRESET;
                return;
            }
        }
    });
    auto s = stream(peer.port(), tls);
    const QString message = failure(s->open(10));
    EXPECT_TRUE(message.startsWith(QStringLiteral("TLS: "))) << message.toStdString();
    // The prefix alone is 5 characters, so a reason has to follow it.
    EXPECT_GT(message.size(), 5);
    EXPECT_FALSE(s->fill().ok());
    // Polls for up to 5 seconds, 500 rounds of 10 ms. The stream is still in scope here, so its
    // destructor cannot be what closed the socket.
    for (int i = 0; i < 500 && !sawEnd; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(sawEnd) << "the socket was closed at the failure, not when the stream went";
}
