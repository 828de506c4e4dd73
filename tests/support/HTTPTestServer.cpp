#include "support/HTTPTestServer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace mirelto::test {

namespace {

// A head is refused once more than this is buffered without its closing blank line, which bounds
// the memory an unfinished head can take.
constexpr qsizetype maxHead = 1 << 20;

QByteArray reasonFor(int status)
{
    static const std::map<int, const char*> reasons = {
        {100, "Continue"}, {200, "OK"}, {201, "Created"}, {204, "No Content"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
        {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"}, {500, "Internal Server Error"},
        {503, "Service Unavailable"}};
    const auto it = reasons.find(status);
    return it == reasons.end() ? QByteArray("Status") : QByteArray(it->second);
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasName(const RawHeaders& headers, QByteArrayView name)
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return sameName(h.first, name); });
}

// A gzip stream of `count` zero bytes.
QByteArray gzipZeros(qint64 count)
{
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char buf[1 << 16];
    qint64 left = count;
    int flush = Z_NO_FLUSH;
    do {
        // The same 1 MiB block is fed again and again, so memory holds just the compressed output.
        // A count of 2.5 MiB takes rounds of 1, 1 and 0.5 MiB, the last with Z_FINISH; a count of
        // 0 finishes in the first round.
        const qint64 n = std::min<qint64>(left, zeros.size());
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(n);
        // A completely filled buffer means zlib may hold more output, so deflate runs again until
        // it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, qsizetype(sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// One accepted connection, plain or TLS, with blocking reads and writes.
struct Link {
    int fd = -1;
    // Null on a plain connection, where reads and writes go straight to the socket.
    SSL* ssl = nullptr;

    // An orderly end and an error both give -1, so callers have one case to handle: the connection
    // is over.
    qsizetype read(char* buf, qsizetype size)
    {
        if (ssl) {
            const int n = SSL_read(ssl, buf, int(size));
            return n > 0 ? n : -1;
        }
        const ssize_t n = ::recv(fd, buf, size_t(size), 0);
        return n > 0 ? n : -1;
    }

    // Repeats after partial writes; true means that all bytes were handed over, and an empty view
    // succeeds without a write.
    bool write(QByteArrayView bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            qsizetype n;
            if (ssl)
                n = SSL_write(ssl, bytes.data() + done, int(bytes.size() - done));
            else
                n = ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Reads until the peer goes (or the server stops, which shuts the socket).
    void drain()
    {
        char buf[4096];
        while (read(buf, sizeof buf) > 0) { }
    }
};

// Frames bytes as one HTTP chunk with its size in hex: 26 bytes start with "1a". Empty bytes give
// "0" and a blank line, which is the end of a chunked body, so a piece in the middle must not be
// empty.
QByteArray chunk(QByteArrayView bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes.toByteArray() + "\r\n";
}

} // namespace

// Gives the first match in any letter case. A missing header and an empty one look the same here;
// hasHeader tells them apart.
QByteArray ServerRequest::header(QByteArrayView name) const
{
    for (const auto& [n, v] : headers)
        if (sameName(n, name))
            return v;
    return {};
}

bool ServerRequest::hasHeader(QByteArrayView name) const { return hasName(headers, name); }

QByteArray ServerRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

ServerReply ServerReply::text(int status, QByteArray body, QByteArray contentType)
{
    ServerReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.push_back({"Content-Type", std::move(contentType)});
    return r;
}

ServerReply ServerReply::redirect(int status, QByteArray location)
{
    ServerReply r;
    r.status = status;
    r.headers.push_back({"Location", std::move(location)});
    return r;
}

ServerReply ServerReply::gzipBomb(qint64 zeros)
{
    ServerReply r;
    r.body = gzipZeros(zeros);
    r.headers.push_back({"Content-Encoding", "gzip"});
    return r;
}

QByteArray gzipped(QByteArrayView data)
{
    z_stream z {};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer has zlib's upper bound for this input, which is why a single deflate call with
    // Z_FINISH is enough.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

namespace {
struct Certificate {
    // Owns the folder of both files, so they last as long as this object.
    QTemporaryDir dir;
    QString cert;
    QString key;
};

const Certificate& certificate()
{
    // Made once per process and shared by the servers; initialisation of a local static is
    // thread-safe, so concurrent first calls get the same pair.
    static const std::unique_ptr<Certificate> made = [] {
        auto c = std::make_unique<Certificate>();
        c->cert = c->dir.filePath(QStringLiteral("cert.pem"));
        c->key = c->dir.filePath(QStringLiteral("key.pem"));
        // The outcome is not looked at here: without openssl the files are missing, and start()
        // reports it when loading them fails.
        run(findProgram(QStringLiteral("openssl")),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), c->key, QStringLiteral("-out"), c->cert, QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        return c;
    }();
    return *made;
}
} // namespace

QString HTTPTestServer::certificatePath() { return certificate().cert; }
QString HTTPTestServer::keyPath() { return certificate().key; }

HTTPTestServer::HTTPTestServer(Tls tls) : tls_(tls)
{
    // A client that goes away mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
}

HTTPTestServer::~HTTPTestServer()
{
    // The connection threads use ctx_, so they must have ended before it is freed.
    stop();
    if (ctx_)
        SSL_CTX_free(ctx_);
}

// Listens before the accept thread starts, so a client can connect as soon as this returns true.
// On false, error_ holds the reason and no thread runs.
bool HTTPTestServer::start()
{
    if (tls_ == Tls::on) {
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, QFile::encodeName(certificatePath()).constData()) != 1
            || SSL_CTX_use_PrivateKey_file(ctx_, QFile::encodeName(keyPath()).constData(), SSL_FILETYPE_PEM) != 1) {
            error_ = QStringLiteral("the test certificate could not be made or loaded (is openssl installed?)");
            return false;
        }
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, which lets the system pick a free one; getsockname below reads back which,
    // so servers can run side by side.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 256) != 0) {
        error_ = QStringLiteral("cannot listen on 127.0.0.1");
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void HTTPTestServer::stop()
{
    // Covers a server that was not started, failed to start or is already stopped, so a repeated
    // call does nothing.
    if (!acceptThread_.joinable())
        return;
    {
        // The flag and the shutdowns share one lock with the accept loop's registration, so a new
        // connection is either shut here or turned away there. The sockets are shut, not closed,
        // as each connection thread closes its own.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    // After this join no thread can be added, so the list taken below is complete.
    acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out and joined without the mutex, because each takes it at its end
        // and would otherwise wait forever.
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        t.join();
}

QString HTTPTestServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ == Tls::on ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(path);
}

void HTTPTestServer::route(const QByteArray& path, ServerReply reply)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
}

void HTTPTestServer::setHandler(std::function<ServerReply(const ServerRequest&)> handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<ServerRequest> HTTPTestServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool HTTPTestServer::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

int HTTPTestServer::connectionCount() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool HTTPTestServer::sleepFor(int ms)
{
    std::unique_lock lock(mutex_);
    // True when the whole time passed, false when the server stopped meanwhile; callers then give
    // up the connection.
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void HTTPTestServer::acceptLoop()
{
    while (!stopping_) {
        pollfd p {listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice stopping_ even when no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Heads and bodies go out in separate writes; without this the body
        // would wait for the client's delayed acknowledgement.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Held until the thread is in the list, so that stop() cannot run between the check and
        // the registration and miss this connection.
        std::lock_guard lock(mutex_);
        if (stopping_) {
            ::close(fd);
            break;
        }
        openFds_.push_back(fd);
        const int number = ++connections_;
        threads_.emplace_back([this, fd, number] { serve(fd, number); });
    }
}

ServerReply HTTPTestServer::replyFor(const ServerRequest& request)
{
    std::function<ServerReply(const ServerRequest&)> handler;
    {
        std::lock_guard lock(mutex_);
        // A route wins over the handler, and it matches on the path without the query.
        if (const auto it = routes_.find(request.path()); it != routes_.end())
            return it->second;
        handler = handler_;
    }
    // Called on a copy without the lock, so a handler may use the server's own methods and a slow
    // one does not block other connections. Several connections can run it at once.
    if (handler)
        return handler(request);
    return ServerReply::text(404, "no route");
}

// Serves one connection to its end, with as many requests as the client sends on it. The exits
// lead to done, which releases the TLS state and the socket.
void HTTPTestServer::serve(int fd, int connection)
{
    Link link {fd, nullptr};
    bool reset = false;
    if (ctx_) {
        link.ssl = SSL_new(ctx_);
        SSL_set_fd(link.ssl, fd);
        if (SSL_accept(link.ssl) != 1) {
            SSL_free(link.ssl);
            // Tells the code at done that no TLS session is left to shut down or free.
            link.ssl = nullptr;
            ERR_clear_error();
            goto done;
        }
    }
    {
        // Lives across requests, so bytes of a following request that came with this one are kept.
        // The enclosing block lets the goto after a failed handshake pass these initialisations.
        QByteArray buf;
        char chunkBuf[1 << 16];
        const auto fill = [&]() {
            const qsizetype n = link.read(chunkBuf, sizeof chunkBuf);
            if (n <= 0)
                return false;
            buf.append(chunkBuf, n);
            return true;
        };
        while (!stopping_) {
            qsizetype headEnd;
            while ((headEnd = buf.indexOf("\r\n\r\n")) < 0) {
                if (buf.size() > maxHead || !fill())
                    goto done;
            }
            ServerRequest request;
            request.connection = connection;
            const QList<QByteArray> lines = buf.left(headEnd).split('\n');
            // value() gives an empty string for a missing part, so a malformed request line leaves
            // fields empty rather than reading out of range.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            request.version = first.value(2);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                QByteArray line = lines[i];
                if (line.endsWith('\r'))
                    line.chop(1);
                const qsizetype colon = line.indexOf(':');
                // Lines without a colon, or with nothing before it, are left out of the headers.
                if (colon > 0)
                    request.headers.push_back({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            qsizetype consumed = headEnd + 4;
            if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
                // consumed moves over the framing while body collects the data. For
                // "5\r\nhello\r\n0\r\n\r\n" counted from 0, the data starts at 3 and consumed
                // becomes 10; the zero chunk then moves it to 15 and ends the loop.
                for (;;) {
                    qsizetype lineEnd;
                    while ((lineEnd = buf.indexOf("\r\n", consumed)) < 0)
                        if (!fill())
                            goto done;
                    bool ok = false;
                    // The size is hexadecimal, and extensions after a semicolon are cut off first.
                    const qsizetype size = buf.mid(consumed, lineEnd - consumed).split(';').value(0).toLongLong(&ok, 16);
                    if (!ok)
                        goto done;
                    const qsizetype dataStart = lineEnd + 2;
                    while (buf.size() < dataStart + size + 2)
                        if (!fill())
                            goto done;
                    request.body += buf.mid(dataStart, size);
                    consumed = dataStart + size + 2;
                    if (size == 0)
                        break;
                }
            } else {
                // A missing length converts to 0, so such a request has an empty body and nothing
                // more is awaited.
                const qsizetype length = request.header("Content-Length").toLongLong();
                while (buf.size() < consumed + length)
                    if (!fill())
                        goto done;
                request.body = buf.mid(consumed, length);
                consumed += length;
            }
            // Keeps the bytes as they came, chunk framing included, whereas body holds just the
            // data.
            request.raw = buf.left(consumed);
            buf.remove(0, consumed);
            {
                std::lock_guard lock(mutex_);
                // Recorded before the reply is chosen, so waitForRequests also sees requests
                // answered late or not at all.
                requests_.push_back(request);
            }
            changed_.notify_all();

            ServerReply reply = replyFor(request);
            if (reply.silent) {
                link.drain();
                goto done;
            }
            if (reply.delayMs > 0 && !sleepFor(reply.delayMs))
                goto done;
            for (const QByteArray& head : reply.interim)
                if (!link.write(head))
                    goto done;
            // Raw bytes replace the head and body built below, but stall and after still apply to
            // them.
            if (!reply.raw.isEmpty()) {
                if (!link.write(reply.raw))
                    goto done;
            } else {
                QByteArray body = reply.body;
                RawHeaders headers = reply.headers;
                if (reply.gzip) {
                    body = gzipped(body);
                    headers.push_back({"Content-Encoding", "gzip"});
                }
                // Endless replies, pieces and a chunk size have no Content-Length added; one that
                // the reply sets itself is kept as it is, even if it differs from the body.
                const bool chunked = reply.endless || !reply.pieces.empty() || reply.chunkSize > 0;
                if (chunked)
                    headers.push_back({"Transfer-Encoding", "chunked"});
                else if (!hasName(headers, "Content-Length"))
                    headers.push_back({"Content-Length", QByteArray::number(body.size())});
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                    + (reply.reason.isEmpty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
                for (const auto& [n, v] : headers)
                    head += n + ": " + v + "\r\n";
                head += "\r\n";
                if (!link.write(head))
                    goto done;
                // The head still goes out with its headers, but a body after these would be read
                // by the client as the start of the next response.
                const bool noBody = request.method == "HEAD" || reply.status == 204 || reply.status == 304;
                if (noBody) {
                } else if (reply.endless) {
                    const QByteArray piece = chunk(QByteArray(1 << 16, 'x'));
                    // Ends when the client goes or the server stops; no final chunk is sent, so
                    // the body does not end properly.
                    while (!stopping_ && link.write(piece)) { }
                    goto done;
                } else if (!reply.pieces.empty()) {
                    for (const ServerReply::Piece& p : reply.pieces) {
                        if ((p.delayMs > 0 && !sleepFor(p.delayMs)) || !link.write(chunk(p.bytes)))
                            goto done;
                    }
                    // Leaving out the final chunk on a stall keeps the client waiting for more
                    // data.
                    if (!reply.stall && !link.write("0\r\n\r\n"))
                        goto done;
                } else if (reply.chunkSize > 0) {
                    // The last chunk may be shorter: 10 bytes with a chunk size of 4 go out as 4,
                    // 4 and 2.
                    for (qsizetype at = 0; at < body.size(); at += reply.chunkSize)
                        if (!link.write(chunk(body.mid(at, reply.chunkSize))))
                            goto done;
                    if (!reply.stall && !link.write("0\r\n\r\n"))
                        goto done;
                } else if (!link.write(body)) {
                    goto done;
                }
            }
            if (reply.stall) {
                link.drain();
                goto done;
            }
            if (reply.after == ServerReply::After::reset) {
                reset = true;
                goto done;
            }
            if (reply.after == ServerReply::After::close || sameName(request.header("Connection"), "close"))
                goto done;
        }
    }
done:
    if (link.ssl) {
        // A reset must look abrupt, so TLS's closing notice is skipped.
        if (!reset)
            SSL_shutdown(link.ssl);
        SSL_free(link.ssl);
    }
    if (reset) {
        // Lingering for zero seconds makes close send a TCP reset instead of an orderly end.
        const linger hard {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    // The socket leaves the list and is closed under one lock; otherwise stop() could shut a
    // number the system had already given to something else.
    std::lock_guard lock(mutex_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::close(fd);
}

} // namespace mirelto::test
