/*
 * Turns elements into paint: the style name picks a table entry of up to two fills and one stroke,
 * whose colour roles are resolved against one set of theme colours. Two routes paint in the same
 * order: draw() works from the element itself, while prepare() resolves colours and flattens
 * shapes once for repeated frames. drawMoved() wraps either route in scale, motion and opacity and
 * restores the painter afterwards. A Prepared holds the colours and the scale it was made for, so
 * a change of either calls for a new one.
 */
#include "guide/ArtStyle.h"

#include "ui/Theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <cmath>
#include <numbers>
#include <optional>

namespace mirelto::ArtStyle {

namespace {

// Names a colour slot rather than a colour, so the static table stays valid when the theme
// changes; colour() looks up the value.
enum class Role { Fg, Accent, Text, OnAccent, Elevated, Well, Surface, Green, Red, Orange, Blue, Purple, White, Black };

struct Paint {
    Role role;
    double opacity = 1;
};

struct Stroke {
    Paint paint;
    // In drawing units, so the line thickens with the painter's scale.
    double width;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    // On and off lengths in drawing units; empty for a solid line.
    QList<qreal> dashes = {};
};

// What one style class does, in order: fill, fill again over it, stroke.
struct Look {
    std::optional<Paint> fill = std::nullopt;
    std::optional<Paint> overFill = std::nullopt;
    std::optional<Stroke> stroke = std::nullopt;
};

Look fills(Role role, double opacity = 1)
{
    return {Paint{role, opacity}};
}

Look strokes(Stroke s)
{
    return {std::nullopt, std::nullopt, std::move(s)};
}

Stroke standard(Role role)
{
    return {{role}, 2.2, Qt::RoundCap, Qt::RoundJoin};
}

const QHash<QString, Look>& looks()
{
    using R = Role;
    // Built on the first call and only read afterwards. A class with both a fill and a stroke
    // shows the whole stroke, because the fill goes down first.
    static const QHash<QString, Look> table = {
        {QStringLiteral("bg"), fills(R::Accent, 0.09)},
        {QStringLiteral("card"), {Paint{R::Elevated}, std::nullopt, Stroke{{R::Fg, 0.14}, 1.2}}},
        {QStringLiteral("card-on"), {Paint{R::Accent, 0.12}, std::nullopt, Stroke{{R::Accent}, 1.4}}},
        {QStringLiteral("well"), fills(R::Well)},
        {QStringLiteral("ring"), strokes({{R::Fg, 0.09}, 1})},
        {QStringLiteral("ring2"), strokes({{R::Fg, 0.16}, 1.2})},
        {QStringLiteral("ghost"), strokes({{R::Fg, 0.20}, 1.2, Qt::FlatCap, Qt::MiterJoin, {4, 4}})},
        {QStringLiteral("dash"), strokes({{R::Fg, 0.32}, 1.4, Qt::RoundCap, Qt::MiterJoin, {3, 4}})},
        {QStringLiteral("accent"), fills(R::Accent)},
        {QStringLiteral("accent-soft"), fills(R::Accent, 0.20)},
        {QStringLiteral("accent-deep"), {Paint{R::Accent}, Paint{R::Black, 77.0 / 255}}},
        {QStringLiteral("on-accent"), fills(R::OnAccent, 0.85)},
        {QStringLiteral("stroke-accent"), strokes(standard(R::Accent))},
        {QStringLiteral("stroke-green"), strokes(standard(R::Green))},
        {QStringLiteral("check"), strokes({{R::Accent}, 6, Qt::RoundCap, Qt::RoundJoin})},
        {QStringLiteral("handle"), strokes({{R::Fg, 0.35}, 9, Qt::RoundCap, Qt::MiterJoin})},
        {QStringLiteral("cable"), strokes({{R::Fg, 0.28}, 4, Qt::RoundCap, Qt::MiterJoin})},
        {QStringLiteral("branch"), strokes({{R::Fg, 0.25}, 1.6, Qt::FlatCap, Qt::RoundJoin})},
        {QStringLiteral("trend"), strokes({{R::Accent}, 2.4, Qt::RoundCap, Qt::MiterJoin})},
        {QStringLiteral("measure"), strokes({{R::Orange}, 1.2})},
        {QStringLiteral("sel"), {Paint{R::Accent, 0.16}, std::nullopt, Stroke{{R::Accent}, 1.4, Qt::FlatCap, Qt::MiterJoin, {3, 2}}}},
        {QStringLiteral("cursor"), {Paint{R::Text}, std::nullopt, Stroke{{R::Surface}, 1.5, Qt::FlatCap, Qt::RoundJoin}}},
        {QStringLiteral("toggle-on"), fills(R::Accent)},
        {QStringLiteral("toggle-off"), fills(R::Fg, 0.20)},
        {QStringLiteral("knob"), fills(R::White)},
        {QStringLiteral("spark"), fills(R::Accent, 0.70)},
        {QStringLiteral("green"), fills(R::Green)},
        {QStringLiteral("red"), fills(R::Red)},
        {QStringLiteral("orange"), fills(R::Orange)},
        {QStringLiteral("blue"), fills(R::Blue)},
        {QStringLiteral("purple"), fills(R::Purple)},
    };
    return table;
}

// Every other class, "line" included.
const Look& look(const QString& style)
{
    static const Look line = fills(Role::Fg, 0.16);
    const auto& table = looks();
    const auto it = table.constFind(style);
    return it == table.constEnd() ? line : *it;
}

QColor colour(const Colours& c, const Paint& paint)
{
    QColor base;
    switch (paint.role) {
    case Role::Fg: base = c.fg; break;
    case Role::Accent: base = c.accent; break;
    case Role::Text: base = c.text; break;
    case Role::OnAccent: base = c.onAccent; break;
    case Role::Elevated: base = c.elevated; break;
    case Role::Well: base = c.well; break;
    case Role::Surface: base = c.surface; break;
    case Role::Green: base = c.green; break;
    case Role::Red: base = c.red; break;
    case Role::Orange: base = c.orange; break;
    case Role::Blue: base = c.blue; break;
    case Role::Purple: base = c.purple; break;
    case Role::White: base = Qt::white; break;
    case Role::Black: base = Qt::black; break;
    }
    // Multiplies instead of replacing, so a theme colour that is itself translucent stays so:
    // alpha 0.5 with opacity 0.2 gives 0.1.
    if (paint.opacity != 1)
        base.setAlphaF(float(base.alphaF() * paint.opacity));
    return base;
}

QPen pen(const Stroke& s, const QColor& colour)
{
    QPen pen(colour, s.width, Qt::SolidLine, s.cap, s.join);
    // Qt's default limit is 2; the higher one lets sharper mitred corners keep their point before
    // they are cut off.
    pen.setMiterLimit(10);
    if (!s.dashes.isEmpty()) {
        // Qt counts dash lengths in pen widths.
        QList<qreal> pattern;
        // For "dash", lengths 3 and 4 at width 1.4 become about 2.14 and 2.86, which the pen
        // multiplies back to 3 and 4 units.
        for (qreal d : s.dashes)
            pattern.append(d / s.width);
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    return pen;
}

} // namespace

Colours Colours::current()
{
    return {Theme::fg(),   Theme::accent(), Theme::text(),   Theme::onAccent(), Theme::solidElevated(), Theme::solidWell(),
            Theme::solidSurface(), Theme::green(), Theme::red(), Theme::orange(), Theme::blue(), Theme::purple()};
}

void draw(const ArtElement& e, QPainter& p)
{
    draw(e, p, Colours::current());
}

void draw(const ArtElement& e, QPainter& p, const Colours& colours)
{
    const Look& l = look(e.style);
    if (l.fill)
        p.fillPath(e.path, colour(colours, *l.fill));
    if (l.overFill)
        p.fillPath(e.path, colour(colours, *l.overFill));
    if (l.stroke)
        p.strokePath(e.path, pen(*l.stroke, colour(colours, l.stroke->paint)));
}

// Starts from the path's own bounds, which cover the fills, and unites them with the stroke's
// outline. Motion is not included: a caller that needs the moved area has to map this rectangle
// itself.
QRectF reach(const ArtElement& e)
{
    const Look& l = look(e.style);
    QRectF r = e.path.boundingRect();
    if (l.stroke) {
        // Dashes leave gaps but never reach further than the solid line.
        Stroke solid = *l.stroke;
        solid.dashes.clear();
        // The colour has no effect here, as only the outline's geometry is used.
        QPainterPathStroker stroker(pen(solid, Qt::black));
        r |= stroker.createStroke(e.path).boundingRect();
    }
    return r;
}

namespace {

// The curves as straight lines, flattened at twice the device resolution.
QPainterPath flattened(const QPainterPath& path, double scale)
{
    // Enlarging by k before flattening makes Qt split the curves for that size; mapping back
    // returns the points to drawing units. At scale 3, k is 6, so a curve 10 units long is split
    // as if it were 60. The scale must be above 0, because both factors divide by it.
    const double k = 2 * scale;
    QPainterPath lines;
    // A new path starts with the odd-even rule; without this, a winding-filled outline that
    // overlaps itself would get holes.
    lines.setFillRule(path.fillRule());
    const QTransform back = QTransform::fromScale(1 / k, 1 / k);
    for (const QPolygonF& polygon : path.toSubpathPolygons(QTransform::fromScale(k, k)))
        lines.addPolygon(back.map(polygon));
    return lines;
}

} // namespace

Prepared prepare(const ArtElement& e, const Colours& colours, double scale)
{
    const Look& l = look(e.style);
    Prepared prepared;
    // Fill, second fill and stroke are added in the order draw() paints them, since drawMoved()
    // paints the parts as they are listed.
    for (const auto& fill : {l.fill, l.overFill})
        if (fill)
            prepared.parts.push_back({flattened(e.path, scale), colour(colours, *fill), std::nullopt});
    if (l.stroke) {
        const QPen p = pen(*l.stroke, colour(colours, l.stroke->paint));
        // A width of 2.2 stays a pen at scale 0.9 (1.98 pixels) and becomes an outline at scale 1.
        // The pen's part keeps the original path, because its stroke is still worked out at
        // drawing time.
        if (l.stroke->width * scale <= 2) {
            prepared.parts.push_back({e.path, p.color(), p});
        } else {
            QPainterPathStroker stroker(p);
            // As fine as the engine strokes at this scale.
            stroker.setCurveThreshold(0.25 / scale);
            // The stroker has already applied width, caps, joins and dashes, so the result is an
            // ordinary filled shape and needs no pen.
            prepared.parts.push_back({flattened(stroker.createStroke(e.path), scale), p.color(), std::nullopt});
        }
    }
    return prepared;
}

// Each call is applied to points before the calls above it, so read the steps from the bottom up:
// origin to zero, scale, rotate, back again, lift, enlarge. With scale 2, origin (100, 75) and
// scaleY 0.82, the point (100, 25) goes to (100, 34) and then to (200, 68). Since the lift comes
// after the rotation, it stays vertical.
QTransform placement(const ArtElement& e, double scale, const ArtMotion& m)
{
    QTransform t;
    t.scale(scale, scale);
    if (m.dy != 0)
        t.translate(0, m.dy);
    if (m.rotation != 0 || m.scaleX != 1 || m.scaleY != 1) {
        t.translate(e.origin.x(), e.origin.y());
        // The motion is in radians, while Qt rotates by degrees.
        if (m.rotation != 0)
            t.rotate(m.rotation * 180 / std::numbers::pi);
        if (m.scaleX != 1 || m.scaleY != 1)
            t.scale(m.scaleX, m.scaleY);
        t.translate(-e.origin.x(), -e.origin.y());
    }
    return t;
}

void drawMoved(QPainter& painter, const ArtElement& e, double scale, const ArtMotion& m, const Colours& colours)
{
    // A blinking element spends half its time invisible.
    if (e.opacity * m.alpha <= 0)
        return;
    painter.save();
    painter.scale(scale, scale);
    // Multiplies into the opacity already set, so a caller can fade the whole illustration.
    painter.setOpacity(painter.opacity() * e.opacity * m.alpha);
    // The same steps in the same order as placement(); a change to one must be made in the other,
    // or prepared and unprepared elements would land in different places.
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
    draw(e, painter, colours);
    painter.restore();
}

// Pass the scale that was given to prepare(): the parts are in drawing units, but their flattening
// is only fine enough for that scale. Colours come from the parts, so no theme is read here.
void drawMoved(QPainter& painter, const ArtElement& e, const Prepared& prepared, double scale, const ArtMotion& m)
{
    if (e.opacity * m.alpha <= 0)
        return;
    painter.save();
    // The second argument adds the transform to the painter's present one instead of replacing it.
    painter.setTransform(placement(e, scale, m), true);
    painter.setOpacity(painter.opacity() * e.opacity * m.alpha);
    for (const Prepared::Part& part : prepared.parts) {
        if (part.pen)
            painter.strokePath(part.path, *part.pen);
        else
            painter.fillPath(part.path, part.colour);
    }
    painter.restore();
}

void drawMoved(QPainter& painter, const ArtElement& e, double scale, double time)
{
    drawMoved(painter, e, scale, ArtMotion::at(e.motion, time), Colours::current());
}

void canvas(QPainter& painter, const std::vector<ArtElement>& elements, QSizeF size, double time)
{
    // Only the width counts: 400 gives scale 2, which makes the 150 units of height 300, whatever
    // height `size` has.
    const double scale = size.width() / 200;
    // Taken once, so all elements of a frame share the same colours.
    const Colours colours = Colours::current();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ArtElement& e : elements)
        drawMoved(painter, e, scale, ArtMotion::at(e.motion, time), colours);
}

} // namespace mirelto::ArtStyle
