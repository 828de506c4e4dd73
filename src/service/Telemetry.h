#pragma once

#include "json/JSONValue.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>

class QTimer;

namespace mirelto {

class Defaults;
struct HTTPResult;

// Anonymous usage statistics: usage events by dotted name with a few text
// properties, kept in a bounded queue that outlives the process and sent in
// batches to the product's service while statistics are switched on.
class Telemetry : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype queueCap = 500;
    static constexpr qsizetype batchCap = 200;
    static constexpr std::chrono::milliseconds defaultFirstSend{5'000};
    static constexpr std::chrono::milliseconds defaultTick{60'000};

    struct Event {
        QString name;
        JSONValue props;
        // Milliseconds since 1970.
        qint64 at = 0;
        JSONValue toJson() const;
    };

    // The application's service, over the standard settings store.
    static Telemetry& shared();

    // Reads the switch, the installation id and the stored queue.
    explicit Telemetry(Defaults& defaults, QObject* parent = nullptr);
    ~Telemetry() override;

    // Whether events are queued and sent ("telemetry.enabled", on unless a
    // boolean says otherwise). Switching off empties the queue.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    QString installID() const { return installID_; }
    bool sending() const { return sending_; }
    const std::deque<Event>& queue() const { return queue_; }

    // Acts on the first call only: queues the launch (and an update since
    // the last run), sends 5 s later and then every minute.
    void start();
    // Queues one event stamped with the current time while statistics are on.
    void track(const QString& name, const JSONValue& props);
    // Sends the oldest events in one batch unless one is in flight.
    void flush();

    // Writes the queue now if a write is waiting (the application quits).
    void saveNow();

    // Seams for tests: the clock and the two timer intervals (set before start()).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setIntervals(std::chrono::milliseconds firstSend, std::chrono::milliseconds tick);

Q_SIGNALS:
    void enabledChanged();
    void sendingChanged();

private:
    QDateTime now() const;
    QString day() const;
    void tick();
    void saveSoon();
    void answered(const HTTPResult& result, qsizetype sent);
    void setSending(bool on);

    Defaults& defaults_;
    bool enabled_ = true;
    QString installID_;
    std::deque<Event> queue_;
    QTimer* timer_ = nullptr;
    bool sending_ = false;
    bool started_ = false;
    bool savePending_ = false;
    QString activeDay_;
    std::function<QDateTime()> clock_;
    std::chrono::milliseconds firstSend_ = defaultFirstSend;
    std::chrono::milliseconds tickInterval_ = defaultTick;
};

} // namespace mirelto
