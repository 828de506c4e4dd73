/*
 * Places a popup under its anchor by mapping a point from the anchor's coordinates to the screen.
 */
#include "ui/views/PopupPlace.h"

#include <QWidget>

namespace mirelto {

QPoint PopupPlace::below(const QWidget& anchor, QSize size, int gap, bool trailing)
{
    // True when exactly one of right-to-left and trailing holds; both together cancel out.
    const bool fromRight = anchor.isRightToLeft() != trailing;
    const int x = fromRight ? anchor.width() - size.width() : 0;
    return anchor.mapToGlobal(QPoint(x, anchor.height() + gap));
}

} // namespace mirelto
