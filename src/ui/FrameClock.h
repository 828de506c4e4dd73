#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace mirelto {

class FrameUpdate;

// Paces how often a window follows live feeds. Work asked for during a frame
// runs together at the window's next tick, at most once per `intervalMs`:
// a flood of batches becomes one model update and one repaint per frame
// however fast it arrives. After a quiet frame the first request runs at the
// next event-loop turn, so a single change shows without delay.
class FrameClock : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 16;

    // The clock of the window `object` lives in: one per top-most QObject
    // ancestor, made on first use. Objects outside any window share the
    // application's clock.
    static FrameClock* of(const QObject* object);

    // Tests drive ticks themselves: while manual, no clock ticks on a timer
    // and `tick()` or `tickAll()` runs what is due.
    static void setManual(bool manual);
    static bool manual();
    static void tickAll();

    // Runs `work` once after `ms`, unless `context` is gone by then: on a
    // timer, or while manual once advance() has moved the time past it.
    static void after(int ms, const QObject* context, std::function<void()> work);
    // While manual: moves the time of after() on by `ms`, running what falls
    // due on the way, in the order of their times.
    static void advance(int ms);

    // Runs every update due now; what they ask for meanwhile waits for the next tick.
    void tick();
    int pendingCount() const;
    // Ticks run so far (benchmarks and tests count frames with it).
    quint64 ticks() const { return ticks_; }

    // Paints the top-level widget `window` at most once per `intervalMs`:
    // an update asked for sooner after its last paint waits for the end of
    // that frame, so a flood redraws the window once per frame however often
    // its parts ask. Runs on its own timer, in manual mode too.
    static void pacePaints(QObject* window);

Q_SIGNALS:
    void ticked();

private:
    explicit FrameClock(QObject* parent);
    friend class FrameUpdate;
    void schedule(FrameUpdate* update);
    void unschedule(FrameUpdate* update);
    void arm();

    // A child, so that a benchmark can find and time the ticks.
    QTimer timer_;
    QElapsedTimer sinceTick_;
    std::vector<QPointer<FrameUpdate>> due_;
    quint64 ticks_ = 0;
};

// One piece of work run at most once per frame of its window's clock, however
// often it is asked for. The same calls as TurnCoalescer, on the frame's pace.
class FrameUpdate : public QObject {
    Q_OBJECT
public:
    explicit FrameUpdate(std::function<void()> work, QObject* parent = nullptr);
    ~FrameUpdate() override;

    void request();
    bool pending() const { return clock_ != nullptr; }
    // Runs pending work now (a caller that needs the result at once).
    void flush();
    // Forgets pending work.
    void cancel();

private:
    friend class FrameClock;
    void run();

    std::function<void()> work_;
    QPointer<FrameClock> clock_;
};

} // namespace mirelto
