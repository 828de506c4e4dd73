#pragma once

class QWidget;

namespace mirelto::ScrollPage {

// Fills `owner` with a frameless, vertically scrolling area and returns the
// page inside it, which stands on the window's backdrop; lay the page out.
QWidget* install(QWidget* owner);

} // namespace mirelto::ScrollPage
