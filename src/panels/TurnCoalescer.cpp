/*
 * Merges repeated requests through a zero-interval timer, whose active state is the only record of
 * pending work.
 */
#include "panels/TurnCoalescer.h"

namespace mirelto {

TurnCoalescer::TurnCoalescer(std::function<void()> work, QObject* parent) : QObject(parent), work_(std::move(work))
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { work_(); });
}

void TurnCoalescer::request()
{
    if (!timer_.isActive())
        timer_.start();
}

void TurnCoalescer::flush()
{
    if (!timer_.isActive())
        return;
    // Stopped first, so the work can request another run.
    timer_.stop();
    work_();
}

} // namespace mirelto
