#include "link/DebugServer.h"

#include "link/Bonjour.h"
#include "link/LinkDecoder.h"
#include "link/WebSocketFramer.h"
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

// Connections a decoder takes before another one is started.
constexpr int connectionsPerDecoder = 2;

// Decoders at most: a few cores, leaving the others to the main thread and
// to the rest of the program.
int mostDecoders()
{
    return std::clamp(QThread::idealThreadCount() / 4, 1, 4);
}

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
    detail::LinkBudget budget;
};

namespace detail {

// Everything of the server that lives on its thread.
class ServerWorker final : public QObject {
public:
    explicit ServerWorker(DebugServer* server) : server_(server), shared_(server->d->budget), readBuffer_(readChunk, '\0')
    {
    }

    ~ServerWorker() override
    {
        // First, so that no decoder hands anything to this worker any more.
        decoders_.clear();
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
        // Decodes what is read, on a thread of its own.
        LinkDecoder* decoder = nullptr;
        bool opened = false;
        // Waits in `stalled_` for room in the budget.
        bool stalled = false;
        // Its peer stopped reading; it goes at the end of this turn.
        bool overflowed = false;
        // Its peer closed; it goes once what Qt still holds of it is read.
        bool peerGone = false;
    };

    // The last frame of an app's connection as the desktop quits, handed to
    // the system without waiting for the app's answer.
    void sayGoingAway(QTcpSocket& socket);
    void accept(QTcpSocket* socket);
    LinkDecoder* chooseDecoder();
    // What the decoders hand back: bytes for the sockets, upgrades, ends.
    void takeOutput(std::vector<LinkOutput> output);
    void acceptPending();
    void overflow(const QUuid& id);
    void receive(const QUuid& id);
    void peerClosed(const QUuid& id);
    // Reads what the budget allows and hands it to the connection's decoder;
    // true when its peer has closed and all it sent has been read.
    bool readSome(const QUuid& id, Connection& connection);
    // Ends a connection; `now` discards what is still unsent.
    void drop(const QUuid& id, bool now = false);
    void report(bool ok, const QString& text);
    void emitEvent(LinkEvent event);
    void flush();

    DebugServer* server_;
    LinkBudget& shared_;
    QPointer<QTcpServer> listener_;
    std::unique_ptr<Bonjour> bonjour_;
    std::unordered_map<QUuid, Connection, UuidHash> connections_;
    // Connections not upgraded yet, oldest first.
    std::deque<QUuid> upgrading_;
    qsizetype maxConnections_ = connectionLimit();
    QTimer acceptRetry_{this};
    // Connections with unread bytes that wait for room, oldest first.
    std::deque<QUuid> stalled_;
    // The events of this turn, posted together once the turn is over.
    LinkBatch batch_;
    bool flushQueued_ = false;
    // Started as connections come; they live as long as this worker.
    std::vector<std::unique_ptr<LinkDecoder>> decoders_;
    QByteArray readBuffer_;
};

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

LinkDecoder* ServerWorker::chooseDecoder()
{
    LinkDecoder* least = nullptr;
    for (const auto& decoder : decoders_) {
        if (!least || decoder->load < least->load)
            least = decoder.get();
    }
    if (!least || (least->load >= connectionsPerDecoder && qsizetype(decoders_.size()) < mostDecoders())) {
        LinkDecoder::Hooks hooks;
        DebugServer* server = server_;
        if (server->digest)
            hooks.digest = server->digest;
        hooks.deliver = [server](LinkBatch batch) {
            auto shared = std::make_shared<LinkBatch>(std::move(batch));
            QMetaObject::invokeMethod(
                server->context_.get(), [server, shared] { server->deliver(std::move(*shared)); },
                Qt::QueuedConnection);
        };
        hooks.output = [this](std::vector<LinkOutput> output) {
            QMetaObject::invokeMethod(
                this, [this, output = std::move(output)]() mutable { takeOutput(std::move(output)); },
                Qt::QueuedConnection);
        };
        hooks.freed = [this] { QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection); };
        const QString name = QStringLiteral("mirelto.decode%1").arg(decoders_.size() + 1);
        decoders_.push_back(
            std::make_unique<LinkDecoder>(name, DebugServer::maxMessageSize, shared_, std::move(hooks)));
        least = decoders_.back().get();
    }
    ++least->load;
    return least;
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
    connection.decoder = chooseDecoder();

    upgrading_.push_back(id);
    if (qsizetype(upgrading_.size()) > maxPendingUpgrades)
        drop(upgrading_.front(), true);
    QTimer::singleShot(upgradeDeadlineMs, socket, [this, id] {
        auto it = connections_.find(id);
        if (it != connections_.end() && !it->second.opened)
            drop(id, true);
    });

    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { peerClosed(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            peerClosed(id);
        else
            drop(id);
    });
    if (socket->bytesAvailable() > 0)
        receive(id);
}

void ServerWorker::receive(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end() || it->second.stalled || it->second.overflowed)
        return;
    if (readSome(id, it->second))
        drop(id);
}

void ServerWorker::peerClosed(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // What the app sent before it closed is still to be taken in: while the
    // budget holds reading back, the connection waits for its turn.
    it->second.peerGone = true;
    if (it->second.overflowed || (!it->second.stalled && readSome(id, it->second)))
        drop(id);
}

bool ServerWorker::readSome(const QUuid& id, Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    // What is read is in flight until its decoder is done with it or the
    // owner has taken the messages it held.
    while (socket->bytesAvailable() > 0) {
        qint64 room = shared_.budget - shared_.inFlight.load();
        if (room <= 0) {
            // Only finishing a message can free room once nothing else is in
            // flight; then the budget gives way rather than stall for good.
            const bool onlyPartial = shared_.inFlight.load() <= shared_.partial.load();
            if (!onlyPartial) {
                connection.stalled = true;
                stalled_.push_back(id);
                shared_.stalled = true;
                ++shared_.stalls;
                // The owner or a decoder may have freed room before the flag was seen.
                if (shared_.hasRoom(shared_.budget) && shared_.stalled.exchange(false))
                    QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
                return false;
            }
            room = readChunk;
        }
        // Handed on cut to size, so what waits for a decoder holds no more
        // memory than the budget counts.
        const qint64 n = socket->read(readBuffer_.data(), std::min(room, readChunk));
        if (n <= 0)
            break;
        shared_.add(n);
        connection.decoder->feed(id, QByteArray(readBuffer_.constData(), qsizetype(n)));
    }
    // Not held back by the budget: all there was has been read.
    return connection.peerGone;
}

void ServerWorker::takeOutput(std::vector<LinkOutput> output)
{
    for (LinkOutput& out : output) {
        const auto it = connections_.find(out.connection);
        if (it == connections_.end())
            continue;
        Connection& connection = it->second;
        switch (out.kind) {
        case LinkOutput::Kind::Write: {
            if (connection.overflowed)
                break;
            QTcpSocket* socket = connection.socket;
            socket->write(out.bytes);
            if (socket->bytesToWrite() > maxUnsentBytes) {
                // Said once; the peer reads it only if it reads at all.
                socket->write(WebSocketFramer::closeFrame(1008));
                overflow(out.connection);
            }
            break;
        }
        case LinkOutput::Kind::Opened:
            connection.opened = true;
            std::erase(upgrading_, out.connection);
            break;
        case LinkOutput::Kind::End:
            drop(out.connection);
            break;
        }
    }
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
        if (readSome(id, it->second)) {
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
    it->second.decoder->send(to, json);
}

void ServerWorker::drop(const QUuid& id, bool now)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    if (!it->second.opened)
        std::erase(upgrading_, id);
    QTcpSocket* socket = it->second.socket;
    LinkDecoder* decoder = it->second.decoder;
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

    // After the bytes it was given: the Close follows the last message, and
    // what it held for an unfinished message leaves the budget.
    decoder->remove(id);
    --decoder->load;
}

} // namespace detail

DebugServer::DebugServer() : d(std::make_unique<Private>()), context_(std::make_unique<QObject>())
{
    d->budget.budget = defaultInFlightBudget;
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
    detail::LinkBudget& budget = d->budget;
    budget.inFlight -= bytes;
    // Reading resumes once a quarter of the budget is free again, so it does
    // not stop and start at every message.
    if (budget.stalled.load() && budget.hasRoom(budget.budget - budget.budget / 4) && budget.stalled.exchange(false)) {
        detail::ServerWorker* worker = d->worker;
        QMetaObject::invokeMethod(worker, [worker] { worker->resume(); }, Qt::QueuedConnection);
    }
}

void DebugServer::setInFlightBudget(qint64 bytes)
{
    d->budget.budget = std::max<qint64>(bytes, 1);
}

qint64 DebugServer::inFlightBudget() const
{
    return d->budget.budget;
}

qint64 DebugServer::inFlightBytes() const
{
    return d->budget.inFlight.load();
}

qint64 DebugServer::peakInFlightBytes() const
{
    return d->budget.peak.load();
}

qint64 DebugServer::readStalls() const
{
    return d->budget.stalls.load();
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
