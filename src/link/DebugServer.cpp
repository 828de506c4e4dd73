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

#include <unordered_map>

namespace mirelto {

namespace {

// How long a closing connection may take to hand its last bytes to the peer.
constexpr int lingerMs = 5000;

struct UuidHash {
    size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
};

} // namespace

namespace detail {

// Everything of the server that lives on its thread.
class ServerWorker final : public QObject {
public:
    explicit ServerWorker(DebugServer* server) : server_(server) {}

    ~ServerWorker() override
    {
        for (auto& [id, connection] : connections_) {
            connection.socket->disconnect(this);
            connection.socket->abort();
        }
        connections_.clear();
    }

    void startLocked(int port);
    void write(const QUuid& to, const QByteArray& json);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        std::unique_ptr<LinkConnection> link;
        bool opened = false;
    };

    void accept(QTcpSocket* socket);
    void receive(const QUuid& id);
    void drop(const QUuid& id);
    void report(bool ok, const QString& text);

    template <typename F>
    void post(F&& f)
    {
        QMetaObject::invokeMethod(server_->context_.get(), std::forward<F>(f), Qt::QueuedConnection);
    }

    DebugServer* server_;
    QPointer<QTcpServer> listener_;
    std::unique_ptr<Bonjour> bonjour_;
    std::unordered_map<QUuid, Connection, UuidHash> connections_;
};

void ServerWorker::report(bool ok, const QString& text)
{
    DebugServer* server = server_;
    post([server, ok, text] {
        if (server->onStatus)
            server->onStatus(ok, text);
    });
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
    // Every connection is taken at once, so Qt's own queue never fills.
    listener->setMaxPendingConnections(std::numeric_limits<int>::max());
    if (!listener->listen(QHostAddress::Any, quint16(port))) {
        const QString text = listener->errorString();
        delete listener;
        report(false, text);
        return;
    }
    listener_ = listener;
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        while (QTcpSocket* socket = listener->nextPendingConnection())
            accept(socket);
    });
    connect(listener, &QTcpServer::acceptError, this,
            [this, listener](QAbstractSocket::SocketError) { report(false, listener->errorString()); });
    report(true, QString());

    if (!bonjour_)
        bonjour_ = std::make_unique<Bonjour>(QStringLiteral("_mirelto._tcp"));
    bonjour_->publish(listener->serverPort());
}

void ServerWorker::accept(QTcpSocket* socket)
{
    const QUuid id = QUuid::createUuid();
    // Owned by the worker, so sockets still draining when the server goes
    // away are freed with it.
    socket->setParent(this);
    Connection& connection = connections_[id];
    connection.socket = socket;
    connection.link = std::make_unique<LinkConnection>(DebugServer::maxMessageSize);
    LinkConnection& link = *connection.link;
    DebugServer* server = server_;

    link.write = [socket](QByteArray bytes) { socket->write(bytes); };
    link.opened = [this, server, id] {
        auto it = connections_.find(id);
        if (it != connections_.end())
            it->second.opened = true;
        post([server, id] {
            if (server->onOpen)
                server->onOpen(id);
        });
    };
    link.message = [this, server, id](JSONValue message, bool secure) {
        post([server, id, message = std::move(message), secure]() mutable {
            if (server->onMessage)
                server->onMessage(id, std::move(message), secure);
        });
    };
    link.handshakeFailed = [this, server, id](bool broken) {
        post([server, id, broken] {
            if (server->onHandshakeFailed)
                server->onHandshakeFailed(id, broken);
        });
    };

    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) { drop(id); });
    if (socket->bytesAvailable() > 0)
        receive(id);
}

void ServerWorker::receive(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    // One message is decoded, opened and posted before the next is read.
    while (socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(256 * 1024);
        if (!it->second.link->feed(chunk)) {
            drop(id);
            return;
        }
        it = connections_.find(id);
        if (it == connections_.end())
            return;
    }
}

void ServerWorker::write(const QUuid& to, const QByteArray& json)
{
    auto it = connections_.find(to);
    if (it == connections_.end())
        return;
    it->second.link->send(json);
}

void ServerWorker::drop(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    const bool opened = it->second.opened;
    connections_.erase(it);

    socket->disconnect(this);
    // Let a final close frame or handshake answer reach the peer, but never
    // wait for a peer that does not read.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(lingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();

    if (opened) {
        DebugServer* server = server_;
        post([server, id] {
            if (server->onClose)
                server->onClose(id);
        });
    }
}

} // namespace detail

struct DebugServer::Private {
    QThread thread;
    detail::ServerWorker* worker = nullptr;
};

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
