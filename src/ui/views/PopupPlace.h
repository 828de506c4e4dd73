#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace mirelto::PopupPlace {

// The global top-left of a popup or menu of `size` shown `gap` points under
// `anchor`: hanging from the anchor's leading edge, the right one in a
// right-to-left layout, or from its trailing edge when `trailing` is set.
QPoint below(const QWidget& anchor, QSize size, int gap = 0, bool trailing = false);

} // namespace mirelto::PopupPlace
