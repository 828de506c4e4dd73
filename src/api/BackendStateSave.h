#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace mirelto {

class BackendSecrets;

// The delayed write of a backend tool's editor state: a burst of edits
// writes once, a moment after the last. Credential header values live in the
// keyring, so a write waits until the keyring has been read: blank rows must
// never replace the values it holds.
class BackendStateSave : public QObject {
    Q_OBJECT
public:
    BackendStateSave(BackendSecrets& secrets, int delayMs, std::function<void()> write, QObject* parent = nullptr);

    // Restarts the delay.
    void schedule() { timer_.start(); }
    // Writes a pending save now (or as soon as the keyring is read).
    void flush();
    bool pending() const { return timer_.isActive() || waiting_; }
    void setDelay(int ms) { timer_.setInterval(ms); }
    // The owner calls this once it has taken the keyring's values in.
    void secretsLoaded();

private:
    void run();

    BackendSecrets& secrets_;
    std::function<void()> write_;
    QTimer timer_;
    bool waiting_ = false;
};

} // namespace mirelto
