#pragma once

#include <QRectF>

namespace mirelto::RowMirror {

// Rows are laid out left to right; in a right-to-left layout each part
// takes the mirrored place within its row.
inline QRectF place(const QRectF& logical, const QRectF& row, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return logical;
    return {2 * row.left() + row.width() - logical.left() - logical.width(), logical.top(), logical.width(),
            logical.height()};
}

} // namespace mirelto::RowMirror
