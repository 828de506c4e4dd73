#pragma once

#include "api/RawEnum.h"

namespace mirelto {

// The comparison of a check, shared by the API client's checks and the
// end-to-end tests' body and state checks. Stored as its raw value.
enum class CheckOp { equals, notEquals, contains, exists };

template <>
struct RawValues<CheckOp> {
    static constexpr std::array names = {"equals", "notEquals", "contains", "exists"};
};

// What check titles and operator pickers show: "=", "≠", "contains", "exists"
// (the last two in the interface language).
QString checkOpLabel(CheckOp op);

} // namespace mirelto
