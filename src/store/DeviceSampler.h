#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace mirelto {

struct Device;

// Samples an app's CPU, memory and frames from outside it, for the
// performance page. Implemented above the store (the native sampler, on a
// thread of its own); the store asks it once a second while sampling.
class DeviceSampler {
public:
    struct Result {
        std::optional<double> cpu;
        std::optional<double> ramMB;
        std::optional<double> uiFps;
        std::optional<double> janky;
        std::optional<double> threads;
        QString note;
    };

    virtual ~DeviceSampler() = default;

    // One sample of the device; the answer comes on the sampler's object thread.
    virtual void sample(const Device& device, std::function<void(Result)> completion) = 0;
    // The next sample of the device starts its counters afresh.
    virtual void reset(const QUuid& device) = 0;
};

} // namespace mirelto
