#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace mirelto::test {

// The longest turn of the main loop while it runs: a zero-interval timer
// fires once per turn, and the gap between two firings is one turn.
class TurnMeter {
public:
    TurnMeter()
    {
        clock_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, double(now - last_) / 1e6);
            last_ = now;
        });
    }

    void start()
    {
        last_ = clock_.nsecsElapsed();
        tick_.start(0);
    }
    void stop() { tick_.stop(); }
    double longestMs() const { return longest_; }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    double longest_ = 0;
};

} // namespace mirelto::test
