#include "guide/ArtStyle.h"

#include "guide/ArtMotion.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <numbers>

namespace mirelto::ArtStyle {

namespace {

QColor faded(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

void fill(QPainter& p, const QPainterPath& path, const QColor& color)
{
    p.fillPath(path, color);
}

struct Stroke {
    double width;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    // On and off lengths in drawing units; empty for a solid line.
    QList<qreal> dashes = {};
};

void stroke(QPainter& p, const QPainterPath& path, const QColor& color, const Stroke& s)
{
    QPen pen(color, s.width, Qt::SolidLine, s.cap, s.join);
    pen.setMiterLimit(10);
    if (!s.dashes.isEmpty()) {
        // Qt counts dash lengths in pen widths.
        QList<qreal> pattern;
        for (qreal d : s.dashes)
            pattern.append(d / s.width);
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    p.strokePath(path, pen);
}

const Stroke standard{2.2, Qt::RoundCap, Qt::RoundJoin};

} // namespace

void draw(const ArtElement& e, QPainter& p)
{
    const QString& s = e.style;
    const QPainterPath& path = e.path;
    if (s == u"bg") {
        fill(p, path, faded(Theme::accent(), 0.09));
    } else if (s == u"card") {
        fill(p, path, Theme::solidElevated());
        stroke(p, path, faded(Theme::fg(), 0.14), {1.2});
    } else if (s == u"card-on") {
        fill(p, path, faded(Theme::accent(), 0.12));
        stroke(p, path, Theme::accent(), {1.4});
    } else if (s == u"well") {
        fill(p, path, Theme::solidWell());
    } else if (s == u"ring") {
        stroke(p, path, faded(Theme::fg(), 0.09), {1});
    } else if (s == u"ring2") {
        stroke(p, path, faded(Theme::fg(), 0.16), {1.2});
    } else if (s == u"ghost") {
        stroke(p, path, faded(Theme::fg(), 0.20), {1.2, Qt::FlatCap, Qt::MiterJoin, {4, 4}});
    } else if (s == u"dash") {
        stroke(p, path, faded(Theme::fg(), 0.32), {1.4, Qt::RoundCap, Qt::MiterJoin, {3, 4}});
    } else if (s == u"accent") {
        fill(p, path, Theme::accent());
    } else if (s == u"accent-soft") {
        fill(p, path, faded(Theme::accent(), 0.20));
    } else if (s == u"accent-deep") {
        fill(p, path, Theme::accent());
        fill(p, path, QColor(0, 0, 0, 77));
    } else if (s == u"on-accent") {
        fill(p, path, faded(Theme::onAccent(), 0.85));
    } else if (s == u"stroke-accent") {
        stroke(p, path, Theme::accent(), standard);
    } else if (s == u"stroke-green") {
        stroke(p, path, Theme::green(), standard);
    } else if (s == u"check") {
        stroke(p, path, Theme::accent(), {6, Qt::RoundCap, Qt::RoundJoin});
    } else if (s == u"handle") {
        stroke(p, path, faded(Theme::fg(), 0.35), {9, Qt::RoundCap, Qt::MiterJoin});
    } else if (s == u"cable") {
        stroke(p, path, faded(Theme::fg(), 0.28), {4, Qt::RoundCap, Qt::MiterJoin});
    } else if (s == u"branch") {
        stroke(p, path, faded(Theme::fg(), 0.25), {1.6, Qt::FlatCap, Qt::RoundJoin});
    } else if (s == u"trend") {
        stroke(p, path, Theme::accent(), {2.4, Qt::RoundCap, Qt::MiterJoin});
    } else if (s == u"measure") {
        stroke(p, path, Theme::orange(), {1.2});
    } else if (s == u"sel") {
        fill(p, path, faded(Theme::accent(), 0.16));
        stroke(p, path, Theme::accent(), {1.4, Qt::FlatCap, Qt::MiterJoin, {3, 2}});
    } else if (s == u"cursor") {
        fill(p, path, Theme::text());
        stroke(p, path, Theme::solidSurface(), {1.5, Qt::FlatCap, Qt::RoundJoin});
    } else if (s == u"toggle-on") {
        fill(p, path, Theme::accent());
    } else if (s == u"toggle-off") {
        fill(p, path, faded(Theme::fg(), 0.20));
    } else if (s == u"knob") {
        fill(p, path, Qt::white);
    } else if (s == u"spark") {
        fill(p, path, faded(Theme::accent(), 0.70));
    } else if (s == u"green") {
        fill(p, path, Theme::green());
    } else if (s == u"red") {
        fill(p, path, Theme::red());
    } else if (s == u"orange") {
        fill(p, path, Theme::orange());
    } else if (s == u"blue") {
        fill(p, path, Theme::blue());
    } else if (s == u"purple") {
        fill(p, path, Theme::purple());
    } else {
        fill(p, path, faded(Theme::fg(), 0.16));
    }
}

void drawMoved(QPainter& painter, const ArtElement& e, double scale, double time)
{
    const ArtMotion m = ArtMotion::at(e.motion, time);
    // A blinking element spends half its time invisible.
    if (e.opacity * m.alpha <= 0)
        return;
    painter.save();
    painter.scale(scale, scale);
    painter.setOpacity(painter.opacity() * e.opacity * m.alpha);
    if (m.dy != 0)
        painter.translate(0, m.dy);
    if (m.rotation != 0 || m.scaleX != 1 || m.scaleY != 1) {
        painter.translate(e.origin);
        if (m.rotation != 0)
            painter.rotate(m.rotation * 180 / std::numbers::pi);
        if (m.scaleX != 1 || m.scaleY != 1)
            painter.scale(m.scaleX, m.scaleY);
        painter.translate(-e.origin);
    }
    draw(e, painter);
    painter.restore();
}

void canvas(QPainter& painter, const std::vector<ArtElement>& elements, QSizeF size, double time)
{
    const double scale = size.width() / 200;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ArtElement& e : elements)
        drawMoved(painter, e, scale, time);
}

} // namespace mirelto::ArtStyle
