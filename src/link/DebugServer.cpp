#include "link/DebugServer.h"

#include "link/Bonjour.h"
#include "link/LinkConnection.h"
#include "store/JSONValue.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>

#include <atomic>
#include <deque>
#include <unordered_map>

namespace mirelto {

namespace {

// How long a closing connection may take to hand its last bytes to the peer.
constexpr int lingerMs = 5000;
// Bytes read from one socket at a time, and what Qt may hold for a socket
// before it stops reading it: with the budget spent, the rest stays in the
// kernel, whose full buffers hold the app back.
constexpr qint64 readChunk = 64 * 1024;
// A connection must finish its WebSocket upgrade within this time: a kit
// does it at once, and half-open connections would otherwise be held for good.
constexpr int upgradeDeadlineMs = 10000;
// Connections still in their upgrade at once; a newcomer past it takes the
// place of the oldest, so a crowd of idle sockets cannot keep real apps out.
constexpr qsizetype maxPendingUpgrades = 64;
// Bytes written to a connection that its peer has not read yet. A peer past
// it does not read at all (a kit reads every answer at once): it is closed
// with 1008 and its buffers are freed instead of growing without end.
constexpr qint64 maxUnsentBytes = 8 * 1024 * 1024;
// Accepting pauses this long when the system refuses a connection (out of
// file descriptors), instead of retrying in a busy loop.
constexpr int acceptRetryMs = 500;
// File descriptors kept for everything else the program opens.
constexpr qint64 reservedFiles = 256;
// Connections at once, whatever the open-file limit allows.
constexpr qint64 mostConnections = 4096;
// The status of the close frame an app gets when the desktop quits.
constexpr quint16 closeGoingAway = 1001;

// Raises the soft open-file limit to the hard one and returns how many
// connections the link may hold below it.
qsizetype connectionLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 512;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const qint64 soft = limit.rlim_cur == RLIM_INFINITY ? mostConnections + reservedFiles : qint64(limit.rlim_cur);
    return qsizetype(std::clamp<qint64>(soft - reservedFiles, 16, mostConnections));
}

struct UuidHash {
    size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
};

} // namespace

struct DebugServer::Private {
    QThread thread;
    detail::ServerWorker* worker = nullptr;
    qint64 budget = defaultInFlightBudget;
    std::atomic<qint64> inFlight{0};
    std::atomic<qint64> peak{0};
    std::atomic<qint64> stalls{0};
    // Set by the server thread when it stopped reading; whoever clears it
    // wakes the reading up again.
    std::atomic<bool> stalled{false};
};

namespace detail {

// Everything of the server that lives on its thread.
class ServerWorker final : public QObject {
public:
    explicit ServerWorker(DebugServer* server) : server_(server), shared_(*server->d), readBuffer_(readChunk, '\0') {}

    ~ServerWorker() override
    {
        for (auto& [id, connection] : connections_) {
            connection.socket->disconnect(this);
            if (connection.opened && !connection.overflowed)
                sayGoingAway(*connection.socket);
            connection.socket->abort();
        }
        connections_.clear();
    }

    void startLocked(int port);
    void write(const QUuid& to, const QByteArray& json);
    // The owner has caught up: read what waited for room.
    void resume();

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        std::unique_ptr<LinkConnection> link;
        bool opened = false;
        // Waits in `stalled_` for room in the budget.
        bool stalled = false;
        // Its peer stopped reading; it goes at the end of this turn.
        bool overflowed = false;
    };

    // The last frame of an app's connection as the desktop quits, handed to
    // the system without waiting for the app's answer.
    void sayGoingAway(QTcpSocket& socket);
    void accept(QTcpSocket* socket);
    void acceptPending();
    void overflow(const QUuid& id);
    void receive(const QUuid& id);
    // Reads what the budget allows; false when the connection must end.
    bool readSome(const QUuid& id, Connection& connection);
    // Ends a connection; `now` discards what is still unsent.
    void drop(const QUuid& id, bool now = false);
    void report(bool ok, const QString& text);
    void emitEvent(LinkEvent event);
    void flush();
    void addInFlight(qint64 bytes);

    DebugServer* server_;
    DebugServer::Private& shared_;
    QPointer<QTcpServer> listener_;
    std::unique_ptr<Bonjour> bonjour_;
    std::unordered_map<QUuid, Connection, UuidHash> connections_;
    // Connections not upgraded yet, oldest first.
    std::deque<QUuid> upgrading_;
    qsizetype maxConnections_ = connectionLimit();
    QTimer acceptRetry_{this};
    // Connections with unread bytes that wait for room, oldest first.
    std::deque<QUuid> stalled_;
    // Bytes of messages not complete yet, over all connections: part of
    // what is in flight, but freed only by more reading.
    qint64 partial_ = 0;
    // The events of this turn, posted together once the turn is over.
    LinkBatch batch_;
    bool flushQueued_ = false;
    // Sum of LinkEvent::bytes given while one socket's bytes are fed.
    qint64 fedEventBytes_ = 0;
    QByteArray readBuffer_;
};

void ServerWorker::addInFlight(qint64 bytes)
{
    const qint64 now = shared_.inFlight.fetch_add(bytes) + bytes;
    qint64 peak = shared_.peak.load();
    while (now > peak && !shared_.peak.compare_exchange_weak(peak, now)) {
    }
}

void ServerWorker::emitEvent(LinkEvent event)
{
    batch_.push_back(std::move(event));
    if (!flushQueued_) {
        flushQueued_ = true;
        // After the socket events already waiting on this thread, so a turn
        // that reads several sockets posts them as one batch.
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void ServerWorker::flush()
{
    flushQueued_ = false;
    if (batch_.empty())
        return;
    auto batch = std::make_shared<LinkBatch>(std::move(batch_));
    batch_ = LinkBatch();
    batch_.reserve(batch->size());
    DebugServer* server = server_;
    QMetaObject::invokeMethod(
        server_->context_.get(), [server, batch] { server->deliver(std::move(*batch)); }, Qt::QueuedConnection);
}

void ServerWorker::report(bool ok, const QString& text)
{
    LinkEvent event;
    event.type = LinkEvent::Type::Status;
    event.flag = ok;
    event.text = text;
    emitEvent(std::move(event));
}

void ServerWorker::startLocked(int port)
{
    if (listener_) {
        listener_->close();
        delete listener_;
    }
    if (bonjour_)
        bonjour_->withdraw();
    if (port < 0 || port > 65535) {
        report(false, QStringLiteral("bad port"));
        return;
    }
    auto* listener = new QTcpServer(this);
    // Connections are taken up to the limit; beyond it Qt stops accepting
    // once a few wait, and the rest wait in the system's backlog.
    listener->setMaxPendingConnections(int(maxPendingUpgrades));
    if (!listener->listen(QHostAddress::Any, quint16(port))) {
        const QString text = listener->errorString();
        delete listener;
        report(false, text);
        return;
    }
    listener_ = listener;
    connect(listener, &QTcpServer::newConnection, this, &ServerWorker::acceptPending);
    // Out of file descriptors the listening socket stays readable; pausing
    // keeps that from spinning, and the apps wait in the backlog meanwhile.
    connect(listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        if (listener_)
            listener_->pauseAccepting();
        acceptRetry_.start(acceptRetryMs);
    });
    acceptRetry_.setSingleShot(true);
    disconnect(&acceptRetry_, nullptr, this, nullptr);
    connect(&acceptRetry_, &QTimer::timeout, this, [this] {
        if (listener_ && qsizetype(connections_.size()) < maxConnections_)
            listener_->resumeAccepting();
        acceptPending();
    });
    report(true, QString());

    if (!bonjour_)
        bonjour_ = std::make_unique<Bonjour>(QStringLiteral("_mirelto._tcp"));
    bonjour_->publish(listener->serverPort());
}

void ServerWorker::acceptPending()
{
    if (!listener_)
        return;
    while (qsizetype(connections_.size()) < maxConnections_) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        if (!socket)
            return;
        accept(socket);
    }
    // Full: the rest wait in the backlog until a connection ends.
    listener_->pauseAccepting();
}

void ServerWorker::sayGoingAway(QTcpSocket& socket)
{
    socket.write(WebSocketFramer::closeFrame(closeGoingAway));
    socket.flush();
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return;
    // The end of the stream follows the frame; unread input is dropped, as
    // closing over it would reset the connection and lose the frame.
    ::shutdown(fd, SHUT_WR);
    for (int i = 0; i < 64 && ::recv(fd, readBuffer_.data(), size_t(readBuffer_.size()), MSG_DONTWAIT) > 0; ++i) {
    }
}

void ServerWorker::overflow(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end() || it->second.overflowed)
        return;
    it->second.overflowed = true;
    QMetaObject::invokeMethod(this, [this, id] { drop(id, true); }, Qt::QueuedConnection);
}

void ServerWorker::accept(QTcpSocket* socket)
{
    const QUuid id = QUuid::createUuid();
    // Owned by the worker, so sockets still draining when the server goes
    // away are freed with it.
    socket->setParent(this);
    socket->setReadBufferSize(readChunk);
    Connection& connection = connections_[id];
    connection.socket = socket;
    connection.link = std::make_unique<LinkConnection>(DebugServer::maxMessageSize);
    LinkConnection& link = *connection.link;
    DebugServer* server = server_;

    link.write = [this, socket, id](QByteArray bytes) {
        socket->write(bytes);
        if (socket->bytesToWrite() > maxUnsentBytes) {
            // Said once; the peer reads it only if it reads at all.
            socket->write(WebSocketFramer::closeFrame(1008));
            overflow(id);
        }
    };
    link.opened = [this, id] {
        auto it = connections_.find(id);
        if (it != connections_.end())
            it->second.opened = true;
        std::erase(upgrading_, id);
        LinkEvent event;
        event.type = LinkEvent::Type::Open;
        event.connection = id;
        emitEvent(std::move(event));
    };
    link.message = [this, server, id, &link](const DecodedMessage& message, bool secure) {
        LinkEvent event;
        event.type = LinkEvent::Type::Message;
        event.flag = secure;
        event.connection = id;
        event.bytes = link.messageBytes();
        fedEventBytes_ += event.bytes;
        if (server->digest)
            event.digest = server->digest(message);
        std::optional<JSONValue> tree;
        if (!event.digest || event.digest->needsTree)
            tree = message.toTree();
        event.message = LinkMessage(message.text.toByteArray(), std::move(tree));
        emitEvent(std::move(event));
    };
    link.handshakeFailed = [this, id](bool broken) {
        LinkEvent event;
        event.type = LinkEvent::Type::HandshakeFailed;
        event.flag = broken;
        event.connection = id;
        emitEvent(std::move(event));
    };

    upgrading_.push_back(id);
    if (qsizetype(upgrading_.size()) > maxPendingUpgrades)
        drop(upgrading_.front(), true);
    QTimer::singleShot(upgradeDeadlineMs, socket, [this, id] {
        auto it = connections_.find(id);
        if (it != connections_.end() && !it->second.opened)
            drop(id, true);
    });

    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) { drop(id); });
    if (socket->bytesAvailable() > 0)
        receive(id);
}

void ServerWorker::receive(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end() || it->second.stalled || it->second.overflowed)
        return;
    if (!readSome(id, it->second))
        drop(id);
}

bool ServerWorker::readSome(const QUuid& id, Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    LinkConnection& link = *connection.link;
    // One message is decoded, opened and batched before the next is read.
    while (socket->bytesAvailable() > 0) {
        qint64 room = shared_.budget - shared_.inFlight.load();
        if (room <= 0) {
            // Only finishing a message can free room once nothing else is in
            // flight; then the budget gives way rather than stall for good.
            const bool onlyPartial = shared_.inFlight.load() <= partial_;
            if (!onlyPartial) {
                connection.stalled = true;
                stalled_.push_back(id);
                shared_.stalled = true;
                ++shared_.stalls;
                // The owner may have caught up before the flag was seen.
                if (shared_.inFlight.load() < shared_.budget && shared_.stalled.exchange(false))
                    QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
                return true;
            }
            room = readChunk;
        }
        const qint64 n = socket->read(readBuffer_.data(), std::min(room, readChunk));
        if (n <= 0)
            break;
        addInFlight(n);
        const qsizetype before = link.buffered();
        fedEventBytes_ = 0;
        const bool alive = link.feed(QByteArrayView(readBuffer_.constData(), n));
        const qsizetype after = link.buffered();
        partial_ += after - before;
        // What was read went into this turn's events, is still held for a
        // message not complete yet, or is done with (control frames,
        // ignored messages, the request head).
        shared_.inFlight -= n + before - after - fedEventBytes_;
        if (!alive)
            return false;
        if (connection.overflowed)
            return true;
    }
    return true;
}

void ServerWorker::resume()
{
    std::deque<QUuid> waiting = std::move(stalled_);
    stalled_.clear();
    while (!waiting.empty()) {
        const QUuid id = waiting.front();
        waiting.pop_front();
        auto it = connections_.find(id);
        if (it == connections_.end())
            continue;
        it->second.stalled = false;
        if (!readSome(id, it->second)) {
            drop(id);
            continue;
        }
        if (it->second.stalled) {
            // Room ran out again: those not reached yet go first next time.
            stalled_.pop_back();
            waiting.push_back(id);
            for (const QUuid& w : waiting) {
                auto wi = connections_.find(w);
                if (wi != connections_.end()) {
                    wi->second.stalled = true;
                    stalled_.push_back(w);
                }
            }
            return;
        }
    }
}

void ServerWorker::write(const QUuid& to, const QByteArray& json)
{
    auto it = connections_.find(to);
    if (it == connections_.end() || it->second.overflowed)
        return;
    it->second.link->send(json);
}

void ServerWorker::drop(const QUuid& id, bool now)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    if (!it->second.opened)
        std::erase(upgrading_, id);
    QTcpSocket* socket = it->second.socket;
    const bool opened = it->second.opened;
    const qsizetype held = it->second.link->buffered();
    partial_ -= held;
    shared_.inFlight -= held;
    connections_.erase(it);

    socket->disconnect(this);
    if (now) {
        // Nothing more is owed to this peer: free its buffers at once.
        socket->abort();
        socket->deleteLater();
    } else {
        // Let a final close frame or handshake answer reach the peer, but
        // never wait for a peer that does not read.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(lingerMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->disconnectFromHost();
    }
    // A place is free again for an app waiting in the backlog.
    if (listener_ && !acceptRetry_.isActive() && qsizetype(connections_.size()) < maxConnections_) {
        listener_->resumeAccepting();
        QMetaObject::invokeMethod(this, [this] { acceptPending(); }, Qt::QueuedConnection);
    }

    if (opened) {
        LinkEvent event;
        event.type = LinkEvent::Type::Close;
        event.connection = id;
        emitEvent(std::move(event));
    }
}

} // namespace detail

DebugServer::DebugServer() : d(std::make_unique<Private>()), context_(std::make_unique<QObject>())
{
    d->thread.setObjectName(QStringLiteral("mirelto.server"));
    d->worker = new detail::ServerWorker(this);
    d->worker->moveToThread(&d->thread);
    d->thread.start();
}

DebugServer::~DebugServer()
{
    detail::ServerWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

void DebugServer::start(int port)
{
    detail::ServerWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, port] { worker->startLocked(port); }, Qt::QueuedConnection);
}

void DebugServer::deliver(LinkBatch batch)
{
    if (onBatch) {
        onBatch(std::move(batch));
        return;
    }
    qint64 bytes = 0;
    for (LinkEvent& event : batch) {
        bytes += event.bytes;
        switch (event.type) {
        case LinkEvent::Type::Open:
            if (onOpen)
                onOpen(event.connection);
            break;
        case LinkEvent::Type::Message:
            if (onMessage)
                onMessage(event.connection, event.message.tree(), event.flag);
            break;
        case LinkEvent::Type::Close:
            if (onClose)
                onClose(event.connection);
            break;
        case LinkEvent::Type::HandshakeFailed:
            if (onHandshakeFailed)
                onHandshakeFailed(event.connection, event.flag);
            break;
        case LinkEvent::Type::Status:
            if (onStatus)
                onStatus(event.flag, event.text);
            break;
        }
    }
    taken(bytes);
}

void DebugServer::taken(qint64 bytes)
{
    if (bytes == 0)
        return;
    const qint64 left = d->inFlight.fetch_sub(bytes) - bytes;
    // Reading resumes once a quarter of the budget is free again, so it does
    // not stop and start at every message.
    if (left <= d->budget - d->budget / 4 && d->stalled.load() && d->stalled.exchange(false)) {
        detail::ServerWorker* worker = d->worker;
        QMetaObject::invokeMethod(worker, [worker] { worker->resume(); }, Qt::QueuedConnection);
    }
}

void DebugServer::setInFlightBudget(qint64 bytes)
{
    d->budget = std::max<qint64>(bytes, 1);
}

qint64 DebugServer::inFlightBudget() const
{
    return d->budget;
}

qint64 DebugServer::inFlightBytes() const
{
    return d->inFlight.load();
}

qint64 DebugServer::peakInFlightBytes() const
{
    return d->peak.load();
}

qint64 DebugServer::readStalls() const
{
    return d->stalls.load();
}

void DebugServer::send(const JSONValue& message, const QUuid& to)
{
    JSONWriteResult written = message.write({});
    if (!written.ok)
        return;
    detail::ServerWorker* worker = d->worker;
    QMetaObject::invokeMethod(
        worker, [worker, to, bytes = std::move(written.bytes)] { worker->write(to, bytes); }, Qt::QueuedConnection);
}

} // namespace mirelto
