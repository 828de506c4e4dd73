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
