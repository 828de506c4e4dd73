/*
 * Delays a state write with a single-shot timer and, if the keyring is not loaded when it fires,
 * holds the write until secretsLoaded().
 */
#include "api/BackendStateSave.h"

#include "api/BackendSecrets.h"

namespace mirelto {

BackendStateSave::BackendStateSave(BackendSecrets& secrets, int delayMs, std::function<void()> write, QObject* parent)
    : QObject(parent), secrets_(secrets), write_(std::move(write))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, &BackendStateSave::run);
}

void BackendStateSave::flush()
{
    if (timer_.isActive()) {
        timer_.stop();
        run();
    }
}

void BackendStateSave::run()
{
    if (!secrets_.isLoaded()) {
        waiting_ = true;
        return;
    }
    write_();
}

void BackendStateSave::secretsLoaded()
{
    // Without a held write this does nothing. The flag is cleared first, so pending() no longer
    // counts this write while it runs.
    if (waiting_) {
        waiting_ = false;
        write_();
    }
}

} // namespace mirelto
