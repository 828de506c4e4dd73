// The copied cURL command must deliver exactly the captured request when a
// shell runs it: checked with the real curl against a local one-shot server.

#include "store/EventRecords.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace mirelto;

namespace {

// Accepts one HTTP/1.1 request on 127.0.0.1, keeps its bytes and answers 204.
class OneShotServer {
public:
    OneShotServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    quint16 port() const { return port_; }
    // Request line and header lines, without the blank line.
    QList<QByteArray> head;
    QByteArray body;

private:
    void serve()
    {
        const int conn = ::accept(fd_, nullptr, nullptr);
        if (conn < 0)
            return;
        QByteArray data;
        char buf[4096];
        qsizetype headEnd = -1;
        qsizetype length = 0;
        for (;;) {
            const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            data.append(buf, n);
            if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
                head = data.left(headEnd).split('\n');
                for (QByteArray& line : head) {
                    line = line.trimmed();
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
            }
            if (headEnd >= 0 && data.size() >= headEnd + 4 + length)
                break;
        }
        if (headEnd >= 0)
            body = data.mid(headEnd + 4, length);
        const char reply[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
        ::send(conn, reply, sizeof reply - 1, 0);
        ::close(conn);
    }

    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

} // namespace

TEST(CurlCommand, TheRealCurlSendsTheRequestByteForByte)
{
    const struct {
        const char* method;
        HeaderMap headers;
        QString body;
    } cases[] = {
        { "POST",
          { { "Content-Type", "application/json" }, { "X-Quote", "it's \"quoted\" $HOME `id` \\ back" } },
          QString::fromUtf8("{\"name\":\"it's\",\"\xc3\xa9\":\"$(id) `id` \\\\ \\n\"}\nsecond line\n") },
        { "PUT", { { "Authorization", "Bearer a'b'c" } }, "''''" },
        { "GET", { { "Accept", "*/*" } }, QString() },
        { "DELETE", {}, "!x" },
    };
    for (const auto& c : cases) {
        OneShotServer server;
        NetEntry e;
        e.method = c.method;
        e.url = QStringLiteral("http://127.0.0.1:%1/p'ath?q=1&r=$x").arg(server.port());
        e.requestHeaders = c.headers;
        e.requestBody = c.body;
        const auto result = test::run("/bin/sh", { "-c", e.curl() + " -s -o /dev/null" }, 20000);
        ASSERT_TRUE(result.finished) << e.curl().toStdString();
        ASSERT_EQ(result.exitCode, 0) << e.curl().toStdString() << result.err.constData();

        ASSERT_FALSE(server.head.isEmpty());
        EXPECT_EQ(server.head[0], QByteArray(c.method) + " /p'ath?q=1&r=$x HTTP/1.1");
        for (const auto& [name, value] : c.headers)
            EXPECT_TRUE(server.head.contains((name + ": " + value).toUtf8())) << name.toStdString();
        EXPECT_EQ(server.body, c.body.toUtf8());
    }
}
