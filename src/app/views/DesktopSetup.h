#pragma once

namespace mirelto {

// What the interface sets up once for the whole application, after the
// application object exists and before its first window: the icon, the
// theme of the standard widgets, the keyboard focus rules and the stacking
// of dialogs over their windows.
namespace DesktopSetup {

void apply();

} // namespace DesktopSetup

} // namespace mirelto
