#pragma once

#include <QPainterPath>
#include <QRectF>

namespace mirelto::Shapes {

// A rounded rectangle with continuous (squircle-like) corners: each corner
// curve starts further along the edges than a circular arc of the same
// radius and bends more gently into them.
QPainterPath continuousRect(const QRectF& rect, double radius);
// The top (or bottom) end of that outline, open: from the left side at
// height `cut` round both corners to the right side at `cut`. `cut` lies
// beyond the corners, so its sides are straight there.
QPainterPath continuousRectEnd(const QRectF& rect, double radius, bool top, double cut);
QPainterPath capsule(const QRectF& rect);
// One-point grid lines from the origin of `rect`, each on whole pixels.
QPainterPath grid(const QRectF& rect, double spacing);

} // namespace mirelto::Shapes
