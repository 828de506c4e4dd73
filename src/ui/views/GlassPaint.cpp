/*
 * Supplies the shared brushwork of the glass look: rounded fills, rims, focus rings and symbols,
 * and the colours, palette and scroll bar style that go with them. Colours are read from Theme on
 * each call, so a repaint follows a palette change, while applyPalette registers a widget with
 * ThemeFollow to have its palette set again. Helpers that alter the painter save and restore it,
 * leaving the caller's pen and brush as they were. Rim colours pass through outlineOf, whose cache
 * is shared by all callers.
 */
#include "ui/views/GlassPaint.h"

#include "ui/AppearanceSettings.h"
#include "ui/Contrast.h"
#include "ui/Shapes.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ThemeFollow.h"

#include <QPainter>
#include <QPixmap>
#include <QPaintDevice>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace mirelto::GlassPaint {

bool dark()
{
    return Theme::settings().palette().dark;
}

QColor alpha(const QColor& c, double fraction)
{
    QColor out = c;
    // The fraction scales the alpha the colour already has instead of replacing it: a colour at
    // 0.5 asked for 0.8 comes out at 0.4. Clamping keeps a fraction above 1 within the range Qt
    // accepts.
    out.setAlphaF(float(std::clamp(c.alphaF() * fraction, 0.0, 1.0)));
    return out;
}

QColor white(double fraction)
{
    return alpha(QColor(255, 255, 255), fraction);
}

QColor black(double fraction)
{
    return alpha(QColor(0, 0, 0), fraction);
}

QPainterPath continuousRect(const QRectF& rect, double radius)
{
    return Shapes::continuousRect(rect, radius);
}

QPainterPath capsule(const QRectF& rect)
{
    return Shapes::capsule(rect);
}

void fill(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRect(rect, radius), brush);
    painter.restore();
}

void hairline(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush)
{
    // The half-point inset on each side would turn anything narrower than 1 inside out: a width of
    // 0.6 would become -0.4.
    if (rect.width() < 1 || rect.height() < 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(brush, 1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 reaches half a point to each side of its path. Moving the path in by 0.5
    // keeps the line wholly within the rectangle, and the radius shrinks with it, say from 14 to
    // 13.5, so the curve stays parallel to the edge of the fill.
    painter.drawPath(continuousRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    painter.restore();
}

void well(QPainter& painter, const QRectF& rect, double radius)
{
    const bool d = dark();
    fill(painter, rect, radius, d ? black(0.25) : white(0.55));
    hairline(painter, rect, radius, controlRim());
}

namespace {

// A little over 3:1, so that antialiasing and the glass fills above the
// ground keep it at 3:1.
constexpr double kControlContrast = 3.3;

} // namespace

QColor outlineOf(const QColor& color)
{
    // Worked out once per colour and palette: controls draw it on every paint.
    using Key = std::array<QRgb, 5>;
    static std::map<Key, QColor> made;
    const QColor fg = Theme::fg();
    const QColor well = Theme::solidWell(), surface = Theme::solidSurface(), elevated = Theme::solidElevated();
    // The key holds every colour the result depends on, so a new palette misses the cache instead
    // of getting an outline worked out for the old one. A colour added to the calculation below
    // must be added here too.
    const Key key{color.rgba(), fg.rgba(), well.rgba(), surface.rgba(), elevated.rgba()};
    if (const auto it = made.find(key); it != made.end())
        return it->second;
    // Bounds the cache when colours keep changing. The test comes before the insertion, so the map
    // can reach 257 entries, and the next miss empties it.
    if (made.size() > 256)
        made.clear();
    return made[key] = Contrast::atLeast(color, fg, {well, surface, elevated}, kControlContrast);
}

bool standsOut(const QColor& color)
{
    for (const QColor& ground : {Theme::solidWell(), Theme::solidSurface(), Theme::solidElevated()}) {
        // The colour is laid over each ground before it is measured against that same ground,
        // since a translucent colour looks different on each. One ground below 3.3 is enough to
        // fail.
        if (Contrast::ratio(Contrast::over(ground, color), ground) < kControlContrast)
            return false;
    }
    return true;
}

QColor controlRim()
{
    // From a faint line of the foreground, as the glass look draws it.
    return outlineOf(alpha(Theme::fg(), 0.10));
}

void focusRing(QPainter& painter, const QRectF& rect, double radius)
{
    focusRing(painter, rect, radius, alpha(Theme::accent(), 0.85));
}

void focusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    // The same inset as in hairline, for a pen of width 2: the path moves in by 1, so the ring is
    // not cut off at the widget's edge.
    painter.drawPath(continuousRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1)));
    painter.restore();
}

int symbolPixels(double points)
{
    // 12 points give 14.4 and so 14 pixels, 13 give 15.6 and so 16; anything that would come out
    // under 8 is held at 8.
    return std::max(8, int(std::lround(points * 1.2)));
}

void symbol(QPainter& painter, const QRectF& rect, const QString& name, double points, const QColor& tint)
{
    const int px = symbolPixels(points);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = Symbols::pixmap(name, px, tint, dpr);
    if (pm.isNull())
        return;
    const QSizeF size(px, px);
    const QPointF topLeft(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2);
    // The target is in the painter's units and the source in the pixmap's own pixels, so a pixmap
    // made denser for a high-resolution screen is still drawn px wide.
    painter.drawPixmap(QRectF(topLeft, size), pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

namespace {

void setThemePalette(QWidget* widget)
{
    QPalette pal = widget->palette();
    const QColor text = Theme::text();
    const QColor secondary = Theme::secondaryText();
    const bool d = dark();
    // The disabled group is left out here and below gets only its three text roles, in the
    // secondary colour; its other roles stay as the widget had them.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::PlaceholderText, alpha(secondary, 0.7));
        pal.setColor(group, QPalette::Highlight, Theme::accent());
        pal.setColor(group, QPalette::HighlightedText, Theme::onAccent());
        pal.setColor(group, QPalette::Window, Theme::solidSurface());
        pal.setColor(group, QPalette::Base, Theme::solidElevated());
        pal.setColor(group, QPalette::AlternateBase, Theme::solidSurface());
        pal.setColor(group, QPalette::Button, Theme::solidElevated());
        pal.setColor(group, QPalette::ToolTipBase, Theme::solidElevated());
        pal.setColor(group, QPalette::ToolTipText, text);
        pal.setColor(group, QPalette::Light, d ? Theme::solidElevated().lighter(130) : QColor(255, 255, 255));
        pal.setColor(group, QPalette::Mid, alpha(Theme::fg(), 0.3));
        pal.setColor(group, QPalette::Dark, Theme::solidWell().darker(120));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, secondary);
    pal.setColor(QPalette::Disabled, QPalette::Text, secondary);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, secondary);
    widget->setPalette(pal);
}

} // namespace

void applyPalette(QWidget* widget)
{
    // Once per widget; the palette is made again on every change of the theme.
    if (widget->property("mirelto.themePalette").toBool()) {
        // The widget is already being followed, so its palette is just set afresh; going on would
        // register a second callback for it.
        setThemePalette(widget);
        return;
    }
    widget->setProperty("mirelto.themePalette", true);
    ThemeFollow::follow(widget, [widget] { setThemePalette(widget); });
}

QString thinScrollBarStyle(Qt::Orientation orientation)
{
    const QColor fg = Theme::fg();
    const bool vertical = orientation == Qt::Vertical;
    // The call with three strings fills %1 to %3 at once, and each later one replaces the lowest
    // number left: red, green, blue, then %7. The order of the calls therefore matters. For a
    // vertical bar %2 is the width and %7 the height, so the handle gets a min-height of 20px. The
    // foreground is written into the text, so the style has to be asked for again when the theme
    // changes.
    return QStringLiteral("QScrollBar:%1 { background: transparent; %2: 8px; margin: %3; }"
                          "QScrollBar::handle:%1 { background: rgba(%4, %5, %6, 70); border-radius: 3px;"
                          " min-%7: 20px; }"
                          "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %7: 0; }"
                          "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: transparent; }")
        .arg(vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"),
             vertical ? QStringLiteral("width") : QStringLiteral("height"),
             vertical ? QStringLiteral("2px 1px 2px 1px") : QStringLiteral("1px 2px 1px 2px"))
        .arg(fg.red())
        .arg(fg.green())
        .arg(fg.blue())
        .arg(vertical ? QStringLiteral("height") : QStringLiteral("width"));
}

} // namespace mirelto::GlassPaint
