#pragma once

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace mirelto::test {

// The main thread's processor time so far.
inline qint64 threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The longest turn of the main loop while it runs: a zero-interval timer
// fires once per turn, and the gap between two firings is one turn. Also the
// most processor time the main thread spent in one turn, which unlike the
// gap does not grow while a busy machine runs other threads instead.
class TurnMeter {
public:
    TurnMeter()
    {
        clock_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            longest_ = std::max(longest_, double(now - last_) / 1e6);
            longestCpu_ = std::max(longestCpu_, double(cpu - lastCpu_) / 1e6);
            cpuTurns_.push_back(double(cpu - lastCpu_) / 1e6);
            last_ = now;
            lastCpu_ = cpu;
        });
    }

    void start()
    {
        last_ = clock_.nsecsElapsed();
        lastCpu_ = threadCpuNs();
        tick_.start(0);
    }
    void stop() { tick_.stop(); }
    double longestMs() const { return longest_; }
    double longestCpuMs() const { return longestCpu_; }
    // The processor time that `share` (0.99: 99 %) of the busy turns stay
    // at or below. Busy turns are those that did more than the meter's own
    // empty round (over 0.05 ms): the meter keeps the loop spinning, and
    // its empty rounds would hide every turn that did work.
    double busyCpuPercentileMs(double share) const
    {
        std::vector<double> busy;
        for (double ms : cpuTurns_)
            if (ms > 0.05)
                busy.push_back(ms);
        if (busy.empty())
            return 0;
        const size_t at = std::min(busy.size() - 1, size_t(share * double(busy.size())));
        std::nth_element(busy.begin(), busy.begin() + qsizetype(at), busy.end());
        return busy[at];
    }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    double longest_ = 0;
    double longestCpu_ = 0;
    std::vector<double> cpuTurns_;
};

// Every turn of the main loop while it lives, from waking to blocking
// again, or to the next waking when the loop did not need to block: its
// wall time and the main thread's own processor time in it, which a loaded
// machine does not lengthen. Needs Qt's own Unix event dispatcher
// (QT_NO_GLIB), which says when it wakes and when it blocks.
class LoopTurns {
public:
    LoopTurns()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (turn_.isValid())
                ended();
            turn_.start();
            cpu_ = threadCpuNs();
        });
        blocking_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (turn_.isValid()) {
                ended();
                turn_.invalidate();
            }
        });
    }
    ~LoopTurns() { stop(); }
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

    void stop()
    {
        QObject::disconnect(awake_);
        QObject::disconnect(blocking_);
    }
    const std::vector<qint64>& wallNs() const { return wall_; }
    const std::vector<qint64>& cpuNs() const { return cpuTimes_; }

private:
    void ended()
    {
        wall_.push_back(turn_.nsecsElapsed());
        cpuTimes_.push_back(threadCpuNs() - cpu_);
    }

    QElapsedTimer turn_;
    qint64 cpu_ = 0;
    std::vector<qint64> wall_;
    std::vector<qint64> cpuTimes_;
    QMetaObject::Connection awake_;
    QMetaObject::Connection blocking_;
};

// Runs the main loop as the program does until `done` holds or `timeoutMs`
// passed; says whether it holds. For measuring turns: QTest::qWaitFor sleeps
// 10 ms between its rounds of events, and a TurnMeter counts that sleep,
// with the backlog it leaves, as one turn.
inline bool loopUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        held = done();
        if (held || deadline.hasExpired())
            loop.quit();
    });
    check.start(1);
    loop.exec();
    return held;
}

// One run of a benchmark: its wall time, and the longest and the
// 99th-percentile busy turn of the main loop in processor time meanwhile.
struct RunTurns {
    double seconds = 0;
    double longestCpuMs = 0;
    double p99CpuMs = 0;
};

// Calls `start`, then runs the main loop until `ended` holds after a
// `signal` of `sender`.
template <typename Sender, typename Signal>
RunTurns measureRun(Sender* sender, Signal signal, const std::function<bool()>& ended, const std::function<void()>& start)
{
    TurnMeter turns;
    QEventLoop loop;
    const auto done = QObject::connect(sender, signal, &loop, [&] {
        if (ended())
            loop.quit();
    });
    turns.start();
    const auto began = std::chrono::steady_clock::now();
    start();
    if (!ended())
        loop.exec();
    RunTurns out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    turns.stop();
    QObject::disconnect(done);
    out.longestCpuMs = turns.longestCpuMs();
    out.p99CpuMs = turns.busyCpuPercentileMs(0.99);
    return out;
}

} // namespace mirelto::test
