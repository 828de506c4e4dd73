/*
 * Serves JSON-RPC over HTTP from a worker thread and carries the messages to the owner's thread
 * and back. A socket goes through accept, receive, respond, answer and drop on the worker's
 * thread; in between, respond posts the parsed messages to the owner's thread, which posts the
 * replies back to finish. Both hops and the timers know a connection by its number and look it up
 * again, so a late one finds nothing instead of a deleted socket. The two threads share the token
 * under its mutex and two atomic integers; the rest of the connection state belongs to the worker.
 */
#include "mcp/McpServer.h"

#include "platform/Crypto.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace mirelto {

namespace {

// Caps both one read and the socket's own buffer, so a peer that sends faster than it is parsed is
// held back by TCP instead of filling memory.
constexpr qint64 readChunk = 65536;

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The result is a view into the caller's text and must not outlive it. Emptiness is tested before
// front() and back(), which need a character to look at; text made of blanks alone comes out
// empty.
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// These errors answer the HTTP request as a whole, before a message's id is known, so the id is
// left as a default JSONValue.
QByteArray jsonRpcError(int code, const char* message)
{
    const JSONValue error = JSONValue::object(
        {{QStringLiteral("jsonrpc"), JSONValue("2.0")},
         {QStringLiteral("id"), JSONValue()},
         {QStringLiteral("error"),
          JSONValue::object({{QStringLiteral("code"), JSONValue(code)}, {QStringLiteral("message"), JSONValue(message)}})}});
    return error.toCompactJson();
}

} // namespace

struct McpServer::Private {
    QThread thread;
    // Set once by ensureThread, and also the sign that the thread was started. It is read on the
    // owner's thread, including inside the call that respond posts there.
    detail::McpWorker* worker = nullptr;
    // Lives on the owner's thread; what is posted to it dies with the server.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Written by the owner, read on the server's thread for every request.
    std::mutex tokenMutex;
    QByteArray token;
    std::atomic<int> requestTimeoutMs {McpServer::requestTimeoutMs};
    // Raised in receive and lowered in drop, both on the server's thread; atomic because
    // connectionsWithHead reads it from outside.
    std::atomic<int> withHead {0};
};

namespace detail {

// Everything of the server that lives on its thread.
class McpWorker final : public QObject {
public:
    explicit McpWorker(McpServer* server) : server_(server) {}
    // Runs on the worker's thread. The signals are cut before abort(), because abort() emits
    // disconnected, and its handler would erase from the map this loop is walking. The sockets are
    // children of the worker and are deleted with it.
    ~McpWorker() override
    {
        for (auto& [id, connection] : connections_) {
            connection.socket->disconnect(this);
            connection.socket->abort();
        }
    }

    void start(int port);
    void stop();
    // The replies of a POST handed to the owner, back on this thread.
    void finish(quint64 id, bool batch, std::vector<McpServer::Reply> replies);

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        HTTPRequestReader reader;
        QTimer* deadline = nullptr;
        // A request was taken; later bytes are read and ignored.
        bool taken = false;
        // Set when this connection was added to withHead, so that it is counted once however many
        // chunks follow, and drop subtracts exactly what was added.
        bool headCounted = false;
    };

    void report(bool running, const QString& message);
    void closeListener();
    void accept(QTcpSocket* socket);
    void receive(quint64 id);
    void respond(quint64 id, Connection& connection);
    void answer(quint64 id, const McpServer::Answer& answer);
    void drop(quint64 id);

    McpServer* server_;
    QTcpServer* listener_ = nullptr;
    std::unordered_map<quint64, Connection> connections_;
    // Numbers rise and are not reused: the smallest one open is the oldest, and a late timer or
    // reply cannot reach a newer connection by mistake.
    quint64 nextId_ = 0;
};

// The call is queued on the context object, so the callback runs on the owner's thread. The raw
// server pointer holds because the server's destructor destroys the context on that same thread,
// and pending calls go with it.
void McpWorker::report(bool running, const QString& message)
{
    McpServer* server = server_;
    QMetaObject::invokeMethod(
        server->d->context.get(), [server, running, message] { server->deliverStatus(running, message); },
        Qt::QueuedConnection);
}

// Sockets the listener still holds are its children and go with it; those already accepted belong
// to the worker and stay open.
void McpWorker::closeListener()
{
    if (!listener_)
        return;
    listener_->close();
    delete listener_;
    listener_ = nullptr;
}

// The old listener goes first, so a restart on the same port can bind. It also means that an
// invalid port or a failed bind leaves nothing listening.
void McpWorker::start(int port)
{
    closeListener();
    // Tested before the cast to quint16, which would wrap 65536 to 0, and Qt takes port 0 as leave
    // to pick any free port.
    if (port <= 0 || port > 65535) {
        report(false, QStringLiteral("Invalid port"));
        return;
    }
    auto* listener = new QTcpServer(this);
    // Qt stops accepting once its pending queue is full. The limit is lifted so that newcomers
    // reach accept, which decides who gives way.
    listener->setMaxPendingConnections(std::numeric_limits<int>::max());
    // The loopback address only; Qt binds with SO_REUSEADDR on Unix, so a
    // restart can take the port again at once, and never shares it.
    if (!listener->listen(QHostAddress(QHostAddress::LocalHost), quint16(port))) {
        // Copied out first, since the text belongs to the listener deleted on the next line.
        const QString text = listener->errorString();
        delete listener;
        report(false, text);
        return;
    }
    listener_ = listener;
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        // One signal may stand for several waiting sockets, so the queue is emptied until it
        // yields null.
        while (QTcpSocket* socket = listener->nextPendingConnection())
            accept(socket);
    });
    report(true, QString());
}

void McpWorker::stop()
{
    closeListener();
    report(false, QString());
}

void McpWorker::accept(QTcpSocket* socket)
{
    // Owned by the worker, so a restart's new listener does not take them.
    socket->setParent(this);
    if (connections_.size() >= size_t(McpServer::maxConnections)) {
        // Idle sockets give way, so a program that holds many open cannot
        // lock agents out; one whose head is in is served to the end.
        std::optional<quint64> oldest;
        // Looks for the smallest number without a request head. With 4, 7 and 9 open and the head
        // of 4 already in, 7 is dropped.
        for (const auto& [id, connection] : connections_) {
            if (!connection.taken && !connection.reader.hasHead() && (!oldest || id < *oldest))
                oldest = id;
        }
        if (!oldest) {
            // This socket has no entry and no connected signals yet, so it can be deleted at once;
            // drop has to use deleteLater.
            socket->abort();
            delete socket;
            return;
        }
        drop(*oldest);
    }
    const quint64 id = ++nextId_;
    Connection& connection = connections_[id];
    connection.socket = socket;
    socket->setReadBufferSize(readChunk);
    // A child of the socket, so it goes when the socket does. It limits the wait for the request,
    // not the owner's work: receive stops it once the request is complete.
    connection.deadline = new QTimer(socket);
    connection.deadline->setSingleShot(true);
    connect(connection.deadline, &QTimer::timeout, this, [this, id] {
        const auto it = connections_.find(id);
        if (it != connections_.end() && !it->second.taken)
            drop(id);
    });
    connection.deadline->start(server_->d->requestTimeoutMs.load());
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id](QAbstractSocket::SocketError) { drop(id); });
    // Bytes that came before readyRead was connected may raise no further signal, so they are read
    // now. This stays the last step, because receive may drop the connection and leave the
    // reference above dangling.
    if (socket->bytesAvailable() > 0)
        receive(id);
}

void McpWorker::receive(quint64 id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    Connection& connection = it->second;
    if (connection.taken) {
        // Bytes beyond the request are read and dropped, so that closing
        // the socket does not reset it under the answer.
        connection.socket->skip(connection.socket->bytesAvailable());
        return;
    }
    while (connection.socket->bytesAvailable() > 0) {
        // Keeps the read between 1 and 65536 bytes whatever the reader asks for: 200000 is read in
        // several rounds, and 0 still reads one byte, so the loop moves on.
        const qint64 want = std::min<qint64>(readChunk, std::max<qint64>(1, connection.reader.wanted()));
        const QByteArray chunk = connection.socket->read(want);
        if (chunk.isEmpty())
            break;
        const HTTPRequestReader::State state = connection.reader.append(chunk);
        // Counted before the state is looked at, because the same chunk can bring the head and
        // also end the request or get it refused.
        if (connection.reader.hasHead() && !connection.headCounted) {
            connection.headCounted = true;
            ++server_->d->withHead;
        }
        switch (state) {
        case HTTPRequestReader::State::reading:
            continue;
        case HTTPRequestReader::State::refused:
            // Erases the entry that `connection` refers to, so the loop must be left at once.
            drop(id);
            return;
        case HTTPRequestReader::State::complete:
            // Set before respond, so that bytes arriving while the owner works are skipped and not
            // parsed as a second request.
            connection.taken = true;
            connection.deadline->stop();
            connection.socket->skip(connection.socket->bytesAvailable());
            respond(id, connection);
            return;
        }
    }
}

// Settles on this thread what needs no owner: refusals and parse errors. What is left is posted to
// the owner's thread in one call.
void McpWorker::respond(quint64 id, Connection& connection)
{
    const HTTPRequest& request = connection.reader.request();
    QByteArray token;
    {
        // The token is copied under the lock and the check runs on the copy, so setToken does not
        // wait for a request to be checked.
        std::lock_guard lock(server_->d->tokenMutex);
        token = server_->d->token;
    }
    if (const std::optional<McpServer::Answer> refused = McpServer::check(request, token)) {
        answer(id, *refused);
        return;
    }
    bool batch = false;
    std::optional<std::vector<JSONValue>> messages = McpServer::messages(request.body, &batch);
    if (!messages) {
        answer(id, McpServer::parseError());
        return;
    }
    McpServer* server = server_;
    QMetaObject::invokeMethod(
        server->d->context.get(),
        [server, id, batch, messages = std::move(*messages)] {
            std::vector<McpServer::Reply> replies;
            if (server->onRequest) {
                // A message without a reply adds nothing, so there may be fewer replies than
                // messages: a batch of three with one notification gives two.
                for (const JSONValue& message : messages) {
                    if (std::optional<McpServer::Reply> reply = server->onRequest(message))
                        replies.push_back(std::move(*reply));
                }
            }
            // Safe to read here: the destructor deletes the worker and then the context without
            // returning to the owner's event loop, so this call runs before both or not at all.
            McpWorker* worker = server->d->worker;
            QMetaObject::invokeMethod(
                worker, [worker, id, batch, replies] { worker->finish(id, batch, replies); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void McpWorker::finish(quint64 id, bool batch, std::vector<McpServer::Reply> replies)
{
    // The peer may have left while the owner worked. Testing this before the builds saves making a
    // large reply that has nowhere to go.
    if (connections_.find(id) == connections_.end())
        return;
    // Reached when the POST held nothing but notifications, or an empty batch.
    if (replies.empty()) {
        answer(id, {"202 Accepted", "text/plain", {}});
        return;
    }
    JSONArray built;
    built.reserve(replies.size());
    for (McpServer::Reply& reply : replies)
        built.push_back(reply.build ? reply.build() : std::move(reply.value));
    // The shape follows the request and not the count: a batch with one reply still gives an array
    // of one. A single message has at most one reply, so front() is the whole answer.
    const JSONValue body = batch ? JSONValue(std::move(built)) : std::move(built.front());
    JSONWriteResult written = body.write({});
    answer(id, {"200 OK", "application/json", written.ok ? std::move(written.bytes) : QByteArray()});
}

void McpWorker::answer(quint64 id, const McpServer::Answer& answer)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    it->second.taken = true;
    socket->write(McpServer::write(answer));
    // Closed once the answer is out; a peer that does not take it is dropped.
    QTimer::singleShot(McpServer::lingerMs, socket, [this, id] { drop(id); });
    // Qt sends what is buffered, then emits disconnected, which leads to drop and ends the timer
    // along with the socket. With nothing left to send this can happen inside the call, so nothing
    // may use `it` afterwards.
    socket->disconnectFromHost();
}

// The common end of a connection, reached from signals, timers and refusals. A second call for the
// same number finds no entry and does nothing.
void McpWorker::drop(quint64 id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    QTcpSocket* socket = it->second.socket;
    if (it->second.headCounted)
        --server_->d->withHead;
    // Erased before abort(), whose signals could otherwise lead back here for the same entry.
    // deleteLater is needed because drop often runs inside a signal of this very socket or its
    // timer.
    connections_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace detail

McpServer::McpServer() : d(std::make_unique<Private>())
{
    d->thread.setObjectName(QStringLiteral("mirelto.mcp"));
}

// The order matters. Sockets and timers must be destroyed on their own thread, so the worker is
// deleted there while this one waits; then the thread can end, and the context takes the remaining
// posted calls with it. Running this on the server's own thread would deadlock.
McpServer::~McpServer()
{
    if (d->worker) {
        detail::McpWorker* worker = d->worker;
        QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        d->thread.quit();
        d->thread.wait();
    }
    d->context.reset();
}

// The worker has no parent, as Qt does not move an object that has one. Calls posted before the
// event loop runs wait in its queue.
void McpServer::ensureThread()
{
    if (d->worker)
        return;
    d->worker = new detail::McpWorker(this);
    d->worker->moveToThread(&d->thread);
    d->thread.start();
}

int McpServer::connectionsWithHead() const
{
    return d->withHead.load();
}

bool McpServer::threadStarted() const
{
    return d->worker != nullptr;
}

void McpServer::start(int port)
{
    ensureThread();
    // Holds the port asked for, even if listening on it fails later.
    port_ = port;
    detail::McpWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker, port] { worker->start(port); }, Qt::QueuedConnection);
}

void McpServer::stop()
{
    // Never started: nothing listens, and no thread is needed to say so.
    if (!d->worker)
        return;
    detail::McpWorker* worker = d->worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

// Takes effect with the next request checked; one already past the check goes on.
void McpServer::setToken(const QString& token)
{
    std::lock_guard lock(d->tokenMutex);
    d->token = token.toUtf8();
}

void McpServer::setRequestTimeout(int ms)
{
    d->requestTimeoutMs = ms;
}

void McpServer::deliverStatus(bool running, const QString& message)
{
    if (onStatus)
        onStatus(running, message);
}

bool McpServer::isLocal(QStringView value)
{
    QStringView text = trimmedBlanks(value);
    if (text.startsWith(u"http://"))
        text = text.mid(7);
    if (text.startsWith(u"https://"))
        text = text.mid(8);
    QStringView host;
    // An IPv6 address contains colons, so its end is found by the bracket: in "[::1]:80" the
    // bracket closes at index 4, and the three characters from index 1 are "::1".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        host = close < 0 ? text.mid(1) : text.mid(1, close - 1);
    } else {
        qsizetype end = text.size();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u':' || text[i] == u'/') {
                end = i;
                break;
            }
        }
        host = text.left(end);
    }
    return host == u"127.0.0.1" || host == u"localhost" || host == u"::1";
}

// The first failing test decides the answer. The token is tested before the method, so a caller
// without it gets 401 whatever method it used.
std::optional<McpServer::Answer> McpServer::check(const HTTPRequest& request, QByteArrayView token)
{
    const Answer forbidden {"403 Forbidden", "text/plain", "Forbidden"};
    // A missing Host counts as empty text and is refused.
    if (!isLocal(request.header(u"host").value_or(QString())))
        return forbidden;
    // Browsers name the calling page's origin, while other clients often send none; so a missing
    // Origin passes and a foreign one is refused.
    if (const std::optional<QString> origin = request.header(u"origin"); origin && !isLocal(*origin))
        return forbidden;
    if (request.path != u"/mcp")
        return Answer {"404 Not Found", "text/plain", {}};
    const Answer unauthorized {"401 Unauthorized", "application/json",
                               jsonRpcError(-32001, "Missing or wrong MirelTo MCP token")};
    // With an empty token the expected text below would be "Bearer " alone, which a client could
    // simply send.
    if (token.isEmpty())
        return unauthorized;
    const std::optional<QString> authorization = request.header(u"authorization");
    if (!authorization)
        return unauthorized;
    const QByteArray sent = authorization->toUtf8();
    const QByteArray expected = QByteArray("Bearer ") + token.toByteArray();
    if (sent.size() != expected.size() || !Crypto::equalSecrets(sent, expected))
        return unauthorized;
    if (request.method == u"POST")
        return std::nullopt;
    if (request.method == u"DELETE")
        return Answer {"200 OK", "text/plain", {}};
    return Answer {"405 Method Not Allowed", "text/plain", {}};
}

McpServer::Answer McpServer::parseError()
{
    return {"400 Bad Request", "application/json", jsonRpcError(-32700, "Parse error")};
}

std::optional<std::vector<JSONValue>> McpServer::messages(const QByteArray& body, bool* batch)
{
    JSONParseResult parsed = JSONValue::parseUtf8(body);
    if (!parsed)
        return std::nullopt;
    const JSONValue& value = *parsed.value;
    if (value.isArray()) {
        const JSONArray& items = value.toArray();
        // True for an empty array too, which becomes a batch of no messages. An array such as [1,
        // {}] fails the test and falls through to a single empty object.
        if (std::all_of(items.begin(), items.end(), [](const JSONValue& v) { return v.isObject(); })) {
            *batch = true;
            return items;
        }
    }
    *batch = false;
    return std::vector<JSONValue> {value.isObject() ? value : JSONValue::object()};
}

QByteArray McpServer::write(const Answer& answer)
{
    QByteArray out;
    out.reserve(160 + answer.body.size());
    out += "HTTP/1.1 ";
    out += answer.status;
    out += "\r\nContent-Type: ";
    out += answer.contentType;
    out += "\r\nContent-Length: ";
    // Counts bytes, not characters, which is what HTTP asks for; the body is already encoded here.
    out += QByteArray::number(answer.body.size());
    out += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    out += answer.body;
    return out;
}

} // namespace mirelto
