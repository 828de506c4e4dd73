#pragma once

namespace mirelto {

// What the interface sets up once for the whole application, after the
// application object exists and before its first window: the icon, the
// theme of the standard widgets, the keyboard focus rules, the stacking of
// dialogs over their windows, what wire() hands in and the size of the
// global thread pool.
namespace DesktopSetup {

void apply();

// Hands the folders below this one what they may not include themselves: the
// pictures of empty states and the MCP address the tour names.
void wire();

} // namespace DesktopSetup

} // namespace mirelto
