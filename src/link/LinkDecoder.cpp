/*
 * Decodes the bytes of many connections on one thread of its own and gathers the results into
 * batches. The public methods only post to a worker object living on that thread, so its
 * connection map and pending lists need no lock, and calls made from one thread keep their order.
 * Bytes pass through the connection's LinkConnection, whose callbacks add events and socket output
 * to two lists. A queued flush hands both lists to the hooks, while byte counts in the shared
 * budget tell when reading may resume.
 */
#include "link/LinkDecoder.h"

#include "link/LinkConnection.h"

#include <QThread>

#include <unordered_map>

namespace mirelto::detail {

namespace {

struct UUIDHash {
    size_t operator()(const QUuid& id) const noexcept { return qHash(id); }
};

} // namespace

class LinkDecoder::Worker final : public QObject {
public:
    Worker(qsizetype maxMessageSize, LinkBudget& budget, Hooks hooks)
        : maxMessageSize_(maxMessageSize), budget_(budget), hooks_(std::move(hooks))
    {
    }

    void feed(const QUuid& id, const QByteArray& bytes);
    void send(const QUuid& id, const QByteArray& json);
    void remove(const QUuid& id);

private:
    struct Connection {
        std::unique_ptr<LinkConnection> link;
        bool opened = false;
        // Asked to end: what else came from the peer is not read.
        bool ended = false;
    };

    // Returns the entry for this id, creating it and wiring its callbacks on first use. Only
    // feed() calls it, so a connection exists here from its first bytes on.
    Connection& connection(const QUuid& id);
    void emitEvent(LinkEvent event);
    void emitOutput(LinkOutput::Kind kind, const QUuid& id, QByteArray bytes = {});
    void flush();
    // These bytes are out of flight.
    void release(qint64 bytes);

    qsizetype maxMessageSize_;
    LinkBudget& budget_;
    Hooks hooks_;
    std::unordered_map<QUuid, Connection, UUIDHash> connections_;
    // The events and output of this turn, handed on together once it is over.
    LinkBatch batch_;
    std::vector<LinkOutput> output_;
    bool flushQueued_ = false;
    // Sum of LinkEvent::bytes given while one piece of bytes is fed.
    qint64 fedEventBytes_ = 0;
};

LinkDecoder::Worker::Connection& LinkDecoder::Worker::connection(const QUuid& id)
{
    auto it = connections_.find(id);
    if (it != connections_.end())
        return it->second;
    Connection& c = connections_[id];
    c.link = std::make_unique<LinkConnection>(maxMessageSize_);
    LinkConnection* link = c.link.get();
    // A raw pointer into the map is fine here: std::unordered_map keeps its elements in place when
    // it rehashes, and the callbacks die with the entry they point to.
    Connection* self = &c;
    link->write = [this, id](QByteArray bytes) { emitOutput(LinkOutput::Kind::Write, id, std::move(bytes)); };
    link->opened = [this, id, self] {
        self->opened = true;
        LinkEvent event;
        event.type = LinkEvent::Type::Open;
        event.connection = id;
        emitEvent(std::move(event));
        emitOutput(LinkOutput::Kind::Opened, id);
    };
    link->message = [this, id, link](const DecodedMessage& message, bool secure) {
        LinkEvent event;
        event.type = LinkEvent::Type::Message;
        event.flag = secure;
        event.connection = id;
        // The size of the WebSocket message, not of the text inside, so for a sealed message
        // feed() still subtracts what really came off the wire.
        event.bytes = link->messageBytes();
        fedEventBytes_ += event.bytes;
        if (hooks_.digest)
            event.digest = hooks_.digest(message);
        std::optional<JSONValue> tree;
        if (!event.digest || event.digest->needsTree)
            tree = message.toTree();
        // The text is only a view, for an encrypted message into a plaintext that is gone once
        // this callback returns, so the event takes its own copy.
        event.message = LinkMessage(message.text.toByteArray(), std::move(tree));
        emitEvent(std::move(event));
    };
    link->handshakeFailed = [this, id](bool broken) {
        LinkEvent event;
        event.type = LinkEvent::Type::HandshakeFailed;
        event.flag = broken;
        event.connection = id;
        emitEvent(std::move(event));
    };
    return c;
}

void LinkDecoder::Worker::feed(const QUuid& id, const QByteArray& bytes)
{
    Connection& c = connection(id);
    if (c.ended) {
        // These bytes were counted as in flight when read, so they are given back even though
        // nobody decodes them.
        release(bytes.size());
        return;
    }
    LinkConnection& link = *c.link;
    const qsizetype before = link.buffered();
    fedEventBytes_ = 0;
    const bool alive = link.feed(bytes);
    const qsizetype after = link.buffered();
    budget_.partial += after - before;
    // What was fed went into this turn's events, is still held for a message
    // not complete yet, or is done with (control frames, ignored messages,
    // the request head).
    release(bytes.size() + before - after - fedEventBytes_);
    if (!alive) {
        c.ended = true;
        // End follows the writes already queued, so a last reply is handed on before it. The entry
        // stays until remove(), which still has to report the close.
        emitOutput(LinkOutput::Kind::End, id);
    }
}

void LinkDecoder::Worker::send(const QUuid& id, const QByteArray& json)
{
    const auto it = connections_.find(id);
    if (it != connections_.end() && !it->second.ended)
        it->second.link->send(json);
}

void LinkDecoder::Worker::remove(const QUuid& id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end())
        return;
    // Read before the erase, which destroys the link and the partial message it holds.
    const qsizetype held = it->second.link->buffered();
    const bool opened = it->second.opened;
    connections_.erase(it);
    budget_.partial -= held;
    release(held);
    // A peer that never finished the WebSocket handshake caused no Open event, so it gets no Close
    // either.
    if (opened) {
        LinkEvent event;
        event.type = LinkEvent::Type::Close;
        event.connection = id;
        emitEvent(std::move(event));
    }
}

void LinkDecoder::Worker::release(qint64 bytes)
{
    // Zero still goes on to the check below, because feed() may have changed only the partial
    // count. With a budget of 4 MiB the limit passed there is 3 MiB, and the exchange lets just
    // one decoding thread call freed().
    if (bytes != 0)
        budget_.inFlight -= bytes;
    // Reading resumes once a quarter of the budget is free again, as when
    // the owner takes events, or when only unfinished messages are left.
    if (budget_.stalled.load() && budget_.hasRoom(budget_.budget - budget_.budget / 4)
        && budget_.stalled.exchange(false) && hooks_.freed)
        hooks_.freed();
}

void LinkDecoder::Worker::emitEvent(LinkEvent event)
{
    batch_.push_back(std::move(event));
    if (!flushQueued_) {
        flushQueued_ = true;
        // After the bytes already waiting on this thread, so a turn that
        // decodes several pieces hands them on as one batch.
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void LinkDecoder::Worker::emitOutput(LinkOutput::Kind kind, const QUuid& id, QByteArray bytes)
{
    // A frame's header and payload go to the socket as one write.
    if (kind == LinkOutput::Kind::Write && !output_.empty() && output_.back().kind == kind
        && output_.back().connection == id) {
        // Joins only with the last entry, so the order across connections holds: writes for A, A,
        // B, A become three entries.
        output_.back().bytes += bytes;
    } else {
        output_.push_back(LinkOutput{kind, id, std::move(bytes)});
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void LinkDecoder::Worker::flush()
{
    // Cleared before the hooks run, so whatever is added from then on queues a new flush.
    flushQueued_ = false;
    if (!output_.empty()) {
        std::vector<LinkOutput> output = std::move(output_);
        output_ = {};
        hooks_.output(std::move(output));
    }
    if (!batch_.empty()) {
        LinkBatch batch = std::move(batch_);
        batch_ = LinkBatch();
        batch_.reserve(batch.size());
        hooks_.deliver(std::move(batch));
    }
}

LinkDecoder::LinkDecoder(const QString& name, qsizetype maxMessageSize, LinkBudget& budget, Hooks hooks)
    : thread_(std::make_unique<QThread>()), worker_(new Worker(maxMessageSize, budget, std::move(hooks)))
{
    thread_->setObjectName(name);
    worker_->moveToThread(thread_.get());
    thread_->start();
}

LinkDecoder::~LinkDecoder()
{
    Worker* worker = worker_;
    // Runs after the calls posted earlier and deletes the worker on its own thread. The wait would
    // deadlock if the decoder were destroyed from that thread, for instance inside a hook.
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void LinkDecoder::feed(const QUuid& id, QByteArray bytes)
{
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, id, bytes = std::move(bytes)] { worker->feed(id, bytes); }, Qt::QueuedConnection);
}

void LinkDecoder::send(const QUuid& id, QByteArray json)
{
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, id, json = std::move(json)] { worker->send(id, json); }, Qt::QueuedConnection);
}

void LinkDecoder::remove(const QUuid& id)
{
    Worker* worker = worker_;
    // Queued behind the feeds posted before it, so their messages become events ahead of the
    // Close.
    QMetaObject::invokeMethod(worker, [worker, id] { worker->remove(id); }, Qt::QueuedConnection);
}

} // namespace mirelto::detail
