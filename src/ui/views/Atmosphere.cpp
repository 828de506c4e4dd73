#include "ui/views/Atmosphere.h"

#include "ui/Shapes.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace mirelto {

QPainterPath GridPattern::path(const QRectF& rect, double spacing)
{
    return Shapes::grid(QRectF(QPointF(0, 0), rect.size()), spacing);
}

namespace {

void glow(QPainter& p, QPointF centre, double radius, const QColor& color)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, color);
    g.setColorAt(1, GlassPaint::alpha(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// The glows and the grid faded towards the edges, as large as the window.
// Drawn anew, the grid strokes every line and the glows and the fade fill
// the whole window, however little of it a repaint shows; so the picture
// is drawn once per size and look, and a repaint copies the part it shows.
QImage layer(const QSizeF& size, qreal dpr, bool grid)
{
    const bool d = GlassPaint::dark();
    const QColor glows[] = {GlassPaint::alpha(Theme::accent(), d ? 0.42 : 0.16),
                            GlassPaint::alpha(QColor(74, 43, 176), d ? 0.26 : 0.08),
                            GlassPaint::alpha(QColor(11, 93, 158), d ? 0.40 : 0.12)};
    const QColor line = GlassPaint::alpha(Theme::fg(), d ? 0.035 : 0.05);
    struct Layer {
        QSizeF size;
        qreal dpr = 0;
        bool grid = false;
        std::array<QRgb, 4> look {};
        QImage image;
    };
    const std::array<QRgb, 4> look {glows[0].rgba(), glows[1].rgba(), glows[2].rgba(), line.rgba()};
    // A few windows of different sizes can share the look.
    static std::vector<Layer> layers;
    const auto same = [&](const Layer& l) { return l.size == size && l.dpr == dpr && l.grid == grid && l.look == look; };
    if (const auto it = std::find_if(layers.begin(), layers.end(), same); it != layers.end()) {
        std::rotate(layers.begin(), it, it + 1);
        return layers.front().image;
    }
    const double w = size.width(), h = size.height();
    QImage image(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        glow(p, QPointF(0.08 * w, 0.02 * h), 380, glows[0]);
        glow(p, QPointF(0.98 * w, 0.18 * h), 430, glows[1]);
        glow(p, QPointF(0.55 * w, 1.08 * h), 400, glows[2]);
        if (grid) {
            QImage lines(image.size(), QImage::Format_ARGB32_Premultiplied);
            lines.setDevicePixelRatio(dpr);
            lines.fill(Qt::transparent);
            QPainter lp(&lines);
            lp.setRenderHint(QPainter::Antialiasing, false);
            lp.setPen(QPen(line, 1));
            lp.drawPath(GridPattern::path(QRectF(0, 0, w, h), 44));
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QRadialGradient mask(QPointF(0.5 * w, 0.4 * h), 0.55 * std::max(w, h));
            mask.setColorAt(0, QColor(0, 0, 0, 255));
            mask.setColorAt(1, QColor(0, 0, 0, 0));
            lp.fillRect(QRectF(0, 0, w, h), mask);
            lp.end();
            p.setOpacity(0.6);
            p.drawImage(QPointF(0, 0), lines);
        }
    }
    constexpr size_t kept = 4;
    layers.insert(layers.begin(), Layer{size, dpr, grid, look, image});
    if (layers.size() > kept)
        layers.resize(kept);
    return image;
}

} // namespace

void Atmosphere::paint(QPainter& painter, const QSizeF& size, bool grid)
{
    if (size.width() < 1 || size.height() < 1)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), layer(size, dpr, grid));
    painter.restore();
}

} // namespace mirelto
