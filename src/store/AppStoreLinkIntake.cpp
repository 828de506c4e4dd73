#include "store/AppStore.h"

#include "link/DebugServer.h"
#include "store/IntakeDigest.h"

#include <QElapsedTimer>

namespace mirelto {

namespace {

// Events of one connection taken before the next connection has its turn:
// enough to keep the per-event overhead small, few enough that an app
// flooding the link cannot keep another's messages waiting.
constexpr int sliceEvents = 64;
// Slices taken before what they appended goes to the lists.
constexpr int flushSlices = 16;

} // namespace

void AppStore::takeLinkBatch(LinkBatch batch)
{
    qint64 unused = 0;
    for (LinkEvent& event : batch) {
        // The store has no use for a connection becoming ready.
        if (event.type == LinkEvent::Type::Open) {
            unused += event.bytes;
            continue;
        }
        std::deque<LinkEvent>& queue = linkQueues_[event.connection];
        if (queue.empty())
            linkTurns_.push_back(event.connection);
        queue.push_back(std::move(event));
        ++pendingLinkEvents_;
    }
    server_->taken(unused);
    if (!linkTimer_) {
        linkTimer_ = new QTimer(this);
        linkTimer_->setSingleShot(true);
        linkTimer_->setInterval(0);
        connect(linkTimer_, &QTimer::timeout, this, &AppStore::takeLinkTurn);
    }
    if (!linkTurns_.empty() && !linkTimer_->isActive())
        linkTimer_->start();
}

void AppStore::takeLinkTurn()
{
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    int slices = 0;
    {
        IntakeScope scope(*this);
        while (!linkTurns_.empty()) {
            const QUuid conn = linkTurns_.front();
            linkTurns_.pop_front();
            const auto it = linkQueues_.find(conn);
            if (it == linkQueues_.end())
                continue;
            for (int n = 0; n < sliceEvents && !it->second.empty(); ++n) {
                LinkEvent event = std::move(it->second.front());
                it->second.pop_front();
                --pendingLinkEvents_;
                bytes += event.bytes;
                takeLinkEvent(event);
            }
            if (it->second.empty())
                linkQueues_.erase(it);
            else
                linkTurns_.push_back(conn);
            // Appending (and dropping what the caps push out) is part of
            // the turn's work, so it happens within the budget too.
            if (++slices % flushSlices == 0) {
                flushIntake();
                // Given back as the turn goes, so the link reads and decodes
                // the next messages while this turn takes in the rest.
                server_->taken(bytes);
                bytes = 0;
            }
            if (clock.nsecsElapsed() > intakeBudgetNs)
                break;
        }
    }
    server_->taken(bytes);
    if (!linkTurns_.empty())
        linkTimer_->start();
}

void AppStore::takeLinkEvent(LinkEvent& event)
{
    const QUuid& conn = event.connection;
    switch (event.type) {
    case LinkEvent::Type::Open:
        break;
    case LinkEvent::Type::Status:
        serverStatus(event.flag, event.text);
        break;
    case LinkEvent::Type::HandshakeFailed:
        handshakeFailed(event.flag);
        break;
    case LinkEvent::Type::Close:
        if (!holdWhileReplaying(conn, std::nullopt, false))
            closed(conn);
        break;
    case LinkEvent::Type::Message: {
        if (holdWhileReplaying(conn, event.message, event.flag))
            break;
        auto* d = static_cast<Digest*>(event.digest.get());
        if (d) {
            take(conn, event.message, event.flag, *d);
        } else {
            const std::unique_ptr<Digest> made = digest(event.message);
            take(conn, event.message, event.flag, *made);
        }
        record(conn, event.message);
        break;
    }
    }
}

} // namespace mirelto
