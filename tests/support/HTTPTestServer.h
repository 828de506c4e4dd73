#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace mirelto::test {

using RawHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One request as the server read it off the wire.
struct ServerRequest {
    // 1 for the first connection the server accepted, 2 for the next…; two
    // requests with the same number came over one kept connection.
    int connection = 0;
    // Every byte of the request exactly as received: head, blank line, body.
    QByteArray raw;
    QByteArray method;
    QByteArray target;
    QByteArray version;
    RawHeaders headers;
    // The body, de-chunked when it came chunked.
    QByteArray body;

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The target without its query.
    QByteArray path() const;
};

// What the server answers to one request.
struct ServerReply {
    int status = 200;
    // The reason phrase; a standard one for the status when empty.
    QByteArray reason;
    RawHeaders headers;
    QByteArray body;
    // Sent with Transfer-Encoding: chunked in chunks of this size (0: with
    // Content-Length).
    int chunkSize = 0;
    // Compressed with gzip on the way out, with Content-Encoding: gzip.
    bool gzip = false;
    // Wait this long before answering at all.
    int delayMs = 0;
    // Raw heads written before the answer, such as "HTTP/1.1 100 Continue\r\n\r\n".
    std::vector<QByteArray> interim;
    // Written exactly as given instead of a built answer (malformed replies).
    QByteArray raw;

    // A body that arrives in pieces, each after its own pause; sent chunked.
    struct Piece {
        int delayMs = 0;
        QByteArray bytes;
    };
    std::vector<Piece> pieces;
    // After the head, chunked body bytes without end until the client goes.
    bool endless = false;
    // After the head (and any body sent so far), send nothing more and hold
    // the connection until the client goes.
    bool stall = false;
    // Read the request and never answer.
    bool silent = false;

    enum class After { keep, close, reset };
    // What happens to the connection once the answer is out: kept for the
    // next request, closed, or reset (RST).
    After after = After::keep;

    static ServerReply text(int status, QByteArray body, QByteArray contentType = "text/plain");
    static ServerReply redirect(int status, QByteArray location);
    // A gzip-encoded body that decodes to this many zero bytes (a
    // compression bomb), compressed here so the answer starts at once.
    static ServerReply gzipBomb(qint64 zeros);
};

// A scripted HTTP/1.1 server on 127.0.0.1 with keep-alive, for tests. Each
// connection is served on a thread of its own, so delays and stalls hold only
// their own connection. Every request is recorded with its raw bytes. With TLS
// it serves a self-signed certificate for 127.0.0.1 that openssl makes once
// per test process.
class HTTPTestServer {
public:
    enum class Tls { off, on };

    explicit HTTPTestServer(Tls tls = Tls::off);
    ~HTTPTestServer();
    HTTPTestServer(const HTTPTestServer&) = delete;
    HTTPTestServer& operator=(const HTTPTestServer&) = delete;

    // Listens on a free loopback port; on failure returns false and sets error().
    bool start();
    // Closes every connection and waits for the server's threads.
    void stop();

    quint16 port() const { return port_; }
    QString error() const { return error_; }
    bool tls() const { return tls_ == Tls::on; }
    // "http://127.0.0.1:<port>" followed by `path` ("https://" with TLS).
    QString url(const QString& path = QStringLiteral("/")) const;

    // Answers every request whose path (the target without its query) is `path`.
    void route(const QByteArray& path, ServerReply reply);
    // Answers what no route takes; runs on the connection's thread. Without
    // one the server answers 404.
    void setHandler(std::function<ServerReply(const ServerRequest&)> handler);

    std::vector<ServerRequest> requests() const;
    // Waits until at least `count` requests have been recorded.
    bool waitForRequests(size_t count, int timeoutMs = 10000) const;
    int connectionCount() const;

    // The self-signed certificate and key files (PEM) of this test process.
    static QString certificatePath();
    static QString keyPath();

private:
    void acceptLoop();
    void serve(int fd, int connection);
    ServerReply replyFor(const ServerRequest& request);
    bool sleepFor(int ms);

    Tls tls_;
    quint16 port_ = 0;
    QString error_;
    int listenFd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    std::atomic<bool> stopping_ {false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::thread> threads_;
    std::vector<int> openFds_;
    std::vector<ServerRequest> requests_;
    std::map<QByteArray, ServerReply> routes_;
    std::function<ServerReply(const ServerRequest&)> handler_;
    int connections_ = 0;
};

// Gzip (RFC 1952) of the bytes.
QByteArray gzipped(QByteArrayView data);

} // namespace mirelto::test
