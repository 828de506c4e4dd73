/*
 * Carries bytes to and from a server over a non-blocking socket, with or without TLS, or replays
 * chunks held in memory. open() looks the host up, tries its addresses in turn and then, if asked,
 * sets up TLS, all against one deadline. After that fill() appends what arrives to buffer_, while
 * read() and consume() move offset_ over it. Blocking is left to waitFor(), which also watches the
 * cancel object. OpenSSL never touches the socket: feedTLS() and flushTLS() carry its records
 * between the socket and two memory BIOs.
 */
#include "db/TCPStream.h"

#include "localisation/FeatureStrings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace mirelto {

namespace {

// Consumed bytes are dropped from the front of the buffer once they are at
// least this many and half of it, so moving them stays linear overall.
constexpr qsizetype compactAfter = 65536;
// TLS output is handed to the socket in pieces of this size.
constexpr qsizetype tlsPiece = 65536;
// Without an eventfd a cancel is noticed between waits of at most this long.
constexpr int pollSliceMs = 100;

// Guards customResolver. resolve() copies it under this lock and calls the copy without it, so a
// slow lookup does not hold up setResolver().
std::mutex resolverMutex;
TCPStream::Resolver customResolver;

// Gives either the addresses in the system's order or the text of the failure. It blocks for as
// long as the system takes, so resolve() runs it on a thread of its own.
std::variant<std::vector<TCPStream::Address>, QString> systemLookup(const QByteArray& host, quint16 port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is passed as digits, so no service name has to be looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    // With a null host and no passive flag the system answers with the loopback address.
    const int rc = ::getaddrinfo(host.isEmpty() ? nullptr : host.constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        // For this code alone the real reason is in errno.
        if (rc == EAI_SYSTEM)
            return TCPStream::describe(errno);
        return QString::fromLocal8Bit(::gai_strerror(rc));
    }
    std::vector<TCPStream::Address> out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // A larger address would overrun the storage it is copied into.
        if (!a->ai_addr || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TCPStream::Address address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        out.push_back(address);
    }
    ::freeaddrinfo(found);
    return out;
}

// A literal IPv4 or IPv6 address needs no lookup.
std::optional<TCPStream::Address> literalAddress(const QByteArray& host, quint16 port)
{
    TCPStream::Address address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (::inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
        return address;
    }
    // The second try lays another structure over the same storage, so it starts from a fresh
    // value.
    address = {};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (::inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
        return address;
    }
    return std::nullopt;
}

bool isAddressLiteral(const QByteArray& host)
{
    // Sized for the larger IPv6 form, so either parse fits. Only the return value matters.
    unsigned char scratch[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.constData(), scratch) == 1 || ::inet_pton(AF_INET6, host.constData(), scratch) == 1;
}

// One lookup on a thread of its own. The thread holds the state too, so an
// abandoned lookup finishes (and frees it) whenever the system answers.
struct Lookup {
    // Becomes readable when the result is in, which lets waitFor() watch a lookup just as it
    // watches a socket.
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::mutex mutex;
    // Empty until the resolver returns; then the addresses or an error text. Guarded by mutex.
    std::optional<std::variant<std::vector<TCPStream::Address>, QString>> result;

    ~Lookup()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString tlsText(const QString& reason)
{
    return QStringLiteral("TLS: ") + reason;
}

} // namespace

// Cancel

DBCancel::DBCancel() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { }

DBCancel::~DBCancel()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void DBCancel::fire()
{
    // The flag is set before the wake-up, so a woken thread finds it set. The waits here never
    // read the counter back, so the descriptor stays readable and later waits end at once too.
    fired_.store(true, std::memory_order_release);
    if (fd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }
}

// Texts

QString TCPStream::describe(int error)
{
    // open() compares messages with this text to recognise a refusal, so both must come from this
    // function.
    if (error == ECONNREFUSED)
        return BL::t("Connection refused. Is the server running?", "Соединение отклонено. Сервер запущен?");
    char scratch[256];
    // This is the GNU form of strerror_r: the text is in the returned pointer and not necessarily
    // in scratch.
    return QString::fromLocal8Bit(::strerror_r(error, scratch, sizeof scratch));
}

QString TCPStream::cancelledText()
{
    return BL::t("Connection cancelled", "Подключение отменено");
}

QString TCPStream::timedOutText()
{
    return BL::t("Connection timed out", "Время ожидания подключения истекло");
}

QString TCPStream::closedText()
{
    return BL::t("The server closed the connection", "Сервер закрыл соединение");
}

void TCPStream::setResolver(Resolver resolver)
{
    // An empty resolver brings the system lookup back. A lookup already under way keeps its own
    // copy.
    std::lock_guard lock(resolverMutex);
    customResolver = std::move(resolver);
}

// Life

TCPStream::TCPStream(QString host, qint64 port, Options options, std::shared_ptr<DBCancel> cancel)
    : host_(std::move(host))
    , port_(quint16(std::clamp<qint64>(port, 0, 65535)))
    , options_(std::move(options))
    , cancel_(std::move(cancel))
{
}

std::unique_ptr<TCPStream> TCPStream::fromMemory(std::deque<QByteArray> chunks, std::shared_ptr<DBCancel> cancel)
{
    // No socket is ever opened: open() succeeds at once, fill() takes from chunks_ and writes
    // gather in written_.
    auto stream = std::make_unique<TCPStream>(QString(), 0, Options {}, std::move(cancel));
    stream->memory_ = true;
    stream->chunks_ = std::move(chunks);
    return stream;
}

TCPStream::~TCPStream()
{
    closeSocket();
}

void TCPStream::closeSocket()
{
    // Can be called repeatedly, as every handle is reset once freed. in_ and out_ are only
    // cleared, because the SSL object owns them.
    if (ssl_)
        SSL_free(ssl_); // frees both memory BIOs
    ssl_ = nullptr;
    in_ = out_ = nullptr;
    if (ctx_)
        SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Waiting

TCPStream::Wait TCPStream::waitFor(int fd, short events, std::optional<Clock::time_point> deadline)
{
    // poll skips a negative descriptor, so a missing cancel object needs no separate array.
    pollfd fds[2] = {{fd, events, 0}, {cancel_ ? cancel_->fd() : -1, POLLIN, 0}};
    const bool cancelWakes = cancel_ && cancel_->fd() >= 0;
    for (;;) {
        // Looked at before each poll, so a cancel that came earlier wins even over a socket that
        // is ready.
        if (cancel_ && cancel_->fired())
            return Wait::cancelled;
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration<double, std::milli>(*deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::timedOut;
            // Rounded up: with 0.4 ms left, truncating would give 0 and spin until the deadline.
            // The upper limit keeps the value inside int; a longer wait just goes round the loop
            // again.
            timeout = int(std::min(std::ceil(left), 86400000.0));
        }
        if (cancel_ && !cancelWakes)
            timeout = timeout < 0 ? pollSliceMs : std::min(timeout, pollSliceMs);
        const int n = ::poll(fds, cancelWakes ? 2 : 1, timeout);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Wait::failed;
        }
        if (cancelWakes && fds[1].revents)
            return Wait::cancelled;
        // Errors and hang-ups count as ready as well. The caller's next socket call then reports
        // what happened.
        if (fds[0].revents)
            return Wait::ready;
    }
}

// Must follow waitFor() directly, since a failed wait is described from errno.
DBError TCPStream::waitError(Wait wait)
{
    switch (wait) {
    case Wait::cancelled:
        return {cancelledText()};
    case Wait::timedOut:
        return {timedOutText()};
    case Wait::failed:
        return {describe(errno)};
    case Wait::ready:
        break;
    }
    return {describe(EIO)};
}

// Opening

DBResult<DBDone> TCPStream::open(double timeoutSeconds)
{
    if (memory_)
        return DBDone {};
    // One limit covers the lookup, all connection attempts and the TLS exchange. A negative
    // timeout counts as zero.
    const auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    ERR_clear_error();

    auto addresses = resolve(deadline);
    if (!addresses.ok())
        return addresses.error();

    // The refusal says most about a host with several addresses; otherwise
    // the last failure is shown.
    std::optional<DBError> failure;
    bool refused = false;
    bool connected = false;
    for (const Address& address : addresses.value()) {
        auto attempt = connectTo(address, deadline);
        if (attempt.ok()) {
            connected = true;
            break;
        }
        const QString text = attempt.error().message;
        // Neither would go better with the next address: the deadline is shared and a cancel is
        // final. The texts can be compared because waitError() takes them from the same functions.
        if (text == cancelledText() || text == timedOutText())
            return attempt.error();
        // With unreachable, refused, unreachable in turn, the second replaces the first and sets
        // refused, so the third no longer replaces it.
        if (!refused)
            failure = attempt.error();
        refused = refused || text == describe(ECONNREFUSED);
    }
    if (!connected)
        return failure.value_or(DBError {describe(EHOSTUNREACH)});

    if (options_.tls) {
        if (options_.sslRequest) {
            auto asked = askForTLS(deadline);
            if (!asked.ok()) {
                // With the socket closed, later calls answer that the connection is closed instead
                // of going on in plain text.
                closeSocket();
                return asked.error();
            }
        }
        auto shaken = handshake(deadline);
        if (!shaken.ok()) {
            closeSocket();
            return shaken.error();
        }
    }
    return DBDone {};
}

DBResult<std::vector<TCPStream::Address>> TCPStream::resolve(Clock::time_point deadline)
{
    const QByteArray host = host_.toUtf8();
    // Skips the resolver altogether, a custom one included.
    if (auto literal = literalAddress(host, port_))
        return std::vector<Address> {*literal};

    Resolver resolver;
    {
        std::lock_guard lock(resolverMutex);
        resolver = customResolver;
    }
    if (!resolver)
        resolver = &systemLookup;

    auto lookup = std::make_shared<Lookup>();
    if (lookup->fd < 0)
        return DBError {describe(errno)};
    const quint16 port = port_;
    // A system lookup cannot be interrupted, so the thread is detached and may outlast this
    // stream. It therefore captures copies and the shared Lookup, never this.
    std::thread([lookup, resolver = std::move(resolver), host, port] {
        auto result = resolver(host, port);
        {
            std::lock_guard lock(lookup->mutex);
            lookup->result = std::move(result);
        }
        // Signalled only after the result is stored, so a ready wait finds it there.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(lookup->fd, &one, sizeof one);
    }).detach();

    const Wait wait = waitFor(lookup->fd, POLLIN, deadline);
    if (wait != Wait::ready)
        return waitError(wait);

    std::lock_guard lock(lookup->mutex);
    if (!lookup->result)
        return DBError {describe(EIO)};
    if (auto* text = std::get_if<QString>(&*lookup->result))
        return DBError {*text};
    auto& found = std::get<std::vector<Address>>(*lookup->result);
    if (found.empty())
        return DBError {QString::fromLocal8Bit(::gai_strerror(EAI_NONAME))};
    return std::move(found);
}

DBResult<DBDone> TCPStream::connectTo(const Address& address, Clock::time_point deadline)
{
    // Drops whatever a previous attempt left behind.
    closeSocket();
    if (cancel_ && cancel_->fired())
        return DBError {cancelledText()};
    const auto* raw = reinterpret_cast<const sockaddr*>(&address.storage);
    fd_ = ::socket(raw->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return DBError {describe(errno)};
    int error = 0;
    if (::connect(fd_, raw, address.length) != 0) {
        error = errno;
        // After either error the connection goes on being made in the background, so it is waited
        // for and not started again.
        if (error == EINPROGRESS || error == EINTR) {
            const Wait wait = waitFor(fd_, POLLOUT, deadline);
            if (wait != Wait::ready) {
                // Taken before closing, which could overwrite errno.
                const DBError failed = waitError(wait);
                closeSocket();
                return failed;
            }
            // A socket also turns writable when the connection failed; SO_ERROR tells the two
            // apart, with 0 for success.
            socklen_t length = sizeof error;
            if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        closeSocket();
        return DBError {describe(error)};
    }
    // Requests are written whole and then answered: nothing gains from
    // holding back their last small segment.
    const int noDelay = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return DBDone {};
}

DBResult<DBDone> TCPStream::askForTLS(Clock::time_point deadline)
{
    static const char request[8] = {0x00, 0x00, 0x00, 0x08, 0x04, char(0xD2), 0x16, 0x2F};
    auto sent = sendRaw(QByteArrayView(request, 8), deadline);
    if (!sent.ok())
        return sent.error();
    // Exactly one byte: what follows "S" belongs to the handshake.
    char answer = 0;
    for (;;) {
        auto got = receiveRaw(&answer, 1, deadline);
        if (!got.ok())
            return got.error();
        if (got.value() == 0)
            return DBError {closedText()};
        break;
    }
    // Any other answer ends the attempt: there is no falling back to an unencrypted connection.
    if (answer != 'S')
        return DBError {describe(EPROTONOSUPPORT)};
    return DBDone {};
}

DBResult<DBDone> TCPStream::handshake(Clock::time_point deadline)
{
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        return DBError {tlsText(tlsFailure())};
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // The system's roots; SSL_CERT_FILE and SSL_CERT_DIR are honoured.
    SSL_CTX_set_default_verify_paths(ctx_);
    // A certificate that does not verify makes the handshake itself fail, so no data is exchanged
    // after it.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    // Until SSL_set_bio the BIOs belong to this method and must be freed here. ssl_ and ctx_ are
    // left to closeSocket(), which open() calls on failure.
    if (!ssl_ || !in_ || !out_) {
        BIO_free(in_);
        BIO_free(out_);
        in_ = out_ = nullptr;
        return DBError {tlsText(tlsFailure())};
    }
    // TLS works on memory: the socket I/O stays ours, so every wait is our
    // poll and every send has MSG_NOSIGNAL.
    SSL_set_bio(ssl_, in_, out_);
    const QByteArray host = host_.toUtf8();
    // A certificate lists IP addresses apart from host names, so each kind needs its own check.
    // The server name extension carries host names only and is not sent for an address.
    if (isAddressLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.constData());
    } else {
        SSL_set1_host(ssl_, host.constData());
        SSL_set_tlsext_host_name(ssl_, host.constData());
    }
    SSL_set_connect_state(ssl_);

    ERR_clear_error();
    for (;;) {
        // Each round lets TLS go as far as it can, sends what it produced and, if it wants more,
        // feeds it one read from the socket.
        const int rc = SSL_do_handshake(ssl_);
        const int error = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, rc);
        // Taken before the flush, whose socket calls could change errno.
        const QString reason = error == SSL_ERROR_NONE || error == SSL_ERROR_WANT_READ ? QString() : tlsFailure();
        // An alert for the server goes out before a failure is reported.
        auto flushed = flushTLS(deadline);
        if (!reason.isEmpty())
            return DBError {tlsText(reason)};
        if (!flushed.ok())
            return flushed.error();
        if (error == SSL_ERROR_NONE)
            return DBDone {};
        auto fed = feedTLS(deadline);
        if (!fed.ok())
            return fed.error();
    }
}

QString TCPStream::tlsFailure() const
{
    if (ssl_) {
        // Asked first because it is more exact: the error queue only says that verification
        // failed, while this says why, such as an expired certificate.
        const long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK)
            return QString::fromUtf8(X509_verify_cert_error_string(verify));
    }
    // Peeking leaves the entry queued; the TLS operations clear the queue before they start.
    if (const unsigned long e = ERR_peek_last_error()) {
        if (const char* reason = ERR_reason_error_string(e))
            return QString::fromUtf8(reason);
        char scratch[256];
        ERR_error_string_n(e, scratch, sizeof scratch);
        return QString::fromUtf8(scratch);
    }
    // Only when TLS itself names no reason is the end of the stream, or else errno, given as the
    // cause.
    if (socketEnded_)
        return closedText();
    return describe(errno ? errno : EPROTO);
}

// Plain socket I/O

DBResult<DBDone> TCPStream::sendRaw(QByteArrayView bytes, std::optional<Clock::time_point> deadline)
{
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (cancel_ && cancel_->fired())
            return DBError {cancelledText()};
        // Without MSG_NOSIGNAL a connection closed by the peer would raise SIGPIPE and could end
        // the process. The socket may take only part: of 10 bytes it takes 4, and the next round
        // sends the other 6.
        const ssize_t n = ::send(fd_, p, size_t(left), MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline matters only here, when the socket's send buffer is full.
            const Wait wait = waitFor(fd_, POLLOUT, deadline);
            if (wait != Wait::ready)
                return waitError(wait);
            continue;
        }
        return DBError {describe(n < 0 ? errno : EIO)};
    }
    return DBDone {};
}

DBResult<qsizetype> TCPStream::receiveRaw(char* into, qsizetype max, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (cancel_ && cancel_->fired())
            return DBError {cancelledText()};
        // Checked before every read, not only before a wait: a server that
        // never stops sending would otherwise never let the limit come.
        if (deadline && Clock::now() >= *deadline)
            return DBError {timedOutText()};
        // Reads first and waits only when nothing is there. A result of 0 means the peer has ended
        // the stream, so max must be above zero.
        const ssize_t n = ::recv(fd_, into, size_t(max), 0);
        if (n >= 0)
            return qsizetype(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const Wait wait = waitFor(fd_, POLLIN, deadline);
            if (wait != Wait::ready)
                return waitError(wait);
            continue;
        }
        return DBError {describe(errno)};
    }
}

// TLS over memory

DBResult<DBDone> TCPStream::flushTLS(std::optional<Clock::time_point> deadline)
{
    char piece[tlsPiece];
    // Empties out_ to the socket. It has to run before waiting for the peer, which may itself be
    // waiting for these bytes.
    while (BIO_ctrl_pending(out_) > 0) {
        const int n = BIO_read(out_, piece, int(sizeof piece));
        if (n <= 0)
            break;
        auto sent = sendRaw(QByteArrayView(piece, n), deadline);
        if (!sent.ok())
            return sent.error();
    }
    return DBDone {};
}

DBResult<DBDone> TCPStream::feedTLS(std::optional<Clock::time_point> deadline)
{
    // The first end of stream is reported through TLS; asking for more after that is an error,
    // which keeps the loops from going round for ever.
    if (socketEnded_)
        return DBError {closedText()};
    if (tlsScratch_.size() != receiveSize)
        tlsScratch_.resize(receiveSize);
    auto got = receiveRaw(tlsScratch_.data(), receiveSize, deadline);
    if (!got.ok())
        return got.error();
    if (got.value() == 0) {
        // TLS now reads the end of the stream and says what it makes of it.
        socketEnded_ = true;
        // An empty memory BIO normally says "try again"; from now on it reports the end.
        BIO_set_mem_eof_return(in_, 0);
        return DBDone {};
    }
    BIO_write(in_, tlsScratch_.constData(), int(got.value()));
    return DBDone {};
}

DBResult<qsizetype> TCPStream::receiveTLS(char* into, qsizetype max)
{
    ERR_clear_error();
    for (;;) {
        if (cancel_ && cancel_->fired())
            return DBError {cancelledText()};
        size_t got = 0;
        const int rc = SSL_read_ex(ssl_, into, size_t(max), &got);
        if (rc == 1) {
            // One SSL_read_ex gives at most one record, so the loop goes on to fill the caller's
            // space from what is at hand.
            qsizetype total = qsizetype(got);
            // Whatever has already arrived is decrypted without waiting.
            while (total < max && (SSL_pending(ssl_) > 0 || BIO_ctrl_pending(in_) > 0)) {
                size_t more = 0;
                if (SSL_read_ex(ssl_, into + total, size_t(max - total), &more) != 1) {
                    // Bytes already decrypted are still returned. The queue is emptied so that a
                    // leftover entry is not blamed on the next call.
                    ERR_clear_error();
                    break;
                }
                total += qsizetype(more);
            }
            // A key update may want an answer.
            auto flushed = flushTLS(deadline_);
            if (!flushed.ok())
                return flushed.error();
            return total;
        }
        const int error = SSL_get_error(ssl_, rc);
        if (error == SSL_ERROR_WANT_READ) {
            // Records without data (a session ticket) end here too.
            auto flushed = flushTLS(deadline_);
            if (!flushed.ok())
                return flushed.error();
            auto fed = feedTLS(deadline_);
            if (!fed.ok())
                return fed.error();
            continue;
        }
        // A TLS close notice and a bare end of the socket both become 0, which fill() turns into
        // the closed error.
        if (error == SSL_ERROR_ZERO_RETURN || socketEnded_)
            return qsizetype(0);
        return DBError {tlsText(tlsFailure())};
    }
}

DBResult<qsizetype> TCPStream::receiveMemory(char* into, qsizetype max)
{
    if (cancel_ && cancel_->fired())
        return DBError {cancelledText()};
    if (chunks_.empty())
        return qsizetype(0);
    QByteArray& front = chunks_.front();
    // A chunk of 10 bytes read with max 4 gives 4 and keeps 6 for the next call.
    const qsizetype n = std::min(max, front.size());
    std::memcpy(into, front.constData(), size_t(n));
    if (n == front.size())
        chunks_.pop_front();
    else
        front.remove(0, n);
    return n;
}

// The owner's calls

DBResult<DBDone> TCPStream::write(QByteArrayView bytes)
{
    if (memory_) {
        written_.append(bytes);
        return DBDone {};
    }
    if (fd_ < 0)
        return DBError {closedText()};
    if (!ssl_)
        return sendRaw(bytes, deadline_);
    ERR_clear_error();
    // Encrypted and sent piece by piece, so out_ never holds the whole message: 150000 bytes go as
    // 65536, 65536 and 18928.
    for (qsizetype at = 0; at < bytes.size(); at += tlsPiece) {
        const qsizetype n = std::min(tlsPiece, bytes.size() - at);
        size_t written = 0;
        // A memory BIO grows as needed, so the write has no reason to ask for a retry and anything
        // short of n is a failure.
        if (SSL_write_ex(ssl_, bytes.data() + at, size_t(n), &written) != 1 || qsizetype(written) != n)
            return DBError {tlsText(tlsFailure())};
        auto flushed = flushTLS(deadline_);
        if (!flushed.ok())
            return flushed.error();
    }
    return DBDone {};
}

// Tries once and never waits, for plain and TLS sockets alike. What the socket does not take at
// once is dropped, and no error is reported.
void TCPStream::writeAtOnce(QByteArrayView bytes)
{
    if (memory_) {
        written_.append(bytes);
        return;
    }
    if (fd_ < 0)
        return;
    if (!ssl_) {
        [[maybe_unused]] const ssize_t n = ::send(fd_, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        return;
    }
    ERR_clear_error();
    size_t written = 0;
    if (SSL_write_ex(ssl_, bytes.data(), size_t(bytes.size()), &written) != 1)
        return;
    char piece[tlsPiece];
    int n = 0;
    // Stops at the first short send: later bytes would follow a gap, and the peer could not
    // decrypt them.
    while ((n = BIO_read(out_, piece, int(sizeof piece))) > 0)
        if (::send(fd_, piece, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT) != n)
            return;
}

char* TCPStream::reserveTail()
{
    // Unread bytes run from offset_ to the end of buffer_. With none left, starting over costs no
    // move.
    if (offset_ > 0 && offset_ == buffer_.size()) {
        buffer_.resize(0);
        offset_ = 0;
    } else if (offset_ >= compactAfter && offset_ * 2 >= buffer_.size()) {
        // With 70000 of 100000 bytes consumed, both conditions hold: the 30000 unread bytes move
        // to the front and offset_ becomes 0.
        const qsizetype kept = buffer_.size() - offset_;
        std::memmove(buffer_.data(), buffer_.constData() + offset_, size_t(kept));
        buffer_.resize(kept);
        offset_ = 0;
    }
    const qsizetype size = buffer_.size();
    // May reallocate, so views handed out by read() do not survive it. The caller must cut off the
    // part it does not fill.
    buffer_.resize(size + receiveSize);
    return buffer_.data() + size;
}

DBResult<DBDone> TCPStream::fill()
{
    if (!memory_ && fd_ < 0)
        return DBError {closedText()};
    // An empty chunk would look like the end of the stream, so it is removed here and counts as a
    // success that added nothing.
    if (memory_ && !chunks_.empty() && chunks_.front().isEmpty()) {
        chunks_.pop_front();
        return DBDone {};
    }
    char* tail = reserveTail();
    // Computed after reserveTail(), which may have moved the contents to the front.
    const qsizetype start = buffer_.size() - receiveSize;
    auto got = memory_ ? receiveMemory(tail, receiveSize)
        : ssl_         ? receiveTLS(tail, receiveSize)
                       : receiveRaw(tail, receiveSize, deadline_);
    // Trimmed before any error is returned, so unwritten bytes never pass for received ones.
    buffer_.resize(start + (got.ok() ? got.value() : 0));
    if (!got.ok())
        return got.error();
    if (got.value() == 0)
        return DBError {closedText()};
    return DBDone {};
}

DBResult<QByteArrayView> TCPStream::read(qsizetype n)
{
    if (n <= 0)
        return QByteArrayView();
    // On an error the bytes that did arrive stay unread in the buffer, as offset_ moves only once
    // all n are there.
    while (buffer_.size() - offset_ < n) {
        auto filled = fill();
        if (!filled.ok())
            return filled.error();
    }
    // Points into buffer_ without copying, so it is valid only until the next fill(), including
    // one made by a later read().
    const QByteArrayView out(buffer_.constData() + offset_, n);
    offset_ += n;
    return out;
}

void TCPStream::consume(qsizetype n)
{
    // Cannot pass the end or go back: at offset 8 of 10 bytes, consuming 5 stops at 10, and a
    // negative n counts as 0.
    offset_ = std::min(buffer_.size(), offset_ + std::max<qsizetype>(0, n));
}

} // namespace mirelto
