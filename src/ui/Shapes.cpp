#include "ui/Shapes.h"

#include <algorithm>

namespace mirelto::Shapes {

namespace {
// How far along each edge a corner curve reaches, and where its control
// points sit, as multiples of the radius. The curve meets a circular arc of
// the same radius at 45 degrees but leaves the edges more gradually.
constexpr double kReach = 1.28;
constexpr double kControl = 0.354;
} // namespace

QPainterPath continuousRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, 0.0, half);
    if (radius <= 0 || half <= 0) {
        path.addRect(r);
        return path;
    }
    // Small shapes cannot hold the long corner; shorten it so two corners
    // never overlap on one edge.
    const double e = std::min(radius * kReach, half);
    const double c = e * kControl / kReach;
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    path.moveTo(x0 + e, y0);
    path.lineTo(x1 - e, y0);
    path.cubicTo(x1 - c, y0, x1, y0 + c, x1, y0 + e);
    path.lineTo(x1, y1 - e);
    path.cubicTo(x1, y1 - c, x1 - c, y1, x1 - e, y1);
    path.lineTo(x0 + e, y1);
    path.cubicTo(x0 + c, y1, x0, y1 - c, x0, y1 - e);
    path.lineTo(x0, y0 + e);
    path.cubicTo(x0, y0 + c, x0 + c, y0, x0 + e, y0);
    path.closeSubpath();
    return path;
}

QPainterPath continuousRectEnd(const QRectF& rect, double radius, bool top, double cut)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    radius = std::clamp(radius, 0.0, half);
    const double e = radius <= 0 || half <= 0 ? 0 : std::min(radius * kReach, half);
    const double c = e * kControl / kReach;
    const double x0 = r.left(), x1 = r.right();
    // The same curves as continuousRect, with the bottom mirrored.
    const double y = top ? r.top() : r.bottom(), s = top ? 1 : -1;
    path.moveTo(x0, cut);
    path.lineTo(x0, y + s * e);
    if (e > 0)
        path.cubicTo(x0, y + s * c, x0 + c, y, x0 + e, y);
    path.lineTo(x1 - e, y);
    if (e > 0)
        path.cubicTo(x1 - c, y, x1, y + s * c, x1, y + s * e);
    path.lineTo(x1, cut);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath grid(const QRectF& rect, double spacing)
{
    QPainterPath p;
    if (!(spacing > 0))
        return p;
    const double x0 = rect.left(), y0 = rect.top(), w = rect.width(), h = rect.height();
    for (double x = 0; x <= w; x += spacing) {
        p.moveTo(x0 + x + 0.5, y0);
        p.lineTo(x0 + x + 0.5, y0 + h);
    }
    for (double y = 0; y <= h; y += spacing) {
        p.moveTo(x0, y0 + y + 0.5);
        p.lineTo(x0 + w, y0 + y + 0.5);
    }
    return p;
}

} // namespace mirelto::Shapes
