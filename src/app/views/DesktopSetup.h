#pragma once

namespace mirelto {

// What the interface sets up once for the whole application, after the
// application object exists and before its first window: the icon, the
// theme of the standard widgets and the keyboard focus rules.
namespace DesktopSetup {

void apply();

} // namespace DesktopSetup

} // namespace mirelto
