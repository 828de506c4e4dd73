#pragma once

#include "json/JSONValue.h"

#include <QString>

#include <functional>

namespace mirelto {

struct Device;

// How a real notification through a simulator or emulator ended.
struct SystemPushOutcome {
    bool ok = false;
    QString text;
    // "<device> · <app>", empty when no target was resolved.
    QString target;
    bool operator==(const SystemPushOutcome&) const = default;
};

// Sends a checked push payload to an iOS Simulator or Android emulator app off
// the UI thread; `finish` may be called on any thread, exactly once. Built
// above the store, where the push tools and the sampler's thread are.
using SystemPushSender = std::function<void(const Device& device, const JSONValue& payload,
                                            std::function<void(SystemPushOutcome)> finish)>;

} // namespace mirelto
