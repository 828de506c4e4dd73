#pragma once

#include <QKeyEvent>

namespace mirelto {

// Return, or the keypad's Enter, pressed with no other modifier: the key
// that confirms a sheet from its single-line fields.
inline bool isPlainReturn(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace mirelto

namespace mirelto {

// Ctrl+Tab or Ctrl+Shift+Tab: the keys that leave a field which keeps Tab
// for indenting. Sets `forward` to the direction.
inline bool isFocusTab(const QKeyEvent* event, bool& forward)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier)
        || (event->modifiers() & ~(Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    return true;
}

} // namespace mirelto
