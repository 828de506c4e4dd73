#pragma once

#include "store/JSONValue.h"

#include <QObject>
#include <QString>

#include <deque>

namespace mirelto {

// Anonymous usage statistics: usage events by dotted name with a few
// properties, queued while statistics are switched on.
class Telemetry : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype queueCap = 500;

    struct Event {
        QString name;
        JSONValue props;
        qint64 at = 0;
    };

    static Telemetry& shared();

    // Whether statistics are switched on ("telemetry.enabled", on when absent
    // or not a boolean).
    bool enabled() const;

    // Queues one event stamped with the current time when statistics are on;
    // only the newest events are kept.
    void track(const QString& name, const JSONValue& props);

    const std::deque<Event>& queue() const { return queue_; }

private:
    Telemetry() = default;

    std::deque<Event> queue_;
};

} // namespace mirelto
