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
// The two layers `paint` draws: the glows, and the grid, which fades
// through what it is drawn on and so needs a clear layer of its own, drawn
// over the glows at `gridOpacity`.
void paintGlows(QPainter& painter, const QSizeF& size);
void paintGrid(QPainter& layer, const QSizeF& size);
constexpr qreal gridOpacity = 0.6;
} // namespace Atmosphere

} // namespace mirelto
