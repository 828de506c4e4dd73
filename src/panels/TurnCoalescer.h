#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace mirelto {

// Runs one piece of work at most once per event-loop turn however often it
// is asked for: a burst of store signals becomes one refresh.
class TurnCoalescer : public QObject {
    Q_OBJECT
public:
    explicit TurnCoalescer(std::function<void()> work, QObject* parent = nullptr);

    // Asks for the work to run once control returns to the event loop.
    void request();
    bool pending() const { return timer_.isActive(); }
    // Runs pending work now (a caller that needs the result at once).
    void flush();
    // Forgets pending work.
    void cancel() { timer_.stop(); }

private:
    std::function<void()> work_;
    QTimer timer_;
};

} // namespace mirelto
