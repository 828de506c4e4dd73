/*
 * Gathers work requested during a frame and runs it together. FrameUpdate::request() finds its
 * window's clock and joins its list, schedule() arms a single-shot timer, and tick() runs the
 * list, emits ticked() and arms again if work is left. An update's clock_ doubles as its pending
 * mark. In manual mode the clock timers stay stopped, and tick() and advance() drive the work
 * instead. PaintPacer limits window repaints separately, on a timer of its own.
 */
#include "ui/FrameClock.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace mirelto {

namespace {

bool manualTicks = false;

// The work of after() while the clock is manual, and the manual time.
struct Delayed {
    qint64 due = 0;
    // Turns null when the context is destroyed, which makes advance() drop the work.
    QPointer<const QObject> context;
    std::function<void()> work;
};
std::vector<Delayed> delayed;
qint64 manualNow = 0;

// Holds back the updates of a window that come sooner than a frame after
// its last paint, and hands the window one update at the frame's end.
class PaintPacer : public QObject {
public:
    explicit PaintPacer(QObject* window) : QObject(window), window_(window)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // sendEvent() comes back through eventFilter() before it returns, and handing_ lets that
        // one event pass; without it the pacer would hold back its own update. The frame time
        // restarts first, so the next wait counts from this paint.
        connect(&timer_, &QTimer::timeout, this, [this] {
            sinceFrame_.restart();
            handing_ = true;
            QEvent update(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window_, &update);
            handing_ = false;
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::UpdateRequest || handing_)
            return false;
        // An update is already owed at the frame's end, and that one event will stand for this
        // request too.
        if (timer_.isActive())
            return true;
        // Before the first frame a full interval counts as past, so the first update goes straight
        // through. An update 5 ms after the last frame waits the remaining 11.
        const qint64 since = sinceFrame_.isValid() ? sinceFrame_.elapsed() : qint64(FrameClock::intervalMs);
        if (since >= FrameClock::intervalMs) {
            sinceFrame_.restart();
            return false;
        }
        timer_.start(int(FrameClock::intervalMs - since));
        return true;
    }

private:
    QObject* window_;
    QTimer timer_{this};
    QElapsedTimer sinceFrame_;
    bool handing_ = false;
};

std::vector<QPointer<FrameClock>>& clocks()
{
    static std::vector<QPointer<FrameClock>> all;
    return all;
}

} // namespace

FrameClock::FrameClock(QObject* parent) : QObject(parent), timer_(this)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
    auto& all = clocks();
    // Clearing out dead pointers here keeps the list from growing as windows come and go.
    all.erase(std::remove_if(all.begin(), all.end(), [](const QPointer<FrameClock>& c) { return c.isNull(); }),
              all.end());
    all.emplace_back(this);
}

FrameClock* FrameClock::of(const QObject* object)
{
    const QObject* top = object;
    while (top && top->parent())
        top = top->parent();
    // Only a window is worth a clock of its own; loose models and engines
    // follow the application's pace.
    QObject* owner = (top && top->isWidgetType()) ? const_cast<QObject*>(top) : QCoreApplication::instance();
    // With no application object there is nothing to own the clock, so one without a parent is
    // made and kept for the rest of the process.
    if (!owner) {
        static FrameClock* loose = new FrameClock(nullptr);
        return loose;
    }
    // The clock is a direct child of its owner, so the object tree serves as the lookup and
    // deletes the clock with its window.
    if (auto* clock = owner->findChild<FrameClock*>(QString(), Qt::FindDirectChildrenOnly))
        return clock;
    return new FrameClock(owner);
}

void FrameClock::pacePaints(QObject* window)
{
    new PaintPacer(window);
}

void FrameClock::setManual(bool manual)
{
    manualTicks = manual;
    if (manual) {
        for (const auto& clock : clocks())
            if (clock)
                clock->timer_.stop();
        return;
    }
    // Requests made in manual mode were listed without starting a timer, so clocks that hold any
    // are armed now.
    for (const auto& clock : clocks())
        if (clock && clock->pendingCount() > 0)
            clock->arm();
}

bool FrameClock::manual()
{
    return manualTicks;
}

void FrameClock::tickAll()
{
    // Walks a copy, since work run by a tick may create a clock and so change the shared list.
    const auto all = clocks();
    for (const auto& clock : all)
        if (clock)
            clock->tick();
}

void FrameClock::after(int ms, const QObject* context, std::function<void()> work)
{
    if (!manualTicks) {
        QTimer::singleShot(ms, context, std::move(work));
        return;
    }
    delayed.push_back({manualNow + std::max(ms, 0), context, std::move(work)});
}

void FrameClock::advance(int ms)
{
    const qint64 until = manualNow + std::max(ms, 0);
    for (;;) {
        // The earliest first; of equal times, the one asked for first.
        const auto next = std::min_element(delayed.begin(), delayed.end(),
                                           [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
        if (next == delayed.end() || next->due > until)
            break;
        // Taken off the list before it runs, because the work may call after() and move the
        // elements. The time stands at this entry's due moment meanwhile: starting from 0, work
        // due at 10 that asks for 5 more lands at 15 and still runs within advance(20).
        Delayed due = std::move(*next);
        delayed.erase(next);
        manualNow = due.due;
        if (due.context)
            due.work();
    }
    manualNow = until;
}

void FrameClock::tick()
{
    timer_.stop();
    ++ticks_;
    sinceTick_.restart();
    std::vector<QPointer<FrameUpdate>> due;
    // After the swap, requests made by running work go into an empty due_ and not into the vector
    // being walked.
    due.swap(due_);
    for (const auto& update : due) {
        // A cancelled or re-requested update may stand in the list more than once.
        if (update && update->clock_ == this) {
            // Cleared before run(), since request() does nothing while clock_ is set and the work
            // may want to ask again.
            update->clock_ = nullptr;
            update->run();
        }
    }
    Q_EMIT ticked();
    if (!due_.empty())
        arm();
}

int FrameClock::pendingCount() const
{
    return int(std::count_if(due_.begin(), due_.end(),
                             [this](const QPointer<FrameUpdate>& u) { return u && u->clock_ == this; }));
}

void FrameClock::schedule(FrameUpdate* update)
{
    due_.emplace_back(update);
    arm();
}

void FrameClock::unschedule(FrameUpdate* update)
{
    due_.erase(std::remove(due_.begin(), due_.end(), update), due_.end());
}

void FrameClock::arm()
{
    if (manualTicks || timer_.isActive())
        return;
    // A clock that has not ticked yet, or not for 16 ms, waits 0; one that ticked 6 ms ago waits
    // 10.
    const qint64 since = sinceTick_.isValid() ? sinceTick_.elapsed() : qint64(intervalMs);
    timer_.start(int(std::clamp<qint64>(intervalMs - since, 0, intervalMs)));
}

FrameUpdate::FrameUpdate(std::function<void()> work, QObject* parent) : QObject(parent), work_(std::move(work)) {}

FrameUpdate::~FrameUpdate()
{
    cancel();
}

void FrameUpdate::request()
{
    if (clock_)
        return;
    clock_ = FrameClock::of(this);
    clock_->schedule(this);
}

void FrameUpdate::flush()
{
    if (!clock_)
        return;
    // Leaving the list first keeps the coming tick from repeating this work, and lets the work
    // request itself anew.
    cancel();
    run();
}

void FrameUpdate::cancel()
{
    if (!clock_)
        return;
    clock_->unschedule(this);
    clock_ = nullptr;
}

void FrameUpdate::run()
{
    work_();
}

} // namespace mirelto
