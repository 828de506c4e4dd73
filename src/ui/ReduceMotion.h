#pragma once

#include <QVariant>

#include <optional>

namespace mirelto::ReduceMotion {

// Whether the desktop asks for less motion: its "enable-animations" setting
// turned off, as the settings portal reports it. Off when no portal says.
// Views read it each time they are built.
bool on();

// Fixes the answer, or with none goes back to the desktop's.
void setOverride(std::optional<bool> reduce);

// What the portal's "enable-animations" value means; none when it is not a
// boolean. For tests.
std::optional<bool> fromEnableAnimations(const QVariant& value);

} // namespace mirelto::ReduceMotion
