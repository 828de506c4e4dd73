#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QImage;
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
// The two layers `paint` draws: the glows, and the grid as a picture of
// `size` at `dpr`, drawn over them at `gridOpacity`.
void paintGlows(QPainter& painter, const QSizeF& size);
QImage grid(const QSizeF& size, qreal dpr);
constexpr qreal gridOpacity = 0.6;
} // namespace Atmosphere

} // namespace mirelto
