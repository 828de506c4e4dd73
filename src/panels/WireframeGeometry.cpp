/*
 * Fits an app's screen into a given area and converts between the two coordinate systems. make()
 * works out scale and origin, and the other methods only read them, so a new snapshot or area
 * needs a new geometry.
 */
#include "panels/WireframeGeometry.h"

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

// Apps send what they like; a length that is not finite or negative counts
// as none.
double length(double v)
{
    return std::isfinite(v) && v > 0 ? v : 0;
}

// Boxes far outside any screen are pinned so painting stays in range.
constexpr double reach = 1e7;

} // namespace

WireframeGeometry WireframeGeometry::make(const LayoutSnapshot& snapshot, QSizeF area)
{
    WireframeGeometry g;
    if (snapshot.screen)
        g.screen = QSizeF(length(snapshot.screen->width), length(snapshot.screen->height));
    else if (snapshot.root && snapshot.root->frame)
        g.screen = QSizeF(length(snapshot.root->frame->width), length(snapshot.root->frame->height));
    else
        g.screen = QSizeF(fallbackWidth, fallbackHeight);
    const double w = length(area.width());
    const double h = length(area.height());
    // The smaller ratio keeps both sides inside: a 390 × 844 screen in a 195 × 844 area gets 0.5
    // and origin (0, 211). The floor of 1 avoids dividing by zero for an empty screen.
    g.scale = std::min(w / std::max(g.screen.width(), 1.0), h / std::max(g.screen.height(), 1.0));
    g.origin = QPointF((w - g.screen.width() * g.scale) / 2, (h - g.screen.height() * g.scale) / 2);
    return g;
}

QRectF WireframeGeometry::drawing() const
{
    return QRectF(origin, QSizeF(screen.width() * scale, screen.height() * scale));
}

std::optional<QRectF> WireframeGeometry::box(const LayoutRect& frame) const
{
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width)
        || !std::isfinite(frame.height))
        return std::nullopt;
    const LayoutRect r = frame.normalized();
    auto pin = [](double v) { return std::clamp(v, -reach, reach); };
    const double left = pin(origin.x() + r.x * scale);
    const double top = pin(origin.y() + r.y * scale);
    const double right = pin(origin.x() + (r.x + r.width) * scale);
    const double bottom = pin(origin.y() + (r.y + r.height) * scale);
    // Clamping turns an overflowed infinity into the limit but lets NaN through, such as infinity
    // times a zero scale.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::optional<QPointF> WireframeGeometry::toScreen(QPointF areaPoint) const
{
    // An empty area gives scale 0, which the division below cannot take.
    if (scale <= 0 || !drawing().contains(areaPoint))
        return std::nullopt;
    return QPointF((areaPoint.x() - origin.x()) / scale, (areaPoint.y() - origin.y()) / scale);
}

} // namespace mirelto
