#pragma once

#include "store/DeviceSampler.h"
#include "store/EventRecords.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace mirelto {

class SerialQueue;

// Samples CPU, memory and frames of an app from outside it: Android devices
// and emulators through adb, processes of this computer through /proc. Work
// runs in order on its own serial thread "mirelto.sampler", which alone
// touches the caches.
class NativeSampler : public QObject, public DeviceSampler {
    Q_OBJECT
public:
    using Target = std::function<void(std::optional<QString> adb, std::optional<QString> serial,
                                      std::optional<QString> package)>;

    static constexpr int toolLimitMs = 10000;

    explicit NativeSampler(QObject* parent = nullptr);
    ~NativeSampler() override;

    // One sample of the device; the answer comes on this object's thread.
    void sample(const Device& device, std::function<void(Result)> completion) override;
    // The next sample of the device starts its counters afresh.
    void reset(const QUuid& device) override;
    // The adb path, serial and foreground package of an Android device; the
    // answer comes on the sampler's thread.
    void androidTarget(const Device& device, Target completion);

    // For tests: where /proc is, how long a tool may run, and whether adb is
    // also looked up on PATH (off for every test unless one turns it on).
    void setProcRoot(const QString& root);
    void setToolLimitMs(int ms);
    static void setPathSearch(bool on);
    // Blocks until the queued work has run. Not for the main thread's
    // answers, which arrive later.
    void waitIdle();

    // A tool's standard output, or none when it could not start, ran past the
    // limit or wrote something that is not UTF-8.
    // A set `cancel` cuts the run short.
    static std::optional<QString> run(const QString& program, const QStringList& args, int limitMs,
                                      const std::atomic<bool>* cancel = nullptr);
    // The number after the first `label`, blanks skipped, digits only.
    static std::optional<double> numberAfter(const QString& label, const QString& text);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace mirelto
