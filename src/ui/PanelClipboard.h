#pragma once

#include <QString>

namespace mirelto::PanelClipboard {

// Empties the clipboard, then puts `text` on it as its only form
// (text/plain). Nothing is reported.
void copy(const QString& text);

} // namespace mirelto::PanelClipboard
