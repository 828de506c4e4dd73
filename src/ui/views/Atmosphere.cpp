/*
 * Paints a backdrop in two layers: three radial glows straight onto the target, then optionally a
 * faint grid. The grid is faded by a mask that acts on every pixel beneath it, so paint() draws it
 * into a transparent image first and lays that image over the glows. Strengths differ between dark
 * and light themes.
 */
#include "ui/views/Atmosphere.h"

#include "ui/Shapes.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace mirelto {

QPainterPath GridPattern::path(const QRectF& rect, double spacing)
{
    return Shapes::grid(QRectF(QPointF(0, 0), rect.size()), spacing);
}

namespace {

// The colour reaches zero alpha exactly at the radius, where the ellipse ends, so no edge shows.
void glow(QPainter& p, QPointF centre, double radius, const QColor& color)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, color);
    g.setColorAt(1, GlassPaint::alpha(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

void Atmosphere::paintGlows(QPainter& painter, const QSizeF& size)
{
    const bool d = GlassPaint::dark();
    const double w = size.width(), h = size.height();
    painter.save();
    painter.setClipRect(QRectF(0, 0, w, h));
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres scale with the size while radii are fixed. At 1000 by 800 the first glow sits at
    // (80, 16) and the third at (550, 864), below the bottom edge, with only its upper part inside
    // the clip.
    glow(painter, QPointF(0.08 * w, 0.02 * h), 380, GlassPaint::alpha(Theme::accent(), d ? 0.42 : 0.16));
    glow(painter, QPointF(0.98 * w, 0.18 * h), 430, GlassPaint::alpha(QColor(74, 43, 176), d ? 0.26 : 0.08));
    glow(painter, QPointF(0.55 * w, 1.08 * h), 400, GlassPaint::alpha(QColor(11, 93, 158), d ? 0.40 : 0.12));
    painter.restore();
}

void Atmosphere::paintGrid(QPainter& layer, const QSizeF& size)
{
    const bool d = GlassPaint::dark();
    const double w = size.width(), h = size.height();
    layer.save();
    layer.setRenderHint(QPainter::Antialiasing, false);
    layer.setPen(QPen(GlassPaint::alpha(Theme::fg(), d ? 0.035 : 0.05), 1));
    layer.drawPath(GridPattern::path(QRectF(0, 0, w, h), 44));
    // DestinationIn multiplies what is already drawn by the mask's alpha, so the lines must come
    // first. At 1000 by 800 the mask is centred on (500, 320) and reaches zero 550 units out.
    layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QRadialGradient mask(QPointF(0.5 * w, 0.4 * h), 0.55 * std::max(w, h));
    mask.setColorAt(0, QColor(0, 0, 0, 255));
    mask.setColorAt(1, QColor(0, 0, 0, 0));
    layer.fillRect(QRectF(0, 0, w, h), mask);
    layer.restore();
}

void Atmosphere::paint(QPainter& painter, const QSizeF& size, bool grid)
{
    paintGlows(painter, size);
    if (grid && size.width() >= 1 && size.height() >= 1) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Sized in device pixels and rounded up, so no fraction at the edge is lost: 100.5 units
        // at a ratio of 1.5 need 151 pixels.
        QImage layer(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                     QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is drawn.
            QPainter lp(&layer);
            paintGrid(lp, size);
        }
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, 0), size));
        painter.setRenderHint(QPainter::Antialiasing);
        // Multiplied, so an opacity set by the caller still counts: 0.5 becomes 0.3.
        painter.setOpacity(painter.opacity() * gridOpacity);
        painter.drawImage(QPointF(0, 0), layer);
        painter.restore();
    }
}

} // namespace mirelto
