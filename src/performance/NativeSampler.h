#pragma once

#include <QObject>
#include <QThread>

namespace mirelto {

// Samples CPU, memory and frames of simulators and emulators from outside the
// app. Work runs on its own serial thread "mirelto.sampler"; results come back
// on the main thread. Creating it starts nothing.
class NativeSampler : public QObject {
    Q_OBJECT
public:
    explicit NativeSampler(QObject* parent = nullptr);
    ~NativeSampler() override;

    // The serial queue the sampling work runs on; not running until the
    // first sample is asked for.
    QThread* queue() const { return queue_; }

private:
    QThread* queue_;
};

} // namespace mirelto
