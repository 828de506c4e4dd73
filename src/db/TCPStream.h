#pragma once

#include "db/DBDriver.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace mirelto {

// Wakes a driver's blocked waits from any thread. Once fired it stays fired:
// a cancelled driver is about to close.
class DBCancel {
public:
    DBCancel();
    ~DBCancel();
    DBCancel(const DBCancel&) = delete;
    DBCancel& operator=(const DBCancel&) = delete;

    void fire();
    bool fired() const { return fired_.load(std::memory_order_acquire); }
    // Readable once fired (an eventfd).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::atomic<bool> fired_{false};
};

// The byte stream of the network drivers: one TCP connection, with TLS when
// asked, on the driver's thread. Every wait is a poll() that the driver's
// cancel also wakes, and each owner call does one thing at a time.
class TCPStream {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes per receive, and so the most one fill() adds to the buffer.
    static constexpr qsizetype receiveSize = 262144;

    struct Options {
        bool tls = false;
        // PostgreSQL's SSLRequest on the plain socket before the handshake.
        bool sslRequest = false;
    };

    struct Address {
        sockaddr_storage storage {};
        socklen_t length = 0;
    };
    // Addresses of a host name, or the text of the failure. Runs on a thread
    // of its own, so it may block; a cancelled or late lookup is abandoned.
    using Resolver = std::function<std::variant<std::vector<Address>, QString>(const QByteArray& host, quint16 port)>;
    // Tests replace the system's lookup; an empty function restores it.
    static void setResolver(Resolver resolver);

    TCPStream(QString host, qint64 port, Options options, std::shared_ptr<DBCancel> cancel);
    // A stream over bytes held in memory, for the fuzz targets: each chunk
    // is what one receive delivers (an empty one is an empty receive), then
    // the end of the stream. Writes are kept in written().
    static std::unique_ptr<TCPStream> fromMemory(std::deque<QByteArray> chunks, std::shared_ptr<DBCancel> cancel = {});
    // Closes the socket.
    ~TCPStream();
    TCPStream(const TCPStream&) = delete;
    TCPStream& operator=(const TCPStream&) = delete;

    quint16 port() const { return port_; }

    // The lookup, the connect to each address in turn, the SSLRequest and the
    // TLS handshake, all within one time limit.
    DBResult<DBDone> open(double timeoutSeconds);
    // A limit for every later wait; none (the default) waits as long as the
    // server needs.
    void setDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }

    // Sends every byte, through TLS when it is on.
    DBResult<DBDone> write(QByteArrayView bytes);
    // Sends what the socket takes at once, without waiting and even after a
    // cancel: a last message before closing. Failures are not reported.
    void writeAtOnce(QByteArrayView bytes);
    // One receive of at most receiveSize bytes, appended to the buffer.
    DBResult<DBDone> fill();
    // Exactly n bytes, receiving while the buffer is short. The view stays
    // valid until the next call on the stream.
    DBResult<QByteArrayView> read(qsizetype n);

    // What was received and not yet consumed.
    QByteArrayView buffer() const { return QByteArrayView(buffer_).sliced(offset_); }
    // Marks n bytes of the buffer as consumed.
    void consume(qsizetype n);

    // What a memory stream was asked to send.
    const QByteArray& written() const { return written_; }

    // User texts of the failures.
    static QString describe(int error);
    static QString cancelledText();
    static QString timedOutText();
    static QString closedText();

private:
    enum class Wait { ready, cancelled, timedOut, failed };
    Wait waitFor(int fd, short events, std::optional<Clock::time_point> deadline);
    static DBError waitError(Wait wait);

    DBResult<std::vector<Address>> resolve(Clock::time_point deadline);
    DBResult<DBDone> connectTo(const Address& address, Clock::time_point deadline);
    DBResult<DBDone> askForTLS(Clock::time_point deadline);
    DBResult<DBDone> handshake(Clock::time_point deadline);
    QString tlsFailure() const;

    DBResult<DBDone> sendRaw(QByteArrayView bytes, std::optional<Clock::time_point> deadline);
    // One plain receive into `into`: the count, or 0 at the end of the stream.
    DBResult<qsizetype> receiveRaw(char* into, qsizetype max, std::optional<Clock::time_point> deadline);
    DBResult<DBDone> flushTLS(std::optional<Clock::time_point> deadline);
    DBResult<DBDone> feedTLS(std::optional<Clock::time_point> deadline);
    DBResult<qsizetype> receiveTLS(char* into, qsizetype max);
    DBResult<qsizetype> receiveMemory(char* into, qsizetype max);

    void closeSocket();
    // Room for one receive at the end of the buffer, dropping consumed bytes
    // now and then rather than on every message.
    char* reserveTail();

    QString host_;
    quint16 port_ = 0;
    Options options_;
    std::shared_ptr<DBCancel> cancel_;
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO* in_ = nullptr;  // network bytes for TLS to read (owned by ssl_)
    BIO* out_ = nullptr; // TLS bytes to send (owned by ssl_)
    bool socketEnded_ = false;
    std::optional<Clock::time_point> deadline_;
    QByteArray tlsScratch_;

    QByteArray buffer_;
    qsizetype offset_ = 0;

    bool memory_ = false;
    std::deque<QByteArray> chunks_;
    QByteArray written_;
};

} // namespace mirelto
