#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace mirelto::GlassPaint {

// Whether the active palette is dark; every surface picks its opacities by it.
bool dark();

// `c` with its opacity multiplied by `fraction`.
QColor alpha(const QColor& c, double fraction);
QColor white(double fraction);
QColor black(double fraction);

// A rounded rectangle with continuous (squircle-like) corners: each corner
// curve starts further along the edges than a circular arc of the same
// radius and bends more gently into them.
QPainterPath continuousRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// Fills the continuous rectangle.
void fill(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush);
// A one-point border drawn inside the shape's edge.
void hairline(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush);

// The recessed well behind a field or a row of segments.
void well(QPainter& painter, const QRectF& rect, double radius);

// The rim a control is found by: the theme's foreground mixed into its
// grounds just so far that it has 3:1 contrast against every one of them
// (the window, a card, a well).
QColor controlRim();
// `color` as the outline of a control, made stronger towards the
// foreground only when it has less than that contrast.
QColor outlineOf(const QColor& color);
// Whether `color` on its own already stands out by that much.
bool standsOut(const QColor& color);

// A focus ring for keyboard focus, drawn just inside `rect`: in the accent,
// or in `color` over a fill of the accent, where the accent would not show.
void focusRing(QPainter& painter, const QRectF& rect, double radius);
void focusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& color);

// The pixel size of a symbol drawn "in the system font at `points`".
int symbolPixels(double points);
// Draws a tinted symbol centred in `rect`.
void symbol(QPainter& painter, const QRectF& rect, const QString& name, double points, const QColor& tint);

// Gives `widget` the palette of the active theme (text, base, highlight in
// the accent) so standard controls follow it, through live switches of the
// theme too.
void applyPalette(QWidget* widget);

// A thin scroll bar, vertical unless told, in the theme's faint foreground
// that stays out of the way of what it scrolls, for a scroll bar's own style
// sheet.
QString thinScrollBarStyle(Qt::Orientation orientation = Qt::Vertical);

} // namespace mirelto::GlassPaint
