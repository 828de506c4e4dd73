#pragma once

#include "link/LinkEvent.h"

#include <QByteArray>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace mirelto {

namespace detail {

// The in-flight byte budget of the link, shared by the thread that reads the
// sockets and the decoders that consume what it read.
struct LinkBudget {
    qint64 budget = 0;
    // Bytes read and not yet taken by the owner, and the most there were.
    std::atomic<qint64> inFlight{0};
    std::atomic<qint64> peak{0};
    std::atomic<qint64> stalls{0};
    // Of those, the bytes held for messages not complete yet: freed only by
    // more reading.
    std::atomic<qint64> partial{0};
    // Set by the reading thread when it stopped reading; whoever clears it
    // wakes the reading up again.
    std::atomic<bool> stalled{false};

    void add(qint64 bytes)
    {
        const qint64 now = inFlight.fetch_add(bytes) + bytes;
        qint64 most = peak.load();
        while (now > most && !peak.compare_exchange_weak(most, now)) {
        }
    }
    // Whether reading would go on now: room in the budget, or nothing in
    // flight but unfinished messages, which only more reading completes.
    bool hasRoom(qint64 below) const
    {
        const qint64 now = inFlight.load();
        return now < below || now <= partial.load();
    }
};

// What a decoder hands back to the thread that owns the sockets, in order.
struct LinkOutput {
    enum class Kind : quint8 { Write, Opened, End };
    Kind kind = Kind::Write;
    QUuid connection;
    QByteArray bytes;
};

// Decodes the bytes of a few connections on a thread of its own: the
// WebSocket layer, unmasking, parsing, the encrypted channel and the owner's
// digest of each message. A connection lives on one decoder for good, so its
// events leave in the order its bytes came. Events go to the owner and
// output to the socket thread in one batch each per turn of this thread.
class LinkDecoder final {
public:
    struct Hooks {
        // The owner's reading of a message; may be empty.
        std::function<std::unique_ptr<LinkDigest>(const DecodedMessage& message)> digest;
        // Hands a batch of events to the owner.
        std::function<void(LinkBatch batch)> deliver;
        // Hands output to the socket thread.
        std::function<void(std::vector<LinkOutput> output)> output;
        // Room in the budget may have come back.
        std::function<void()> freed;
    };

    LinkDecoder(const QString& name, qsizetype maxMessageSize, LinkBudget& budget, Hooks hooks);
    // Ends the decoder's thread; what it had not done yet is dropped.
    ~LinkDecoder();
    LinkDecoder(const LinkDecoder&) = delete;
    LinkDecoder& operator=(const LinkDecoder&) = delete;

    // Each posts to the decoder's thread.
    // Bytes read from a connection, counted in the budget.
    void feed(const QUuid& id, QByteArray bytes);
    // A message for the peer as compact JSON text (sealed when the channel is encrypted).
    void send(const QUuid& id, QByteArray json);
    // The connection is gone: its Close follows its last message.
    void remove(const QUuid& id);

    // Connections given to this decoder and not removed yet; kept by the
    // socket thread, which chooses the decoder of a new connection.
    int load = 0;

private:
    class Worker;
    std::unique_ptr<QThread> thread_;
    Worker* worker_;
};

} // namespace detail

} // namespace mirelto
