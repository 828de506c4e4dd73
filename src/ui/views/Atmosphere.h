#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace mirelto {

// One-point grid lines from the origin, each on whole pixels.
namespace GridPattern {
QPainterPath path(const QRectF& rect, double spacing);
}

// The large coloured glows behind the window, with an optional grid that
// fades towards the edges.
namespace Atmosphere {
void paint(QPainter& painter, const QSizeF& size, bool grid);
}

} // namespace mirelto
