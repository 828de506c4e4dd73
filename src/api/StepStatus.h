#pragma once

#include "api/RawEnum.h"

namespace mirelto {

// Where a test step, or an item of a collection run, stands. Never stored.
enum class StepStatus { pending, running, passed, failed, skipped };

template <>
struct RawValues<StepStatus> {
    static constexpr std::array names = {"pending", "running", "passed", "failed", "skipped"};
};

} // namespace mirelto
